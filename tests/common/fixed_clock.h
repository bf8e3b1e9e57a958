#pragma once
// The fixed clock and the fresh data directories of the in-process tests; needs nothing above the
// engine layer, so any folder's tests may use it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/datetime.h"

namespace drivertest {

// 2026-12-18 00:30:07 in the game's zone.
inline int64_t fixedClockMillis() {
    return plat::DateTime::fromFields(2026, 12, 18, 0, 30, 7)->toUnixMillis();
}

// A new directory `<stem>-XXXXXX` under the system's temporary one; empty when none could be made.
inline std::string tempDir(const char* stem) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

}  // namespace drivertest
