#pragma once
// "WebTest": a small scene with one widget of every kind, for the browser tests and for looking at
// the client by hand (idle-game --scene WebTest). Every input shows up in a read-out line.
#include "platform/engine.h"

namespace app {

inline constexpr const char* kWebTestScene = "WebTest";

void registerWebTestScene(plat::Engine& engine);

}  // namespace app
