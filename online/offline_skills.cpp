// The skills of an absence in bulk: each carried skill's effect applied once, multiplied by the count
// of hits it would have triggered on, without chance draws.
#include <cmath>

#include "battle/skills_links.h"
#include "online/huoqushijian.h"
#include "platform/engine.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

namespace {

constexpr std::string_view kAttackTrigger = "攻击触发类";

// Level factor: level 5 gives 1.5.
double F(int L) {
    return 1 + 0.1 * L;
}

// Bonus factor of skill k: an entry of 3 gives 1.3, and a skill outside the table gets a neutral
// 1.
double Q(int k) {
    const auto& extra = 全局属性加成::技能加成;
    return 1 + 0.1 * (k >= 0 && size_t(k) < extra.size() ? extra[size_t(k)] : 0);
}

// How often skill s is counted among the fielded skills, with 0 for a number outside the list.
int carried(int s) {
    const std::vector<int>& n = 技能联动::上阵技能数量();
    return s >= 0 && size_t(s) < n.size() ? n[size_t(s)] : 0;
}

// A record whose curio list is too short reads as level 0, so the bonus drops out.
double curio(const 基础& r, size_t i) {
    return i < r.奇物.size() ? r.奇物[i] : 0;
}

// Returns a reference, so += on it writes to the record. The grade is not checked and must be 0 to
// 5; the callers' case labels ensure that with k - 5 and k - 11.
double& pool(基础& r, int grade) {
    double* pools[6] = {&r.凡品混沌之气, &r.灵品混沌之气, &r.圣品混沌之气,
                        &r.仙品混沌之气, &r.神品混沌之气, &r.混沌之气};
    return *pools[grade];
}

// n hits' worth of a damage skill: the hero is credited for the n hits first, then one normal hit.
void bulkHit(基础& r, int i, int n, double damage) {
    if (n <= 0) return;  // no hit would have triggered it
    角色& H = r.角色[size_t(i)];
    // At an attack speed of 0.2 or below the hits pay 清源之气 instead of speed experience.
    if (H.攻击速度 <= 0.2)
        r.清源之气 += n;
    else
        H.攻击速度经验 += n;
    // The damage passed in already covers all n hits, so it is dealt in one call.
    技能联动::出伤(i, damage);
}

void raiseEveryone(基础& r, double amount) {
    for (角色& h : r.角色) h.攻击力 += amount;
}

// The group effects 29 to 36 with a count each.
void groupEffect(基础& r, int i, int k, int L, int n) {
    const double g = 技能联动::上阵平均成长值();
    const double a = 技能联动::上阵平均攻击力等级();
    角色& H = r.角色[size_t(i)];
    // Each effect is scaled by how many of another skill are carried, so with a count of 0 it adds
    // nothing. 29 to 32 raise 易伤, 33 and 34 this hero's attack, 35 and 36 everyone's.
    switch (k) {
        case 29:
            r.BOSS易伤 += F(L) * (g * 0.6 * carried(27)) * Q(k) * n;
            break;
        case 30:
            r.BOSS易伤 += F(L) * (g * carried(26)) * Q(k) * n;
            break;
        case 31:
            r.BOSS易伤 += F(L) * (a * carried(24)) * Q(k) * n;
            break;
        case 32:
            r.BOSS易伤 += F(L) * (a * 0.6 * carried(21)) * Q(k) * n;
            break;
        case 33:
            H.攻击力 += F(L) * (g * carried(20)) * Q(k) * n;
            break;
        case 34:
            H.攻击力 += F(L) * (a * carried(1)) * Q(k) * n;
            break;
        case 35:
            raiseEveryone(r, F(L) * (a * 0.1 * carried(18)) * Q(k) * n);
            break;
        case 36:
            raiseEveryone(r, F(L) * (g * 0.1 * carried(19)) * Q(k) * n);
            break;
        default:
            break;
    }
}

}  // namespace

void 获取时间::离线技能(int c, int i) {
    基础& r = *全局数据::数据;
    if (i < 0 || size_t(i) >= r.角色.size()) return;
    const 角色& H = r.角色[size_t(i)];
    // Worked out once before the slots, so an attack gain from the first skill does not raise d
    // for the next. Attack 100, first curio at 10 and bonuses of 0.5 and 0.2 give 100 * 1.1 * 1.5
    // * 1.2 = 198.
    const double d =
        H.攻击力 * (1 + curio(r, 0) * 0.01) * (1 + 全局属性加成::攻击伤害加成) * (1 + 全局属性加成::伤害加成);
    const std::pair<int, int> slots[] = {
        {H.技能一, H.技能一等级}, {H.技能二, H.技能二等级}, {H.技能三, H.技能三等级}};
    // A slot holding -1 is empty.
    for (auto [k, L] : slots)
        if (k != -1) 技能触发(i, k, d, L, c);
}

void 获取时间::技能触发(int i, int k, double d, int L, int c) {
    基础& r = *全局数据::数据;
    const auto& catalogue = 全局技能::技能;
    // The skill number has to be checked before it indexes the catalogue in the next line.
    if (i < 0 || size_t(i) >= r.角色.size() || k < 0 || size_t(k) >= catalogue.size()) return;
    if (catalogue[size_t(k)].技能触发类型 != kAttackTrigger) return;
    // Skills with a chance take that share of the hits, truncated.
    auto share = [c](double p) { return int(std::trunc(c * p)); };
    角色& H = r.角色[size_t(i)];
    // Copies taken before the switch, so a skill that raises attack still computes from the values
    // it started with. They are read again for the next slot.
    const double A = H.攻击力, G = H.成长值, S = H.攻击速度;
    const double AL = H.攻击力等级, SL = H.攻击速度等级;
    const double 伤害系数 = (1 + 全局属性加成::攻击伤害加成) * (1 + 全局属性加成::伤害加成);
    switch (k) {
        case 0:
            H.攻击力 += F(L) * G * Q(k) * c;
            // Skill 0 also sets off all eight group effects at its own level. With 100 hits, 30
            // and 31 get 20 and the others 100.
            for (int g = 29; g <= 36; ++g) groupEffect(r, i, g, L, g == 30 || g == 31 ? share(0.2) : c);
            return;
        case 1:
            H.攻击力 += F(L) * AL * Q(k) * c;
            return;
        case 2: {
            // 57 hits give 5 triggers; with fewer than 10 the share is 0 and bulkHit returns
            // without credit.
            const int n = share(0.1);
            return bulkHit(r, i, n, d * 15 * F(L) * Q(k) * n);
        }
        case 3:
            return bulkHit(r, i, c, d * 1.5 * F(L) * Q(k) * c);
        case 4:
            H.攻击力 += F(L) * (SL * 10) * Q(k) * c;
            return;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10: {
            static constexpr double K[] = {1, 3, 10, 20, 35, 50};
            // Skills 5 to 10 map to grades 0 to 5, so skill 7 uses the third pool with factor 10.
            // An empty pool ends the skill before the hits are credited.
            const double P = pool(r, k - 5);
            if (P <= 0) return;
            // Away, the chaos-qi power of the third curio counts double.
            return bulkHit(r, i, c, F(L) * (P * (1 + curio(r, 2) * 0.02) * K[k - 5]) * 伤害系数 * Q(k) * c);
        }
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16: {
            static constexpr double K[] = {4, 2, 1, 0.5, 0.4, 0.3};
            // The same mapping shifted to 11, so skill 13 adds growth times 1 to the third pool.
            // The factors fall as the grade rises.
            pool(r, k - 11) += F(L) * (G * K[k - 11]) * Q(k) * c;
            return;
        }
        case 17:
            H.攻击力 += F(L) * (S * AL) * Q(k) * c;
            return;
        case 18:
            return raiseEveryone(r, F(L) * (AL * 0.1) * Q(k) * c);
        case 19:
            return raiseEveryone(r, F(L) * (G * 0.1) * Q(k) * c);
        case 20:
            H.攻击力 += F(L) * G * Q(k) * c;
            return;
        case 21:
            r.BOSS易伤 += F(L) * (AL * 0.2) * Q(k) * c;
            return;
        case 22: {
            // One draw for the whole batch.
            const int pct = engine().random().range(50, 250);
            return bulkHit(r, i, c, F(L) * (pct / 100.0 * d) * Q(k) * c);
        }
        case 23:
            H.攻击力 += F(L) * (G * S) * Q(k) * c;
            return;
        case 24:
            r.BOSS易伤 += F(L) * AL * Q(k) * share(0.2);
            return;
        case 25: {
            // Unlike d, this includes the flat attack bonus and leaves out the first curio. Attack
            // 90 plus 10 with bonuses of 0.5 and 0.2 goes 100, 150, 180, and times 10 pays 1800
            // before the level, bonus and hit factors.
            double x = A + 全局属性加成::攻击力;
            x = x + x * 全局属性加成::攻击伤害加成;
            r.金币 += F(L) * ((x + 全局属性加成::伤害加成 * x) * 10) * Q(k) * c;
            return;
        }
        case 26:
            r.BOSS易伤 += F(L) * G * Q(k) * share(0.2);
            return;
        case 27:
            r.BOSS易伤 += F(L) * (G * 0.2) * Q(k) * c;
            return;
        case 28:
            // Rounded once for the whole batch: level 1 with 10 hits and a neutral bonus gives 1.1
            // * 2 * 10 = 22, where rounding 2.2 per hit would give 20.
            r.清源之气 += plat::roundHalfEven((1 + 0.1 * L) * 2 * c * Q(k));
            return;
        case 30:
        case 31:
            // Carried on their own, 30 and 31 take 0.6 of the hits, against 0.2 when skill 0 sets
            // them off.
            return groupEffect(r, i, k, L, share(0.6));
        default:
            // Takes 29 and 32 to 36 with the full count; groupEffect ignores numbers it has no
            // case for.
            return groupEffect(r, i, k, L, c);
    }
}

}  // namespace game
