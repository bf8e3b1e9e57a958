/*
 * Passes on the first line of a run and counts the identical ones after it. The run's state is
 * guarded by the base_sink mutex: base_sink holds it around the underscore-suffixed overrides,
 * while writePending() takes it itself and so must not be called from them.
 */
#include "platform/log_repeats.h"

#include <spdlog/pattern_formatter.h>

namespace plat {

RepeatCollapsingSink::RepeatCollapsingSink(std::shared_ptr<spdlog::sinks::sink> next,
                                           std::chrono::milliseconds every)
    : next_(std::move(next)), every_(every) {}

RepeatCollapsingSink::~RepeatCollapsingSink() {
    writePending();
}

void RepeatCollapsingSink::writePending() {
    std::lock_guard lock(mutex_);
    if (repeats_ > 0) writeCount(spdlog::log_clock::now());
    next_->flush();
}

// Needs the mutex held. The count goes out under the run's own level and logger name, and the
// interval starts anew.
void RepeatCollapsingSink::writeCount(spdlog::log_clock::time_point at) {
    const std::string line = "… repeated " + std::to_string(repeats_) + (repeats_ == 1 ? " time" : " times");
    spdlog::details::log_msg count(at, spdlog::source_loc{}, loggerName_, level_, line);
    next_->log(count);
    repeats_ = 0;
    countedSince_ = at;
}

void RepeatCollapsingSink::sink_it_(const spdlog::details::log_msg& msg) {
    const std::string_view text(msg.payload.data(), msg.payload.size());
    if (msg.level == level_ && text == text_) {
        // The interval is measured by message times and tested only when a repeat arrives. With 10
        // s, a line at 0 s and repeats at 4 s and 11 s write "repeated 2 times" at 11 s.
        ++repeats_;
        // A run that goes on still shows, once an interval.
        if (msg.time - countedSince_ >= every_) writeCount(msg.time);
        return;
    }
    // Must come before the fields below change, as writeCount() still needs the old run's level
    // and name.
    if (repeats_ > 0) writeCount(msg.time);
    level_ = msg.level;
    text_.assign(text);
    loggerName_.assign(msg.logger_name.data(), msg.logger_name.size());
    countedSince_ = msg.time;
    next_->log(msg);
}

// A flush leaves the count open: the logger flushes after every warning, and a run of warnings is just
// what is collapsed.
void RepeatCollapsingSink::flush_() {
    next_->flush();
}

void RepeatCollapsingSink::set_pattern_(const std::string& pattern) {
    next_->set_pattern(pattern);
}

void RepeatCollapsingSink::set_formatter_(std::unique_ptr<spdlog::formatter> formatter) {
    next_->set_formatter(std::move(formatter));
}

std::shared_ptr<RepeatCollapsingSink> collapseRepeats(std::shared_ptr<spdlog::sinks::sink> next) {
    return std::make_shared<RepeatCollapsingSink>(std::move(next), std::chrono::seconds(10));
}

}  // namespace plat
