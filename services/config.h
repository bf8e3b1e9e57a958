#pragma once
// Settings of idle-services from config/services.toml plus --set overrides. Defaults equal the shipped
// file, so a missing file is not an error; an invalid value is, with a message naming the file, the key
// and what was expected.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_port.h"

namespace svc {

struct ServicesConfig {
    // [listen] HOST:PORT; port 0 picks a free one (the log line tells which).
    std::string listenSave = "127.0.0.1:9521";
    std::string listenHttp = "127.0.0.1:8081";

    // [storage] "" keeps accounts in accounts.db (SQLite) in the data directory.
    std::string storageUrl;
    int storageReaders = 4;    // reading connections; writes go through one group-committing connection
    int healthProbeMs = 1000;  // /healthz writes a probe at most this often

    // [security]
    int argon2Opslimit = 2;         // passes; 2 and 19 MiB are the least a deployment should use
    int argon2MemlimitKib = 19456;  // = 19 MiB
    int hashWorkers = 2;
    int hashQueue = 64;
    int accountFailures = 5;
    int addressFailures = 10;
    int failureWindowSeconds = 600;
    int lockoutSeconds = 600;
    int accountDelaySeconds = 1;
    int knownDeviceDays = 90;
    int loginCacheSeconds = 600;
    int loginCacheEntries = 10000;

    // [limits]
    int ioThreads = 0;  // 0: one per core the process may run on
    int maxConnections = 1024;  // per listener, like the cap per address
    int maxConnectionsPerAddress = 64;
    int unservedGraceMs = 2000;
    int requestsPerMinute = 600;       // cloud-save requests per address
    int httpRequestsPerMinute = 1200;  // HTTP requests per address
    int maxRequestBytes = 262144;
    int requestTimeoutMs = 30000;
    int idleTimeoutMs = 10000;

    // [time]
    std::string timeFixed;  // ISO-8601 local time in UTC+8; "" follows the system clock
    int64_t timeOffsetSeconds = 0;

    // [login]
    std::vector<std::string> loginClientIds = {"idle-game-local"};
    std::string loginMode = "ok";  // "ok", "fail" or "no_unionid"
    int loginTokenSeconds = 7200;

    // [playtime]
    std::string playtimeRule = "allow";  // "allow" (500), "deny" (1030), "list" (1030 for deny_users)
    std::vector<std::string> playtimeDenyUsers;

    // [web] Origins of pages, besides the server's own, that may fetch the time and stand-ins and open
    // the cloud-save WebSocket ("https://host[:port]").
    std::vector<std::string> webAllowedOrigins;
    // The phone build's folder, served at /; "" looks for share/idle-game/phone beside the folder of
    // the executable.
    std::string webRoot;

    // [tls] PEM files of the HTTP port's certificate (its chain) and private key; both "" keeps the
    // port plain HTTP.
    std::string tlsCertificate;
    std::string tlsKey;

    // [log]
    std::string logLevel = "info";

    bool operator==(const ServicesConfig&) const = default;
};

// Reads `file` when given (a file that does not exist leaves the defaults), then applies each
// "section.key=value" of `overrides` in order. On failure returns false with `error` set and leaves
// `out` unchanged.
bool loadConfig(const std::optional<std::string>& file, const std::vector<std::string>& overrides,
                ServicesConfig& out, std::string& error);

// Every "section.key" a settings file may hold, in the order of the shipped file.
std::vector<std::string> settingKeys();

using plat::parseHostPort;

}  // namespace svc
