/*
 * Lets chaos qi flow into the record on six timers and sells the array levels that set the flow.
 * The free functions hold the record access and the price arithmetic, and the page adds selection,
 * display and purchase on top of them. Timers and purchases change the same shared record, so
 * nothing is copied back. The selection lives in the toggles alone, and each change of selection
 * or level ends in 混沌之气文本显示, which stores the prices that 升级 later charges.
 */
#include "growth/chaos_qi.h"

#include <climits>
#include <cmath>
#include <string>

#include "battle/number_format.h"
#include "growth/growth_items.h"
#include "growth/growth_ui.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "platform/ui.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

namespace {

namespace ui = plat::ui;
using growth_ui::文字;
using plat::Align;

constexpr float kTipSeconds = 1;
constexpr double kTextPeriod = 0.1;
constexpr const char* kGreen = "<color=#00FF01FF>";
constexpr const char* kEnd = "</color>";

// The grades' colours, the same as the upgrade currencies of the same qi.
constexpr std::array<plat::Color, k品阶数> k品阶色{{
    {255, 255, 255, 255},
    {0, 255, 0, 255},
    {0, 209, 255, 255},
    {226, 0, 255, 255},
    {255, 209, 0, 255},
    {255, 0, 0, 255},
}};
constexpr plat::Color kSelected{120, 92, 40, 255};

// Turns away the -1 that 选中品阶 returns when no grade is selected, before it can reach an array
// index.
bool 有效(int k) {
    return k >= 0 && k < k品阶数;
}

}  // namespace

// Returns the field itself, so += and -= on the result change the record. k is used as an index
// unchecked, so a caller holding -1 must stop first.
double& 混沌之气数量(基础& r, int k) {
    double* pools[k品阶数] = {&r.凡品混沌之气, &r.灵品混沌之气, &r.圣品混沌之气,
                              &r.仙品混沌之气, &r.神品混沌之气, &r.混沌之气};
    return *pools[k];
}

int& 聚灵阵等级(基础& r, int k) {
    int* levels[k品阶数] = {&r.凡品聚灵阵等级, &r.灵品聚灵阵等级, &r.圣品聚灵阵等级,
                            &r.仙品聚灵阵等级, &r.神品聚灵阵等级, &r.混沌聚灵阵等级};
    return *levels[k];
}

// The 2.0 moves the product into double before a large level could overflow an int. Level 0 yields
// nothing, so an array that is not yet opened has no flow. Level 10 with a bonus of 0.5 yields 20
// + 10 = 30.
double 聚灵阵产出(int L, double 灵气获得加成) {
    const double two = 2.0 * L;
    return two + two * 灵气获得加成;
}

// The exponent is the current level, so the first level costs the plain base. Grade 0 asks 600,
// then 642, then 686.94 rounded to 687.
double 聚灵阵金币价格(int k, int L) {
    return plat::roundHalfEven(std::pow(1.07, L) * k聚灵阵[size_t(k)].金币基数);
}

// Rounding keeps the small prices flat for a while: grade 1 asks 5, 5, 6 and 6 at levels 0 to 3.
double 聚灵阵混沌之气价格(int k, int L) {
    if (k == 0) return 0;
    return plat::roundHalfEven(std::pow(1.05, L) * k聚灵阵[size_t(k)].混沌之气基数);
}

int 一键升级聚灵阵(基础& r, int k) {
    if (!有效(k)) return 0;
    // A reference into the record, so the prices computed after each purchase already see the
    // raised level. With 1300 gold at level 0, grade 0 buys at 600 and 642, then stops with 58
    // left against 687, and 2 is returned.
    int& L = 聚灵阵等级(r, k);
    double gold = 聚灵阵金币价格(k, L);
    double qi = 聚灵阵混沌之气价格(k, L);
    int bought = 0;
    // The prices grow without bound, so any finite purse ends the loop; the level's range ends it too.
    while (L < INT_MAX && r.金币 >= gold && (k == 0 || 混沌之气数量(r, k - 1) >= qi)) {
        r.金币 -= gold;
        if (k > 0) 混沌之气数量(r, k - 1) -= qi;
        L += 1;
        ++bought;
        gold = 聚灵阵金币价格(k, L);
        qi = 聚灵阵混沌之气价格(k, L);
    }
    return bought;
}

// Builds two layers: a root that stays active and carries the component, and the page below it
// that is shown and hidden. The button handlers keep a reference to the component, whose node is
// an ancestor of the buttons. Labels created empty get their text from the display methods later.
混沌之气& 混沌之气::创建(plat::Node& parent) {
    plat::Node& root = ui::box(parent, "混沌之气", {0, 0, 1080, 1920});
    混沌之气& p = root.addComponent<混沌之气>();
    plat::Node& page = ui::modal(root, "页面");
    p.页面 = &page;
    plat::Node& card = ui::panel(page, "面板", {20, 50, 1040, 1740}, growth_ui::k卡片);
    ui::panel(card, "标题栏", {0, 0, 1040, 110}, ui::palette::kPanelLight);
    文字(card, "标题", {0, 10, 1040, 90}, "聚灵阵", 50, ui::palette::kGold, Align::Center);
    ui::button(
        card, "关闭", {900, 22, 120, 66}, "关闭", [&p] { p.关闭(); }, ui::palette::kDanger, 30);

    p.混沌之气图像 = ui::picture(card, "混沌之气图像", {395, 130, 250, 250}, "UI/Quest_115").image();
    // The motes are 56 wide and leave 89 free on both sides of the image, which spans 395 to 645.
    // Mote 4 lands at x 734, y 142 + 84 = 226.
    for (int i = 0; i < k品阶数; ++i) {
        // Six small motes, three on either side of the large image.
        const float x = i < 3 ? 250 : 734, y = 142.0f + 84 * float(i % 3);
        p.小装饰[size_t(i)] = ui::picture(card, "小装饰" + std::to_string(i), {x, y, 56, 56}, "UI/Quest_115",
                                          k品阶色[size_t(i)])
                                  .image();
    }

    // Three cells to a row: grade 4 lands in column 1 of row 1, at x 360, y 708. That row ends at
    // 978, just above the detail panel at 1000.
    for (int k = 0; k < k品阶数; ++k) {
        plat::Node& cell =
            ui::panel(card, "品阶" + std::to_string(k),
                      {30.0f + 330 * (k % 3), 410.0f + 298 * (k / 3), 306, 270}, ui::palette::kPanelLight);
        plat::Toggle& t = cell.addToggle();
        p.品阶[size_t(k)] = &t;
        t.onChange([&p, k](bool on) { p.选择(k, on); });
        // The toggle's box sits at the left of the middle; the name keeps to its right.
        p.大装饰[size_t(k)] =
            ui::picture(cell, "大装饰", {110, 12, 100, 100}, "UI/Quest_115", k品阶色[size_t(k)]).image();
        文字(cell, "名称", {80, 118, 236, 56}, k聚灵阵[size_t(k)].气名, 30, ui::palette::kText,
             Align::Center);
        p.数量[size_t(k)] = &文字(cell, "数量", {0, 186, 320, 70}, {}, 34, ui::palette::kGold, Align::Center);
    }

    plat::Node& detail = ui::panel(card, "详情", {30, 1000, 980, 700}, ui::palette::kPanelLight);
    p.描述 = &文字(detail, "描述", {30, 20, 920, 130}, {}, 32);
    p.聚灵阵等级文本 = &文字(detail, "聚灵阵等级", {30, 160, 920, 60}, {}, 36, ui::palette::kGold);
    ui::picture(detail, "金币图标", {30, 240, 70, 70}, "UI/UI_Graphic_Resource_Coins");
    p.金币价格 = &文字(detail, "金币价格", {110, 240, 340, 70}, {}, 36);
    ui::picture(detail, "混沌之气价格图标", {480, 240, 70, 70}, "UI/Quest_115");
    p.混沌之气价格 = &文字(detail, "混沌之气价格", {560, 240, 390, 70}, {}, 36);
    ui::button(
        detail, "升级", {30, 350, 440, 110}, "开启", [&p] { p.升级(); }, ui::palette::kButton, 40);
    ui::button(
        detail, "一键升级", {510, 350, 440, 110}, "一键升级", [&p] { p.一键升级(); }, ui::palette::kButtonAlt,
        40);
    文字(detail, "说明", {30, 500, 920, 170},
         "聚灵阵每隔一段时间汇集混沌之气，等级越高汇集越多。\n高品聚灵阵需要消耗下一品阶的混沌之气。", 30,
         ui::palette::kTextDim, Align::Center);

    // One grade is selected from the beginning, so 选中品阶 has an answer when start fills the texts.
    // Without the notification 选择 does not run here, and the record is not read while the page is
    // being built.
    p.品阶[0]->setOnWithoutNotify(true);
    page.setActive(false);
    return p;
}

void 混沌之气::awake() {
    instance = this;
}

void 混沌之气::onDestroy() {
    // The test keeps a page that goes away late from clearing the pointer of a newer one that has
    // already registered itself.
    if (instance == this) instance = nullptr;
}

void 混沌之气::start() {
    // The path must match the node names given in 创建, as the result of this lookup is dereferenced
    // at once.
    升级按钮文本 = 页面 ? ui::caption(*页面->find("面板/详情/升级")) : nullptr;
    混沌之气价格图标 = 页面 ? 页面->find("面板/详情/混沌之气价格图标") : nullptr;
    // Each inflow at once, then every period, for as long as the scene runs, page shown or not.
    void (混沌之气::*inflow[k品阶数])() = {&混沌之气::凡品混沌之气增加, &混沌之气::灵品混沌之气增加,
                                           &混沌之气::圣品混沌之气增加, &混沌之气::仙品混沌之气增加,
                                           &混沌之气::神品混沌之气增加, &混沌之气::混沌混沌之气增加};
    for (int k = 0; k < k品阶数; ++k) {
        // Copied into the handler, because the table is a local array that is gone by the time the
        // timers fire.
        auto op = inflow[k];
        repeat(0, k聚灵阵[size_t(k)].周期, [this, op] { (this->*op)(); });
    }
    repeat(0, kTextPeriod, [this] { UI显示(); });
    混沌之气文本显示();
}

void 混沌之气::显示() {
    if (!页面) return;
    growth_ui::置顶(node());
    // Must come before UI显示, which returns without doing anything while the page is inactive.
    页面->setActive(true);
    UI显示();
    混沌之气文本显示();
}

void 混沌之气::关闭() {
    if (页面) 页面->setActive(false);
}

void 混沌之气::增加(int k) {
    基础& r = *全局数据::数据;
    // Level and bonus are read at each tick, so a purchase counts in full from the next inflow on.
    混沌之气数量(r, k) += 聚灵阵产出(聚灵阵等级(r, k), 全局属性加成::灵气获得加成);
}

void 混沌之气::凡品混沌之气增加() {
    增加(0);
}
void 混沌之气::灵品混沌之气增加() {
    增加(1);
}
void 混沌之气::圣品混沌之气增加() {
    增加(2);
}
void 混沌之气::仙品混沌之气增加() {
    增加(3);
}
void 混沌之气::神品混沌之气增加() {
    增加(4);
}
void 混沌之气::混沌混沌之气增加() {
    增加(5);
}

void 混沌之气::UI显示() {
    // The text timer keeps firing while the page is hidden, and this ends those calls early.
    if (!页面 || !页面->activeInHierarchy()) return;
    // The engine has no rotation: the decorations turn through their animation flag.
    for (plat::Image* img : 小装饰) img->node().setAnimated(true);
    for (plat::Image* img : 大装饰) img->node().setAnimated(true);
    混沌之气图像->node().setAnimated(true);
    基础& r = *全局数据::数据;
    // A record with fewer than three curios counts as 0 percent. The percentage raises only the
    // number shown here: 100 held with a curio of 50 reads as 150, and the record keeps 100.
    const int curio = r.奇物.size() > 2 ? r.奇物[2] : 0;
    const std::string mark = "<color=#00FF01FF>(" + std::to_string(curio) + "%)</color>";
    for (int k = 0; k < k品阶数; ++k)
        数量[size_t(k)]->setText(shoushang::数值转换(混沌之气数量(r, k) * (curio * 0.01 + 1), 0) + mark);
}

// Returns -1 after the player switches the selected toggle off, so callers must handle having no
// grade.
int 混沌之气::选中品阶() const {
    for (int k = 0; k < k品阶数; ++k)
        if (品阶[size_t(k)] && 品阶[size_t(k)]->isOn()) return k;
    return -1;
}

void 混沌之气::选择(int k, bool on) {
    // One grade at a time: choosing one lets go of the others.
    if (on)
        for (int j = 0; j < k品阶数; ++j)
            if (j != k) 品阶[size_t(j)]->setOnWithoutNotify(false);
    for (int j = 0; j < k品阶数; ++j)
        if (plat::Image* img = 品阶[size_t(j)]->node().image())
            img->setColor(品阶[size_t(j)]->isOn() ? kSelected : ui::palette::kPanelLight);
    混沌之气文本显示();
}

void 混沌之气::混沌之气文本显示() {
    基础& r = *全局数据::数据;
    // With no grade selected the block below is skipped, and the two prices of the last selection
    // stay in place and are written out again.
    const int k = 选中品阶();
    if (k >= 0) {
        const 聚灵阵品阶& g = k聚灵阵[size_t(k)];
        const int L = 聚灵阵等级(r, k);
        升级需要金币 = 聚灵阵金币价格(k, L);
        升级需要混沌之气 = 聚灵阵混沌之气价格(k, L);
        const double inflow = 聚灵阵产出(L, 全局属性加成::灵气获得加成);
        描述->setText(std::string("每") + kGreen + std::to_string(g.周期) + "秒" + kEnd + "汇集" + kGreen +
                      常规数字文本(inflow) + "道" + kEnd + g.气名 + "\n升级" + kGreen + g.阵名 + kEnd +
                      "消耗：");
        聚灵阵等级文本->setText("等级：" + std::to_string(L));
        // The first grade costs gold only, so the icon and number of the qi price are hidden for
        // it. For the others the icon takes the colour of the grade that pays: grade 2 shows that
        // of grade 1.
        const bool qi = k > 0;
        if (混沌之气价格图标) {
            混沌之气价格图标->setActive(qi);
            if (qi && 混沌之气价格图标->image())
                混沌之气价格图标->image()->setColor(大装饰[size_t(k - 1)]->color());
        }
        if (混沌之气价格) 混沌之气价格->node().setActive(qi);
        if (升级按钮文本) 升级按钮文本->setText(L == 0 ? "开启" : "升级");
    }
    混沌之气价格->setText(shoushang::数值转换(升级需要混沌之气, 0));
    金币价格->setText(shoushang::数值转换(升级需要金币, 0));
}

void 混沌之气::升级() {
    基础& r = *全局数据::数据;
    const int k = 选中品阶();
    if (k < 0) {
        混沌之气文本显示();
        return;
    }
    // Charges the stored prices instead of computing them again, so they must belong to the
    // current selection and level. The refresh at the end prepares them for the next press.
    const bool gold = r.金币 >= 升级需要金币;
    const bool below = k == 0 || 混沌之气数量(r, k - 1) >= 升级需要混沌之气;
    int& L = 聚灵阵等级(r, k);
    // Both payments are tested before either is taken, so a refusal leaves gold and qi as they
    // were. A level at INT_MAX is refused with the same tip.
    if (gold && below && L < INT_MAX) {
        r.金币 -= 升级需要金币;
        if (k > 0) 混沌之气数量(r, k - 1) -= 升级需要混沌之气;
        L += 1;
    } else {
        成长提示("资源不足，升级失败！", kTipSeconds);
    }
    混沌之气文本显示();
}

void 混沌之气::一键升级() {
    // Needs no check for a missing selection, as the function returns 0 for -1.
    一键升级聚灵阵(*全局数据::数据, 选中品阶());
    混沌之气文本显示();
}

}  // namespace game
