#pragma once
// How the game shows numbers: the myriad-unit formatter every screen uses for large quantities, and
// the rounding helpers of the game's rules.
#include <string>

// shoushang, the hit-reaction component, carries the formatter as its static 数值转换.
#include "battle/hit_reaction.h"

namespace game {

// How the player chose to read large numbers; kept in the settings store, not the record. The
// myriad form with the caller's decimals is the default, and every text it gives stays as it was.
enum class 记法 { 标准 = 0, 简洁 = 1, 科学 = 2 };
inline constexpr const char* k数字记法 = "数字记法";
void 设置记法(记法 n);
记法 当前记法();
// The stored choice, or the default for a missing or unknown value.
记法 记法自(int stored);

// Large quantities with the Chinese myriad units, 万 (10^4) up to 涧 (10^36): the value over the
// largest unit it reaches, with `fixNum` decimals and the unit; below 10^4 a whole number.
// The compact form keeps the units with three significant figures ("4078万", "17.7亿"); the
// scientific one writes 10^4 and up as "1.77e9". Below 10^4 every form is a whole number.
std::string 数值转换(double coin, int fixNum);
// A figure the default form shows whole (counts, meat, diamonds): the whole number there, and the
// chosen form's text from 10^4 up in the others.
std::string 数字文本(double v);
// The same for a figure the default form writes in the general form (up to 15 significant digits).
std::string 常规数字文本(double v);
// Both ends of a bar ("a/b"): in the default form each end as 数值转换 gives it; in the others both in
// the unit (or power of ten) and with the decimals of the larger end, so they read against each other.
std::string 数值条(double a, double b, int fixNum, const char* sep = "/");
// Bars whose ends the default form writes whole, or in the general form.
std::string 数字条(double a, double b, const char* sep = "/");
std::string 常规数字条(double a, double b, const char* sep = "/");

// round(数值 × 10^保留小数位) / 10^保留小数位, halves to the even neighbour (0.125 -> 0.12).
double 四舍五入(double 数值, int 保留小数位);
// Two and four decimals through the text formats "0.00" and "0.0000" (halves away from zero), read back.
double 限制小数点(double 数值);
double 限制小数点五位(double 数值);

}  // namespace game
