// Runs of identical log lines collapse into the first line and a count, written when another line
// comes, while the run goes on (once an interval) and when the sink goes. Times are given with each
// line, so no test waits.
#include "platform/log_repeats.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using spdlog::level::level_enum;

class Collapsing {
  public:
    Collapsing() {
        auto out = std::make_shared<spdlog::sinks::ostream_sink_st>(text_);
        sink_ = std::make_shared<plat::RepeatCollapsingSink>(out, 10s);
        sink_->set_pattern("%l %v");
    }
    // One line at `seconds` after a fixed start.
    void line(double seconds, const std::string& text, level_enum level = spdlog::level::info) {
        const auto at =
            spdlog::log_clock::time_point(std::chrono::hours(24 * 365 * 50)) +
            std::chrono::duration_cast<spdlog::log_clock::duration>(std::chrono::duration<double>(seconds));
        sink_->log(spdlog::details::log_msg(at, {}, "test", level, text));
    }
    plat::RepeatCollapsingSink& sink() { return *sink_; }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(text_.str());
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    void close() { sink_.reset(); }

  private:
    std::ostringstream text_;
    std::shared_ptr<plat::RepeatCollapsingSink> sink_;
};

TEST(LogRepeats, ARunOfIdenticalLinesIsItsFirstLineAndACount) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, level_enum>> in;
        std::vector<std::string> out;  // before the sink goes
    };
    const auto I = spdlog::level::info, W = spdlog::level::warn;
    const Case cases[] = {
        {"different lines pass", {{"a", I}, {"b", I}, {"a", I}}, {"info a", "info b", "info a"}},
        {"a run ends at the next line",
         {{"a", I}, {"a", I}, {"a", I}, {"b", I}},
         {"info a", "info … repeated 2 times", "info b"}},
        {"one repeat", {{"a", W}, {"a", W}, {"b", I}}, {"warning a", "warning … repeated 1 time", "info b"}},
        {"the level is part of the line", {{"a", I}, {"a", W}, {"a", I}}, {"info a", "warning a", "info a"}},
        {"an open run waits", {{"a", I}, {"b", I}, {"b", I}}, {"info a", "info b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collapsing log;
        for (const auto& [text, level] : c.in) log.line(0.5, text, level);
        log.sink().flush();  // a flush keeps the run open
        EXPECT_EQ(log.lines(), c.out);
    }
}

TEST(LogRepeats, AFloodShowsOncePerIntervalAndEveryLineIsCounted) {
    Collapsing log;
    // Twenty lines a second for 35 s: the count comes at 10, 20 and 30 s, the rest when asked.
    const int n = 700;
    for (int i = 0; i < n; ++i)
        log.line(i * 0.05, "web view: accept failed: Too many open files", spdlog::level::warn);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "warning web view: accept failed: Too many open files");
    log.sink().writePending();
    lines = log.lines();
    ASSERT_EQ(lines.size(), 5u);
    int counted = 1;
    for (size_t i = 1; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].rfind("warning … repeated ", 0), 0u) << lines[i];
        counted += std::stoi(lines[i].substr(std::string("warning … repeated ").size()));
    }
    EXPECT_EQ(counted, n);
    log.sink().writePending();
    EXPECT_EQ(log.lines().size(), 5u) << "nothing more to count";
}

TEST(LogRepeats, TheCountOfAnOpenRunIsWrittenWhenTheSinkGoes) {
    Collapsing log;
    log.line(0, "a");
    log.line(1, "a");
    log.line(2, "a");
    log.close();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"info a", "info … repeated 2 times"}));
}

}  // namespace
