#pragma once
// The arithmetic of attack levels and attack-speed levels, apart from the panel that shows it: prices
// per upgrade currency, one level, and the batch that buys until the pool runs dry.
#include <array>

#include "platform/widgets.h"
#include "state/record.h"

namespace game {

// One of the seven currencies an attack level can be paid in, by 角色::当前升级.
struct 升级货币 {
    const char* 名称;  // shown in 升级消耗文本
    const char* 图标;  // sprite of the first 升级图标 image
    plat::Color 色调;
};

inline constexpr int k升级货币种数 = 7;
inline constexpr std::array<升级货币, k升级货币种数> k升级货币{{
    {"金币", "UI/UI_Graphic_Resource_Coins", {255, 255, 255, 255}},
    {"凡品混沌之气", "UI/Quest_115", {255, 255, 255, 255}},
    {"灵品混沌之气", "UI/Quest_115", {0, 255, 0, 255}},
    {"圣品混沌之气", "UI/Quest_115", {0, 209, 255, 255}},
    {"仙品混沌之气", "UI/Quest_115", {226, 0, 255, 255}},
    {"神品混沌之气", "UI/Quest_115", {255, 209, 0, 255}},
    {"混沌之气", "UI/Quest_115", {255, 0, 0, 255}},
}};

// A currency index a hero record may carry: anything else buys nothing and reads no table.
inline bool 有效货币(int 当前升级) {
    return 当前升级 >= 0 && 当前升级 < k升级货币种数;
}

// The pool a currency pays from; null outside 0..6.
double* 货币池(基础& r, int 当前升级);

// Levels the hero has bought in its chosen currency; null when the index (or a short array) has none.
int* 当前货币升级次数(角色& h);

// Attack one more level adds: round(成长值 × (攻击力等级 + 1)), halves to even.
double 升级增加攻击力(const 角色& h);

// Price of the next attack level after n levels in that currency: round(1.06^n) + 100n + 100, and with
// gold the attack term added and the cost reduction taken off (d - d × reduction).
double 攻击力升级价格(int 当前升级, int n, double 升级增加的攻击力, double 金币消耗减少);

// One attack level, without payment.
void 提升一级(角色& h);

// Buys levels while the pool can pay the next one, recomputing the price after every level with the
// attack term fixed at `升级增加的攻击力`; returns the levels bought (0 leaves everything unchanged).
int 一键升级(基础& r, 角色& h, double 升级增加的攻击力, double 金币消耗减少);

// Experience the next attack-speed level needs.
inline int 攻速升级所需经验(const 角色& h) {
    return h.攻击速度等级 * 10 + 10;
}

// Interval one speed level takes off: the growth step, but never below the 0.2 floor.
double 升级增加攻击速度(const 角色& h);

// One attack-speed level that takes `step` off the interval, the result kept to three decimals.
void 提升攻速一级(角色& h, double step);

}  // namespace game
