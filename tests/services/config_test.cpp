// Settings: the shipped file equals the built-in defaults and names every key; bad values are refused
// with the file, the key and the expectation, and idle-services then exits with status 2.
#include "services/config.h"

#include <gtest/gtest.h>

#include <toml++/toml.h>
#include <algorithm>
#include <fstream>

#include "service_process.h"

namespace {

using svc::ServicesConfig;
using svctest::TempDir;

const std::string kShipped = std::string(IDLE_SOURCE_DIR) + "/config/services.toml";

// Equality alone would miss a key absent from the file, because its default would stay in place
// and still compare equal. So the values are compared first, then the list of key names.
TEST(ServicesConfig, ShippedFileEqualsTheBuiltInDefaultsAndNamesEveryKey) {
    ServicesConfig loaded;
    loaded.listenSave = "changed:1";  // must come back from the file
    loaded.loginClientIds.clear();
    std::string error;
    ASSERT_TRUE(svc::loadConfig(kShipped, {}, loaded, error)) << error;
    EXPECT_TRUE(loaded == ServicesConfig{});

    std::vector<std::string> inFile;
    toml::table t = toml::parse_file(kShipped);
    // Each top-level entry is dereferenced as a table, which as_table() grants only to real
    // sections. The load above has to succeed first, and a bare key such as listen = 1 makes it
    // fail.
    for (auto&& [section, node] : t)
        for (auto&& [key, value] : *node.as_table())
            inFile.push_back(std::string(section) + "." + std::string(key));
    std::vector<std::string> known = svc::settingKeys();
    std::sort(inFile.begin(), inFile.end());  // toml++ iterates keys in sorted order
    std::sort(known.begin(), known.end());
    // Both lists are sorted and compared whole, so a key only in the file, a key only in the code
    // and a repeated key all fail here.
    EXPECT_EQ(inFile, known);

    // The default password cost meets the minimum; the addresses are the ones the game expects.
    ServicesConfig d;
    EXPECT_GE(d.argon2Opslimit, 2);
    EXPECT_GE(d.argon2MemlimitKib, 19 * 1024);
    EXPECT_EQ(d.listenSave, "127.0.0.1:9521");
    EXPECT_EQ(d.listenHttp, "127.0.0.1:8081");
    EXPECT_EQ(d.storageUrl, "");
}

// Each message is searched for as a substring, so a case may give just the start of the text, as
// the port 70000 case does. The two equal listen addresses are each valid alone, which shows that
// the settings are also checked against each other.
TEST(ServicesConfig, InvalidValuesNameTheFileTheKeyAndTheExpectation) {
    struct Case {
        const char* text;
        const char* message;  // after "<file>: "
    } cases[] = {
        {"[listen]\nsave = \"localhost\"",
         "key 'listen.save': expected HOST:PORT with a port from 0 to 65535, got 'localhost'"},
        {"[listen]\nsave = \"127.0.0.1:70000\"", "key 'listen.save': expected HOST:PORT"},
        {"[listen]\nsave = \"127.0.0.1:9000\"\nhttp = \"127.0.0.1:9000\"",
         "key 'listen.http': expected a port different from listen.save's"},
        {"[storage]\nurl = \"mysql://x\"",
         "key 'storage.url': expected \"\" (SQLite in the data directory) or a postgresql:// URL"},
        {"[security]\nargon2_opslimit = 0",
         "key 'security.argon2_opslimit': expected an integer from 1 to 64, got 0"},
        {"[security]\nargon2_memlimit_kib = \"big\"",
         "key 'security.argon2_memlimit_kib': expected an integer"},
        {"[limits]\nmax_request_bytes = 100",
         "key 'limits.max_request_bytes': expected an integer from 4096 to 16777216"},
        {"[time]\nfixed = \"2026-02-30T08:00:00\"",
         "key 'time.fixed': expected \"\" (the system clock) or a local time"},
        {"[time]\nfixed = \"2026-01-01T08:00:00Z\"", "key 'time.fixed': expected"},
        {"[login]\nclient_ids = []",
         "key 'login.client_ids': expected a non-empty array of client identifiers"},
        {"[login]\nmode = \"maybe\"",
         "key 'login.mode': expected one of \"ok\", \"fail\", \"no_unionid\", got 'maybe'"},
        {"[playtime]\nrule = 500",
         "key 'playtime.rule': expected one of \"allow\", \"deny\", \"list\", got 500"},
        {"[playtime]\ndeny_users = [1]", "key 'playtime.deny_users': expected an array of user identifiers"},
        {"[listen]\nnope = 1", "unknown key 'listen.nope'"},
        {"listen = 1", "'listen' should be a [section] of keys"},
        {"[listen\n", ":1:"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = dir.file("services.toml");
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and closed before loadConfig opens the file. Each case overwrites the one before
        // it.
        std::ofstream(path, std::ios::binary) << c.text;
        ServicesConfig cfg;
        // A marker that no case contains. In the case with two equal ports, listen.save is valid
        // by itself, so a loader that stored values as it went would replace the marker before it
        // refused listen.http.
        cfg.listenSave = "kept:1";
        std::string error;
        EXPECT_FALSE(svc::loadConfig(path, {}, cfg, error));
        // Just the colon is required after the path, because a syntax error goes on with a line
        // number (":1:" for the unclosed section) while a bad key goes on with a space and the
        // message.
        EXPECT_TRUE(error.starts_with(path + ":")) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(cfg.listenSave, "kept:1");  // unchanged on failure
    }
}

// With no file given, the overrides apply to the settings alone. Strings are written without
// quotes, while the array of client identifiers keeps its TOML brackets and quotes.
TEST(ServicesConfig, SetOverridesOneKeyUnderTheSameChecks) {
    ServicesConfig c;
    std::string error;
    ASSERT_TRUE(svc::loadConfig(
        std::nullopt,
        {"listen.save=127.0.0.1:0", "time.fixed=2026-01-01 08:00:00", "time.offset_seconds=-60",
         "login.client_ids=[\"a\",\"b\"]", "storage.url=postgresql://u:secret@h/db", "playtime.rule=list"},
        c, error))
        << error;
    // Port 0 is the lower end of the accepted range, not an error.
    EXPECT_EQ(c.listenSave, "127.0.0.1:0");
    EXPECT_EQ(c.timeFixed, "2026-01-01 08:00:00");
    EXPECT_EQ(c.timeOffsetSeconds, -60);
    EXPECT_EQ(c.loginClientIds, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c.storageUrl, "postgresql://u:secret@h/db");
    EXPECT_EQ(c.playtimeRule, "list");

    // One text for each way to fail: a number out of range, no equals sign, a name without a
    // section, an unknown key, and a word outside the accepted set.
    for (const char* bad :
         {"limits.io_threads=-1", "listen.save", "nosection=1", "limits.nope=1", "log.level=loud"}) {
        SCOPED_TRACE(bad);
        // By now c holds the overrides accepted above, so comparing with this copy also catches a
        // failed load that resets fields to their defaults.
        ServicesConfig before = c;
        EXPECT_FALSE(svc::loadConfig(std::nullopt, {bad}, c, error));
        // With no file to name, the error starts with the whole argument as it was given, even
        // when that argument has no equals sign.
        EXPECT_TRUE(error.starts_with(std::string("--set ") + bad)) << error;
        EXPECT_TRUE(c == before);
    }
}

TEST(ServicesConfig, TheProcessRefusesBadSettingsWithStatus2AndStartsWithAMissingFile) {
    TempDir dir;
    const std::string path = dir.file("bad.toml");
    std::ofstream(path) << "[limits]\nidle_timeout_ms = -5\n";
    auto r = svctest::runServices({"--config", path, "--data-dir", dir.path()}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find(path +
                            ": key 'limits.idle_timeout_ms': expected an integer from 10 to 3600000, got -5"),
              std::string::npos)
        << r.output;

    r = svctest::runServices({"--set", "listen.save=nowhere", "--data-dir", dir.path()}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("--set listen.save=nowhere: key 'listen.save'"), std::string::npos) << r.output;

    r = svctest::runServices({"--bogus"}, dir.path());
    EXPECT_EQ(r.status, 2);

    // The test never creates absent.toml, so being ready proves that a missing settings file does
    // not stop the start, unlike the bad value in the first run.
    auto args = svctest::testSettings();
    args.insert(args.end(), {"--config", dir.file("absent.toml"), "--data-dir", dir.file("data")});
    svctest::ServiceProcess p(args, dir.file("log.txt"));
    EXPECT_TRUE(p.ready()) << p.log();
}

}  // namespace
