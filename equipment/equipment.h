#pragma once
// The equipment subsystem as the rest of the game sees it: the screen and how to reach it.
#include "platform/node.h"

namespace game {

// Builds the equipment screen, hidden, under the main background, and a button "显示装备" on it that
// shows the screen. The main menu's bottom tabs take this over when they come.
void 装备入口(plat::Node& 背景);

}  // namespace game
