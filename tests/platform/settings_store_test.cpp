/*
 * Runs SettingsStore over a real Storage in a throwaway directory and checks both the values it
 * answers with and what reaches settings.json. Persistence is checked by building a second store
 * on the same Storage, which can know only what the file holds. Where writes must be counted or
 * made to fail, a fault hook on the Storage sees every I/O step.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include "platform/storage.h"
#include "tests/platform/temp_dir.h"

namespace {

using plat::IoStep;
using plat::SettingsStore;
using plat::Storage;

TEST(SettingsStore, KeepsIntegersAcrossRestarts) {
    testutil::TempDir tmp;
    Storage storage(tmp.path());
    {
        SettingsStore s(storage);
        EXPECT_FALSE(s.has("是否登录"));
        EXPECT_EQ(s.get("是否登录"), 0);
        EXPECT_EQ(s.get("是否登录", 7), 7);
        s.set("是否登录", 1);
        s.set("上传次数", -3);
        s.set("big", INT_MAX);
        s.set("small", INT_MIN);
        s.set("gone", 5);
        s.remove("gone");
    }
    SettingsStore again(storage);
    EXPECT_TRUE(again.has("是否登录"));
    EXPECT_EQ(again.get("是否登录"), 1);
    EXPECT_EQ(again.get("上传次数"), -3);
    EXPECT_EQ(again.get("big"), INT_MAX);
    EXPECT_EQ(again.get("small"), INT_MIN);
    EXPECT_FALSE(again.has("gone"));
    // Keys stand as plain UTF-8 in the file.
    EXPECT_NE(storage.read("settings.json").value().find("是否登录"), std::string::npos);
}

TEST(SettingsStore, WritesOnlyWhenSomethingChanges) {
    testutil::TempDir tmp;
    Storage storage(tmp.path());
    int writes = 0;
    storage.setFaultHook([&](IoStep step) {
        // A replace opens its temporary file once, and opening the directory is a separate OpenDir
        // step, so this count equals the number of file writes.
        if (step == IoStep::Open) ++writes;
        return 0;
    });
    SettingsStore s(storage);
    s.set("自动点击", 1);
    s.set("自动点击", 1);
    s.remove("never-set");
    EXPECT_EQ(writes, 1);
    s.set("自动点击", 0);
    EXPECT_EQ(writes, 2);
}

TEST(SettingsStore, CorruptFileIsMovedAsideAndTheGameGoesOn) {
    for (std::string bad : {"", "{", "not json", "[1,2,3]", "42", "{\"a\":1,}", "\xff\xfe{}"}) {
        SCOPED_TRACE(bad);
        // A new directory for each case keeps one case's settings.json.corrupt from passing for
        // the next one's.
        testutil::TempDir tmp;
        Storage storage(tmp.path());
        ASSERT_TRUE(storage.replace("settings.json", bad));
        SettingsStore s(storage);
        EXPECT_FALSE(s.has("a"));
        EXPECT_EQ(storage.read("settings.json.corrupt").value(), bad);  // kept for a look
        s.set("a", 2);
        EXPECT_EQ(SettingsStore(storage).get("a"), 2);
    }
}

TEST(SettingsStore, EntriesThatAreNotIntegersAreSkipped) {
    testutil::TempDir tmp;
    Storage storage(tmp.path());
    // 4294967296 is 2^32, which would wrap to 0 in 32 bits, and -2147483649 is one below INT_MIN.
    // Both must be dropped, not truncated.
    ASSERT_TRUE(storage.replace("settings.json",
                                R"({"ok":3,"text":"x","real":1.5,"huge":4294967296,"neg":-2147483649,)"
                                R"("list":[1],"null":null,"max":2147483647})"));
    SettingsStore s(storage);
    EXPECT_EQ(s.get("ok"), 3);
    EXPECT_EQ(s.get("max"), INT_MAX);
    for (const char* k : {"text", "real", "huge", "neg", "list", "null"}) EXPECT_FALSE(s.has(k)) << k;
    EXPECT_FALSE(storage.exists("settings.json.corrupt"));
}

TEST(SettingsStore, FailedWriteKeepsTheOldFileAndTheValueForThisRun) {
    testutil::TempDir tmp;
    Storage storage(tmp.path());
    SettingsStore s(storage);
    s.set("下载次数", 1);
    // Sync comes before Rename, so this failure leaves settings.json with the old value 1.
    storage.setFaultHook([](IoStep step) { return step == IoStep::Sync ? ENOSPC : 0; });
    s.set("下载次数", 2);
    EXPECT_EQ(s.get("下载次数"), 2);
    storage.setFaultHook({});
    EXPECT_EQ(SettingsStore(storage).get("下载次数"), 1);
}

}  // namespace
