#pragma once
// Settings the game reads: addresses, identifiers, codes and the save key. The host fills them from
// config/game.toml (these defaults equal the shipped file); tests set them directly.
#include <array>
#include <string>
#include <vector>

namespace game {

struct GameConfig {
    // The save key: 7 UTF-16 units, each below 0x80, so scrambling keeps the text valid UTF-8.
    std::array<char16_t, 7> saveKey{u'k', u'7', u'Q', u'x', u'2', u'm', u'P'};
    int saveGenerations = 8;         // earlier good saves kept in the data directory's "generations"
    int saveGenerationMinutes = 60;  // at most one generation taken per this many minutes of play
    std::string saveServer = "127.0.0.1:9521";
    std::string timeUrl = "http://127.0.0.1:8081/time";
    std::string servicesUrl = "http://127.0.0.1:8081";
    std::string loginClientId = "idle-game-local";
    std::string groupPageUrl = "http://127.0.0.1:8081/group";
    std::string announcement = "欢迎道友！存档每隔几秒自动保存在本机；启动配套服务后可使用云存档与联网时间。";
    std::vector<std::string> giftCodes{"JIAQUN2026", "XIANTU01", "XIANTU02", "XIANTU03",
                                       "XIANTU04",   "XIANTU05", "XIANTU06", "XIANTU07",
                                       "XIANTU08",   "XIANTU09", "XIANTU10"};  // codes 0 to 10
    std::string diagnosticCode = "CUNDANGLUJING";
    int connectTimeoutMs = 3000;
    int readTimeoutMs = 5000;
    // Scripted runs: wall milliseconds between autosave writes while the simulation runs ahead of
    // the wall clock; 0 writes every autosave.
    int durableIntervalMs = 0;
    double adSeconds = 3;  // headless stand-in: simulated seconds until an ad reports its reward

    // The settings in force; the host replaces them at start.
    static GameConfig& current();
};

}  // namespace game
