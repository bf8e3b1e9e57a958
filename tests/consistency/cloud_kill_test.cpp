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

#include <atomic>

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

bool quieten(Driver& d) {
    auto r = d.record();
    if (!r) return false;
    json heroes = (*r)["角色"];
    for (auto& h : heroes) h["是否上阵"] = false;
    return d.set("角色", heroes);
}

// Steps until the panel's message line says something; empty when the game stopped answering or the
// deadline passed.
std::string awaitMessage(Driver& d, std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (d.alive() && Clock::now() < end) {
        auto said = d.text(kCard + "文本提示文本");
        if (said && !said->empty()) return *said;
        d.step(1);
    }
    return "";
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
    const int kRuns = kills(60, 15);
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
            expectFilesLoad(gameDir.path, true);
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
            KillTimer kill(g.pid(), killMoment(rng, install));
            const auto t = Clock::now();
            if (d.click(kCard + "下载")) {
                const std::string said = awaitMessage(d, std::chrono::seconds(10));
                if (said == "下载成功") {
                    ledger.acknowledge(marker, cloud);
                    install = std::max(install, since(t));
                    ++acknowledgedThenKilled;
                } else if (d.alive()) {
                    ADD_FAILURE() << "the download said " << said;
                }
            }
            // The game plays on until the kill; its autosaves write the installed record again.
            while (d.alive()) d.step(1);
        }
        EXPECT_EQ(g.wait(), 128 + SIGKILL);
    }
    EXPECT_GT(oldKept, 0) << "no kill came before the install";
    EXPECT_GT(acknowledgedThenKilled, 0) << "no kill came after the install";
    RecordProperty("restarts_with_the_old_record", oldKept);
    RecordProperty("restarts_with_the_downloaded_record", newKept);
    RecordProperty("killed_after_the_install", acknowledgedThenKilled);
    RecordProperty("install_micros", int(install.count()));
}

}  // namespace
