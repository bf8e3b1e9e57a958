#include "battle/number_format.h"

#include <cmath>

#include "platform/number_text.h"

namespace game {

namespace {

struct Unit {
    double divisor;  // also the threshold
    const char* name;
};

// Largest first: the first unit the value reaches is the one shown.
constexpr Unit kUnits[] = {
    {1e36, "涧"}, {1e32, "沟"}, {1e28, "穰"}, {1e24, "秭"}, {1e20, "垓"},
    {1e16, "京"}, {1e12, "兆"}, {1e8, "亿"},  {1e4, "万"},
};

double readBack(const std::string& text, double fallback) {
    auto v = plat::parseDouble(text);
    return v ? *v : fallback;
}

}  // namespace

std::string 数值转换(double coin, int fixNum) {
    std::string s;  // most results fit the string's own small buffer: no allocation
    for (const Unit& u : kUnits) {
        if (coin >= u.divisor) {
            plat::appendFixed(s, coin / u.divisor, fixNum);
            s += u.name;
            return s;
        }
    }
    plat::appendFixed(s, coin, 0);
    return s;
}

double 四舍五入(double 数值, int 保留小数位) {
    const double p = std::pow(10.0, 保留小数位);
    return plat::roundHalfEven(数值 * p) / p;
}

double 限制小数点(double 数值) {
    if (!std::isfinite(数值)) return 数值;
    return readBack(plat::formatFixed(数值, 2), 数值);
}

double 限制小数点五位(double 数值) {
    if (!std::isfinite(数值)) return 数值;
    return readBack(plat::formatFixed(数值, 4), 数值);
}

}  // namespace game
