#pragma once
// The hero roster as the rest of the game sees it: its screens and how to reach them.
namespace plat {
class Node;
}

namespace game {

// Builds the roster's screens under the main background `背景`: the recruit panel (hidden) with a button
// "显示招募" that shows it, the dismissal dialog, the templates of the recruit result card and of the
// rename dialog, and the binding of the roster rows' buttons. The main menu takes the entry button over
// when it comes.
void 名册入口(plat::Node& 背景);

}  // namespace game
