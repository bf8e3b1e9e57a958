/*
 * Builds the alchemy page and runs its brewing. The buttons change little more than state: which
 * recipe is selected and how many brews are still to run. Each fixed step then moves the bar on,
 * hands a finished brew to the alchemy rules together with the account record, and shows the
 * outcome as a tip. 更新UI does more than draw: it caches speed, cost and success rate for the
 * selected recipe and level, and the fixed step works from those cached values. It therefore has
 * to run after a change of recipe or level.
 */
#include "growth/liandan.h"

#include <string>

#include "battle/number_format.h"
#include "battle/tip_text.h"
#include "growth/alchemy_rules.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "platform/ui.h"
#include "state/record.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;
using plat::Rect;

constexpr float kTipSeconds = 2;
constexpr const char* kGreen = "<color=#00FF01FF>";
constexpr const char* kEnd = "</color>";
constexpr plat::Color kScreen{30, 22, 34, 255};
constexpr plat::Color kFurnace{255, 140, 40, 255};
constexpr plat::Color kBarBack{16, 12, 20, 255};
constexpr plat::Color kBarFill{255, 170, 50, 255};

plat::Text& 文字(plat::Node& parent, const char* name, Rect r, std::string text = {}, int size = 34,
                 plat::Color color = ui::palette::kText, Align align = Align::Left) {
    return *ui::label(parent, name, r, std::move(text), size, color, align).text();
}

// Without a tip line in the scene the message is dropped and the page carries on.
void 提示(const std::string& 文字) {
    if (TXTwenben::instance) TXTwenben::instance->提示文本(文字, kTipSeconds);
}

}  // namespace

// The template key is also the name of the page's root node; the entry button relies on that to
// see that the page is already open.
void 炼丹::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板,
                            [](plat::Node& parent) -> plat::Node& { return 炼丹::创建(parent).node(); });
}

// The button handlers hold the component by reference, which works because the buttons sit below
// the node that owns it. Texts that depend on the record stay empty here until start fills them.
炼丹& 炼丹::创建(plat::Node& parent) {
    plat::Node& root = ui::panel(parent, k模板, {0, 0, 1080, 1920}, kScreen);
    // Keeps taps on this page from reaching the screen it covers.
    root.addDisplayGroup().setBlocksInput(true);
    炼丹& p = root.addComponent<炼丹>();

    ui::panel(root, "标题栏", {0, 0, 1080, 150}, ui::palette::kPanelLight);
    文字(root, "标题", {0, 34, 1080, 90}, "炼丹", 56, ui::palette::kGold, Align::Center);
    ui::button(
        root, "关闭页面", {890, 40, 160, 80}, "关闭", [&p] { p.关闭页面(); }, ui::palette::kDanger, 36);

    plat::Node& stock = ui::panel(root, "资源", {30, 170, 1020, 220}, ui::palette::kPanelLight);
    p.清源之气文本 = &文字(stock, "清源之气文本", {30, 14, 640, 64}, {}, 36);
    文字(stock, "钻石说明", {670, 14, 130, 64}, "钻石:", 36, ui::palette::kTextDim, Align::Right);
    p.钻石文本 = &文字(stock, "钻石文本", {800, 14, 190, 64}, {}, 36, ui::palette::kGold, Align::Right);
    p.数量文本 = &文字(stock, "数量文本", {30, 84, 960, 60}, {}, 34);
    p.材料文本 = &文字(stock, "材料文本", {30, 148, 960, 60}, {}, 34);

    plat::Node& choose = ui::panel(root, "丹方", {30, 410, 1020, 120}, ui::palette::kPanelLight);
    ui::button(
        choose, "左边", {20, 15, 130, 90}, "◀", [&p] { p.左边(); }, ui::palette::kButtonAlt, 40);
    p.丹方文本 = &文字(choose, "丹方文本", {160, 15, 700, 90}, {}, 40, ui::palette::kText, Align::Center);
    ui::button(
        choose, "右边", {870, 15, 130, 90}, "▶", [&p] { p.右边(); }, ui::palette::kButtonAlt, 40);

    plat::Node& furnace = ui::panel(root, "丹炉", {30, 550, 1020, 520}, ui::palette::kPanel);
    ui::picture(furnace, "丹炉图标", {360, 24, 300, 300}, "UI/Quest_115", kFurnace);
    plat::Node& bar = ui::panel(furnace, "进度条底", {110, 360, 800, 48}, kBarBack);
    p.进度条 = ui::panel(bar, "进度条", {0, 0, 800, 48}, kBarFill).image();
    p.进度条->setFill(0);
    p.成功率文本 =
        &文字(furnace, "成功率文本", {30, 430, 960, 64}, {}, 34, ui::palette::kText, Align::Center);

    plat::Node& about = ui::panel(root, "说明", {30, 1090, 1020, 390}, ui::palette::kPanelLight);
    p.描述文本 = &文字(about, "描述文本", {30, 18, 960, 354}, {}, 30, ui::palette::kTextDim);

    plat::Node& level = ui::panel(root, "等级", {30, 1500, 1020, 180}, ui::palette::kPanelLight);
    p.等级文本 = &文字(level, "等级文本", {30, 16, 600, 148}, {}, 36);
    ui::button(
        level, "提升炼丹等级", {640, 40, 350, 100}, "提升等级", [&p] { p.提升炼丹等级(); },
        ui::palette::kButtonAlt, 36);

    ui::button(
        root, "炼丹一次", {30, 1710, 490, 140}, "炼丹一次", [&p] { p.炼丹一次(); }, ui::palette::kButton, 44);
    ui::button(
        root, "持续炼制", {560, 1710, 490, 140}, "持续炼制", [&p] { p.持续炼制(); }, ui::palette::kDanger,
        44);
    return p;
}

// The reset comes first because 更新UI looks up the recipe by the number that the reset sets.
void 炼丹::start() {
    炼丹初始化();
    更新UI();
}

void 炼丹::炼丹初始化() {
    炼制次数 = 0;
    炼制进度 = 0;
    当前选中丹方 = 1;
    是否炼制 = false;
}

// Runs on every fixed step as well as from 更新UI, so qi that changes elsewhere while the page is
// open shows at once. The other holdings are redrawn only by 更新UI.
void 炼丹::显示清源之气() {
    清源之气文本->setText("清源之气:" + std::string(kGreen) + 常规数字文本(全局数据::数据->清源之气) + kEnd);
}

void 炼丹::更新UI() {
    const 基础& r = *全局数据::数据;
    const int A = r.炼丹等级;
    const 丹方& d = 丹方表(当前选中丹方);
    显示清源之气();
    // The game:: prefix is required here and for the success rate: the member of the same name
    // would otherwise hide the free function.
    炼制速度 = game::炼制速度(A, 当前选中丹方);
    需要清源之气 = d.需要清源之气;
    炼制成功率 = game::炼制成功率(A, 当前选中丹方);

    丹方文本->setText("当前选中丹方:" + std::string(kGreen) + d.丹药名 + kEnd);
    描述文本->setText("当前炼制:" + std::string(kGreen) + d.丹药名 + "</color>\n消耗清源之气:" + kGreen +
                      数字文本(需要清源之气) + d.描述尾);
    // The recipe holds pointers to members of the record. The material may be null, which leaves
    // its line blank; the pill pointer is followed without a test, so a recipe must have one.
    材料文本->setText(d.材料 ? d.材料名 + std::string(":") + kGreen + 数字文本(r.*d.材料) + kEnd
                             : std::string());
    数量文本->setText(d.丹药名 + std::string("数量:") + kGreen + 数字文本(r.*d.丹药) + kEnd);
    钻石文本->setText(数字文本(r.钻石));
    // Ten per cent a level, so level 12 shows 120%. The product is taken in 64 bits so that a very
    // high level cannot overflow.
    成功率文本->setText("成功率:" + std::to_string(炼制成功率) +
                        "% 炼丹速度加成:" + std::to_string(int64_t(A) * 10) + "%");
    等级文本->setText("炼丹等级:" + std::to_string(A) +
                      "\n熟练度:" + 数字条(r.炼丹经验值, 升级所需熟练度(A)));
}

// Wraps from recipe 1 to the last one. A running brew keeps its progress: the new recipe's speed
// counts from the next step, and the recipe selected when the bar is full is the one brewed and
// paid for.
void 炼丹::左边() {
    当前选中丹方 = 当前选中丹方 <= 1 ? k丹方数 : 当前选中丹方 - 1;
    更新UI();
}

void 炼丹::右边() {
    当前选中丹方 = 当前选中丹方 >= k丹方数 ? 1 : 当前选中丹方 + 1;
    更新UI();
}

// A start during a run is refused, so tapping for a single brew does not shorten a continuous one.
void 炼丹::开始炼制(int 次数) {
    if (是否炼制) {
        提示("正在炼制中.....");
        return;
    }
    // Nothing is checked or paid here: a brew that cannot be paid fails when its bar is full.
    是否炼制 = true;
    炼制次数 = 次数;
}

void 炼丹::炼丹一次() {
    开始炼制(1);
}

void 炼丹::持续炼制() {
    开始炼制(k持续炼制次数);
}

// Leaves the progress alone; fixedUpdate clears it itself when a brew ends.
void 炼丹::停止炼制() {
    是否炼制 = false;
    炼制次数 = 0;
}

void 炼丹::fixedUpdate() {
    显示清源之气();
    if (!是否炼制 || 炼制次数 <= 0) return;
    // The step that takes the progress past 1 only draws the bar; the brew is settled on the
    // following step. At a speed of 0.25 the bar reads 0.25, 0.5, 0.75, 1 and 1.25, and the sixth
    // step settles.
    if (炼制进度 <= 1) {
        炼制进度 += 炼制速度;
        进度条->setFill(炼制进度);
        return;
    }
    // The brew is counted whatever its outcome, so a blown furnace uses one up too. Missing
    // resources end the whole run.
    炼制次数 -= 1;
    基础& r = *全局数据::数据;
    const 丹方& d = 丹方表(当前选中丹方);
    switch (炼制一次(r, 当前选中丹方, 需要清源之气, 炼制成功率, engine().random())) {
        case 炼制结果::成功:
            提示("炼制成功!，" + std::string(d.丹药名) + "+1！");
            break;
        case 炼制结果::炸炉:
            提示("炸炉啦，炼制失败！");
            break;
        case 炼制结果::资源不足:
            停止炼制();
            提示("资源不足，炼制失败！");
            break;
    }
    炼制进度 = 0;
    进度条->setFill(0);
    // Clears the running flag after the last brew; left set, it would make 开始炼制 refuse each later
    // start.
    if (炼制次数 <= 0) 停止炼制();
    更新UI();
}

// The redraw also refreshes the cached speed and success rate, so a new level already helps the
// brew in progress. A refused upgrade shows no tip.
void 炼丹::提升炼丹等级() {
    if (game::提升炼丹等级(*全局数据::数据)) 提示("炼丹等级提升成功！");
    更新UI();
}

void 炼丹::关闭页面() {
    // Costs are paid only when a brew ends, so a brew cut short here has cost nothing.
    停止炼制();
    node().destroy();
}

}  // namespace game
