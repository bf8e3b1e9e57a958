// The log of past absences in its own file: newest first, at most ten, read back as written, and a
// damaged file costs only the log.
#include <gtest/gtest.h>

#include "online/offline_report.h"
#include "platform/storage.h"
#include "tests/app/game_process.h"

namespace {

// The seconds go into several fields so that each entry can be told from its neighbours. The % 60
// keeps the time valid: 111 gives second 51.
game::离线收获 absence(int seconds) {
    game::离线收获 g;
    g.返回时间 = *plat::DateTime::fromFields(2026, 3, 1, 18, 0, seconds % 60);
    g.离线秒数 = seconds;
    g.金币 = 1.5e12 + seconds;
    g.混沌之气 = {1, 2, 3, 4, 5, 6.5};
    g.关卡前 = 12;
    g.关卡后 = 30;
    g.击败BOSS = 18;
    g.掉落 = {{"兽肉", 9000}, {"装备强化石", 2}};
    return g;
}

TEST(OfflineLog, KeepsTheNewestTenAsWrittenAndADamagedFileIsANewLog) {
    apptest::TempDir dir;
    plat::Storage storage(dir.path);
    // With no file yet the log reads as empty, not as an error.
    EXPECT_TRUE(game::读取离线记录(storage).empty());
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(game::记下离线(storage, absence(100 + i)));
    const auto log = game::读取离线记录(storage);
    ASSERT_EQ(log.size(), game::k离线记录条数);
    // Twelve absences of 100 to 111 seconds were written, so 111 stands first and 102 last, while
    // 100 and 101 have dropped out.
    EXPECT_EQ(log.front().离线秒数, 111);
    EXPECT_EQ(log.back().离线秒数, 102);
    const game::离线收获 want = absence(111);
    EXPECT_EQ(log.front().返回时间, want.返回时间);
    EXPECT_EQ(log.front().金币, want.金币);
    EXPECT_EQ(log.front().混沌之气, want.混沌之气);
    EXPECT_EQ(log.front().关卡前, 12);
    EXPECT_EQ(log.front().关卡后, 30);
    EXPECT_EQ(log.front().击败BOSS, 18);
    EXPECT_EQ(log.front().掉落, want.掉落);

    // Text that is not JSON, an entry lacking most of its fields, and an array where an object
    // belongs.
    for (const char* broken : {"{broken", "{\"离线\":[{\"秒\":1}]}", "[]"}) {
        ASSERT_TRUE(storage.replace(game::k离线记录文件, broken));
        EXPECT_TRUE(game::读取离线记录(storage).empty()) << broken;
    }
    // The last damaged file is still in place, so this write has to replace it.
    ASSERT_TRUE(game::记下离线(storage, absence(5)));
    EXPECT_EQ(game::读取离线记录(storage).size(), 1u);
}

}  // namespace
