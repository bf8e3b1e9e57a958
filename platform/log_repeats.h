#pragma once
// A log sink in front of another that collapses a run of identical lines (same level, same text) into
// the first one and a count: "… repeated N times". The count is written when a different line comes,
// when the sink goes, or, while the run goes on, once every `every` so a flood still shows. A fault that
// repeats thousands of times a second then costs a line per interval, not a disk.
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace plat {

class RepeatCollapsingSink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    RepeatCollapsingSink(std::shared_ptr<spdlog::sinks::sink> next, std::chrono::milliseconds every);
    ~RepeatCollapsingSink() override;

    // Writes the count of a run still open.
    void writePending();

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;
    void set_pattern_(const std::string& pattern) override;
    void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override;

  private:
    void writeCount(spdlog::log_clock::time_point at);

    std::shared_ptr<spdlog::sinks::sink> next_;
    const std::chrono::milliseconds every_;
    // The line last passed on, and how many identical ones came after it unwritten.
    spdlog::level::level_enum level_ = spdlog::level::off;
    std::string text_, loggerName_;
    size_t repeats_ = 0;
    spdlog::log_clock::time_point countedSince_{};
};

// The sink both programs log through: repeats collapsed, counts written at least every 10 s.
std::shared_ptr<RepeatCollapsingSink> collapseRepeats(std::shared_ptr<spdlog::sinks::sink> next);

}  // namespace plat
