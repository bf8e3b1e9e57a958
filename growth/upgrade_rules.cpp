/*
 * Works out level prices and gains and applies them directly to the record and hero passed in. The
 * batch purchase takes its pool and its level counter from the hero's currency index, then repeats
 * paying, levelling and repricing. The two single-level functions change only the hero, so payment
 * stays with whoever calls them.
 */
#include "growth/upgrade_rules.h"

#include <cmath>

#include "battle/number_format.h"
#include "platform/number_text.h"

namespace game {

namespace {
constexpr double kSpeedFloor = 0.2;
}

double* 货币池(基础& r, int 当前升级) {
    switch (当前升级) {
        case 0:
            return &r.金币;
        case 1:
            return &r.凡品混沌之气;
        case 2:
            return &r.灵品混沌之气;
        case 3:
            return &r.圣品混沌之气;
        case 4:
            return &r.仙品混沌之气;
        case 5:
            return &r.神品混沌之气;
        case 6:
            return &r.混沌之气;
        default:
            return nullptr;
    }
}

int* 当前货币升级次数(角色& h) {
    if (!有效货币(h.当前升级) || size_t(h.当前升级) >= h.升级次数.size()) return nullptr;
    return &h.升级次数[size_t(h.当前升级)];
}

double 升级增加攻击力(const 角色& h) {
    return plat::roundHalfEven(h.成长值 * (double(h.攻击力等级) + 1));
}

double 攻击力升级价格(int 当前升级, int n, double 升级增加的攻击力, double 金币消耗减少) {
    // For n = 10 this is 2 + 1000 + 100 = 1102; with gold, an attack term of 50 and a reduction of
    // 0.1 give 1152 - 115.2 = 1036.8.
    double base = plat::roundHalfEven(std::pow(1.06, n)) + 100.0 * n + 100;
    if (当前升级 != 0) return base;
    double d = base + 升级增加的攻击力;
    return d - d * 金币消耗减少;
}

void 提升一级(角色& h) {
    // Must precede the level increment, because the gain is computed from the old 攻击力等级.
    h.攻击力 += 升级增加攻击力(h);
    h.攻击力等级 += 1;
    h.等级 += 1;
    if (int* n = 当前货币升级次数(h)) *n += 1;
}

int 一键升级(基础& r, 角色& h, double 升级增加的攻击力, double 金币消耗减少) {
    double* pool = 货币池(r, h.当前升级);
    int* count = 当前货币升级次数(h);
    if (!pool || !count) return 0;
    int bought = 0;
    double c = 攻击力升级价格(h.当前升级, *count, 升级增加的攻击力, 金币消耗减少);
    // A price that overflows to infinity or NaN fails the test and ends the batch.
    while (c <= *pool) {
        *pool -= c;
        提升一级(h);
        ++bought;
        // `count` points into the hero's own array, so it already includes the level just bought.
        c = 攻击力升级价格(h.当前升级, *count, 升级增加的攻击力, 金币消耗减少);
    }
    return bought;
}

double 升级增加攻击速度(const 角色& h) {
    double step = h.攻击速度成长;
    // An interval of 0.25 with a growth step of 0.1 yields 0.05, landing on the floor.
    if (h.攻击速度 - step < kSpeedFloor) step = h.攻击速度 - kSpeedFloor;
    return step;
}

void 提升攻速一级(角色& h, double step) {
    h.攻击速度等级 += 1;
    h.等级 += 1;
    h.攻击速度 -= step;
    h.攻击速度 = 四舍五入(h.攻击速度, 3);
}

}  // namespace game
