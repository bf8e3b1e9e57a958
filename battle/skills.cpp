/*
 * Turns a skill number into its effect on the shared record. 技能触发 checks hero, catalogue entry and
 * chance draw, then 技能效果 dispatches to one operation per skill. An effect is in general a base
 * figure times level factor F and equipment factor Q; it is added to the record or goes through
 * 技能联动::出伤 as a further hit, which can kill the boss before the call returns. The group operations
 * at the end work from line averages and carrier counts of the last bonus refresh, not from the
 * heroes' present values.
 */
#include "battle/skills.h"

#include <array>
#include <string_view>

#include "battle/skills_links.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

namespace {

constexpr std::string_view kAttackTrigger = "攻击触发类";
constexpr int kClearQiSkill = 28;  // triggers on every hit without a draw

// Looked up afresh on each call, so an effect lands on whichever record is current; a record must
// exist by then.
基础& rec() {
    return *全局数据::数据;
}

// Level factor: a level-0 skill works at full base strength.
double F(int L) {
    return 1 + 0.1 * L;
}

// Equipment factor of skill k.
double Q(int k) {
    // An index outside the bonus array counts as no bonus. Each point is worth a tenth: 3 points
    // give 1.3.
    const auto& extra = 全局属性加成::技能加成;
    int add = k >= 0 && size_t(k) < extra.size() ? extra[size_t(k)] : 0;
    return 1 + 0.1 * add;
}

// Null for an index outside the roster, which callers take as "do nothing". The pointer goes into
// the vector and must not be kept across a change of the roster.
角色* hero(int i) {
    auto& list = rec().角色;
    return i >= 0 && size_t(i) < list.size() ? &list[size_t(i)] : nullptr;
}

// Heroes on the line carrying skill s (at most 5), from the last bonus refresh.
int carried(int s) {
    const std::vector<int>& n = 技能联动::上阵技能数量();
    return s >= 0 && size_t(s) < n.size() ? n[size_t(s)] : 0;
}

// One percent per curio level: level 25 gives 1.25, and a curio the array lacks gives 1.
double curioFactor(int index) {
    const auto& c = rec().奇物;
    return 1 + (size_t(index) < c.size() ? c[size_t(index)] : 0) * 0.01;
}

// The six chaos-qi pools in grade order, for the damage and gathering skills.
double& pool(int grade) {
    // Returns a reference because gather adds through it; grade must be 0 to 5.
    基础& r = rec();
    std::array<double*, 6> pools{&r.凡品混沌之气, &r.灵品混沌之气, &r.圣品混沌之气,
                                 &r.仙品混沌之气, &r.神品混沌之气, &r.混沌之气};
    return *pools[size_t(grade)];
}

// The hit path does not trigger skills itself, so a skill hit cannot set off a chain of further
// skills.
void hit(int i, double damage) {
    技能联动::出伤(i, damage);
}

void raiseAttack(int i, double amount) {
    if (角色* h = hero(i)) h->攻击力 += amount;
}

// Reaches the whole roster, whether or not a hero is on the line.
void raiseEveryone(double amount) {
    for (角色& h : rec().角色) h.攻击力 += amount;
}

// The pool is read, not spent. At level 5 with a pool of 1000, curio factor 1.1 and K 3, the base
// is 1.5 * 3300 = 4950 before the bonuses. An empty pool makes no hit at all; a hit of zero would
// still deal the vulnerability part and earn experience.
void chaosHit(int i, int L, int k, int grade, double K) {
    double P = pool(grade);
    if (P <= 0) return;
    hit(i, F(L) * (P * curioFactor(2) * K) * (1 + 全局属性加成::攻击伤害加成) * (1 + 全局属性加成::伤害加成) *
               Q(k));
}

void gather(int i, int L, int k, int grade, double K) {
    if (角色* h = hero(i)) pool(grade) += F(L) * (h->成长值 * K) * Q(k);
}

}  // namespace

void jineng::技能触发(int 数组下标, int 技能编号, double 伤害, int 技能等级) {
    const auto& catalogue = 全局技能::技能;
    if (技能编号 < 0 || size_t(技能编号) >= catalogue.size() || !hero(数组下标)) return;
    const 技能类型& e = catalogue[size_t(技能编号)];
    if (e.技能触发类型 != kAttackTrigger) return;
    // This skill must skip the draw altogether: a draw taken and ignored would shift every later
    // result of the same seed.
    if (技能编号 != kClearQiSkill) {
        plat::Random* random = 技能联动::随机();
        if (!random) return;
        int r = random->range(1, 101);
        // The upper bound of range is exclusive, so r is 1 to 100: a chance of 30 passes for 30 of
        // the 100 values, 0 never passes and 100 always does.
        if (e.触发几率 < r) return;
    }
    技能效果(技能编号, 数组下标, 伤害, 技能等级);
}

// The cases are positions in the skill catalogue, so the two must stay in step. Skill number and
// hero index swap places between this signature and the operations; both are ints, so the compiler
// will not notice a mix-up.
void jineng::技能效果(int k, int i, double d, int L) {
    switch (k) {
        case 0:
            return 天命之人(i, L, k);
        case 1:
            return 愈战愈强(i, L, k);
        case 2:
            return 致命一击(i, d, L, k);
        case 3:
            return 附加伤害(i, d, L, k);
        case 4:
            return 愈战愈勇(i, L, k);
        case 5:
            return 凡级之力(i, L, k);
        case 6:
            return 灵级之力(i, L, k);
        case 7:
            return 圣级之力(i, L, k);
        case 8:
            return 仙级之力(i, L, k);
        case 9:
            return 神级之力(i, L, k);
        case 10:
            return 混沌之力(i, L, k);
        case 11:
            return 凡级聚灵(i, L, k);
        case 12:
            return 灵级聚灵(i, L, k);
        case 13:
            return 圣级聚灵(i, L, k);
        case 14:
            return 仙级聚灵(i, L, k);
        case 15:
            return 神级聚灵(i, L, k);
        case 16:
            return 混沌聚灵(i, L, k);
        case 17:
            return 笨鸟先飞(i, L, k);
        case 18:
            return 集训(i, L, k);
        case 19:
            return 训练(i, L, k);
        case 20:
            return 天选之人(i, L, k);
        case 21:
            return 脆弱(i, L, k);
        case 22:
            return 伤害波动(i, d, L, k);
        case 23:
            return 苦命的人(i, L, k);
        case 24:
            return 薄弱(i, L, k);
        case 25:
            return 财迷(i, L, k);
        case 26:
            return 易伤加深(i, L, k);
        case 27:
            return 易伤巩固(i, L, k);
        case 28:
            return 清源聚气(i, L, k);
        case 29:
            return 易伤巩固聚(i, L, k);
        case 30:
            return 易伤加深聚(i, L, k);
        case 31:
            return 薄弱聚(i, L, k);
        case 32:
            return 脆弱聚(i, L, k);
        case 33:
            return 天选之人聚(i, L, k);
        case 34:
            return 愈战愈强聚(i, L, k);
        case 35:
            return 集训聚(i, L, k);
        case 36:
            return 训练聚(i, L, k);
        default:
            return;
    }
}

// Each group effect is handed its own number, 29 to 36, so Q reads the equipment bonus of that
// skill and not of this one.
void jineng::天命之人(int i, int L, int k) {
    角色* h = hero(i);
    if (!h) return;
    h->攻击力 += F(L) * h->成长值 * Q(k);
    // The talent carries every group effect at its own level, none of them drawing its own chance.
    易伤巩固聚(i, L, 29);
    易伤加深聚(i, L, 30);
    薄弱聚(i, L, 31);
    脆弱聚(i, L, 32);
    天选之人聚(i, L, 33);
    愈战愈强聚(i, L, 34);
    集训聚(i, L, 35);
    训练聚(i, L, 36);
}

void jineng::愈战愈强(int i, int L, int k) {
    if (角色* h = hero(i)) h->攻击力 += F(L) * h->攻击力等级 * Q(k);
}

// Comes on top of the hit that triggered it: a tap of 100 at level 0 without equipment adds
// another 1500.
void jineng::致命一击(int i, double d, int L, int k) {
    hit(i, d * 15 * F(L) * Q(k));
}

void jineng::附加伤害(int i, double d, int L, int k) {
    hit(i, d * 1.5 * F(L) * Q(k));
}

void jineng::愈战愈勇(int i, int L, int k) {
    if (角色* h = hero(i)) h->攻击力 += F(L) * (h->攻击速度等级 * 10) * Q(k);
}

// The multiplier K climbs with the grade, from 1 to 50, while in the gathering skills it falls
// from 4 to 0.3: higher pools fill more slowly but strike harder.
void jineng::凡级之力(int i, int L, int k) {
    chaosHit(i, L, k, 0, 1);
}
void jineng::灵级之力(int i, int L, int k) {
    chaosHit(i, L, k, 1, 3);
}
void jineng::圣级之力(int i, int L, int k) {
    chaosHit(i, L, k, 2, 10);
}
void jineng::仙级之力(int i, int L, int k) {
    chaosHit(i, L, k, 3, 20);
}
void jineng::神级之力(int i, int L, int k) {
    chaosHit(i, L, k, 4, 35);
}
void jineng::混沌之力(int i, int L, int k) {
    chaosHit(i, L, k, 5, 50);
}

void jineng::凡级聚灵(int i, int L, int k) {
    gather(i, L, k, 0, 4);
}
void jineng::灵级聚灵(int i, int L, int k) {
    gather(i, L, k, 1, 2);
}
void jineng::圣级聚灵(int i, int L, int k) {
    gather(i, L, k, 2, 1);
}
void jineng::仙级聚灵(int i, int L, int k) {
    gather(i, L, k, 3, 0.5);
}
void jineng::神级聚灵(int i, int L, int k) {
    gather(i, L, k, 4, 0.4);
}
void jineng::混沌聚灵(int i, int L, int k) {
    gather(i, L, k, 5, 0.3);
}

// 攻击速度 shrinks as 加成计算 upgrades it, down to 0.2, so the gain shrinks too: at attack level 10 it is
// 10 for a value of 1 but 2 for 0.2.
void jineng::笨鸟先飞(int i, int L, int k) {
    if (角色* h = hero(i)) h->攻击力 += F(L) * (h->攻击速度 * h->攻击力等级) * Q(k);
}

void jineng::集训(int i, int L, int k) {
    if (角色* h = hero(i)) raiseEveryone(F(L) * (h->攻击力等级 * 0.1) * Q(k));
}

void jineng::训练(int i, int L, int k) {
    if (角色* h = hero(i)) raiseEveryone(F(L) * (h->成长值 * 0.1) * Q(k));
}

void jineng::天选之人(int i, int L, int k) {
    if (角色* h = hero(i)) h->攻击力 += F(L) * h->成长值 * Q(k);
}

void jineng::脆弱(int i, int L, int k) {
    if (角色* h = hero(i)) rec().BOSS易伤 += F(L) * (h->攻击力等级 * 0.2) * Q(k);
}

void jineng::伤害波动(int i, double d, int L, int k) {
    plat::Random* random = 技能联动::随机();
    if (!random) return;
    int r = random->range(50, 250);
    hit(i, F(L) * (r / 100.0 * d) * Q(k));
}

void jineng::苦命的人(int i, int L, int k) {
    if (角色* h = hero(i)) h->攻击力 += F(L) * (h->成长值 * h->攻击速度) * Q(k);
}

void jineng::薄弱(int i, int L, int k) {
    if (角色* h = hero(i)) rec().BOSS易伤 += F(L) * h->攻击力等级 * Q(k);
}

// Pays gold straight into the record, so the boss's gold reduction does not apply. Attack 100 plus
// 50 global is 150; bonuses of 0.2 and 0.5 make it 270, and ten times that is 2700.
void jineng::财迷(int i, int L, int k) {
    角色* h = hero(i);
    if (!h) return;
    double x = h->攻击力 + 全局属性加成::攻击力;
    x = x + x * 全局属性加成::攻击伤害加成;
    rec().金币 += F(L) * ((x + 全局属性加成::伤害加成 * x) * 10) * Q(k);
}

void jineng::易伤加深(int i, int L, int k) {
    if (角色* h = hero(i)) rec().BOSS易伤 += F(L) * h->成长值 * Q(k);
}

void jineng::易伤巩固(int i, int L, int k) {
    if (角色* h = hero(i)) rec().BOSS易伤 += F(L) * (h->成长值 * 0.2) * Q(k);
}

// Half rounds to even: without equipment, level 4 gives 1.4 and adds 1, level 5 gives 1.5 and adds
// 2, level 15 gives 2.5 and also adds 2.
void jineng::清源聚气(int, int L, int k) {
    rec().清源之气 += plat::roundHalfEven(F(L) * Q(k));
}

// Scales with the heroes carrying skill 27, not this one: average growth 50 with three carriers
// gives 50 * 0.6 * 3 = 90, and with none it adds nothing.
void jineng::易伤巩固聚(int, int L, int k) {
    rec().BOSS易伤 += F(L) * (技能联动::上阵平均成长值() * 0.6 * carried(27)) * Q(k);
}

void jineng::易伤加深聚(int, int L, int k) {
    rec().BOSS易伤 += F(L) * (技能联动::上阵平均成长值() * carried(26)) * Q(k);
}

void jineng::薄弱聚(int, int L, int k) {
    rec().BOSS易伤 += F(L) * (double(技能联动::上阵平均攻击力等级()) * carried(24)) * Q(k);
}

void jineng::脆弱聚(int, int L, int k) {
    rec().BOSS易伤 += F(L) * (技能联动::上阵平均攻击力等级() * 0.6 * carried(21)) * Q(k);
}

// Counts carriers across the line but raises only the hero who triggered it, unlike 集训聚 and 训练聚,
// which raise everyone.
void jineng::天选之人聚(int i, int L, int k) {
    raiseAttack(i, F(L) * (技能联动::上阵平均成长值() * carried(20)) * Q(k));
}

void jineng::愈战愈强聚(int i, int L, int k) {
    raiseAttack(i, F(L) * (double(技能联动::上阵平均攻击力等级()) * carried(1)) * Q(k));
}

void jineng::集训聚(int, int L, int k) {
    raiseEveryone(F(L) * (技能联动::上阵平均攻击力等级() * 0.1 * carried(18)) * Q(k));
}

void jineng::训练聚(int, int L, int k) {
    raiseEveryone(F(L) * (技能联动::上阵平均成长值() * 0.1 * carried(19)) * Q(k));
}

}  // namespace game
