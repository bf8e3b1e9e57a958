/*
 * Keeps the single process-wide settings object, built on first use.
 */
#include "state/game_config.h"

namespace game {

GameConfig& GameConfig::current() {
    static GameConfig config;
    return config;
}

}  // namespace game
