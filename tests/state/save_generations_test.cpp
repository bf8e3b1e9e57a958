// Earlier saves kept in the data directory: when one is taken, which ones stay, and that each checks
// itself.
#include "state/save_generations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "state/save_sum.h"
#include "tests/state/helpers.h"

namespace {

using statetest::TempDir;

// Builds a time in December 2026. The result of fromFields is dereferenced without a check, so
// pass only a day, hour and minute that exist.
plat::DateTime at(int day, int hour, int minute = 0) {
    return *plat::DateTime::fromFields(2026, 12, day, hour, minute);
}

// Only the diamond count varies, so equal numbers give equal bytes and different numbers different
// ones. The duplicate check in take() is exercised through that.
std::string saveWith(int diamonds) {
    game::基础 r = statetest::fullRecord(1, 0);
    r.钻石 = diamonds;
    return game::encodeSave(r);
}

// Keeps the order of list(), so comparing the result checks the newest-first sorting as well as
// which generations stayed.
std::vector<int64_t> takenTimes(const game::SaveGenerations& g) {
    std::vector<int64_t> out;
    for (const auto& x : g.list()) out.push_back(x.taken.seconds);
    return out;
}

TEST(SaveGenerations, OneIsTakenPerIntervalAndNeverTwiceTheSame) {
    TempDir d;
    // Room for 8 generations, 60 minutes apart unless forced. This test stays below 8, so the
    // limit drops nothing here.
    game::SaveGenerations g(d.path(), 8, 60);
    EXPECT_TRUE(g.list().empty()) << "no folder yet";
    ASSERT_TRUE(g.take(saveWith(1), at(20, 10)));
    // A skipped take still returns true; only the list at the end tells it from one that was
    // written.
    ASSERT_TRUE(g.take(saveWith(2), at(20, 10, 59)));       // within the hour: skipped
    // Two hours after the newest, so the interval would let it through and only the equal bytes
    // can stop it.
    ASSERT_TRUE(g.take(saveWith(1), at(20, 12)));           // the same bytes as the newest: skipped
    // Exactly 60 minutes after 10:00 is enough: the interval is inclusive.
    ASSERT_TRUE(g.take(saveWith(3), at(20, 11)));           // an hour after the newest
    ASSERT_TRUE(g.take(saveWith(4), at(20, 11, 1), true));  // forced
    ASSERT_TRUE(g.take(saveWith(5), at(19, 9)));            // a clock set back does not stop generations
    EXPECT_EQ(takenTimes(g), (std::vector<int64_t>{at(20, 11, 1).seconds, at(20, 11).seconds,
                                                   at(20, 10).seconds, at(19, 9).seconds}));
    const auto newest = g.list().front();
    EXPECT_EQ(newest.name.substr(0, 21), "Save-20261220-110100-");
    EXPECT_EQ(newest.checksum, game::saveChecksum(saveWith(4)));
    EXPECT_EQ(g.read(newest).value(), saveWith(4));
}

TEST(SaveGenerations, FilesRemovedByHandAreSeenByTheNextTake) {
    TempDir d;
    game::SaveGenerations g(d.path(), 8, 60);
    ASSERT_TRUE(g.take(saveWith(1), at(20, 10)));
    ASSERT_TRUE(g.take(saveWith(2), at(20, 10, 30)));  // within the hour: skipped on what is known
    const std::filesystem::path folder = d.path() + "/" + std::string(game::SaveGenerations::kFolder);
    for (const auto& x : g.list()) std::filesystem::remove(folder / x.name);
    // The folder's time moved on as a removal in a later clock tick of the file system leaves it.
    std::filesystem::last_write_time(folder,
                                     std::filesystem::last_write_time(folder) + std::chrono::seconds(1));
    // Only 40 minutes after 10:00: if the removed generation still counted, this take would be
    // skipped as well.
    ASSERT_TRUE(g.take(saveWith(3), at(20, 10, 40)));
    EXPECT_EQ(takenTimes(g), (std::vector<int64_t>{at(20, 10, 40).seconds}));
}

TEST(SaveGenerations, KeepsTheNewestAndOneADayOlder) {
    struct Case {
        const char* what;
        std::vector<plat::DateTime> takes;  // in order, one hour or more apart
        std::vector<plat::DateTime> kept;   // newest first
    };
    // With four places, the third case ends at 04:00 on the 20th. The newest three are 04:00,
    // 03:00 and 02:00; 01:00 is only three hours older than the newest, so the last place goes to
    // 02:00 on the 19th, 26 hours older.
    const Case cases[] = {
        {"fewer than the limit: all stay",
         {at(20, 1), at(20, 2), at(20, 3)},
         {at(20, 3), at(20, 2), at(20, 1)}},
        {"none a day old: the newest four",
         {at(20, 1), at(20, 2), at(20, 3), at(20, 4), at(20, 5), at(20, 6)},
         {at(20, 6), at(20, 5), at(20, 4), at(20, 3)}},
        {"the last place goes to the newest one a day older",
         {at(18, 1), at(18, 23), at(19, 2), at(20, 1), at(20, 2), at(20, 3), at(20, 4)},
         {at(20, 4), at(20, 3), at(20, 2), at(19, 2)}},
        {"a day-old one among the newest needs no extra place",
         {at(10, 1), at(19, 1), at(20, 2), at(20, 3)},
         {at(20, 3), at(20, 2), at(19, 1), at(10, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        game::SaveGenerations g(d.path(), 4, 60);
        int n = 0;
        // A new number each time gives different bytes, so no take is skipped as a duplicate and
        // whatever is absent at the end was dropped by the limit.
        for (auto t : c.takes) ASSERT_TRUE(g.take(saveWith(++n), t));
        std::vector<int64_t> expected;
        for (auto t : c.kept) expected.push_back(t.seconds);
        EXPECT_EQ(takenTimes(g), expected);
    }
}

TEST(SaveGenerations, ADamagedOrStrayFileIsNoGeneration) {
    TempDir d;
    game::SaveGenerations g(d.path(), 8, 60);
    ASSERT_TRUE(g.take(saveWith(1), at(20, 1)));
    ASSERT_TRUE(g.take(saveWith(2), at(20, 2)));
    const std::string folder = d.path() + "/generations/";
    // Stray names are not listed, and a cut write's temporary file goes with the next take.
    for (const char* stray : {"notes.txt", "Save-20261320-010000-00000000.data",
                              "Save-20261220-010000-0000000g.data", "Save-20261220-010000-00000000.data.tmp"})
        std::ofstream(folder + stray) << "x";
    // The strays fail in different ways: no matching pattern, a month 13, a g among the
    // hexadecimal digits, an extra .tmp ending.
    ASSERT_EQ(g.list().size(), 2u);
    const auto newest = g.list().front();
    // Overwrites the file in place while newest keeps the checksum of the undamaged bytes. The
    // temporary stream closes at the end of the statement, so the read below sees the whole file.
    std::ofstream(folder + newest.name, std::ios::binary)
        << statetest::flipBitAfter(saveWith(2), R"("钻石":)");
    std::string why;
    EXPECT_FALSE(g.read(newest, &why));
    EXPECT_NE(why.find("checksum"), std::string::npos) << why;
    EXPECT_TRUE(g.read(g.list().back()));
    ASSERT_TRUE(g.take(saveWith(3), at(20, 3)));
    EXPECT_FALSE(std::filesystem::exists(folder + "Save-20261220-010000-00000000.data.tmp"));
    EXPECT_TRUE(std::filesystem::exists(folder + "notes.txt")) << "files not ours are left alone";
}

TEST(SaveGenerations, AFolderThatCannotBeWrittenFailsTheTakeOnly) {
    TempDir d;
    // A plain file occupies the folder's name, so the folder cannot be created there.
    d.write("generations", "a file where the folder should be");
    game::SaveGenerations g(d.path(), 8, 60);
    std::string why;
    EXPECT_FALSE(g.take(saveWith(1), at(20, 1), false, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(g.list().empty());
}

}  // namespace
