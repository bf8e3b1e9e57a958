#pragma once
// The headless driver: one JSON request per line in, one JSON reply per line out. Every reply has "ok";
// a refused one has "error" with the reason, and a bad line never stops the game. This is how the
// integration tests play, and how a long idle session is scripted faster than real time.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace app {

// What the driver needs from the game beyond the engine; the host wires these to the live record.
struct DriverHooks {
    // Saves and asks the engine to quit, as the game's own quit does.
    std::function<void()> quitGame;
    // The live record as the save writer's JSON text; nullopt while there is none.
    std::function<std::optional<std::string>()> recordJson;
    // Sets one top-level field from JSON text; false with the reason and the record unchanged.
    std::function<bool(std::string_view field, std::string_view json, std::string& error)> setField;
};

class Driver {
  public:
    Driver(plat::Engine& engine, DriverHooks hooks);
    // Handles one request line and returns the reply, one line of JSON without the line break.
    std::string handle(std::string_view line);
    // True once the game quit (the quit op, or the game quitting itself during a step).
    bool finished() const { return finished_ || engine_.quitRequested(); }

  private:
    plat::Engine& engine_;
    DriverHooks hooks_;
    bool finished_ = false;
};

// Feeds lines from `inFd` to the driver and writes its replies to `outFd` until the game quits, the input
// ends or `stop` is raised (a signal); at the end of input, or on `stop`, the game quits as by "quit".
// Returns the process exit status.
int runHeadless(Driver& driver, int inFd, int outFd, const std::atomic<bool>& stop,
                std::function<void()> quitGame);

}  // namespace app
