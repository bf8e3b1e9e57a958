// The trial battle's screen on the portrait canvas: the stage and its clock at the top, the boss with
// its vulnerability and health bar, the run's bonuses and drops, the six chaos-qi pools, the pause and
// party buttons; the reward choice, the end panel and the party panel cover it when they open.
#include <functional>
#include <string>

#include "battle/hit_reaction.h"
#include "battle/number_format.h"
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
using 历战内部::整数文本;
using 历战内部::文本;

constexpr plat::Color kBarBack{60, 20, 24, 255};
constexpr plat::Color kBarFill{214, 48, 48, 255};
constexpr plat::Color kCard{36, 44, 74, 240};
constexpr plat::Color kDialog{30, 34, 58, 252};
constexpr plat::Color kBackdropTint{176, 150, 226, 255};
constexpr plat::Color kReward{120, 84, 196, 255};
constexpr plat::Color kPool{255, 190, 120, 255};

constexpr const char* k混沌之气名称[6] = {"凡品混沌之气", "灵品混沌之气", "圣品混沌之气",
                                          "仙品混沌之气", "神品混沌之气", "混沌之气"};

// A button whose caption is a field of its own: a filled rectangle bound to `onClick`, the caption
// node named `captionName` inside it.
plat::Text& 按钮(plat::Node& parent, std::string name, plat::Rect r, std::string captionName,
                 std::string caption, std::function<void()> onClick, plat::Color color, int size) {
    plat::Node& b = ui::panel(parent, std::move(name), r, color);
    b.addButton().onClick(std::move(onClick));
    return 文本(b, std::move(captionName), {0, 0, r.w, r.h}, std::move(caption), size, Align::Center);
}

std::string 百分比(double fraction) {
    return plat::formatGeneral(fraction * 100) + "%";
}

// One party member's sub-panel of the party panel.
plat::Node& 队员面板(plat::Node& parent, int k) {
    plat::Node& card =
        ui::panel(parent, "角色组件" + std::to_string(k), {20, 110 + 346.0f * float(k), 1000, 336}, kCard);
    文本(card, "角色名", {24, 8, 500, 48}, "", 34, Align::Left, ui::palette::kGold);
    文本(card, "等级", {540, 8, 440, 48}, "", 30, Align::Left);
    文本(card, "成长值", {24, 58, 300, 40}, "", 28, Align::Left);
    文本(card, "攻击力", {324, 58, 360, 40}, "", 28, Align::Left);
    文本(card, "攻击速度", {684, 58, 300, 40}, "", 28, Align::Left);
    const char* slots[3] = {"技能一", "技能二", "技能三"};
    for (int s = 0; s < 3; ++s)
        文本(card, slots[s], {24, 102 + 78.0f * float(s), 956, 76}, "", 28, Align::Left,
             ui::palette::kTextDim);
    return card;
}

}  // namespace

void LiZhan::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板, [](plat::Node& parent) -> plat::Node& { return 创建(parent).node(); });
    engine.registerTemplate(k伤害文本模板, [](plat::Node& parent) -> plat::Node& {
        plat::Node& n = ui::label(parent, "伤害数字", {0, 0, 420, 70}, "", 44, 颜色::红色);
        n.addComponent<TxTshanghaixianshi>();
        return n;
    });
}

LiZhan& LiZhan::创建(plat::Node& parent) {
    plat::Node& root = ui::panel(parent, k模板, {0, 0, 1080, 1920}, kBackdropTint, "beijing/zhujiemian");
    LiZhan& z = root.addComponent<LiZhan>();

    // Top bar: leave, the stage, and the stage clock.
    plat::Node& top = ui::panel(root, "顶栏", {0, 0, 1080, 136}, ui::palette::kPanel);
    ui::button(
        top, "退出副本", {24, 24, 200, 88}, "退出副本", [&z] { z.退出副本(); }, ui::palette::kDanger, 34);
    z.当前关卡文本 =
        &文本(top, "当前关卡文本", {240, 12, 600, 112}, "", 56, Align::Center, ui::palette::kGold);
    plat::Node& clock = ui::panel(top, "计时", {856, 12, 200, 112}, ui::palette::kPanelLight);
    文本(clock, "剩余时间标签", {0, 2, 200, 40}, "剩余时间", 28, Align::Center, ui::palette::kTextDim);
    z.BOSS剩余时间文本 =
        &文本(clock, "BOSS剩余时间文本", {0, 40, 200, 70}, "", 56, Align::Center, {255, 120, 96, 255});

    // The boss, its vulnerability and its health.
    plat::Node& boss = ui::picture(root, "BOSS图像", {290, 160, 500, 500}, "guaiwu/creature_1");
    z.BOSS图像 = boss.image();
    z.角色受伤 = &boss;
    z.BOSS易伤层数文本 = &文本(root, "BOSS易伤层数文本", {60, 664, 960, 50}, "", 34, Align::Center);
    ui::panel(root, "血条底", {90, 724, 900, 64}, kBarBack);
    z.血条 = ui::panel(root, "血条", {90, 724, 900, 64}, kBarFill).image();
    // The rules read a slider; the player sees the drawn fill, since a slider's handle would invite
    // dragging the boss's health.
    plat::Node& bar = ui::box(root, "血量百分比", {90, 724, 900, 64});
    plat::DisplayGroup& hidden = bar.addDisplayGroup();
    hidden.setAlpha(0);
    hidden.setInteractable(false);
    hidden.setBlocksInput(false);
    z.血量百分比 = &bar.addSlider();
    z.血量百分比->setValueWithoutNotify(1);
    z.BOSS血量文本 = &文本(root, "BOSS血量文本", {90, 724, 900, 64}, "", 30, Align::Center);

    // The run's bonuses on the left, its drops and time limit on the right.
    plat::Node& stats = ui::panel(root, "副本属性", {20, 808, 1040, 336}, ui::palette::kPanel);
    plat::Ref<plat::Text>* left[6] = {&z.攻击力加成文本,   &z.伤害加成文本,     &z.攻击伤害加成文本,
                                      &z.点击伤害加成文本, &z.灵气获得加成文本, &z.攻击速度加成文本};
    const char* leftNames[6] = {"攻击力加成文本",   "伤害加成文本",     "攻击伤害加成文本",
                                "点击伤害加成文本", "灵气获得加成文本", "攻击速度加成文本"};
    for (int i = 0; i < 6; ++i)
        *left[i] = &文本(stats, leftNames[i], {24, 12 + 52.0f * float(i), 480, 50}, "", 30, Align::Left);
    plat::Ref<plat::Text>* right[5] = {&z.清源之气掉落数量文本, &z.清源之气累计掉落数量文本,
                                       &z.技能丹掉落概率文本, &z.技能丹累计掉落文本, &z.BOSS时间限制文本};
    const char* rightNames[5] = {"清源之气掉落数量文本", "清源之气累计掉落数量文本", "技能丹掉落概率文本",
                                 "技能丹累计掉落文本", "BOSS时间限制文本"};
    for (int i = 0; i < 5; ++i)
        *right[i] = &文本(stats, rightNames[i], {520, 12 + 52.0f * float(i), 500, 50}, "", 30, Align::Left,
                          i == 1 || i == 3 ? ui::palette::kGold : ui::palette::kText);

    // The six pools, three to a row.
    plat::Node& pools = ui::panel(root, "混沌之气", {20, 1160, 1040, 296}, ui::palette::kPanel);
    for (int i = 0; i < 6; ++i) {
        const float x = 16 + 340.0f * float(i % 3), y = 12 + 142.0f * float(i / 3);
        plat::Node& cell = ui::panel(pools, std::string("池") + std::to_string(i), {x, y, 328, 130}, kCard);
        文本(cell, "名称", {0, 8, 328, 44}, k混沌之气名称[i], 28, Align::Center, ui::palette::kTextDim);
        z.混沌之气文本[size_t(i)] = &文本(cell, std::string(k混沌之气名称[i]) + "文本", {0, 56, 328, 64}, "",
                                          40, Align::Center, kPool);
    }

    // Below the band of the shared tip line, which sits over the screens.
    z.暂停开始文本 = &按钮(
        root, "停止战斗", {40, 1624, 480, 120}, "暂停开始文本", "暂停战斗", [&z] { z.停止战斗(); },
        ui::palette::kButton, 42);
    ui::button(
        root, "显示角色属性", {560, 1624, 480, 120}, "角色属性", [&z] { z.显示角色属性(); },
        ui::palette::kButtonAlt, 42);

    // Floating numbers rise from around the anchor; their layer never takes a touch.
    plat::Node& hits = ui::box(root, "伤害显示", {0, 0, 1080, 1920});
    plat::DisplayGroup& passThrough = hits.addDisplayGroup();
    passThrough.setBlocksInput(false);
    passThrough.setInteractable(false);
    // Left of the boss's centre, so that the drawn range [x/2, 2x − 50] keeps every number on the canvas.
    z.BOSS图片组件 = &ui::box(hits, "BOSS图片组件", {450, 520, 0, 0});

    // The reward choice.
    plat::Node& reward = ui::modal(root, "奖励组件");
    plat::Node& rewardPanel = ui::panel(reward, "奖励面板", {90, 500, 900, 860}, kDialog);
    文本(rewardPanel, "标题", {0, 24, 900, 80}, "请选择一项奖励", 48, Align::Center, ui::palette::kGold);
    for (int b = 0; b < 3; ++b) {
        z.奖励按钮文本[size_t(b)] = &按钮(
            rewardPanel, "奖励获得" + std::to_string(b + 1), {90, 140 + 230.0f * float(b), 720, 200},
            "奖励文本", "", [&z, b] { z.奖励获得(b + 1); }, kReward, 44);
    }
    reward.setActive(false);
    z.奖励组件 = &reward;

    // The end of the run: the totals and the way out.
    plat::Node& end = ui::modal(root, "结束组件");
    plat::Node& endPanel = ui::panel(end, "结束面板", {90, 600, 900, 640}, kDialog);
    文本(endPanel, "标题", {0, 32, 900, 90}, "挑战结束", 56, Align::Center, ui::palette::kGold);
    z.战斗结束累计获得文本 =
        &文本(endPanel, "战斗结束累计获得文本", {60, 150, 780, 240}, "", 40, Align::Center);
    ui::button(
        endPanel, "退出副本", {250, 460, 400, 120}, "退出副本", [&z] { z.退出副本(); }, ui::palette::kButton,
        42);
    end.setActive(false);
    z.结束组件 = &end;

    // The party panel.
    plat::Node& party = ui::modal(root, "角色属性组件");
    plat::Node& partyPanel = ui::panel(party, "角色属性面板", {20, 40, 1040, 1850}, kDialog);
    文本(partyPanel, "标题", {24, 16, 700, 80}, "队伍属性", 48, Align::Left, ui::palette::kGold);
    ui::button(
        partyPanel, "关闭角色属性", {816, 16, 200, 80}, "关闭", [&z] { z.关闭角色属性(); },
        ui::palette::kDanger, 36);
    for (int k = 0; k < 5; ++k) z.角色组件[size_t(k)] = &队员面板(partyPanel, k);
    party.setActive(false);
    z.角色属性组件 = &party;
    return z;
}

void LiZhan::更新UI() {
    const auto pools = 历战内部::池();
    for (size_t i = 0; i < pools.size(); ++i)
        if (混沌之气文本[i]) 混沌之气文本[i]->setText(数值转换(*pools[i], 2));
    if (攻击力加成文本) 攻击力加成文本->setText("攻击力加成:" + 常规数字文本(攻击力加成));
    if (伤害加成文本) 伤害加成文本->setText("伤害加成:" + 百分比(伤害加成));
    if (攻击伤害加成文本) 攻击伤害加成文本->setText("攻击伤害加成:" + 百分比(攻击伤害加成));
    if (点击伤害加成文本) 点击伤害加成文本->setText("点击伤害加成:" + 百分比(点击伤害加成));
    if (灵气获得加成文本) 灵气获得加成文本->setText("灵气获得加成:" + 百分比(灵气获得加成));
    if (攻击速度加成文本) 攻击速度加成文本->setText("攻击速度加成:" + 常规数字文本(攻击速度加成) + "%");
    const double now = 历战副本::BOSS当前血量, full = 历战副本::BOSS最大血量;
    if (BOSS血量文本) BOSS血量文本->setText(常规数字条(now, full));
    const float share = full > 0 ? float(now / full) : 0.0f;
    if (血量百分比) 血量百分比->setValueWithoutNotify(share);
    if (血条) 血条->setFill(share < 0 ? 0.0f : (share > 1 ? 1.0f : share));
    if (BOSS易伤层数文本) BOSS易伤层数文本->setText("易伤层数:" + 数值转换(历战副本::BOSS易伤, 2));
    if (BOSS剩余时间文本) BOSS剩余时间文本->setText(整数文本(BOSS剩余时间));
    if (清源之气掉落数量文本)
        清源之气掉落数量文本->setText("副本清源之气掉落数量:" + 数字文本(清源之气掉落数量));
    if (清源之气累计掉落数量文本)
        清源之气累计掉落数量文本->setText("当前清源之气累计掉落:" + 数字文本(清源之气累计掉落数量));
    if (技能丹掉落概率文本)
        技能丹掉落概率文本->setText("副本技能丹掉落概率:" + std::to_string(技能丹掉落概率) + "%");
    if (技能丹累计掉落文本) 技能丹累计掉落文本->setText("技能丹累计掉落:" + 数字文本(技能丹累计掉落));
    if (BOSS时间限制文本) BOSS时间限制文本->setText("副本BOSS突破时间:" + 整数文本(BOSS突破时间));
    if (当前关卡文本) 当前关卡文本->setText("当前关卡" + std::to_string(当前关卡));
    if (暂停开始文本) 暂停开始文本->setText(是否战斗 ? "暂停战斗" : "开始战斗");
}

void LiZhan::显示角色属性() {
    if (角色属性组件) 角色属性组件->setActive(true);
    const auto& catalogue = 全局技能::技能;
    for (size_t k = 0; k < 角色组件.size(); ++k) {
        plat::Node* card = 角色组件[k];
        if (!card) continue;
        const 角色* h = k < 历战副本::角色.size() ? &历战副本::角色[k] : nullptr;
        // A party of fewer than five (a hero dismissed while the entry panel was open) leaves cards empty.
        card->setActive(h != nullptr);
        if (!h) continue;
        auto put = [card](const char* name, std::string text) {
            if (plat::Node* n = card->find(name); n && n->text()) n->text()->setText(std::move(text));
        };
        put("角色名", "名字:" + h->名字.value_or(""));
        put("等级", "等级:" + std::to_string(h->等级));
        put("成长值", "成长值:" + plat::formatPattern(h->成长值, "#0.00"));
        put("攻击力", "攻击力:" + 整数文本(h->攻击力));
        put("攻击速度",
            "攻击速度:" + plat::formatPattern(历战规则::攻击间隔显示(h->攻击速度, 攻击速度加成), "#0.00"));
        const int slots[3][2] = {
            {h->技能一, h->技能一等级}, {h->技能二, h->技能二等级}, {h->技能三, h->技能三等级}};
        const char* names[3] = {"技能一", "技能二", "技能三"};
        for (int s = 0; s < 3; ++s) {
            const int id = slots[s][0], level = slots[s][1];
            if (!历战规则::有效技能(id) || size_t(id) >= catalogue.size()) {
                put(names[s], s == 0 ? "你好菜啊，连技能都没有。" : "你好菜啊，连技能都没有。。");
                continue;
            }
            const 技能类型& e = catalogue[size_t(id)];
            std::string desc = e.技能描述;
            const std::string factor = plat::formatGeneral(level * 0.1 + 1);
            const std::string key = "技能等级";
            for (size_t at = desc.find(key); at != std::string::npos; at = desc.find(key, at + factor.size()))
                desc.replace(at, key.size(), factor);
            put(names[s], e.技能名称 + "LV" + std::to_string(level) + ":" + desc);
        }
    }
}

}  // namespace game
