#pragma once
// What both small stores of the data directory promise about a file they are handed: they never lose
// it (a file they cannot read is moved aside whole), and after one change the file reads back.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/common.h"

namespace fuzz {

inline std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Some file of the scratch directory still holds exactly `bytes`.
inline void requireKept(std::string_view bytes, const char* store) {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(scratchDir(), ec))
        if (e.is_regular_file() && readAll(e.path()) == bytes) return;
    finding(std::string(store) + ": the file it was given is gone");
}

}  // namespace fuzz
