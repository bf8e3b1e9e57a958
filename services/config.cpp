/*
 * Turns configuration values into a ServicesConfig through one table. Each entry joins a key, a
 * phrase for what is accepted, a flag for bare text, and a function that checks a TOML node and
 * stores it. Those functions write their field only after the whole value has passed. loadConfig
 * gives the table to plat::loadSettings, works on a copy, and assigns the copy to the caller's
 * object once the rules that span two settings hold as well. settingKeys reads the same table, so
 * the names it lists and the names the loader gets cannot drift apart.
 */
#include "services/config.h"

#include <functional>

#include "platform/config_file.h"
#include "services/origins.h"
#include "services/time_reply.h"

namespace svc {
namespace {

using Setting = plat::Setting<ServicesConfig>;
// A text setting takes a bare --set word as its text; the others are read as TOML values only.
constexpr bool Text = true, Value = false;

// Refuses control characters (0x00 to 0x1F, so tab and newline too) and DEL. The empty string
// passes.
bool printable(std::string_view s) {
    // The cast matters where char is signed: the UTF-8 byte 0xE4 would read as -28, fall below
    // 0x20 and get non-ASCII paths refused.
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// Builds the setter of a string field: the node must be a TOML string that satisfies `check`, else
// it returns false and leaves the field alone. Field and check are captured by value because the
// table keeps the setter long after this call.
auto text(std::string ServicesConfig::*field, std::function<bool(const std::string&)> check) {
    return [field, check](const toml::node& n, ServicesConfig& c) {
        auto v = n.as_string();
        if (!v || !check(v->get())) return false;
        c.*field = v->get();
        return true;
    };
}

// The range is tested on TOML's 64-bit value before the cast, so a number too large for an int
// field is refused instead of wrapping: 4294967297 would otherwise become 1. Both bounds must
// therefore fit in Int. A float such as 5.0 is not an integer node and is refused.
template <class Int>
auto integer(Int ServicesConfig::*field, int64_t lo, int64_t hi) {
    return [field, lo, hi](const toml::node& n, ServicesConfig& c) {
        auto v = n.as_integer();
        if (!v || v->get() < lo || v->get() > hi) return false;
        c.*field = static_cast<Int>(v->get());
        return true;
    };
}

// The match is exact and case-sensitive: "OK" is refused where "ok" is a choice.
auto oneOf(std::string ServicesConfig::*field, std::vector<std::string> choices) {
    return text(field, [choices](const std::string& s) {
        for (auto& c : choices)
            if (s == c) return true;
        return false;
    });
}

// Builds the setter of a list field: at most 1000 strings, each of 1 to 128 bytes and printable.
// One bad entry refuses the whole array, and since entries gather in a local vector first, the
// field then keeps its earlier list.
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
        // Replaces the list rather than adding to it, so giving login.client_ids drops the default
        // entry.
        c.*field = std::move(out);
        return true;
    };
}

std::string range(int64_t lo, int64_t hi) {
    return "an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
}

// Hands the same bounds to the phrase and to the check, so what a message promises is what is
// tested: 1 and 64 give "an integer from 1 to 64" and refuse 0 and 65.
template <class Int>
Setting intSetting(const char* key, Int ServicesConfig::*field, int64_t lo, int64_t hi) {
    return {key, range(lo, hi), Value, integer(field, lo, hi)};
}

// Built on the first call and kept until the program ends, so references to it stay valid. A new
// setting needs a field in ServicesConfig and an entry here; the position of the entry is also its
// position in settingKeys.
const std::vector<Setting>& settings() {
    static const std::vector<Setting> table = [] {
        std::vector<Setting> t;
        // Only the verdict is used here. The field keeps the text as written, and checkListeners
        // parses it again to get at the port.
        auto hostPort = [](const std::string& s) { return parseHostPort(s, 0); };
        t.push_back({"listen.save", "HOST:PORT with a port from 0 to 65535", Text,
                     text(&ServicesConfig::listenSave, hostPort)});
        t.push_back({"listen.http", "HOST:PORT with a port from 0 to 65535", Text,
                     text(&ServicesConfig::listenHttp, hostPort)});
        // Looks at the scheme, the characters and the length only; whether the database can be
        // reached is not tested at this point.
        t.push_back({"storage.url", "\"\" (SQLite in the data directory) or a postgresql:// URL", Text,
                     text(&ServicesConfig::storageUrl, [](const std::string& s) {
                         return s.empty() ||
                                ((s.starts_with("postgresql://") || s.starts_with("postgres://")) &&
                                 printable(s) && s.size() <= 1024);
                     })});
        t.push_back(intSetting("storage.readers", &ServicesConfig::storageReaders, 1, 64));
        t.push_back(intSetting("storage.health_probe_ms", &ServicesConfig::healthProbeMs, 0, 3600000));
        // libsodium's own floor is 1 pass and 8 KiB; tests go that low, a deployment should not.
        t.push_back(intSetting("security.argon2_opslimit", &ServicesConfig::argon2Opslimit, 1, 64));
        // Counted in KiB, so the upper bound of 4194304 is 4 GiB.
        t.push_back(
            intSetting("security.argon2_memlimit_kib", &ServicesConfig::argon2MemlimitKib, 8, 4194304));
        t.push_back(intSetting("security.hash_workers", &ServicesConfig::hashWorkers, 1, 256));
        t.push_back(intSetting("security.hash_queue", &ServicesConfig::hashQueue, 1, 100000));
        t.push_back(intSetting("security.account_failures", &ServicesConfig::accountFailures, 1, 1000));
        t.push_back(intSetting("security.address_failures", &ServicesConfig::addressFailures, 1, 100000));
        t.push_back(
            intSetting("security.failure_window_seconds", &ServicesConfig::failureWindowSeconds, 1, 86400));
        t.push_back(intSetting("security.lockout_seconds", &ServicesConfig::lockoutSeconds, 1, 86400));
        t.push_back(
            intSetting("security.account_delay_seconds", &ServicesConfig::accountDelaySeconds, 1, 86400));
        t.push_back(intSetting("security.known_device_days", &ServicesConfig::knownDeviceDays, 0, 3650));
        t.push_back(intSetting("security.login_cache_seconds", &ServicesConfig::loginCacheSeconds, 0, 86400));
        t.push_back(
            intSetting("security.login_cache_entries", &ServicesConfig::loginCacheEntries, 0, 10000000));
        t.push_back(intSetting("limits.io_threads", &ServicesConfig::ioThreads, 0, 256));
        t.push_back(intSetting("limits.max_connections", &ServicesConfig::maxConnections, 1, 1000000));
        t.push_back(intSetting("limits.max_connections_per_address",
                               &ServicesConfig::maxConnectionsPerAddress, 1, 1000000));
        t.push_back(intSetting("limits.unserved_grace_ms", &ServicesConfig::unservedGraceMs, 0, 3600000));
        t.push_back(
            intSetting("limits.requests_per_minute", &ServicesConfig::requestsPerMinute, 1, 100000000));
        t.push_back(intSetting("limits.http_requests_per_minute", &ServicesConfig::httpRequestsPerMinute, 1,
                               100000000));
        t.push_back(intSetting("limits.max_request_bytes", &ServicesConfig::maxRequestBytes, 4096, 16777216));
        t.push_back(intSetting("limits.request_timeout_ms", &ServicesConfig::requestTimeoutMs, 10, 3600000));
        t.push_back(intSetting("limits.idle_timeout_ms", &ServicesConfig::idleTimeoutMs, 10, 3600000));
        // The text is parsed only to see that it is valid; the string itself is stored, not the
        // resulting time.
        t.push_back({"time.fixed",
                     "\"\" (the system clock) or a local time in UTC+8 such as \"2026-01-01T08:00:00\"", Text,
                     text(&ServicesConfig::timeFixed,
                          [](const std::string& s) { return s.empty() || parseUtc8Local(s).has_value(); })});
        // A hundred years either way keeps every shifted time inside 64-bit milliseconds.
        t.push_back(intSetting("time.offset_seconds", &ServicesConfig::timeOffsetSeconds, -3155760000LL,
                               3155760000LL));
        // An empty array is refused here, unlike in playtime.deny_users, where it means that
        // nobody is listed.
        t.push_back({"login.client_ids", "a non-empty array of client identifiers (strings)", Value,
                     words(&ServicesConfig::loginClientIds, false)});
        t.push_back({"login.mode", "one of \"ok\", \"fail\", \"no_unionid\"", Text,
                     oneOf(&ServicesConfig::loginMode, {"ok", "fail", "no_unionid"})});
        t.push_back(intSetting("login.token_seconds", &ServicesConfig::loginTokenSeconds, 1, 31536000));
        t.push_back({"playtime.rule", "one of \"allow\", \"deny\", \"list\"", Text,
                     oneOf(&ServicesConfig::playtimeRule, {"allow", "deny", "list"})});
        t.push_back({"playtime.deny_users", "an array of user identifiers (strings)", Value,
                     words(&ServicesConfig::playtimeDenyUsers, true)});
        // Has a setter of its own because normalOrigin judges the entries. An empty array is fine,
        // more than 100 entries are not, and one refused entry leaves the earlier list in place.
        t.push_back({"web.allowed_origins", "an array of origins such as \"https://game.example:8443\"",
                     Value, [](const toml::node& n, ServicesConfig& c) {
                         auto arr = n.as_array();
                         if (!arr || arr->size() > 100) return false;
                         std::vector<std::string> out;
                         for (auto& e : *arr) {
                             auto s = e.as_string();
                             if (!s || !normalOrigin(s->get())) return false;
                             out.push_back(s->get());
                         }
                         c.webAllowedOrigins = std::move(out);
                         return true;
                     }});
        t.push_back({"web.root", "a folder (\"\" looks beside the executable)", Text,
                     text(&ServicesConfig::webRoot,
                          [](const std::string& s) { return s.size() <= 4096 && printable(s); })});
        // Checks length and characters, not whether the file exists. The empty string passes, as
        // it must for plain HTTP.
        auto file = [](const std::string& s) { return s.size() <= 4096 && printable(s); };
        t.push_back({"tls.certificate", "a PEM file (\"\" for plain HTTP)", Text,
                     text(&ServicesConfig::tlsCertificate, file)});
        t.push_back(
            {"tls.key", "a PEM file (\"\" for plain HTTP)", Text, text(&ServicesConfig::tlsKey, file)});
        t.push_back({"log.level", "one of \"debug\", \"info\", \"warn\", \"error\"", Text,
                     oneOf(&ServicesConfig::logLevel, {"debug", "info", "warn", "error"})});
        return t;
    }();
    return table;
}

// The two listeners cannot share one port (0 excepted: each gets a free one of its own).
bool checkListeners(const std::string& where, const ServicesConfig& c, std::string& error) {
    std::string h1, h2;
    int p1 = 0, p2 = 0;
    // The results can be ignored: a text that came in through the table has already passed this
    // same parser.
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

bool loadConfig(const std::optional<std::string>& file, const std::vector<std::string>& overrides,
                ServicesConfig& out, std::string& error) {
    // Starts from the caller's values, not from fresh defaults, and takes every change on the
    // copy, so that a failure further down leaves `out` as it was.
    ServicesConfig c = out;
    if (!plat::loadSettings(settings(), checkListeners, file, overrides, c, error)) return false;
    // TLS needs both its files; checked once every setting is in, since they may come one at a time.
    if (c.tlsCertificate.empty() != c.tlsKey.empty()) {
        // Exactly one of the two is empty here, so one flag settles both names: with a certificate
        // set and no key, the message is about 'tls.key' and mentions 'tls.certificate' as the one
        // given.
        const bool keyMissing = c.tlsKey.empty();
        error = (file ? *file : std::string("settings")) + ": key '" +
                (keyMissing ? "tls.key" : "tls.certificate") + "': expected a PEM file when '" +
                (keyMissing ? "tls.certificate" : "tls.key") + "' names one, got \"\"";
        return false;
    }
    out = std::move(c);
    return true;
}

}  // namespace svc
