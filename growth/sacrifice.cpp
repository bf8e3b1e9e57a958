/*
 * Lets a player trade one hero's attack-speed experience for the same amount of 清源之气. The panel is
 * built once with its buttons bound to the component. Each sacrifice looks the hero up again by
 * roster index, checks the balance, moves the amount within the global record, shows a tip and
 * rewrites the experience line.
 */
#include "growth/sacrifice.h"

#include <string>

#include "battle/number_format.h"
#include "growth/growth_items.h"
#include "growth/growth_ui.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "platform/ui.h"
#include "state/record.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;

constexpr float kTipSeconds = 1;
constexpr int k一千 = 1000;

plat::Text& 文字(plat::Node& parent, const char* name, plat::Rect r, std::string text = {}, int size = 38,
                 plat::Color color = ui::palette::kText, Align align = Align::Left) {
    return growth_ui::文字(parent, name, r, std::move(text), size, color, align);
}

// Null for an index outside the roster, including the default -1: with three heroes only 0 to 2
// resolve. The pointer refers to the roster's own element, so callers look it up per call instead
// of keeping it.
角色* 英雄(int i) {
    基础& r = *全局数据::数据;
    return i >= 0 && size_t(i) < r.角色.size() ? &r.角色[size_t(i)] : nullptr;
}

}  // namespace

祭献经验& 祭献经验::创建(plat::Node& parent, int 角色下标) {
    plat::Node& root = ui::modal(parent, "祭献经验");
    祭献经验& p = root.addComponent<祭献经验>();
    p.角色下标 = 角色下标;
    plat::Node& card = ui::panel(root, "面板", {110, 520, 860, 900}, growth_ui::k卡片);
    ui::panel(card, "标题栏", {0, 0, 860, 110}, ui::palette::kPanelLight);
    文字(card, "标题", {0, 10, 860, 90}, "祭献经验", 50, ui::palette::kGold, Align::Center);
    ui::button(
        card, "退出", {720, 22, 120, 66}, "关闭", [&p] { p.退出(); }, ui::palette::kDanger, 30);

    plat::Node& body = ui::panel(card, "属性", {40, 140, 780, 460}, ui::palette::kPanelLight);
    p.角色名 = &文字(body, "角色名", {40, 20, 700, 76}, {}, 40, ui::palette::kGold);
    p.等级 = &文字(body, "等级", {40, 106, 700, 76});
    p.成长值 = &文字(body, "成长值", {40, 192, 700, 76});
    p.攻击速度 = &文字(body, "攻击速度", {40, 278, 700, 76});
    p.可用攻速经验 = &文字(body, "可用攻速经验", {40, 364, 700, 76}, {}, 38, ui::palette::kGold);
    文字(card, "说明", {40, 620, 780, 70}, "祭献攻速经验可获得等量清源之气", 30, ui::palette::kTextDim,
         Align::Center);
    ui::button(
        card, "祭献一千经验", {40, 720, 370, 120}, "祭献1000", [&p] { p.祭献一千经验(); },
        ui::palette::kButton, 40);
    ui::button(
        card, "祭献全部经验", {450, 720, 370, 120}, "全部祭献", [&p] { p.祭献全部经验(); },
        ui::palette::kDanger, 40);

    // An index that matches no hero still opens the panel, with the hero lines left blank. Only
    // the experience line is rewritten later, since a sacrifice changes none of the other figures.
    if (const 角色* h = 英雄(角色下标)) {
        p.角色名->setText("角色名:" + h->名字.value_or(""));
        p.等级->setText("等级:" + std::to_string(h->等级));
        p.成长值->setText("成长值:" + plat::formatFixed(h->成长值, 2));
        p.攻击速度->setText("攻击速度:" + plat::formatFixed(h->攻击速度, 2));
        p.显示经验();
    }
    return p;
}

void 祭献经验::显示经验() {
    if (const 角色* h = 英雄(角色下标)) 可用攻速经验->setText("可用攻速经验:" + 数字文本(h->攻击速度经验));
}

void 祭献经验::祭献一千经验() {
    角色* h = 英雄(角色下标);
    if (!h) return;
    // Checked before either balance moves, so a refusal changes nothing: 999 is refused, while
    // exactly 1000 passes and leaves 0.
    if (h->攻击速度经验 < k一千) {
        成长提示("角色经验不足，祭献失败！", kTipSeconds);
        return;
    }
    h->攻击速度经验 -= k一千;
    全局数据::数据->清源之气 += k一千;
    成长提示("成功祭献1000攻速经验", kTipSeconds);
    显示经验();
}

void 祭献经验::祭献全部经验() {
    角色* h = 英雄(角色下标);
    if (!h) return;
    if (h->攻击速度经验 < 1) {
        成长提示("角色经验不足一点，献祭失败！", kTipSeconds);
        return;
    }
    // Taken before the reset because the credit and the tip both need it: 2350 experience becomes
    // 0 and adds 2350.
    const int n = h->攻击速度经验;
    h->攻击速度经验 = 0;
    全局数据::数据->清源之气 += n;
    成长提示("成功祭献" + 数字文本(n) + "攻速经验", kTipSeconds);
    显示经验();
}

void 祭献经验::退出() {
    node().destroy();
}

}  // namespace game
