#pragma once
// The trial dungeon as the rest of the game sees it: its templates and the way in from the main screen.
namespace plat {
class Node;
}

namespace game {

// The main menu's way into the trial: below best stage 35 a tip refuses it; otherwise the entry panel
// opens under `背景`, registered as "历战副本进入", with the battle's template as "历战副本". Does nothing
// while the entry panel or a run is open.
void 载入历战副本(plat::Node& 背景);

// Registers the trial's templates and adds the button "载入历战副本" on the main background `背景`. The
// main menu takes the button over when it comes.
void 历战副本入口(plat::Node& 背景);

}  // namespace game
