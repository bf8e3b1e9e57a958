// Alchemy, refining, curios and the skill slots in the real game, played through the headless driver
// with a fixed seed and clock: entry buttons, prices and effects, refusals that leave the record as it
// was, held buttons over a number of steps, seeded brews, and a session that survives a save and reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/game_process.h"

namespace {

using nlohmann::json;

constexpr const char* kTip = "文本提示文本";
constexpr const char* kCard = "背景/zhandou/角色列表/juese0/升级";
constexpr const char* kSlots = "背景/shengji/面板/技能/";

class PagesThroughDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(IDLE_GAME_BIN)) GTEST_SKIP() << "idle-game is not built";
        start();
        // The menu opens alchemy from best stage 25 and the curios from 110.
        set("通关最大关卡数", 110);
    }
    void start() {
        game = std::make_unique<apptest::GameProcess>(apptest::headlessArgs(dir.path));
        step(1);  // the scene starts: its components take their first step
    }
    void step(int n) { ok({{"op", "step"}, {"n", n}}); }
    json ok(const json& req) {
        json reply = game->request(req);
        EXPECT_EQ(reply["ok"], true) << req.dump() << " → " << reply.dump();
        return reply;
    }
    std::string recordText() { return ok({{"op", "record"}})["record"].get<std::string>(); }
    json record() { return json::parse(recordText()); }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    void click(const std::string& path) { ok({{"op", "click"}, {"path", path}}); }
    void press(const std::string& path) { ok({{"op", "press"}, {"path", path}}); }
    void release(const std::string& path) { ok({{"op", "release"}, {"path", path}}); }
    std::string text(const std::string& path) {
        return ok({{"op", "text"}, {"path", path}})["text"].get<std::string>();
    }
    // Empty while the record's text equals `before`; else the text around the first difference.
    // What changed since `before`, leaving out the presence time, which follows the clock.
    std::string changed(const std::string& beforeText) {
        auto strip = [](const std::string& t) {
            json j = json::parse(t);
            j.erase("存档时间");
            return j.dump();
        };
        const std::string now = strip(recordText()), before = strip(beforeText);
        if (now == before) return {};
        size_t at = std::mismatch(now.begin(), now.end(), before.begin(), before.end()).first - now.begin();
        size_t from = at > 60 ? at - 60 : 0;
        return "was …" + before.substr(from, 120) + "… now …" + now.substr(from, 120) + "…";
    }
    void setHero(const std::string& field, const json& value) {
        json heroes = record()["角色"];
        heroes[0][field] = value;
        set("角色", heroes);
    }

    apptest::TempDir dir;
    std::unique_ptr<apptest::GameProcess> game;
};

TEST_F(PagesThroughDriver, AlchemyBrewsUntilTheQiRunsOut) {
    set("清源之气", 6000);  // two brews of the wind pill
    click("背景/载入炼丹副本");
    step(1);
    EXPECT_EQ(text("背景/炼丹/资源/清源之气文本"), "清源之气:<color=#00FF01FF>6000</color>");
    EXPECT_EQ(text("背景/炼丹/丹炉/成功率文本"), "成功率:100% 炼丹速度加成:0%");
    click("背景/炼丹/持续炼制");
    step(17);
    EXPECT_EQ(record()["疾风丹"], 0) << "the bar is still filling";
    step(1);
    EXPECT_EQ(text(kTip), "炼制成功!，疾风丹+1！");
    json r = record();
    EXPECT_EQ(r["疾风丹"], 1);
    EXPECT_EQ(r["清源之气"], 3000.0);
    EXPECT_EQ(r["炼丹经验值"], 1);
    click("背景/炼丹/持续炼制");
    EXPECT_EQ(text(kTip), "正在炼制中.....");
    step(18);
    EXPECT_EQ(record()["疾风丹"], 2);
    const std::string before = recordText();
    step(18);
    EXPECT_EQ(text(kTip), "资源不足，炼制失败！");
    EXPECT_EQ(changed(before), "");
    EXPECT_EQ(text("背景/炼丹/资源/数量文本"), "疾风丹数量:<color=#00FF01FF>2</color>");
    click("背景/炼丹/关闭页面");
    step(1);
    EXPECT_EQ(ok({{"op", "find"}, {"name", "炼丹"}})["paths"], json::array());
}

TEST_F(PagesThroughDriver, SeededBrewsReplayExactly) {
    // Recipe 9 succeeds one time in five; the same seed and script give the same record twice.
    auto session = [this] {
        set("通关最大关卡数", 110);
        set("清源之气", 200000 * 6);
        set("顶级潜力丹制作材料", 6);
        set("炼丹等级", 10);
        click("背景/载入炼丹副本");
        step(1);
        click("背景/炼丹/丹方/左边");
        EXPECT_EQ(text("背景/炼丹/丹炉/成功率文本"), "成功率:30% 炼丹速度加成:100%");
        click("背景/炼丹/持续炼制");
        step(6 * 103 + 10);  // about 102 steps a brew at speed 0.01
        return record();
    };
    json first = session();
    EXPECT_EQ(first["炼丹经验值"], 6 * 16);
    EXPECT_EQ(first["顶级潜力丹制作材料"], 0);
    EXPECT_EQ(first["清源之气"], 0.0);
    const int made = first["顶级潜力丹"].get<int>();
    EXPECT_GE(made, 0);
    EXPECT_LE(made, 6);

    ok({{"op", "quit"}});
    game->wait();
    apptest::TempDir other;
    game = std::make_unique<apptest::GameProcess>(apptest::headlessArgs(other.path));
    step(1);
    json second = session();
    EXPECT_EQ(second["顶级潜力丹"], made);
    // The presence time moves only once the time query has answered, and that answer comes from a
    // worker thread at whatever step it lands on: it is the one field a busy machine may change.
    first.erase("存档时间");
    second.erase("存档时间");
    EXPECT_EQ(second.dump(), first.dump());
}

TEST_F(PagesThroughDriver, RefiningPaysEssenceAndUnlocksACurrency) {
    set("精魄", 150 + 30);
    click("背景/载入炼妖面板");
    step(1);
    click("背景/LianYao/炼妖0/伤害加成升十级");
    EXPECT_EQ(text(kTip), "升级成功！");
    EXPECT_EQ(text("背景/LianYao/炼妖0/伤害加成文本"), "伤害加深+200%");
    json r = record();
    EXPECT_EQ(r["灵魂加成数组"][0], 100);
    EXPECT_EQ(r["精魄"], 80);

    // Refusals: a batch past the cap, a single without the essence.
    json levels = r["灵魂加成数组"];
    levels[3] = 80;
    levels[4] = 2;
    set("灵魂加成数组", levels);
    std::string before = recordText();
    click("背景/LianYao/炼妖3/金币消耗减少升十级");
    EXPECT_EQ(text(kTip), "升级失败！当前等级无法再提升十级");
    click("背景/LianYao/炼妖5/轮回易伤保留升十级");
    EXPECT_EQ(text(kTip), "升级失败！精魄不足！");
    EXPECT_EQ(changed(before), "");

    // The third rung lets the upgrade panel move from 灵品 to 圣品.
    set("精魄", 30);
    click("背景/LianYao/炼妖4/解锁升级英雄");
    EXPECT_EQ(text(kTip), "解锁成功！");
    EXPECT_EQ(text("背景/LianYao/炼妖4/解锁文本"), "解锁仙品混沌之气升级英雄-消耗40精魄");
    r = record();
    EXPECT_EQ(r["灵魂加成数组"][4], 3);
    EXPECT_EQ(r["精魄"], 0);
    click("背景/LianYao/退出炼妖");
    setHero("当前升级", 2);
    click(kCard);
    click("背景/shengji/面板/攻击力升级/右边");
    EXPECT_EQ(record()["角色"][0]["当前升级"], 3);
    EXPECT_EQ(text("背景/shengji/面板/攻击力升级/升级消耗文本"), "圣品混沌之气");
    click("背景/shengji/面板/攻击力升级/右边");
    EXPECT_EQ(text(kTip), "尚未解锁！炼妖处可解锁新的升级方式。");
    EXPECT_EQ(record()["角色"][0]["当前升级"], 3);
}

TEST_F(PagesThroughDriver, HeldCurioButtonRaisesOnTheFramesOfTheRule) {
    set("奇物石", 3);
    click("背景/载入奇物界面");
    step(1);
    const std::string button = "背景/QiWu/奇物0/升级";
    press(button);
    step(50);  // 60 frames: the first repeat comes on the 61st
    EXPECT_EQ(record()["奇物"][0], 0);
    step(5);  // 66 frames: repeats on 61, 63 and 65
    json r = record();
    EXPECT_EQ(r["奇物"][0], 3);
    EXPECT_EQ(r["奇物石"], 0);
    EXPECT_EQ(text("背景/QiWu/奇物0/名称"), "因果之镰：LV3");
    EXPECT_EQ(text("背景/QiWu/资源/消息"), "升级成功！");
    step(2);
    EXPECT_EQ(text("背景/QiWu/资源/消息"), "奇物石不足，因果之镰刀升级失败！");
    release(button);

    // The necklace at its cap keeps the stone.
    set("奇物石", 1);
    set("奇物", json::array({3, 0, 0, 0, 0, 100}));
    const std::string before = recordText();
    click("背景/QiWu/奇物5/升级");
    EXPECT_EQ(text("背景/QiWu/资源/消息"), "聚魂项链已达到满级，升级失败！");
    EXPECT_EQ(changed(before), "");
    click("背景/QiWu/奇物4/升级");
    EXPECT_EQ(record()["奇物"][4], 1);
    EXPECT_EQ(
        text("背景/QiWu/奇物4/描述"),
        "这究竟是没有名字的戒指，还是说带无名指的戒指呢....真是令人费解，击杀BOSS后魂晶掉落数量增加1 %。");
}

TEST_F(PagesThroughDriver, SkillSlotsDrawChooseAndLevel) {
    set("钻石", 3);
    set("技能自选书", 1);
    set("技能丹", 1);
    click(kCard);
    click(std::string(kSlots) + "技能二/更换技能二");
    EXPECT_EQ(text("背景/shengji/更换技能/面板/更换消耗的钻石"), "-1");
    click("背景/shengji/更换技能/面板/queding");
    json h = record()["角色"][0];
    EXPECT_EQ(record()["钻石"], 2);
    EXPECT_EQ(h["技能二更换次数"], 1);
    EXPECT_GE(h["技能二"].get<int>(), 1);
    EXPECT_LT(h["技能二"].get<int>(), 37);

    click(std::string(kSlots) + "技能三/更换技能三");
    click("背景/shengji/更换技能/面板/选择自选技能");
    click("背景/shengji/自选界面/面板/自选下一个技能");
    click("背景/shengji/自选界面/面板/自选下一个技能");
    click("背景/shengji/自选界面/面板/确定更换自选技能");
    EXPECT_EQ(text(kTip), "技能更换成功!");
    h = record()["角色"][0];
    EXPECT_EQ(h["技能三"], 3);
    EXPECT_EQ(h["技能三更换次数"], 0);

    click(std::string(kSlots) + "技能三/技能升级");
    EXPECT_EQ(text(kTip), "技能升级成功！");
    step(1);
    EXPECT_EQ(text(std::string(kSlots) + "技能三/名称").find("LV:1") != std::string::npos, true);

    // Out of pills, books and diamonds: each refusal shows its tip and changes nothing.
    set("钻石", 0);
    const std::string before = recordText();
    click(std::string(kSlots) + "技能一/技能升级");
    EXPECT_EQ(text(kTip), "技能丹不足，升级失败！(技能丹可从历战副本获取)");
    click(std::string(kSlots) + "技能一/更换技能一");
    EXPECT_EQ(text(kTip), "天赋技能不支持更换！");
    click(std::string(kSlots) + "技能二/更换技能二");
    EXPECT_EQ(text("背景/shengji/更换技能/面板/更换消耗的钻石"), "-2");
    click("背景/shengji/更换技能/面板/queding");
    EXPECT_EQ(text(kTip), "技能更换失败！钻石不足！");
    click(std::string(kSlots) + "技能二/更换技能二");
    click("背景/shengji/更换技能/面板/选择自选技能");
    click("背景/shengji/自选界面/面板/确定更换自选技能");
    EXPECT_EQ(text(kTip), "技能自选书不足,更换失败.");
    EXPECT_EQ(changed(before), "");
    EXPECT_EQ(ok({{"op", "find"}, {"name", "自选界面"}})["paths"], json::array());
}

// Every top-level field and every hero field of two record texts, named where they differ.
std::string fieldDifferences(const json& a, const json& b) {
    std::string out;
    for (auto it = a.begin(); it != a.end(); ++it) {
        if (!b.contains(it.key())) {
            out += it.key() + " missing; ";
        } else if (it.key() == "角色" && it.value().is_array()) {
            for (size_t i = 0; i < it.value().size(); ++i)
                for (auto f = it.value()[i].begin(); f != it.value()[i].end(); ++f)
                    if (b["角色"][i][f.key()] != f.value())
                        out += "角色[" + std::to_string(i) + "]." + f.key() + "; ";
        } else if (b[it.key()] != it.value()) {
            out += it.key() + " " + it.value().dump() + " → " + b[it.key()].dump() + "; ";
        }
    }
    if (a.size() != b.size()) out += "field count differs; ";
    return out;
}

TEST_F(PagesThroughDriver, LongSessionSurvivesSaveAndReload) {
    set("清源之气", 40000);
    set("中级疾风丹制作材料", 3);
    set("攻击丹制作材料", 2);
    set("精魄", 400);
    set("奇物石", 20);
    set("钻石", 50);
    set("技能丹", 30);
    set("技能自选书", 2);
    set("炼丹经验值", 250);

    click("背景/载入炼丹副本");
    step(1);
    click("背景/炼丹/丹方/右边");
    click("背景/炼丹/持续炼制");
    step(300);
    click("背景/炼丹/等级/提升炼丹等级");
    click("背景/炼丹/丹方/右边");
    for (int i = 0; i < 5; ++i) click("背景/炼丹/丹方/右边");  // recipe 7, attack pills
    click("背景/炼丹/炼丹一次");
    step(40);
    click("背景/炼丹/关闭页面");

    click("背景/载入炼妖面板");
    step(1);
    for (const char* b : {"炼妖0/伤害加成升十级", "炼妖1/金币加成升级", "炼妖2/灵气获得加成升级",
                          "炼妖3/金币消耗减少升十级", "炼妖4/解锁升级英雄", "炼妖4/解锁升级英雄",
                          "炼妖5/轮回易伤保留升十级", "炼妖6/轮回混沌灵气保留升级"})
        click(std::string("背景/LianYao/") + b);
    click("背景/LianYao/退出炼妖");

    click("背景/载入奇物界面");
    step(1);
    for (int i = 0; i < 6; ++i) click("背景/QiWu/奇物" + std::to_string(i) + "/升级");
    press("背景/QiWu/奇物2/升级");
    step(60);
    release("背景/QiWu/奇物2/升级");
    click("背景/QiWu/退出");

    click(kCard);
    for (int i = 0; i < 4; ++i) {
        click(std::string(kSlots) + "技能二/更换技能二");
        click("背景/shengji/更换技能/面板/queding");
    }
    click(std::string(kSlots) + "技能三/更换技能三");
    click("背景/shengji/更换技能/面板/选择自选技能");
    click("背景/shengji/自选界面/面板/自选上一个技能");
    click("背景/shengji/自选界面/面板/确定更换自选技能");
    press(std::string(kSlots) + "技能一/技能升级");
    step(80);
    release(std::string(kSlots) + "技能一/技能升级");
    click("背景/shengji/面板/dianji");
    step(3);

    const json before = record();
    // The session really changed what it touched.
    EXPECT_GT(before["炼丹等级"].get<int>(), 0);
    EXPECT_GT(before["中级疾风丹"].get<int>() + before["攻击丹"].get<int>(), 0);
    EXPECT_EQ(before["灵魂加成数组"][4], 2);
    EXPECT_GT(before["奇物"][2].get<int>(), 1);
    EXPECT_EQ(before["角色"][0]["技能二更换次数"], 4);
    EXPECT_EQ(before["角色"][0]["技能三"], 36);
    EXPECT_GT(before["角色"][0]["技能一等级"].get<int>(), 5);

    ok({{"op", "quit"}});
    ASSERT_EQ(game->wait(), 0);
    game = std::make_unique<apptest::GameProcess>(apptest::headlessArgs(dir.path));
    const json after = record();  // as loaded, before any step moves the clock or the battle
    EXPECT_EQ(fieldDifferences(before, after), "");
}

}  // namespace
