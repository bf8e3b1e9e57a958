#pragma once
// Hero growth as the rest of the game sees it: the screens of its own that the main screen reaches.
namespace plat {
class Node;
}

namespace game {

// Builds the chaos-qi page (hidden; its inflow timers run from the start of the scene) and registers the
// pill inventory's template, with a button for each on the main background `背景`: "显示混沌之气" and
// "显示丹药". The main menu takes the buttons over when it comes.
void 成长入口(plat::Node& 背景);

}  // namespace game
