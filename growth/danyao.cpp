/*
 * Shows the pill counts and spends the four pills that act on all heroes. The page is built when
 * its template is instantiated and destroyed when closed, so it keeps no state between openings.
 * Each use takes one pill from the shared record, hands the roster to the effect functions, shows
 * a tip and refreshes the counts. The timer catches counts that change elsewhere while the page is
 * open.
 */
#include "growth/danyao.h"

#include <string>

#include "battle/number_format.h"
#include "growth/growth_items.h"
#include "growth/growth_ui.h"
#include "growth/hold_repeat.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "state/record.h"

namespace game {

namespace {

namespace ui = plat::ui;
using growth_ui::文字;
using plat::Align;

constexpr float kTipSeconds = 2;
constexpr double kRefreshSeconds = 0.5;

}  // namespace

danyao& danyao::创建(plat::Node& parent) {
    plat::Node& root = ui::modal(parent, k模板);
    danyao& p = root.addComponent<danyao>();
    plat::Node& card = ui::panel(root, "面板", {40, 140, 1000, 1640}, growth_ui::k卡片);
    ui::panel(card, "标题栏", {0, 0, 1000, 110}, ui::palette::kPanelLight);
    文字(card, "标题", {0, 10, 1000, 90}, "丹药", 50, ui::palette::kGold, Align::Center);
    ui::button(
        card, "退出按钮", {860, 22, 120, 66}, "关闭", [&p] { p.退出按钮(); }, ui::palette::kDanger, 30);

    // Pairs a pill's name with the address of the label reference the loop fills. Another pill
    // needs a row here, a higher loop bound and its own line in UI刷新.
    struct 格子 {
        const char* 名称;
        plat::Ref<plat::Text>* 数量;
    };
    // clang-format off
    const 格子 cells[] = {
        {"潜力丹", &p.潜力丹},         {"中级潜力丹", &p.中级潜力丹},
        {"高级潜力丹", &p.高级潜力丹}, {"超级潜力丹", &p.超级潜力丹},
        {"顶级潜力丹", &p.顶级潜力丹}, {"疾风丹", &p.疾风丹},
        {"中级疾风丹", &p.中级疾风丹}, {"高级疾风丹", &p.高级疾风丹},
        {"技能丹", &p.技能丹},         {"攻击丹", &p.攻击丹},
    };
    // clang-format on
    for (int i = 0; i < 10; ++i) {
        // Two cells to a row: index 7 goes to column 1 of row 3, at x 505, y 496. The fifth row
        // ends at 728, above the heading at 760.
        const 格子& c = cells[i];
        plat::Node& cell =
            ui::panel(card, "格" + std::to_string(i),
                      {30.0f + 475 * (i % 2), 130.0f + 122 * (i / 2), 465, 110}, ui::palette::kPanelLight);
        growth_ui::徽章(cell, {10, 10, 90, 90}, c.名称);
        文字(cell, "名称", {110, 8, 220, 94}, c.名称, 34);
        *c.数量 = &文字(cell, c.名称, {330, 8, 120, 94}, {}, 36, ui::palette::kGold, Align::Right);
    }

    文字(card, "全体使用", {30, 760, 940, 60}, "全体使用（对所有英雄生效）", 34, ui::palette::kGold);
    struct 全体行 {
        const char* 名称;
        const char* 说明;
        const char* 按钮;
        void (danyao::*操作)();
    };
    // clang-format off
    const 全体行 rows[] = {
        {"中级疾风丹", "全体英雄获得100攻速经验", "使用中级疾风丹", &danyao::使用中级疾风丹},
        {"高级疾风丹", "全体英雄获得1000攻速经验", "使用高级疾风丹", &danyao::使用高级疾风丹},
        {"超级潜力丹", "全体英雄获得50成长值", "使用超级潜力丹", &danyao::使用超级潜力丹},
        {"顶级潜力丹", "全体英雄获得100成长值", "使用顶级潜力丹", &danyao::使用顶级潜力丹},
    };
    // clang-format on
    for (int i = 0; i < 4; ++i) {
        const 全体行& d = rows[i];
        plat::Node& row = ui::panel(card, "全体" + std::to_string(i), {30, 830.0f + 170 * i, 940, 150},
                                    ui::palette::kPanelLight);
        growth_ui::徽章(row, {20, 15, 120, 120}, d.名称);
        文字(row, "名称", {160, 12, 460, 64}, d.名称, 38, ui::palette::kGold);
        文字(row, "说明", {160, 80, 480, 56}, d.说明, 28, ui::palette::kTextDim);
        // Copied for the handlers, which outlive the local table of rows.
        void (danyao::*op)() = d.操作;
        plat::Node& use = ui::button(
            row, d.按钮, {660, 35, 260, 80}, "使用", [&p, op] { (p.*op)(); }, ui::palette::kButton, 36);
        // Holding makes the same call as a click, so each repetition tests the count again and
        // pays one pill.
        持续按钮::绑定(use, [&p, op] { (p.*op)(); });
    }
    文字(card, "说明", {30, 1530, 940, 60}, "长按使用按钮可连续使用", 30, ui::palette::kTextDim,
         Align::Center);
    // UI刷新 writes to all ten labels without a check, so it can run only after they are bound. The
    // call here fills them at once, as the timer first fires half a second after start.
    p.UI刷新();
    return p;
}

void danyao::注册模板(plat::Engine& engine) {
    // The main background opens the page by this name, so the registration must come before the
    // first instantiate. The factory returns the node, not the component.
    engine.registerTemplate(k模板,
                            [](plat::Node& parent) -> plat::Node& { return danyao::创建(parent).node(); });
}

void danyao::start() {
    // The id is kept so that 退出按钮 can cancel the timer.
    刷新计时_ = repeat(kRefreshSeconds, kRefreshSeconds, [this] { UI刷新(); });
}

void danyao::UI刷新() {
    const 基础& r = *全局数据::数据;
    潜力丹->setText(数字文本(r.潜力丹));
    中级潜力丹->setText(数字文本(r.中级潜力丹));
    高级潜力丹->setText(数字文本(r.高级潜力丹));
    超级潜力丹->setText(数字文本(r.超级潜力丹));
    顶级潜力丹->setText(数字文本(r.顶级潜力丹));
    疾风丹->setText(数字文本(r.疾风丹));
    中级疾风丹->setText(数字文本(r.中级疾风丹));
    高级疾风丹->setText(数字文本(r.高级疾风丹));
    技能丹->setText(数字文本(r.技能丹));
    攻击丹->setText(数字文本(r.攻击丹));
}

void danyao::使用中级疾风丹() {
    基础& r = *全局数据::数据;
    // Tested before the pill is taken, so a count of 1 goes to 0 and the next use is refused
    // without going negative. The refresh below runs on both paths.
    if (r.中级疾风丹 >= 1) {
        r.中级疾风丹 -= 1;
        全体增加攻速经验(r, 100);
        成长提示("中级疾风丹使用成功！全体获得100攻速经验!", kTipSeconds);
    } else {
        成长提示("中级疾风丹不足，使用失败！(炼丹获得)", kTipSeconds);
    }
    UI刷新();
}

void danyao::使用高级疾风丹() {
    基础& r = *全局数据::数据;
    if (r.高级疾风丹 >= 1) {
        r.高级疾风丹 -= 1;
        // Ten times the experience of the middle pill; a hero close to the int limit stops there
        // instead of wrapping.
        全体增加攻速经验(r, 1000);
        成长提示("高级疾风丹使用成功！全体获得1000攻速经验!", kTipSeconds);
    } else {
        成长提示("高级疾风丹不足，使用失败！(炼丹获得)", kTipSeconds);
    }
    UI刷新();
}

void danyao::使用超级潜力丹() {
    基础& r = *全局数据::数据;
    if (r.超级潜力丹 >= 1) {
        r.超级潜力丹 -= 1;
        // Adds to the growth value only, with no attack gained along with it.
        全体增加成长(r, 50);
        成长提示("超级潜力丹使用成功！全体获得50成长值!", kTipSeconds);
    } else {
        成长提示("超级潜力丹不足，使用失败！(炼丹获得)", kTipSeconds);
    }
    UI刷新();
}

void danyao::使用顶级潜力丹() {
    基础& r = *全局数据::数据;
    if (r.顶级潜力丹 >= 1) {
        r.顶级潜力丹 -= 1;
        // The same effect at twice the strength, still for a single pill.
        全体增加成长(r, 100);
        成长提示("顶级潜力丹使用成功！全体获得100成长值!", kTipSeconds);
    } else {
        成长提示("顶级潜力丹不足，使用失败！(炼丹获得)", kTipSeconds);
    }
    UI刷新();
}

void danyao::退出按钮() {
    // Cancelled before the node is given up, so that no refresh is left waiting for a page that is
    // going away.
    cancel(刷新计时_);
    node().destroy();
}

}  // namespace game
