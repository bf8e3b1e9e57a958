#include "state/save_generations.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/log.h"
#include "state/game_config.h"
#include "state/save_sum.h"

namespace game {

namespace {

constexpr int64_t kDay = 86400;

// "Save-YYYYMMDD-HHMMSS-cccccccc.data"
std::string nameOf(plat::DateTime t, uint32_t sum) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Save-%04d%02d%02d-%02d%02d%02d-%08x.data", t.year(), t.month(), t.day(),
                  t.hour(), t.minute(), t.second(), sum);
    return buf;
}

template <class T>
bool number(std::string_view s, T& out, int base = 10) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && p == s.data() + s.size();
}

std::optional<SaveGeneration> parseName(const std::string& name) {
    // Fixed widths: "Save-" 8 "-" 6 "-" 8 ".data"
    if (name.size() != 34 || name.compare(0, 5, "Save-") != 0 || name[13] != '-' || name[20] != '-' ||
        name.compare(29, 5, ".data") != 0)
        return std::nullopt;
    std::string_view n = name;
    int y, mo, d, h, mi, s;
    uint32_t sum;
    if (!number(n.substr(5, 4), y) || !number(n.substr(9, 2), mo) || !number(n.substr(11, 2), d) ||
        !number(n.substr(14, 2), h) || !number(n.substr(16, 2), mi) || !number(n.substr(18, 2), s) ||
        !number(n.substr(21, 8), sum, 16))
        return std::nullopt;
    auto t = plat::DateTime::fromFields(y, mo, d, h, mi, s);
    if (!t) return std::nullopt;
    return SaveGeneration{name, *t, sum};
}

}  // namespace

std::string 备份时间文本(const plat::DateTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d年%d月%d日 %02d:%02d", t.year(), t.month(), t.day(), t.hour(),
                  t.minute());
    return buf;
}

SaveGenerations::SaveGenerations(const std::string& dataDir, int keep, int intervalMinutes)
    : data_(dataDir),
      folder_(dataDir + "/" + std::string(kFolder)),
      keep_(std::max(keep, 2)),
      intervalSeconds_(int64_t(std::max(intervalMinutes, 1)) * 60) {}

SaveGenerations::SaveGenerations(const plat::Storage& data)
    : SaveGenerations(data.dir(), GameConfig::current().saveGenerations,
                      GameConfig::current().saveGenerationMinutes) {}

std::vector<SaveGeneration> SaveGenerations::list() const {
    std::vector<SaveGeneration> out;
    for (const std::string& name : folder_.list())
        if (auto g = parseName(name)) out.push_back(std::move(*g));
    std::sort(out.begin(), out.end(), [](const SaveGeneration& a, const SaveGeneration& b) {
        return a.taken != b.taken ? a.taken > b.taken : a.name > b.name;
    });
    return out;
}

std::optional<std::string> SaveGenerations::read(const SaveGeneration& g, std::string* error) const {
    auto bytes = folder_.read(g.name);
    if (!bytes) {
        if (error) *error = "cannot be read";
        return std::nullopt;
    }
    if (saveChecksum(*bytes) != g.checksum) {
        if (error) *error = "does not match the checksum in its name";
        return std::nullopt;
    }
    return bytes;
}

namespace {

// What the last listing of a folder found newest, with the folder's stamp from just before it: while
// the folder keeps that stamp no file came or went, and the autosave, which asks on every save, spares
// listing it. A stamp can miss a change made within the file system's clock tick; the newest kept is
// then still a generation this game took, and at worst the next one is taken an interval later.
struct Newest {
    plat::FileStamp folder;
    std::optional<SaveGeneration> newest;
};

std::mutex newestMutex;
std::map<std::string, Newest, std::less<>>& newestByFolder() {
    static std::map<std::string, Newest, std::less<>> byFolder;
    return byFolder;
}

}  // namespace

std::optional<SaveGeneration> SaveGenerations::newest() const {
    const auto stamp = data_.stamp(kFolder);
    if (stamp) {
        std::lock_guard lock(newestMutex);
        auto& byFolder = newestByFolder();
        if (auto it = byFolder.find(folder_.dir()); it != byFolder.end() && it->second.folder == *stamp)
            return it->second.newest;
    }
    auto all = list();
    std::optional<SaveGeneration> found;
    if (!all.empty()) found = std::move(all.front());
    if (stamp) {
        std::lock_guard lock(newestMutex);
        newestByFolder()[folder_.dir()] = {*stamp, found};
    }
    return found;
}

bool SaveGenerations::take(std::string_view bytes, plat::DateTime now, bool force, std::string* error) {
    const auto newest = this->newest();
    // Most autosaves come within the interval: they are turned away before the checksum of the whole
    // save is taken.
    if (newest && !force) {
        // A clock set back counts as far away too, so a wrong clock cannot stop generations for good.
        const int64_t apart = now.seconds - newest->taken.seconds;
        if (apart >= 0 && apart < intervalSeconds_) return true;
    }
    const uint32_t sum = saveChecksum(bytes);
    if (newest && newest->checksum == sum) return true;
    std::string why;
    {
        // Whatever the write leaves, the next take lists the folder again.
        std::lock_guard lock(newestMutex);
        newestByFolder().erase(folder_.dir());
    }
    if (!folder_.ensureDir(&why) || !folder_.replace(nameOf(now, sum), bytes, &why)) {
        plat::log().error("keeping a save generation failed: {}", why);
        if (error) *error = why;
        return false;
    }
    prune();
    return true;
}

void SaveGenerations::prune() {
    auto all = list();
    std::vector<bool> keep(all.size(), false);
    for (size_t i = 0; i < all.size() && i + 1 < size_t(keep_); ++i) keep[i] = true;
    // The last place goes to the newest generation a day older than the newest, unless one of the others
    // already is; else to the next one.
    size_t last = size_t(keep_) - 1;
    for (size_t i = 1; i < all.size(); ++i)
        if (all.front().taken.seconds - all[i].taken.seconds >= kDay) {
            last = std::max(i, last);
            break;
        }
    if (last < all.size()) keep[last] = true;
    for (size_t i = 0; i < all.size(); ++i)
        if (!keep[i]) folder_.remove(all[i].name);
    // Left by a write that a crash cut short: only this game writes here.
    for (const std::string& name : folder_.list())
        if (name.size() > 4 && name.ends_with(".tmp")) folder_.remove(name);
}

}  // namespace game
