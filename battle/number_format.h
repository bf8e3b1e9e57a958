#pragma once
// How the game shows numbers: the myriad-unit formatter every screen uses for large quantities, and
// the rounding helpers of the game's rules.
#include <string>

// shoushang, the hit-reaction component, carries the formatter as its static 数值转换.
#include "battle/hit_reaction.h"

namespace game {

// Large quantities with the Chinese myriad units, 万 (10^4) up to 涧 (10^36): the value over the
// largest unit it reaches, with `fixNum` decimals and the unit; below 10^4 a whole number.
std::string 数值转换(double coin, int fixNum);

// round(数值 × 10^保留小数位) / 10^保留小数位, halves to the even neighbour (0.125 -> 0.12).
double 四舍五入(double 数值, int 保留小数位);
// Two and four decimals through the text formats "0.00" and "0.0000" (halves away from zero), read back.
double 限制小数点(double 数值);
double 限制小数点五位(double 数值);

}  // namespace game
