// Real-time mode: it tells the player where to look (or that the web view is unavailable) and a stop
// signal saves before it exits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "game_process.h"

namespace {

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(RealTime, PrintsWhereToPlayAndSavesOnAStopSignal) {
    for (int sig : {SIGTERM, SIGINT}) {
        apptest::TempDir dir;
        apptest::GameProcess g(
            {"--data-dir", dir.path, "--seed", "5", "--listen", "127.0.0.1:0", "--scene", "SampleScene"});
        // The first line comes once the scene has started and the web view was tried.
        std::string line = g.readLine();
        EXPECT_TRUE(line.rfind("idle-game: open http://127.0.0.1:", 0) == 0 ||
                    line.find("the web view could not start") != std::string::npos)
            << line << "\n"
            << g.errorText();
        const ino_t before = inodeOf(dir.file("Save.data"));
        ASSERT_NE(before, 0u) << "the main scene made a new game";
        g.kill(sig);
        EXPECT_EQ(g.wait(), 0) << g.errorText();
        EXPECT_NE(inodeOf(dir.file("Save.data")), before) << "the stop signal saves first";
    }
}

}  // namespace
