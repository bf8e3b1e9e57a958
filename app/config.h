#pragma once
// Settings of idle-game from config/game.toml plus --set overrides. Defaults equal the shipped file,
// so a missing file is not an error; an invalid value is, with a message naming the file, the key and
// what was expected.
#include <optional>
#include <string>
#include <vector>

#include "platform/host_port.h"
#include "state/game_config.h"

namespace app {

struct AppConfig {
    game::GameConfig game;
    std::string webListen = "127.0.0.1:8080";  // HOST:PORT, port 0 picks a free one
    std::string webRoot;                       // empty: web/ in the share folder (app/share_dir.h)
    std::string assetsRoot;                    // empty: assets/ in the share folder
};

// Reads `file` when given (a file that does not exist leaves the defaults), then applies each
// "section.key=value" of `overrides` in order. On failure returns false with `error` set and leaves
// `out` unchanged.
bool loadConfig(const std::optional<std::string>& file, const std::vector<std::string>& overrides,
                AppConfig& out, std::string& error);

// Every "section.key" a settings file may hold, in the order of the shipped file.
std::vector<std::string> settingKeys();

using plat::parseHostPort;

}  // namespace app
