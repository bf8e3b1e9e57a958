// The equipment screen in the real main scene, played through the headless driver: chests, the bag
// limit, equipping, the detail panel's upkeep buttons, sales, and the texts the panels show.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "equipment/items.h"
#include "equipment/quality_mark.h"
#include "equipment/zhuangbei.h"
#include "fixtures.h"
#include "platform/number_text.h"

namespace {

using namespace equiptest;

// The battle's bonus refresh re-reads 已装备 from the items' marks every second, so a test that sets
// 已装备 marks the item too.
game::装备 equipped(game::装备 e) {
    // The argument is a copy, so marking it does not change the item passed in. The index in 已装备
    // still has to be set separately.
    e.是否装备 = true;
    return e;
}

// The helpers work on a running scene: setList writes the record through the driver, while node
// reaches into the scene tree for colours, sprites and active states. The driver is asked for the
// texts.
class EquipmentScreen : public SceneTest {
  protected:
    plat::Node& node(const std::string& path) {
        // A path that is not in the tree is reported with its name, so a renamed widget shows up
        // as such.
        plat::Node* n = engine_->find(path);
        EXPECT_NE(n, nullptr) << path;
        return *n;
    }
    plat::Color textColour(const std::string& path) { return node(path).text()->color(); }
    // The number of nodes with this name serves as the open or closed test for the pop-ups: 1
    // while one is shown, 0 after it has closed.
    int found(const std::string& name) { return int(ok({{"op", "find"}, {"name", name}})["paths"].size()); }
    void setList(const std::string& key, const std::vector<game::装备>& items) {
        // The whole slot list is replaced, so indices in 已装备 that pointed into the old list must
        // be set again by the caller.
        json list = json::array();
        for (const auto& e : items) list.push_back(itemJson(e));
        set(key, list);
    }
    // Opens the detail panel of item i of the slot tab `key`.
    void openDetail(const std::string& key, int i) {
        // The equipment screen must already be open. The assertion below ends only this helper on
        // failure, not the test that called it, so the caller goes on to its next line.
        toggle(tab(key));
        click(cell(i) + "/查看装备属性");
        ASSERT_EQ(found("zhuangbeishuxingxianshi"), 1);
    }
};

TEST_F(EquipmentScreen, ScreenLayoutFitsThePortraitCanvasWithReadableText) {
    openScreen();
    setList("武器", {item("一把剑", 1, 0, 0, {{0, 50}})});
    toggle(tab("武器"));
    // The detail panel is opened first and left open while the chest page brings up the popup, so
    // that one walk can cover all three trees.
    click(cell(0) + "/查看装备属性");
    set("魂晶", 100);
    toggle(tab("宝箱"));
    click(chestButton(0));
    ASSERT_EQ(found("zhuangbeixianshi"), 1);

    std::set<std::string> names;
    // The bag's rows run on below its view, to be scrolled up: across they fit like the rest.
    std::function<void(const plat::Node&, float, float, bool)> walk = [&](const plat::Node& n, float x,
                                                                          float y, bool scrolled) {
        // A node's rectangle is relative to its parent, so the offsets are added up on the way
        // down to get canvas positions.
        const float ax = x + n.rect().x, ay = y + n.rect().y;
        EXPECT_GE(ax, 0) << n.path();
        EXPECT_GE(ay, 0) << n.path();
        EXPECT_LE(ax + n.rect().w, 1080) << n.path();
        if (!scrolled) {
            EXPECT_LE(ay + n.rect().h, 1920) << n.path();
        }
        if (n.text()) {
            EXPECT_GE(n.text()->fontSize(), 28) << n.path();
        }
        names.insert(n.name());
        // Once below 内容 the flag stays set for the whole subtree, which drops only the check of
        // the bottom edge. Width and font size are still checked there.
        for (const auto& c : n.children()) walk(*c, ax, ay, scrolled || n.name() == "内容");
    };
    for (const char* root : {kScreen, kPopup, kDetail}) walk(node(root), 0, 0, false);
    // The cells exist even when the slot holds fewer items; here one sword is enough for all of
    // their names to be found.
    for (int i = 0; i < game::zhuangbei::k格子数; ++i)
        EXPECT_TRUE(names.count("zhuangbei" + std::to_string(i))) << i;
    for (const char* field :
         {"装备图片框",   "装备图片",       "装备名称",           "装备等级",         "装备按钮",
          "装备文字",     "滑动条",         "宝箱阴影",           "装备阴影",         "装备获取界面",
          "木质宝箱价格", "青铜宝箱价格",   "黄金宝箱价格",       "钻石宝箱价格",     "魂晶显示文本",
          "背包上限",     "武器是否选中",   "宝箱是否选中",       "宝箱等级文本",     "装备框",
          "装备属性",     "装备价值",       "强化消耗强化石文本", "强化消耗魂晶文本", "点化升级消耗文本",
          "魂晶数量文本", "强化石数量文本", "点化石数量文本",     "攻击力文本",       "易伤伤害加成图像",
          "装备图标",     "出售装备",       "强化装备",           "点化装备",         "点化升级",
          "隐藏",         "点击任意出",     "增加宝箱等级",       "减少宝箱等级",     "选择得宝箱3"})
        EXPECT_TRUE(names.count(field)) << field;
}

TEST_F(EquipmentScreen, ChestPageShowsPricesAndTheChestLevel) {
    openScreen();
    // The number in front is the chest level and the one in brackets the highest stage, which is
    // also the level's upper bound.
    EXPECT_EQ(text(std::string(kScreen) + "/宝箱阴影/装备获取界面/宝箱等级文本"), "宝箱等级:1(1)");
    const char* prices[] = {"木质宝箱价格", "青铜宝箱价格", "黄金宝箱价格", "钻石宝箱价格"};
    const char* expected[] = {"30", "45", "60", "75"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            text(std::string(kScreen) + "/宝箱阴影/装备获取界面/宝箱" + std::to_string(i) + "/" + prices[i]),
            expected[i]);
    const std::string page = std::string(kScreen) + "/宝箱阴影/装备获取界面/";
    // Lowering at level 1 has no effect, so the text stays as it was.
    click(page + "减少宝箱等级");
    EXPECT_EQ(text(page + "宝箱等级文本"), "宝箱等级:1(1)");
    set("通关最大关卡数", 12);
    // Eleven clicks lead from 1 to 12; the twelfth meets the bound set by the highest stage and
    // changes nothing.
    for (int i = 0; i < 12; ++i) click(page + "增加宝箱等级");
    EXPECT_EQ(text(page + "宝箱等级文本"), "宝箱等级:12(12)");
    // The prices follow the chest level at once: 60 × 12 = 720.
    EXPECT_EQ(text(page + "宝箱2/黄金宝箱价格"), "720");
    EXPECT_EQ(text(std::string(kScreen) + "/背包上限"), "0/30");
}

TEST_F(EquipmentScreen, SeededChestRunStaysInsideTheRanges) {
    openScreen();
    set("魂晶", 1e9);
    set("通关最大关卡数", 10);
    const std::string page = std::string(kScreen) + "/宝箱阴影/装备获取界面/";
    // Nine clicks raise the level from 1 to 10, which fixes the item level and the value ranges
    // checked at the end.
    for (int i = 0; i < 9; ++i) click(page + "增加宝箱等级");
    std::map<int, std::pair<double, double>> range;  // per type: lowest and highest value
    int items = 0;
    for (int round = 0; round < 8; ++round) {
        // Thirty openings fill the bag exactly. One more in the same round would be refused, and
        // without the clearing below the next round could not begin.
        for (int i = 0; i < 30; ++i) {
            // Counting across rounds keeps the four types in turn, since 30 is not a multiple of
            // 4; each type is opened 60 times.
            const int type = (round * 30 + i) % 4;
            const double before = record()["魂晶"];
            click(chestButton(type));
            ASSERT_EQ(found("zhuangbeixianshi"), 1);
            EXPECT_EQ(double(record()["魂晶"]), before - 10 * game::k宝箱价格系数[size_t(type)]);
            // The popup is closed before the next chest, so the check for exactly one popup is
            // about the new item.
            click(std::string(kPopup) + "/点击任意出");
        }
        EXPECT_EQ(text(std::string(kScreen) + "/背包上限"), "30/30");
        json rec = record();
        for (const auto& slot : game::k装备栏位) {
            for (const json& e : rec[std::string(slot.键)]) {
                ++items;
                EXPECT_EQ(e["装备名称"], std::string(slot.名称));
                EXPECT_EQ(e["装备等级"], 10);
                const auto& lines = e["装备属性"];
                ASSERT_GE(lines.size(), 1u);
                ASSERT_LE(lines.size(), 4u);
                EXPECT_EQ(e["装备品质"], int(lines.size()) - 1);
                for (const json& l : lines) {
                    const int t = l["词汇类型"];
                    const double v = l["属性数值"];
                    // try_emplace stores v as both ends only when the type is new and otherwise
                    // returns the existing entry, so the two lines below can widen it in either
                    // case.
                    auto [it, fresh] = range.try_emplace(t, v, v);
                    it->second.first = std::min(it->second.first, v);
                    it->second.second = std::max(it->second.second, v);
                    if (t == 0) {
                        EXPECT_EQ(v, std::floor(v));
                    } else {
                        // Rounding to the nearest hundredth must give back the same double, so the
                        // value also survived being written to the record as text and read again.
                        EXPECT_EQ(std::round(v * 100) / 100, v) << "two decimals";
                    }
                }
            }
        }
        // Empty the bag for the next round.
        for (const auto& slot : game::k装备栏位) set(std::string(slot.键), json::array());
    }
    EXPECT_EQ(items, 240);
    // All seven types must have come up, or the bounds below would read entries that operator[]
    // had just made with zeros.
    ASSERT_EQ(range.size(), 7u);
    // At level 10 attack lies in [1000, 10000), attack speed is 0.01 to 0.09, and the other types
    // lie between 20 / 10 and 20 / 9, cut to two decimals.
    EXPECT_GE(range[0].first, 1000);
    EXPECT_LT(range[0].second, 10000);
    EXPECT_GE(range[3].first, 0.01);
    EXPECT_LE(range[3].second, 0.09);
    for (int t : {1, 2, 4, 5, 6}) {
        EXPECT_GE(range[t].first, 2.00) << t;
        EXPECT_LE(range[t].second, 2.22) << t;
    }
}

TEST_F(EquipmentScreen, PopupShowsTheNewItemAndSellsIt) {
    openScreen();
    set("魂晶", 75);
    // The 75 魂晶 are exactly the price of chest 3 at level 1. The balance is then 0, so after the
    // sale it equals what the sale paid.
    click(chestButton(3));
    json rec = record();
    std::string key;
    // The slot is drawn at random, so the test finds it as the one list that is no longer empty.
    for (const auto& slot : game::k装备栏位)
        if (!rec[std::string(slot.键)].empty()) key = slot.键;
    ASSERT_FALSE(key.empty());
    const json e = rec[key][0];
    EXPECT_EQ(text(std::string(kPopup) + "/点击任意出/面板/装备名称"), e["装备名称"]);
    std::string lines;
    for (const json& l : e["装备属性"]) {
        const int t = l["词汇类型"];
        const double v = l["属性数值"];
        // Attack is shown as it is, the other types as a percentage: 2.05 becomes 205%. No
        // enhancement enters, since a new item is at +0.
        lines += std::string(game::返回装备属性类型(t)) +
                 (t == 0 ? plat::formatGeneral(v) + "\n" : plat::formatGeneral(v * 100) + "%\n");
    }
    EXPECT_EQ(text(std::string(kPopup) + "/点击任意出/面板/装备属性"), lines);
    EXPECT_EQ(textColour(std::string(kPopup) + "/点击任意出/面板/装备属性"), game::品质颜色(e["装备品质"]));
    EXPECT_EQ(node(std::string(kPopup) + "/点击任意出/面板/装备框/装备图标").image()->sprite(),
              e["装备图标"]);

    click(std::string(kPopup) + "/点击任意出/面板/出售装备");
    EXPECT_EQ(found("zhuangbeixianshi"), 0);
    rec = record();
    EXPECT_TRUE(rec[key].empty());
    // The sale pays level × (quality + 1). At level 1 an item with three lines has quality 2 and
    // brings 3.
    EXPECT_EQ(double(rec["魂晶"]), int(e["装备等级"]) * (int(e["装备品质"]) + 1));
}

TEST_F(EquipmentScreen, FullBagRefusesANewItemAndKeepsEverything) {
    openScreen();
    std::vector<game::装备> weapons;
    // Eighteen swords and twelve gloves make up the limit of 30, so the bag is full across two
    // slots.
    for (int i = 0; i < 18; ++i) weapons.push_back(item("一把剑", 1, 0, 0, {{0, 40.0 + i}}));
    weapons[4] = equipped(weapons[4]);
    setList("武器", weapons);
    std::vector<game::装备> gloves(12, item("一双手套", 1, 1, 3, {{2, 0.2}, {6, 0.21}}, 5, 2));
    gloves[0] = equipped(gloves[0]);
    setList("手套", gloves);
    set("已装备", json::array({4, -1, -1, -1, 0}));
    set("魂晶", 1e6);
    set("装备强化石", 3);
    step(10);
    // The snapshot holds the whole record, so a change to the items, the equipped indices, the 魂晶
    // or the stones would show.
    const std::string before = recordText();
    for (int type = 0; type < 4; ++type) {
        click(chestButton(type));
        EXPECT_EQ(tip(), "装备已到上限，请先出售多余的装备。");
        EXPECT_EQ(found("zhuangbeixianshi"), 0);
    }
    EXPECT_EQ(recordText(), before);
    EXPECT_EQ(text(std::string(kScreen) + "/背包上限"), "30/30");

    // Even without the price the bag is the reason given.
    set("魂晶", 0);
    click(chestButton(0));
    EXPECT_EQ(tip(), "装备已到上限，请先出售多余的装备。");
    // With room but without the price, the price is.
    set("已装备", json::array({4, -1, -1, -1, -1}));
    set("手套", json::array());
    // The 12 gloves are gone and their entry in 已装备 was reset with them. The 18 swords leave room,
    // and chest 1 costs 45 at level 1 against a balance of 0.
    click(chestButton(1));
    EXPECT_EQ(tip(), "购买失败，魂晶不足！");
    EXPECT_EQ(found("zhuangbeixianshi"), 0);
}

TEST_F(EquipmentScreen, DiamondShopChestThroughTheScreen) {
    // The component is reached through its instance without opening the equipment screen first, so
    // a purchase must work while that screen is closed.
    ASSERT_NE(game::zhuangbei::instance, nullptr);
    set("钻石", 3);
    set("通关最大关卡数", 25);
    setList("衣服", std::vector<game::装备>(30, item("一件衣服", 1, 0, 0, {})));
    const std::string full = recordText();
    // The argument is the price in diamonds and the result tells whether the purchase went
    // through. Three diamonds would be enough, so the full bag is the only reason for refusal.
    EXPECT_FALSE(game::zhuangbei::instance->钻石开箱(2));
    step();
    EXPECT_EQ(recordText(), full);
    EXPECT_EQ(found("zhuangbeixianshi"), 0);

    set("衣服", json::array());
    EXPECT_TRUE(game::zhuangbei::instance->钻石开箱(2));
    step();
    json rec = record();
    // Two of the three diamonds are spent, on the successful call only.
    EXPECT_EQ(rec["钻石"], 1);
    EXPECT_EQ(found("zhuangbeixianshi"), 1);
    // The clothes were cleared, so the item just bought is the only one in the record and the loop
    // ends with its level, which is the highest stage.
    int level = 0;
    for (const auto& slot : game::k装备栏位)
        for (const json& e : rec[std::string(slot.键)]) level = e["装备等级"];
    EXPECT_EQ(level, 25);
}

TEST_F(EquipmentScreen, CellsShowTheSlotListAndEquip) {
    openScreen();
    setList("鞋子",
            {item("一双鞋子", 3, 0, 0, {{0, 90}}), item("一双鞋子", 7, 2, 0, {{1, 1.4}, {0, 500}, {2, 1.3}}),
             item("一双鞋子", 9, 3, 0, {{1, 1.4}, {0, 500}, {2, 1.3}, {4, 1.5}})});
    toggle(tab("鞋子"));
    // Changing to a slot tab hides the chest page itself and also makes the group around it
    // unresponsive; the refused click on a chest button further down depends on this.
    EXPECT_FALSE(node(std::string(kScreen) + "/宝箱阴影/装备获取界面").activeSelf());
    EXPECT_FALSE(node(std::string(kScreen) + "/宝箱阴影").displayGroup()->interactable());
    EXPECT_EQ(text(cell(1) + "/装备名称"), "一双鞋子");
    EXPECT_EQ(text(cell(1) + "/装备图片框/装备等级"), "LV:7");
    // The colour comes from the quality and not from the level or the attributes: quality 2 is
    // blue.
    EXPECT_EQ(textColour(cell(1) + "/装备名称"), (plat::Color{0, 0, 255, 255}));
    EXPECT_EQ(node(cell(2) + "/装备图片框").image()->color(), (plat::Color{69, 0, 106, 255}));
    EXPECT_EQ(node(cell(0) + "/装备图片框").image()->color(), (plat::Color{255, 255, 255, 255}));
    EXPECT_FALSE(node(cell(3) + "/装备按钮").activeSelf()) << "no item, no button";
    EXPECT_EQ(text(cell(3) + "/装备名称"), "");

    click(cell(1) + "/装备按钮");
    json rec = record();
    // 已装备 has one entry per slot holding an index into that slot's list, with -1 for nothing
    // equipped. Shoes are at position 3.
    EXPECT_EQ(rec["已装备"], json::array({-1, -1, -1, 1, -1}));
    EXPECT_EQ(rec["鞋子"][1]["是否装备"], true);
    EXPECT_EQ(text(cell(1) + "/装备按钮/装备文字"), "已装备");
    EXPECT_EQ(textColour(cell(1) + "/装备按钮/装备文字"), (plat::Color{255, 255, 255, 255}));
    EXPECT_EQ(node(cell(1) + "/装备按钮").image()->sprite(), "UI/UI_Bar");
    // send returns the driver's reply, so a refusal can be tested. The button of the equipped item
    // must not accept a second click.
    EXPECT_FALSE(send({{"op", "click"}, {"path", cell(1) + "/装备按钮"}})["ok"]);
    EXPECT_EQ(text(cell(0) + "/装备按钮/装备文字"), "装备");
    EXPECT_EQ(textColour(cell(0) + "/装备按钮/装备文字"), (plat::Color{0, 0, 0, 255}));

    // Equipping another item of the slot takes the mark off the first.
    click(cell(2) + "/装备按钮");
    rec = record();
    // The index and both marks have to change together; if the old mark stayed, two items of one
    // slot would count as equipped.
    EXPECT_EQ(rec["已装备"][3], 2);
    EXPECT_EQ(rec["鞋子"][1]["是否装备"], false);
    EXPECT_EQ(text(cell(1) + "/装备按钮/装备文字"), "装备");

    // The chest page's buttons cannot be reached from a slot tab.
    EXPECT_FALSE(send({{"op", "click"}, {"path", chestButton(0)}})["ok"]);
    // The list has three items, so cell 4 has nothing behind it.
    click(cell(4) + "/查看装备属性");
    EXPECT_EQ(found("zhuangbeishuxingxianshi"), 0) << "an empty cell opens nothing";
}

TEST_F(EquipmentScreen, EnhancementSucceedsThenFails) {
    openScreen();
    setList("武器", {item("一把剑", 10, 0, 0, {{0, 1000}, {1, 2.5}})});
    set("装备强化石", 1);
    set("魂晶", 500);
    // Enhancing from +n costs n + 1 stones and 1000 × n 魂晶, so the first step takes the single
    // stone and no 魂晶.
    openDetail("武器", 0);
    EXPECT_EQ(text(detail("装备名称")), "一把剑+0");
    EXPECT_EQ(text(detail("强化消耗强化石文本")), "消耗强化石:1");
    EXPECT_EQ(text(detail("强化消耗魂晶文本")), "0");
    // No sword is equipped, so the comparison shows the full attack of 1000.
    EXPECT_EQ(text(detail("装备对比/攻击力文本")), "攻击力:+1000");

    click(detail("强化装备"));
    EXPECT_EQ(tip(), "强化成功！");
    json rec = record();
    EXPECT_EQ(rec["武器"][0]["装备强化等级"], 1);
    EXPECT_EQ(rec["装备强化石"], 0);
    // The price is taken from the level before the step, +0, and therefore the 500 are untouched.
    EXPECT_EQ(rec["魂晶"], 500.0);
    EXPECT_EQ(text(detail("装备名称")), "一把剑+1");
    // At +1 the values are multiplied by 1.1: 1000 becomes 1100 and 250% becomes 275%. The stored
    // values stay the same; only the enhancement level is raised.
    EXPECT_EQ(text(detail("装备属性")), "攻击力：+1100\n伤害加深：+275%\n");
    EXPECT_EQ(text(detail("强化消耗强化石文本")), "消耗强化石:2");
    EXPECT_EQ(text(detail("强化消耗魂晶文本")), "1000");
    EXPECT_EQ(text(detail("强化石数量文本")), "强化石数量:0");
    EXPECT_EQ(text(detail("装备对比/攻击力文本")), "攻击力:+1000") << "the comparison is drawn once";

    // 150 steps are three seconds at 50 steps per second, so the tip read below belongs to the
    // second attempt.
    step(150);  // let the tip run out
    set("装备强化石", 5);
    const std::string before = recordText();
    click(detail("强化装备"));
    // Going from +1 to +2 needs two stones and 1000 魂晶. Five stones are there, so this message is
    // also the answer when only 魂晶 are short.
    EXPECT_EQ(tip(), "装备强化石不足，强化失败。(击败80层以上BOSS掉落强化石)");
    EXPECT_EQ(recordText(), before) << "500 魂晶 is short of 1000";
    EXPECT_EQ(text(detail("装备名称")), "一把剑+1");
}

TEST_F(EquipmentScreen, EnlightenAndRaiseThroughThePanel) {
    openScreen();
    setList("衣服", {item("一件衣服", 5, 0, 0, {{5, 1.2}})});
    openDetail("衣服", 0);
    // An item without a skill line has nothing to raise, and this is reported before any stones
    // come into question.
    click(detail("点化升级"));
    EXPECT_EQ(tip(), "装备暂未点化，无法点化升级！");
    click(detail("点化装备"));
    EXPECT_EQ(tip(), "装备点化石不足，点化失败。(击败90层以上BOSS掉落强化石)");

    set("装备点化石", 3);
    click(detail("点化装备"));
    EXPECT_EQ(tip(), "装备点化成功！");
    json line = record()["衣服"][0]["装备技能属性"][0];
    // The skill is read back from the record instead of being assumed, and its name is looked up
    // in the skill table for the expected text.
    const int skill = line["技能ID"];
    EXPECT_EQ(line["技能属性等级"], 1);
    EXPECT_EQ(text(detail("装备属性")), "金币加成：+120%\n<color=#A020F0>" +
                                            game::全局技能::技能[size_t(skill)].技能名称 +
                                            "技能增幅10%</color>");
    EXPECT_EQ(text(detail("点化升级消耗文本")), "升级消耗点化石:1");
    click(detail("点化升级"));
    EXPECT_EQ(tip(), "点化升级成功！");
    EXPECT_EQ(text(detail("点化升级消耗文本")), "升级消耗点化石:2");
    // Enlightening took one stone of the three and raising from level 1 took another, which leaves
    // one.
    EXPECT_EQ(text(detail("点化石数量文本")), "点化石数量1");
    // Raising from level 2 costs two stones, so the one left is too few and must remain in the
    // record.
    click(detail("点化升级"));
    EXPECT_EQ(tip(), "点化石不足，点化失败！");
    EXPECT_EQ(record()["装备点化石"], 1);
}

TEST_F(EquipmentScreen, DetailSaleRefundsAndTheEquippedItemStays) {
    openScreen();
    setList("手套", {item("一双手套", 20, 1, 0, {{0, 9000}}), item("一双手套", 40, 3, 5, {{4, 1.1}}, 12, 6),
                     equipped(item("一双手套", 2, 0, 0, {{0, 80}}))});
    set("已装备", json::array({-1, -1, -1, -1, 2}));
    set("魂晶", 1);
    step();
    // Index 2 is the equipped pair. The sale is refused with the panel still open, and the record
    // must not change.
    openDetail("手套", 2);
    const std::string before = recordText();
    click(detail("出售装备"));
    EXPECT_EQ(found("zhuangbeishuxingxianshi"), 1) << "the equipped item cannot be sold";
    EXPECT_EQ(recordText(), before);
    click(detail("隐藏"));
    EXPECT_EQ(found("zhuangbeishuxingxianshi"), 0);

    openDetail("手套", 1);
    // The worth is 40 × (3 + 1) = 160. Enhancement and skill do not enter it; they come back as
    // stones when the item is sold.
    EXPECT_EQ(text(detail("装备价值")), "装备价值：160");
    click(detail("出售装备"));
    EXPECT_EQ(found("zhuangbeishuxingxianshi"), 0);
    json rec = record();
    // The sale adds the 160 to the one 魂晶 already held.
    EXPECT_EQ(rec["魂晶"], 161.0);
    EXPECT_EQ(rec["装备强化石"], 14);
    EXPECT_EQ(rec["装备点化石"], 14);
    EXPECT_EQ(rec["手套"].size(), 2u);
    // Removing index 1 shifts the equipped pair from 2 to 1. The stored index has to follow, or it
    // would point past the end of the shortened list.
    EXPECT_EQ(rec["已装备"][4], 1) << "the equipped item moved up";
    EXPECT_EQ(rec["手套"][1]["是否装备"], true);
}

// WCAG contrast of two opaque colours, from 1 to 21.
double contrast(plat::Color a, plat::Color b) {
    // Each channel is made linear before weighting, and green counts most. Black on white gives
    // 1.05 / 0.05 = 21, the largest result.
    auto lum = [](plat::Color c) {
        auto ch = [](uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b);
    };
    // The lighter colour goes on top of the fraction, so the order of the two arguments does not
    // matter.
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST_F(EquipmentScreen, DetailTextsReadOnTheirBackdropsForEveryQuality) {
    openScreen();
    setList("武器", {item("白剑", 1, 0, 0, {{0, 50}}), item("绿剑", 1, 1, 0, {{0, 50}}),
                     item("蓝剑", 1, 2, 0, {{0, 50}}), item("紫剑", 1, 3, 0, {{0, 50}})});
    toggle(tab("武器"));
    for (int quality = 0; quality < 4; ++quality) {
        click(cell(quality) + "/查看装备属性");
        // The name and the attribute text lie on different backdrops and are measured separately.
        // A ratio of 4.5 is the WCAG AA minimum for normal text.
        for (auto [textNode, back] : {std::pair{"装备属性", "属性底"}, std::pair{"装备名称", "名称底"}})
            EXPECT_GE(contrast(textColour(detail(textNode)), node(detail(back)).image()->color()), 4.5)
                << textNode << " of quality " << quality;
        // The panel is closed again so that the next pass reads the colours of the next quality.
        click(detail("隐藏"));
    }
}

// Quality in words as well as colour, on the bag's cells, the detail panel and the popup: the grade's
// name on a badge of the quality colour, readable on it; a code outside 1 to 3 is white, so 凡品.
TEST_F(EquipmentScreen, QualityIsToldInWordsBesideItsColour) {
    openScreen();
    const std::pair<int, const char*> grades[] = {
        {0, "凡品"}, {1, "灵品"}, {2, "圣品"}, {3, "仙品"}, {7, "凡品"}};
    std::vector<game::装备> swords;
    for (auto [quality, word] : grades) swords.push_back(item("一把剑", 1, quality, 0, {{0, 50}}));
    setList("武器", swords);
    toggle(tab("武器"));
    for (size_t i = 0; i < std::size(grades); ++i) {
        const auto [quality, word] = grades[i];
        SCOPED_TRACE(quality);
        // The badge node carries both the word and the coloured image behind it, so one path
        // serves the text, the fill and the contrast check.
        const std::string badge = cell(int(i)) + "/装备图片框/品质";
        EXPECT_EQ(text(badge), word);
        EXPECT_EQ(node(badge).image()->color(), game::品质颜色(quality));
        EXPECT_GE(contrast(textColour(badge), game::品质颜色(quality)), 4.5);
        click(cell(int(i)) + "/查看装备属性");
        EXPECT_EQ(text(detail("装备框/品质")), word);
        click(detail("隐藏"));
    }
    // Five swords fill cells 0 to 4, so index 5 is the first empty cell.
    EXPECT_EQ(text(cell(int(std::size(grades))) + "/装备图片框/品质"), "") << "an empty cell says nothing";

    set("武器", json::array());
    set("魂晶", 75);
    toggle(tab("宝箱"));
    // The swords were removed and 75 魂晶 pay for chest 3 at level 1, so the new item is the only
    // one in the bag.
    click(chestButton(3));
    const json rec = record();
    for (const auto& slot : game::k装备栏位) {
        const json& list = rec[std::string(slot.键)];
        if (list.empty()) continue;
        // The quality of the new item is not known beforehand; the expected word is worked out
        // from the record.
        EXPECT_EQ(text(std::string(kPopup) + "/点击任意出/面板/装备框/品质"),
                  game::品质名称(list[0]["装备品质"].get<int>()));
    }
}

TEST_F(EquipmentScreen, DetailAndComparisonTexts) {
    openScreen();
    // The equipped trousers at +1 count as attack 1100 and vulnerability 2.2. The other pair at +2
    // counts as damage deepening 2.46, attack 1480.8 and vulnerability 1.8, which gives the
    // differences +380.8, +246% and -40%.
    setList("裤子", {equipped(item("一件裤子", 10, 1, 1, {{0, 1000}, {6, 2.0}})),
                     item("一件裤子", 30, 2, 2, {{1, 2.05}, {0, 1234}, {6, 1.5}}, 20, 3)});
    set("已装备", json::array({-1, -1, 0, -1, -1}));
    set("魂晶", 2500.5);
    set("装备强化石", 4);
    set("装备点化石", 2);
    step();
    openDetail("裤子", 1);
    struct Want {
        const char* widget;
        std::string text;
    } wants[] = {
        {"装备名称", "一件裤子+2"},
        {"装备等级", "LV：30"},
        {"装备价值", "装备价值：90"},
        {"装备属性",
         "伤害加深：+246%\n攻击力：+1480.8\n易伤伤害加成：+180%\n<color=#A020F0>天选之人技能增幅30%</color>"},
        {"点化升级消耗文本", "升级消耗点化石:3"},
        {"强化消耗强化石文本", "消耗强化石:3"},
        {"强化消耗魂晶文本", "2000"},
        {"魂晶数量文本", "数量:2500.5"},
        {"强化石数量文本", "强化石数量:4"},
        {"点化石数量文本", "点化石数量2"},
        {"装备对比/攻击力文本", "攻击力:+380.8"},
        {"装备对比/伤害加深文本", "伤害加深:+246%"},
        {"装备对比/攻击伤害加成文本", "攻击伤害加成:0"},
        {"装备对比/攻击速度文本", "攻击速度:0"},
        {"装备对比/点击伤害加成文本", "点击伤害加成:0"},
        {"装备对比/金币加成文本", "金币加成:0"},
        {"装备对比/易伤伤害加成文本", "易伤伤害加成:-40%"},
    };
    // The comparison always lists the seven kinds in a fixed order, while the attribute text keeps
    // the order of the item's own lines.
    for (const Want& w : wants) EXPECT_EQ(text(detail(w.widget)), w.text) << w.widget;
    EXPECT_EQ(textColour(detail("装备名称")), (plat::Color{0, 0, 255, 255}));
    EXPECT_EQ(node(detail("装备框")).image()->color(), (plat::Color{0, 0, 255, 255}));
    // A gain is green with an arrow up, a loss red with an arrow down, and no change white with a
    // sideways arrow.
    const plat::Color green{0, 255, 0, 255}, red{255, 0, 0, 255}, white{255, 255, 255, 255};
    EXPECT_EQ(textColour(detail("装备对比/攻击力文本")), green);
    EXPECT_EQ(node(detail("装备对比/攻击力图像")).image()->sprite(), "UI/UI_Icon_ArrowUp");
    EXPECT_EQ(node(detail("装备对比/攻击力图像")).image()->color(), green);
    EXPECT_EQ(textColour(detail("装备对比/易伤伤害加成文本")), red);
    EXPECT_EQ(node(detail("装备对比/易伤伤害加成图像")).image()->sprite(), "UI/UI_Icon_ArrowDown");
    EXPECT_EQ(textColour(detail("装备对比/金币加成文本")), white);
    EXPECT_EQ(node(detail("装备对比/金币加成图像")).image()->sprite(), "UI/UI_Icon_ArrowLeftRight");
    EXPECT_EQ(node(detail("装备对比/金币加成图像")).image()->color(), white);
}

}  // namespace

// The undo on the tip line after a sale: the item back in its place, the equipped mark where it was and
// what the sale paid taken back, from either panel; only the last sale, and only for ten seconds.
class SaleUndo : public EquipmentScreen {
  protected:
    static constexpr const char* kUndo = "文本提示文本/撤销";
    // Each test starts with three gloves, the equipped pair last, so that selling either of the
    // others moves the equipped index and the undo has to move it back.
    void SetUp() override {
        EquipmentScreen::SetUp();
        openScreen();
        setList("手套",
                {item("一双手套", 20, 1, 0, {{0, 9000}}), item("一双手套", 40, 3, 5, {{4, 1.1}}, 12, 6),
                 equipped(item("一双手套", 2, 0, 0, {{0, 80}}))});
        set("已装备", json::array({-1, -1, -1, -1, 2}));
        set("魂晶", 1);
        step();
    }
    // The result says only that the undo could be clicked. A refused undo also returns true, and
    // the tip text then gives the reason.
    bool undo() { return send({{"op", "click"}, {"path", kUndo}})["ok"]; }
};

TEST_F(SaleUndo, DetailSaleUndoneLeavesTheRecordAsItWas) {
    openDetail("手套", 1);
    // The snapshot is taken with the panel already open, so the comparison covers just the sale
    // and its undo.
    const std::string before = recordText();
    press(detail("出售装备"));
    ASSERT_EQ(record()["手套"].size(), 2u);
    EXPECT_EQ(record()["已装备"][4], 1);
    ASSERT_TRUE(undo());
    EXPECT_EQ(recordText(), before) << "item, equipped mark, 魂晶 and both stones as before the sale";
    EXPECT_EQ(tip(), "撤销成功");
    // A successful undo uses up the offer, so the same sale cannot be returned twice.
    EXPECT_FALSE(undo());
}

TEST_F(SaleUndo, PopupSaleUndone) {
    set("魂晶", 75);
    step();
    click(chestButton(3));
    ASSERT_EQ(found("zhuangbeixianshi"), 1);
    // The snapshot follows the purchase, so the undo is expected to return the new item to the bag
    // and not the 75 魂晶 paid for the chest.
    const std::string before = recordText();
    press(std::string(kPopup) + "/点击任意出/面板/出售装备");
    EXPECT_NE(recordText(), before);
    ASSERT_TRUE(undo());
    EXPECT_EQ(recordText(), before);
}

TEST_F(SaleUndo, OnlyTheLastSaleForTenSeconds) {
    // Selling the level-20 pair moves the level-40 pair to index 0 and the equipped one to index
    // 1.
    openDetail("手套", 0);
    press(detail("出售装备"));
    step();
    openDetail("手套", 0);  // the level-40 item, moved up
    press(detail("出售装备"));
    const json sold = record();
    // At 50 steps per second the ten seconds are 500 steps: after 499 the undo still works, after
    // 500 it does not.
    step(499);
    ASSERT_TRUE(undo());
    json rec = record();
    ASSERT_EQ(rec["手套"].size(), 2u);
    EXPECT_EQ(rec["手套"][0]["装备等级"], 40) << "the last sale is back, the first one stays sold";
    // With both sales done the equipped pair stood at index 0; putting the level-40 pair back in
    // front moves it to 1.
    EXPECT_EQ(rec["已装备"][4], 1);
    // Selling the level-40 pair had paid 14 stones, and the undo takes exactly those back, leaving
    // the first sale's proceeds alone.
    EXPECT_EQ(rec["装备强化石"], sold["装备强化石"].get<int>() - 14);

    openDetail("手套", 0);
    press(detail("出售装备"));
    step(500);
    EXPECT_FALSE(undo()) << "ten seconds have passed";
    EXPECT_EQ(record()["手套"].size(), 1u);
}

TEST_F(SaleUndo, FullBagOrSpentPaymentIsRefusedAndChangesNothing) {
    openDetail("手套", 1);
    press(detail("出售装备"));
    set("魂晶", 100);  // less than the 160 the sale paid
    std::string now = recordText();
    // Taking back 160 from a balance of 100 would make it negative, so the undo is refused as a
    // whole and the item is not returned either.
    ASSERT_TRUE(undo());
    EXPECT_EQ(tip(), "出售所得已经用掉，无法撤销！");
    EXPECT_EQ(recordText(), now);

    set("魂晶", 1000);
    std::vector<game::装备> bag(28, item("一把剑", 1, 0, 0, {{0, 10}}));
    setList("武器", bag);  // 28 swords and the two gloves left: the bag is full
    now = recordText();
    // The refusal above did not use up the offer, so the same sale can be tried again. The payment
    // is now covered by 1000 魂晶, which leaves the full bag as the reason.
    ASSERT_TRUE(undo());
    EXPECT_EQ(tip(), "装备已到上限，无法撤销！");
    EXPECT_EQ(recordText(), now);
}
