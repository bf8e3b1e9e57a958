// The cloud-save panel through the headless driver against the real idle-services: accounts, binding,
// the daily counts, a download into a second game, and replies the real server never sends.
#include <gtest/gtest.h>

#include <filesystem>

#include "online/cloud_protocol.h"
#include "state/record_json.h"
#include "state/save_codec.h"
#include "tests/online/online_fixture.h"

namespace {

using namespace onlinetest;

constexpr const char* kClock = "2026-03-01T10:00:00";
const std::string kCard = "背景/cundang/面板/卡片/";
const std::string kCompare = "背景/cundang/面板/存档对比/面板/";

std::string cardText(Game& g, const std::string& name) {
    return g.text(kCard + name);
}

// Clicks a panel button and waits for the panel's message line: a request empties it as it goes out,
// a refusal fills it at once.
std::string press(Game& g, const std::string& button) {
    g.click(kCard + button);
    std::string said = g.awaitText(kCard + "文本提示文本");
    if (said.empty()) ADD_FAILURE() << button << " got no answer:\n" << g.process().errorText();
    return said;
}

// A download waits beside the local record for the player's word; this gives it, and reads the answer.
std::string download(Game& g) {
    g.click(kCard + "下载");
    g.stepUntil([&] { return g.shown(kCompare + "确定替换") || !cardText(g, "文本提示文本").empty(); });
    if (g.shown(kCompare + "确定替换")) g.click(kCompare + "确定替换");
    std::string said = g.awaitText(kCard + "文本提示文本");
    if (said.empty()) ADD_FAILURE() << "the download got no answer:\n" << g.process().errorText();
    return said;
}

// The save writer's JSON text of a save file's record.
std::string saveJsonOf(const std::string& bytes) {
    std::string why;
    auto r = game::decodeSave(bytes, &why);
    EXPECT_TRUE(r) << why;
    return r ? game::saveJson(*r) : "{}";
}

void openPanel(Game& g) {
    g.click("背景/显示云存档");
    ASSERT_TRUE(g.shown("背景/cundang/面板"));
}

void typeAccount(Game& g, const std::string& account, const std::string& password) {
    g.input(kCard + "账号物体", account);
    g.input(kCard + "密码物体", password);
}

// A game whose record changes only through the panel: no hero fights, no array yields.
void quieten(Game& g) {
    json heroes = g.record()["角色"];
    for (auto& h : heroes) h["是否上阵"] = false;
    g.set("角色", heroes);
}

class CloudSave : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(services.ready()) << services.log(); }
    Services services;
};

TEST_F(CloudSave, RegisterLoginUploadAndDownloadIntoASecondGame) {
    apptest::TempDir first, second;
    json uploaded;
    {
        Game a(first.path, kClock, pointAt(services));
        quieten(a);
        openPanel(a);
        EXPECT_EQ(cardText(a, "注册提示文本"), "当前未绑定账号,注册登陆后绑定");
        EXPECT_EQ(cardText(a, "上传次数"), "上传次数:3");
        EXPECT_EQ(cardText(a, "下载次数"), "下载次数:3");

        EXPECT_EQ(press(a, "注册"), "账号密码不能为空!") << "nothing is sent without both";
        typeAccount(a, "云游道人", "mima-123");
        EXPECT_EQ(press(a, "注册"), "注册成功，请登录绑定账号");
        a.input(kCard + "账号物体", "云游道人");  // the same name again
        EXPECT_EQ(press(a, "注册"), "该账号已被注册，请换一个账号");
        EXPECT_EQ(a.text(kCard + "密码物体").find("mima"), std::string::npos)
            << "the password is never shown";

        EXPECT_EQ(press(a, "上传"), "未绑定账号,上传失败!");
        EXPECT_EQ(press(a, "下载"), "未绑定账号,下载失败!");
        EXPECT_EQ(press(a, "登录"), "登陆成功!");
        EXPECT_EQ(cardText(a, "注册提示文本"), "已绑定账号:云游道人");
        for (const char* b : {"注册", "登录"}) EXPECT_TRUE(a.clickRefused(kCard + b)) << b << " is disabled";
        EXPECT_TRUE(a.req({{"op", "input"}, {"path", kCard + "账号物体"}, {"text", "x"}})["ok"] == false);

        // Three uploads a day, each answered before the next; the fourth sends nothing.
        a.set("钻石", 4321);
        uploaded = withoutPresence(a.record());
        for (int left : {2, 1, 0}) {
            EXPECT_EQ(press(a, "上传"), "上传成功！");
            EXPECT_EQ(cardText(a, "上传次数"), "上传次数:" + std::to_string(left));
        }
        const json before = withoutPresence(a.record());
        a.click(kCard + "上传");
        EXPECT_EQ(cardText(a, "文本提示文本"), "今日上传次数不足!");
        EXPECT_EQ(withoutPresence(a.record()), before);
        a.quit();
    }
    const std::string saveA = apptest::readFile(first.file("Save.data"));
    EXPECT_EQ(saveA.find("mima-123"), std::string::npos) << "the password never reaches the save";

    Game b(second.path, kClock, pointAt(services));
    quieten(b);
    b.set("钻石", 7);
    openPanel(b);
    typeAccount(b, "云游道人", "wrong-password");
    EXPECT_EQ(press(b, "登录"), "账号或密码错误");
    b.input(kCard + "密码物体", "mima-123");
    EXPECT_EQ(press(b, "登录"), "登陆成功!");
    EXPECT_EQ(download(b), "下载成功");
    EXPECT_EQ(cardText(b, "下载次数"), "下载次数:2");
    EXPECT_EQ(withoutPresence(b.record()), uploaded) << "the second game plays the uploaded record";
    EXPECT_EQ(cardText(b, "注册提示文本"), "已绑定账号:云游道人");
    // The binding keeps working after the install: the password came from the credential store.
    EXPECT_EQ(press(b, "上传"), "上传成功！");
    b.quit();
    EXPECT_NE(apptest::readFile(second.file("Save.data.before-download")), "")
        << "the replaced record is kept beside the save";
}

TEST_F(CloudSave, DownloadsCountDownToZeroAndThenSendNothing) {
    apptest::TempDir dir;
    Game g(dir.path, kClock, pointAt(services));
    quieten(g);
    openPanel(g);
    typeAccount(g, "下载三次", "pw");
    EXPECT_EQ(press(g, "注册"), "注册成功，请登录绑定账号");
    EXPECT_EQ(press(g, "登录"), "登陆成功!");
    EXPECT_EQ(download(g), "下载失败-102") << "nothing stored yet: the framing is missing";
    EXPECT_EQ(cardText(g, "下载次数"), "下载次数:3");
    EXPECT_EQ(press(g, "上传"), "上传成功！");
    for (int left : {2, 1, 0}) {
        EXPECT_EQ(download(g), "下载成功");
        EXPECT_EQ(cardText(g, "下载次数"), "下载次数:" + std::to_string(left));
    }
    const json before = withoutPresence(g.record());
    g.click(kCard + "下载");
    EXPECT_EQ(cardText(g, "文本提示文本"), "今日下载次数不足!");
    EXPECT_EQ(withoutPresence(g.record()), before);
}

TEST_F(CloudSave, TapsWhileARequestIsOutAreIgnored) {
    apptest::TempDir dir;
    Game g(dir.path, kClock, pointAt(services));
    quieten(g);
    openPanel(g);
    typeAccount(g, "连点", "pw");
    EXPECT_EQ(press(g, "注册"), "注册成功，请登录绑定账号");
    EXPECT_EQ(press(g, "登录"), "登陆成功!");
    // Two taps in one frame: one upload goes out and counts once.
    g.click(kCard + "上传");
    g.click(kCard + "上传");
    ASSERT_TRUE(g.stepUntil([&] { return cardText(g, "文本提示文本") == "上传成功！"; }));
    g.step(30);
    EXPECT_EQ(cardText(g, "上传次数"), "上传次数:2");
}

// Progress made on this device after its upload: the cloud's copy is behind it.
TEST_F(CloudSave, ACopyBehindIsShownWithAWarningAndCancellingKeepsTheLocalRecord) {
    apptest::TempDir dir, other;
    Game g(dir.path, kClock, pointAt(services));
    quieten(g);
    openPanel(g);
    typeAccount(g, "落后的云端", "pw");
    EXPECT_EQ(press(g, "注册"), "注册成功，请登录绑定账号");
    EXPECT_EQ(press(g, "登录"), "登陆成功!");
    EXPECT_EQ(press(g, "上传"), "上传成功！");
    g.set("通关最大关卡数", 60);
    g.set("周目", 3);
    g.step(200);  // an autosave writes the progress
    const json before = withoutPresence(g.record());
    const std::string saveBefore = apptest::readFile(dir.file("Save.data"));

    g.click(kCard + "下载");
    ASSERT_TRUE(g.stepUntil([&] { return g.shown(kCompare + "警告"); })) << g.process().errorText();
    EXPECT_EQ(g.text(kCompare + "警告"),
              "注意：云端存档落后于本机存档（最高关卡更低、周目更低、保存时间更早），下载将覆盖本机的进度。");
    EXPECT_EQ(g.text(kCompare + "最高关卡/左"), "60");
    EXPECT_EQ(g.text(kCompare + "最高关卡/右"), "1");
    EXPECT_EQ(g.text(kCompare + "周目/右"), "1");
    g.click(kCompare + "取消");
    EXPECT_EQ(cardText(g, "文本提示文本"), "已取消下载，本机存档未作更改。");
    EXPECT_EQ(cardText(g, "下载次数"), "下载次数:3") << "a cancelled download is not counted";
    // The record is the one the save file held: only the presence time moves on with the clock.
    EXPECT_EQ(withoutPresence(g.record()), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Save.data.before-download")));
    json onDisk = json::parse(saveJsonOf(apptest::readFile(dir.file("Save.data"))));
    EXPECT_EQ(withoutPresence(onDisk), withoutPresence(json::parse(saveJsonOf(saveBefore))));

    // Another device, further behind, would replace the copy ahead of it: it says so first.
    Game b(other.path, kClock, pointAt(services));
    quieten(b);
    openPanel(b);
    typeAccount(b, "落后的云端", "pw");
    EXPECT_EQ(press(b, "登录"), "登陆成功!");
    EXPECT_EQ(download(b), "下载成功");
    g.set("周目", 1);  // the first device plays on elsewhere and uploads a copy that is ahead
    g.set("通关最大关卡数", 80);
    EXPECT_EQ(press(g, "上传"), "上传成功！");
    b.click(kCard + "上传");
    ASSERT_TRUE(b.stepUntil([&] { return b.shown(kCompare + "警告"); })) << b.process().errorText();
    EXPECT_EQ(b.text(kCompare + "左标题"), "云端存档");
    EXPECT_EQ(b.text(kCompare + "最高关卡/左"), "80");
    // Saved earlier too, unless this device's clock ran as far: the stage decides here.
    EXPECT_TRUE(b.text(kCompare + "警告").starts_with("注意：本机存档落后于云端存档（最高关卡更低"))
        << b.text(kCompare + "警告");
    b.click(kCompare + "取消");
    EXPECT_EQ(cardText(b, "文本提示文本"), "已取消上传，云端存档未作更改。");
    EXPECT_EQ(cardText(b, "上传次数"), "上传次数:3");
    b.click(kCard + "下载");
    ASSERT_TRUE(b.stepUntil([&] { return b.shown(kCompare + "取消"); }));
    EXPECT_EQ(b.text(kCompare + "最高关卡/右"), "80") << "the cloud's copy is still the one ahead";
    b.click(kCompare + "取消");
}

// The scripted peer stands where the server would: its replies are cut where TCP may cut them.
class ScriptedReplies : public ::testing::Test {
  protected:
    void login(Game& g) {
        peer.answer(splitAt("登录登陆成功", {7}));  // inside 登
        openPanel(g);
        typeAccount(g, "脚本", "pw");
        ASSERT_EQ(press(g, "登录"), "登陆成功!") << "a login reply in two pieces";
    }
    ScriptedPeer peer;
};

TEST_F(ScriptedReplies, ADownloadSplitInsideCharactersAndTheMarkerIsAssembled) {
    apptest::TempDir dir;
    Game g(dir.path, kClock, {"--set", "online.save_server=" + peer.address()});
    quieten(g);
    login(g);
    json wanted = g.record();
    wanted["钻石"] = 999;
    wanted["礼包"] = json::array({true, false, true, false, false});  // an old save's five flags
    const std::string reply = "下载云端存档" + wanted.dump() + "结尾验证";
    // Cuts: inside 下, inside the JSON's first Chinese key, and inside the end marker.
    const size_t key = reply.find("存档时间");
    peer.answer(splitAt(reply, {1, key + 1, reply.size() - 5}));
    EXPECT_EQ(download(g), "下载成功");
    json got = g.record();
    EXPECT_EQ(got["钻石"], 999);
    EXPECT_EQ(got["礼包"].size(), 11u) << "an old save's flags grow to 11 on install";
    EXPECT_EQ(got["礼包"][2], true);
    EXPECT_EQ(g.text(kCard + "下载次数"), "下载次数:2");
}

// The server's replies repeat the operation word; the player reads whether the upload went through.
TEST_F(ScriptedReplies, UploadRepliesReadAsWhatHappened) {
    apptest::TempDir dir;
    Game g(dir.path, kClock, {"--set", "online.save_server=" + peer.address()});
    quieten(g);
    login(g);
    struct Case {
        const char* reply;
        const char* message;
        int left;  // uploads left today afterwards
    };
    const Case cases[] = {
        {"上传账号或密码错误", "上传失败：账号或密码错误", 3},
        {"上传存档过大，无法保存到云端", "上传失败：存档过大，无法保存到云端", 3},
        {"上传", "上传失败", 3},
        {"上传上传成功", "上传成功！", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        peer.answer({c.reply});
        EXPECT_EQ(press(g, "上传"), c.message);
        g.step(5);
        EXPECT_EQ(cardText(g, "上传次数"), "上传次数:" + std::to_string(c.left));
    }
}

TEST_F(ScriptedReplies, BadDownloadsChangeNothing) {
    apptest::TempDir dir;
    Game g(dir.path, kClock, {"--set", "online.save_server=" + peer.address()});
    quieten(g);
    login(g);
    json noHero = g.record();
    noHero["角色"] = json::array();
    const std::string huge(game::云存档::k下载上限, 'x');
    struct Case {
        const char* name;
        std::string reply;
        const char* message;  // empty: silently dropped
    };
    const Case cases[] = {
        {"over the 102,400-byte cap", "下载云端存档{" + huge + "}结尾验证", ""},
        {"no end marker", "下载云端存档{}", "下载失败-102"},
        {"not JSON", "下载云端存档{不是存档结尾验证", "下载失败-102"},
        {"a record without its main hero", "下载云端存档" + noHero.dump() + "结尾验证", "下载失败-102"},
        {"another operation's word", "上传上传成功", "下载失败-102"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json before = withoutPresence(g.record());
        const int served = peer.served();
        peer.answer({c.reply});
        g.click(kCard + "下载");
        ASSERT_TRUE(g.stepUntil([&] { return peer.served() > served; }));
        g.step(5);
        std::string said;
        g.stepUntil([&] { return !(said = g.text(kCard + "文本提示文本")).empty(); }, 300);
        EXPECT_EQ(said, c.message);
        EXPECT_EQ(withoutPresence(g.record()), before);
        EXPECT_EQ(g.text(kCard + "下载次数"), "下载次数:3");
    }
}

}  // namespace
