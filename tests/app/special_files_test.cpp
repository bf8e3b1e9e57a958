// Something other than a regular file where the game keeps one of its files: a named pipe (which would
// hold an open for reading until a writer comes), a device or a directory. The game refuses it at once,
// says why in the log, and starts as it would without that file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "game_process.h"

namespace {

using apptest::GameProcess;
using apptest::TempDir;
using nlohmann::json;

enum class Kind { Pipe, Directory, Device };

void make(const std::string& path, Kind kind) {
    switch (kind) {
        case Kind::Pipe:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Kind::Directory:
            ASSERT_TRUE(std::filesystem::create_directory(path));
            break;
        case Kind::Device:
            // Endless bytes: read whole, it would never end.
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
            break;
    }
}

bool isRegular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(SpecialFiles, ThePlaceOfASaveOrSettingsFileHoldingSomethingElseIsRefusedAtOnce) {
    struct Case {
        const char* file;
        Kind kind;
        const char* logged;
    };
    const Case cases[] = {
        {"Save.data", Kind::Pipe, "is a named pipe, not a regular file"},
        {"Save.data1", Kind::Pipe, "is a named pipe, not a regular file"},
        {"settings.json", Kind::Pipe, "is a named pipe, not a regular file"},
        {"credentials.json", Kind::Pipe, "is a named pipe, not a regular file"},
        {"Save.data", Kind::Directory, "is a directory, not a regular file"},
        {"settings.json", Kind::Device, "is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.logged);
        TempDir dir;
        make(dir.file(c.file), c.kind);
        const auto start = std::chrono::steady_clock::now();
        GameProcess g(apptest::headlessArgs(dir.path));
        // A blocked open never answers; a game that started answers at once (well inside a second
        // on an idle machine; the deadline leaves room for a loaded one).
        json reply = g.request({{"op", "scene"}}, 5000);
        ASSERT_EQ(reply["scene"], "SampleScene") << g.errorText();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        RecordProperty(std::string(c.file) + "_start_ms", std::to_string(ms));
        EXPECT_NE(g.errorText().find(c.logged), std::string::npos) << g.errorText();
        // The game plays on and its save lands as a regular file.
        ASSERT_EQ(g.request({{"op", "step"}, {"n", 151}})["ok"], true) << g.errorText();
        EXPECT_TRUE(isRegular(dir.file("Save.data")));
        ASSERT_EQ(g.request({{"op", "quit"}})["ok"], true);
        EXPECT_EQ(g.wait(), 0) << g.errorText();
    }
}

TEST(SpecialFiles, ASettingsFileThatIsAPipeStopsStartUpWithAMessage) {
    TempDir dir;
    make(dir.file("game.toml"), Kind::Pipe);
    apptest::RunResult r =
        apptest::runGame({"--headless", "--data-dir", dir.path, "--config", dir.file("game.toml")}, "", 5000);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("game.toml is a named pipe, not a regular file"), std::string::npos) << r.err;
}

}  // namespace
