// The curio page: one level for one stone, the refusals on its own message line, the necklace's cap,
// indexes outside the six, the texts, and the held buttons.
#include <gtest/gtest.h>

#include <string>

#include "growth/qiwu.h"
#include "tests/growth/pages_fixture.h"

namespace {

using growthtest::PageTest;

class Curios : public PageTest {
  protected:
    game::QiWu& open() { return openPage<game::QiWu>(); }
    std::string message() { return text("QiWu/资源/消息"); }
    std::string up(int i) { return "QiWu/奇物" + std::to_string(i) + "/升级"; }
};

TEST_F(Curios, AStoneBuysOneLevel) {
    for (int i = 0; i < game::k奇物个数; ++i) {
        SCOPED_TRACE(i);
        rec().奇物石 = 2;
        rec().奇物[size_t(i)] = 9;
        open();
        click(up(i));
        EXPECT_EQ(message(), "升级成功！");
        EXPECT_EQ(rec().奇物[size_t(i)], 10);
        EXPECT_EQ(rec().奇物石, 1);
        EXPECT_EQ(text("QiWu/资源/奇物石数量"), "奇物石数量:1");
        EXPECT_EQ(text("QiWu/奇物" + std::to_string(i) + "/名称"), game::奇物名称(i, 10));
        click("QiWu/退出");
    }
}

TEST_F(Curios, RefusalsShowOnThePageAndChangeNothing) {
    const char* messages[] = {
        "奇物石不足，因果之镰刀升级失败！", "奇物石不足，破伤风之刃升级失败！",
        "奇物石不足，聚灵法杖升级失败！",   "奇物石不足，杀猪刀升级失败！",
        "奇物石不足，无名戒指升级失败！",
    };
    rec().奇物石 = 0;
    game::QiWu& page = open();
    const std::string before = json();
    for (int i = 0; i < 5; ++i) {
        click(up(i));
        EXPECT_EQ(message(), messages[i]);
    }
    // The necklace has no stone message: the line keeps the last one.
    click(up(5));
    EXPECT_EQ(message(), messages[4]);
    EXPECT_EQ(tip(), "") << "the shared tip line is not used";
    EXPECT_EQ(changed(before), "");

    // The necklace at its cap keeps the stone instead of losing it to the next kill's clamp.
    rec().奇物石 = 3;
    rec().奇物[5] = 100;
    const std::string capped = json();
    click(up(5));
    EXPECT_EQ(message(), "聚魂项链已达到满级，升级失败！");
    EXPECT_EQ(changed(capped), "");
    rec().奇物[5] = 99;
    click(up(5));
    EXPECT_EQ(rec().奇物[5], 100);
    EXPECT_EQ(rec().奇物石, 2);

    // Any other index does nothing, message line included.
    const std::string now = json();
    for (int i : {-1, 6, 100}) page.升级(i);
    EXPECT_EQ(message(), "升级成功！");
    EXPECT_EQ(changed(now), "");
}

TEST_F(Curios, NecklaceAboveItsCapIsBroughtBackWhenThePageOpens) {
    rec().奇物[5] = 120;
    open();
    EXPECT_EQ(rec().奇物[5], 100);
    EXPECT_EQ(text("QiWu/奇物5/名称"), "聚魂项链：LV100");
    EXPECT_EQ(text("QiWu/奇物5/描述"), "传说中的天下第一奇物，击杀BOSS后精魄掉落额外增加1000%。");
}

TEST_F(Curios, TextsNameEachCurioAndItsEffect) {
    const struct {
        int level;
        const char* name;
        const char* description;
    } cases[] = {
        {3, "因果之镰：LV3", "传说中可以斩断一切因果特殊镰刀，可以增加所角色3%的攻击力。"},
        {0, "破伤风之刃：LV0", "看似破破烂烂却没有哪个BOSS可以安然的抗住这一刀，易伤层数增幅0%。"},
        {12, "聚灵法杖：LV12", "传说中可以汇集天下灵气的法杖，所有灵气数量增幅12%。"},
        {40, "杀猪刀：LV40", "当年铸剑天王干将莫邪御用菜刀，击杀BOSS后兽肉掉落数量增加40%。"},
        {7, "无名戒指：LV7",
         "这究竟是没有名字的戒指，还是说带无名指的戒指呢....真是令人费解，击杀BOSS后魂晶掉落数量增加7 %。"},
        {5, "聚魂项链：LV5", "传说中的天下第一奇物，击杀BOSS后精魄掉落额外增加50%。"},
    };
    for (int i = 0; i < 6; ++i) rec().奇物[size_t(i)] = cases[i].level;
    rec().奇物石 = 17;
    open();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(text("QiWu/奇物" + std::to_string(i) + "/名称"), cases[i].name);
        EXPECT_EQ(text("QiWu/奇物" + std::to_string(i) + "/描述"), cases[i].description);
    }
    EXPECT_EQ(text("QiWu/资源/奇物石数量"), "奇物石数量:17");
}

TEST_F(Curios, HoldingRaisesThenRepeatsTheRefusal) {
    rec().奇物石 = 3;
    open();
    plat::Node* button = engine->find("背景/" + up(0));
    ASSERT_NE(button->pointer(), nullptr);
    button->pointer()->press();
    const int64_t start = engine->loop().frames();
    auto holdTo = [&](int64_t frames) {
        while (engine->loop().frames() - start < frames) engine->loop().advanceTicks(1);
    };
    holdTo(60);
    EXPECT_EQ(rec().奇物[0], 0);
    holdTo(65);  // frames 61, 63 and 65
    EXPECT_EQ(rec().奇物[0], 3);
    EXPECT_EQ(message(), "升级成功！");
    holdTo(67);
    EXPECT_EQ(message(), "奇物石不足，因果之镰刀升级失败！");
    button->pointer()->release();
    EXPECT_EQ(rec().奇物石, 0);
    // The necklace's button repeats nothing.
    EXPECT_EQ(engine->find("背景/" + up(5))->pointer(), nullptr);
}

}  // namespace
