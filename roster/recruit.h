#pragma once
// The arithmetic of the roster apart from its screens: recruit prices, the roll of a new hero, the
// refunds of a release or a dismissal, and the moves on and off the battle line.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "battle/undo.h"
#include "state/record.h"
#include "state/registries.h"

namespace plat {
class Random;
}

namespace game {

inline constexpr int k角色上限 = 20;  // heroes in the roster, the starting hero included

// The names a recruit is given, drawn uniformly; the order fixes which name a draw gives.
extern const std::array<std::string_view, 74> k招募名字;

// Meat for one recruit at a level: level × level × 10, in double so that no level overflows it.
double 招募价格(int 招募等级);

// Meat back for a hero let go: 1 below a growth of 1, else growth / 10 rounded half to even.
double 兽肉退款(const 角色& h);
// Skill pills back for a dismissed hero: for each skill level above the best stage, half the excess
// (integer division); empty slots count with their stored level.
int 技能丹退款(const 角色& h, int 通关最大关卡数);

enum class 招募结果 { 成功, 角色已满, 兽肉不足 };

// One recruitment. With 钻石 the diamond shop has charged already: the growth base is the best stage × 3
// and no meat is taken; otherwise the price is paid in meat and the base is the recruit level × 2. The
// room is checked first on both paths, and a refusal changes nothing. The new hero is appended to the
// live roster. The growth base used goes to `属性成长` when given.
招募结果 招募(bool 钻石, plat::Random& rnd, double* 属性成长 = nullptr);

// The hero of a recruitment with growth base 属性成长, drawn in the order name, growth, interval,
// interval growth, talent skill.
角色 招募新角色(const 基础& r, double 属性成长, plat::Random& rnd);

// A damage-tally row and where it stood.
struct 伤害行 {
    size_t 位置 = 0;
    伤害计算 行;
};
// Removes the battle's first damage-tally row of that name: a hero leaving the roster takes its row.
// Returns the row taken, if there was one.
std::optional<伤害行> 移除伤害记录(const std::string& 名字);
// Puts a taken row back at its place (at the end when the tally has shrunk since).
void 放回伤害记录(const 伤害行& row);

// What letting a hero go took and paid, for the undo on the tip line.
struct 遣散 {
    int 下标 = 0;
    角色 英雄;
    std::optional<伤害行> 伤害;
    退款<double> 兽肉;
    退款<int> 技能丹;
};
// Lets the hero at roster index i (within the roster) go: its damage-tally row, the skill-pill refund
// (with 返还技能丹, as the dismissal dialog pays it), the meat refund, then its roster entry.
遣散 遣散角色(基础& r, int i, bool 返还技能丹);
// Puts the hero back at its index with the refund taken back; the refusal tip, changing nothing, when
// the roster is full or the refund has been spent since; empty once done.
std::string 撤销遣散(基础& r, const 遣散& d);
// Offers that undo on the tip line, in place of any earlier one.
void 提供遣散撤销(遣散 d);

// The line toggle of the card at index j: flips the hero's place on the line and keeps the line at the
// front of the live roster. The main hero at index 0 never moves and is never taken off; an index
// without a hero does nothing.
void 上下阵(int j);

}  // namespace game
