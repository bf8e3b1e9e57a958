#pragma once
// A process's settings file: a TOML table of typed "section.key" settings over built-in defaults, plus
// --set overrides. Each process declares its settings once as a table, so the file, --set and the
// messages cannot drift apart; a refused value is reported naming the file (or the --set), the key and
// what was expected, and leaves the settings in force as they were.
#include <toml++/toml.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// One entry of a settings table: where it lives in the file, what it accepts, and where it goes.
template <class Config>
struct Setting {
    const char* key;       // "section.name"
    std::string expected;  // shown when the value is refused
    // A text setting takes a bare --set word as the text itself (no quotes needed).
    bool text;
    // Checks the value and stores it; false when it does not meet `expected`.
    std::function<bool(const toml::node&, Config&)> apply;
};

// What the reader needs to know of each setting.
struct SettingKey {
    std::string_view key;
    std::string_view expected;
    bool text;
};

// Reads `file` when given (a file that does not exist is no error), then each "section.key=value" of
// `overrides` in order. Every value goes to `apply(index in keys, value)`; `check(where, error)` runs
// after the file and after each override for the rules that span settings. Stops at the first
// failure, with `error` set.
bool readSettings(const std::vector<SettingKey>& keys,
                  const std::function<bool(size_t, const toml::node&)>& apply,
                  const std::function<bool(const std::string& where, std::string& error)>& check,
                  const std::optional<std::string>& file, const std::vector<std::string>& overrides,
                  std::string& error);

// `readSettings` over a table, into a copy of `out` that replaces it only when everything was taken.
template <class Config>
bool loadSettings(const std::vector<Setting<Config>>& table,
                  bool (*check)(const std::string& where, const Config&, std::string& error),
                  const std::optional<std::string>& file, const std::vector<std::string>& overrides,
                  Config& out, std::string& error) {
    std::vector<SettingKey> keys;
    keys.reserve(table.size());
    for (const Setting<Config>& s : table) keys.push_back({s.key, s.expected, s.text});
    Config c = out;
    auto apply = [&](size_t i, const toml::node& value) { return table[i].apply(value, c); };
    auto checkAll = [&](const std::string& where, std::string& e) { return check(where, c, e); };
    if (!readSettings(keys, apply, checkAll, file, overrides, error)) return false;
    out = std::move(c);
    return true;
}

}  // namespace plat
