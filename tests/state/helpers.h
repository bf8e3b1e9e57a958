#pragma once
// Shared set-up for the state tests: a fresh data directory, an engine on it with a fixed clock,
// fixtures, and small record builders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "state/record.h"
#include "state/record_json.h"
#include "state/save_codec.h"
#include "tests/common/fixed_clock.h"

namespace game {
// Failures show the record as its readable save text.
inline void PrintTo(const 基础& r, std::ostream* os) {
    *os << unescapeUnicode(recordJson(r));
}
}  // namespace game

namespace statetest {

// The key the fixture files were scrambled with.
inline constexpr game::SaveKey kFixtureKey{u'k', u'7', u'Q', u'x', u'2', u'm', u'P'};

using drivertest::fixedClockMillis;

inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(IDLE_SOURCE_DIR) + "/tests/state/fixtures/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

class TempDir {
  public:
    TempDir() {
        path_ = drivertest::tempDir("idle-state");
        EXPECT_FALSE(path_.empty());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
    // Names in the directory that start with `prefix`, sorted.
    std::vector<std::string> namesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(path_)) {
            std::string n = e.path().filename().string();
            if (n.rfind(prefix, 0) == 0) out.push_back(n);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::string path_;
};

inline std::unique_ptr<plat::Engine> makeEngine(const TempDir& dir) {
    return std::make_unique<plat::Engine>(plat::EngineConfig{dir.path(), 7, fixedClockMillis()});
}

// A record with every kind of field in use: `heroes` heroes, `items` items spread over the five slots,
// each item with attribute and skill lines.
game::基础 fullRecord(int heroes, int items);

// The save file's bytes with one bit flipped: the lowest bit of the first character after `plainNeedle` in
// the unscrambled text (scrambling keeps every character's byte length, so offsets agree). A digit after
// the needle stays a digit, so the damaged file still parses.
std::string flipBitAfter(const std::string& saveBytes, const std::string& plainNeedle);

// The top-level keys of a compact JSON object, in order (strings are skipped properly).
std::vector<std::string> topLevelKeys(const std::string& json);

}  // namespace statetest
