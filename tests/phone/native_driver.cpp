// The native side of the comparison with the phone build: the main scene on the same repeatable
// services, seed and clock as the module under Node, driven by the same driver lines on standard input.
//   phone_native_driver SEED ISO-8601
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/driver.h"
#include "app/record_access.h"
#include "app/repeatable_services.h"
#include "platform/datetime.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "shell/scenes.h"
#include "state/game_config.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: phone_native_driver SEED ISO-8601 DATA-DIR\n");
        return 2;
    }
    auto clock = plat::DateTime::parse(argv[2]);
    if (!clock) {
        std::fprintf(stderr, "phone_native_driver: bad clock %s\n", argv[2]);
        return 2;
    }
    plat::initLog();
    std::filesystem::create_directories(argv[3]);
    game::GameConfig::current() = game::GameConfig{};
    plat::Engine engine(
        plat::EngineConfig{argv[3], std::strtoull(argv[1], nullptr, 10), clock->toUnixMillis()});
    engine.services() = app::repeatableServices(engine);
    game::registerScenes(engine);
    engine.loadScene(game::kMainScene);
    auto quitGame = [&engine] { game::saveAndQuit(engine); };
    app::Driver driver(engine, app::DriverHooks{quitGame, app::liveRecordJson, app::setLiveRecordField});
    std::atomic<bool> stop{false};
    return app::runHeadless(driver, STDIN_FILENO, STDOUT_FILENO, stop, quitGame);
}
