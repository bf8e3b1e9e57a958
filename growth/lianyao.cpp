/*
 * Lays out the refining page from two tables paired by index: k行 gives the widget names and
 * operations, k炼妖加成 the prices and batch sizes. A bonus button calls its named operation, which
 * passes an element number and the choice of single or batch to 升级; that applies the rule to the
 * account record and turns the result into a tip. The ladder has its own route through 解锁升级英雄. The
 * page keeps no levels itself and redraws from the record after an attempt.
 */
#include "growth/lianyao.h"

#include <string>

#include "battle/number_format.h"
#include "battle/tip_text.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "state/record.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;
using plat::Rect;

constexpr float kTipSeconds = 1;
constexpr plat::Color kScreen{26, 18, 38, 255};
constexpr float kRowTop = 290;
// Rows are 200 high, which leaves a gap of 12. The ladder takes the seventh slot at 290 + 6 × 212
// = 1562 and ends at 1762, inside the 1920 of the page.
constexpr float kRowStep = 212;

plat::Text& 文字(plat::Node& parent, const char* name, Rect r, std::string text = {}, int size = 34,
                 plat::Color color = ui::palette::kText, Align align = Align::Left) {
    return *ui::label(parent, name, r, std::move(text), size, color, align).text();
}

void 提示(const char* 文字) {
    if (TXTwenben::instance) TXTwenben::instance->提示文本(文字, kTipSeconds);
}

// A row of the page: its text, what its buttons cost, and the operations they are bound to.
struct 行 {
    // These strings name the row's widgets; the captions on the buttons are written in 创建.
    const char* 文本名;
    const char* 单次;
    const char* 批量;  // null for the ladder
    // Pointers to members let the table stay constant and free of any page; the button handler
    // supplies the instance.
    void (LianYao::*单次操作)();
    void (LianYao::*批量操作)();
};

// The order must match k炼妖加成, since row i takes its text and price from entry i there. Element 4
// is left out, so rows 4 and 5 carry elements 5 and 6. Moving a row in one table alone would put
// one line's price beside another's operation.
constexpr 行 k行[] = {
    {"伤害加成文本", "伤害加成升级", "伤害加成升十级", &LianYao::伤害加成升级, &LianYao::伤害加成升十级},
    {"金币加成文本", "金币加成升级", "金币加成升十级", &LianYao::金币加成升级, &LianYao::金币加成升十级},
    {"灵气获得加成文本", "灵气获得加成升级", "灵气获得加成升十级", &LianYao::灵气获得加成升级,
     &LianYao::灵气获得加成升十级},
    {"金币消耗减少文本", "金币消耗减少升级", "金币消耗减少升十级", &LianYao::金币消耗减少升级,
     &LianYao::金币消耗减少升十级},
    {"轮回易伤保留文本", "轮回易伤保留升级", "轮回易伤保留升十级", &LianYao::轮回易伤保留升级,
     &LianYao::轮回易伤保留升十级},
    {"轮回混沌灵气保留文本", "轮回混沌灵气保留升级", "轮回混沌灵气保留升十级", &LianYao::轮回混沌灵气保留升级,
     &LianYao::轮回混沌灵气保留升十级},
};

}  // namespace

// The key doubles as the name of the root node, by which the entry button recognises an open page.
void LianYao::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板,
                            [](plat::Node& parent) -> plat::Node& { return LianYao::创建(parent).node(); });
}

LianYao& LianYao::创建(plat::Node& parent) {
    plat::Node& root = ui::panel(parent, k模板, {0, 0, 1080, 1920}, kScreen);
    root.addDisplayGroup().setBlocksInput(true);
    LianYao& p = root.addComponent<LianYao>();

    ui::panel(root, "标题栏", {0, 0, 1080, 150}, ui::palette::kPanelLight);
    文字(root, "标题", {0, 34, 1080, 90}, "炼妖", 56, ui::palette::kGold, Align::Center);
    ui::button(
        root, "退出炼妖", {890, 40, 160, 80}, "关闭", [&p] { p.退出炼妖(); }, ui::palette::kDanger, 36);
    plat::Node& stock = ui::panel(root, "资源", {30, 170, 1020, 100}, ui::palette::kPanelLight);
    p.精魄文本 = &文字(stock, "精魄文本", {30, 14, 960, 72}, {}, 40, ui::palette::kGold, Align::Center);

    for (int i = 0; i < k炼妖加成数; ++i) {
        const 行& w = k行[i];
        // Price and batch size come from the rule's own table, so the row shows what will be
        // charged. The first line reads 1/100 and its batch button offers 100 levels, although the
        // operation's name speaks of ten.
        const 炼妖加成& line = k炼妖加成[i];
        // Rows in page order; the ladder (element 4) sits after the bonus lines.
        plat::Node& row = ui::panel(root, "炼妖" + std::to_string(line.元素),
                                    {30, kRowTop + kRowStep * float(i), 1020, 200}, ui::palette::kPanelLight);
        p.加成文本[size_t(i)] = &文字(row, w.文本名, {30, 14, 960, 72}, {}, 38);
        文字(row, "消耗", {30, 104, 450, 80},
             "消耗:" + std::to_string(line.单次价格) + "/" + std::to_string(line.批量价格) + "精魄", 30,
             ui::palette::kTextDim);
        // Copies that the handlers can capture by value, one operation for each button.
        void (LianYao::*one)() = w.单次操作;
        void (LianYao::*many)() = w.批量操作;
        ui::button(
            row, w.单次, {470, 104, 250, 84}, "升1级", [&p, one] { (p.*one)(); }, ui::palette::kButton, 34);
        ui::button(
            row, w.批量, {756, 104, 250, 84}, "升" + std::to_string(line.批量级数) + "级",
            [&p, many] { (p.*many)(); }, ui::palette::kButtonAlt, 34);
    }
    plat::Node& ladder =
        ui::panel(root, "炼妖4", {30, kRowTop + kRowStep * k炼妖加成数, 1020, 200}, ui::palette::kPanelLight);
    p.解锁文本 = &文字(ladder, "解锁文本", {30, 14, 960, 72}, {}, 38);
    文字(ladder, "说明", {30, 104, 700, 80}, "解锁后可在角色升级界面切换升级方式", 30, ui::palette::kTextDim);
    ui::button(
        ladder, "解锁升级英雄", {756, 104, 250, 84}, "解锁", [&p] { p.解锁升级英雄(); }, ui::palette::kDanger,
        34);
    return p;
}

void LianYao::start() {
    UI刷新();
}

// Levels are read through 炼妖等级值, which gives 0 for an element the record's array does not reach,
// so a short array still draws.
void LianYao::UI刷新() {
    const 基础& r = *全局数据::数据;
    精魄文本->setText("精魄:" + 数字文本(r.精魄));
    for (int i = 0; i < k炼妖加成数; ++i)
        加成文本[size_t(i)]->setText(炼妖加成文本(k炼妖加成[i], 炼妖等级值(r, k炼妖加成[i].元素)));
    // Qualified because the text field of the same name hides the free function.
    解锁文本->setText(game::解锁文本(炼妖等级值(r, k解锁元素)));
}

// Takes the element number, not the row index: elements 5 and 6 sit on rows 4 and 5. An element
// without a line is ignored without a tip.
void LianYao::升级(int 元素, bool 批量) {
    const 炼妖加成* line = 炼妖加成行(元素);
    if (!line) return;
    switch (炼妖升级(*全局数据::数据, *line, 批量)) {
        case 炼妖结果::精魄不足:
            提示("升级失败！精魄不足！");
            break;
        case 炼妖结果::已达上限:
            // The texts differ because a batch can be refused while single levels still fit:
            // element 3 at level 80 turns down ten more but accepts one.
            提示(批量 ? "升级失败！当前等级无法再提升十级" : "升级失败！已升至上限！");
            break;
        case 炼妖结果::成功:
            提示(批量 && line->批量提示解锁 ? "解锁成功！" : "升级成功！");
            break;
    }
    UI刷新();
}

// The operations from here on exist separately because k行 needs functions without parameters; each
// only fixes the element and the batch flag.
void LianYao::伤害加成升级() {
    升级(0, false);
}
void LianYao::伤害加成升十级() {
    升级(0, true);
}
void LianYao::金币加成升级() {
    升级(1, false);
}
void LianYao::金币加成升十级() {
    升级(1, true);
}
void LianYao::灵气获得加成升级() {
    升级(2, false);
}
void LianYao::灵气获得加成升十级() {
    升级(2, true);
}
void LianYao::金币消耗减少升级() {
    升级(3, false);
}
void LianYao::金币消耗减少升十级() {
    升级(3, true);
}
// Element 5 follows 3 here because element 4 is the ladder, which has a price rule of its own.
void LianYao::轮回易伤保留升级() {
    升级(5, false);
}
void LianYao::轮回易伤保留升十级() {
    升级(5, true);
}
void LianYao::轮回混沌灵气保留升级() {
    升级(6, false);
}
void LianYao::轮回混沌灵气保留升十级() {
    升级(6, true);
}

// The ladder's rule tests for the last rung before it looks at the essence, so a full ladder
// reports that even when the player has none. The bonus lines test the essence first.
void LianYao::解锁升级英雄() {
    switch (解锁升级(*全局数据::数据)) {
        case 炼妖结果::已达上限:
            提示("已升至满级");
            break;
        case 炼妖结果::精魄不足:
            提示("解锁失败！精魄不足！");
            break;
        case 炼妖结果::成功:
            提示("解锁成功！");
            break;
    }
    UI刷新();
}

// Nothing needs saving here: upgrades were written to the record as they were bought.
void LianYao::退出炼妖() {
    node().destroy();
}

}  // namespace game
