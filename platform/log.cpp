/*
 * Keeps the process's one logger and switches where its lines end up. A line goes from the logger
 * through the repeat collapser into a dist sink, whose single child is standard error or a file.
 * initLog() replaces just that child, and log() works before it, writing to standard error.
 */
#include "platform/log.h"

#include "platform/log_repeats.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <memory>

namespace plat {

namespace {

// One logger for the whole process; initLog swaps what it writes to, so references handed out by
// log() stay valid.
constexpr const char* kPattern = "%Y-%m-%d %H:%M:%S.%e %^%l%$ %v";

struct LogState {
    std::shared_ptr<spdlog::sinks::dist_sink_mt> dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
    std::shared_ptr<spdlog::logger> logger;
    LogState() {
        dist->set_sinks({std::make_shared<spdlog::sinks::stderr_color_sink_mt>()});
        logger = std::make_shared<spdlog::logger>("idle", collapseRepeats(dist));
        logger->set_pattern(kPattern);
        logger->set_level(spdlog::level::info);
        logger->flush_on(spdlog::level::warn);
    }
};

LogState& state() {
    // Built on first use, so logging from another static's constructor works too.
    static LogState s;
    return s;
}

}  // namespace

void initLog(const std::string& path, bool verbose) {
    LogState& s = state();
    std::shared_ptr<spdlog::sinks::sink> sink;
    std::string failure;
    if (!path.empty()) {
        try {
            sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path);
        } catch (const spdlog::spdlog_ex& e) {
            failure = e.what();
        }
    }
    if (!sink) sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    // The logger's set_pattern() reached only the sinks of that time; a new one needs its own.
    sink->set_pattern(kPattern);
    s.dist->set_sinks({sink});
    s.logger->set_level(verbose ? spdlog::level::debug : spdlog::level::info);
    // Told last, when the fallback sink is in place to take it.
    if (!failure.empty()) s.logger->error("log file {}: {}; logging to standard error", path, failure);
}

spdlog::logger& log() {
    return *state().logger;
}

}  // namespace plat
