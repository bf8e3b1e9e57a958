/*
 * Keeps a map of integers in memory that mirrors one JSON file. The constructor fills the map
 * through load(), lookups then touch memory only, and set() and remove() rewrite the whole file
 * through flush() when they change something. A failed write is logged but not reported to the
 * caller.
 */
#include "platform/settings_store.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "platform/log.h"
#include "platform/storage.h"

namespace plat {

SettingsStore::SettingsStore(Storage& storage, std::string fileName)
    : storage_(storage), file_(std::move(fileName)) {
    load();
}

bool SettingsStore::has(const std::string& key) const {
    return values_.count(key) != 0;
}

int SettingsStore::get(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void SettingsStore::set(const std::string& key, int value) {
    auto it = values_.find(key);
    // Setting the value already held costs no disk write. A key not yet stored is written even if
    // its value equals a caller's fallback, so that has() turns true.
    if (it != values_.end() && it->second == value) return;
    values_[key] = value;
    flush();
}

void SettingsStore::remove(const std::string& key) {
    if (values_.erase(key) != 0) flush();
}

void SettingsStore::load() {
    values_.clear();
    auto text = storage_.read(file_);
    if (!text) return;  // none yet: every key takes its fallback
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    // An array or a bare number parses, yet it has no keys, so it is treated like broken text.
    if (doc.is_discarded() || !doc.is_object()) {
        // Keep the bad file for a look and start afresh rather than stop the game.
        std::string aside = storage_.moveAside(file_, ".corrupt");
        log().error("settings: {} is not a JSON object of integers; moved aside as {}", file_,
                    aside.empty() ? "(move failed)" : aside);
        return;
    }
    for (auto& [key, v] : doc.items()) {
        if (v.is_number_integer()) {
            auto n = v.get<int64_t>();
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
                values_[key] = int(n);
                continue;
            }
        } else if (v.is_number_unsigned()) {
            auto n = v.get<uint64_t>();
            if (n <= uint64_t(std::numeric_limits<int>::max())) {
                values_[key] = int(n);
                continue;
            }
        }
        // Text, 1.5 or true ends here while the other keys still load. As flush() writes only
        // values_, the skipped entry drops out of the file at the next change.
        log().warn("settings: {} holds a value for \"{}\" that is not a 32-bit integer; ignored", file_, key);
    }
}

void SettingsStore::flush() {
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values_) doc[k] = v;
    // With its default handler dump() throws on a key that is not valid UTF-8; this one writes
    // U+FFFD instead.
    std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string err;
    if (!storage_.replace(file_, text, &err))
        log().error("settings: could not write {} ({}); the change holds until the game ends", file_, err);
}

}  // namespace plat
