#pragma once
// How the game is read on the screen: the number notation and the text size, both chosen in the
// settings panel and kept in the settings store (never in the record, so a save reads the same
// whatever the device showed it with).
#include "platform/settings_store.h"

namespace plat {
class Engine;
}

namespace game {

inline constexpr const char* k文字大小 = "文字大小";
inline constexpr int k文字大小档数 = 3;

// The text-size step in force, 0 (as designed) to 2; a missing or unknown value reads as 0.
int 文字大小档(const plat::SettingsStore& s);
// The scale the renderer draws the texts at, in percent: 100, 115 or 130.
int 文字缩放百分比(const plat::SettingsStore& s);

// Puts the stored notation in force; run once the settings store is there.
void 应用显示设置(plat::Engine& engine);

}  // namespace game
