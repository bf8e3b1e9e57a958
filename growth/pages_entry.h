#pragma once
// The growth pages reached from the main screen until the main menu takes them over: alchemy, demon
// refining and curios.
namespace plat {
class Node;
}

namespace game {

// Registers the templates of the alchemy, refining and curio pages and adds a button for each on the
// main background `背景`: "显示炼丹", "显示炼妖" and "显示奇物". Each button opens its page under `背景`,
// unless that page is already open.
void 养成页面入口(plat::Node& 背景);

}  // namespace game
