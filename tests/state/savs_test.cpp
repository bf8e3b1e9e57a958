// The save component on a real engine with a temporary data directory and a fixed clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/net_clients.h"
#include "platform/storage.h"
#include "state/game_config.h"
#include "state/record_json.h"
#include "state/registries.h"
#include "state/save_generations.h"
#include "state/save_sum.h"
#include "state/savs.h"
#include "tests/state/helpers.h"

namespace {

using statetest::TempDir;

// The compact JSON of a new game at the fixed clock, after the load that follows it.
constexpr const char* kNewGameJson =
    R"({"存档时间":"12/18/2026 00:30:07","广告时间":"12/18/2026 00:00:00","离线奖励获取时间":"01/01/0001 00:00:00",)"
    R"("广告冷却时间":0.0,"金币":1000.0,"钻石":1,"清源之气":0.0,"技能丹":0,"历战副本进入次数":5,"历战副本最大通关":0,)"
    R"("钻石广告观看次数":0,"钻石广告累计观看次数":0,"离线奖励广告观看次数":0,"英雄广告观看次数":0,"装备广告观看次数":0,)"
    R"("技能自选书是否购买":false,"技能自选书":0,"招募等级":1,"宝箱等级":1,"游戏礼包":{},"炼丹等级":0,"炼丹经验值":0,)"
    R"("潜力丹":0,"中级潜力丹":0,"高级潜力丹":0,"超级潜力丹":0,"顶级潜力丹":0,"攻击丹":0,"疾风丹":0,"中级疾风丹":0,)"
    R"("高级疾风丹":0,"角色技能等级上限":0,"潜力丹制作材料":0,"中级潜力丹制作材料":0,"高级潜力丹制作材料":0,)"
    R"("中级疾风丹制作材料":0,"高级疾风丹制作材料":0,"超级潜力丹制作材料":0,"顶级潜力丹制作材料":0,"攻击丹制作材料":0,)"
    R"("兽肉":1.0,"魂晶":0.0,"精魄":0,"装备强化石":0,"装备点化石":0,"梦境副本进入次数":5,"梦境副本是否通关":false,)"
    R"("关卡":1,"通关最大关卡数":1,"轮回所需关卡":15,"BOSS图像":"guaiwu/creature_1","BOSS血条":1,"周目":1,)"
    R"("伤害减免":0.0,"BOSS减伤":0.0,"金币减少":0.0,"BOSS易伤":0.0,"限制时间":0.0,"背景音乐是否开启":true,)"
    R"("背景音效是否开启":true,"低损耗模式":false,"背景音乐大小":0.5,"背景音效大小":0.5,"过关提示关闭":false,)"
    R"("凡品混沌之气":0.0,"灵品混沌之气":0.0,"圣品混沌之气":0.0,"仙品混沌之气":0.0,"神品混沌之气":0.0,"混沌之气":0.0,)"
    R"("新手教程":0,"凡品聚灵阵等级":0,"灵品聚灵阵等级":0,"圣品聚灵阵等级":0,"仙品聚灵阵等级":0,"神品聚灵阵等级":0,)"
    R"("混沌聚灵阵等级":0,"BOSS最大血量":1000000.0,"BOSS当前血量":1000000.0,)"
    R"("角色":[{"名字":"主角","ID":0,"当前升级":0,"升级次数":[0,0,0,0,0,0,0],"等级":0,"攻击力":10.0,)"
    R"("基础攻击速度":4.0,"攻击速度":4.0,"攻击速度成长":0.1,"攻击速度经验":10,"攻击力等级":0,"攻击速度等级":0,)"
    R"("成长值":1.0,"技能一":0,"技能二":-1,"技能三":-1,"技能一等级":0,"技能二等级":0,"技能三等级":0,)"
    R"("技能一更换次数":0,"技能二更换次数":0,"技能三更换次数":0,"是否上阵":true,"是否锁定":false}],)"
    R"("已装备":[-1,-1,-1,-1,-1],"武器":[],"衣服":[],"裤子":[],"鞋子":[],"手套":[],"一点九版本更新":true,)"
    R"("灵魂加成数组":[0,0,0,0,0,0,0],"礼包":[false,false,false,false,false,false,false,false,false,false,false],)"
    R"("奇物石":0,"奇物":[0,0,0,0,0,0],"绑定账号":null})";

class SavsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game::重置注册表();
        game::savs::待显示提示.clear();
        game::全局数据::数据 = std::make_shared<game::基础>();
    }
    void TearDown() override {
        engine.reset();
        game::重置注册表();
    }

    // Builds the save component the way the main scene does; it loads at once.
    game::savs& start() {
        engine = statetest::makeEngine(dir);
        return engine->root().addChild("savs").addComponent<game::savs>();
    }
    std::string decoded(const std::string& file) {
        return game::scramble(dir.read(file), game::currentSaveKey());
    }
    std::shared_ptr<game::基础> load(const std::string& file) {
        std::string error;
        auto r = game::decodeSave(dir.read(file), &error);
        EXPECT_TRUE(r) << file << ": " << error;
        return r;
    }
    void put(const std::string& file, const game::基础& r) { dir.write(file, game::encodeSave(r)); }
    // Counts saves of Save.data from now on: each replaces the checksum file, then Save.data.
    int* countWrites() {
        auto n = std::make_shared<int>(0);
        auto renames = std::make_shared<int>(0);
        engine->storage().setFaultHook([n, renames](plat::IoStep s) {
            if (s == plat::IoStep::Rename && ++*renames % 2 == 0) ++*n;
            return 0;
        });
        writes_ = n;
        return n.get();
    }

    TempDir dir;
    std::unique_ptr<plat::Engine> engine;
    std::shared_ptr<int> writes_;
};

TEST_F(SavsTest, NewGameWritesBothFilesAndAutosavesTheLiveRecord) {
    auto& s = start();
    EXPECT_EQ(game::savs::instance, &s);
    EXPECT_EQ(s.PATH, dir.file("Save.data"));
    EXPECT_EQ(engine->loop().targetFps(), 60);
    EXPECT_EQ(game::全局技能::技能.size(), 37u);
    ASSERT_TRUE(dir.exists("Save.data"));
    ASSERT_TRUE(dir.exists("Save.data1"));
    EXPECT_EQ(s.jichu, game::全局数据::数据);
    EXPECT_EQ(game::全局数据::数据->礼包.size(), 11u);
    // The backup comes from the load that follows the new game; Save.data still has the ten flags.
    EXPECT_EQ(decoded("Save.data1"), kNewGameJson);
    EXPECT_EQ(load("Save.data")->礼包.size(), 11u);
    EXPECT_NE(
        decoded("Save.data").find(R"("礼包":[false,false,false,false,false,false,false,false,false,false],)"),
        std::string::npos);

    int* writes = countWrites();
    engine->loop().advanceSteps(150);
    EXPECT_EQ(*writes, 0) << "no autosave within 150 steps";
    engine->loop().advanceSteps(1);
    EXPECT_EQ(*writes, 1);
    EXPECT_EQ(decoded("Save.data"), kNewGameJson);
    EXPECT_TRUE(game::savs::待显示提示.empty());

    // A replaced live record is what the next autosave writes.
    auto other = std::make_shared<game::基础>(*game::全局数据::数据);
    other->金币 = 4242;
    game::全局数据::数据 = other;
    engine->loop().advanceSteps(150);
    EXPECT_EQ(*writes, 1);
    engine->loop().advanceSteps(1);
    EXPECT_EQ(*writes, 2);
    EXPECT_EQ(load("Save.data")->金币, 4242.0);
}

TEST_F(SavsTest, LoadsSaveDataAndWritesTheBackup) {
    game::基础 r = statetest::fullRecord(4, 6);
    r.中级疾风丹 = -3;
    put("Save.data", r);
    start();
    EXPECT_EQ(game::全局数据::数据->角色.size(), 4u);
    EXPECT_EQ(game::全局数据::数据->中级疾风丹, 0);
    // The backup is the record as loaded; the start-up clamp comes after it and reaches the next save.
    EXPECT_EQ(*load("Save.data1"), r);
}

TEST_F(SavsTest, MissingMainFileIsRestoredFromTheBackup) {
    game::基础 r = statetest::fullRecord(2, 0);
    r.金币 = 777;
    put("Save.data1", r);
    const std::string backup = dir.read("Save.data1");
    start();
    EXPECT_EQ(game::全局数据::数据->金币, 777.0);
    EXPECT_EQ(load("Save.data")->金币, 777.0);
    EXPECT_EQ(dir.read("Save.data1"), backup) << "the backup is not rewritten from itself";
}

TEST_F(SavsTest, UnreadableMainFileFallsBackAndIsKeptAside) {
    struct Case {
        const char* name;
        std::string mainBytes;
        std::string written;  // what the game last wrote there, when it kept a checksum of it
    };
    const std::string good = game::encodeSave(statetest::fullRecord(2, 1));
    game::基础 rich = statetest::fullRecord(2, 1);
    rich.金币 = 9999;
    const std::string richBytes = game::encodeSave(rich);
    const Case cases[] = {
        {"garbage", "garbage", ""},
        {"empty", "", ""},
        {"one character", game::scramble("{", game::currentSaveKey()), ""},
        {"braces only", game::scramble("{}", game::currentSaveKey()), ""},
        {"no heroes", game::scramble(R"({"金币":5,"角色":[]})", game::currentSaveKey()), ""},
        {"cut off", good.substr(0, good.size() / 2) + game::scramble("}", game::currentSaveKey()), ""},
        // Still parses, to 8999 gold: only the checksum tells.
        {"one bit flipped in a digit", statetest::flipBitAfter(richBytes, R"("金币":)"), richBytes},
        {"one bit flipped in a key", statetest::flipBitAfter(richBytes, R"("周)"), richBytes},
        {"the checksum file is damaged", richBytes, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        game::基础 r = statetest::fullRecord(3, 0);
        r.金币 = 31337;
        if (c.written == "-") {
            d.write("Save.sum", "not a checksum\n");
        } else if (!c.written.empty()) {
            plat::Storage storage(d.path());
            ASSERT_TRUE(game::writeSaveFile(storage, c.written));
            ASSERT_NE(game::decodeSave(c.mainBytes, nullptr), nullptr) << "the damage must still parse";
        }
        d.write("Save.data", c.mainBytes);
        d.write("Save.data1", game::encodeSave(r));
        const std::string backup = d.read("Save.data1");
        game::全局数据::数据 = std::make_shared<game::基础>();
        auto e = statetest::makeEngine(d);
        e->root().addChild("savs").addComponent<game::savs>();
        EXPECT_EQ(game::全局数据::数据->金币, 31337.0);
        EXPECT_EQ(d.read("Save.data1"), backup);
        std::string error;
        auto main = game::decodeSave(d.read("Save.data"), &error);
        ASSERT_TRUE(main) << error;
        EXPECT_EQ(main->金币, 31337.0);
        auto aside = d.namesStartingWith("Save.data.unreadable-20261218-003007");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(d.read(aside[0]), c.mainBytes);
        EXPECT_EQ(game::savs::待显示提示, "存档已损坏，已从备份恢复，原存档已另存。");
        game::savs::待显示提示.clear();
        // The restored file carries a checksum: the next start loads it without a word.
        game::全局数据::数据 = std::make_shared<game::基础>();
        e = statetest::makeEngine(d);
        e->root().addChild("savs").addComponent<game::savs>();
        EXPECT_EQ(game::全局数据::数据->金币, 31337.0);
        EXPECT_TRUE(game::savs::待显示提示.empty());
    }
}

TEST_F(SavsTest, BothFilesUnreadableAreKeptAsideAndANewGameStarts) {
    dir.write("Save.data", "broken main");
    dir.write("Save.data1", game::scramble("{\"角色\":[", game::currentSaveKey()));
    const std::string backup = dir.read("Save.data1");
    start();
    auto aside = dir.namesStartingWith("Save.data.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(dir.read(aside[0]), "broken main");
    auto asideBackup = dir.namesStartingWith("Save.data1.unreadable-");
    ASSERT_EQ(asideBackup.size(), 1u);
    EXPECT_EQ(dir.read(asideBackup[0]), backup);
    EXPECT_EQ(decoded("Save.data1"), kNewGameJson);
    EXPECT_FALSE(game::savs::待显示提示.empty());
    ASSERT_EQ(game::全局数据::数据->角色.size(), 1u);

    // The next start finds the new game and keeps both old files where they are.
    engine.reset();
    game::savs::待显示提示.clear();
    start();
    EXPECT_TRUE(game::savs::待显示提示.empty());
    EXPECT_EQ(dir.namesStartingWith("Save.data.unreadable-").size(), 1u);
    EXPECT_EQ(dir.namesStartingWith("Save.data1.unreadable-").size(), 1u);
}

TEST_F(SavsTest, UnreadableFilesThatCannotBeMovedAreNeverWrittenOver) {
    dir.write("Save.data", "broken main");
    dir.write("Save.data1", "broken backup");
    engine = statetest::makeEngine(dir);
    engine->storage().setFaultHook([](plat::IoStep s) { return s == plat::IoStep::Rename ? EACCES : 0; });
    engine->root().addChild("savs").addComponent<game::savs>();
    engine->storage().setFaultHook({});
    ASSERT_EQ(game::全局数据::数据->角色.size(), 1u);  // a new game in memory
    engine->loop().advanceSteps(400);
    EXPECT_EQ(dir.read("Save.data"), "broken main");
    EXPECT_EQ(dir.read("Save.data1"), "broken backup");
}

TEST_F(SavsTest, OnlyABackupThatCannotBeReadStartsANewGameAndKeepsIt) {
    dir.write("Save.data1", "junk");
    start();
    EXPECT_EQ(dir.namesStartingWith("Save.data1.unreadable-").size(), 1u);
    EXPECT_EQ(decoded("Save.data1"), kNewGameJson);
}

TEST_F(SavsTest, PasswordMovesToTheCredentialStore) {
    game::基础 r = statetest::fullRecord(1, 0);
    r.绑定账号 = "alice";
    // An older writer left the password in the file.
    std::string json = game::recordJson(r);
    json.insert(json.size() - 1, R"(,"绑定密码":"s3cret")");
    dir.write("Save.data", game::scramble(game::unescapeUnicode(json), game::currentSaveKey()));
    start();
    EXPECT_EQ(engine->credentials().get("alice"), std::optional<std::string>("s3cret"));
    EXPECT_EQ(game::全局数据::数据->绑定密码, std::optional<std::string>("s3cret"));
    for (const char* f : {"Save.data", "Save.data1"}) {
        EXPECT_EQ(decoded(f).find("s3cret"), std::string::npos) << f;
        EXPECT_EQ(decoded(f).find("绑定密码"), std::string::npos) << f;
    }
    // Later starts fill the field from the store.
    engine.reset();
    game::全局数据::数据 = std::make_shared<game::基础>();
    start();
    EXPECT_EQ(game::全局数据::数据->绑定密码, std::optional<std::string>("s3cret"));
}

TEST_F(SavsTest, WritesThatFailKeepTheGameRunning) {
    engine = statetest::makeEngine(dir);
    engine->storage().setFaultHook([](plat::IoStep s) { return s == plat::IoStep::Write ? ENOSPC : 0; });
    engine->root().addChild("savs").addComponent<game::savs>();
    EXPECT_FALSE(dir.exists("Save.data"));
    ASSERT_EQ(game::全局数据::数据->角色.size(), 1u);
    EXPECT_EQ(game::全局数据::数据->礼包.size(), 11u);
    engine->loop().advanceSteps(400);
    EXPECT_FALSE(dir.exists("Save.data"));

    // Once the disk takes writes again the next autosave lands.
    engine->storage().setFaultHook({});
    engine->loop().advanceSteps(151);
    EXPECT_TRUE(dir.exists("Save.data"));
}

TEST_F(SavsTest, ScriptedRunsWriteAtMostOncePerWallIntervalWhileAhead) {
    game::GameConfig& config = game::GameConfig::current();
    const game::GameConfig saved = config;
    config.durableIntervalMs = 1000;
    engine = statetest::makeEngine(dir);
    int64_t wall = 0;
    engine->setWallMillis([&wall] { return wall; });
    engine->root().addChild("savs").addComponent<game::savs>();
    int* writes = countWrites();

    // Far ahead of the wall clock: the autosaves of 15 simulated seconds are put off.
    engine->loop().advanceSteps(151 * 5);
    EXPECT_EQ(*writes, 0);
    game::全局数据::数据->金币 = 4242;
    wall = 999;
    engine->loop().advanceSteps(1);
    EXPECT_EQ(*writes, 0);
    // Once the interval has passed, the next step writes the live record, not the one put off.
    wall = 1000;
    engine->loop().advanceSteps(1);
    EXPECT_EQ(*writes, 1);
    EXPECT_EQ(load("Save.data")->金币, 4242.0);
    engine->loop().advanceSteps(151 * 2);
    EXPECT_EQ(*writes, 1) << "the autosaves of the next 6 simulated seconds are put off as well";

    // Back at the wall clock's pace: what was put off is written once its interval has passed, then
    // every autosave on its own step.
    for (int i = 0; i < 49; ++i) {
        wall += 20;
        engine->loop().advanceSteps(1);
    }
    EXPECT_EQ(*writes, 1);
    wall += 20;
    engine->loop().advanceSteps(1);
    EXPECT_EQ(*writes, 2);
    for (int i = 0; i < 151 * 3; ++i) {
        wall += 20;
        engine->loop().advanceSteps(1);
    }
    EXPECT_EQ(*writes, 5);

    // Ahead again: the next autosave still finds the interval passed since the last write, the one
    // after it does not. Leaving the scene then writes what was put off.
    engine->loop().advanceSteps(151);
    EXPECT_EQ(*writes, 6);
    engine->loop().advanceSteps(151);
    EXPECT_EQ(*writes, 6);
    game::全局数据::数据->金币 = 77;
    engine->root().children().front()->destroy();
    engine->loop().advanceSteps(1);
    EXPECT_EQ(*writes, 7);
    EXPECT_EQ(load("Save.data")->金币, 77.0);
    config = saved;
}

TEST_F(SavsTest, AFailingAutosaveShowsWhyUntilASaveLandsAndTriesLessOften) {
    struct Case {
        int err;
        const char* words;
    } cases[] = {{ENOSPC, "存储空间已满"}, {EROFS, "存档目录无法写入"}, {EIO, "写入存档出错"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        engine.reset();
        start();
        engine->loop().advanceSteps(1);
        plat::Node* notice = engine->find("存档失败提示");
        ASSERT_TRUE(notice);
        EXPECT_FALSE(notice->activeSelf()) << "nothing to say while saves land";

        int tries = 0;
        engine->storage().setFaultHook([&](plat::IoStep step) {
            if (step != plat::IoStep::Open) return 0;
            ++tries;
            return c.err;
        });
        engine->loop().advanceSteps(151);
        EXPECT_EQ(tries, 1);
        ASSERT_TRUE(notice->activeSelf());
        EXPECT_EQ(notice->text()->text().rfind("存档失败：", 0), 0u) << notice->text()->text();
        EXPECT_NE(notice->text()->text().find(c.words), std::string::npos) << notice->text()->text();
        // 39 more autosave turns: tries after 2, 4, 8 and 16 turns, not 39.
        engine->loop().advanceSteps(151 * 39);
        EXPECT_EQ(tries, 5);
        EXPECT_TRUE(notice->activeSelf());

        // The disk takes writes again: the next try lands (at the latest 16 turns on) and the notice goes.
        engine->storage().setFaultHook({});
        const std::string before = dir.read("Save.data");
        game::全局数据::数据->钻石 = 4321;
        engine->loop().advanceSteps(151 * 16);
        EXPECT_FALSE(notice->activeSelf());
        EXPECT_TRUE(game::savs::存档失败提示.empty());
        EXPECT_EQ(load("Save.data")->钻石, 4321);
        // And autosaves come every turn again.
        game::全局数据::数据->钻石 = 4322;
        engine->loop().advanceSteps(151);
        EXPECT_EQ(load("Save.data")->钻石, 4322);
    }
}

TEST_F(SavsTest, WhenNeitherFileLoadsTheNewestGoodGenerationDoes) {
    game::SaveGenerations generations(dir.path(), 8, 60);
    game::基础 older = statetest::fullRecord(2, 0);
    older.金币 = 4444;
    game::基础 newer = older;
    newer.金币 = 5555;
    ASSERT_TRUE(generations.take(game::encodeSave(older), *plat::DateTime::fromFields(2026, 12, 16, 8)));
    ASSERT_TRUE(generations.take(game::encodeSave(newer), *plat::DateTime::fromFields(2026, 12, 17, 9, 5)));
    // The newest one is damaged on the disk: it checks itself and is passed over.
    const auto newest = generations.list().front();
    dir.write("generations/" + newest.name, statetest::flipBitAfter(game::encodeSave(newer), R"("金币":)"));
    dir.write("Save.data", "broken main");
    dir.write("Save.data1", "broken backup");
    start();
    EXPECT_EQ(game::全局数据::数据->金币, 4444.0);
    EXPECT_EQ(game::savs::待显示提示, "存档已损坏，已从2026年12月16日 08:00的存档备份恢复，原文件已另存。");
    EXPECT_EQ(load("Save.data")->金币, 4444.0);
    EXPECT_EQ(load("Save.data1")->金币, 4444.0);
    EXPECT_EQ(dir.namesStartingWith("Save.data.unreadable-").size(), 1u);
    EXPECT_EQ(dir.namesStartingWith("Save.data1.unreadable-").size(), 1u);
}

TEST_F(SavsTest, AudioSettingsAppliedWhenTheScreenFirstRuns) {
    game::基础 r = statetest::fullRecord(1, 0);
    r.背景音乐是否开启 = false;
    r.背景音效是否开启 = true;
    r.背景音乐大小 = 0.25;
    r.背景音效大小 = 0.75;
    put("Save.data", r);
    start();
    engine->loop().advanceSteps(1);
    EXPECT_TRUE(engine->audio().music().mute);
    EXPECT_FALSE(engine->audio().effects().mute);
    EXPECT_FLOAT_EQ(engine->audio().music().volume, 0.25f);
    EXPECT_FLOAT_EQ(engine->audio().effects().volume, 0.75f);
}

TEST_F(SavsTest, ACrossSceneDreamRunKeepsAudioAndCatalogue) {
    game::全局技能::技能初始化();
    game::全局技能::技能[0].技能名称 = "kept";
    game::全局梦境副本::是否跨场景 = true;
    game::基础 r = statetest::fullRecord(1, 0);
    r.背景音乐是否开启 = false;
    put("Save.data", r);
    start();
    engine->loop().advanceSteps(1);
    EXPECT_FALSE(engine->audio().music().mute);
    EXPECT_EQ(game::全局技能::技能[0].技能名称, "kept");
}

}  // namespace

namespace {

// The save component keeps the battle's boss picture, a widget of another screen. Once that screen is
// gone (a node made at once after it may take its address), a later load leaves the picture alone.
TEST_F(SavsTest, ALoadAfterTheBattleScreenClosedTouchesNoOtherNode) {
    auto& s = start();
    plat::Node& battle = engine->root().addChild("zhandou");
    s.BOSS图像 = &battle.addChild("BOSS").addImage();
    s.读取存档();
    EXPECT_EQ(s.BOSS图像->sprite(), "guaiwu/creature_1");

    battle.destroy();
    engine->loop().advanceSteps(1);
    plat::Image& later = engine->root().addChild("后来的").addImage();
    later.setSprite("别的");
    EXPECT_EQ(s.BOSS图像.get(), nullptr);
    s.读取存档();
    EXPECT_EQ(later.sprite(), "别的");
}

}  // namespace

namespace {

struct Faulty : plat::Component {
    int frames = 0;
    void update(float) override {
        if (++frames == 1) throw std::runtime_error("坏的一帧");
    }
};

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A failure stops where it happened: a component that throws in a frame, a timer that throws and a
// network worker that throws are each logged with where, and the game plays on to its next autosave.
TEST_F(SavsTest, AnExceptionInAFrameOrOnAWorkerIsLoggedAndTheNextAutosaveLands) {
    const std::string logPath = dir.file("game.log");
    plat::initLog(logPath);
    start();
    Faulty& faulty = engine->root().addChild("故障").addComponent<Faulty>();
    faulty.after(0.5, [] { throw std::runtime_error("坏的计时"); });
    std::atomic<bool> laterWorkRan = false;
    {
        plat::NetHub hub([](std::function<void()>) {});
        ASSERT_TRUE(hub.spawn([] { throw std::runtime_error("坏的工作"); }));
        ASSERT_TRUE(hub.spawn([&] { laterWorkRan = true; }));
        hub.close();  // waits for both workers
    }
    int* writes = countWrites();
    engine->loop().advanceSteps(151);
    EXPECT_EQ(*writes, 1);
    EXPECT_GT(faulty.frames, 1);
    EXPECT_TRUE(laterWorkRan);
    plat::initLog();
    const std::string log = readAll(logPath);
    for (const char* line : {"frame of a component on '故障' failed and was stopped there: 坏的一帧",
                             "a timer failed and was stopped there: 坏的计时",
                             "a network worker failed and was stopped there: 坏的工作"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

}  // namespace
