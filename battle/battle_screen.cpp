// The battle screen on the portrait canvas: read-outs at the top, the boss as one big tap target, its
// health bar, the reincarnation and damage-tally buttons, the roster rows and the reward dialog.
#include <string>

#include "battle/attribute_bonus.h"
#include "battle/damage_panel.h"
#include "battle/hit_reaction.h"
#include "battle/reward_panel.h"
#include "battle/roster_list.h"
#include "battle/roster_row.h"
#include "battle/zhandou.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "state/registries.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;

constexpr const char* k伤害数字模板 = "伤害数字";
constexpr plat::Color kTransparent{0, 0, 0, 0};
constexpr plat::Color kBarBack{60, 20, 24, 255};
constexpr plat::Color kBarFill{214, 48, 48, 255};
constexpr plat::Color kRow{36, 44, 74, 235};

plat::Text* text(plat::Node& n) {
    return n.text();
}

void 注册伤害数字(plat::Engine& engine) {
    engine.registerTemplate(k伤害数字模板, [](plat::Node& parent) -> plat::Node& {
        // The hit reaction runs it: no component of its own.
        return ui::label(parent, "伤害数字", {0, 0, 420, 70}, "", 46, {255, 236, 120, 255});
    });
}

// One roster row: name and level on the left, attack, interval and growth in the middle, the line
// toggle and the dismissal on the right. The card itself opens the upgrade panel.
void 角色行(plat::Node& list, int index, 角色列表& paging) {
    plat::Node& row = ui::panel(list, "juese" + std::to_string(index), {0, 0, 1040, 角色列表::k行高}, kRow);
    row.addDisplayGroup();
    plat::Node& card = ui::panel(row, "升级", {0, 0, 672, 角色列表::k行高}, kTransparent);
    card.addButton();
    plat::Text* 名称 =
        text(ui::label(row, "名称", {20, 8, 250, 56}, "", 38, ui::palette::kGold, Align::Left));
    plat::Text* 等级 =
        text(ui::label(row, "等级", {20, 66, 250, 46}, "", 30, ui::palette::kTextDim, Align::Left));
    plat::Text* 攻击力 =
        text(ui::label(row, "攻击力", {276, 2, 396, 38}, "", 30, ui::palette::kText, Align::Left));
    plat::Text* 攻击速度 =
        text(ui::label(row, "攻击速度", {276, 40, 396, 38}, "", 30, ui::palette::kText, Align::Left));
    plat::Text* 成长值 =
        text(ui::label(row, "成长值", {276, 78, 396, 38}, "", 30, ui::palette::kText, Align::Left));
    // Side by side, fingertip-sized, with the dismissal set well apart from the line button.
    plat::Node& lineButton =
        ui::button(row, "上下阵按钮", {700, 9, 150, 100}, "", {}, ui::palette::kPanel, 30);
    plat::Text* 上阵 = text(ui::label(lineButton, "上阵", {0, 0, 150, 100}, "", 30));
    plat::Node& sell = ui::button(row, "出售按钮", {890, 9, 140, 100}, "遣散", {}, ui::palette::kDanger, 30);

    juese0& r = row.addComponent<juese0>();
    r.名称 = 名称;
    r.等级 = 等级;
    r.攻击力 = 攻击力;
    r.攻击速度 = 攻击速度;
    r.成长值 = 成长值;
    r.上阵 = 上阵;
    r.升级 = &card;
    r.出售按钮 = &sell;
    r.出售 = sell.button();
    r.上下阵按钮 = lineButton.button();
    paging.行.push_back(&row);
}

}  // namespace

zhandou& zhandou::创建(plat::Node& parent) {
    plat::Engine& engine = parent.engine();
    注册伤害数字(engine);
    shanghaijisuan::注册模板(engine);

    plat::Node& root =
        ui::panel(parent, "zhandou", {0, 0, 1080, 1920}, {255, 255, 255, 255}, "beijing/zhujiemian");
    zhandou& z = root.addComponent<zhandou>();

    // Top bar: gold and diamonds, then the stage and the four battle figures.
    ui::panel(root, "顶栏", {0, 0, 1080, 120}, ui::palette::kPanel);
    ui::picture(root, "金币图标", {24, 24, 72, 72}, "UI/UI_Graphic_Resource_Coins");
    z.jinbibiaoqian =
        text(ui::label(root, "jinbibiaoqian", {110, 20, 440, 80}, "", 42, ui::palette::kGold, Align::Left));
    ui::label(root, "钻石标签", {590, 20, 96, 80}, "钻石", 34, ui::palette::kTextDim, Align::Left);
    z.钻石显示文本 =
        text(ui::label(root, "钻石显示文本", {686, 20, 230, 80}, "", 42, ui::palette::kText, Align::Left));
    z.guankabiaoqian =
        text(ui::label(root, "guankabiaoqian", {0, 128, 1080, 80}, "", 52, ui::palette::kGold));
    z.金币减免文本 =
        text(ui::label(root, "金币减免文本", {30, 212, 510, 56}, "", 32, ui::palette::kText, Align::Left));
    z.伤害减免文本 =
        text(ui::label(root, "伤害减免文本", {560, 212, 500, 56}, "", 32, ui::palette::kText, Align::Left));
    z.BOSS减伤文本 =
        text(ui::label(root, "BOSS减伤文本", {30, 270, 510, 56}, "", 32, ui::palette::kText, Align::Left));
    z.BOSS易伤文本 =
        text(ui::label(root, "BOSS易伤文本", {560, 270, 500, 56}, "", 32, ui::palette::kText, Align::Left));

    // The whole boss area is the tap target.
    // Between the side menu's columns, a finger's gap from them.
    plat::Node& tap = ui::panel(root, "dianji", {344, 336, 392, 392}, kTransparent);
    tap.addButton().onClick([&z] { z.dianji(); });
    plat::Node& boss = ui::picture(tap, "BOSS图像", {0, 0, 392, 392}, "guaiwu/creature_1");
    z.BOSS图像 = boss.image();
    z.角色受伤 = &boss;

    // Floating numbers rise from around the boss's centre; their layer never takes a tap.
    plat::Node& hits = ui::box(root, "伤害显示", {0, 0, 1080, 1920});
    hits.addDisplayGroup().setBlocksInput(false);
    hits.displayGroup()->setInteractable(false);
    plat::Node& reaction = ui::box(root, "shoushang", {540, 532, 0, 0});
    shoushang& s = reaction.addComponent<shoushang>();
    s.角色受伤 = &boss;
    s.伤害显示预制体 = k伤害数字模板;
    s.伤害显示父组件 = &hits;

    // Health bar with the health as text over it.
    // The bar is drawn as a fill; the slider the rules read keeps the same share out of sight, since a
    // slider's handle would invite dragging the boss's health.
    ui::panel(root, "血条底", {190, 730, 700, 58}, kBarBack);
    z.血条 = ui::panel(root, "血条", {190, 730, 700, 58}, kBarFill).image();
    plat::Node& bar = ui::box(root, "血量百分比", {190, 730, 700, 58});
    plat::DisplayGroup& hidden = bar.addDisplayGroup();
    hidden.setAlpha(0);
    hidden.setInteractable(false);
    hidden.setBlocksInput(false);
    z.血量百分比 = &bar.addSlider();
    z.血量百分比->setValueWithoutNotify(1);
    z.血条显示 = text(ui::label(root, "血条显示", {190, 730, 700, 58}, "", 30));
    z.血量显示 = text(ui::label(root, "血量显示", {190, 730, 700, 58}, "", 34));

    plat::Node& again = ui::button(
        root, "轮回按钮", {20, 906, 220, 100}, "轮回",
        [] {
            if (zhandou::轮回点击) zhandou::轮回点击();
        },
        ui::palette::kDanger, 36);
    again.setActive(false);
    z.轮回按钮 = &again;
    ui::button(
        root, "载入伤害计算面板", {816, 906, 244, 100}, "伤害统计",
        [&parent] {
            // A feature panel of the main background, above everything there; one at a time.
            for (auto& ch : parent.children())
                if (ch->name() == "shanghaijisuan" && !ch->destroyed()) return;
            parent.engine().instantiate(shanghaijisuan::k模板, parent);
        },
        ui::palette::kButtonAlt, 36);

    // The bonus component sums equipment once a second.
    ui::box(root, "属性加成", {0, 0, 0, 0}).addComponent<属性加成>();

    // Roster rows, a page at a time, with the page buttons in the title line.
    plat::Node& list = ui::panel(root, "角色列表", {20, 1052, 1040, 734}, ui::palette::kPanel);
    角色列表& paging = list.addComponent<角色列表>();
    ui::label(list, "标题", {20, 7, 400, 96}, "出战角色", 34, ui::palette::kGold, Align::Left);
    for (int i = 0; i < juese0::k行数; ++i) 角色行(list, i, paging);
    // Along the rows' right edge and without width: swipes move it, nothing draws it.
    paging.翻页条 = &ui::box(list, "翻页条", {1040, 角色列表::k首行, 0, 角色列表::k每页 * 角色列表::k行距})
                         .addScrollbar();
    ui::button(
        list, "上一页", {440, 7, 190, 96}, "上一页", [&paging] { paging.上一页(); }, ui::palette::kButtonAlt,
        32);
    paging.页码 = text(ui::label(list, "页码", {630, 7, 190, 96}, "", 32, ui::palette::kText));
    ui::button(
        list, "下一页", {820, 7, 200, 96}, "下一页", [&paging] { paging.下一页(); }, ui::palette::kButtonAlt,
        32);

    // Beside the battle screen rather than in it, so that it can come above the main screen's buttons
    // without moving the battle screen over the panels the player has open.
    z.轮回界面 = &功能性提示::创建(parent, root);
    return z;
}

}  // namespace game
