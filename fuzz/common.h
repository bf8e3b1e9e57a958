#pragma once
// Helpers shared by the fuzz targets: a scratch directory that lives as long as the process, input cut
// into pieces, and a finding that stops the run with its reason.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// One private directory per process (libFuzzer's workers each get their own), removed at exit.
inline const std::string& scratchDir() {
    struct Scratch {
        std::string dir;
        Scratch() {
            char tmpl[] = "/tmp/idle-fuzz-XXXXXX";
            const char* made = mkdtemp(tmpl);
            if (!made) {
                std::perror("mkdtemp");
                std::abort();
            }
            dir = made;
        }
        ~Scratch() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    };
    static const Scratch scratch;
    return scratch.dir;
}

// Empties the scratch directory, so that one input never sees what an earlier one left.
inline void clearScratch() {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(scratchDir(), ec)) std::filesystem::remove_all(e, ec);
}

inline bool writeFile(const std::string& path, std::string_view bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A property the code promises did not hold: report and stop, so libFuzzer keeps the input.
[[noreturn]] inline void finding(std::string_view what, std::string_view detail = {}) {
    std::fprintf(stderr, "FINDING: %.*s\n", int(what.size()), what.data());
    if (!detail.empty())
        std::fprintf(stderr, "%.*s\n", int(std::min<size_t>(detail.size(), 2000)), detail.data());
    std::abort();
}

// The input after its first byte, cut where that byte says: a stream that arrives in pieces. Bit k of
// the byte picks pieces of 1 << k bytes, in turn.
inline std::vector<std::string_view> pieces(std::string_view data) {
    std::vector<std::string_view> out;
    if (data.empty()) return out;
    unsigned mask = static_cast<unsigned char>(data[0]);
    data.remove_prefix(1);
    if (mask == 0) mask = 0x80;
    unsigned bit = 0;
    while (!data.empty()) {
        while (!(mask & (1u << bit))) bit = (bit + 1) % 8;
        size_t n = std::min<size_t>(data.size(), size_t(1) << bit);
        out.push_back(data.substr(0, n));
        data.remove_prefix(n);
        bit = (bit + 1) % 8;
    }
    return out;
}

}  // namespace fuzz
