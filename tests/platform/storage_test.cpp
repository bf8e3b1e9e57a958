/*
 * Exercises Storage on a real file system: whole-file replace and read, setting files aside,
 * creating the directory, and the default data path. A replace writes name.tmp, flushes and closes
 * it, renames it over the target, then flushes the directory. The fault hook is called with each
 * step; returning 0 lets the step run and returning an errno value fails it, so tests can watch or
 * break any point in that sequence. Directory listings and mode bits are read through the system,
 * not through Storage, so that its answers are checked independently.
 */
#include "platform/storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "tests/platform/temp_dir.h"

namespace {

using plat::IoStep;
using plat::Storage;

std::set<std::string> listDir(const std::string& dir) {
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Writes past Storage, with no temporary file or rename. The stream is a temporary, so the file is
// closed by the end of the statement and later calls see all the bytes.
void writeRaw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

unsigned modeOf(const std::string& path) {
    // Zero-initialised, so a failed stat records a test failure and gives mode 0 instead of
    // reading an unset field.
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type and the set-id and sticky bits, so results compare directly
    // with values such as 0600.
    return st.st_mode & 0777;
}

// Keeps the process umask at a known value for mode checks.
class UmaskGuard {
  public:
    // umask returns the previous mask while setting the new one, so one call both applies and
    // saves.
    explicit UmaskGuard(mode_t m) : old_(::umask(m)) {}
    ~UmaskGuard() { ::umask(old_); }

  private:
    mode_t old_;
};

TEST(Storage, ReadsBackWhatItReplaced) {
    testutil::TempDir tmp;
    Storage s(tmp.path());
    EXPECT_FALSE(s.exists("a.txt"));
    EXPECT_FALSE(s.read("a.txt").has_value());

    // The explicit length is needed because construction from a plain C string would stop at the
    // zero after 13 bytes. The count is 8 + 1 + 4 + 1 + 4 = 18.
    std::string bytes("line one\nzwei\0drei", 18);  // binary-safe, embedded zero
    ASSERT_TRUE(s.replace("a.txt", bytes));
    EXPECT_TRUE(s.exists("a.txt"));
    EXPECT_EQ(s.read("a.txt").value(), bytes);

    ASSERT_TRUE(s.replace("a.txt", ""));
    EXPECT_EQ(s.read("a.txt").value(), "");
    EXPECT_EQ(listDir(tmp.path()), std::set<std::string>{"a.txt"});
}

TEST(Storage, ReadsLargeFilesWhole) {
    testutil::TempDir tmp;
    Storage s(tmp.path());
    std::string big(300000, 'x');
    // Every seventh byte gets a letter and the pattern repeats after 7 * 26 = 182 bytes, so a
    // chunk read twice or out of place shows up where a run of one letter would hide it.
    for (size_t i = 0; i < big.size(); i += 7) big[i] = char('a' + i % 26);
    ASSERT_TRUE(s.replace("big", big));
    EXPECT_EQ(s.read("big").value(), big);
}

TEST(Storage, RefusesNamesOutsideItsDirectory) {
    testutil::TempDir tmp;
    // The store sits one level below the temporary directory, so an escaping "../escape" would
    // land in tmp, where the check below can find it.
    Storage s(tmp.path() + "/data");
    ASSERT_TRUE(s.ensureDir());
    for (std::string name : {"", ".", "..", "../escape", "sub/file"}) {
        std::string err;
        EXPECT_FALSE(s.replace(name, "x", &err)) << name;
        EXPECT_FALSE(err.empty());
        EXPECT_FALSE(s.read(name).has_value()) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(tmp.file("escape")));
    EXPECT_TRUE(listDir(tmp.path() + "/data").empty());
}

TEST(Storage, DirectoryIsNotReadAsAFile) {
    testutil::TempDir tmp;
    std::filesystem::create_directory(tmp.file("sub"));
    Storage s(tmp.path());
    EXPECT_FALSE(s.read("sub").has_value());
}

TEST(Storage, NewFilesGetTheRequestedModeFromTheStart) {
    // Mode 0600 has no bits that mask 022 clears, while the default mode comes out as 0644,
    // whatever mask the test run started with.
    UmaskGuard um(022);
    testutil::TempDir tmp;
    Storage s(tmp.path());
    unsigned seen = 0;
    s.setFaultHook([&](IoStep step) {
        // At the Write step the temporary file exists but has no contents yet. Checking here
        // proves the mode is set before any bytes arrive, since tightening it afterwards would
        // leave a moment when others could read them.
        if (step == IoStep::Write) seen = modeOf(tmp.file("secret.tmp"));
        return 0;
    });
    ASSERT_TRUE(s.replace("secret", "pw", nullptr, 0600));
    EXPECT_EQ(seen, 0600u);
    EXPECT_EQ(modeOf(tmp.file("secret")), 0600u);
    s.setFaultHook({});
    ASSERT_TRUE(s.replace("plain", "x"));
    EXPECT_EQ(modeOf(tmp.file("plain")), 0644u);
}

TEST(Storage, StaleTemporaryFileIsReplacedNotReused) {
    UmaskGuard um(022);
    testutil::TempDir tmp;
    Storage s(tmp.path());
    // The leftover is given mode 0666 because open applies its mode argument only when it creates
    // a file. Truncating and reusing this one would carry the wide mode over to f instead of 0600.
    writeRaw(tmp.file("f.tmp"), "half-written junk from a crash");
    ::chmod(tmp.file("f.tmp").c_str(), 0666);
    ASSERT_TRUE(s.replace("f", "fresh", nullptr, 0600));
    EXPECT_EQ(s.read("f").value(), "fresh");
    EXPECT_EQ(modeOf(tmp.file("f")), 0600u);
    EXPECT_EQ(listDir(tmp.path()), std::set<std::string>{"f"});
}

// Fails the n-th I/O step of one replace; every n from the first step on, until the write goes through.
TEST(Storage, FailureAtEveryStepKeepsACompleteFile) {
    for (bool oldExists : {true, false}) {
        bool succeeded = false;
        // With no old file a replace takes seven steps, so failAt 0 to 6 each break one and failAt
        // 7 lets the write through. The bound of 20 only stops the loop if no attempt ever
        // succeeds.
        for (int failAt = 0; failAt < 20 && !succeeded; ++failAt) {
            SCOPED_TRACE("old file " + std::string(oldExists ? "present" : "absent") + ", failing step " +
                         std::to_string(failAt));
            testutil::TempDir tmp;
            Storage s(tmp.path());
            if (oldExists) {
                ASSERT_TRUE(s.replace("Save.data", "old contents"));
            }

            int call = 0;
            IoStep failedStep{};
            bool renamed = false;
            s.setFaultHook([&](IoStep step) {
                if (call++ == failAt) {
                    failedStep = step;
                    return EIO;
                }
                // Not reached when Rename is itself the failed step, so renamed is true only if
                // the rename was allowed to go ahead.
                if (step == IoStep::Rename) renamed = true;
                return 0;
            });
            std::string err;
            bool ok = s.replace("Save.data", "new contents, all of them", &err);
            // The hook counts its calls from 0. After seven calls with failAt 7, call equals
            // failAt and no call was told to fail.
            if (call <= failAt) {  // no step was failed: the sweep is complete
                EXPECT_TRUE(ok);
                EXPECT_EQ(s.read("Save.data").value(), "new contents, all of them");
                succeeded = true;
                continue;
            }
            EXPECT_FALSE(ok);
            EXPECT_NE(err.find(plat::ioStepName(failedStep)), std::string::npos) << err;
            EXPECT_NE(err.find(std::strerror(EIO)), std::string::npos) << err;
            // No temporary file is left behind whatever step failed.
            EXPECT_FALSE(std::filesystem::exists(tmp.file("Save.data.tmp")));
            if (!renamed) {
                // Before the rename the old file is untouched (or still absent).
                if (oldExists) {
                    EXPECT_EQ(s.read("Save.data").value(), "old contents");
                } else {
                    EXPECT_FALSE(s.exists("Save.data"));
                }
            } else {
                // Only the directory flush can fail after the rename: the new file is complete and in
                // place, and the caller hears that it may not be durable yet.
                EXPECT_TRUE(failedStep == IoStep::OpenDir || failedStep == IoStep::SyncDir);
                EXPECT_EQ(s.read("Save.data").value(), "new contents, all of them");
            }
        }
        // Catches a sweep that used up its 20 attempts without one complete write.
        EXPECT_TRUE(succeeded);
    }
}

TEST(Storage, EverySystemStepIsSwept) {
    testutil::TempDir tmp;
    Storage s(tmp.path());
    std::vector<IoStep> steps;
    s.setFaultHook([&](IoStep step) {
        steps.push_back(step);
        return 0;
    });
    ASSERT_TRUE(s.replace("f", "bytes"));
    // The order matters. Sync before Rename keeps the final name from pointing at bytes that are
    // not yet on disk, and SyncDir afterwards makes the rename itself durable. The exact list also
    // shows which steps the failure sweep covers.
    EXPECT_EQ(steps, (std::vector<IoStep>{IoStep::Open, IoStep::Write, IoStep::Sync, IoStep::Close,
                                          IoStep::Rename, IoStep::OpenDir, IoStep::SyncDir}));
}

// A replace keeps its directory open for the next one: a directory removed and made again in between
// takes the next file, and one removed for good fails it as a missing one does.
TEST(Storage, ReplacesIntoTheDirectoryNowAtItsPath) {
    testutil::TempDir tmp;
    const std::string dir = tmp.path() + "/data";
    Storage s(dir);
    ASSERT_TRUE(s.ensureDir());
    ASSERT_TRUE(s.replace("f", "one"));
    // On POSIX an open directory descriptor outlives the directory's name, so a kept one would
    // still refer to the deleted directory and not to the one made next at the same path.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(s.ensureDir());
    ASSERT_TRUE(s.replace("f", "two"));
    EXPECT_EQ(s.read("f").value(), "two");
    EXPECT_EQ(listDir(dir), std::set<std::string>{"f"});

    std::filesystem::remove_all(dir);
    std::string err;
    EXPECT_FALSE(s.replace("f", "three", &err));
    EXPECT_NE(err.find("open"), std::string::npos) << err;
    // The error code is kept as well as the message, so a caller can tell a missing directory from
    // other failures.
    EXPECT_EQ(s.lastError(), ENOENT);
}

// A directory moved aside while the game runs keeps what it had and takes nothing more: the next replace
// goes to the one now at the path, and a stamp is of the file a read would get.
TEST(Storage, ADirectoryMovedAsideTakesNoNewFile) {
    testutil::TempDir tmp;
    const std::string dir = tmp.path() + "/data", aside = tmp.path() + "/aside";
    Storage s(dir);
    ASSERT_TRUE(s.ensureDir());
    ASSERT_TRUE(s.replace("f", "one"));
    // A rename keeps the directory's identity, so a descriptor opened by the first replace now
    // refers to aside. Trusting it would put "two" there.
    std::filesystem::rename(dir, aside);
    ASSERT_TRUE(s.ensureDir());
    // The new directory has no f yet. A value here would mean the stamp came from the moved one.
    EXPECT_FALSE(s.stamp("f").has_value());
    ASSERT_TRUE(s.replace("f", "two"));
    EXPECT_EQ(s.read("f").value(), "two");
    EXPECT_EQ(Storage(aside).read("f").value(), "one");
    EXPECT_EQ(listDir(aside), std::set<std::string>{"f"});
}

TEST(Storage, FailsCleanlyWhenTheDirectoryIsMissing) {
    testutil::TempDir tmp;
    Storage s(tmp.path() + "/missing");
    std::string err;
    // A replace does not create its directory; ensureDir has to come first.
    EXPECT_FALSE(s.replace("f", "x", &err));
    EXPECT_NE(err.find("open"), std::string::npos) << err;
}

TEST(Storage, MoveAsideFindsAFreeName) {
    testutil::TempDir tmp;
    Storage s(tmp.path());
    ASSERT_TRUE(s.replace("Save.data", "one"));
    EXPECT_EQ(s.moveAside("Save.data", ".broken"), "Save.data.broken");
    ASSERT_TRUE(s.replace("Save.data", "two"));
    // The plain suffix is already taken, so a number is added and the earlier copy survives.
    EXPECT_EQ(s.moveAside("Save.data", ".broken"), "Save.data.broken-1");
    EXPECT_FALSE(s.exists("Save.data"));
    EXPECT_EQ(s.read("Save.data.broken").value(), "one");
    EXPECT_EQ(s.read("Save.data.broken-1").value(), "two");
    EXPECT_EQ(s.moveAside("Save.data", ".broken"), "");  // nothing to move

    ASSERT_TRUE(s.replace("x", "keep"));
    // A move aside goes through the same Rename step as a replace. When it fails, the result is
    // the empty string and the original stays in place.
    s.setFaultHook([](IoStep step) { return step == IoStep::Rename ? EACCES : 0; });
    EXPECT_EQ(s.moveAside("x", ".aside"), "");
    EXPECT_EQ(s.read("x").value(), "keep");
}

TEST(Storage, EnsureDirCreatesParents) {
    testutil::TempDir tmp;
    Storage s(tmp.path() + "/a/b/c/");
    // The trailing slash is dropped, so path() joins names with a single one.
    EXPECT_EQ(s.dir(), tmp.path() + "/a/b/c");
    EXPECT_EQ(s.path("f"), tmp.path() + "/a/b/c/f");
    ASSERT_TRUE(s.ensureDir());
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() + "/a/b/c"));
    // Group and others get no access to the data directory; the mask 077 picks out just their
    // bits.
    EXPECT_EQ(modeOf(tmp.path() + "/a/b/c") & 077, 0u);
    EXPECT_TRUE(s.ensureDir());  // already there

    writeRaw(tmp.file("plainfile"), "x");
    Storage onFile(tmp.file("plainfile"));
    std::string err;
    EXPECT_FALSE(onFile.ensureDir(&err));
    EXPECT_FALSE(err.empty());
}

// Sets or clears an environment variable for one scope.
class EnvGuard {
  public:
    EnvGuard(const char* name, const char* value) : name_(name) {
        // The old value is copied because setenv may invalidate the pointer getenv returned.
        // Leaving old_ empty records that the variable was unset, which is different from being
        // set to an empty string.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvGuard() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Storage, DefaultDataDirFollowsTheBaseDirectoryConvention) {
    // HOME is fixed for the whole test so that the fallback path is predictable on any machine.
    EnvGuard home("HOME", "/home/player");
    {
        EnvGuard xdg("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(plat::defaultDataDir(), "/data/xdg/idle-game");
    }
    {
        EnvGuard xdg("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(plat::defaultDataDir(), "/home/player/.local/share/idle-game");
    }
    {
        EnvGuard xdg("XDG_DATA_HOME", "relative/dir");  // ignored: not absolute
        EXPECT_EQ(plat::defaultDataDir(), "/home/player/.local/share/idle-game");
    }
}

}  // namespace
