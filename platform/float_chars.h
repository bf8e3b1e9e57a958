#pragma once
// Decimal texts of floating-point values, the same bytes on every build: the shortest round-trip form
// and the fixed-precision scientific form of std::to_chars, and the reading of std::from_chars, written
// on fmt and strtod so that a standard library without floating-point <charconv> gives the same texts.
#include <charconv>
#include <cstdint>
#include <cstring>

namespace plat {

// The shortest text that reads back to `v`, fixed or scientific, whichever is shorter (fixed on a tie).
std::to_chars_result toChars(char* first, char* last, double v);
std::to_chars_result toChars(char* first, char* last, float v);
// d.ddd…e±XX with `precision` decimals, correctly rounded.
std::to_chars_result toCharsScientific(char* first, char* last, double v, int precision);

namespace detail {
// toCharsScientific on fmt, for a standard library without floating-point <charconv>.
std::to_chars_result portableScientific(char* first, char* last, double v, int precision);
}  // namespace detail

// [-]digits[.digits][(e|E)[±]digits] from the front of the text (no "inf" or "nan");
// errc::invalid_argument when it does not start with one, errc::result_out_of_range (value untouched) when it
// overflows or underflows to zero.
std::from_chars_result fromChars(const char* first, const char* last, double& v);
std::from_chars_result fromChars(const char* first, const char* last, float& v);

// The bits of a double, for code that inspects its exponent.
inline uint64_t bitsOf(double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

}  // namespace plat
