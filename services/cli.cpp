/*
 * Turns the command line into either one admin command or a running server. Options are gathered
 * first, then the configuration is loaded, the data directory prepared if it is needed, and the
 * crypto library started; both modes depend on these steps. Bad usage or configuration exits with
 * 2, a failing environment or server start with 1.
 */
#include "services/cli.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/log_repeats.h"
#include "services/admin.h"
#include "services/config.h"
#include "services/password.h"
#include "services/server.h"

namespace svc {
namespace {

const char* kUsage =
    "usage: idle-services [--config FILE] [--data-dir DIR] [--set section.key=value]...\n"
    "       idle-services admin list ACCOUNT [options]\n"
    "       idle-services admin restore ACCOUNT N [options]\n";

std::string defaultDataDir() {
    // A variable set to an empty string counts as unset. The last fallback is relative to the
    // working directory.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/idle-services";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/idle-services";
    return "idle-services-data";
}

}  // namespace

int runMain(int argc, char** argv) {
    std::optional<std::string> configFile, dataDir;
    std::vector<std::string> overrides, positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument whatever it looks like and advances i, so the loop skips
        // it: "--set --help" makes "--help" the value.
        auto value = [&](const char* flag) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::cerr << flag << " needs a value\n" << kUsage;
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--config") {
            // An empty result means the message is already printed. A repeated --config or
            // --data-dir replaces the earlier one, while --set values pile up in order.
            if (!(configFile = value("--config"))) return 2;
        } else if (a == "--data-dir") {
            if (!(dataDir = value("--data-dir"))) return 2;
        } else if (a == "--set") {
            auto v = value("--set");
            if (!v) return 2;
            overrides.push_back(*v);
        } else if (a.starts_with("--")) {
            std::cerr << "unknown option " << a << "\n" << kUsage;
            return 2;
        } else {
            // Options may stand between or after these words. A single-dash word such as "-x" also
            // lands here, and is refused below unless "admin" comes first.
            positional.push_back(a);
        }
    }
    const bool admin = !positional.empty() && positional[0] == "admin";
    if (!positional.empty() && !admin) {
        std::cerr << "unexpected argument '" << positional[0] << "'\n" << kUsage;
        return 2;
    }

    ServicesConfig config;
    std::string error;
    if (!loadConfig(configFile, overrides, config, error)) {
        std::cerr << "idle-services: " << error << "\n";
        return 2;
    }
    const std::string dir = dataDir.value_or(defaultDataDir());
    // With a storage URL configured the local directory is neither created nor checked.
    if (config.storageUrl.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // Both calls report through ec instead of throwing, so a path that is a plain file ends in
        // this message.
        if (ec || !std::filesystem::is_directory(dir, ec)) {
            std::cerr << "idle-services: data directory " << dir
                      << ": cannot be created or is not a directory\n";
            return 1;
        }
    }
    if (!initCrypto()) {
        std::cerr << "idle-services: libsodium cannot start (no random source)\n";
        return 1;
    }
    // Passes on the words after "admin". This branches off before the logger exists, so admin
    // output goes straight to the standard streams.
    if (admin) return runAdmin({positional.begin() + 1, positional.end()}, config, dir, std::cout, std::cerr);

    // Repeated lines are collapsed, so a client that provokes one error over and over cannot fill the disk.
    auto log = std::make_shared<spdlog::logger>(
        "idle-services", plat::collapseRepeats(std::make_shared<spdlog::sinks::stderr_sink_mt>()));
    log->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    log->set_level(spdlog::level::from_str(config.logLevel));
    // Trace is the lowest level, so each line that gets written is flushed at once.
    log->flush_on(spdlog::level::trace);
    Server server(config, dir, log);
    if (!server.start(error)) {
        log->error("cannot start: {}", error);
        return 1;
    }
    server.run();
    return 0;
}

}  // namespace svc
