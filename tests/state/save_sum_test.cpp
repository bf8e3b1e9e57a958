// The checksum file beside Save.data: what it accepts, and that no failure or crash between its write and
// Save.data's ever leaves a Save.data it refuses.
#include "state/save_sum.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/storage.h"
#include "tests/state/helpers.h"

namespace {

using game::SaveCheck;
using statetest::TempDir;

TEST(SaveSum, ChecksumIsTheCommonCrc32) {
    EXPECT_EQ(game::saveChecksum(""), 0u);
    EXPECT_EQ(game::saveChecksum("123456789"), 0xCBF43926u);
    // Against one bit at a time, for every tail length and start offset of the words, and past the
    // lengths where the wide folds take over.
    auto bitwise = [](std::string_view s) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : s) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += char((i * 151 + 7 + i / 256) & 0xFF);
    for (size_t from = 0; from < 9; ++from)
        for (size_t len = 0; from + len <= bytes.size(); ++len) {
            const std::string_view part = std::string_view(bytes).substr(from, len);
            ASSERT_EQ(game::saveChecksum(part), bitwise(part)) << "from " << from << ", " << len << " bytes";
        }
}

TEST(SaveSum, CheckAcceptsExactlyWhatWasWritten) {
    const std::string first = game::encodeSave(statetest::fullRecord(2, 1));
    game::基础 r = statetest::fullRecord(2, 1);
    r.钻石 = 77;
    const std::string second = game::encodeSave(r);
    struct Case {
        const char* what;
        std::string sideFile;  // "" leaves it missing, "=" writes the two saves in turn
        std::string bytes;
        SaveCheck expected;
    } cases[] = {
        {"a save from before checksums", "", first, SaveCheck::NoSideFile},
        {"the latest write", "=", second, SaveCheck::Matches},
        {"the write before it, while the new one may not have landed", "=", first, SaveCheck::Matches},
        {"one bit flipped", "=", statetest::flipBitAfter(second, R"("钻石":)"), SaveCheck::Differs},
        {"one byte more", "=", second + " ", SaveCheck::Differs},
        {"a side file we did not write", "garbage\n", second, SaveCheck::Differs},
        {"an empty side file", "\n", second, SaveCheck::Differs},
        {"a cut side file", "cbf43926 9", second, SaveCheck::Differs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        plat::Storage s(d.path());
        if (c.sideFile == "=") {
            ASSERT_TRUE(game::writeSaveFile(s, first));
            ASSERT_TRUE(game::writeSaveFile(s, second));
        } else if (!c.sideFile.empty()) {
            d.write("Save.sum", c.sideFile);
        }
        EXPECT_EQ(game::checkSaveFile(s, c.bytes), c.expected);
    }
}

TEST(SaveSum, OnlyTheLastTwoWritesAreAccepted) {
    TempDir d;
    plat::Storage s(d.path());
    std::vector<std::string> saves;
    for (int i = 0; i < 3; ++i) {
        game::基础 r = statetest::fullRecord(1, 0);
        r.钻石 = 100 + i;
        saves.push_back(game::encodeSave(r));
        ASSERT_TRUE(game::writeSaveFile(s, saves.back()));
    }
    EXPECT_EQ(game::checkSaveFile(s, saves[0]), SaveCheck::Differs);
    EXPECT_EQ(game::checkSaveFile(s, saves[2]), SaveCheck::Matches);
    EXPECT_EQ(d.read("Save.data"), saves[2]);
}

// Fails the n-th I/O step of a write, for every n, after a good earlier write, and then once more in a
// row: the file on the disk always passes the check, whichever step failed (a crash at that step leaves
// the same files as the failure).
TEST(SaveSum, AFailureAtAnyStepLeavesAFileThatPasses) {
    std::vector<std::string> saves;
    for (int i = 0; i < 3; ++i) {
        game::基础 r = statetest::fullRecord(1, 0);
        r.钻石 = 200 + i;
        saves.push_back(game::encodeSave(r));
    }
    bool swept = false;
    for (int failAt = 0; failAt < 40 && !swept; ++failAt) {
        SCOPED_TRACE("failing step " + std::to_string(failAt));
        for (bool againAfter : {false, true}) {
            TempDir d;
            plat::Storage s(d.path());
            ASSERT_TRUE(game::writeSaveFile(s, saves[0]));
            int call = 0;
            s.setFaultHook([&](plat::IoStep) { return call++ == failAt ? ENOSPC : 0; });
            bool ok = game::writeSaveFile(s, saves[1]);
            if (call <= failAt) {
                swept = true;
                EXPECT_TRUE(ok);
            }
            if (againAfter) {
                // A disk that takes the small checksum file but not the save, twice over.
                int renames = 0;
                s.setFaultHook([&](plat::IoStep step) {
                    return step == plat::IoStep::Rename && ++renames == 2 ? ENOSPC : 0;
                });
                EXPECT_FALSE(game::writeSaveFile(s, saves[2]));
            }
            s.setFaultHook({});
            const std::string onDisk = d.read("Save.data");
            EXPECT_EQ(game::checkSaveFile(s, onDisk), SaveCheck::Matches);
            EXPECT_TRUE(onDisk == saves[0] || onDisk == saves[1]);
        }
    }
    EXPECT_TRUE(swept);
}

TEST(SaveSum, ADamagedFileOnTheDiskIsNotVouchedForByTheNextWrite) {
    TempDir d;
    plat::Storage s(d.path());
    const std::string good = game::encodeSave(statetest::fullRecord(1, 0));
    ASSERT_TRUE(game::writeSaveFile(s, good));
    const std::string damaged = statetest::flipBitAfter(good, R"("钻石":)");
    d.write("Save.data", damaged);
    // The next write fails after its checksum file landed: the damaged file must still be refused.
    int renames = 0;
    s.setFaultHook(
        [&](plat::IoStep step) { return step == plat::IoStep::Rename && ++renames == 2 ? EIO : 0; });
    game::基础 r = statetest::fullRecord(1, 0);
    r.钻石 = 5;
    EXPECT_FALSE(game::writeSaveFile(s, game::encodeSave(r)));
    EXPECT_EQ(game::checkSaveFile(s, damaged), SaveCheck::Differs);
}

TEST(SaveSum, ASavePutInPlaceByAnotherWriterIsStillVouchedForDuringTheNextWrite) {
    TempDir d;
    plat::Storage s(d.path());
    game::基础 r = statetest::fullRecord(1, 0);
    ASSERT_TRUE(game::writeSaveFile(s, game::encodeSave(r)));
    // Another writer, not through this one, leaves a save of its own with its checksum.
    r.钻石 = 7;
    const std::string other = game::encodeSave(r);
    char line[40];
    std::snprintf(line, sizeof line, "%08x %zu\n", game::saveChecksum(other), other.size());
    ASSERT_TRUE(s.replace(game::k存档校验文件, line));
    ASSERT_TRUE(s.replace("Save.data", other));
    // The next write stops between its two files: the other writer's save must still pass.
    int renames = 0;
    s.setFaultHook(
        [&](plat::IoStep step) { return step == plat::IoStep::Rename && ++renames == 2 ? EIO : 0; });
    r.钻石 = 8;
    EXPECT_FALSE(game::writeSaveFile(s, game::encodeSave(r)));
    EXPECT_EQ(game::checkSaveFile(s, other), SaveCheck::Matches);
}

}  // namespace
