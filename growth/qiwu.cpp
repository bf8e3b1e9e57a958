/*
 * Keeps the curio texts, the rule that turns one stone into one level, and the page on top of
 * both. A tap or a held button reaches QiWu::升级, which applies 奇物升级 to the account record, puts
 * the result on the message line and redraws. The curio index ties it all together: it picks the
 * text entry, the level in the record, the refusal and the row on the page. Levels and stones live
 * in the record alone, so closing the page loses nothing.
 */
#include "growth/qiwu.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "battle/number_format.h"
#include "growth/hold_repeat.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "state/record.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;
using plat::Rect;

constexpr plat::Color kScreen{20, 26, 40, 255};
constexpr float kRowTop = 350;
// Rows are 236 high with a gap of 16; the sixth starts at 350 + 5 × 252 = 1610 and ends at 1846,
// inside the page.
constexpr float kRowStep = 252;
constexpr int kHeldCurios = 5;  // curio 5 has no held repeat

// The shown number goes between 描述前 and 描述后.
struct 奇物文本 {
    const char* 名称;
    const char* 描述前;
    const char* 描述后;
    const char* 图标字;
    plat::Color 色调;
};

// The position is the curio's index in the record's level array, so reordering entries would
// attach texts to other curios' levels.
constexpr 奇物文本 k奇物[k奇物个数] = {
    {"因果之镰：LV",
     "传说中可以斩断一切因果特殊镰刀，可以增加所角色",
     "%的攻击力。",
     "镰",
     {220, 80, 80, 255}},
    {"破伤风之刃：LV",
     "看似破破烂烂却没有哪个BOSS可以安然的抗住这一刀，易伤层数增幅",
     "%。",
     "刃",
     {200, 120, 255, 255}},
    {"聚灵法杖：LV", "传说中可以汇集天下灵气的法杖，所有灵气数量增幅", "%。", "杖", {80, 200, 255, 255}},
    {"杀猪刀：LV",
     "当年铸剑天王干将莫邪御用菜刀，击杀BOSS后兽肉掉落数量增加",
     "%。",
     "刀",
     {230, 160, 90, 255}},
    {"无名戒指：LV",
     "这究竟是没有名字的戒指，还是说带无名指的戒指呢....真是令人费解，击杀BOSS后魂晶掉落数量增加",
     " %。",
     "戒",
     {255, 214, 90, 255}},
    {"聚魂项链：LV", "传说中的天下第一奇物，击杀BOSS后精魄掉落额外增加", "%。", "链", {120, 230, 160, 255}},
};

// The refusals by curio when no stone is left; curio 5 has none.
constexpr const char* k石不足[kHeldCurios] = {
    "奇物石不足，因果之镰刀升级失败！", "奇物石不足，破伤风之刃升级失败！", "奇物石不足，聚灵法杖升级失败！",
    "奇物石不足，杀猪刀升级失败！",     "奇物石不足，无名戒指升级失败！",
};
constexpr const char* k已满级 = "聚魂项链已达到满级，升级失败！";

plat::Text& 文字(plat::Node& parent, const char* name, Rect r, std::string text = {}, int size = 34,
                 plat::Color color = ui::palette::kText, Align align = Align::Left) {
    return *ui::label(parent, name, r, std::move(text), size, color, align).text();
}

// A record whose array is too short for this curio reads as level 0.
int 等级(const 基础& r, int i) {
    return size_t(i) < r.奇物.size() ? r.奇物[size_t(i)] : 0;
}

}  // namespace

std::string 奇物名称(int i, int L) {
    if (i < 0 || i >= k奇物个数) return {};
    return k奇物[i].名称 + std::to_string(L);
}

// At level 7 the necklace reads 70%, the other curios 7%. An index outside the table gives an
// empty text.
std::string 奇物描述(int i, int L) {
    if (i < 0 || i >= k奇物个数) return {};
    // The necklace shows its essence share, ten per cent a level; wide so a damaged level cannot wrap.
    const int64_t shown = i == 5 ? int64_t(L) * 10 : L;
    return k奇物[i].描述前 + std::to_string(shown) + k奇物[i].描述后;
}

// Tests run from index to stones to cap, so a full necklace without any stone reports missing
// stones, not the cap.
奇物结果 奇物升级(基础& r, int i) {
    if (i < 0 || i >= k奇物个数 || size_t(i) >= r.奇物.size()) return 奇物结果::无此奇物;
    if (r.奇物石 <= 0) return 奇物结果::奇物石不足;
    // A reference into the record, so raising it changes the account directly. It may be taken
    // only after the index test above.
    int& level = r.奇物[size_t(i)];
    // A stone spent here would be taken back by the cap at the next kill.
    if (i == 5 && level >= k聚魂项链上限) return 奇物结果::已满级;
    // Nothing lies above the int range; no stone goes on a level that cannot move.
    if (level == INT_MAX) return 奇物结果::无此奇物;
    // Both changes come after the last refusal, so a stone is never spent without its level.
    r.奇物石 -= 1;
    level += 1;
    return 奇物结果::成功;
}

void QiWu::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板,
                            [](plat::Node& parent) -> plat::Node& { return QiWu::创建(parent).node(); });
}

QiWu& QiWu::创建(plat::Node& parent) {
    plat::Node& root = ui::panel(parent, k模板, {0, 0, 1080, 1920}, kScreen);
    root.addDisplayGroup().setBlocksInput(true);
    QiWu& p = root.addComponent<QiWu>();

    ui::panel(root, "标题栏", {0, 0, 1080, 150}, ui::palette::kPanelLight);
    文字(root, "标题", {0, 34, 1080, 90}, "奇物", 56, ui::palette::kGold, Align::Center);
    ui::button(
        root, "退出", {890, 40, 160, 80}, "关闭", [&p] { p.退出(); }, ui::palette::kDanger, 36);
    plat::Node& stock = ui::panel(root, "资源", {30, 170, 1020, 160}, ui::palette::kPanelLight);
    p.奇物石数量 = &文字(stock, "奇物石数量", {30, 8, 960, 70}, {}, 40, ui::palette::kGold, Align::Center);
    p.消息 = &文字(stock, "消息", {30, 82, 960, 64}, {}, 32, {255, 255, 0, 255}, Align::Center);

    for (int i = 0; i < k奇物个数; ++i) {
        plat::Node& row = ui::panel(root, "奇物" + std::to_string(i),
                                    {30, kRowTop + kRowStep * float(i), 1020, 236}, ui::palette::kPanelLight);
        plat::Node& icon = ui::panel(row, "图标", {20, 38, 160, 160}, ui::palette::kPanel);
        文字(icon, "图标字", {0, 0, 160, 160}, k奇物[i].图标字, 88, k奇物[i].色调, Align::Center);
        p.名称[size_t(i)] = &文字(row, "名称", {200, 14, 580, 66}, {}, 40, ui::palette::kGold);
        p.描述[size_t(i)] = &文字(row, "描述", {200, 86, 800, 140}, {}, 28, ui::palette::kTextDim);
        plat::Node& up = ui::button(
            row, "升级", {790, 14, 210, 66}, "升级", [&p, i] { p.升级(i); }, ui::palette::kButton, 34);
        // The repeat calls the same upgrade as the click, so each repeat pays its own stone, and
        // holding on after the last one only brings refusals. The index is captured by value
        // because the loop variable moves on.
        if (i < kHeldCurios) 持续按钮::绑定(up, [&p, i] { p.升级(i); });
    }
    return p;
}

// Brings a necklace level above the cap, say 130, down to 100 in the record itself before the
// first draw. The size test covers an array that has no sixth curio.
void QiWu::start() {
    基础& r = *全局数据::数据;
    if (r.奇物.size() > 5 && r.奇物[5] > k聚魂项链上限) r.奇物[5] = k聚魂项链上限;
    刷新UI();
}

void QiWu::刷新UI() {
    const 基础& r = *全局数据::数据;
    for (int i = 0; i < k奇物个数; ++i) {
        名称[size_t(i)]->setText(奇物名称(i, 等级(r, i)));
        描述[size_t(i)]->setText(奇物描述(i, 等级(r, i)));
    }
    奇物石数量->setText("奇物石数量:" + 数字文本(r.奇物石));
}

void QiWu::升级(int i) {
    switch (奇物升级(*全局数据::数据, i)) {
        case 奇物结果::成功:
            消息->setText("升级成功！");
            break;
        case 奇物结果::奇物石不足:
            // The bound keeps the index inside the five refusals; for curio 5 the message line
            // keeps its earlier text.
            if (i >= 0 && i < kHeldCurios) 消息->setText(k石不足[i]);
            break;
        case 奇物结果::已满级:
            消息->setText(k已满级);
            break;
        case 奇物结果::无此奇物:
            // Nothing changed, so there is nothing to redraw.
            return;
    }
    刷新UI();
}

void QiWu::退出() {
    node().destroy();
}

}  // namespace game
