#include "app/config.h"

#include <toml++/toml.h>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

namespace app {
namespace {

// One entry per setting: where it lives in the file, what it accepts, and where it goes. Declared once,
// so the file, --set and the messages cannot drift apart.
struct Setting {
    const char* key;       // "section.name"
    const char* expected;  // shown when the value is refused
    enum Kind { String, Integer, Number } kind;
    // Checks the value and stores it; false when it does not meet `expected`.
    std::function<bool(const toml::node&, AppConfig&)> apply;
};

bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (int k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::optional<std::string> asString(const toml::node& n) {
    if (auto v = n.as_string()) return v->get();
    return std::nullopt;
}

std::optional<int64_t> asInteger(const toml::node& n) {
    if (auto v = n.as_integer()) return v->get();
    return std::nullopt;
}

std::optional<double> asNumber(const toml::node& n) {
    if (auto v = n.as_floating_point()) return v->get();
    if (auto v = n.as_integer()) return double(v->get());
    return std::nullopt;
}

bool httpUrl(std::string_view s, bool allowHttps) {
    std::string_view rest;
    if (s.starts_with("http://"))
        rest = s.substr(7);
    else if (allowHttps && s.starts_with("https://"))
        rest = s.substr(8);
    else
        return false;
    std::string_view authority = rest.substr(0, rest.find('/'));
    if (authority.empty()) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    if (authority.find(':') == std::string_view::npos) return true;
    return parseHostPort(authority, 1);
}

auto stringSetting(std::string AppConfig::*field) {
    return [field](const toml::node& n, AppConfig& c) {
        return asString(n) ? (c.*field = *asString(n), true) : false;
    };
}

template <class Check>
auto gameString(std::string game::GameConfig::*field, Check check) {
    return [field, check](const toml::node& n, AppConfig& c) {
        auto s = asString(n);
        if (!s || !check(*s)) return false;
        c.game.*field = *s;
        return true;
    };
}

auto timeoutMs(int game::GameConfig::*field) {
    return [field](const toml::node& n, AppConfig& c) {
        auto v = asInteger(n);
        if (!v || *v < 1 || *v > 600000) return false;
        c.game.*field = int(*v);
        return true;
    };
}

auto giftCode(size_t index) {
    return [index](const toml::node& n, AppConfig& c) {
        auto s = asString(n);
        if (!s || s->empty() || s->size() > 64) return false;
        if (c.game.giftCodes.size() < 11) c.game.giftCodes.resize(11);
        c.game.giftCodes[index] = *s;
        return true;
    };
}

const std::vector<Setting>& settings() {
    static const std::vector<Setting> table = [] {
        std::vector<Setting> t;
        t.push_back({"save.key", "exactly 7 ASCII characters (U+0001 to U+007F)", Setting::String,
                     [](const toml::node& n, AppConfig& c) {
                         auto s = asString(n);
                         if (!s || s->size() != 7) return false;
                         for (char ch : *s)
                             if (ch <= 0 || static_cast<unsigned char>(ch) >= 0x80) return false;
                         for (size_t i = 0; i < 7; ++i) c.game.saveKey[i] = char16_t((*s)[i]);
                         return true;
                     }});
        t.push_back({"online.save_server", "HOST:PORT with a port from 1 to 65535", Setting::String,
                     gameString(&game::GameConfig::saveServer,
                                [](const std::string& s) { return parseHostPort(s, 1); })});
        t.push_back(
            {"online.time_url", "an http:// or https:// URL", Setting::String,
             gameString(&game::GameConfig::timeUrl, [](const std::string& s) { return httpUrl(s, true); })});
        t.push_back({"online.services_url", "an http:// URL", Setting::String,
                     gameString(&game::GameConfig::servicesUrl,
                                [](const std::string& s) { return httpUrl(s, false); })});
        t.push_back({"online.login_client_id", "a non-empty string without spaces (at most 128 bytes)",
                     Setting::String, gameString(&game::GameConfig::loginClientId, [](const std::string& s) {
                         if (s.empty() || s.size() > 128) return false;
                         for (char ch : s)
                             if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7F) return false;
                         return true;
                     })});
        t.push_back({"online.group_page", "an http:// or https:// URL", Setting::String,
                     gameString(&game::GameConfig::groupPageUrl,
                                [](const std::string& s) { return httpUrl(s, true); })});
        t.push_back({"online.connect_timeout_ms", "an integer from 1 to 600000", Setting::Integer,
                     timeoutMs(&game::GameConfig::connectTimeoutMs)});
        t.push_back({"online.read_timeout_ms", "an integer from 1 to 600000", Setting::Integer,
                     timeoutMs(&game::GameConfig::readTimeoutMs)});
        t.push_back({"online.ad_seconds", "a number from 0 to 3600", Setting::Number,
                     [](const toml::node& n, AppConfig& c) {
                         auto v = asNumber(n);
                         if (!v || !std::isfinite(*v) || *v < 0 || *v > 3600) return false;
                         c.game.adSeconds = *v;
                         return true;
                     }});
        static const char* const codeKeys[11] = {"gifts.code0", "gifts.code1", "gifts.code2", "gifts.code3",
                                                 "gifts.code4", "gifts.code5", "gifts.code6", "gifts.code7",
                                                 "gifts.code8", "gifts.code9", "gifts.code10"};
        for (size_t i = 0; i < 11; ++i)
            t.push_back(
                {codeKeys[i], "a non-empty string of at most 64 bytes", Setting::String, giftCode(i)});
        t.push_back({"gifts.diagnostic_code", "a non-empty string of at most 64 bytes", Setting::String,
                     gameString(&game::GameConfig::diagnosticCode,
                                [](const std::string& s) { return !s.empty() && s.size() <= 64; })});
        t.push_back({"launch.announcement", "a string of at most 4000 bytes", Setting::String,
                     gameString(&game::GameConfig::announcement,
                                [](const std::string& s) { return s.size() <= 4000; })});
        t.push_back({"web.listen", "HOST:PORT with a port from 0 to 65535", Setting::String,
                     [](const toml::node& n, AppConfig& c) {
                         auto s = asString(n);
                         if (!s || !parseHostPort(*s, 0)) return false;
                         c.webListen = *s;
                         return true;
                     }});
        t.push_back({"web.root", "a folder path (empty for the built-in one)", Setting::String,
                     stringSetting(&AppConfig::webRoot)});
        return t;
    }();
    return table;
}

const Setting* findSetting(std::string_view key) {
    for (auto& s : settings())
        if (key == s.key) return &s;
    return nullptr;
}

std::string shown(const toml::node& n) {
    std::ostringstream os;
    // Strings come out quoted, so an empty or space-padded value is visible in the message.
    n.visit([&](auto&& v) { os << v; });
    std::string out = os.str();
    if (out.size() > 80) out = out.substr(0, 77) + "...";
    return out;
}

std::string knownKeys() {
    std::string out;
    for (auto& s : settings()) {
        if (!out.empty()) out += ", ";
        out += s.key;
    }
    return out;
}

bool applyOne(const std::string& where, const std::string& key, const toml::node& value, AppConfig& c,
              std::string& error) {
    const Setting* s = findSetting(key);
    if (!s) {
        error = where + ": unknown key '" + key + "' (known keys: " + knownKeys() + ")";
        return false;
    }
    if (!s->apply(value, c)) {
        error = where + ": key '" + key + "': expected " + s->expected + ", got " + shown(value);
        return false;
    }
    return true;
}

bool applyTable(const std::string& where, const toml::table& root, AppConfig& c, std::string& error) {
    for (auto&& [section, node] : root) {
        const std::string sectionName(section.str());
        auto* table = node.as_table();
        if (!table) {
            error = where + ": '" + sectionName +
                    "' should be a [section] of keys (known keys: " + knownKeys() + ")";
            return false;
        }
        for (auto&& [name, value] : *table)
            if (!applyOne(where, sectionName + "." + std::string(name.str()), value, c, error)) return false;
    }
    return true;
}

// Codes are matched in order and the first equal one wins, so a repeated code could never be redeemed.
bool checkDistinctCodes(const std::string& where, const AppConfig& c, std::string& error) {
    std::vector<std::pair<std::string, std::string>> codes;
    for (size_t i = 0; i < c.game.giftCodes.size(); ++i)
        codes.emplace_back("gifts.code" + std::to_string(i), c.game.giftCodes[i]);
    codes.emplace_back("gifts.diagnostic_code", c.game.diagnosticCode);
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

bool parseHostPort(std::string_view text, int minPort, std::string* hostOut, int* portOut) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view host = text.substr(0, colon), port = text.substr(colon + 1);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2))
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    } else {
        for (char c : host)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'))
                return false;
    }
    if (port.empty() || port.size() > 5) return false;
    int p = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        p = p * 10 + (c - '0');
    }
    if (p < minPort || p > 65535) return false;
    if (hostOut) *hostOut = std::string(host);
    if (portOut) *portOut = p;
    return true;
}

bool loadConfig(const std::optional<std::string>& file, const std::vector<std::string>& overrides,
                AppConfig& out, std::string& error) {
    AppConfig c = out;
    if (file) {
        std::error_code ec;
        bool present = std::filesystem::exists(*file, ec);
        if (present) {
            std::ifstream in(*file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            if (!in || std::filesystem::is_directory(*file, ec)) {
                error = *file + ": cannot be read";
                return false;
            }
            std::string doc = text.str();
            if (!validUtf8(doc)) {
                error = *file + ": expected UTF-8 text";
                return false;
            }
            try {
                toml::table root = toml::parse(doc, *file);
                if (!applyTable(*file, root, c, error)) return false;
            } catch (const toml::parse_error& e) {
                std::ostringstream msg;
                msg << *file << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
                    << e.description();
                error = msg.str();
                return false;
            }
            if (!checkDistinctCodes(*file, c, error)) return false;
        }
    }
    for (const std::string& o : overrides) {
        const std::string where = "--set " + o;
        size_t eq = o.find('=');
        std::string key = o.substr(0, eq);
        if (eq == std::string::npos || key.find('.') == std::string::npos) {
            error = where + ": expected section.key=value";
            return false;
        }
        const Setting* s = findSetting(key);
        if (!s) {
            error = where + ": unknown key '" + key + "' (known keys: " + knownKeys() + ")";
            return false;
        }
        std::string raw = o.substr(eq + 1);
        if (!validUtf8(raw)) {
            error = where + ": key '" + key + "': expected UTF-8 text";
            return false;
        }
        // A value is read as TOML ("5000", "\"a b\"", "1.5"); for a text setting a bare word is the
        // text itself, so --set online.save_server=10.0.0.2:9521 needs no quotes.
        std::optional<toml::table> parsed;
        try {
            parsed = toml::parse("v = " + raw);
        } catch (const toml::parse_error&) {
        }
        const toml::node* value = parsed ? parsed->get("v") : nullptr;
        toml::value<std::string> bare(raw);
        if (s->kind == Setting::String && (!value || !value->is_string())) value = &bare;
        if (!value) value = &bare;
        if (!applyOne(where, key, *value, c, error)) return false;
        if (!checkDistinctCodes(where, c, error)) return false;
    }
    out = std::move(c);
    return true;
}

}  // namespace app
