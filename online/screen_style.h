#pragma once
// What the online screens share in looks: dialog cards are fully opaque, so nothing behind them shows
// through their text.
#include "platform/widgets.h"

namespace game {

inline constexpr plat::Color k卡片色{24, 28, 48, 255};

}  // namespace game
