// The cloud save under kills: idle-game killed while it installs a downloaded record, idle-services killed
// while it commits uploads (from clients that speak the protocol as the game does, and from the game
// itself), each restarted on the same data directory or database many times over.
//
// Acknowledged, for a download: the game showing "下载成功", the install done; before that a kill may
// leave the old record or the new one, both loadable, and after it the new one must survive. For the
// server: an upload whose success reply reached the client; after a restart the server must hand back
// every account's last acknowledged upload (or the one in flight at the kill, never a mix) byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <functional>

#include "online/cloud_protocol.h"
#include "platform/datetime.h"
#include "state/record.h"
#include "state/record_json.h"
#include "tests/consistency/kit.h"

namespace {

using namespace crashtest;
namespace proto = game::云存档;
using Clock = std::chrono::steady_clock;

const std::string kCard = "背景/cundang/面板/卡片/";
const std::string kUploaded = "上传上传成功";
const std::string kUploadedShown = "上传成功！";  // what the panel makes of it

// Steps until the panel's message line says something; empty when the game stopped answering, the
// deadline passed or `gaveUp` holds.
std::string awaitMessage(Driver& d, std::chrono::milliseconds deadline,
                         const std::function<bool()>& gaveUp = nullptr) {
    const auto end = Clock::now() + deadline;
    while (d.alive() && Clock::now() < end && !(gaveUp && gaveUp())) {
        auto said = d.text(kCard + "文本提示文本");
        if (said && !said->empty()) return *said;
        d.step(1);
    }
    return "";
}

// Taps 下载 and, once the cloud's copy shows beside the local record, confirms it as a player would at
// once. False when the game stopped answering.
bool downloadConfirmed(Driver& d, std::chrono::milliseconds deadline) {
    const std::string confirm = "背景/cundang/面板/存档对比/面板/确定替换";
    if (!d.click(kCard + "下载")) return false;
    const auto end = Clock::now() + deadline;
    while (d.alive() && Clock::now() < end) {
        auto said = d.text(kCard + "文本提示文本");
        if (said && !said->empty()) return true;  // answered without asking
        json r = d.request({{"op", "click"}, {"path", confirm}});
        if (r.is_object() && r.value("ok", false)) return true;
        d.step(1);
    }
    return d.alive();
}

// Opens the cloud-save panel, and on a game not yet bound logs in with the account.
bool openPanel(Driver& d, const std::string& account, const std::string& password, bool login) {
    if (!d.click("背景/显示云存档")) return false;
    if (!login) return true;
    if (!d.input(kCard + "账号物体", account) || !d.input(kCard + "密码物体", password)) return false;
    if (!d.click(kCard + "登录")) return false;
    const std::string said = awaitMessage(d, std::chrono::seconds(10));
    EXPECT_EQ(said, "登陆成功!");
    return said == "登陆成功!" && d.step(1);
}

// A new marker in the live record, saved by the autosave that any 151 steps contain.
bool saveMarked(Driver& d, Ledger& ledger, const apptest::TempDir& dir, int marker) {
    if (!d.set("钻石", marker)) return false;
    auto live = d.record();
    if (!live) return false;
    ledger.mayWrite(marker, *live);
    if (!d.step(151)) return false;
    std::string why;
    auto saved = savedRecord(dir.file("Save.data"), &why);
    EXPECT_TRUE(saved) << why;
    if (!saved || (*saved)["钻石"] != marker) {
        ADD_FAILURE() << "151 steps went by without the autosave";
        return false;
    }
    ledger.acknowledge(marker, *saved);
    return true;
}

TEST(CloudKills, ADownloadKilledMidInstallLeavesTheOldRecordOrTheNewOne) {
    apptest::TempDir serverDir, gameDir;
    Server server(serverDir.path);
    ASSERT_TRUE(server.ready()) << server.log();
    const std::string account = "云中客", password = "pw-云中";
    ASSERT_EQ(talk(server.savePort(), proto::注册请求(account, password)), "注册注册成功，请登录绑定账号");
    std::mt19937 rng(1111);
    const int kRuns = kills(120, 50);
    Ledger ledger;
    ledger.mayWrite(1);
    int marker = 3000;
    Micros install(5000);            // the longest from the tap to "下载成功" so far
    int oldKept = 0, newKept = 0;    // restarts that found the record from before the download, or after
    int acknowledgedThenKilled = 0;  // downloads the game had confirmed before the kill
    int pending = 0;                 // the marker of the download the last kill cut
    for (int run = 0; run <= kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 0) {
            expectFilesLoad(gameDir.path);
            setDailyCount(gameDir.path, "下载次数", 3);  // a new day, so that downloads never run out
        }
        apptest::GameProcess g(gameArgs(gameDir.path, server.address(), run));
        Driver d(g);
        auto loaded = d.record();
        ASSERT_TRUE(loaded) << g.errorText();
        const int found = ledger.checkLoaded(*loaded);
        if (pending) ++(found == pending ? newKept : oldKept);
        if (run == kRuns) break;  // the last start only checks
        if (run == 0) {
            ASSERT_TRUE(quieten(d));
        }
        ASSERT_TRUE(openPanel(d, account, password, run == 0)) << g.errorText();
        ASSERT_TRUE(saveMarked(d, ledger, gameDir, ++marker)) << g.errorText();

        // The cloud holds another record: a new marker and more besides, uploaded as the game would.
        json cloud = *d.record();
        cloud["钻石"] = ++marker;
        cloud["金币"] = 1000.0 * marker + 0.5;
        cloud["关卡"] = 1 + marker % 170;
        ASSERT_EQ(talk(server.savePort(), proto::上传请求(account, password, uploadText(cloud))), kUploaded);
        ledger.mayWrite(marker, cloud);
        pending = marker;

        {
            // The first download runs to its end, to measure it; later ones are killed anywhere in it.
            std::optional<KillTimer> kill;
            if (run > 0) kill.emplace(g.pid(), killMoment(rng, install));
            const auto t = Clock::now();
            if (downloadConfirmed(d, std::chrono::seconds(10))) {
                const std::string said = awaitMessage(d, std::chrono::seconds(10));
                if (said == "下载成功") {
                    ledger.acknowledge(marker, cloud);
                    install = std::max(install, since(t));
                    ++acknowledgedThenKilled;
                } else if (d.alive()) {
                    ADD_FAILURE() << "the download said " << said;
                }
            }
            if (!kill) kill.emplace(g.pid(), killMoment(rng, install));
            // The game plays on until the kill; its autosaves write the installed record again.
            while (d.alive()) d.step(1);
        }
        EXPECT_EQ(g.wait(), 128 + SIGKILL);
    }
    expectStraddled("the install", oldKept, acknowledgedThenKilled);
    RecordProperty("restarts_with_the_old_record", oldKept);
    RecordProperty("restarts_with_the_downloaded_record", newKept);
    RecordProperty("killed_after_the_install", acknowledgedThenKilled);
    RecordProperty("install_micros", int(install.count()));
}

// The save of upload `seq` by account `k`: a real record's text with the account and the number in it,
// the protocol's marker words inside a hero's name, and a length that changes from upload to upload.
std::string numberedSave(const json& base, int k, int seq) {
    json r = base;
    r["钻石"] = seq;
    r["关卡"] = 1 + k;
    r["角色"][0]["名字"] = "上传的分割符号尾验证结束" + std::string(size_t(seq * 37 % 3000), char('a' + k));
    return uploadText(r);
}

TEST(CloudKills, AKilledServerHandsBackEveryAcknowledgedUpload) {
    apptest::TempDir dir;
    constexpr int kAccounts = 4;
    const int kRuns = kills(80, 30);
    std::mt19937 rng(9521);
    const json base =
        json::parse(game::recordJson(game::新建记录(plat::DateTime::fromUnixMillis(1766017807000))));
    const std::string password = "口令-kill";
    auto name = [](int k) { return "道友" + std::to_string(k); };

    auto t = Clock::now();
    auto server = std::make_unique<Server>(dir.path);
    ASSERT_TRUE(server->ready()) << server->log();
    Micros startUp = since(t);
    for (int k = 0; k < kAccounts; ++k)
        ASSERT_EQ(talk(server->savePort(), proto::注册请求(name(k), password)),
                  "注册注册成功，请登录绑定账号");
    // One upload at a time first: how long a commit takes on this machine.
    std::array<int, kAccounts> acked{};
    t = Clock::now();
    for (int seq = 1; seq <= 10; ++seq)
        ASSERT_EQ(talk(server->savePort(), proto::上传请求(name(0), password, numberedSave(base, 0, seq))),
                  kUploaded);
    acked[0] = 10;
    const Micros oneUpload = since(t) / 10;

    int acknowledgedKept = 0, inFlightKept = 0, killedStarting = 0;
    std::atomic<int> uploads{0};
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const int port = server->savePort();
        std::array<std::atomic<int>, kAccounts> inFlight, done;
        std::array<std::string, kAccounts> odd;  // a reply that is neither success nor silence
        std::vector<std::thread> writers;
        for (int k = 0; k < kAccounts; ++k) {
            inFlight[k] = done[k] = acked[k];
            writers.emplace_back([&, k, first = acked[k] + 1] {
                for (int seq = first;; ++seq) {
                    inFlight[k] = seq;
                    auto reply = talk(port, proto::上传请求(name(k), password, numberedSave(base, k, seq)));
                    if (reply != kUploaded) {
                        if (reply && !reply->empty()) odd[k] = *reply;
                        return;  // the server is gone
                    }
                    done[k] = seq;
                    ++uploads;
                }
            });
        }
        // Killed while every account has a stream of uploads going: some in their commit, some on the way.
        // The moment is drawn from the first uploads' pace, so it counts from when this run's writers have
        // got going (as many acknowledged as there are accounts): on a busy machine they start late, and a
        // kill before them would test nothing.
        const int uploadsBefore = uploads.load();
        for (const auto giveUp = Clock::now() + std::chrono::seconds(20);
             uploads.load() - uploadsBefore < kAccounts && Clock::now() < giveUp;)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        { KillTimer kill(server->pid(), killMoment(rng, oneUpload * 8)); }
        for (auto& w : writers) w.join();
        EXPECT_EQ(server->wait(), 128 + SIGKILL);
        server.reset();
        for (int k = 0; k < kAccounts; ++k) EXPECT_EQ(odd[k], "") << name(k);

        // Now and then the restart is killed too, while it opens and recovers the database.
        if (rng() % 4 == 0) {
            Server starting(dir.path, false);
            { KillTimer kill(starting.pid(), killMoment(rng, startUp)); }
            EXPECT_EQ(starting.wait(), 128 + SIGKILL);
            ++killedStarting;
        }
        t = Clock::now();
        server = std::make_unique<Server>(dir.path);
        ASSERT_TRUE(server->ready()) << server->log();
        startUp = since(t);
        for (int k = 0; k < kAccounts; ++k) {
            SCOPED_TRACE(name(k));
            const int a = done[k], f = inFlight[k];
            const auto reply = talk(server->savePort(), proto::下载请求(name(k), password));
            ASSERT_TRUE(reply) << "the restarted server does not answer";
            const auto got = proto::下载内容(*reply);
            if (!got) {
                // Killed before the account's first upload was acknowledged: nothing may be kept.
                EXPECT_EQ(a, 0) << "no save to download: " << *reply;
                EXPECT_EQ(*reply, "下载该账号还没有云端存档");
                continue;
            }
            if (a > 0 && *got == numberedSave(base, k, a)) {
                ++acknowledgedKept;
            } else if (f == a + 1 && *got == numberedSave(base, k, f)) {
                ++inFlightKept;
                acked[k] = f;
                continue;
            } else {
                ADD_FAILURE() << "the download is neither upload " << a << " (acknowledged) nor " << f
                              << " (in flight), byte for byte";
            }
            acked[k] = a;
        }
    }
    // The server keeps each account's newest uploads; after all those kills every one of them comes back
    // byte for byte when an operator makes it the current one again.
    for (int k = 0; k < kAccounts; ++k) {
        for (int n = 1; n <= std::min(5, acked[k]); ++n) {
            SCOPED_TRACE(name(k) + ", upload " + std::to_string(n) + " from the newest");
            ASSERT_EQ(runAdmin(dir.path, {"restore", name(k), std::to_string(n)}), 0);
            EXPECT_EQ(downloadNow(server->savePort(), name(k), password),
                      numberedSave(base, k, acked[k] - n + 1));
        }
    }
    EXPECT_GT(uploads.load(), kRuns * kAccounts) << "the kills came before the uploads got going";
    RecordProperty("acknowledged_uploads", uploads.load());
    RecordProperty("restarts_with_the_acknowledged_upload", acknowledgedKept);
    RecordProperty("restarts_with_the_upload_in_flight", inFlightKept);
    RecordProperty("restarts_killed_while_starting", killedStarting);
    RecordProperty("upload_micros", int(oneUpload.count()));
}

TEST(CloudKills, AGameUploadCutByAKillIsStoredWholeOrNotAtAll) {
    apptest::TempDir serverDir, gameDir;
    const std::string account = "云游客", password = "pw-上传";
    std::mt19937 rng(3030);
    const int kRuns = kills(80, 30);
    Ledger ledger;
    ledger.mayWrite(1);
    int marker = 5000;
    std::optional<std::string> stored;  // what the server hands back: the last upload it took
    Micros upload(0);                   // the longest from the tap to "上传成功！" so far
    int acknowledged = 0, cutButStored = 0, cutAndDropped = 0;
    auto server = std::make_unique<Server>(serverDir.path);
    ASSERT_TRUE(server->ready()) << server->log();
    ASSERT_EQ(talk(server->savePort(), proto::注册请求(account, password)), "注册注册成功，请登录绑定账号");
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 0) {
            expectFilesLoad(gameDir.path);
            setDailyCount(gameDir.path, "上传次数", 3);
        }
        apptest::GameProcess g(gameArgs(gameDir.path, server->address(), run));
        Driver d(g);
        auto loaded = d.record();
        ASSERT_TRUE(loaded) << g.errorText();
        ledger.checkLoaded(*loaded);
        if (run == 0) {
            ASSERT_TRUE(quieten(d));
        }
        ASSERT_TRUE(openPanel(d, account, password, run == 0)) << g.errorText();
        // The binding lives in the record: saved once, it is there at every later start.
        if (run == 0) {
            ASSERT_TRUE(saveMarked(d, ledger, gameDir, ++marker));
        }
        ASSERT_TRUE(d.set("钻石", ++marker));
        auto live = d.record();
        ASSERT_TRUE(live);
        ledger.mayWrite(marker, *live);
        const std::string sent = uploadText(*live);  // the text the tap sends

        // The server dies, or the game, or both, somewhere in the upload.
        const int who = int(rng() % 3);
        bool acked = false;
        {
            // The first upload runs to its end, to measure it.
            std::optional<KillTimer> killServer, killGame;
            if (run > 0 && who != 1) killServer.emplace(server->pid(), killMoment(rng, upload));
            if (run > 0 && who != 0) killGame.emplace(g.pid(), killMoment(rng, upload));
            const auto t = Clock::now();
            const size_t failures = g.errorText().size();
            if (d.click(kCard + "上传")) {
                // A lost connection ends the upload with a log line and no message.
                const std::string said = awaitMessage(d, std::chrono::seconds(10), [&] {
                    return g.errorText().find("cloud save upload", failures) != std::string::npos;
                });
                if (said == kUploadedShown) {
                    acked = true;
                    upload = std::max(upload, since(t));
                } else if (!said.empty()) {
                    ADD_FAILURE() << "the upload said " << said;
                }
            }
        }
        // Whatever is left is killed as well, and the server restarts on its database.
        g.kill(SIGKILL);
        EXPECT_EQ(g.wait(), 128 + SIGKILL);
        server->kill(SIGKILL);
        EXPECT_EQ(server->wait(), 128 + SIGKILL);
        server = std::make_unique<Server>(serverDir.path);
        ASSERT_TRUE(server->ready()) << server->log();

        auto got = downloadNow(server->savePort(), account, password);
        if (acked) {
            ++acknowledged;
            EXPECT_EQ(got, sent) << "an acknowledged upload did not come back byte for byte";
        } else if (got == sent) {
            ++cutButStored;
        } else {
            ++cutAndDropped;
            EXPECT_EQ(got, stored) << "an upload cut short changed what the server hands back";
        }
        stored = got;
    }
    expectStraddled("the upload", cutAndDropped, acknowledged);
    RecordProperty("acknowledged", acknowledged);
    RecordProperty("cut_but_stored", cutButStored);
    RecordProperty("cut_and_dropped", cutAndDropped);
    RecordProperty("upload_micros", int(upload.count()));
}

}  // namespace
