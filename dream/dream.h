#pragma once
// The dream dungeon as the rest of the game sees it: the scene "FuBen1" and the templates of the run,
// the entry panel and the viewer, the main screen's way in, and the dungeon pass an ad pays for.
#include "platform/engine.h"
#include "platform/node.h"

namespace game {

inline constexpr const char* kDreamScene = "FuBen1";

// Registers the scene "FuBen1" and the templates "梦境副本" (a run), "梦境副本进入" (the entry panel) and
// "查看技能宝物" (the viewer) with the engine.
void 注册梦境(plat::Engine& engine);

// A button "载入梦境副本" on the main screen that opens the entry panel. The main menu takes this over
// when it comes.
void 梦境入口(plat::Node& 背景);

// Opens the entry panel under the main background as the main menu's dream button does: refused below
// the unlock stage, ignored while the panel is already open.
void 载入梦境副本(plat::Engine& engine);

// The reward of the dungeon-pass ad (ad kind 7): the dungeon counts as cleared today; an open entry
// panel refreshes and says so.
void 梦境通关广告奖励(plat::Engine& engine);

}  // namespace game
