/*
 * Collects request counts, failures and latencies in atomic counters and prints them as Prometheus
 * text. Request handlers add to a Series through record(), and render() later reads the same
 * counters without stopping them, so a scrape is not one consistent snapshot. The cloud-save and
 * HTTP series share one template and one set of bucket bounds; the single counters are appended
 * after them.
 */
#include "services/metrics.h"

#include <cstdio>

namespace svc {

void Metrics::Series::record(bool failed, int64_t micros) {
    // A negative duration would wrap to a huge number in the unsigned sum below and spoil it for
    // good.
    if (micros < 0) micros = 0;
    requests.fetch_add(1, std::memory_order_relaxed);
    if (failed) failures.fetch_add(1, std::memory_order_relaxed);
    sumMicros.fetch_add(uint64_t(micros), std::memory_order_relaxed);
    // Only the first bucket that fits is counted, and family() adds them up. 3000 µs passes 0.001
    // and 0.002 and lands in 0.005; 7 s fits none and shows only in the request count.
    for (size_t i = 0; i < kBucketsSeconds.size(); ++i)
        if (double(micros) <= kBucketsSeconds[i] * 1e6) {
            buckets[i].fetch_add(1, std::memory_order_relaxed);
            break;
        }
}

namespace {

template <size_t N, class S>
void family(std::string& out, const char* prefix, const char* label,
            const std::array<std::string_view, N>& names, const std::array<S, N>& series,
            const std::array<double, 11>& bounds) {
    char line[256];
    // snprintf cuts a line at 255 characters, newline included, so prefixes, labels and names must
    // stay short.
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(line, sizeof line, fmt, args...);
        out += line;
    };
    add("# TYPE %s_requests_total counter\n", prefix);
    for (size_t i = 0; i < N; ++i)
        add("%s_requests_total{%s=\"%.*s\"} %llu\n", prefix, label, int(names[i].size()), names[i].data(),
            static_cast<unsigned long long>(series[i].requests.load()));
    add("# TYPE %s_failures_total counter\n", prefix);
    for (size_t i = 0; i < N; ++i)
        add("%s_failures_total{%s=\"%.*s\"} %llu\n", prefix, label, int(names[i].size()), names[i].data(),
            static_cast<unsigned long long>(series[i].failures.load()));
    add("# TYPE %s_latency_seconds histogram\n", prefix);
    for (size_t i = 0; i < N; ++i) {
        // Prometheus buckets are cumulative while the stored ones are not: stored counts 2, 0, 3
        // are printed as 2, 2, 5.
        uint64_t cumulative = 0;
        for (size_t b = 0; b < bounds.size(); ++b) {
            cumulative += series[i].buckets[b].load();
            add("%s_latency_seconds_bucket{%s=\"%.*s\",le=\"%g\"} %llu\n", prefix, label,
                int(names[i].size()), names[i].data(), bounds[b],
                static_cast<unsigned long long>(cumulative));
        }
        // The request count stands in for +Inf, as it includes requests slower than the last
        // bound, which no bucket holds.
        add("%s_latency_seconds_bucket{%s=\"%.*s\",le=\"+Inf\"} %llu\n", prefix, label, int(names[i].size()),
            names[i].data(), static_cast<unsigned long long>(series[i].requests.load()));
        add("%s_latency_seconds_sum{%s=\"%.*s\"} %.6f\n", prefix, label, int(names[i].size()),
            names[i].data(), double(series[i].sumMicros.load()) / 1e6);
        add("%s_latency_seconds_count{%s=\"%.*s\"} %llu\n", prefix, label, int(names[i].size()),
            names[i].data(), static_cast<unsigned long long>(series[i].requests.load()));
    }
}

}  // namespace

std::string Metrics::render(int active) const {
    std::string out;
    family(out, "idle_save", "op", kSaveOpNames, save_, kBucketsSeconds);
    family(out, "idle_http", "route", kRouteNames, http_, kBucketsSeconds);
    out += "# TYPE idle_connections_active gauge\nidle_connections_active " + std::to_string(active) + "\n";
    out += "# TYPE idle_connections_refused_total counter\nidle_connections_refused_total " +
           std::to_string(refused_.load()) + "\n";
    out +=
        "# TYPE idle_timeouts_total counter\nidle_timeouts_total " + std::to_string(timeouts_.load()) + "\n";
    out += "# TYPE idle_refusals_total counter\n";
    for (size_t i = 0; i < kRefusals; ++i)
        out += "idle_refusals_total{kind=\"" + std::string(kRefusalNames[i]) + "\"} " +
               std::to_string(refusals_[i].load()) + "\n";
    out += "# TYPE idle_password_checks_total counter\nidle_password_checks_total " +
           std::to_string(passwordChecks_.load()) + "\n";
    return out;
}

}  // namespace svc
