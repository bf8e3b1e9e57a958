#include "battle/number_format.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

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

constexpr int kUnitCount = int(std::size(kUnits));

double readBack(const std::string& text, double fallback) {
    auto v = plat::parseDouble(text);
    return v ? *v : fallback;
}

记法 g记法 = 记法::标准;

std::string 标准形式(double coin, int fixNum) {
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

// Where a value sits in the compact or scientific form: the divisor it is written over, the suffix
// after the digits, and the decimals that give three significant figures. Decided on the value as it
// will read after rounding, so 9999.6万 reads 1.00亿 and 9.996万 reads 10.0万, never 10.00万.
struct 刻度 {
    double divisor = 1;
    std::string suffix;
    int decimals = 0;
};

int 整数位数(double q) {
    int d = 1;
    for (double t = 10; q >= t && d < 400; t *= 10) ++d;
    return d;
}

int 三位有效小数(double q) {
    return std::max(0, 3 - 整数位数(q));
}

// Rounds q to its three-figure decimals and steps up once when the rounding reached the next digit.
int 定小数(double q) {
    const int decimals = 三位有效小数(q);
    return 三位有效小数(readBack(plat::formatFixed(q, decimals), q));
}

// Large enough for a unit: 10^4 as it reads once rounded to whole, as the default form rounds it.
bool 够单位(double v) {
    return std::isfinite(v) && readBack(plat::formatFixed(v, 0), v) >= 1e4;
}

刻度 简洁刻度(double v) {
    刻度 k;
    int i = kUnitCount - 1;  // 万
    for (int j = 0; j < kUnitCount; ++j)
        if (v >= kUnits[j].divisor) {
            i = j;
            break;
        }
    k.decimals = 定小数(v / kUnits[i].divisor);
    // A value that rounds up to 10000 of its unit reads as 1.00 of the next one, while there is one.
    if (i > 0 && readBack(plat::formatFixed(v / kUnits[i].divisor, k.decimals), 0) >= 1e4) {
        --i;
        k.decimals = 定小数(v / kUnits[i].divisor);
    }
    k.divisor = kUnits[i].divisor;
    k.suffix = kUnits[i].name;
    return k;
}

刻度 科学刻度(double v) {
    int e = 整数位数(v) - 1;
    double p = std::pow(10.0, e);
    // 9.996e7 reads 1.00e8.
    if (readBack(plat::formatFixed(v / p, 2), 0) >= 10) {
        ++e;
        p = std::pow(10.0, e);
    }
    return {p, "e" + std::to_string(e), 2};
}

刻度 刻度自(double v) {
    return g记法 == 记法::科学 ? 科学刻度(v) : 简洁刻度(v);
}

std::string 按刻度(double v, const 刻度& k) {
    std::string s = plat::formatFixed(v / k.divisor, k.decimals);
    s += k.suffix;
    return s;
}

// The compact or scientific text of v, or nothing when v stays below a unit. A loss (a worse item's
// difference) reads by its size with a minus sign, as a gain does.
std::optional<std::string> 选定形式(double v) {
    if (g记法 == 记法::标准) return std::nullopt;
    if (够单位(v)) return 按刻度(v, 刻度自(v));
    if (够单位(-v)) return "-" + 按刻度(-v, 刻度自(-v));
    return std::nullopt;
}

}  // namespace

void 设置记法(记法 n) {
    g记法 = n;
}

记法 当前记法() {
    return g记法;
}

记法 记法自(int stored) {
    return stored == 1 ? 记法::简洁 : stored == 2 ? 记法::科学 : 记法::标准;
}

std::string 数值转换(double coin, int fixNum) {
    if (auto s = 选定形式(coin)) return *s;
    return 标准形式(coin, fixNum);
}

std::string 数字文本(double v) {
    if (auto s = 选定形式(v)) return *s;
    return plat::formatFixed(v, 0);
}

std::string 常规数字文本(double v) {
    if (auto s = 选定形式(v)) return *s;
    return plat::formatGeneral(v);
}

namespace {

// Both ends in the larger end's unit once it reaches one; before that, or in the default form, each end
// as `own` writes it.
template <class Own>
std::string 条(double a, double b, const char* sep, Own own) {
    const double big = std::max(a, b);
    if (g记法 == 记法::标准 || !够单位(big)) return own(a) + sep + own(b);
    const 刻度 k = 刻度自(big);
    return 按刻度(a, k) + sep + 按刻度(b, k);
}

}  // namespace

std::string 数值条(double a, double b, int fixNum, const char* sep) {
    return 条(a, b, sep, [fixNum](double v) { return 数值转换(v, fixNum); });
}

std::string 数字条(double a, double b, const char* sep) {
    return 条(a, b, sep, [](double v) { return plat::formatFixed(v, 0); });
}

std::string 常规数字条(double a, double b, const char* sep) {
    return 条(a, b, sep, [](double v) { return plat::formatGeneral(v); });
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
