#pragma once
// Two records side by side before one replaces the other (an import, a cloud download, an upload over
// the cloud's copy): what the player weighs them by, and in what the incoming one is behind.
#include <string>
#include <vector>

#include "state/record.h"

namespace game {

// Where `a` is behind `b`: a lower best stage, a lower 周目, saved earlier. Each as a short phrase for
// the warning, in that order; empty when `a` is behind in none.
std::vector<std::string> 落后之处(const 基础& a, const 基础& b);

// "2026年12月25日 17:03:05", the time a record was saved.
std::string 存档时间文本(const plat::DateTime& t);

}  // namespace game
