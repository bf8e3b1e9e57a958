// Settings: the shipped file equals the built-in defaults, bad values are refused with the file, the
// key and the expectation, and --set overrides one key under the same checks.
#include "app/config.h"

#include <gtest/gtest.h>

#include <toml++/toml.h>
#include <algorithm>
#include <fstream>

#include "game_process.h"

namespace {

using app::AppConfig;
using apptest::TempDir;

// Compares field by field with EXPECT rather than ASSERT, so one run reports every listed field
// that differs instead of stopping at the first. A setting takes part in the default and "nothing
// changed" checks below only if it has a line here.
void expectSame(const AppConfig& a, const AppConfig& b) {
    EXPECT_EQ(a.game.saveKey, b.game.saveKey);
    EXPECT_EQ(a.game.saveServer, b.game.saveServer);
    EXPECT_EQ(a.game.timeUrl, b.game.timeUrl);
    EXPECT_EQ(a.game.servicesUrl, b.game.servicesUrl);
    EXPECT_EQ(a.game.loginClientId, b.game.loginClientId);
    EXPECT_EQ(a.game.groupPageUrl, b.game.groupPageUrl);
    EXPECT_EQ(a.game.announcement, b.game.announcement);
    EXPECT_EQ(a.game.giftCodes, b.game.giftCodes);
    EXPECT_EQ(a.game.diagnosticCode, b.game.diagnosticCode);
    EXPECT_EQ(a.game.connectTimeoutMs, b.game.connectTimeoutMs);
    EXPECT_EQ(a.game.readTimeoutMs, b.game.readTimeoutMs);
    EXPECT_EQ(a.game.adSeconds, b.game.adSeconds);
    EXPECT_EQ(a.webListen, b.webListen);
    EXPECT_EQ(a.webRoot, b.webRoot);
    EXPECT_EQ(a.assetsRoot, b.assetsRoot);
}

// Puts the text in game.toml inside the test's own directory and returns its path. A second call
// with the same directory replaces the first file. Binary mode keeps each \n as one byte on every
// platform, and the temporary stream closes at the end of its statement, so the file is complete
// before the path is handed out.
std::string writeFile(const TempDir& dir, const std::string& text) {
    std::string path = dir.file("game.toml");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Checks the shipped file in two ways: loading it must give the built-in values, and its key names
// must be exactly those the loader knows. The second part catches a key left out of the file,
// which the first cannot see because the default would fill in.
TEST(Config, ShippedFileEqualsTheBuiltInDefaultsAndNamesEveryKey) {
    const std::string shipped = std::string(IDLE_SOURCE_DIR) + "/config/game.toml";
    AppConfig loaded;
    loaded.game.saveServer = "changed:1";  // must come back from the file
    std::string error;
    ASSERT_TRUE(app::loadConfig(shipped, {}, loaded, error)) << error;
    expectSame(loaded, AppConfig{});
    // expectSame would still pass if the file and the defaults lost a code together, so the count
    // is pinned separately.
    EXPECT_EQ(loaded.game.giftCodes.size(), 11u);

    // Builds names in the form settingKeys uses: key under [save] becomes "save.key". The loop
    // takes each top-level entry as a table without checking, so the shipped file must hold
    // nothing outside a section.
    std::vector<std::string> inFile;
    toml::table t = toml::parse_file(shipped);
    for (auto&& [section, node] : t)
        for (auto&& [key, value] : *node.as_table())
            inFile.push_back(std::string(section) + "." + std::string(key));
    // Sorting both sides makes the order of keys in the file irrelevant; comparing whole vectors
    // then fails on a missing, extra or repeated name.
    std::vector<std::string> known = app::settingKeys();
    std::sort(inFile.begin(), inFile.end());
    std::sort(known.begin(), known.end());
    EXPECT_EQ(inFile, known);
}

// A path that was given but does not exist counts as success, just like giving no path at all.
TEST(Config, MissingFileOrNoFileMeansDefaults) {
    TempDir dir;
    AppConfig c;
    std::string error;
    EXPECT_TRUE(app::loadConfig(dir.file("absent.toml"), {}, c, error)) << error;
    expectSame(c, AppConfig{});
    EXPECT_TRUE(app::loadConfig(std::nullopt, {}, c, error)) << error;
    expectSame(c, AppConfig{});
}

TEST(Config, InvalidValuesNameTheFileTheKeyAndTheExpectation) {
    // Each text is a whole settings file with one thing wrong; keys it leaves out keep their
    // defaults. That is how gifts.code5 alone can clash: it repeats the built-in gifts.code1. The
    // second key has seven characters but ends in U+00E9, so it fails on the character range, not
    // on length. The ports 70000 and 0 lie on either side of 1 to 65535.
    struct Case {
        const char* text;
        const char* message;  // after "<file>: "
    } cases[] = {
        {"[save]\nkey = \"short\"",
         "key 'save.key': expected exactly 7 ASCII characters (U+0001 to U+007F), got 'short'"},
        {"[save]\nkey = \"k7Qx2m\u00e9\"", "key 'save.key': expected exactly 7 ASCII characters"},
        {"[save]\nkey = 1234567",
         "key 'save.key': expected exactly 7 ASCII characters (U+0001 to U+007F), got 1234567"},
        {"[online]\nsave_server = \"localhost\"",
         "key 'online.save_server': expected HOST:PORT with a port from 1 to 65535"},
        {"[online]\nsave_server = \"host:70000\"", "key 'online.save_server': expected HOST:PORT"},
        {"[online]\nsave_server = \"host:0\"", "key 'online.save_server': expected HOST:PORT"},
        {"[online]\ntime_url = \"ftp://x/time\"",
         "key 'online.time_url': expected an http:// or https:// URL"},
        {"[online]\nservices_url = \"http://\"", "key 'online.services_url': expected an http:// URL"},
        {"[online]\ngroup_page = \"https://a b\"",
         "key 'online.group_page': expected an http:// or https:// URL"},
        {"[online]\nlogin_client_id = \"\"", "key 'online.login_client_id': expected a non-empty string"},
        {"[online]\nconnect_timeout_ms = 0",
         "key 'online.connect_timeout_ms': expected an integer from 1 to 600000, got 0"},
        {"[online]\nread_timeout_ms = \"5000\"",
         "key 'online.read_timeout_ms': expected an integer from 1 to 600000"},
        {"[online]\nad_seconds = -1.5",
         "key 'online.ad_seconds': expected a number from 0 to 3600, got -1.5"},
        {"[gifts]\ncode3 = \"\"",
         "key 'gifts.code3': expected a non-empty string of at most 64 bytes, got ''"},
        {"[gifts]\ncode5 = \"XIANTU01\"", "key 'gifts.code5': expected a code different from 'gifts.code1'"},
        {"[gifts]\ndiagnostic_code = \"JIAQUN2026\"",
         "key 'gifts.diagnostic_code': expected a code different from 'gifts.code0'"},
        {"[web]\nlisten = \"0.0.0.0\"", "key 'web.listen': expected HOST:PORT with a port from 0 to 65535"},
        {"[online]\nsave_srv = \"a:1\"",
         "unknown key 'online.save_srv' (known keys: save.key, save.durable_interval_ms, online.save_server"},
        {"[extra]\nx = 1", "unknown key 'extra.x'"},
        {"title = \"x\"", "'title' should be a [section] of keys"},
        {"[save\nkey = \"k7Qx2mP\"", ":1:"},  // a syntax error gives line and column
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string path = writeFile(dir, c.text);
        AppConfig cfg;
        // A marker no case sets, so both a partly applied file and a reset to the defaults would
        // show up.
        cfg.game.saveServer = "untouched:1";
        std::string error;
        EXPECT_FALSE(app::loadConfig(path, {}, cfg, error)) << c.text;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // error begins with the path.
        EXPECT_EQ(error.rfind(path, 0), 0u) << error;
        // A substring match, which lets an entry in the table stop before the end of a long
        // message.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  got: " << error;
        EXPECT_EQ(cfg.game.saveServer, "untouched:1") << "a refused file must change nothing";
    }
}

TEST(Config, SetOverridesOneKeyUnderTheSameChecks) {
    TempDir dir;
    // Both keys are also overridden below, which shows that --set wins over the file: 1000 must
    // become 1500.
    std::string path = writeFile(dir, "[online]\nconnect_timeout_ms = 1000\nsave_server = \"file:1\"\n");
    AppConfig c;
    std::string error;
    // Values are read according to their key: save.key=1234567 is taken as text here, although an
    // unquoted 1234567 in a file is refused, while quotes around the announcement are removed.
    // ASSERT is used because the checks that follow read what this call loaded.
    ASSERT_TRUE(app::loadConfig(
        path,
        {"online.save_server=10.0.0.2:9600", "online.connect_timeout_ms=1500",
         "launch.announcement=\"两 个\"", "save.key=1234567", "online.ad_seconds=2", "gifts.code0=NEW-CODE",
         "web.listen=0.0.0.0:0", "online.read_timeout_ms=9", "online.read_timeout_ms=10"},
        c, error))
        << error;
    EXPECT_EQ(c.game.saveServer, "10.0.0.2:9600");
    EXPECT_EQ(c.game.connectTimeoutMs, 1500);
    EXPECT_EQ(c.game.announcement, "两 个");
    EXPECT_EQ(c.game.saveKey, (std::array<char16_t, 7>{u'1', u'2', u'3', u'4', u'5', u'6', u'7'}));
    // A whole number is accepted for a setting that takes fractions.
    EXPECT_EQ(c.game.adSeconds, 2.0);
    EXPECT_EQ(c.game.giftCodes[0], "NEW-CODE");
    EXPECT_EQ(c.webListen, "0.0.0.0:0");
    EXPECT_EQ(c.game.readTimeoutMs, 10);  // the last one wins

    // A clash is reported on the later key, whichever one was set: giving gifts.code2 the default
    // of gifts.code3 names code3 in the message. An empty value after the equals sign is judged by
    // the key's own rule, whereas a missing equals sign is refused as malformed.
    struct Case {
        const char* set;
        const char* message;
    } bad[] = {
        {"online.connect_timeout_ms=abc",
         "--set online.connect_timeout_ms=abc: key 'online.connect_timeout_ms': expected an integer"},
        {"online.save_server=",
         "key 'online.save_server': expected HOST:PORT with a port from 1 to 65535, got ''"},
        {"nosuch.key=1", "--set nosuch.key=1: unknown key 'nosuch.key'"},
        {"novalue", "--set novalue: expected section.key=value"},
        {"save.key=toolong12", "key 'save.key': expected exactly 7 ASCII characters"},
        {"gifts.code2=XIANTU03", "key 'gifts.code3': expected a code different from 'gifts.code2'"},
    };
    for (const Case& b : bad) {
        // With no file and a fresh object for each case, the refusal can come only from the
        // override, and the defaults must survive it.
        AppConfig d;
        EXPECT_FALSE(app::loadConfig(std::nullopt, {b.set}, d, error)) << b.set;
        EXPECT_NE(error.find(b.message), std::string::npos) << b.set << "\n  got: " << error;
        expectSame(d, AppConfig{});
    }
}

TEST(Config, HostPortTable) {
    struct Case {
        const char* text;
        int minPort;
        bool ok;
    } cases[] = {
        {"127.0.0.1:8080", 1, true}, {"localhost:1", 1, true}, {"[::1]:9521", 1, true},
        {"a-b.c_d:65535", 1, true},  {"0.0.0.0:0", 0, true},   {"0.0.0.0:0", 1, false},
        {":80", 1, false},           {"host:", 1, false},      {"host:65536", 1, false},
        {"host:-1", 1, false},       {"::1:80", 1, false},     {"ho st:80", 1, false},
        {"host:8080x", 1, false},    {"[zz]:80", 1, false},    {"host", 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(app::parseHostPort(c.text, c.minPort), c.ok) << c.text;
}

// The process: a refused setting or flag stops start-up with status 2 and the reason on standard error.
TEST(Config, BadSettingsAndFlagsStopStartUpWithStatus2) {
    TempDir dir;
    std::string path = writeFile(dir, "[online]\nread_timeout_ms = -4\n");
    // Every fragment in inMessage must appear on standard error, in any order. The cases cover
    // both spellings, "--set x" and "--set=x", and a flag whose value is missing.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> inMessage;
    } cases[] = {
        {{"--config", path}, {path, "online.read_timeout_ms", "expected an integer from 1 to 600000"}},
        {{"--set", "save.key=abc"},
         {"--set save.key=abc", "save.key", "expected exactly 7 ASCII characters"}},
        {{"--set=online.time_url=gopher://x"}, {"online.time_url", "expected an http:// or https:// URL"}},
        {{"--frobnicate"}, {"unknown flag '--frobnicate'", "usage:"}},
        {{"--seed", "12x"}, {"--seed 12x: expected a whole number"}},
        {{"--seed"}, {"--seed needs a value"}},
        {{"--clock", "yesterday"}, {"--clock yesterday: expected an ISO-8601 date and time"}},
        {{"--listen", "nowhere"}, {"--listen nowhere: expected HOST:PORT"}},
        {{"--scene", "NoSuchScene"}, {"--scene NoSuchScene: unknown scene (known: Launch, SampleScene"}},
    };
    for (const Case& c : cases) {
        // The shared flags come first so that a case can end with a bare "--seed" and really have
        // nothing after it. The data directory lies inside the temporary one, which keeps the runs
        // away from a real save.
        std::vector<std::string> args{"--headless", "--data-dir", dir.file("data")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        apptest::RunResult r = apptest::runGame(args);
        EXPECT_EQ(r.status, 2) << c.args[0] << "\n" << r.err;
        for (auto& m : c.inMessage) EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n  got: " << r.err;
        EXPECT_EQ(r.out, "") << "nothing reaches the reply stream";
    }
}

}  // namespace
