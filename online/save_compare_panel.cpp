/*
 * Asks the player to confirm replacing one save with another, showing both side by side. 替换说明
 * prepares the wording from the two records, including a warning if the incoming one is behind,
 * and 打开 builds the panel from that wording and keeps the two callbacks. Either button destroys
 * the panel and then runs its own callback, so the replacing itself is left to the caller.
 */
#include "online/save_compare_panel.h"

#include "battle/number_format.h"
#include "online/screen_style.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "state/save_compare.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;

constexpr plat::Color kRow = ui::palette::kPanelLight;
constexpr plat::Color kWarn{255, 150, 70, 255};
constexpr float kFirstRow = 250;
// The last row is 120 high: it starts at 250 + 4 * 100 = 650 and ends at 770, clear of the warning
// at 790.
constexpr float kRowStep = 100;

// Breaks at the first space so that the text fits its 320-wide column; text without a space comes
// back unchanged.
std::string 时间两行(const plat::DateTime& t) {
    const std::string s = 存档时间文本(t);
    const size_t space = s.find(' ');
    return space == std::string::npos ? s : s.substr(0, space) + "\n" + s.substr(space + 1);
}

// One quantity: its name, then the kept record's value and the incoming one's.
void 行(plat::Node& card, const std::string& name, int i, const std::string& left, const std::string& right,
        float height = 88) {
    plat::Node& row = ui::panel(card, name, {40, kFirstRow + float(i) * kRowStep, 880, height}, kRow);
    ui::label(row, "名称", {20, 0, 200, height}, name, 32, ui::palette::kTextDim, Align::Left);
    ui::label(row, "左", {220, 0, 320, height}, left, 32, ui::palette::kText);
    ui::label(row, "右", {550, 0, 320, height}, right, 32, ui::palette::kText);
}

}  // namespace

// Argument order matters: incoming is the record that will overwrite and kept the one that would
// be lost. The caller must show kept on the left and incoming on the right to match the titles set
// here.
存档对比::内容 替换说明(const 基础& incoming, const std::string& incomingName, const 基础& kept,
                        const std::string& keptPlace, const std::string& verb, bool keptStays) {
    const std::string keptName = keptPlace + "存档";
    std::string behind;
    // Joins the points where incoming lags, with 、 between them. If there are none, the warning
    // stays empty and 打开 hides its label.
    for (const std::string& w : 落后之处(incoming, kept)) behind += (behind.empty() ? "" : "、") + w;
    存档对比::内容 c;
    c.标题 = verb + "存档";
    c.左标题 = keptName;
    c.右标题 = incomingName;
    if (!behind.empty())
        c.警告 = "注意：" + incomingName + "落后于" + keptName + "（" + behind + "），" + verb + "将覆盖" +
                 keptPlace + "的进度。";
    // keptStays changes only the wording; the backup it promises has to be made by the caller.
    c.说明 = "确定后" + incomingName + "将替换" + keptName + (keptStays ? "，原存档留作存档备份。" : "。");
    c.确定文字 = "确定" + verb;
    return c;
}

// Both records are only read while the panel is built, so they need not outlive this call.
// Whatever the callbacks capture must last until a button is pressed.
存档对比& 存档对比::打开(plat::Node& parent, const 基础& 左, const 基础& 右, const 内容& c,
                         std::function<void()> 确定, std::function<void()> 取消) {
    plat::Node& root = ui::modal(parent, "存档对比");
    存档对比& p = root.addComponent<存档对比>();
    p.确定_ = std::move(确定);
    p.取消_ = std::move(取消);
    plat::Node& card = ui::panel(root, "面板", {60, 360, 960, 1200}, k卡片色);
    ui::panel(card, "标题栏", {0, 0, 960, 110}, ui::palette::kPanelLight);
    ui::label(card, "标题", {0, 10, 960, 90}, c.标题, 48, ui::palette::kGold);
    ui::label(card, "左标题", {260, 140, 320, 80}, c.左标题, 34, ui::palette::kGold);
    ui::label(card, "右标题", {590, 140, 320, 80}, c.右标题, 34, ui::palette::kGold);
    行(card, "最高关卡", 0, std::to_string(左.通关最大关卡数), std::to_string(右.通关最大关卡数));
    行(card, "周目", 1, std::to_string(左.周目), std::to_string(右.周目));
    行(card, "金币", 2, shoushang::数值转换(左.金币, 2), shoushang::数值转换(右.金币, 2));
    行(card, "英雄", 3, std::to_string(左.角色.size()) + "名", std::to_string(右.角色.size()) + "名");
    行(card, "保存时间", 4, 时间两行(左.存档时间), 时间两行(右.存档时间), 120);
    plat::Node& warn = ui::label(card, "警告", {40, 790, 880, 130}, c.警告, 32, kWarn);
    warn.setActive(!c.警告.empty());
    ui::label(card, "说明", {40, 920, 880, 110}, c.说明, 28, ui::palette::kTextDim);
    ui::button(
        card, "确定替换", {60, 1050, 400, 120}, c.确定文字, [&p] { p.确定替换(); }, ui::palette::kButton, 38);
    ui::button(
        card, "取消", {500, 1050, 400, 120}, "取消", [&p] { p.取消(); }, ui::palette::kDanger, 38);
    // Over whatever else the parent shows.
    root.setSiblingIndex(int(parent.children().size()) - 1);
    return p;
}

void 存档对比::确定替换() {
    // A second press, or a press on the other button, finds the node destroyed and does nothing,
    // so at most one callback runs, and only once.
    if (node().destroyed()) return;
    node().destroy();
    // Moved into a local first, so the function stays alive while it runs even if the component
    // goes away meanwhile. The move reads a member after destroy(), so it relies on the component
    // staying in memory until this handler returns. An empty callback is skipped.
    if (auto f = std::move(确定_)) f();
}

// Keeps the same order as 确定替换: the panel is marked as destroyed before the caller's code runs.
void 存档对比::取消() {
    if (node().destroyed()) return;
    node().destroy();
    if (auto f = std::move(取消_)) f();
}

}  // namespace game
