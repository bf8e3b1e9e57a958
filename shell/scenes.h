#pragma once
// The game's scenes by name, and the way out of the game. The main scene "SampleScene" starts its
// components in a fixed order: the save component first, so every later one finds the record loaded.
#include <string>
#include <vector>

#include "online/launch.h"
#include "platform/engine.h"

namespace game {

inline constexpr const char* kMainScene = "SampleScene";
// The scene a normal start opens: the launch screen with the announcement and the first-launch login.
inline constexpr const char* kLaunchScene = k载入场景;

// Registers every scene of the game with the engine.
void registerScenes(plat::Engine& engine);
// The names registerScenes provides, for messages.
std::vector<std::string> sceneNames();

// The game's own quit: saves the live record through the scene's save component, when the scene has
// one, then asks the engine to quit.
void saveAndQuit(plat::Engine& engine);

}  // namespace game
