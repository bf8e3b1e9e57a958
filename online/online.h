#pragma once
// The online features as the rest of the game sees them: what the main scene gets (the time component
// on the save component's node, the offline panel, the cloud-save panel, the ad player, the diamond
// shop, the gift pages and their entry buttons) and the launch scene.
#include "online/launch.h"

namespace plat {
class Engine;
class Node;
}  // namespace plat

namespace game {

// Builds the main scene's online parts under the main background `背景`; the time component goes on
// `存档节点`, beside the save component. Until the main menu takes them over, four buttons on the main
// screen open the cloud save, the shop, the gift codes and the gift packs.
void 在线入口(plat::Node& 背景, plat::Node& 存档节点);

}  // namespace game
