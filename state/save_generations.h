#pragma once
// Earlier good saves, kept in the folder "generations" of the data directory so that damage noticed late
// can still be undone: at most one taken per interval, the newest few kept, and among them the newest
// one that is a day or more older than the newest, when there is one. A generation's file name carries
// when it was taken and the checksum of its bytes, so every generation checks itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "platform/storage.h"

namespace game {

struct SaveGeneration {
    std::string name;  // file name inside the folder
    plat::DateTime taken;
    uint32_t checksum = 0;
};

// "2026年12月25日 17:03", as the game names a generation to the player.
std::string 备份时间文本(const plat::DateTime& t);

class SaveGenerations {
  public:
    static constexpr std::string_view kFolder = "generations";

    // The folder inside the data directory `dataDir`; created on the first take. `keep` is at least 2,
    // `intervalMinutes` at least 1.
    SaveGenerations(const std::string& dataDir, int keep, int intervalMinutes);
    // With the game's settings (GameConfig).
    explicit SaveGenerations(const plat::Storage& data);

    // Newest first; files not named as generations are left out.
    std::vector<SaveGeneration> list() const;
    // A generation's bytes, checked against the checksum in its name; nothing, with the reason, when the
    // file is gone or damaged.
    std::optional<std::string> read(const SaveGeneration& g, std::string* error = nullptr) const;
    // Keeps `bytes` as a generation taken at `now` when the newest is an interval away (or always, when
    // `force`), unless the newest already holds the same bytes; then drops those past keeping. False with
    // the reason when the write failed; taking nothing is no failure.
    bool take(std::string_view bytes, plat::DateTime now, bool force = false, std::string* error = nullptr);

  private:
    // The newest generation, from what the last look at the folder found while the folder has not
    // changed since; else from a fresh listing.
    std::optional<SaveGeneration> newest() const;
    void prune();
    plat::Storage data_;
    plat::Storage folder_;
    int keep_;
    int64_t intervalSeconds_;
};

}  // namespace game
