// Both settings files (config/game.toml for idle-game, config/services.toml for idle-services) and their
// --set overrides: a bad value is refused with a message naming where it came from, and the settings
// in force stay exactly as they were.
//
// Input: a first byte, then the text. An even first byte reads the text as a settings file; an odd one
// takes each of its lines as one --set override.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/config.h"
#include "fuzz/common.h"
#include "platform/log.h"
#include "services/config.h"

namespace {

// Every setting of the game's side, as text, to tell whether a refused load changed any.
std::string snapshot(const app::AppConfig& c) {
    std::ostringstream s;
    const game::GameConfig& g = c.game;
    s << c.webListen << '|' << c.webRoot << '|' << g.saveServer << '|' << g.timeUrl << '|' << g.servicesUrl
      << '|' << g.loginClientId << '|' << g.groupPageUrl << '|' << g.announcement << '|' << g.diagnosticCode
      << '|' << g.connectTimeoutMs << '|' << g.readTimeoutMs << '|' << g.adSeconds << '|';
    for (char16_t u : g.saveKey) s << int(u) << ',';
    for (const auto& code : g.giftCodes) s << code << ',';
    return s.str();
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        out.emplace_back(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::log().set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool asOverrides = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string file = fuzz::scratchDir() + "/settings.toml";
    std::optional<std::string> fileArg;
    std::vector<std::string> overrides;
    if (asOverrides) {
        overrides = lines(text);
    } else {
        if (!fuzz::writeFile(file, text)) fuzz::finding("cannot write the scratch file");
        fileArg = file;
    }

    app::AppConfig game;
    game.webRoot = "/srv/before";
    game.game.announcement = "之前";
    const std::string before = snapshot(game);
    std::string error;
    if (!app::loadConfig(fileArg, overrides, game, error)) {
        if (error.empty()) fuzz::finding("game settings: refused without a message");
        if (!asOverrides && error.find(file) == std::string::npos)
            fuzz::finding("game settings: the message does not name the file", error);
        if (asOverrides && error.find("--set ") == std::string::npos)
            fuzz::finding("game settings: the message does not name the override", error);
        if (snapshot(game) != before) fuzz::finding("game settings: a refused load changed them", error);
    }

    svc::ServicesConfig services;
    services.logLevel = "warn";
    const svc::ServicesConfig servicesBefore = services;
    error.clear();
    if (!svc::loadConfig(fileArg, overrides, services, error)) {
        if (error.empty()) fuzz::finding("service settings: refused without a message");
        if (!asOverrides && error.find(file) == std::string::npos)
            fuzz::finding("service settings: the message does not name the file", error);
        if (!(services == servicesBefore))
            fuzz::finding("service settings: a refused load changed them", error);
    }
    return 0;
}
