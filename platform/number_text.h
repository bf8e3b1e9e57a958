#pragma once
// Numbers as text, the same on every machine: the decimal separator is always ".", and every format
// starts from the number's 15-significant-digit decimal form, so a value such as 1.7000000000000002
// shows as 1.7 and a fixed format rounds the digits a player would read, not the binary value.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// A finite double rounded to 15 significant digits: value = 0.d1d2…dn × 10^(exponent + 1), that is
// d1.d2…dn × 10^exponent. Trailing zeros are dropped; zero (of either sign) has count 0.
struct Digits15 {
    bool negative = false;
    int count = 0;
    int exponent = 0;
    char digits[15]{};
};
Digits15 digits15(double v);

// Fixed-point with `decimals` digits after the point (clamped to 0..20), rounding the 15-digit form
// half away from zero: the formats "f0".."f4", "0", "0.00", "0.0000", "#0.00". A result that rounds to
// zero carries no minus sign. Infinities and NaN give "Infinity", "-Infinity" and "NaN".
std::string formatFixed(double v, int decimals);
void appendFixed(std::string& out, double v, int decimals);

// The general form with at most 15 significant digits, trailing zeros dropped; scientific when the
// decimal exponent is 15 or more or below -5, as mantissa, "E", sign and at least two exponent digits
// ("1E+20", "1.5E-06"). Integral values carry no ".0" (the save writer adds it).
std::string formatGeneral(double v);
void appendGeneral(std::string& out, double v);

// A format pattern as the game's texts name it: "fN"/"FN" (N decimals), or "0", "0.0…", "#0.0…"
// (one decimal per "0" after the point). Any other pattern gives the general form.
std::string formatPattern(double v, std::string_view pattern);

// Reads a decimal number with "." whatever the locale: optional sign, digits, fraction, exponent.
// The whole text must be the number; out-of-range values are refused.
std::optional<double> parseDouble(std::string_view text);

// Rounding to an integer with halves to the even neighbour (2.5 -> 2, 3.5 -> 4); non-finite values pass.
double roundHalfEven(double v);
// The same, to an int: saturates at the int range, NaN gives 0.
int roundToInt(double v);

}  // namespace plat
