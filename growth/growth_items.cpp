/*
 * Applies the growth items to heroes and builds the sheet that offers them. The free functions
 * hold the effects, and the operations of shengji wrap them: find the selected hero, test the
 * stock, pay, apply, show a tip. Stock is tested before anything is taken, so a refused use costs
 * nothing. The sheet is a child of the upgrade panel, its buttons call the panel's operations, and
 * while it is open each update rereads the shared record.
 */
#include "growth/growth_items.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "battle/number_format.h"
#include "battle/tip_text.h"
#include "growth/growth_ui.h"
#include "growth/hold_repeat.h"
#include "growth/sacrifice.h"
#include "growth/shengji.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "platform/ui.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

namespace {

namespace ui = plat::ui;
using growth_ui::文字;
using plat::Align;
using plat::roundHalfEven;

constexpr float kShortTip = 1;  // meat and potential pills
constexpr float kTip = 2;       // every other item

// Adds in 64 bits and then clamps, so the sum stops at the int limits: 2147483600 + 100 gives
// 2147483647 instead of wrapping to a negative number.
int 饱和加(int a, int64_t b) {
    return int(std::clamp<int64_t>(int64_t(a) + b, INT_MIN, INT_MAX));
}

// Dialogs the upgrade panel opens go on the panel itself: it covers the main background, so a dialog
// under the background would sit hidden behind it.
plat::Node& 面板节点(shengji& s) {
    return s.node();
}

}  // namespace

// The draw passes through 限制小数点, which the sheet also applies to the growth it shows.
double 成长抽取(plat::Random& rnd) {
    return 限制小数点(double(rnd.range(0.01f, 1.0f)));
}

// The level is taken as a double so that its products cannot overflow an int. The rounding comes
// before the second multiplication by the level: at level 10 a growth of 0.26 gives 10 ×
// round(2.6) = 30, plus 260 from the last line.
void 增加成长(角色& h, double g) {
    const double L = h.攻击力等级;
    h.成长值 += g;
    h.攻击力 += L * roundHalfEven(g * L);
    h.攻击力 += roundHalfEven(g * 1000);
}

// What 增加成长 would give for a growth of exactly 1, where nothing needs rounding: 100 + 1000 = 1100
// attack at level 10.
void 中级潜力丹效果(角色& h) {
    const double L = h.攻击力等级;
    h.成长值 += 1;
    h.攻击力 += L * L + 1000;
}

// The same formula for a growth of 10: level 10 gives 1000 + 10000 = 11000 attack.
void 高级潜力丹效果(角色& h) {
    const double L = h.攻击力等级;
    h.成长值 += 10;
    h.攻击力 += L * (10 * L) + 10000;
}

void 攻击丹效果(角色& h) {
    // Uses the level being reached, so it must run before the level is raised, or it would count
    // one too many. Growth 2.5 at level 3 adds 2.5 × 4 = 10 attack.
    h.攻击力 += roundHalfEven(h.成长值 * (double(h.攻击力等级) + 1));
    h.攻击力等级 = 饱和加(h.攻击力等级, 1);
    h.等级 = 饱和加(h.等级, 1);
}

void 全体增加成长(基础& r, double 成长值) {
    // Leaves attack alone, unlike 增加成长, which raises both for a single hero.
    for (角色& h : r.角色) h.成长值 += 成长值;
}

void 全体增加攻速经验(基础& r, int 经验) {
    for (角色& h : r.角色) h.攻击速度经验 = 饱和加(h.攻击速度经验, 经验);
}

void 成长提示(const std::string& 文字, float 秒) {
    // Without a tip text in the scene the message is dropped, and the operation that sent it still
    // takes effect.
    if (TXTwenben::instance) TXTwenben::instance->提示文本(文字, 秒);
}

// ---- The upgrade panel's growth operations ------------------------------------------------------

void shengji::提高成长值() {
    角色* h = 选中角色();
    if (!h) return;
    基础& r = *全局数据::数据;
    // The tutorial step moves on before the price is tested, so the press counts even without
    // enough meat.
    if (r.新手教程 == 3) r.新手教程 = 4;
    // The price of the last refresh; a growth below 0.5 makes it free, and never pays the player.
    const double price = std::max(0, 需要的兽肉);
    if (!(r.兽肉 >= price)) {
        成长提示("兽肉不足！", kShortTip);
        return;
    }
    r.兽肉 -= price;
    // Drawn only after payment, so a refused press uses up no random number.
    增加成长(*h, 成长抽取(engine().random()));
    成长提示("提升成功！", kShortTip);
}

void shengji::潜力丹提高成长值() {
    角色* h = 选中角色();
    if (!h) return;
    基础& r = *全局数据::数据;
    if (r.潜力丹 < 1) {
        成长提示("潜力丹不足！", kShortTip);
        return;
    }
    // Gives the same random growth as meat, at a fixed price of one pill.
    r.潜力丹 -= 1;
    增加成长(*h, 成长抽取(engine().random()));
    成长提示("提升成功！", kShortTip);
}

void shengji::使用中级潜力丹() {
    角色* h = 选中角色();
    if (!h) return;
    基础& r = *全局数据::数据;
    if (r.中级潜力丹 < 1) {
        成长提示("中级潜力丹不足，升级失败(炼丹获得)", kTip);
        return;
    }
    r.中级潜力丹 -= 1;
    // Involves no draw: the gain depends only on the hero's attack level.
    中级潜力丹效果(*h);
    成长提示("中级潜力使用成功！", kTip);
}

void shengji::使用高级潜力丹() {
    角色* h = 选中角色();
    if (!h) return;
    基础& r = *全局数据::数据;
    if (r.高级潜力丹 < 1) {
        成长提示("高级潜力丹不足，升级失败(炼丹获得)", kTip);
        return;
    }
    r.高级潜力丹 -= 1;
    高级潜力丹效果(*h);
    成长提示("高级潜力丹使用成功！", kTip);
}

void shengji::使用攻击丹() {
    角色* h = 选中角色();
    if (!h) return;
    基础& r = *全局数据::数据;
    if (r.攻击丹 < 1) {
        成长提示("攻击丹不足，升级失败(炼丹获得)", kTip);
        return;
    }
    r.攻击丹 -= 1;
    // Raises the attack level without charging anything but the pill.
    攻击丹效果(*h);
    成长提示("攻击丹使用成功！", kTip);
}

// ---- The growth sheet --------------------------------------------------------------------------

void 成长道具::加入(shengji& s) {
    // The handlers below hold the panel and the sheet by reference. The sheet hangs under the
    // panel's own node, and so do the buttons that use it.
    plat::Node& root = s.node();
    // A panel without this button is accepted, and only its repeat on holding is left out.
    if (plat::Node* wind = root.find("面板/攻击速度升级/疾风丹升级按钮"))
        持续按钮::绑定(*wind, [&s] { s.疾风丹升级按钮(); });

    plat::Node& sheet = ui::modal(root, "成长道具");
    成长道具& g = sheet.addComponent<成长道具>();

    // The tool bar below the panel's card, on a strip of its own so that nothing shows between its
    // buttons.
    ui::panel(root, "工具栏", {30, 1812, 1020, 108}, growth_ui::k卡片);
    ui::button(
        root, "打开成长道具", {40, 1822, 480, 88}, "培养",
        [&sheet, &g] {
            sheet.setActive(true);
            g.刷新UI();
        },
        ui::palette::kButton, 36);
    ui::button(
        root, "打开祭献经验", {560, 1822, 480, 88}, "祭献",
        [&s] {
            // The index is read at the press, not when the button is built, so the dialog gets the
            // hero selected at that moment. A negative index means no hero, and nothing opens.
            if (s.node().activeInHierarchy() && 选中的角色::数组下标 >= 0)
                祭献经验::创建(面板节点(s), 选中的角色::数组下标);
        },
        ui::palette::kButtonAlt, 36);

    plat::Node& card = ui::panel(sheet, "面板", {40, 230, 1000, 1380}, growth_ui::k卡片);
    ui::panel(card, "标题栏", {0, 0, 1000, 110}, ui::palette::kPanelLight);
    文字(card, "标题", {0, 10, 1000, 90}, "培养", 50, ui::palette::kGold, Align::Center);
    ui::button(
        card, "关闭", {860, 22, 120, 66}, "关闭", [&g] { g.关闭(); }, ui::palette::kDanger, 30);
    plat::Node& summary = ui::panel(card, "当前", {30, 130, 940, 100}, ui::palette::kPanelLight);
    g.当前成长值 = &文字(summary, "当前成长值", {24, 10, 440, 80}, {}, 36, ui::palette::kGold);
    g.当前攻击力 = &文字(summary, "当前攻击力", {480, 10, 440, 80}, {}, 36, ui::palette::kGold);

    // The first row must stay the meat row, because the loop gives index 0 the extra label for the
    // price.
    struct 道具行 {
        const char* 名称;
        const char* 说明;
        const char* 按钮;
        void (shengji::*操作)();
        plat::Ref<plat::Text>* 数量;
    };
    // clang-format off
    const 道具行 rows[] = {
        {"兽肉", "随机提升0.01~1成长值", "提高成长值", &shengji::提高成长值, &g.兽肉数量},
        {"潜力丹", "随机提升0.01~1成长值", "潜力丹提高成长值", &shengji::潜力丹提高成长值,
         &g.潜力丹},
        {"中级潜力丹", "成长值+1，攻击力大幅提升", "使用中级潜力丹", &shengji::使用中级潜力丹,
         &g.中级潜力丹},
        {"高级潜力丹", "成长值+10，攻击力巨幅提升", "使用高级潜力丹", &shengji::使用高级潜力丹, &g.高级潜力丹},
        {"攻击丹", "免费提升一级攻击力", "使用攻击丹", &shengji::使用攻击丹, &g.攻击丹},
    };
    // clang-format on
    for (int i = 0; i < 5; ++i) {
        const 道具行& d = rows[i];
        plat::Node& row = ui::panel(card, "道具" + std::to_string(i), {30, 260.0f + 200 * i, 940, 180},
                                    ui::palette::kPanelLight);
        growth_ui::徽章(row, {20, 25, 130, 130}, d.名称);
        // The meat row shows both what the player holds and what one use costs.
        const bool meat = i == 0;
        // The meat row's name is cut to 160 wide, as its held amount starts at 170 + 160 = 330.
        文字(row, "名称", {170, 16, meat ? 160.0f : 420.0f, 64}, d.名称, 40, ui::palette::kGold);
        文字(row, "说明", {170, 90, 470, 60}, d.说明, 28, ui::palette::kTextDim);
        *d.数量 = meat ? &文字(row, "数量", {330, 16, 290, 64}, {}, 30)
                       : &文字(row, "数量", {600, 10, 320, 64}, {}, 30, ui::palette::kText, Align::Right);
        if (meat)
            g.需要的兽肉 =
                &文字(row, "需要的兽肉", {600, 10, 320, 64}, {}, 30, ui::palette::kText, Align::Right);
        void (shengji::*op)() = d.操作;
        plat::Node& use = ui::button(
            row, d.按钮, {660, 84, 260, 80}, "使用", [&s, op] { (s.*op)(); }, ui::palette::kButton, 36);
        持续按钮::绑定(use, [&s, op] { (s.*op)(); });
    }
    文字(card, "说明", {30, 1280, 940, 60}, "长按使用按钮可连续使用", 30, ui::palette::kTextDim,
         Align::Center);
    // Hidden until the toolbar button opens it.
    sheet.setActive(false);
}

void 成长道具::update(float) {
    // A frame without an update means the upgrade panel was closed meanwhile: the sheet closes with it
    // instead of greeting the next hero.
    const int64_t frame = engine().loop().frames();
    // Zero means there was no earlier update, so the first one after opening passes. After an
    // update at frame 100, frame 101 goes on, while frame 150 closes the sheet.
    if (上一帧_ != 0 && frame - 上一帧_ > 1) {
        上一帧_ = 0;
        关闭();
        return;
    }
    上一帧_ = frame;
    刷新UI();
}

void 成长道具::关闭() {
    // Forgets the last frame, or the time spent closed would count as a gap and shut the sheet on
    // its next opening.
    上一帧_ = 0;
    node().setActive(false);
}

void 成长道具::刷新UI() {
    const 基础& r = *全局数据::数据;
    const int i = 选中的角色::数组下标;
    // With no valid hero the two texts above the rows keep their last content, while the stock
    // counts below are still refreshed.
    if (i >= 0 && size_t(i) < r.角色.size()) {
        const 角色& h = r.角色[size_t(i)];
        当前成长值->setText("成长值:" + 常规数字文本(限制小数点(h.成长值)));
        当前攻击力->setText("攻击力:" + shoushang::数值转换(h.攻击力, 3));
    }
    // Clamped the same way as in 提高成长值, so a negative price is shown as the 0 that is charged.
    // Without an upgrade panel it is 0 as well.
    const int 价格 = shengji::instance ? std::max(0, shengji::instance->需要的兽肉) : 0;
    兽肉数量->setText("拥有:" + shoushang::数值转换(r.兽肉, 2));
    需要的兽肉->setText("消耗:" + 数字文本(价格));
    潜力丹->setText("拥有:" + 数字文本(r.潜力丹));
    中级潜力丹->setText("拥有:" + 数字文本(r.中级潜力丹));
    高级潜力丹->setText("拥有:" + 数字文本(r.高级潜力丹));
    攻击丹->setText("拥有:" + 数字文本(r.攻击丹));
}

}  // namespace game
