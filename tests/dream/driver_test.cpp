// The dream dungeon through the real headless driver: idle-game as a child process with a fixed seed and
// clock, opened from the main screen's entry button, played by clicking as a player does. A small
// player walks runs to their end: one that plays well and clears the dungeon in the scene "FuBen1",
// one that plays badly and falls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/game_process.h"

namespace {

using nlohmann::json;

constexpr const char* kEntry = "背景/FuBenZaiRu/面板";

class DreamDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access(IDLE_GAME_BIN, X_OK) != 0) GTEST_SKIP() << "idle-game is not built: " << IDLE_GAME_BIN;
    }
    void 启动(const std::string& seed = "42", const std::string& data = "") {
        game.reset();
        game = std::make_unique<apptest::GameProcess>(
            apptest::headlessArgs(data.empty() ? dir.path : data, {"--seed", seed}));
        ok({{"op", "scene"}});
    }

    json send(const json& req) { return game->request(req); }
    json ok(const json& req) {
        json reply = game->request(req);
        EXPECT_EQ(reply.value("ok", false), true) << req.dump() << " -> " << reply.dump() << "\n"
                                                  << game->errorText();
        return reply;
    }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    void step(int n = 1) { ok({{"op", "step"}, {"n", n}}); }
    // A click as a player's tap; false when the driver refuses it (missing, hidden, not clickable).
    bool click(const std::string& path) {
        json r = send({{"op", "click"}, {"path", path}});
        step();
        return r.value("ok", false);
    }
    std::string text(const std::string& path) {
        return ok({{"op", "text"}, {"path", path}}).value("text", "");
    }
    json record() { return json::parse(ok({{"op", "record"}}).value("record", std::string("{}"))); }
    std::string scene() { return ok({{"op", "scene"}}).value("scene", ""); }
    std::vector<std::string> find(const std::string& name) {
        return ok({{"op", "find"}, {"name", name}}).value("paths", std::vector<std::string>{});
    }
    bool shown(const std::string& name) { return !find(name).empty(); }

    // Opens the entry panel from the main screen.
    void 打开入口() {
        ASSERT_TRUE(click("背景/载入梦境副本"));
        ASSERT_TRUE(shown("FuBenZaiRu"));
    }

    apptest::TempDir dir;
    std::unique_ptr<apptest::GameProcess> game;
};

// ---- a player -----------------------------------------------------------------------------------------

// The node at a path in the driver's tree, or null.
const json* at(const json& tree, const std::string& path) {
    const json* n = &tree;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        const json* next = nullptr;
        for (const json& c : (*n)["children"])
            if (c["name"] == name) {
                next = &c;
                break;
            }
        if (!next) return nullptr;
        n = next;
        start = end + 1;
    }
    return n;
}

struct Outcome {
    bool cleared = false;  // the sixth boss fell
    bool fell = false;     // the defeat page came
    int fights = 0;
    int bigStage = 0;          // bosses met
    bool shopRefused = false;  // a purchase was refused for want of soul, with nothing charged
};

// Plays a run until it ends. `good` picks strong skills, fights, attack at rests and safe offers; the
// other way picks the first cards, avoids fights, heals at rests and takes the first offer.
class Player {
  public:
    Player(std::function<json(const json&)> send, std::string root, bool good)
        : send_(std::move(send)), root_(std::move(root)), good_(good) {}

    Outcome play(int maxActions = 6000) {
        Outcome out;
        for (int i = 0; i < maxActions; ++i) {
            if (!step(out)) break;
        }
        out.bigStage = bosses_;
        return out;
    }

  private:
    json ok(const json& req) { return send_(req); }
    bool click(const std::string& path) {
        const bool done = ok({{"op", "click"}, {"path", path}}).value("ok", false);
        ok({{"op", "step"}, {"n", 1}});
        return done;
    }
    std::string text(const std::string& path) {
        return ok({{"op", "text"}, {"path", path}}).value("text", "");
    }
    bool shown(const std::string& name) {
        return !ok({{"op", "find"}, {"name", name}}).value("paths", std::vector<std::string>{}).empty();
    }
    double soul() {
        // "魂力:" + the number + the bonus in colour.
        const std::string t = text(root_ + "/角色面板/魂力文本");
        return std::stod(t.substr(std::string("魂力:").size()));
    }

    // One decision; false when the run has ended.
    bool step(Outcome& out) {
        if (!shown("FuBen")) return false;
        if (shown("送宝物")) {
            click(root_ + "/送宝物/面板/" +
                  std::string(good_ ? "宝物选择先发制人卡片/宝物选择先发制人"
                                    : "宝物选择同归于尽卡片/宝物选择同归于尽"));
            return true;
        }
        if (shown("战斗失败页面")) {
            out.fell = true;
            click(root_ + "/战斗失败页面/面板/战斗失败退出事件");
            return false;
        }
        if (shown("ZhanDouChengGong")) return 胜利(out);
        if (shown("ZhanDou")) {
            ok({{"op", "step"}, {"n", 50}});
            return true;
        }
        if (shown("XiuXI")) {
            const std::string rest = root_ + "/休息事件/XiuXI/";
            click(rest + (good_ ? "增加攻击力按钮" : "恢复生命值按钮"));
            click(rest + "退出事件");
            return true;
        }
        if (shown("SuiJi")) {
            const std::string r = root_ + "/随机事件/SuiJi/";
            click(r + (good_ ? "随机事件二按钮" : "随机事件一按钮"));
            if (shown("SuiJi")) click(r + "退出事件");
            return true;
        }
        if (shown("ShanDian")) {
            商店(out);
            click(root_ + "/商店事件/ShanDian/退出");
            return true;
        }
        if (shown("Yuan")) return 地图();
        ok({{"op", "step"}, {"n", 5}});
        return true;
    }

    bool 胜利(Outcome& out) {
        const std::string page = root_ + "/战斗成功页面/ZhanDouChengGong";
        ok({{"op", "step"}, {"n", 3}});
        const std::string result = text(page + "/结果/结果底板/战斗成功文本");
        if (result.empty()) return true;  // still dealing
        ++out.fights;
        if (result == "恭喜你已经通关梦境副本！通关奖励已经发放！") out.cleared = true;
        // Picks by preference, taking the best card left each time.
        std::vector<std::pair<std::string, std::string>> cards;
        for (int i = 0;; ++i) {
            const std::string c = page + "/技能列表/内容/ZhandouJiNeng" + std::to_string(i);
            const json r = ok({{"op", "text"}, {"path", c + "/技能名文本"}});
            if (!r.value("ok", false)) break;
            cards.emplace_back(c, r.value("text", ""));
        }
        const std::vector<std::string>& kPrefer = 偏好();
        // Best first; a card that refuses (taken, or no picks left) is passed over.
        std::vector<size_t> order;
        for (size_t i = 0; i < cards.size(); ++i) order.push_back(i);
        auto rank = [&](size_t i) {
            if (!good_) return i;
            return size_t(std::find(kPrefer.begin(), kPrefer.end(), cards[i].second) - kPrefer.begin());
        };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
        int picks = 0;
        for (size_t i : order) {
            if (picks == 3 || out.cleared) break;
            if (click(cards[i].first + "/选择技能")) {
                ++picks;
                if (cards[i].second == "伤害减免") ++减免;
            }
        }
        click(page + "/底栏/战斗成功退出事件");
        return true;
    }

    void 商店(Outcome& out) {
        const std::string shop = root_ + "/商店事件/ShanDian/";
        const std::string info = shop + "说明框/商品说明文本";
        // Wanted skills first.
        const auto& prefer = 偏好();
        for (const char* slot : {"出售技能一", "出售技能二", "出售技能三", "出售技能四", "额外出售技能一",
                                 "额外出售技能二", "额外出售技能三", "额外出售技能四"}) {
            if (!good_) break;
            const std::string name = text(shop + slot + "/技能名字");
            if (std::find(prefer.begin(), prefer.begin() + 6, name) == prefer.begin() + 6) continue;
            click(shop + slot);
            const double before = soul();
            click(shop + "确定购买");
            const std::string said = text(info);
            if (said == "没钱看什么看，一边去！" && soul() == before) out.shopRefused = true;
            if (said == name + "购买成功！" && name == "伤害减免") ++减免;
        }
        // Then attack at 100 a time until the soul runs short.
        for (int k = 0; k < 40 && good_; ++k) {
            click(shop + "攻击力物体");
            ok({{"op", "step"}, {"n", 50}});  // the hero panel shows the soul once a second
            const double before = soul();
            click(shop + "确定购买");
            const std::string said = text(info);
            if (said != "没钱看什么看，一边去！") continue;
            ok({{"op", "step"}, {"n", 50}});
            if (soul() == before && before < 100) out.shopRefused = true;
            break;
        }
    }

    bool 地图() {
        const json tree = ok({{"op", "tree"}})["tree"];
        const json* nodes = at(tree, root_ + "/地图/Yuan/视图/内容/预制体父组件");
        if (!nodes) return false;
        std::vector<std::pair<std::string, std::string>> open;  // name, kind
        for (const json& n : (*nodes)["children"]) {
            if (!n["widgets"].contains("button") || !n["widgets"]["button"]["interactable"]) continue;
            std::string kind;
            for (const json& c : n["children"])
                if (c["name"] == "名称") kind = c["widgets"]["text"]["text"];
            open.emplace_back(n["name"], kind);
        }
        if (open.empty()) {
            ok({{"op", "step"}, {"n", 10}});  // the map is still being built
            return true;
        }
        static const std::vector<std::string> kGood = {"首领", "战斗", "奇遇", "商店", "休息"};
        static const std::vector<std::string> kBad = {"首领", "休息", "商店", "奇遇", "战斗"};
        const auto& prefer = good_ ? kGood : kBad;
        std::sort(open.begin(), open.end(), [&](const auto& a, const auto& b) {
            return std::find(prefer.begin(), prefer.end(), a.second) <
                   std::find(prefer.begin(), prefer.end(), b.second);
        });
        if (open.front().second == "首领") ++bosses_;
        return click(root_ + "/地图/Yuan/视图/内容/预制体父组件/" + open.front().first);
    }

    // Skills in the order the good player wants them; damage reduction only up to its cap.
    const std::vector<std::string>& 偏好() {
        static const std::vector<std::string> kFull = {"伤害减免", "生命吸血", "攻击增加", "附加伤害",
                                                       "生命增加", "吐纳术",   "致命一击", "防御增加",
                                                       "攻守兼备", "愈战愈强"};
        static const std::vector<std::string> kCapped(kFull.begin() + 1, kFull.end());
        return 减免 < 45 ? kFull : kCapped;
    }
    int 减免 = 0;
    int bosses_ = 0;

    std::function<json(const json&)> send_;
    std::string root_;
    bool good_;
};

// ---- tests --------------------------------------------------------------------------------------------

TEST_F(DreamDriver, EntryAndSweepFollowTheEntriesAndTheClearedFlag) {
    启动();
    set("通关最大关卡数", 29);
    step();
    ASSERT_TRUE(click("背景/载入梦境副本"));
    EXPECT_FALSE(shown("FuBenZaiRu"));
    EXPECT_EQ(text("文本提示文本"), "梦境副本暂未解锁，通关30关解锁梦境副本！");

    set("通关最大关卡数", 95);
    set("梦境副本进入次数", 0);
    打开入口();
    EXPECT_EQ(text(std::string(kEntry) + "/梦境副本进入次数"), "梦境副本进入次数:0");
    EXPECT_EQ(text(std::string(kEntry) + "/当前通关最大关卡文本"), "当前最大通关关卡:95");
    EXPECT_EQ(text(std::string(kEntry) + "/梦境副本是否通关"), "今日是否通关:否");
    const json before = record();
    ASSERT_TRUE(click(std::string(kEntry) + "/进入副本"));
    EXPECT_EQ(text(std::string(kEntry) + "/文本提示"), "副本进入次数不足！进入失败。");
    EXPECT_FALSE(shown("FuBen"));
    ASSERT_TRUE(click(std::string(kEntry) + "/扫荡副本"));
    EXPECT_EQ(text(std::string(kEntry) + "/文本提示"), "副本进入次数不足！扫荡失败！");

    // An entry but no clear yet: refused, nothing paid.
    set("梦境副本进入次数", 2);
    ASSERT_TRUE(click(std::string(kEntry) + "/扫荡副本"));
    EXPECT_EQ(text(std::string(kEntry) + "/文本提示"), "今日尚未通关！扫荡失败！");
    EXPECT_EQ(text(std::string(kEntry) + "/梦境副本进入次数"), "梦境副本进入次数:2");
    json now = record();
    EXPECT_EQ(now["潜力丹"], before["潜力丹"]);
    EXPECT_EQ(now["角色"][0]["成长值"], before["角色"][0]["成长值"]);

    // Cleared today: the sweep pays the clear's rewards for stage 95 and spends an entry.
    set("梦境副本是否通关", true);
    ASSERT_TRUE(click(std::string(kEntry) + "/扫荡副本"));
    EXPECT_EQ(text(std::string(kEntry) + "/文本提示"), "扫荡成功！");
    EXPECT_EQ(text(std::string(kEntry) + "/梦境副本进入次数"), "梦境副本进入次数:1");
    EXPECT_EQ(text(std::string(kEntry) + "/梦境副本是否通关"), "今日是否通关:是");
    now = record();
    EXPECT_EQ(now["梦境副本进入次数"], 1);
    EXPECT_EQ(now["潜力丹"], 60);
    EXPECT_EQ(now["中级潜力丹"], 10);
    EXPECT_EQ(now["高级潜力丹"], 10);
    EXPECT_EQ(now["装备强化石"], 10);
    EXPECT_EQ(now["装备点化石"], 0);
    EXPECT_EQ(now["角色"][0]["成长值"].get<double>(), before["角色"][0]["成长值"].get<double>() + 95);

    // The ad needs no watching once cleared; closing removes the panel.
    ASSERT_TRUE(click(std::string(kEntry) + "/看广告过关"));
    EXPECT_EQ(text(std::string(kEntry) + "/文本提示"), "梦境副本已是通关状态，无需观看广告！");
    ASSERT_TRUE(click(std::string(kEntry) + "/关闭页面"));
    EXPECT_FALSE(shown("FuBenZaiRu"));
}

TEST_F(DreamDriver, ARestStopHealsAndRaisesOneStat) {
    启动();
    set("通关最大关卡数", 40);
    打开入口();
    ASSERT_TRUE(click(std::string(kEntry) + "/进入副本"));
    EXPECT_FALSE(shown("FuBenZaiRu"));
    ASSERT_TRUE(click("背景/FuBen/送宝物/面板/宝物选择先发制人卡片/宝物选择先发制人"));
    step(120);  // the map builds over about a second of frames
    const std::string first = "背景/FuBen/地图/Yuan/视图/内容/预制体父组件/anniu0_0";
    EXPECT_EQ(text(first + "/名称"), "休息");
    ASSERT_TRUE(click(first));
    EXPECT_FALSE(shown("Yuan"));
    const std::string rest = "背景/FuBen/休息事件/XiuXI/";
    const std::string life = "背景/FuBen/角色面板/生命值文本";
    EXPECT_EQ(text(life), "生命值:1500<color=#00FF01FF>(0%)</color>");
    ASSERT_TRUE(click(rest + "增加生命值按钮"));
    EXPECT_EQ(text(rest + "结果框/触发事件"), "成功增加20%生命值！");
    step(50);
    EXPECT_EQ(text(life), "生命值:1800<color=#00FF01FF>(0%)</color>");
    // One increase per rest; the heal stays, and 1.5 times the life is capped at the maximum.
    EXPECT_FALSE(click(rest + "增加攻击力按钮"));
    EXPECT_FALSE(click(rest + "增加防御力按钮"));
    ASSERT_TRUE(click(rest + "恢复生命值按钮"));
    EXPECT_EQ(text(rest + "结果框/触发事件"), "恢复生命值成功！");
    step(50);
    EXPECT_EQ(text(life), "生命值:1800<color=#00FF01FF>(0%)</color>");
    ASSERT_TRUE(click(rest + "退出事件"));
    EXPECT_TRUE(shown("Yuan"));
    EXPECT_FALSE(click(first));  // entered: closed now
}

TEST_F(DreamDriver, APoorRunFallsAndLeavesTheRecordAsItWas) {
    启动("7");
    set("通关最大关卡数", 40);
    打开入口();
    ASSERT_TRUE(click(std::string(kEntry) + "/进入副本"));
    const json before = record();
    Player player([this](const json& r) { return send(r); }, "背景/FuBen", false);
    const Outcome out = player.play();
    EXPECT_TRUE(out.fell);
    EXPECT_FALSE(out.cleared);
    EXPECT_FALSE(shown("FuBen"));
    EXPECT_EQ(scene(), "SampleScene");
    const json after = record();
    for (const char* key : {"梦境副本进入次数", "梦境副本是否通关", "潜力丹", "装备强化石"})
        EXPECT_EQ(after[key], before[key]) << key;
}

TEST_F(DreamDriver, AGoodRunInItsOwnSceneClearsTheDungeonAndReturnsWithTheRewardsOnce) {
    // The player is a plain heuristic and a run rests on its draws: the first of a few seeds whose run
    // clears is checked (each on a fresh game).
    Outcome out;
    json before;
    std::string tried;
    std::vector<std::unique_ptr<apptest::TempDir>> dirs;
    for (const char* seed : {"42", "1", "2", "3", "4", "8"}) {
        dirs.push_back(std::make_unique<apptest::TempDir>());
        启动(seed, dirs.back()->path);
        set("通关最大关卡数", 95);
        set("梦境副本进入次数", 3);
        打开入口();
        ASSERT_TRUE(ok({{"op", "toggle"}, {"path", std::string(kEntry) + "/卡死选中"}, {"on", true}})
                        .value("ok", false));
        before = record();
        ASSERT_TRUE(click(std::string(kEntry) + "/进入副本"));
        step();
        ASSERT_EQ(scene(), "FuBen1");
        Player player([this](const json& r) { return send(r); }, "FuBen", true);
        out = player.play();
        tried += std::string(" seed ") + seed + ": " + (out.cleared ? "cleared" : "fell") + " after " +
                 std::to_string(out.fights) + " fights;";
        if (out.cleared) break;
    }
    ASSERT_TRUE(out.cleared) << tried;
    EXPECT_TRUE(out.shopRefused) << tried;
    step(2);
    ASSERT_EQ(scene(), "SampleScene");
    // The main scene reloaded the file the run saved: the rewards once, nothing else changed.
    json expected = before;
    expected["梦境副本进入次数"] = 2;
    expected["梦境副本是否通关"] = true;
    expected["潜力丹"] = before["潜力丹"].get<int>() + 60;
    expected["中级潜力丹"] = before["中级潜力丹"].get<int>() + 10;
    expected["高级潜力丹"] = before["高级潜力丹"].get<int>() + 10;
    expected["装备强化石"] = before["装备强化石"].get<int>() + 10;
    for (auto& h : expected["角色"]) h["成长值"] = h["成长值"].get<double>() + 95;
    const json after = record();
    // The main scene's clock marks the player present as time goes by: those times move on their own.
    for (const char* key : {"存档时间", "离线奖励获取时间"}) expected[key] = after[key];
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(after[it.key()], it.value()) << it.key();
}

}  // namespace
