#pragma once
// Counters for /metrics in the Prometheus text format: requests, failures and latency per operation of
// the cloud-save protocol and per HTTP route, plus connection counts. Lock-free to update.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace svc {

class Metrics {
  public:
    // Cloud-save operations, in the order of wire::Op, then requests that never named one.
    static constexpr size_t kSaveOps = 5;
    static constexpr std::array<std::string_view, kSaveOps> kSaveOpNames = {"register", "login", "upload",
                                                                            "download", "unknown"};
    static constexpr size_t kRoutes = 8;
    static constexpr std::array<std::string_view, kRoutes> kRouteNames = {
        "time", "login", "profile", "playtime", "healthz", "metrics", "group", "other"};

    void saveRequest(size_t op, bool failed, int64_t micros) { save_[op].record(failed, micros); }
    void httpRequest(size_t route, bool failed, int64_t micros) { http_[route].record(failed, micros); }
    void connectionRefused() { refused_.fetch_add(1, std::memory_order_relaxed); }
    void timedOut() { timeouts_.fetch_add(1, std::memory_order_relaxed); }

    // `active` is the number of open connections now.
    std::string render(int active) const;

  private:
    static constexpr std::array<double, 11> kBucketsSeconds = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05,
                                                               0.1,   0.2,   0.5,   1.0,  5.0};
    struct Series {
        std::atomic<uint64_t> requests{0}, failures{0}, sumMicros{0};
        std::array<std::atomic<uint64_t>, kBucketsSeconds.size()> buckets{};
        void record(bool failed, int64_t micros);
    };
    std::array<Series, kSaveOps> save_;
    std::array<Series, kRoutes> http_;
    std::atomic<uint64_t> refused_{0}, timeouts_{0};
};

}  // namespace svc
