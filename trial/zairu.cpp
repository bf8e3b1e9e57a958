/*
 * Builds the trial's entry panel in code and drives it from opening until a run starts or the
 * panel closes. 注册模板 files the builders under template names; once a panel starts, its rows are
 * made one at a time, first by start and then by update. Each row writes its roster index straight
 * into the panel's 传入角色, and 进入副本 hands that list to the run. Entry counts, best stage and rewards
 * are read and changed in the shared record 全局数据::数据, which has to exist before the panel starts.
 */
#include "trial/zairu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/engine.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "platform/ui.h"
#include "state/record.h"
#include "state/registries.h"
#include "trial/lizhan.h"
#include "trial/trial_internal.h"
#include "trial/trial_rules.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;
using 历战内部::文本;

constexpr int k消息帧数 = 100;
constexpr float k列表高 = ZaiRu::k行距 * ZaiRu::k可见行数;
constexpr plat::Color kBackdropTint{150, 170, 226, 255};
constexpr plat::Color kRow{36, 44, 74, 240};
constexpr plat::Color kChosenRow{70, 58, 112, 245};
constexpr plat::Color kMessage{255, 210, 90, 255};
constexpr plat::Color kChosenButton{236, 232, 244, 255};

plat::Node& 行(plat::Node& parent) {
    plat::Node& row = ui::panel(parent, "ZaiRuJueSe", {0, 0, 1000, ZaiRu::k行高}, kRow);
    ZaiRuJueSe& r = row.addComponent<ZaiRuJueSe>();
    r.角色名文本 = &文本(row, "角色名文本", {24, 6, 420, 56}, "", 36, Align::Left, ui::palette::kGold);
    r.攻击力文本 = &文本(row, "攻击力文本", {450, 10, 340, 48}, "", 28, Align::Left);
    r.等级文本 = &文本(row, "等级文本", {24, 66, 180, 46}, "", 28, Align::Left, ui::palette::kTextDim);
    r.成长值文本 = &文本(row, "成长值文本", {210, 66, 236, 46}, "", 28, Align::Left);
    r.攻击速度文本 = &文本(row, "攻击速度文本", {450, 66, 340, 46}, "", 28, Align::Left);
    plat::Node& select = ui::panel(row, "选中角色", {804, 20, 176, 80}, ui::palette::kButton);
    // The click handler holds a reference to the component on this same row, so it relies on the
    // button, a child of the row, going away with it.
    select.addButton().onClick([&r] { r.选中角色(); });
    文本(select, "Text", {0, 0, 176, 80}, "选中", 32, Align::Center);
    r.选中按钮 = &select;
    return row;
}

}  // namespace

// Has to run before either name is instantiated: 载入下一行 asks the engine for the row by the name in
// 载入英雄预制体, which defaults to k行模板.
void ZaiRu::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板, [](plat::Node& parent) -> plat::Node& { return 创建(parent).node(); });
    engine.registerTemplate(k行模板, [](plat::Node& parent) -> plat::Node& { return 行(parent); });
}

ZaiRu& ZaiRu::创建(plat::Node& parent) {
    plat::Node& root = ui::panel(parent, k模板, {0, 0, 1080, 1920}, kBackdropTint, "beijing/zhujiemian");
    ZaiRu& z = root.addComponent<ZaiRu>();

    ui::panel(root, "标题栏", {0, 0, 1080, 136}, ui::palette::kPanel);
    文本(root, "标题", {0, 24, 1080, 90}, "历战副本", 56, Align::Center, ui::palette::kGold);
    ui::button(
        root, "关闭按钮", {880, 28, 176, 84}, "关闭", [&z] { z.关闭按钮(); }, ui::palette::kDanger, 36);

    plat::Node& info = ui::panel(root, "副本信息", {20, 160, 1040, 156}, ui::palette::kPanel);
    z.选中人数文本 = &文本(info, "选中人数文本", {28, 12, 480, 62}, "", 34, Align::Left);
    z.副本进入次数 = &文本(info, "副本进入次数", {528, 12, 492, 62}, "", 34, Align::Left);
    z.今日历战最大通关层数文本 =
        &文本(info, "今日历战最大通关层数文本", {28, 82, 992, 62}, "", 34, Align::Left, ui::palette::kGold);
    文本(root, "说明", {20, 334, 1040, 52}, "请选择五名角色进入副本", 30, Align::Center,
         ui::palette::kTextDim);

    // List: row → 坐标标识 → 内容 → 列表 → this panel, so the row finds the panel four levels up.
    plat::Node& list = ui::box(root, "列表", {20, 400, 1020, k列表高});
    z.内容_ = &ui::box(list, "内容", {0, 0, 1020, k列表高});
    z.坐标标识 = &ui::box(*z.内容_, "坐标标识", {10, 0, 1000, k列表高});
    plat::Node& bar = ui::panel(root, "滑动条", {1044, 400, 24, k列表高}, ui::palette::kPanelLight);
    z.滑动条 = &bar.addScrollbar();
    z.滑动条->onChange([&z](float v) { z.排列(v); });

    z.提示文本 = &文本(root, "提示文本", {20, 1604, 1040, 70}, "", 34, Align::Center, kMessage);
    ui::button(
        root, "扫荡副本", {60, 1690, 440, 130}, "扫荡副本", [&z] { z.扫荡副本(); }, ui::palette::kButtonAlt,
        44);
    ui::button(
        root, "进入副本", {580, 1690, 440, 130}, "进入副本", [&z] { z.进入副本(); }, ui::palette::kButton,
        44);
    return z;
}

void ZaiRu::awake() {
    instance = this;
}

void ZaiRu::onDestroy() {
    // The pointer is cleared only if it still names this panel, so a second panel that has since
    // set it in awake keeps its claim.
    if (instance == this) instance = nullptr;
    // The dictionary never keeps a destroyed node: this panel, or the template's stand-in inside it.
    if (预制体::查找("历战副本进入") == &node()) 预制体::移除("历战副本进入");
    if (plat::Node* tpl = 预制体::查找("历战副本"); tpl && tpl->parent() == &node()) 预制体::移除("历战副本");
}

void ZaiRu::start() {
    if (滑动条) 滑动条->setValue(1);
    刷新UI();
    // Set before the first call because 载入下一行 itself clears the flag when the roster is empty.
    载入中_ = true;
    载入下一行();
}

void ZaiRu::载入下一行() {
    const auto& roster = 全局数据::数据->角色;
    // The number of rows already made is the next roster index. With three characters the first
    // three calls make rows 0 to 2, and the fourth finds none left and ends the loading.
    const size_t i = 预制体数组.size();
    if (i >= roster.size() || !坐标标识) {
        载入中_ = false;
        刷新UI();
        return;
    }
    plat::Node* row = engine().instantiate(载入英雄预制体, *坐标标识);
    if (!row) {
        载入中_ = false;
        return;
    }
    row->setName(std::string(k行模板) + std::to_string(i));
    // The row keeps an index, not a copy of the character, so the roster's order must hold while
    // the panel is open.
    if (auto* r = row->getComponent<ZaiRuJueSe>()) r->角色下标 = int(i);
    预制体数组.push_back(row);
    // update compares against this frame number, so the row made in start is not followed by a
    // second one in the same frame.
    载入帧_ = engine().loop().frames();
    // The list grows by one row: its reach below the list and the handle's share follow.
    溢出_ = std::max(0.0f, float(预制体数组.size()) * k行距 - k列表高);
    // Ten rows take 1500 against a list height of 1200, so the overflow is 300 and the handle
    // covers 1200 / 1500 = 0.8 of the bar. Without overflow it fills the bar.
    if (滑动条) 滑动条->setSize(溢出_ > 0 ? k列表高 / (k列表高 + 溢出_) : 1.0f);
    排列(滑动条 ? 滑动条->value() : 1);
}

void ZaiRu::排列(float value) {
    // Whole rows only: the view does not clip, so a row is either inside the list or hidden.
    const float v = std::clamp(value, 0.0f, 1.0f);
    // Index of the topmost visible row. With ten rows the overflow is 300, so value 1 gives row 0,
    // 0.5 gives row 1 and 0 gives row 2, which leaves rows 2 to 9 showing.
    const float first = std::round((1 - v) * 溢出_ / k行距);
    // The container shifts by the same whole number of rows, so row i ends up (i - first) steps
    // from the top of the list.
    if (内容_) 内容_->setPosition(0, -first * k行距);
    for (size_t i = 0; i < 预制体数组.size(); ++i) {
        plat::Node* row = 预制体数组[i];
        const float slot = float(i) - first;
        row->setPosition(0, float(i) * k行距);
        row->setActive(slot >= 0 && slot < float(k可见行数));
    }
}

void ZaiRu::update(float) {
    // One row per frame, as the rows are made.
    if (载入中_ && engine().loop().frames() != 载入帧_) 载入下一行();
    if (提示文本 && !提示文本->text().empty()) {
        // The count advances only while a message is showing. A text that replaces another at
        // count 60 is therefore cleared 40 frames later.
        if (++文本消失时间 >= k消息帧数) {
            提示文本->setText("");
            文本消失时间 = 0;
        }
    }
}

void ZaiRu::刷新UI() {
    const 基础& r = *全局数据::数据;
    if (选中人数文本) 选中人数文本->setText("当前选中人数:" + std::to_string(传入角色.size()) + "/5");
    if (副本进入次数) 副本进入次数->setText("当日进入次数:" + std::to_string(r.历战副本进入次数));
    if (今日历战最大通关层数文本)
        今日历战最大通关层数文本->setText("今日最大通关层数:" + std::to_string(r.历战副本最大通关));
}

void ZaiRu::提示(const std::string& 文字) {
    if (提示文本) 提示文本->setText(文字);
}

// Every check and the creation of the run come before any change to the record, so a refused or
// failed attempt costs no entry.
void ZaiRu::进入副本() {
    基础& r = *全局数据::数据;
    if (r.历战副本进入次数 <= 0) {
        提示("副本进入次数不足！");
        return;
    }
    if (传入角色.size() != 5) {
        提示("副本上阵人数不足五人！");
        return;
    }
    // The panel sits under the main background, where the run goes too.
    plat::Node* parent = node().parent();
    if (!parent) return;
    // The node registered as "历战副本" stands for the battle template, which the engine builds by name.
    plat::Node* copy = engine().instantiate(LiZhan::k模板, *parent);
    LiZhan* run = copy ? copy->getComponent<LiZhan>() : nullptr;
    if (!run) return;
    // The party list belongs to this panel, so it is handed over before the panel is destroyed
    // below.
    run->初始化(传入角色);
    // The copy is a sibling of this panel, not its child, so the parent test in onDestroy leaves
    // this registration in place.
    预制体::注册("历战副本", copy);
    if (plat::Node* entry = 预制体::查找("历战副本进入")) entry->destroy();
    预制体::移除("历战副本进入");
    r.历战副本进入次数 -= 1;
    node().destroy();
}

void ZaiRu::扫荡副本() {
    基础& r = *全局数据::数据;
    const int B = r.历战副本最大通关;
    if (B <= 0) {
        提示("今日并未进入历战副本，无法扫荡。");
        刷新UI();
        return;
    }
    if (r.历战副本进入次数 <= 0) {
        提示("副本次数不足！扫荡失败。");
        刷新UI();
        return;
    }
    r.历战副本进入次数 -= 1;
    const int p = 历战规则::扫荡技能丹(engine().random().range(70, 101), B);
    // The sum is made in 64 bits and capped: 2147483600 plus 100 is stored as 2147483647 instead
    // of overflowing.
    r.技能丹 = int(std::min<int64_t>(int64_t(r.技能丹) + p, std::numeric_limits<int>::max()));
    const int64_t qi = int64_t(B) * 历战规则::k扫荡清源之气倍数;
    r.清源之气 += double(qi);
    提示("扫荡成功！获得技能丹:" + 数字文本(p) + "个，清源之气:" + 数字文本(double(qi)) + "。");
    刷新UI();
}

// Unlike onDestroy, this drops both dictionary names whichever node they point to.
void ZaiRu::关闭按钮() {
    if (plat::Node* entry = 预制体::查找("历战副本进入")) entry->destroy();
    预制体::移除("历战副本进入");
    预制体::移除("历战副本");
    // Opened some other way than through the menu, the panel still closes.
    node().destroy();
}

void ZaiRuJueSe::start() {
    plat::Node* up = &node();
    // The count of four matches the nesting built in 创建; a container added or removed there must
    // change it too. If the parents run out early the panel stays null and 选中角色 does nothing.
    for (int i = 0; i < 4 && up; ++i) up = up->parent();
    副本进入界面 = up;
    刷新UI();
}

void ZaiRuJueSe::刷新UI() {
    const auto& roster = 全局数据::数据->角色;
    // An index outside the roster leaves the texts as they were.
    if (角色下标 < 0 || size_t(角色下标) >= roster.size()) return;
    const 角色& h = roster[size_t(角色下标)];
    if (角色名文本) 角色名文本->setText("角色:" + h.名字.value_or(""));
    if (等级文本) 等级文本->setText("等级:" + std::to_string(h.等级));
    if (成长值文本) 成长值文本->setText("成长值:" + plat::formatPattern(h.成长值, "#0.00"));
    if (攻击力文本) 攻击力文本->setText("攻击力:" + 历战内部::整数文本(h.攻击力));
    if (攻击速度文本) 攻击速度文本->setText("攻击速度:" + plat::formatPattern(h.攻击速度, "#0.00"));
}

void ZaiRuJueSe::选中角色() {
    ZaiRu* panel = 副本进入界面 ? 副本进入界面->getComponent<ZaiRu>() : nullptr;
    if (!panel) return;
    auto& chosen = panel->传入角色;
    // The limit applies only to adding, so a row already chosen can still be released when the
    // party is full.
    if (chosen.size() >= 5 && !是否选中) {
        panel->提示("上阵人数已达到五人！");
        return;
    }
    if (是否选中) {
        是否选中 = false;
        // Removal keeps the order of the others: releasing 0 from 3, 0, 7 leaves 3, 7, and
        // choosing it again puts it last.
        chosen.erase(std::remove(chosen.begin(), chosen.end(), 角色下标), chosen.end());
    } else {
        是否选中 = true;
        chosen.push_back(角色下标);
    }
    if (选中按钮) {
        if (plat::Node* label = 选中按钮->find("Text"); label && label->text())
            label->text()->setText(是否选中 ? "<color=#FF0000>取消选中</color>" : "选中");
        // The red caption reads on a light button.
        if (plat::Image* img = 选中按钮->image())
            img->setColor(是否选中 ? kChosenButton : ui::palette::kButton);
        if (plat::Image* img = node().image()) img->setColor(是否选中 ? kChosenRow : kRow);
    }
    panel->刷新UI();
}

}  // namespace game
