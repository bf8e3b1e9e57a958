#include "services/config.h"

#include <toml++/toml.h>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

#include "services/time_reply.h"

namespace svc {
namespace {

// One entry per setting: where it lives in the file, what it accepts, and where it goes. Declared once,
// so the file, --set and the messages cannot drift apart.
struct Setting {
    const char* key;       // "section.name"
    std::string expected;  // shown when the value is refused
    enum Kind { String, Other } kind;
    // Checks the value and stores it; false when it does not meet `expected`.
    std::function<bool(const toml::node&, ServicesConfig&)> apply;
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

bool printable(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

auto text(std::string ServicesConfig::*field, std::function<bool(const std::string&)> check) {
    return [field, check](const toml::node& n, ServicesConfig& c) {
        auto v = n.as_string();
        if (!v || !check(v->get())) return false;
        c.*field = v->get();
        return true;
    };
}

template <class Int>
auto integer(Int ServicesConfig::*field, int64_t lo, int64_t hi) {
    return [field, lo, hi](const toml::node& n, ServicesConfig& c) {
        auto v = n.as_integer();
        if (!v || v->get() < lo || v->get() > hi) return false;
        c.*field = static_cast<Int>(v->get());
        return true;
    };
}

auto oneOf(std::string ServicesConfig::*field, std::vector<std::string> choices) {
    return text(field, [choices](const std::string& s) {
        for (auto& c : choices)
            if (s == c) return true;
        return false;
    });
}

auto words(std::vector<std::string> ServicesConfig::*field, bool allowEmpty) {
    return [field, allowEmpty](const toml::node& n, ServicesConfig& c) {
        auto arr = n.as_array();
        if (!arr || (!allowEmpty && arr->empty()) || arr->size() > 1000) return false;
        std::vector<std::string> out;
        for (auto& e : *arr) {
            auto s = e.as_string();
            if (!s || s->get().empty() || s->get().size() > 128 || !printable(s->get())) return false;
            out.push_back(s->get());
        }
        c.*field = std::move(out);
        return true;
    };
}

std::string range(int64_t lo, int64_t hi) {
    return "an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
}

template <class Int>
Setting intSetting(const char* key, Int ServicesConfig::*field, int64_t lo, int64_t hi) {
    return {key, range(lo, hi), Setting::Other, integer(field, lo, hi)};
}

const std::vector<Setting>& settings() {
    static const std::vector<Setting> table = [] {
        std::vector<Setting> t;
        auto hostPort = [](const std::string& s) { return parseHostPort(s, 0); };
        t.push_back({"listen.save", "HOST:PORT with a port from 0 to 65535", Setting::String,
                     text(&ServicesConfig::listenSave, hostPort)});
        t.push_back({"listen.http", "HOST:PORT with a port from 0 to 65535", Setting::String,
                     text(&ServicesConfig::listenHttp, hostPort)});
        t.push_back({"storage.url", "\"\" (SQLite in the data directory) or a postgresql:// URL",
                     Setting::String, text(&ServicesConfig::storageUrl, [](const std::string& s) {
                         return s.empty() ||
                                ((s.starts_with("postgresql://") || s.starts_with("postgres://")) &&
                                 printable(s) && s.size() <= 1024);
                     })});
        t.push_back(intSetting("storage.readers", &ServicesConfig::storageReaders, 1, 64));
        // libsodium's own floor is 1 pass and 8 KiB; tests go that low, a deployment should not.
        t.push_back(intSetting("security.argon2_opslimit", &ServicesConfig::argon2Opslimit, 1, 64));
        t.push_back(
            intSetting("security.argon2_memlimit_kib", &ServicesConfig::argon2MemlimitKib, 8, 4194304));
        t.push_back(intSetting("security.hash_workers", &ServicesConfig::hashWorkers, 1, 256));
        t.push_back(intSetting("security.hash_queue", &ServicesConfig::hashQueue, 1, 100000));
        t.push_back(intSetting("security.account_failures", &ServicesConfig::accountFailures, 1, 1000));
        t.push_back(intSetting("security.address_failures", &ServicesConfig::addressFailures, 1, 100000));
        t.push_back(
            intSetting("security.failure_window_seconds", &ServicesConfig::failureWindowSeconds, 1, 86400));
        t.push_back(intSetting("security.lockout_seconds", &ServicesConfig::lockoutSeconds, 1, 86400));
        t.push_back(intSetting("security.login_cache_seconds", &ServicesConfig::loginCacheSeconds, 0, 86400));
        t.push_back(
            intSetting("security.login_cache_entries", &ServicesConfig::loginCacheEntries, 0, 10000000));
        t.push_back(intSetting("limits.io_threads", &ServicesConfig::ioThreads, 1, 256));
        t.push_back(intSetting("limits.max_connections", &ServicesConfig::maxConnections, 1, 1000000));
        t.push_back(intSetting("limits.max_connections_per_address",
                               &ServicesConfig::maxConnectionsPerAddress, 1, 1000000));
        t.push_back(
            intSetting("limits.requests_per_minute", &ServicesConfig::requestsPerMinute, 1, 100000000));
        t.push_back(intSetting("limits.http_requests_per_minute", &ServicesConfig::httpRequestsPerMinute, 1,
                               100000000));
        t.push_back(intSetting("limits.max_request_bytes", &ServicesConfig::maxRequestBytes, 4096, 16777216));
        t.push_back(intSetting("limits.request_timeout_ms", &ServicesConfig::requestTimeoutMs, 10, 3600000));
        t.push_back(intSetting("limits.idle_timeout_ms", &ServicesConfig::idleTimeoutMs, 10, 3600000));
        t.push_back({"time.fixed",
                     "\"\" (the system clock) or a local time in UTC+8 such as \"2026-01-01T08:00:00\"",
                     Setting::String, text(&ServicesConfig::timeFixed, [](const std::string& s) {
                         return s.empty() || parseUtc8Local(s).has_value();
                     })});
        // A hundred years either way keeps every shifted time inside 64-bit milliseconds.
        t.push_back(intSetting("time.offset_seconds", &ServicesConfig::timeOffsetSeconds, -3155760000LL,
                               3155760000LL));
        t.push_back({"login.client_ids", "a non-empty array of client identifiers (strings)", Setting::Other,
                     words(&ServicesConfig::loginClientIds, false)});
        t.push_back({"login.mode", "one of \"ok\", \"fail\", \"no_unionid\"", Setting::String,
                     oneOf(&ServicesConfig::loginMode, {"ok", "fail", "no_unionid"})});
        t.push_back(intSetting("login.token_seconds", &ServicesConfig::loginTokenSeconds, 1, 31536000));
        t.push_back({"playtime.rule", "one of \"allow\", \"deny\", \"list\"", Setting::String,
                     oneOf(&ServicesConfig::playtimeRule, {"allow", "deny", "list"})});
        t.push_back({"playtime.deny_users", "an array of user identifiers (strings)", Setting::Other,
                     words(&ServicesConfig::playtimeDenyUsers, true)});
        t.push_back({"log.level", "one of \"debug\", \"info\", \"warn\", \"error\"", Setting::String,
                     oneOf(&ServicesConfig::logLevel, {"debug", "info", "warn", "error"})});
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

bool applyOne(const std::string& where, const std::string& key, const toml::node& value, ServicesConfig& c,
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

bool applyTable(const std::string& where, const toml::table& root, ServicesConfig& c, std::string& error) {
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

// The two listeners cannot share one port (0 excepted: each gets a free one of its own).
bool checkListeners(const std::string& where, const ServicesConfig& c, std::string& error) {
    std::string h1, h2;
    int p1 = 0, p2 = 0;
    parseHostPort(c.listenSave, 0, &h1, &p1);
    parseHostPort(c.listenHttp, 0, &h2, &p2);
    if (p1 != 0 && p1 == p2) {
        error = where + ": key 'listen.http': expected a port different from listen.save's, got \"" +
                c.listenHttp + "\"";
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
        host = host.substr(1, host.size() - 2);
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
                ServicesConfig& out, std::string& error) {
    ServicesConfig c = out;
    if (file) {
        std::error_code ec;
        if (std::filesystem::exists(*file, ec)) {
            std::ifstream in(*file, std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            if (!in || std::filesystem::is_directory(*file, ec)) {
                error = *file + ": cannot be read";
                return false;
            }
            std::string doc = content.str();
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
            if (!checkListeners(*file, c, error)) return false;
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
        // A value is read as TOML ("5000", "\"a b\"", "[\"x\"]"); for a text setting a bare word is the
        // text itself, so --set listen.save=127.0.0.1:0 needs no quotes.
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
        if (!checkListeners(where, c, error)) return false;
    }
    out = std::move(c);
    return true;
}

}  // namespace svc
