/*
 * Shows what the dream hero has gathered, as a scrolling list of either skills or treasures. After
 * 创建 has built the frame, a reader clears the old rows, adds one per catalogue entry it finds,
 * sets the empty-list notice and returns to the top. The rows carry their own strings and put them
 * on screen when they start.
 */
#include "dream/viewer.h"

#include <algorithm>

#include "dream/catalogue.h"
#include "dream/map.h"
#include "dream/screen_util.h"

namespace game {

namespace {

using namespace dream_ui;

// Rows 148 tall at a step of 160 leave a gap of 12.
constexpr float kRowSpacing = 160;
constexpr float kRowHeight = 148;
constexpr float kListTop = 150;
constexpr float kListHeight = 1560;

}  // namespace

ChaKan& ChaKan::创建(plat::Node& root) {
    root.setRect({0, 0, 1080, 1920});
    ui::panel(root, "背景", {0, 0, 1080, 1920}, {12, 12, 28, 250});
    ChaKan& v = root.addComponent<ChaKan>();
    plat::Node& view = ui::box(root, "列表", {0, kListTop, 1080, kListHeight});
    v.父物体 = &ui::box(view, "内容", {0, 0, 1080, kListHeight});
    // The anchor lies inside the scrolled content, so row offsets taken from it stay correct at
    // any scroll position.
    v.起始位置 = &ui::box(*v.父物体, "起始位置", {40, 8, 960, kRowHeight});
    plat::Node& bar = ui::panel(root, "滑动条", {1040, kListTop, 28, kListHeight}, {60, 52, 104, 255});
    v.滑动条 = &bar.addScrollbar();
    v.滑动条->onChange([&v](float value) { v.滚动(value); });
    // Header and footer over the list, so that rows scrolled out of view are covered.
    plat::Node& head = ui::panel(root, "标题栏", {0, 0, 1080, kListTop}, {12, 12, 28, 255});
    v.标题_ = &文本(head, "标题", {0, 40, 1080, 80}, "", 48, plat::Align::Center, colour::kGold);
    v.空列表_ = &文本(root, "空列表", {0, 700, 1080, 60}, "", 34, plat::Align::Center, colour::kDim);
    plat::Node& foot = ui::panel(
        root, "底栏", {0, kListTop + kListHeight, 1080, 1920 - kListTop - kListHeight}, {12, 12, 28, 255});
    按钮(
        foot, "退出", {340, 40, 400, 120}, "关闭", [&v] { v.退出(); }, plat::ui::palette::kButtonAlt, 40);
    return v;
}

void ChaKan::滚动(float value) {
    if (!父物体) return;
    // Twelve rows make the content 1936 tall, 376 more than the view. Value 1 leaves it at 0, 0.25
    // moves it up by 282 and 0 by the full 376.
    const float overflow = std::max(0.0f, 父物体->rect().h - kListHeight);
    父物体->setPosition(0, -(1 - value) * overflow);
}

void ChaKan::清空() {
    if (滑动条) 滑动条->setValue(1);
    for (plat::Node* n : 显示的预制体) n->destroy();
    // The size of this list numbers and places the next row, so it must be emptied along with the
    // nodes or new rows would start further down.
    显示的预制体.clear();
}

void ChaKan::添加(const std::string& 名称, const std::string& 描述, const std::string& 等级) {
    const float k = float(显示的预制体.size());
    const float y = 起始位置->rect().y + kRowSpacing * 屏幕缩放::高度缩放 * k;
    plat::Node& row = ui::panel(*父物体, "ChaKanAssts" + std::to_string(显示的预制体.size()),
                                {40, y, 960, kRowHeight}, colour::kCard);
    ChaKanAssts& a = row.addComponent<ChaKanAssts>();
    // Only stored here; ChaKanAssts::start copies the strings into the texts, which are created
    // blank below.
    a.技能名称 = 名称;
    a.技能描述 = 描述;
    a.技能等级 = 等级;
    a.技能名称文本 = &文本(row, "技能名称文本", {24, 10, 600, 48}, "", 36, plat::Align::Left, colour::kGold);
    a.技能等级文本 =
        &文本(row, "技能等级文本", {700, 10, 236, 48}, "", 34, plat::Align::Right, colour::kGreen);
    a.技能描述文本 = &文本(row, "技能描述文本", {24, 62, 912, 80}, "", 28, plat::Align::Left, colour::kText);
    显示的预制体.push_back(&row);
    // The content grows with the rows but never drops below the view. The ninth row needs 1456 and
    // keeps 1560; the tenth, at 1448, needs 1616, and scrolling begins.
    父物体->setRect({0, 父物体->rect().y, 1080, std::max(kListHeight, y + kRowHeight + 20)});
}

void ChaKan::读取角色技能(const 副本角色& h) {
    清空();
    标题_->setText("当前技能");
    // Walks the types as consecutive numbers, and each must have a table because the result is
    // dereferenced. Skills without a catalogue row are skipped.
    for (int type = k每秒类; type <= k被动类; ++type)
        for (const auto& [number, level] : *h.技能表(type))
            if (const 梦境副本技能类型* row = 梦境技能(type, number))
                添加(row->技能名称, row->技能描述, "LV" + std::to_string(level));
    空列表_->setText(显示的预制体.empty() ? "还没有任何技能" : "");
    滚动(1);
}

void ChaKan::读取角色宝物(const 副本角色& h) {
    清空();
    标题_->setText("当前宝物");
    // Rows follow the order of the hero's list; treasures have no level, so that text stays blank.
    for (int position : *h.宝物)
        if (const 梦境副本宝物类型* row = 梦境宝物行(position)) 添加(row->宝物名称, row->宝物描述, "");
    空列表_->setText(显示的预制体.empty() ? "还没有任何宝物" : "");
    滚动(1);
}

void ChaKan::退出() {
    // Closing destroys the viewer, so a reference from 创建 must not be kept past this point.
    node().destroy();
}

void ChaKanAssts::start() {
    if (技能名称文本) 技能名称文本->setText(技能名称);
    if (技能描述文本) 技能描述文本->setText(技能描述);
    if (技能等级文本) 技能等级文本->setText(技能等级);
}

}  // namespace game
