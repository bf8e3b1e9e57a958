/*
 * Turns settings written as TOML values into fields of AppConfig, driven by one table. Each row
 * joins a key, the wording of what is expected, a Text or Value mark and a setter that takes a
 * TOML node. A setter finishes its checks before it writes, so a refused value returns false and
 * leaves the configuration as it was. loadConfig passes the table to the platform loader along
 * with a check that compares the codes with one another, and settingKeys lists the keys of the
 * same table, so a new row reaches both.
 */
#include "app/config.h"

#include <cmath>

#include "platform/config_file.h"

namespace app {
namespace {

using Setting = plat::Setting<AppConfig>;
// A text setting takes a bare --set word as its text; the others are read as TOML values only.
constexpr bool Text = true, Value = false;

// The as_... calls of toml++ give a null pointer for a node of another type, so nothing is
// converted: the integer 5 is no string here.
std::optional<std::string> asString(const toml::node& n) {
    if (auto v = n.as_string()) return v->get();
    return std::nullopt;
}

std::optional<int64_t> asInteger(const toml::node& n) {
    if (auto v = n.as_integer()) return v->get();
    return std::nullopt;
}

// Takes integers too, so 30 and 30.0 mean the same to a setting that holds a double.
std::optional<double> asNumber(const toml::node& n) {
    if (auto v = n.as_floating_point()) return v->get();
    if (auto v = n.as_integer()) return double(v->get());
    return std::nullopt;
}

// The part up to the first slash must be a host, with or without a port. For "host:80/x" after the
// scheme, "host:80" goes to parseHostPort; a plain "host" passes without it.
bool httpUrl(std::string_view s, bool allowHttps) {
    std::string_view rest;
    if (s.starts_with("http://"))
        rest = s.substr(7);
    else if (allowHttps && s.starts_with("https://"))
        rest = s.substr(8);
    else
        return false;
    // With no slash, find returns npos and substr takes the whole rest.
    std::string_view authority = rest.substr(0, rest.find('/'));
    if (authority.empty()) return false;
    // Scans the whole URL, path included. The cast matters where char is signed: bytes from 0x80
    // up would be negative and be refused as if they were control characters.
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    if (authority.find(':') == std::string_view::npos) return true;
    return parseHostPort(authority, 1);
}

// Has no check beyond the type, so an empty string is accepted; for both folder settings it
// selects the installed folder.
auto stringSetting(std::string AppConfig::*field) {
    return [field](const toml::node& n, AppConfig& c) {
        return asString(n) ? (c.*field = *asString(n), true) : false;
    };
}

// The returned setter keeps its own copies of the member pointer and the check, so it stays valid
// after this call returns.
template <class Check>
auto gameString(std::string game::GameConfig::*field, Check check) {
    return [field, check](const toml::node& n, AppConfig& c) {
        auto s = asString(n);
        if (!s || !check(*s)) return false;
        c.game.*field = *s;
        return true;
    };
}

// Both bounds are inclusive and are tested on the 64-bit value, before the cast to int; they must
// themselves fit an int for that cast to keep the value.
auto gameInteger(int game::GameConfig::*field, int64_t lowest, int64_t highest) {
    return [field, lowest, highest](const toml::node& n, AppConfig& c) {
        auto v = asInteger(n);
        if (!v || *v < lowest || *v > highest) return false;
        c.game.*field = int(*v);
        return true;
    };
}

auto timeoutMs(int game::GameConfig::*field) {
    return gameInteger(field, 1, 600000);
}

// The index must be below 11, the size the list is grown to before the write. Growing keeps the
// codes already there, and a longer list is not cut.
auto giftCode(size_t index) {
    return [index](const toml::node& n, AppConfig& c) {
        auto s = asString(n);
        if (!s || s->empty() || s->size() > 64) return false;
        if (c.game.giftCodes.size() < 11) c.game.giftCodes.resize(11);
        c.game.giftCodes[index] = *s;
        return true;
    };
}

// Built on the first call and shared afterwards. The wording in each row is separate from the
// limits in its setter, so change the two together.
const std::vector<Setting>& settings() {
    static const std::vector<Setting> table = [] {
        std::vector<Setting> t;
        t.push_back({"save.key", "exactly 7 ASCII characters (U+0001 to U+007F)", Text,
                     [](const toml::node& n, AppConfig& c) {
                         auto s = asString(n);
                         if (!s || s->size() != 7) return false;
                         // The size test counts bytes, so this loop is what refuses multi-byte
                         // characters. Depending on whether char is signed, a byte from 0x80 up is
                         // caught by the first or the second comparison; zero is caught by the
                         // first.
                         for (char ch : *s)
                             if (ch <= 0 || static_cast<unsigned char>(ch) >= 0x80) return false;
                         // Each byte is below 0x80 by now, so widening it gives the same character
                         // as one UTF-16 unit.
                         for (size_t i = 0; i < 7; ++i) c.game.saveKey[i] = char16_t((*s)[i]);
                         return true;
                     }});
        t.push_back({"save.durable_interval_ms", "an integer from 0 to 3600000", Value,
                     gameInteger(&game::GameConfig::durableIntervalMs, 0, 3600000)});
        t.push_back({"online.save_server", "HOST:PORT with a port from 1 to 65535", Text,
                     gameString(&game::GameConfig::saveServer,
                                [](const std::string& s) { return parseHostPort(s, 1); })});
        t.push_back(
            {"online.time_url", "an http:// or https:// URL", Text,
             gameString(&game::GameConfig::timeUrl, [](const std::string& s) { return httpUrl(s, true); })});
        t.push_back({"online.services_url", "an http:// URL", Text,
                     gameString(&game::GameConfig::servicesUrl,
                                [](const std::string& s) { return httpUrl(s, false); })});
        t.push_back({"online.login_client_id", "a non-empty string without spaces (at most 128 bytes)", Text,
                     gameString(&game::GameConfig::loginClientId, [](const std::string& s) {
                         if (s.empty() || s.size() > 128) return false;
                         for (char ch : s)
                             if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7F) return false;
                         return true;
                     })});
        t.push_back({"online.group_page", "an http:// or https:// URL", Text,
                     gameString(&game::GameConfig::groupPageUrl,
                                [](const std::string& s) { return httpUrl(s, true); })});
        t.push_back({"online.connect_timeout_ms", "an integer from 1 to 600000", Value,
                     timeoutMs(&game::GameConfig::connectTimeoutMs)});
        t.push_back({"online.read_timeout_ms", "an integer from 1 to 600000", Value,
                     timeoutMs(&game::GameConfig::readTimeoutMs)});
        t.push_back(
            {"online.ad_seconds", "a number from 0 to 3600", Value, [](const toml::node& n, AppConfig& c) {
                 auto v = asNumber(n);
                 // TOML can spell nan and inf. A NaN is neither below 0 nor above 3600, so the
                 // range tests alone would let it through.
                 if (!v || !std::isfinite(*v) || *v < 0 || *v > 3600) return false;
                 c.game.adSeconds = *v;
                 return true;
             }});
        static const char* const codeKeys[11] = {"gifts.code0", "gifts.code1", "gifts.code2", "gifts.code3",
                                                 "gifts.code4", "gifts.code5", "gifts.code6", "gifts.code7",
                                                 "gifts.code8", "gifts.code9", "gifts.code10"};
        for (size_t i = 0; i < 11; ++i)
            t.push_back({codeKeys[i], "a non-empty string of at most 64 bytes", Text, giftCode(i)});
        t.push_back({"gifts.diagnostic_code", "a non-empty string of at most 64 bytes", Text,
                     gameString(&game::GameConfig::diagnosticCode,
                                [](const std::string& s) { return !s.empty() && s.size() <= 64; })});
        // Only the length is limited, so an empty announcement is valid, unlike an empty code.
        t.push_back({"launch.announcement", "a string of at most 4000 bytes", Text,
                     gameString(&game::GameConfig::announcement,
                                [](const std::string& s) { return s.size() <= 4000; })});
        t.push_back({"web.listen", "HOST:PORT with a port from 0 to 65535", Text,
                     [](const toml::node& n, AppConfig& c) {
                         auto s = asString(n);
                         // The lowest port is 0 here, since a listener may ask for any free port;
                         // save_server is an address to connect to and starts at 1.
                         if (!s || !parseHostPort(*s, 0)) return false;
                         c.webListen = *s;
                         return true;
                     }});
        t.push_back({"web.root", "a folder path (empty for the installed one)", Text,
                     stringSetting(&AppConfig::webRoot)});
        t.push_back({"web.assets", "a folder path (empty for the installed one)", Text,
                     stringSetting(&AppConfig::assetsRoot)});
        t.push_back({"save.generations", "an integer from 2 to 12", Value,
                     gameInteger(&game::GameConfig::saveGenerations, 2, 12)});
        t.push_back({"save.generation_minutes", "an integer from 1 to 10080", Value,
                     gameInteger(&game::GameConfig::saveGenerationMinutes, 1, 10080)});
        return t;
    }();
    return table;
}

// Codes are matched in order and the first equal one wins, so a repeated code could never be redeemed.
bool checkDistinctCodes(const std::string& where, const AppConfig& c, std::string& error) {
    std::vector<std::pair<std::string, std::string>> codes;
    for (size_t i = 0; i < c.game.giftCodes.size(); ++i)
        codes.emplace_back("gifts.code" + std::to_string(i), c.game.giftCodes[i]);
    // Added last, so when it repeats a gift code the message names the diagnostic key as the one
    // to change.
    codes.emplace_back("gifts.diagnostic_code", c.game.diagnosticCode);
    // Compares each pair once, with the earlier key as i. If code2 and code5 are equal, the error
    // is reported against gifts.code5 and names gifts.code2 as the one it must differ from.
    for (size_t i = 0; i < codes.size(); ++i)
        for (size_t j = i + 1; j < codes.size(); ++j)
            if (codes[i].second == codes[j].second) {
                error = where + ": key '" + codes[j].first + "': expected a code different from '" +
                        codes[i].first + "', got the same \"" + codes[j].second + "\"";
                return false;
            }
    return true;
}

}  // namespace

std::vector<std::string> settingKeys() {
    std::vector<std::string> out;
    for (auto& s : settings()) out.emplace_back(s.key);
    return out;
}

bool loadConfig(const std::optional<std::string>& file, const std::vector<std::string>& overrides,
                AppConfig& out, std::string& error) {
    return plat::loadSettings(settings(), checkDistinctCodes, file, overrides, out, error);
}

}  // namespace app
