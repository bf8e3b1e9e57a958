#pragma once
// The diagnostic log: developer lines only, never on standard output (the headless driver owns it).
#include <spdlog/spdlog.h>

namespace plat {

// Sends the log to standard error, or to a file when `path` is given.
void initLog(const std::string& path = {}, bool verbose = false);
spdlog::logger& log();

}  // namespace plat
