/*
 * Runs one automatic battle between the dream hero and one enemy, from building the screen to
 * showing the result page. Starting a fight fills the two fighters, applies passive skills and
 * treasures while the running flag is still off, then starts a one-second effect timer and a
 * faster display timer. Fixed steps fill each side's attack counter, and each attack runs the
 * attacker's skills, the basic blow and the defender's reactions. Hits meet in one damage routine,
 * which ignores them unless the flag is on and is where a fight is won or lost. A victory hands
 * over to its page after a short delay, a defeat at once.
 */
#include "dream/fight.h"

#include <algorithm>
#include <cmath>

#include "battle/hit_reaction.h"
#include "dream/fuben.h"
#include "dream/screen_util.h"
#include "dream/victory.h"
#include "platform/engine.h"
#include "platform/gcc_warnings.h"
#include "platform/log.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "state/registries.h"

namespace game {

namespace {

using namespace dream_ui;

// Percentages are fractions: an attack of 100 with a bonus of 0.5 gives 150. 攻击增幅 is left out
// here; only the two basic blows multiply by it.
double 攻击力加成(const 副本角色& X) {
    return X.攻击力 * (1 + X.增加攻击力百分比);
}

// Half of the speed bonus counts: 4 with a bonus of 0.2 gives 3.6. From a bonus of 2 upward the
// result is zero or negative, which is why fixedUpdate puts a floor of 0.1 under it.
double 攻击间隔(const 副本角色& X) {
    return X.攻击速度 * (1 - 0.5 * X.增加攻击速度百分比);
}

// The fill takes the value read back from the slider when there is one, so bar and slider show the
// same share. Setting without notify keeps the slider's listeners from running on each refresh.
void 显示比例(plat::Slider* 值, plat::Image* 填充, float v) {
    if (值) 值->setValueWithoutNotify(v);
    if (填充) 填充->setFill(值 ? 值->value() : v);
}

}  // namespace

double 实际伤害(const 副本角色& X, double v) {
    // No damage at all from an attack of 0 or less; defence below 0 would turn the hit into a heal or
    // divide by zero.
    if (!(v > 0)) return 0;
    const double d = std::max(0.0, X.防御力 * (1 + X.增加防御力百分比));
    // Defence works as a ratio, not a subtraction: 100 against a defence of 100 lands 50, against
    // 300 it lands 25. As v is above 0 and d is at least 0, the divisor stays positive.
    const double w = v * v / (d + v);
    // The cap of 0.9 leaves at least a tenth of the hit however much reduction has piled up. With
    // 0.2, a hit of 50 becomes 40.
    return w - std::min(X.减伤百分比, 0.9) * w;
}

// Builds an enemy from its type name, the stage B and the total T. Life, attack and defence grow
// with B times T, while a higher B lowers both ends of the interval range, so later enemies strike
// faster. An unknown type name keeps the default stats and gets no skills.
副本角色 生成敌人(plat::Random& random, const std::string& 怪物类型, int B, int T) {
    副本角色 e;
    int skills = 0;
    const double bt = double(B) * double(T);
    // Upper end of the attack interval, shared by the three types: 3.5 at B = 1. The lower end
    // differs, there 2.7 for 喽啰, 1.8 for 精英 and 1.35 for BOSS.
    const double top = (6 - B) * 0.5 + 1;
    auto stats = [&](double lo, double life, double soul) {
        e.攻击速度 = double(random.range(float(lo), float(top)));
        e.最大生命值 = e.当前生命值 = bt * life;
        e.攻击力 = bt * 10;
        e.防御力 = double((B * T * 10) / 2);
        e.魂力 = double(T) * soul;
    };
    if (怪物类型 == "喽啰") {
        stats((6.4 - B) * 0.5, 100, 10);
        // The number of skill draws depends on the type: with B = 2 and T = 3 it is 3 here, 7 for
        // 精英 and 11 for BOSS.
        skills = T;
    } else if (怪物类型 == "精英") {
        stats((6.4 - B) / 3, 150, 10);
        skills = T + B * B;
    } else if (怪物类型 == "BOSS") {
        stats((6.4 - B) * 0.25, 200, 20);
        skills = T + 2 * B * B;
    }
    e.名字 = 怪物类型;
    e.成长值 = double(T) * 10;
    for (int k = 0; k < skills; ++k) {
        const int type = random.range(1, 5);
        // The row is drawn from the catalogue of the type just drawn, so the two draws must stay
        // in this order. Nothing filters repeats; the same row can be raised several times.
        const int row = random.range(0, int(梦境技能目录(type)->size()));
        e.技能表(type)->加一(row);
    }
    // This index marks the enemy side. 扣除生命值 tells by it whose panel area gets the number and
    // whether a death is a victory or a defeat.
    e.角色下标 = -1;
    e.等级 = T;
    e.攻击速度成长 = 0.1;
    e.攻击增幅 = 1.0;
    return e;
}

// Adds the bonuses of the one-time treasures to h. The mark is cleared on the looked-up row
// itself, not on h, so a later call skips that treasure whichever hero is passed in.
void 应用一次宝物(副本角色& h, const std::vector<int>& 宝物, int 治疗增幅量, bool 记录) {
    for (int position : 宝物) {
        梦境副本宝物类型* row = 梦境宝物行(position);
        if (!row || !row->触发一次) continue;
        switch (row->宝物编号) {
            case 4:
                h.魂力获取加成百分百 += 0.5;
                break;
            case 5:
                h.毒免疫百分比 += 0.5;
                break;
            case 6:
                h.增加生命值百分比 += 1.0;
                break;
            case 7:
                h.增加攻击力百分比 += 0.5;
                break;
            case 8:
                h.增加防御力百分比 += 0.3;
                break;
            case 9:
                h.增加攻击速度百分比 += 0.2;
                break;
            case 10:
                h.治疗加成 += 治疗增幅量;
                break;
            case 11:
                // Set rather than added, unlike the other bonuses here, so it does not stack with
                // a value already present.
                h.攻击增幅 = 1.5;
                break;
            case 12:
                h.减伤百分比 += 0.2;
                break;
            case 15:
                h.战斗结算技能选择次数 += 1;
                break;
            case 16:
                h.战斗结算生成技能数量 += 3;
                break;
            case 17:
                h.攻击减伤百分比 += 0.25;
                break;
            default:
                continue;  // not a one-time treasure: its mark stays
        }
        row->触发一次 = false;
        if (记录) plat::log().info("{}触发了{}", h.名字, row->宝物名称);
    }
}

// ---- screen -----------------------------------------------------------------------------------------

namespace {

// A share drawn as a filled bar. The rules read the slider; it sits out of sight on the bar, since a
// slider's handle would invite dragging a life or a timer.
plat::Node& 条(plat::Node& root, const std::string& name, plat::Rect r, plat::Color back, plat::Color fill,
               plat::Ref<plat::Slider>& 值, plat::Ref<plat::Image>& 填充) {
    plat::Node& bar = ui::panel(root, name, r, back);
    填充 = ui::panel(bar, "填充", {0, 0, r.w, r.h}, fill).image();
    plat::Node& value = ui::box(bar, "数值", {0, 0, r.w, r.h});
    plat::DisplayGroup& hidden = value.addDisplayGroup();
    hidden.setAlpha(0);
    hidden.setInteractable(false);
    hidden.setBlocksInput(false);
    // Hands the slider back through the reference parameter, as 填充 was above; the caller's panel
    // keeps both so that 显示比例 can move them together.
    值 = &value.addSlider();
    值->setRange(0, 1);
    return bar;
}

// One side's read-outs: a bar with the life text on it, the attack timer under it, then the stats.
ZhanDou::面板 建面板(plat::Node& root, const std::string& prefix, float top, plat::Color accent) {
    ZhanDou::面板 p;
    plat::Node& bar = 条(root, prefix + "血条", {90, top, 900, 56}, {60, 20, 30, 255}, {200, 56, 64, 255},
                         p.血条, p.血条填充);
    p.血条->setValueWithoutNotify(1);
    p.生命 = &文本(bar, prefix + "生命文本", {0, 0, 900, 56}, "", 32, plat::Align::Center);
    条(root, prefix + "攻击进度", {90, top + 66, 900, 22}, {30, 30, 60, 255}, accent, p.攻击进度,
       p.攻击进度填充);
    p.攻击进度填充->setFill(0);
    plat::Node& stats = ui::panel(root, prefix + "属性", {60, top + 108, 960, 200}, colour::kPanel);
    p.等级 = &文本(stats, prefix + "等级文本", {24, 12, 300, 40}, "", 30, plat::Align::Left, accent);
    p.攻击力 = &文本(stats, prefix + "攻击力文本", {340, 12, 600, 40}, "", 30);
    p.防御力 = &文本(stats, prefix + "防御力文本", {24, 76, 460, 40}, "", 30);
    p.攻击速度 = &文本(stats, prefix + "攻击速度文本", {500, 76, 440, 40}, "", 30);
    p.治疗加成 = &文本(stats, prefix + "治疗加成文本", {24, 140, 460, 40}, "", 30);
    文本(stats, prefix + "毒层标题", {500, 140, 170, 40}, "毒素层数:", 30, plat::Align::Left, colour::kGreen);
    p.毒层数 =
        &文本(stats, prefix + "毒层数文本", {670, 140, 270, 40}, "", 30, plat::Align::Left, colour::kGreen);
    return p;
}

}  // namespace

ZhanDou& ZhanDou::创建(plat::Node& root) {
    root.setRect({0, 0, 1080, 1920});
    ui::panel(root, "背景", {0, 0, 1080, 1920}, {28, 16, 30, 255});
    ZhanDou& z = root.addComponent<ZhanDou>();

    // The enemy above, the hero below, as a phone is held.
    z.敌人名字文本 = &文本(root, "敌人名字", {0, 40, 1080, 70}, "", 48, plat::Align::Center, colour::kRed);
    plat::Node& picture = ui::picture(root, "敌人图片", {370, 120, 340, 340}, "小怪");
    z.敌人图片 = picture.image();
    // The enemy's picture doubles as the button for treasure 1. The handler checks ownership
    // itself, so clicks without the treasure do nothing.
    picture.addButton().onClick([&z] { z.点击攻击宝物(); });
    z.敌人伤害文本父组件 = &ui::box(root, "敌人伤害文本父组件", {0, 160, 1080, 260});
    z.敌人面板 = 建面板(root, "敌人", 480, colour::kRed);

    文本(root, "对战", {0, 900, 1080, 90}, "VS", 64, plat::Align::Center, colour::kGold);
    z.同归于尽提示 = &文本(root, "同归于尽提示", {0, 990, 1080, 44}, "点击敌人图像可发动【同归于尽】", 30,
                           plat::Align::Center, colour::kDim);

    文本(root, "角色名字", {0, 1080, 1080, 70}, "无名", 48, plat::Align::Center, colour::kGreen);
    // The dream hero faces the enemy; its damage numbers rise over it as the enemy's do over the enemy.
    ui::picture(root, "角色图片", {440, 1150, 200, 200}, "fuben1/主角");
    z.角色伤害文本父组件 = &ui::box(root, "角色伤害文本父组件", {0, 1150, 1080, 200});
    z.角色面板 = 建面板(root, "角色", 1400, colour::kGreen);
    // The fight covers the run's own exit button; a fight in which neither side can hurt the other would
    // otherwise hold the player for good. The same exit as on the map: its dialog shows over the fight.
    按钮(
        root, "中途退出副本", {390, 1750, 300, 100}, "退出副本",
        [] {
            // The run is looked up at the moment of the click, so the button holds no pointer that
            // could outlive it.
            if (FuBen::instance) FuBen::instance->中途退出副本();
        },
        plat::ui::palette::kDanger);
    return z;
}

void ZhanDou::awake() {
    instance = this;
}

void ZhanDou::onDestroy() {
    // Cleared only if it still points here; otherwise destroying an old screen would wipe the
    // pointer of a newer one.
    if (instance == this) instance = nullptr;
}

// ---- set-up -----------------------------------------------------------------------------------------

void ZhanDou::角色属性初始化(const std::string& 怪物类型) {
    // The hero and stage numbers come from the run, so without one no fight starts.
    FuBen* run = FuBen::instance;
    if (!run) return;
    开始战斗(run->角色, 怪物类型, run->大关卡数, run->总关卡数);
}

// Copies the run's hero field by field, so stat changes during the fight stay off the run's hero.
// A field added to 副本角色 has to be added here too, or it keeps its default in the fight.
void ZhanDou::开始战斗(const 副本角色& h, const std::string& 怪物类型, int B, int T) {
    副本角色 c;
    c.名字 = h.名字;
    c.角色下标 = h.角色下标;
    c.等级 = h.等级;
    c.成长值 = h.成长值;
    // Every fight starts at full life, the life bonus already counted in.
    c.最大生命值 = c.当前生命值 = h.最大生命值 * (1 + h.增加生命值百分比);
    c.攻击力 = h.攻击力;
    c.防御力 = h.防御力;
    c.攻击速度 = h.攻击速度;
    c.攻击速度成长 = h.攻击速度成长;
    c.攻击增幅 = h.攻击增幅;
    c.增加攻击力百分比 = h.增加攻击力百分比;
    c.增加攻击速度百分比 = h.增加攻击速度百分比;
    c.增加防御力百分比 = h.增加防御力百分比;
    c.攻击减伤百分比 = h.攻击减伤百分比;
    c.减伤百分比 = h.减伤百分比;
    c.魂力获取加成百分百 = h.魂力获取加成百分百;
    c.治疗加成百分比 = h.治疗加成百分比;
    c.毒免疫百分比 = h.毒免疫百分比;
    c.魂力 = h.魂力;
    c.毒层数 = h.毒层数;
    c.治疗加成 = h.治疗加成;
    c.战斗结算生成技能数量 = h.战斗结算生成技能数量;
    c.战斗结算技能选择次数 = h.战斗结算技能选择次数;
    c.商品打折 = h.商品打折;
    c.商店可刷新次数 = h.商店可刷新次数;
    c.商店额外出售技能 = h.商店额外出售技能;
    c.商店额外出售宝物 = h.商店额外出售宝物;
    // The same dictionaries and treasure list as the run's hero, not copies.
    c.每秒触发技能 = h.每秒触发技能;
    c.防御触发技能 = h.防御触发技能;
    c.攻击触发技能 = h.攻击触发技能;
    c.被动触发技能 = h.被动触发技能;
    c.宝物 = h.宝物;
    角色 = std::move(c);
    敌人 = 生成敌人(engine().random(), 怪物类型, B, T);
    开战();
}

// Takes both fighters as given: life is neither refilled nor raised by the life bonus.
void ZhanDou::开始战斗(const 副本角色& 英雄, const 副本角色& 对手) {
    角色 = 英雄;
    敌人 = 对手;
    开战();
}

// Common start of both overloads. It can follow directly on an earlier fight, so it first clears
// what that one left running.
void ZhanDou::开战() {
    停止计时();
    // A victory page still waiting from the previous fight would otherwise open over this one and
    // hide it.
    if (延时计时_) cancel(延时计时_);
    延时计时_ = 0;
    战斗是否开启 = false;
    角色速度 = 敌人速度 = 0;
    if (敌人图片) 敌人图片->setSprite(敌人.名字 == "精英" ? "精英" : 敌人.名字 == "BOSS" ? "BOSS" : "小怪");
    if (敌人名字文本) 敌人名字文本->setText(敌人.名字);
    if (同归于尽提示) 同归于尽提示->node().setActive(角色.拥有宝物(1));
    // Passive skills come before the treasures, so the opening attack of treasure 0 already works
    // with the raised stats.
    被动属性技能(角色);
    被动属性技能(敌人);
    被动类宝物();
    触发一次宝物();
    每秒计时_ = repeat(1.0, 1.0, [this] { 每秒技能调用(); });
    界面计时_ = repeat(0.1, 0.1, [this] { 更新UI(); });
    // Switched on only after set-up; until then 扣除生命值 drops each hit, so nobody can die before the
    // fight begins.
    战斗是否开启 = true;
    更新UI();
}

// ---- timers and attacks -------------------------------------------------------------------------------

void ZhanDou::fixedUpdate() {
    if (!战斗是否开启) return;
    const double ih = 攻击间隔(角色);
    const double ie = 攻击间隔(敌人);
    // The same floor of 0.1 as in the trigger below, so the bar's full mark matches the moment of
    // attack and the divisor cannot be zero.
    显示比例(角色面板.攻击进度, 角色面板.攻击进度填充, 比例(角色速度, std::max(ih, 0.1)));
    显示比例(敌人面板.攻击进度, 敌人面板.攻击进度填充, 比例(敌人速度, std::max(ie, 0.1)));
    // Strictly above the interval, then back to 0: an interval of 4 fires every 201 steps.
    if (角色速度 > std::max(ih, 0.1)) {
        角色攻击();
        角色速度 = 0;
    } else {
        角色速度 += 0.02;
    }
    // The hero goes first when both are due in the same step. If that attack wins the fight, the
    // enemy's counter has been reset to 0, so no blow follows here.
    if (敌人速度 > std::max(ie, 0.1)) {
        敌人攻击();
        敌人速度 = 0;
    } else {
        敌人速度 += 0.02;
    }
}

// Skills run before the basic blow, so attack gained from them already counts in it. The defender
// reacts last, after the blow has landed.
void ZhanDou::角色攻击() {
    攻击类技能(角色, 敌人);
    // Before defence, an attack of 100 with 攻击增幅 1.5 and a bonus of 0.5 deals 225.
    扣除生命值(角色, 敌人, 角色.攻击力 * 角色.攻击增幅 * (1 + 角色.增加攻击力百分比), 0);
    防御类技能(敌人, 角色);
}

void ZhanDou::敌人攻击() {
    攻击类技能(敌人, 角色);
    扣除生命值(敌人, 角色, 敌人.攻击力 * 敌人.攻击增幅 * (1 + 敌人.增加攻击力百分比), 0);
    防御类技能(角色, 敌人);
}

// The flat 治疗加成 is added to each heal, however small: at 500 of 1000 life, a heal of 50 with a
// bonus of 300 gives 850. The result stops at maximum life.
void ZhanDou::治疗(副本角色& X, double v) {
    X.当前生命值 = std::min(X.最大生命值, X.当前生命值 + v + X.治疗加成);
}

// Runs A's attack skills against D; the key picks the effect and L scales it. Effects apply at
// once, so an entry visited later sees the stats already changed by earlier ones.
void ZhanDou::攻击类技能(副本角色& A, 副本角色& D) {
    const auto skills = *A.攻击触发技能;  // a copy: a hit may end the fight while this runs
    for (const auto& [key, L] : skills) {
        switch (key) {
            case 0:
                // The draw covers 0 to 99, so 0 to 9 is a chance of 10 in 100. L raises the
                // damage, not the chance.
                if (engine().random().range(0, 100) <= 9)
                    扣除生命值(A, D, A.攻击力 * L * (1 + A.增加攻击力百分比), 1);
                break;
            case 1:
                扣除生命值(A, D, A.魂力 * 0.2 * L, 1);
                break;
            case 2:
                治疗(A, 50.0 * L);
                break;
            case 3:
                // Adds layers only; the harm comes from the poison tick in 每秒技能调用 and from the
                // skill below, which reads the layers without using them up.
                D.毒层数 += 3 * L;
                break;
            case 4:
                扣除生命值(A, D, D.毒层数 * 0.2 * L, 1);
                break;
            case 5:
                扣除生命值(A, D, A.最大生命值 * 0.01 * L, 1);
                break;
            case 6:
                // Maximum and current life rise by the same amount, so the missing life stays the
                // same.
                A.最大生命值 += 10.0 * L;
                A.当前生命值 += 10.0 * L;
                break;
            case 7:
                A.攻击力 += L;
                break;
            case 8:
                A.防御力 += L;
                break;
            case 9:
                扣除生命值(A, D, 攻击力加成(A) * L * 0.1, 1);
                break;
            case 10:
                治疗(A, 攻击力加成(A) * L * 0.1);
                break;
            default:
                break;
        }
    }
}

// P is the side just attacked and Q the attacker. Hits back go straight to 扣除生命值 and do not start
// Q's own reactions, so two sides with such skills cannot trigger each other without end.
void ZhanDou::防御类技能(副本角色& P, 副本角色& Q) {
    const auto skills = *P.防御触发技能;
    for (const auto& [key, L] : skills) {
        switch (key) {
            case 0:
                扣除生命值(P, Q, P.最大生命值 * 0.01 * L, 2);
                break;
            case 1:
                P.防御力 += 2.0 * L;
                break;
            case 2:
                扣除生命值(P, Q, (1 + P.增加防御力百分比) * P.防御力 * 0.5 * L, 2);
                break;
            case 3:
                // Based on the attacker's strength, not on the damage that landed: Q with attack
                // 200 and a bonus of 0.5 takes 60 at L = 2, before its defence.
                扣除生命值(P, Q, (1 + Q.增加攻击力百分比) * Q.攻击力 * 0.1 * L, 2);
                break;
            case 4:
                P.攻击力 += 3.0 * L;
                break;
            case 5:
                P.当前生命值 += 30.0 * L;
                P.最大生命值 += 30.0 * L;
                break;
            default:
                break;
        }
    }
}

// Applied once per fight, straight into the fighter's stats. Calling it again on the same fighter
// would add everything a second time.
void ZhanDou::被动属性技能(副本角色& S) {
    const auto skills = *S.被动触发技能;
    for (const auto& [key, L] : skills) {
        switch (key) {
            case 0:
                S.治疗加成 += 20 * L;
                break;
            case 1:
                // Single precision, as the rule is written: 2 × (L / 100) in float.
                S.减伤百分比 += double(2.0f * (float(L) / 100.0f));
                break;
            case 2:
                S.当前生命值 += 150.0 * L;
                S.最大生命值 += 150.0 * L;
                break;
            case 3:
                S.攻击力 += 30.0 * L;
                break;
            case 4:
                S.防御力 += 15.0 * L;
                break;
            case 5: {
                // Uses the attack as it stands when this entry is reached: 100 with no bonus gives
                // 100 life at L = 2.
                const double gain = 攻击力加成(S) * L * 0.5;
                S.当前生命值 += gain;
                S.最大生命值 += gain;
                break;
            }
            default:
                break;
        }
    }
}

// One second's worth of skills of A against D. Changes to stats are lasting, so they pile up for
// as long as the fight runs.
void ZhanDou::每秒类技能(副本角色& A, 副本角色& D) {
    const auto skills = *A.每秒触发技能;
    for (const auto& [key, L] : skills) {
        switch (key) {
            case 0:
                A.攻击力 += 2.0 * L;
                break;
            case 1:
                治疗(A, A.最大生命值 * L * 0.01);
                break;
            case 2:
                A.最大生命值 += 20.0 * L;
                A.当前生命值 += 20.0 * L;
                break;
            case 3:
                D.毒层数 += 4 * L;
                break;
            case 4:
                // Attack may fall below 0 this way; the side's basic blow then does nothing,
                // because 扣除生命值 drops amounts that are not positive.
                D.攻击力 -= 2.0 * L;
                break;
            case 5:
                扣除生命值(A, D, 50.0 * L, 3);
                break;
            case 6:
                A.防御力 += L;
                break;
            case 7:
                // Defence may go below 0 as well; 实际伤害 counts it as 0, so it stops helping the
                // attacker from there on.
                D.防御力 -= L;
                break;
            case 8:
                // Directly, past the damage rule: it can take the enemy below zero without ending the fight.
                D.最大生命值 -= 15.0 * L;
                D.当前生命值 -= 15.0 * L;
                break;
            default:
                break;
        }
    }
}

void ZhanDou::每秒技能调用() {
    if (!战斗是否开启) return;
    每秒类技能(角色, 敌人);
    每秒类技能(敌人, 角色);
    每秒类宝物();
    // Poison comes last, so layers added in this same second already hurt. It passes through
    // defence like a blow: 20 layers against a defence of 20 take 10. The enemy's tick runs first,
    // and if it wins the fight, the hero's tick is ignored. Neither tick lowers the layers.
    if (敌人.毒层数 > 0) 扣除生命值(角色, 敌人, 敌人.毒层数, 4);
    // Immunity removes a share of the amount: 40 layers at 0.5 count as 20.
    if (角色.毒层数 > 0) 扣除生命值(敌人, 角色, 角色.毒层数 - 角色.毒免疫百分比 * 角色.毒层数, 4);
}

// ---- treasures ----------------------------------------------------------------------------------------

void ZhanDou::被动类宝物() {
    // Before the fight is marked running: the damage rule ignores this attack's hits, its other effects
    // take hold.
    const auto owned = *角色.宝物;
    // One opening attack for each entry of treasure 0 in the list, so owning it twice attacks
    // twice.
    for (int position : owned)
        if (const 梦境副本宝物类型* row = 梦境宝物行(position); row && row->宝物编号 == 0) 角色攻击();
}

void ZhanDou::触发一次宝物() {
    // The bonuses go onto the run's hero, while 角色 was filled beforehand; they reach a fight with
    // the next copy taken from the run. Without a run no marks are cleared.
    if (FuBen* run = FuBen::instance) 应用一次宝物(run->角色, *角色.宝物, 300, false);
}

void ZhanDou::每秒类宝物() {
    const auto owned = *角色.宝物;
    for (int position : owned) {
        const 梦境副本宝物类型* row = 梦境宝物行(position);
        if (!row) continue;
        if (row->宝物编号 == 3) 治疗(角色, 角色.最大生命值 * 0.1);
        if (row->宝物编号 == 13) 扣除生命值(角色, 敌人, 角色.最大生命值 * 0.1, 5);
        // Takes off one percentage point per second, not one percent of the current value. Below
        // -1 the defence product turns negative for a positive 防御力, and 实际伤害 counts it as 0.
        if (row->宝物编号 == 14) 敌人.增加防御力百分比 -= 0.01;
    }
}

// Forces an extra exchange of blows outside the timers; both attack counters keep their progress.
// If the hero's attack ends the fight, the enemy's hits that follow are ignored.
void ZhanDou::点击攻击宝物() {
    if (!战斗是否开启 || !角色.拥有宝物(1)) return;
    角色攻击();
    敌人攻击();
}

// ---- damage -------------------------------------------------------------------------------------------

void ZhanDou::扣除生命值(副本角色&, 副本角色& X, double 伤害量, int) {
    // A hit of nothing (an attack worn down to 0 or below) does nothing at all, not even a number.
    if (!战斗是否开启 || !(伤害量 > 0)) return;
    const double final = 实际伤害(X, 伤害量);
    // Life is taken off before the checks below, so even a hit too small to show still counts
    // toward the total.
    X.当前生命值 -= final;
    if (X.角色下标 == -1) {
        // A hit of 1 point or less changes life silently and cannot end the fight.
        if (!(final > 1)) return;
        更新UI();
        伤害飘字(final, 敌人伤害文本父组件, 0);
        if (X.当前生命值 <= 0 && 战斗是否开启) {
            // Turned off before anything else, so the hits left in the running skill loop do
            // nothing and the victory is handled once.
            战斗是否开启 = false;
            角色速度 = 敌人速度 = 0;
            停止计时();
            延时(0.5f);
        }
        return;
    }
    更新UI();
    // The hero has no one-point threshold: each positive hit is shown and can end the fight.
    伤害飘字(final, 角色伤害文本父组件, 0);
    if (X.当前生命值 <= 0 && 战斗是否开启) {
        战斗是否开启 = false;
        // A defeat stops the repeating calls as a victory does.
        停止计时();
        战斗失败();
        // With a run, its event node is hidden, otherwise this screen's own node; the failure page
        // has been shown just before.
        if (FuBen* run = FuBen::instance; run && run->战斗事件)
            run->战斗事件->setActive(false);
        else
            node().setActive(false);
    }
}

// Zero means no timer. As the ids are reset here, calling this again, as the exits do after a
// finished fight, has no effect.
void ZhanDou::停止计时() {
    if (每秒计时_) cancel(每秒计时_);
    if (界面计时_) cancel(界面计时_);
    每秒计时_ = 界面计时_ = 0;
}

// ---- display ------------------------------------------------------------------------------------------

void ZhanDou::刷新面板(const 副本角色& X, 面板& p) {
    // A fight can run without a built screen; its panels are then empty and there is nothing to
    // refresh.
    if (!p.生命) return;
    // Halves go to the even number, so 2.5 shows as 2 and 3.5 as 4. Only the text is rounded, the
    // fighter keeps its fractions.
    p.生命->setText(常规数字条(plat::roundHalfEven(X.当前生命值), plat::roundHalfEven(X.最大生命值)));
    显示比例(p.血条, p.血条填充, 比例(X.当前生命值, X.最大生命值));
    p.等级->setText("等级:" + std::to_string(X.等级));
    p.攻击力->setText("攻击力:" + 取整(攻击力加成(X)) + 百分比绿字(普通(X.增加攻击力百分比 * 100)));
    p.防御力->setText("防御力:" + 取整(X.防御力 * (1 + X.增加防御力百分比)) +
                      百分比绿字(普通(X.增加防御力百分比 * 100)));
    p.攻击速度->setText("攻击速度:" + plat::formatPattern(攻击间隔(X), "#0.00") +
                        百分比绿字(普通(X.增加攻击速度百分比 * 100)));
    p.治疗加成->setText("治疗加成:" + 数字文本(X.治疗加成));
    p.毒层数->setText(数字文本(X.毒层数));
}

void ZhanDou::更新UI() {
    刷新面板(角色, 角色面板);
    刷新面板(敌人, 敌人面板);
}

void ZhanDou::伤害飘字(double 伤害数值, plat::Node* parent, int) {
    if (!parent || parent->destroyed()) return;
    constexpr float kW = 320, kH = 64;
    // Around the middle of the side's area, as wide as it is less a margin, 50 units up or down.
    const plat::Rect area = parent->rect();
    const float cx = area.w / 2, cy = area.h / 2;
    // In an area 1080 wide the centre falls between 320 and 1030, to be narrowed below. The
    // vertical draw after it is discarded but still advances the shared random sequence; dropping
    // it would change the draws that follow.
    float x = engine().random().range(0.5f * cx + 50, 2 * cx - 50);
    (void)engine().random().range(cy - 50, cy + 50);  // drawn as ever; the lane places it
    const float y = 飘字道_.下一个(cy, 50);
    // Keeps the whole label inside the area: for a width of 1080 the centre stays within 160 and
    // 920. The inner maximum covers areas narrower than the label, where the upper limit would
    // fall below the lower one.
    x = std::clamp(x, kW / 2, std::max(kW / 2, area.w - kW / 2));
    // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
    IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
    plat::Node& n = ui::label(*parent, "伤害数字", {x - kW / 2, y - kH / 2, kW, kH}, "-" + 取整(伤害数值), 40,
                              颜色::红色, plat::Align::Center);
    IDLE_GCC_FALSE_WARNING_END
    auto& f = n.addComponent<TxTshanghaixianshi>();
    f.速度 = 400;
    f.消失时间 = 0.5f;
}

// ---- endings ------------------------------------------------------------------------------------------

void ZhanDou::延时(float 延迟时间) {
    // The id is kept so that 开战 can cancel a page still waiting, and is reset first thing in the
    // callback because the call has then been spent.
    延时计时_ = after(延迟时间, [this] {
        延时计时_ = 0;
        if (战斗成功页面) 战斗成功页面->setActive(true);
        if (成功滑动条) 成功滑动条->setValue(1);
        // Passes the fight's own copy of the hero, with the stats as they stand at the end, and
        // the enemy's name, which is its type.
        if (ZhanDouChengGong::instance) ZhanDouChengGong::instance->战斗成功载入(敌人.名字, 角色);
        if (FuBen* run = FuBen::instance; run && run->战斗事件)
            run->战斗事件->setActive(false);
        else
            node().setActive(false);
    });
}

void ZhanDou::战斗失败() {
    if (战斗失败页面) 战斗失败页面->setActive(true);
}

void ZhanDou::战斗失败退出事件() {
    if (战斗失败页面) 战斗失败页面->setActive(false);
}

// Leaves the victory page: marks the run's event as finished, then hides the fight and the page.
// The timers are stopped again in case this is called while they still run.
void ZhanDou::战斗成功退出事件() {
    角色速度 = 敌人速度 = 0;
    停止计时();
    if (FuBen* run = FuBen::instance) {
        run->事件触发中 = false;
        if (run->战斗事件) run->战斗事件->setActive(false);
    }
    if (战斗成功页面) 战斗成功页面->setActive(false);
}

}  // namespace game
