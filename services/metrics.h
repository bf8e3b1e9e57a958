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
    static constexpr size_t kRoutes = 10;
    static constexpr std::array<std::string_view, kRoutes> kRouteNames = {
        "time",    "login", "profile",     "playtime", "healthz",
        "metrics", "group", "save_socket", "files",    "other"};

    // Why a request or connection was turned away, for idle_refusals_total{kind}.
    enum class Refusal : size_t {
        ConnectionCap,     // the listener was full of connections that were all being served
        AddressCap,        // the address held its share of connections already
        Evicted,           // closed to make room: no complete request in its grace time
        RateLimited,       // requests per minute
        Locked,            // the login counters refused to check a password
        WrongCredentials,  // a password checked and found wrong (or no such account)
        Busy,              // the hash pool or the storage queue was full
        StorageDown,       // the database failed
        Malformed,         // broken, truncated or oversized requests
        Timeout,           // request, idle or reply deadline
    };
    static constexpr size_t kRefusals = 10;
    static constexpr std::array<std::string_view, kRefusals> kRefusalNames = {
        "connection_cap",    "address_cap", "evicted",      "rate_limited", "locked",
        "wrong_credentials", "busy",        "storage_down", "malformed",    "timeout"};

    void refused(Refusal kind) { refusals_[size_t(kind)].fetch_add(1, std::memory_order_relaxed); }
    // Memory-hard password hashes computed for logins.
    void passwordChecked() { passwordChecks_.fetch_add(1, std::memory_order_relaxed); }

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
    std::atomic<uint64_t> refused_{0}, timeouts_{0}, passwordChecks_{0};
    std::array<std::atomic<uint64_t>, kRefusals> refusals_{};
};

}  // namespace svc
