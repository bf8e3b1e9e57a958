#include "battle/number_cache.h"

#include <cmath>

#include "battle/number_format.h"

namespace game {

namespace {

// The formatter's units, 10^(4k) for k = 1 … 9, as the same literals it compares with.
constexpr double kUnit[] = {1, 1e4, 1e8, 1e12, 1e16, 1e20, 1e24, 1e28, 1e32, 1e36};

int 单位(double v) {
    int k = 0;
    while (k < 9 && v >= kUnit[k + 1]) ++k;
    return k;
}

constexpr double kScale[] = {1, 10, 100, 1000, 10000};
// Far enough from a half that neither the 15-digit decimal form nor the scaling below can move the
// rounding, for scaled values below kLimit (their errors stay under 1e-6).
constexpr double kMargin = 1e-5;
constexpr double kLimit = 1e8;

}  // namespace

const std::string& 数值文本缓存::转换(double v, int fixNum) {
    changed_ = false;
    const 记法 n = 当前记法();
    if (v == value_ && fixNum == fix_ && n == notation_) return text_;
    if (n != 记法::标准) {
        // The shortcut below knows the default form's digits only; other forms are formatted anew.
        std::string t = 数值转换(v, fixNum);
        value_ = v;
        fix_ = fixNum;
        notation_ = n;
        safe_ = false;
        changed_ = t != text_;
        if (changed_) text_ = std::move(t);
        return text_;
    }
    int unit = -1;
    double shown = -1;
    bool safe = false;
    if (std::isfinite(v) && v >= 0 && fixNum >= 0 && fixNum <= 4) {
        unit = 单位(v);
        // Below 10^4 the formatter writes a whole number whatever fixNum asks for.
        const double q = unit == 0 ? v : v / kUnit[unit] * kScale[fixNum];
        const double frac = q - std::floor(q);
        if (q < kLimit && std::fabs(frac - 0.5) > kMargin) {
            safe = true;
            shown = std::floor(q + 0.5);
        }
    }
    value_ = v;
    if (safe && safe_ && fixNum == fix_ && unit == unit_ && shown == shown_ && n == notation_) return text_;
    notation_ = n;
    fix_ = fixNum;
    unit_ = unit;
    shown_ = shown;
    safe_ = safe;
    text_ = 数值转换(v, fixNum);
    changed_ = true;
    return text_;
}

}  // namespace game
