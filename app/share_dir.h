#pragma once
// Where idle-game's read-only files (the browser client in web/, the sprite table in assets/) live.
// One rule for every layout: the folder share/idle-game beside the executable's own folder, i.e.
// <prefix>/share/idle-game for <prefix>/bin/idle-game. An installed tree has it from `cmake --install`;
// a build tree has it too, as links to the checkout's web/ and assets/ that CMake makes when it
// configures, so a build runs uninstalled and nothing is compiled in. The web.root and web.assets
// settings override either folder.
#include <string>

namespace app {

// `exe` is the running program's path (/proc/self/exe resolved when empty); returns
// "<dir of exe>/../share/idle-game", or an empty string when the program's path cannot be read.
std::string shareDirBeside(const std::string& exe = {});

}  // namespace app
