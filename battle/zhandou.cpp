/*
 * Runs the battle on the shared record. Taps and skills deal damage through Bosskouxue; when
 * health runs out it calls 击杀, which pays the rewards and either moves on a stage through 掉落结算 and
 * shuaxingboss or hands over to 轮回. All this happens inside the one call, so stage and boss may
 * have changed when Bosskouxue returns. Beside it, a half-second refresh updates the display,
 * derives the damage reduction from the line-up and runs the automatic upgrades.
 */
#include "battle/zhandou.h"

#include <cmath>
#include <string>

#include "battle/chinese_numeral.h"
#include "battle/hit_reaction.h"
#include "battle/number_format.h"
#include "battle/reincarnation.h"
#include "battle/reward_panel.h"
#include "battle/short_text.h"
#include "battle/skills.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "state/record.h"

namespace game {

namespace {

const std::string k自动点击 = "自动点击";
const std::string k自动升级攻速 = "自动升级攻速";
const std::string k自动使用疾风丹 = "自动使用疾风丹";

constexpr float kStepF = 0.02f;  // the tap interval counts in single precision
constexpr double kStep = 0.02;
constexpr double kTapInterval = 0.1;
constexpr int kFinalStage = 180;  // the kill here starts a reincarnation instead of a new stage

double round(double v) {
    return plat::roundHalfEven(v);
}

// A curio level, 0 when a short array lacks it.
int 奇物(const 基础& r, size_t i) {
    return i < r.奇物.size() ? r.奇物[i] : 0;
}

角色* 英雄(基础& r, int i) {
    return i >= 0 && size_t(i) < r.角色.size() ? &r.角色[size_t(i)] : nullptr;
}

std::string 百分比(double fraction) {
    return plat::formatGeneral(fraction * 100);
}

}  // namespace

void zhandou::awake() {
    instance = this;
}

void zhandou::start() {
    // The bonus refresh runs at once, then every half second.
    加成计算();
    repeat(0.5, 0.5, [this] { 加成计算(); });
}

// Leaves the pointer alone if another battle has already registered itself.
void zhandou::onDestroy() {
    if (instance == this) instance = nullptr;
}

void zhandou::fixedUpdate() {
    基础& r = *全局数据::数据;
    if (r.广告冷却时间 > 0) r.广告冷却时间 -= kStep;
    // Five float steps of 0.02 add up to just under 0.1 and the test is strict, so automatic taps
    // come every sixth step, 0.12 seconds apart.
    if (double(点击间隔) > kTapInterval && engine().settings().get(k自动点击) == 1) dianji();
    点击间隔 += kStepF;
}

// Attack 100 plus 50 global, with curio 0 at level 10, is 165; a type bonus of 0.2 and a damage
// bonus of 0.5 make 297, and a boss reduction of 0.1 leaves 267.3, rounded to 267.
double zhandou::命中伤害(const 基础& r, double 攻击力, double 类型加成) {
    return round(((攻击力 + 全局属性加成::攻击力) * (1 + 奇物(r, 0) * 0.01)) * (1 + 类型加成) *
                 (1 + 全局属性加成::伤害加成) * (1 - r.BOSS减伤));
}

void zhandou::dianji() {
    // Repeated here so that a tap from any caller is dropped when it comes too soon.
    if (!(double(点击间隔) > kTapInterval)) return;
    基础& r = *全局数据::数据;
    if (r.新手教程 == 7) r.新手教程 = 8;
    engine().audio().playOneShot(剑击嗖的声音);
    if (r.角色.empty()) {  // a broken record has no main hero to tap with
        点击间隔 = 0;
        return;
    }
    const double T = 命中伤害(r, r.角色[0].攻击力, 全局属性加成::点击伤害加成);
    Bosskouxue(0, T, false);
    // The hit may have run a reincarnation, so the roster is checked again and the hero looked up
    // only now.
    if (!r.角色.empty()) {
        const 角色& h = r.角色[0];
        // Copied out before the first trigger, since a skill hit can itself end in a kill and
        // change the record. A slot of -1 is empty.
        const int slots[3][2] = {
            {h.技能一, h.技能一等级}, {h.技能二, h.技能二等级}, {h.技能三, h.技能三等级}};
        for (const auto& s : slots)
            if (s[0] != -1) jineng::技能触发(0, s[0], T, s[1]);
    }
    点击间隔 = 0;
}

void zhandou::Bosskouxue(int 数组下标, double kouxue, bool 是否离线) {
    基础& r = *全局数据::数据;
    double k = kouxue;
    // Offline hits skip this reduction; otherwise 1000 at a reduction of 0.3 becomes 700. Only k
    // is reduced, not the vulnerability part V.
    if (!是否离线) k = k - r.伤害减免 * k;
    // Vulnerability adds to every hit; the auto-attack bonus applies to taps and skill hits too.
    const double V = r.BOSS易伤 * (1 + 奇物(r, 1) * 0.01) * (1 + 全局属性加成::伤害加成) *
                     (1 + 全局属性加成::易伤伤害加成) * (1 + 全局属性加成::攻击伤害加成);
    const double E = V + k;
    if (角色* h = 英雄(r, 数组下标)) {
        // 0.2 is the floor of the speed upgrades in 加成计算; a hero already there earns clear qi in
        // place of experience.
        if (h->攻击速度 > 0.2)
            h->攻击速度经验 += 1;
        else
            r.清源之气 += 1;
        // Rows are keyed by name, so heroes with the same name, or with none, share one.
        static const std::string k无名;
        const std::string& name = h->名字 ? *h->名字 : k无名;
        bool found = false;
        for (auto& row : 伤害计算)
            if (同文(row.名字, name)) {
                row.伤害 += k;  // a known hero adds the hit without its vulnerability part
                found = true;
                break;
            }
        if (!found) 伤害计算.push_back({name, round(E)});
    }
    // The gold reduction touches k only. With k 700, V 100, reduction 0.1 and gold bonus 0.5 the
    // hit pays 700 - 70 + 350 + 150 = 1130.
    r.金币 +=
        round(k - k * r.金币减少 + k * 全局属性加成::金币获得加成 + V * (1 + 全局属性加成::金币获得加成));
    r.BOSS当前血量 -= round(E);
    if (!r.低损耗模式) {
        if (角色受伤) 角色受伤->setAnimated(true);
        if (shoushang::instance) shoushang::instance->伤害文本(200, 0.5f, round(E));
    }
    // Damage beyond the remaining health is lost, as the next boss starts at full health.
    if (r.BOSS当前血量 > 0) return;
    击杀(r);
}

void zhandou::击杀(基础& r) {
    ++击杀次数;
    const int s = r.关卡;
    // Stage times ten and the tens of the stage multiply as integers before the curio factor.
    const int 基数 = (s * 10) * (s >= 10 ? s / 10 : 1);
    // Stage 25 gives 250 * 2 = 500; with curio 3 at level 10 that is 550 兽肉. The casts to int drop
    // fractions.
    const double M = (1 + 奇物(r, 3) * 0.01) * 基数;
    r.兽肉 += int(M);
    const double S = (1 + 奇物(r, 4) * 0.01) * (s * 10);
    r.魂晶 += int(S);
    r.精魄 += int(round(1 + 奇物(r, 5) * 0.1));
    // Returns before the stage advance and the drops; 轮回 shows its own rewards and sets up the
    // next boss.
    if (s >= kFinalStage) {
        轮回();
        return;
    }
    r.关卡 = s + 1;
    int 钻石 = 0;
    // Compares the stage just entered, so with a record of 50, clearing stage 49 pays a diamond as
    // well as clearing 50.
    if (r.关卡 >= r.通关最大关卡数) {
        r.钻石 += 1;
        钻石 = 1;
    }
    if (r.通关最大关卡数 < r.关卡) r.通关最大关卡数 = r.关卡;
    掉落结算(int(M), int(S), 钻石, r.关卡);
    shuaxingboss();
}

void zhandou::掉落结算(int 获得的兽肉, int 获得的魂晶, int 获得的钻石, int /*关卡数量*/) {
    基础& r = *全局数据::数据;
    // 击杀 has already advanced the stage, so clearing 24 counts as 25 here. The thresholds add up:
    // at 60, six materials are paid.
    const int n = r.关卡;
    if (n >= 25) r.攻击丹制作材料 += 1;
    if (n >= 30) r.中级疾风丹制作材料 += 1;
    if (n >= 35) r.高级疾风丹制作材料 += 1;
    if (n >= 40) r.潜力丹制作材料 += 1;
    if (n >= 50) r.中级潜力丹制作材料 += 1;
    if (n >= 60) r.高级潜力丹制作材料 += 1;
    if (n >= 80) r.装备强化石 += 1;
    if (n >= 90) {
        r.装备点化石 += 1;
        r.超级潜力丹制作材料 += 1;
    }
    if (n >= 100) r.顶级潜力丹制作材料 += 1;
    // The upper bound of range is exclusive, so curios - 1 leaves out the last curio. The size
    // checks keep the draw from an empty range.
    const int curios = int(r.奇物.size());
    // Stages 110 to 119 raise one of the first five curios; from 120 any of the six, plus a curio stone.
    if (n >= 110 && n <= 119 && curios > 1) r.奇物[size_t(engine().random().range(0, curios - 1))] += 1;
    if (n >= 120) {
        if (curios > 0) r.奇物[size_t(engine().random().range(0, curios))] += 1;
        r.奇物石 += 1;
    }
    // At this cap a kill pays 11 精魄.
    if (curios > 5 && r.奇物[5] > 100) r.奇物[5] = 100;
    if (!r.过关提示关闭 && 轮回界面) {
        轮回界面->显示();
        轮回界面->奖励提示(false, "恭喜过关", "恭喜你通过第" + std::to_string(n) + "关！\n并获得了以下资源",
                           数字文本(获得的兽肉), 数字文本(获得的魂晶), 数字文本(获得的钻石));
    }
}

// Stage 1 has 100000, stage 3 has 2.25 * 100000 * 3 = 675000.
double zhandou::BOSS血量(int 关卡) {
    return round(std::pow(1.5, 关卡 - 1) * 100000 * 关卡);
}

void zhandou::shuaxingboss() {
    基础& r = *全局数据::数据;
    r.BOSS当前血量 = r.BOSS最大血量 = BOSS血量(r.关卡);
    // Picks 1 to 149. The path is kept in the record so that 显示读数 can set the same picture again.
    r.BOSS图像 = "guaiwu/creature_" + std::to_string(engine().random().range(1, 150));
    if (BOSS图像) BOSS图像->setSprite(*r.BOSS图像);
}

void zhandou::轮回() {
    const 轮回奖励 paid = 轮回结算(*全局数据::数据);
    if (轮回界面)
        轮回界面->奖励提示(false, k轮回成功标题, k轮回成功正文, 数字文本(paid.兽肉), 数字文本(paid.魂晶),
                           数字文本(paid.钻石));
    // Must follow the settlement, since the boss's health is computed from the stage it leaves in
    // the record.
    shuaxingboss();
}

std::string zhandou::阿拉伯转汉字(int n) {
    return game::阿拉伯转汉字(n);
}

// A widget that is not set is skipped, so the battle also runs without its display.
void zhandou::显示读数(const 基础& r) {
    if (jinbibiaoqian) jinbibiaoqian->setText(数值转换(r.金币, 4));
    if (钻石显示文本) 钻石显示文本->setText(数字文本(r.钻石));
    if (guankabiaoqian) guankabiaoqian->setText("关卡: " + std::to_string(r.关卡));
    if (金币减免文本) 金币减免文本->setText("最大通关数:" + std::to_string(r.通关最大关卡数) + "关");
    if (伤害减免文本) 伤害减免文本->setText("伤害减免:" + 百分比(r.伤害减免) + "%");
    if (BOSS减伤文本) BOSS减伤文本->setText("BOSS减伤:" + 百分比(r.BOSS减伤) + "%");
    if (BOSS易伤文本)
        BOSS易伤文本->setText("BOSS易伤:" + 数值转换(r.BOSS易伤 * (1 + 奇物(r, 1) * 0.01), 4) +
                              "<color=#00FF01FF>(" + std::to_string(奇物(r, 1)) + "%)</color>");
    if (血量显示) 血量显示->setText(数值条(r.BOSS当前血量, r.BOSS最大血量, 4, " / "));
    // A broken maximum shows an empty bar rather than a nonsense fill.
    const float share = r.BOSS最大血量 > 0 ? float(r.BOSS当前血量 / r.BOSS最大血量) : 0.0f;
    if (血量百分比) 血量百分比->setValueWithoutNotify(share);
    if (血条) 血条->setFill(share);
    if (BOSS图像 && r.BOSS图像) BOSS图像->setSprite(*r.BOSS图像);
}

void zhandou::加成计算() {
    基础& r = *全局数据::数据;
    每秒伤害 += 0.5f;
    if (轮回按钮) {
        const bool allowed = r.关卡 >= r.轮回所需关卡;
        if (allowed != 轮回按钮->activeSelf()) 轮回按钮->setActive(allowed);
    }
    显示读数(r);

    int c = 0;
    for (const 角色& h : r.角色)
        if (h.是否上阵) ++c;
    // Up to five heroes on the line cost nothing; the sixth brings 0.1, the fourteenth 0.9, and it
    // stays there. Bosskouxue takes this share off each hit that is not offline.
    r.伤害减免 = c < 6 ? 0.0 : (c <= 14 ? (c - 5) * 0.1 : 0.9);

    auto& settings = engine().settings();
    if (settings.get(k自动升级攻速) == 1) {
        for (角色& h : r.角色) {
            if (!(h.攻击速度 > 0.2)) continue;
            double step = h.攻击速度成长;
            // Shortens the last step to land on the floor: from 0.25 with a growth of 0.1 the step
            // is 0.05.
            if (h.攻击速度 - step < 0.2) step = h.攻击速度 - 0.2;
            const int need = h.攻击速度等级 * 10 + 10;
            // Speed level 3 needs 40 experience. A hero gains at most one level per refresh; the
            // surplus is kept for the next.
            if (h.攻击速度经验 >= need) {
                h.攻击速度经验 -= need;
                h.攻击速度等级 += 1;
                h.等级 += 1;
                h.攻击速度 -= step;
            }
        }
    }
    if (settings.get(k自动使用疾风丹) == 1) {
        bool wanted = false;
        for (const 角色& h : r.角色)
            if (h.攻击速度 > 0.2 && h.攻击速度经验 < h.攻击速度等级 * 10 + 10 && h.是否上阵) {
                wanted = true;
                break;
            }
        // A pill is spent only while some hero on the line is above the floor and short of
        // experience, at most one per refresh and the stronger kind first.
        if (!wanted) return;
        if (r.高级疾风丹 > 0)
            使用高级疾风丹();
        else if (r.中级疾风丹 > 0)
            使用中级疾风丹();
    }
}

// Does not check the stock, so the caller must. The experience goes to the whole roster, also to
// heroes off the line.
void zhandou::使用高级疾风丹() {
    基础& r = *全局数据::数据;
    r.高级疾风丹 -= 1;
    for (角色& h : r.角色) h.攻击速度经验 += 1000;
}

void zhandou::使用中级疾风丹() {
    基础& r = *全局数据::数据;
    r.中级疾风丹 -= 1;
    for (角色& h : r.角色) h.攻击速度经验 += 100;
}

}  // namespace game
