// The trial's own variants of the hero skills: they raise the party copies instead of the roster, the
// run's vulnerability and pools instead of the record's, and their extra hits go to the trial boss.
// Only 财迷 and 清源聚气 pay into the record. Group skills read the main battle line's figures.
#include <string_view>

#include "battle/attribute_bonus.h"
#include "platform/engine.h"
#include "platform/number_text.h"
#include "state/record.h"
#include "state/registries.h"
#include "trial/lizhan.h"
#include "trial/trial_internal.h"
#include "trial/trial_rules.h"

namespace game {

namespace {

// 技能触发 compares this with a skill's trigger type, so a skill of another type never fires from
// there.
constexpr std::string_view kAttackTrigger = "攻击触发类";
constexpr int kLastRolledSkill = 27;  // 28 to 36 fire on every attack

// Level factor: level 0 gives 1 and level 5 gives 1.5, so a skill at level 0 still has its base
// effect.
double F(int L) {
    return 1 + 0.1 * L;
}

// Bonus factor looked up by skill id: an entry of 3 gives 1.3, and an id outside the table gives a
// neutral 1.
double Q(int id) {
    const auto& extra = 全局属性加成::技能加成;
    return 1 + 0.1 * (id >= 0 && size_t(id) < extra.size() ? extra[size_t(id)] : 0);
}

// Returned by reference, so `V() +=` below writes straight into the run's shared vulnerability.
double& V() {
    return 历战副本::BOSS易伤;
}

double g() {
    return 属性加成::上阵平均成长值;
}

double a() {
    return 属性加成::上阵平均攻击力等级;
}

// How many copies of skill `s` are counted. The group skills multiply by it, so a count of 0 makes
// them add nothing.
double n(int s) {
    const auto& c = 属性加成::上阵技能数量;
    return s >= 0 && size_t(s) < c.size() ? c[size_t(s)] : 0;
}

// Adds the same flat amount to each party copy; the loop has to take them by reference for the
// raise to last.
void raiseParty(double amount) {
    for (角色& h : 历战副本::角色) h.攻击力 += amount;
}

}  // namespace

// `k` is the party member, `d` the damage of the hit and `L` the skill level. The catalogue size
// is checked besides the id's own range, because the id indexes the catalogue next.
void LiZhan::技能触发(int k, int id, double d, int L) {
    const auto& catalogue = 全局技能::技能;
    if (!历战规则::有效技能(id) || size_t(id) >= catalogue.size() || !队员(k)) return;
    const 技能类型& e = catalogue[size_t(id)];
    if (e.技能触发类型 != kAttackTrigger) return;
    // A roll equal to the chance still fires: with a chance of 30, a roll of 30 passes and 31
    // fails. Ids above the limit skip the draw altogether.
    if (id <= kLastRolledSkill && e.触发几率 < engine().random().range(1, 101)) return;
    技能效果(id, k, d, L);
}

// Runs an effect with no chance check of its own. Only 2, 3 and 22 receive `d`, since they scale
// the hit that set them off; an unknown id does nothing.
void LiZhan::技能效果(int id, int k, double d, int L) {
    switch (id) {
        case 0:
            return 天命之人(k, L, id);
        case 1:
            return 愈战愈强(k, L, id);
        case 2:
            return 致命一击(k, d, L, id);
        case 3:
            return 附加伤害(k, d, L, id);
        case 4:
            return 愈战愈勇(k, L, id);
        case 5:
            return 凡级之力(k, L, id);
        case 6:
            return 灵级之力(k, L, id);
        case 7:
            return 圣级之力(k, L, id);
        case 8:
            return 仙级之力(k, L, id);
        case 9:
            return 神级之力(k, L, id);
        case 10:
            return 混沌之力(k, L, id);
        case 11:
            return 凡级聚灵(k, L, id);
        case 12:
            return 灵级聚灵(k, L, id);
        case 13:
            return 圣级聚灵(k, L, id);
        case 14:
            return 仙级聚灵(k, L, id);
        case 15:
            return 神级聚灵(k, L, id);
        case 16:
            return 混沌聚灵(k, L, id);
        case 17:
            return 笨鸟先飞(k, L, id);
        case 18:
            return 集训(k, L, id);
        case 19:
            return 训练(k, L, id);
        case 20:
            return 天选之人(k, L, id);
        case 21:
            return 脆弱(k, L, id);
        case 22:
            return 伤害波动(k, d, L, id);
        case 23:
            return 苦命的人(k, L, id);
        case 24:
            return 薄弱(k, L, id);
        case 25:
            return 财迷(k, L, id);
        case 26:
            return 易伤加深(k, L, id);
        case 27:
            return 易伤巩固(k, L, id);
        case 28:
            return 清源聚气(k, L, id);
        case 29:
            return 易伤巩固聚(k, L, id);
        case 30:
            return 易伤加深聚(k, L, id);
        case 31:
            return 薄弱聚(k, L, id);
        case 32:
            return 脆弱聚(k, L, id);
        case 33:
            return 天选之人聚(k, L, id);
        case 34:
            return 愈战愈强聚(k, L, id);
        case 35:
            return 集训聚(k, L, id);
        case 36:
            return 训练聚(k, L, id);
        default:
            return;
    }
}

void LiZhan::天命之人(int k, int L, int id) {
    角色* h = 队员(k);
    if (!h) return;
    h->攻击力 += F(L) * h->成长值 * Q(id);
    // Every group effect at this level, none with a draw of its own.
    易伤巩固聚(k, L, 29);
    // Each call passes the group skill's own id, so Q reads that skill's bonus and not the one of
    // 天命之人.
    易伤加深聚(k, L, 30);
    薄弱聚(k, L, 31);
    脆弱聚(k, L, 32);
    天选之人聚(k, L, 33);
    愈战愈强聚(k, L, 34);
    集训聚(k, L, 35);
    训练聚(k, L, 36);
}

void LiZhan::愈战愈强(int k, int L, int id) {
    if (角色* h = 队员(k)) h->攻击力 += F(L) * h->攻击力等级 * Q(id);
}

// An extra hit on top of the one that triggered it: `d` 100 at level 5 with no bonus gives 100 ×
// 15 × 1.5 = 2250.
void LiZhan::致命一击(int k, double d, int L, int id) {
    扣血(k, d * 15 * F(L) * Q(id));
}

void LiZhan::附加伤害(int k, double d, int L, int id) {
    扣血(k, d * 1.5 * F(L) * Q(id));
}

void LiZhan::愈战愈勇(int k, int L, int id) {
    if (角色* h = 队员(k)) h->攻击力 += F(L) * h->攻击速度等级 * 10 * Q(id);
}

// `品级` indexes the pools unchecked, so callers must keep to 0..5 in the order of 池(). The pool
// sets the damage but is not spent, and an empty one deals no hit. The two damage bonuses
// multiply: 0.5 and 1 give 1.5 × 2 = 3.
void LiZhan::混沌之力伤害(int k, int L, int id, int 品级, double 倍数) {
    const double P = *历战内部::池()[size_t(品级)];
    if (P <= 0) return;
    扣血(k, F(L) * (P * 倍数) * (1 + 全局属性加成::攻击伤害加成) * (1 + 伤害加成) * Q(id));
}

void LiZhan::凡级之力(int k, int L, int id) {
    混沌之力伤害(k, L, id, 0, 1);
}
void LiZhan::灵级之力(int k, int L, int id) {
    混沌之力伤害(k, L, id, 1, 3);
}
void LiZhan::圣级之力(int k, int L, int id) {
    混沌之力伤害(k, L, id, 2, 10);
}
void LiZhan::仙级之力(int k, int L, int id) {
    混沌之力伤害(k, L, id, 3, 20);
}
void LiZhan::神级之力(int k, int L, int id) {
    混沌之力伤害(k, L, id, 4, 35);
}
void LiZhan::混沌之力(int k, int L, int id) {
    混沌之力伤害(k, L, id, 5, 50);
}

// Growth feeds the pool that 混沌之力伤害 later reads: growth 2 at level 5 with no bonus adds 1.5 × 2 ×
// 4 = 12.
void LiZhan::凡级聚灵(int k, int L, int id) {
    if (角色* h = 队员(k)) 历战副本::凡品混沌之气 += F(L) * h->成长值 * 4 * Q(id);
}
void LiZhan::灵级聚灵(int k, int L, int id) {
    if (角色* h = 队员(k)) 历战副本::灵品混沌之气 += F(L) * h->成长值 * 2 * Q(id);
}
void LiZhan::圣级聚灵(int k, int L, int id) {
    // The trial's own product form: the equipment factor sits inside the level term.
    if (角色* h = 队员(k)) 历战副本::圣品混沌之气 += h->成长值 * (1 + 0.1 * L * Q(id));
}
void LiZhan::仙级聚灵(int k, int L, int id) {
    if (角色* h = 队员(k)) 历战副本::仙品混沌之气 += F(L) * h->成长值 * 0.5 * Q(id);
}
void LiZhan::神级聚灵(int k, int L, int id) {
    if (角色* h = 队员(k)) 历战副本::神品混沌之气 += F(L) * h->成长值 * 0.4 * Q(id);
}
void LiZhan::混沌聚灵(int k, int L, int id) {
    if (角色* h = 队员(k)) 历战副本::混沌之气 += F(L) * h->成长值 * 0.3 * Q(id);
}

// `攻击速度` is the base of the attack interval in 历战规则, so a larger value means a slower hero, who
// gains more here.
void LiZhan::笨鸟先飞(int k, int L, int id) {
    if (角色* h = 队员(k)) h->攻击力 += F(L) * h->攻击速度 * h->攻击力等级 * Q(id);
}

// Member `k` sets the amount, but the whole party receives it, `k` included: attack level 40 at
// level 5 with no bonus gives everyone 6.
void LiZhan::集训(int k, int L, int id) {
    if (角色* h = 队员(k)) raiseParty(F(L) * h->攻击力等级 * 0.1 * Q(id));
}

void LiZhan::训练(int k, int L, int id) {
    if (角色* h = 队员(k)) raiseParty(F(L) * h->成长值 * 0.1 * Q(id));
}

void LiZhan::天选之人(int k, int L, int id) {
    if (角色* h = 队员(k)) h->攻击力 += F(L) * h->成长值 * Q(id);
}

void LiZhan::脆弱(int k, int L, int id) {
    if (角色* h = 队员(k)) V() += F(L) * h->攻击力等级 * 0.2 * Q(id);
}

void LiZhan::伤害波动(int k, double d, int L, int id) {
    // Dividing by 100.0 keeps the fraction; an integer division would turn a roll of 50 into 0
    // instead of half the damage.
    const int r = engine().random().range(50, 250);
    扣血(k, d * (r / 100.0) * F(L) * Q(id));
}

void LiZhan::苦命的人(int k, int L, int id) {
    if (角色* h = 队员(k)) h->攻击力 += F(L) * h->成长值 * h->攻击速度 * Q(id);
}

void LiZhan::薄弱(int k, int L, int id) {
    if (角色* h = 队员(k)) V() += F(L) * h->攻击力等级 * Q(id);
}

// Gold is priced like a hit but no health is taken. The bonuses are the global ones, not the
// run's: attack 100 plus a global 50, at level 5 with no other bonus, pays 150 × 10 × 1.5 = 2250.
void LiZhan::财迷(int k, int L, int id) {
    角色* h = 队员(k);
    if (!h) return;
    const double x = (h->攻击力 + 全局属性加成::攻击力) * (1 + 全局属性加成::攻击伤害加成);
    全局数据::数据->金币 += F(L) * (x * (1 + 全局属性加成::伤害加成) * 10) * Q(id);
}

void LiZhan::易伤加深(int k, int L, int id) {
    if (角色* h = 队员(k)) V() += F(L) * h->成长值 * Q(id);
}

void LiZhan::易伤巩固(int k, int L, int id) {
    if (角色* h = 队员(k)) V() += F(L) * h->成长值 * 0.2 * Q(id);
}

void LiZhan::清源聚气(int, int L, int id) {
    // Rounded to a whole amount, halves to even: with no bonus, level 4 (1.4) pays 1 and level 5
    // (1.5) pays 2.
    全局数据::数据->清源之气 += plat::roundHalfEven(F(L) * Q(id));
}

// Group form: an average times the count of the matching single skill, here 27, in place of one
// hero's figure. Average growth 2 with three counted at level 5 and no bonus adds 1.5 × 2 × 0.6 ×
// 3 = 5.4.
void LiZhan::易伤巩固聚(int, int L, int id) {
    V() += F(L) * g() * 0.6 * n(27) * Q(id);
}

void LiZhan::易伤加深聚(int, int L, int id) {
    V() += F(L) * g() * n(26) * Q(id);
}

void LiZhan::薄弱聚(int, int L, int id) {
    V() += F(L) * a() * n(24) * Q(id);
}

void LiZhan::脆弱聚(int, int L, int id) {
    V() += F(L) * a() * 0.6 * n(21) * Q(id);
}

// The average and count cover the group, yet only member `k` is raised, unlike 集训聚 and 训练聚.
void LiZhan::天选之人聚(int k, int L, int id) {
    if (角色* h = 队员(k)) h->攻击力 += F(L) * g() * n(20) * Q(id);
}

void LiZhan::愈战愈强聚(int k, int L, int id) {
    if (角色* h = 队员(k)) h->攻击力 += F(L) * a() * n(1) * Q(id);
}

void LiZhan::集训聚(int, int L, int id) {
    raiseParty(F(L) * a() * 0.1 * n(18) * Q(id));
}

void LiZhan::训练聚(int, int L, int id) {
    raiseParty(F(L) * g() * 0.1 * n(19) * Q(id));
}

}  // namespace game
