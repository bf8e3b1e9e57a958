#pragma once
// The idle-game process: command line, settings, the engine with the game's scenes, and either the
// real-time loop with the web view or the headless driver on standard input and output.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct HostOptions {
    std::optional<std::string> dataDir;     // --data-dir; default: the platform's data directory
    std::optional<std::string> configFile;  // --config; default: built-in settings only
    std::vector<std::string> sets;          // --set section.key=value, in order
    std::optional<std::string> listen;      // --listen HOST:PORT, over web.listen
    bool headless = false;                  // --headless
    std::optional<uint64_t> seed;           // --seed N; default: a fresh random seed
    std::optional<int64_t> clockMillis;     // --clock ISO-8601 as UTC epoch milliseconds
    std::optional<std::string> scene;       // --scene NAME; default: the launch scene
    bool help = false;                      // --help
};

// Reads the flags after the program name. False with a message on an unknown flag or a bad value.
bool parseArgs(const std::vector<std::string>& args, HostOptions& out, std::string& error);

std::string usage();

// The whole program; returns the exit status (2 for bad flags or settings).
int runGame(int argc, char** argv);

}  // namespace app
