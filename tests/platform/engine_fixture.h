/*
 * Gives a test its own engine on its own directory, reached through * and ->.
 */
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"

// An engine on a fresh temporary data directory, removed afterwards.
struct TempEngine {
    std::string dir;
    std::unique_ptr<plat::Engine> engine;
    explicit TempEngine(uint64_t seed = 1) {
        char tmpl[] = "/tmp/idle-engine-XXXXXX";
        // mkdtemp overwrites the X's in place, so the template must be a writable array.
        dir = mkdtemp(tmpl);
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{dir, seed, 0});
    }
    ~TempEngine() {
        // The engine goes first, while its directory still exists.
        engine.reset();
        // With an error code, a failed removal does not throw from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    plat::Engine& operator*() { return *engine; }
    plat::Engine* operator->() { return engine.get(); }
};
