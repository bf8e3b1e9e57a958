#pragma once
// The arithmetic of alchemy apart from the page that shows it: the nine recipes (丹方), how fast and how
// surely each brews at an alchemy level, one finished brew paid and rolled, and the level purchase.
#include <array>
#include <cstdint>

#include "state/record.h"

namespace plat {
class Random;
}

namespace game {

struct 丹方 {
    const char* 丹药名;  // the pill made, as the page names it
    int 基础::*丹药;     // its count in the record
    const char* 材料名;  // null for recipe 1, which needs qi alone
    int 基础::*材料;     // null alike
    int 需要清源之气;    // qi cost
    float 速度系数;      // s of the speed (A × 0.1 + 1) × s
    int 成功率;          // percent at alchemy level 0; each level adds one
    int 熟练度;          // proficiency every attempt adds, good or bad
    const char* 描述尾;  // the tail of the description text, from its closing colour tag on
};

inline constexpr int k丹方数 = 9;
// Recipes 1..9 at indexes 0..8.
extern const std::array<丹方, k丹方数> k丹方;

// The recipe numbered 1..9; any other number wraps into that range first.
const 丹方& 丹方表(int 编号);

// Progress per fixed step at alchemy level A, in single precision, at most 0.5.
float 炼制速度(int A, int 编号);
// Success rate in percent at level A, at most 100.
int 炼制成功率(int A, int 编号);
// Proficiency the next level needs from level A: A × 100 + 100 (wide, so that no level overflows it).
int64_t 升级所需熟练度(int A);

enum class 炼制结果 { 成功, 炸炉, 资源不足 };

// One finished brew of a recipe with the page's cost and rate: pays the qi and one unit of material,
// rolls r in [1, 101) against the rate and adds the pill on r ≤ rate, then adds the proficiency. A
// recipe that cannot be paid changes nothing.
炼制结果 炼制一次(基础& r, int 编号, int 需要清源之气, int 成功率, plat::Random& rnd);

// Buys one level when the proficiency is strictly above the price and the diamonds strictly above the
// level; returns whether it did. Otherwise nothing changes.
bool 提升炼丹等级(基础& r);

}  // namespace game
