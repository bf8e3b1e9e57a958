#pragma once
// UTF-8 text as the player's input and the wire carry it: validation, and lengths and cuts in UTF-16
// units, the unit text limits count in (a character outside the Basic Multilingual Plane counts two).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat::utf8 {

// Length of the well-formed sequence at s[i], or 0 when it is malformed there (overlong, surrogate,
// past U+10FFFF, cut short, stray continuation byte). Sets *cp to its code point when not null.
size_t sequenceAt(std::string_view s, size_t i, uint32_t* cp = nullptr);

bool valid(std::string_view s);

// UTF-16 units of a valid text.
size_t utf16Units(std::string_view s);

// The longest start of a valid text within `limit` UTF-16 units; a character is never split, a pair
// of units included. A limit of 0 means none.
std::string_view cutToUtf16(std::string_view s, size_t limit);

}  // namespace plat::utf8
