// idle-game --headless as a player's script drives it: the new game on an empty data directory, the
// autosave rhythm, quitting, bad requests and damaged save files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "game_process.h"
#include "state/game_config.h"
#include "state/save_codec.h"

namespace {

using apptest::GameProcess;
using apptest::TempDir;
using nlohmann::json;
using nlohmann::ordered_json;

// Taken from a default configuration, so it fits only saves written without a save.key setting; a
// test that sets one passes its own key to saveText.
const game::SaveKey kDefaultKey = game::GameConfig{}.saveKey;

// Save.data as the JSON text it holds: unscrambled, nothing else.
std::string saveText(const std::string& path, const game::SaveKey& key = kDefaultKey) {
    // Scrambling a second time with the same key restores the text, so the one function works both
    // ways; further down it also encodes made-up saves.
    return game::scramble(apptest::readFile(path), key);
}

int diamondsIn(const std::string& path) {
    std::string why;
    auto r = game::decodeSave(apptest::readFile(path), &why, kDefaultKey);
    // EXPECT and not ASSERT, which returns without a value and so does not compile in a function
    // that returns int. An unreadable file fails the test and gives -1, which no expected count
    // equals.
    EXPECT_TRUE(r) << path << ": " << why;
    return r ? r->钻石 : -1;
}

// Tells whether a file was replaced, even by equal contents. A save renames a new file over the
// old one, and as both exist for a moment they cannot share an inode number. A file that cannot be
// looked up gives 0.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Looks for blanks outside string literals: {"a":"x y"} passes, {"a": 1} does not. It does not
// check that the text is JSON at all.
bool compactJson(const std::string& text) {
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            return false;
        }
    }
    return true;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a game is started on it. Old contents are cut off first.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The order counts as much as the names: the autosave test compares this list with the keys in the
// order they stand in the file.
const char* const kRecordKeys[] = {"存档时间",
                                   "广告时间",
                                   "离线奖励获取时间",
                                   "广告冷却时间",
                                   "金币",
                                   "钻石",
                                   "清源之气",
                                   "技能丹",
                                   "历战副本进入次数",
                                   "历战副本最大通关",
                                   "钻石广告观看次数",
                                   "钻石广告累计观看次数",
                                   "离线奖励广告观看次数",
                                   "英雄广告观看次数",
                                   "装备广告观看次数",
                                   "技能自选书是否购买",
                                   "技能自选书",
                                   "招募等级",
                                   "宝箱等级",
                                   "游戏礼包",
                                   "炼丹等级",
                                   "炼丹经验值",
                                   "潜力丹",
                                   "中级潜力丹",
                                   "高级潜力丹",
                                   "超级潜力丹",
                                   "顶级潜力丹",
                                   "攻击丹",
                                   "疾风丹",
                                   "中级疾风丹",
                                   "高级疾风丹",
                                   "角色技能等级上限",
                                   "潜力丹制作材料",
                                   "中级潜力丹制作材料",
                                   "高级潜力丹制作材料",
                                   "中级疾风丹制作材料",
                                   "高级疾风丹制作材料",
                                   "超级潜力丹制作材料",
                                   "顶级潜力丹制作材料",
                                   "攻击丹制作材料",
                                   "兽肉",
                                   "魂晶",
                                   "精魄",
                                   "装备强化石",
                                   "装备点化石",
                                   "梦境副本进入次数",
                                   "梦境副本是否通关",
                                   "关卡",
                                   "通关最大关卡数",
                                   "轮回所需关卡",
                                   "BOSS图像",
                                   "BOSS血条",
                                   "周目",
                                   "伤害减免",
                                   "BOSS减伤",
                                   "金币减少",
                                   "BOSS易伤",
                                   "限制时间",
                                   "背景音乐是否开启",
                                   "背景音效是否开启",
                                   "低损耗模式",
                                   "背景音乐大小",
                                   "背景音效大小",
                                   "过关提示关闭",
                                   "凡品混沌之气",
                                   "灵品混沌之气",
                                   "圣品混沌之气",
                                   "仙品混沌之气",
                                   "神品混沌之气",
                                   "混沌之气",
                                   "新手教程",
                                   "凡品聚灵阵等级",
                                   "灵品聚灵阵等级",
                                   "圣品聚灵阵等级",
                                   "仙品聚灵阵等级",
                                   "神品聚灵阵等级",
                                   "混沌聚灵阵等级",
                                   "BOSS最大血量",
                                   "BOSS当前血量",
                                   "角色",
                                   "已装备",
                                   "武器",
                                   "衣服",
                                   "裤子",
                                   "鞋子",
                                   "手套",
                                   "一点九版本更新",
                                   "灵魂加成数组",
                                   "礼包",
                                   "奇物石",
                                   "奇物",
                                   "绑定账号"};  // 绑定密码 never reaches the file

// Read row by row, left to right; the order is checked like that of kRecordKeys.
const char* const kHeroKeys[] = {"名字",           "ID",
                                 "当前升级",       "升级次数",
                                 "等级",           "攻击力",
                                 "基础攻击速度",   "攻击速度",
                                 "攻击速度成长",   "攻击速度经验",
                                 "攻击力等级",     "攻击速度等级",
                                 "成长值",         "技能一",
                                 "技能二",         "技能三",
                                 "技能一等级",     "技能二等级",
                                 "技能三等级",     "技能一更换次数",
                                 "技能二更换次数", "技能三更换次数",
                                 "是否上阵",       "是否锁定"};

TEST(Headless, NewGameAutosavesOnThe151stStep) {
    TempDir dir;
    const std::string main = dir.file("Save.data"), backup = dir.file("Save.data1");
    GameProcess g(apptest::headlessArgs(dir.path));
    // The reply to the first request also shows that the start is over, so both files can be
    // looked at from here on.
    ASSERT_EQ(g.request({{"op", "scene"}}), json::parse(R"({"ok":true,"scene":"SampleScene"})"))
        << g.errorText();
    // The new game writes Save.data and reads it back, which writes the backup.
    const ino_t first = inodeOf(main);
    ASSERT_NE(first, 0u);
    ASSERT_NE(inodeOf(backup), 0u);

    // Autosaves come every 151 steps. The steps here are split as 150 + 1 + 150 + 1, so the inode
    // must stay the same up to 150 and again up to 301, and change at 151 and 302.
    EXPECT_EQ(g.request({{"op", "step"}, {"n", 150}}), json::parse(R"({"ok":true,"steps":150})"));
    EXPECT_EQ(inodeOf(main), first) << "no autosave within the first 150 steps";
    EXPECT_EQ(g.request({{"op", "step"}, {"n", 1}}), json::parse(R"({"ok":true,"steps":151})"));
    EXPECT_NE(inodeOf(main), first) << "the 151st step saves (a crash-safe replace renames a new file in)";
    // Read it now: from the 201st step on the battle line's first hit changes gold and the boss.
    const std::string text = saveText(main);
    const ino_t second = inodeOf(main);
    EXPECT_EQ(g.request({{"op", "step"}, {"n", 150}})["steps"], 301);
    EXPECT_EQ(inodeOf(main), second);
    EXPECT_EQ(g.request({{"op", "step"}, {"n", 1}})["steps"], 302);
    EXPECT_NE(inodeOf(main), second);

    EXPECT_EQ(text.front(), '{');
    EXPECT_TRUE(compactJson(text)) << text;
    // ordered_json keeps the keys as they stand in the file; plain json would sort them and hide a
    // wrong order.
    ordered_json rec = ordered_json::parse(text);
    std::vector<std::string> keys;
    for (auto& [k, v] : rec.items()) keys.push_back(k);
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(kRecordKeys), std::end(kRecordKeys)));
    ASSERT_EQ(rec["角色"].size(), 1u);
    std::vector<std::string> heroKeys;
    for (auto& [k, v] : rec["角色"][0].items()) heroKeys.push_back(k);
    EXPECT_EQ(heroKeys, std::vector<std::string>(std::begin(kHeroKeys), std::end(kHeroKeys)));
    EXPECT_EQ(rec["礼包"], ordered_json(std::vector<bool>(11, false)));

    // The new-game values exactly as the writer puts them (doubles keep their ".0").
    // The presence time follows the clock once the time query has answered (here: failed).
    EXPECT_TRUE(std::regex_search(text, std::regex(R"re("存档时间":"12/18/2026 00:30:(0[7-9]|10)")re")))
        << text;
    // Compared as raw text because 1.0 and 1 are equal once parsed. The comma behind a whole
    // number closes it: "关卡":1 without it would also match 15.
    const char* expected[] = {
        R"("广告时间":"12/18/2026 00:00:00")",
        R"("离线奖励获取时间":"01/01/0001 00:00:00")",
        R"("广告冷却时间":0.0)",
        R"("金币":1000.0)",
        R"("钻石":1,)",
        R"("清源之气":0.0)",
        R"("历战副本进入次数":5,)",
        R"("招募等级":1,)",
        R"("宝箱等级":1,)",
        R"("游戏礼包":{})",
        R"("兽肉":1.0,)",
        R"("魂晶":0.0,)",
        R"("梦境副本进入次数":5,)",
        R"("关卡":1,)",
        R"("通关最大关卡数":1,)",
        R"("轮回所需关卡":15,)",
        R"("BOSS图像":"guaiwu/creature_1")",
        R"("BOSS血条":1,)",
        R"("周目":1,)",
        R"("背景音乐是否开启":true,"背景音效是否开启":true,"低损耗模式":false,"背景音乐大小":0.5,"背景音效大小":0.5,)",
        R"("BOSS最大血量":1000000.0,"BOSS当前血量":1000000.0,)",
        R"("已装备":[-1,-1,-1,-1,-1])",
        R"("一点九版本更新":true,"灵魂加成数组":[0,0,0,0,0,0,0],)",
        R"("奇物石":0,"奇物":[0,0,0,0,0,0],"绑定账号":null})",
        R"("名字":"主角","ID":0,"当前升级":0,"升级次数":[0,0,0,0,0,0,0],"等级":0,"攻击力":10.0,"基础攻击速度":4.0,"攻击速度":4.0,"攻击速度成长":0.1,"攻击速度经验":10,)",
        R"("成长值":1.0,"技能一":0,"技能二":-1,"技能三":-1,)",
        R"("是否上阵":true,"是否锁定":false})",
    };
    for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n in: " << text;
    EXPECT_EQ(text.find("绑定密码"), std::string::npos);

    // The backup holds the same record, but for the presence time, which follows the clock.
    auto withoutPresence = [](const std::string& t) {
        // Blanks the value and leaves the key, so two saves from different moments can be compared
        // as whole texts.
        return std::regex_replace(t, std::regex(R"re("存档时间":"[^"]*")re"), R"("存档时间":"")");
    };
    EXPECT_EQ(withoutPresence(saveText(backup)), withoutPresence(text));
}

TEST(Headless, EveryLineGetsOneReplyAndBadOnesChangeNothing) {
    TempDir dir;
    GameProcess g(apptest::headlessArgs(dir.path));
    // The whole record before the first bad request; it is compared again after the table, so a
    // refusal that had already changed a field is caught.
    std::string before = g.request({{"op", "record"}})["record"];
    ASSERT_FALSE(before.empty()) << g.errorText();
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"{\"op\":\"step\",", "malformed JSON"},
        {"\"step\"", "expected a JSON object"},
        {"{\"op\":\"dance\"}", "unknown op 'dance'"},
        {"{\"op\":\"click\",\"path\":\"背景/没有这个按钮\"}", "no node at path '背景/没有这个按钮'"},
        {"{\"op\":\"text\",\"path\":\"不存在/文本\"}", "no node at path"},
        {"{\"op\":\"click\",\"path\":\"背景/金币文本\"}", "has no button"},
        {"{\"op\":\"step\",\"n\":\"ten\"}", "\"n\" must be a whole number"},
        {"{\"op\":\"set\",\"field\":\"钻石\",\"value\":\"很多\"}", "钻石"},
        {"{\"op\":\"set\",\"field\":\"钻石\",\"value\":1.5}", "钻石"},
        {"{\"op\":\"set\",\"field\":\"不是字段\",\"value\":1}", "不是字段"},
        {"{\"op\":\"set\",\"field\":\"角色\",\"value\":[]}", "角色"},
    };
    for (const Case& c : cases) {
        json r = json::parse(g.requestLine(c.line));
        EXPECT_EQ(r["ok"], false) << c.line;
        EXPECT_NE(r.value("error", "").find(c.error), std::string::npos) << c.line << " -> " << r.dump();
    }
    EXPECT_EQ(g.request({{"op", "record"}})["record"], before) << "refused requests change nothing";
    EXPECT_EQ(g.request({{"op", "step"}, {"n", 1}}), json::parse(R"({"ok":true,"steps":1})"));
    EXPECT_EQ(g.request({{"op", "set"}, {"field", "钻石"}, {"value", 321}}), json::parse(R"({"ok":true})"));
    EXPECT_NE(g.request({{"op", "record"}})["record"].get<std::string>().find("\\u94bb\\u77f3\":321,"),
              std::string::npos);
    EXPECT_EQ(g.request({{"op", "find"}, {"name", "文本提示文本"}})["paths"],
              json::parse(R"(["文本提示文本"])"));
    json tree = g.request({{"op", "tree"}})["tree"];
    // The first, second and last child checked below have to be three different nodes.
    ASSERT_GE(tree["children"].size(), 3u);
    EXPECT_EQ(tree["children"][0]["name"], "存档组件");  // the save component comes first
    EXPECT_EQ(tree["children"][1]["name"], "背景");
    EXPECT_EQ(tree["children"].back()["name"], "文本提示文本");  // drawn above every screen
    EXPECT_EQ(g.request({{"op", "text"}, {"path", "背景/关卡文本"}})["text"], "第1关");
    EXPECT_EQ(g.request({{"op", "quit"}}), json::parse(R"({"ok":true})"));
    EXPECT_EQ(g.wait(), 0);
    EXPECT_EQ(diamondsIn(dir.file("Save.data")), 321) << "quit saves first";
}

TEST(Headless, TheLogNeverReachesTheReplies) {
    TempDir dir;
    // Unreadable saves make the game log warnings and errors; the replies must stay clean.
    writeBytes(dir.file("Save.data"), "garbage");
    // 160 steps go past the autosave at 151, so the loading of a damaged file and a later save
    // both happen within the run. The game ends because runGame closes its input.
    apptest::RunResult r = apptest::runGame(apptest::headlessArgs(dir.path),
                                            "{\"op\":\"step\",\"n\":160}\n{\"op\":\"scene\"}\nnot json\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so one stray log line fails the test. The last error names
    // column 2 because the n of "not" could still begin null and only the o rules it out.
    EXPECT_EQ(r.out,
              "{\"ok\":true,\"steps\":160}\n{\"ok\":true,\"scene\":\"SampleScene\"}\n"
              "{\"ok\":false,\"error\":\"malformed JSON: parse error at line 1, "
              "column 2: syntax error while parsing value - invalid literal; last read: 'no'\"}\n");
    EXPECT_NE(r.err.find("Save.data"), std::string::npos) << "the log goes to standard error";
}

// The end of input and the stop signals quit as the game's own quit does: save, then exit.
TEST(Headless, EndOfInputAndSignalsSaveBeforeExiting) {
    struct Case {
        const char* how;
        int value;
    } cases[] = {{"eof", 41}, {"SIGTERM", 42}, {"SIGINT", 43}};
    for (const Case& c : cases) {
        TempDir dir;
        GameProcess g(apptest::headlessArgs(dir.path));
        ASSERT_EQ(g.request({{"op", "set"}, {"field", "钻石"}, {"value", c.value}})["ok"], true)
            << g.errorText();
        ASSERT_EQ(g.request({{"op", "step"}, {"n", 20}})["ok"], true);  // not yet an autosave
        // The set reached only the running game; the file still has the new game's 1. What is read
        // after the exit must therefore come from the save on the way out.
        EXPECT_EQ(diamondsIn(dir.file("Save.data")), 1);
        if (std::string(c.how) == "eof")
            g.closeInput();
        else
            g.kill(std::string(c.how) == "SIGTERM" ? SIGTERM : SIGINT);
        // 0 and not 128 + the signal: the game handled SIGTERM or SIGINT and ended by itself. A
        // plain death by SIGTERM (15) would give 143.
        EXPECT_EQ(g.wait(), 0) << c.how << "\n" << g.errorText();
        EXPECT_EQ(diamondsIn(dir.file("Save.data")), c.value) << c.how;
    }
}

TEST(Headless, ScriptedRunsFasterThanRealTimeWriteTheAutosaveOncePerWallIntervalAndAtQuit) {
    // An hour's interval never passes within the run: only the default setting or a quit writes.
    struct Case {
        const char* interval;
        bool quit;  // else killed without warning
        int saved;  // diamonds in Save.data afterwards
    } cases[] = {{"0", false, 42}, {"3600000", false, 1}, {"3600000", true, 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.interval) + (c.quit ? " quit" : " killed"));
        TempDir dir;
        GameProcess g(apptest::headlessArgs(
            dir.path, {"--set", std::string("save.durable_interval_ms=") + c.interval}));
        ASSERT_EQ(g.request({{"op", "set"}, {"field", "钻石"}, {"value", 42}})["ok"], true) << g.errorText();
        // Four autosave turns. Waiting for the reply makes sure that they are over before the
        // kill.
        EXPECT_EQ(g.request({{"op", "step"}, {"n", 151 * 4}})["steps"], 151 * 4);
        if (c.quit) {
            // The quit writes whatever the interval says, hence 42 although the hour has not
            // passed.
            EXPECT_EQ(g.request({{"op", "quit"}})["ok"], true);
            EXPECT_EQ(g.wait(), 0);
        } else {
            // SIGKILL cannot be caught, so the file keeps what the autosaves had written: 42 with
            // interval 0, and the new game's 1 with an hour, as none of the four turns reached
            // Save.data.
            g.kill(SIGKILL);
            EXPECT_EQ(g.wait(), 128 + SIGKILL);
        }
        EXPECT_EQ(diamondsIn(dir.file("Save.data")), c.saved);
    }
}

// Prepares a data directory whose Save.data holds 9 diamonds and whose backup holds 5.
void prepareTwoGenerations(const TempDir& dir) {
    // Two full runs on one directory. The first quits with 5; the second loads that, which makes
    // it the backup, and then quits with 9. With the values the other way round the two files
    // would be swapped.
    for (int value : {5, 9}) {
        GameProcess g(apptest::headlessArgs(dir.path));
        ASSERT_EQ(g.request({{"op", "set"}, {"field", "钻石"}, {"value", value}})["ok"], true)
            << g.errorText();
        ASSERT_EQ(g.request({{"op", "quit"}})["ok"], true);
        ASSERT_EQ(g.wait(), 0);
    }
    // The tests that start from here count on these two values being different, so that the number
    // in the game tells which file was loaded.
    ASSERT_EQ(diamondsIn(dir.file("Save.data")), 9);
    ASSERT_EQ(diamondsIn(dir.file("Save.data1")), 5);
}

// Asks the running game, where diamondsIn reads the disk. The reply carries the record as a
// string, so it is parsed a second time; without a live record the result is -1.
int liveDiamonds(GameProcess& g) {
    json r = g.request({{"op", "record"}});
    if (!r.contains("record")) return -1;
    return json::parse(r["record"].get<std::string>())["钻石"].get<int>();
}

TEST(Headless, ADamagedMainFileLoadsTheBackup) {
    const std::string whole = [] {
        TempDir d;
        prepareTwoGenerations(d);
        return apptest::readFile(d.file("Save.data"));
    }();
    // The cut and empty files do not decode. {} and the record without a hero are well-formed and
    // scrambled with the right key, and must be refused for what they lack; 99 in the game would
    // show that the second was taken. For the wrong key, the inner scramble gives the plain text
    // and the outer one encodes it anew.
    struct Case {
        const char* what;
        std::string bytes;  // nullopt-like: "-" means the file is missing
        bool keptAside;
    } cases[] = {
        {"truncated", whole.substr(0, whole.size() / 2), true},
        {"cut before the last brace", whole.substr(0, whole.size() - 1), true},
        {"empty", "", true},
        {"an empty object", game::scramble("{}", kDefaultKey), true},
        {"no main hero", game::scramble(R"({"钻石":99,"角色":[]})", kDefaultKey), true},
        {"not scrambled with our key",
         game::scramble(game::scramble(whole, kDefaultKey), {'a', 'b', 'c', 'd', 'e', 'f', 'g'}), true},
        {"missing", "-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        prepareTwoGenerations(dir);
        if (c.bytes == "-")
            std::filesystem::remove(dir.file("Save.data"));
        else
            writeBytes(dir.file("Save.data"), c.bytes);
        GameProcess g(apptest::headlessArgs(dir.path));
        // 5 is the backup's value; 9 would mean the damaged file was read, 1 that a new game
        // began.
        EXPECT_EQ(liveDiamonds(g), 5) << g.errorText();
        // The restored record is written back as Save.data; the damaged file is kept under another name.
        EXPECT_EQ(diamondsIn(dir.file("Save.data")), 5);
        EXPECT_EQ(diamondsIn(dir.file("Save.data1")), 5);
        int aside = 0;
        // The dot after the name keeps Save.data and Save.data1 themselves out of the count.
        for (auto& name : filesIn(dir.path))
            if (name.rfind("Save.data.", 0) == 0) {
                ++aside;
                EXPECT_EQ(apptest::readFile(dir.file(name)), c.bytes);
            }
        EXPECT_EQ(aside, c.keptAside ? 1 : 0);
        g.closeInput();
        EXPECT_EQ(g.wait(), 0);
    }
}

// One bit of Save.data flipped on the disk so that the text still parses (9 diamonds become 8): the
// checksum file catches it, the backup is loaded, and neither the backup nor the damaged file is written
// over.
TEST(Headless, AFlippedBitThatStillParsesLoadsTheBackupAndOverwritesNothingGood) {
    TempDir dir;
    prepareTwoGenerations(dir);
    const std::string good = apptest::readFile(dir.file("Save.data"));
    const std::string plain = game::scramble(good, kDefaultKey);
    const size_t at = plain.find(R"("钻石":9)");
    ASSERT_NE(at, std::string::npos);
    std::string damaged = good;
    // Scrambling keeps bytes at their place, so the offset found in the plain text also holds in
    // the file, and a bit flipped there flips the same bit of the text. Behind the 9 bytes of
    // "钻石": stands the digit, and 0x39 ^ 1 is 0x38: 9 becomes 8.
    damaged[at + std::string(R"("钻石":)").size()] ^= 1;
    ASSERT_EQ(diamondsIn(dir.file("Save.data")), 9);
    writeBytes(dir.file("Save.data"), damaged);
    ASSERT_EQ(diamondsIn(dir.file("Save.data")), 8) << "the damage parses";
    // Read before the game starts, to be compared byte by byte: a backup rewritten with the same 5
    // diamonds but other contents would fail too.
    const std::string backup = apptest::readFile(dir.file("Save.data1"));

    GameProcess g(apptest::headlessArgs(dir.path));
    EXPECT_EQ(liveDiamonds(g), 5) << g.errorText();
    ASSERT_EQ(g.request({{"op", "step"}, {"n", 1}})["ok"], true);
    EXPECT_EQ(g.request({{"op", "text"}, {"path", "文本提示文本"}})["text"],
              "存档已损坏，已从备份恢复，原存档已另存。");
    EXPECT_EQ(apptest::readFile(dir.file("Save.data1")), backup) << "the good copy stays as it was";
    EXPECT_EQ(diamondsIn(dir.file("Save.data")), 5);
    std::vector<std::string> aside;
    for (auto& name : filesIn(dir.path))
        if (name.rfind("Save.data.unreadable-", 0) == 0) aside.push_back(name);
    // Just one file, with the damaged bytes as they were found.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(apptest::readFile(dir.file(aside[0])), damaged);
    ASSERT_EQ(g.request({{"op", "quit"}})["ok"], true);
    // The first game has to be gone before another opens the same directory.
    EXPECT_EQ(g.wait(), 0);

    // The next start loads the restored file without a word.
    GameProcess again(apptest::headlessArgs(dir.path));
    EXPECT_EQ(liveDiamonds(again), 5);
    EXPECT_EQ(again.errorText().find("读取失败"), std::string::npos) << again.errorText();
    again.closeInput();
    EXPECT_EQ(again.wait(), 0);
}

TEST(Headless, BothFilesUnreadableAreKeptAsideAndANewGameStarts) {
    TempDir dir;
    // Neither file can be unscrambled to a record, so there is no backup to fall back on.
    writeBytes(dir.file("Save.data"), "not a save");
    writeBytes(dir.file("Save.data1"), std::string("\x01\xff\xfe{", 4));
    GameProcess g(apptest::headlessArgs(dir.path));
    ASSERT_EQ(g.request({{"op", "step"}, {"n", 1}})["ok"], true) << g.errorText();
    EXPECT_EQ(g.request({{"op", "text"}, {"path", "文本提示文本"}})["text"],
              "存档无法读取，原文件已另存，已开始新游戏。");
    EXPECT_EQ(liveDiamonds(g), 1);
    std::vector<std::string> aside;
    // Here the prefix has no dot, as files put aside from Save.data1 are to be found as well; the
    // two live names are taken out by hand.
    for (auto& name : filesIn(dir.path))
        if (name != "Save.data" && name != "Save.data1" && name.rfind("Save.data", 0) == 0)
            aside.push_back(name);
    ASSERT_EQ(aside.size(), 2u);
    // Both keep their bytes, under names carrying the date and time of the simulated clock.
    std::vector<std::string> contents{apptest::readFile(dir.file(aside[0])),
                                      apptest::readFile(dir.file(aside[1]))};
    // The check does not rely on which name belongs to which file, so the contents are sorted: the
    // byte 0x01 comes before n.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], std::string("\x01\xff\xfe{", 4));
    EXPECT_EQ(contents[1], "not a save");
    // 20261218 is the date that headlessArgs passes as the clock, not today's.
    for (auto& name : aside) EXPECT_NE(name.find("20261218"), std::string::npos) << name;
    EXPECT_EQ(diamondsIn(dir.file("Save.data")), 1);
}

TEST(Headless, MissingConfigMeansDefaultsAndTheKeySettingReachesTheSave) {
    {
        TempDir dir;
        // A path given with --config that does not exist is no error: the run ends with 0.
        apptest::RunResult r =
            apptest::runGame(apptest::headlessArgs(dir.path, {"--config", dir.file("no/such/game.toml")}),
                             "{\"op\":\"step\",\"n\":151}\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(saveText(dir.file("Save.data")).front(), '{') << "decodes with the built-in key";
    }
    {
        TempDir dir;
        // The same seven characters as in the --set below, one per element.
        const game::SaveKey other{u'Z', u'y', u'X', u'w', u'V', u'u', u'0'};
        apptest::RunResult r = apptest::runGame(
            apptest::headlessArgs(dir.path, {"--set", "save.key=ZyXwVu0"}), "{\"op\":\"step\",\"n\":151}\n");
        EXPECT_EQ(r.status, 0) << r.err;
        // The key that was set has to give readable JSON and the default key must not, or the
        // setting would not have reached the save.
        EXPECT_EQ(saveText(dir.file("Save.data"), other).substr(0, 2), "{\"");
        EXPECT_NE(saveText(dir.file("Save.data")).substr(0, 2), "{\"");
    }
}

TEST(Headless, FlagsForClockAndSeedShowInTheGame) {
    TempDir dir;
    // The flags are written as --name=value here, while headlessArgs passes name and value as
    // separate arguments; both forms have to work.
    apptest::RunResult r = apptest::runGame({"--headless", "--data-dir", dir.path, "--seed=7",
                                             "--clock=2030-01-02T03:04:05", "--scene=SampleScene"},
                                            "{\"op\":\"scene\"}\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"ok\":true,\"scene\":\"SampleScene\"}\n");
    // No step was run, so the time in the file is still the one the clock started with. The save
    // puts the month first: 2030-01-02 becomes 01/02/2030.
    EXPECT_NE(saveText(dir.file("Save.data")).find(R"("存档时间":"01/02/2030 03:04:05")"), std::string::npos);
}

}  // namespace
