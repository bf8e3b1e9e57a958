// A long scripted session over the roster and growth screens in the real game, then a quit: the game
// started again on the same data directory holds the same record, field by field.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/game_process.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

class Session {
  public:
    explicit Session(const std::string& dir) : game(apptest::headlessArgs(dir)) {}
    json ok(const json& req) {
        json reply = game.request(req);
        EXPECT_EQ(reply["ok"], true) << req.dump() << " → " << reply.dump();
        return reply;
    }
    void step(int n) { ok({{"op", "step"}, {"n", n}}); }
    void click(const std::string& path) { ok({{"op", "click"}, {"path", path}}); }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    std::string record() { return ok({{"op", "record"}})["record"].get<std::string>(); }

    apptest::GameProcess game;
};

TEST(SessionRoundTrip, RosterAndGrowthSessionReloadsFieldByField) {
    if (!std::filesystem::exists(IDLE_GAME_BIN)) GTEST_SKIP() << "idle-game is not built";
    apptest::TempDir dir;
    std::string saved;
    {
        Session s(dir.path);
        s.step(1);
        s.set("兽肉", 100000.0);
        s.set("金币", 1e7);
        s.set("通关最大关卡数", 20);
        for (const char* f : {"潜力丹", "中级潜力丹", "高级潜力丹", "攻击丹", "疾风丹", "中级疾风丹",
                              "高级疾风丹", "超级潜力丹", "顶级潜力丹"})
            s.set(f, 5);

        // Recruit four at rising levels; keep three, let one go from its card.
        s.ok({{"op", "toggle"}, {"path", "背景/底部按钮/英雄按钮"}, {"on", true}});
        for (int i = 0; i < 4; ++i) {
            s.click("背景/yongbing/面板/增加招募等级");
            s.click("背景/yongbing/面板/英雄");
            s.click("背景/yongbing/购买提示/面板/确定购买");
            s.click(i == 2 ? "背景/yongbingxianshi/面板/出售" : "背景/yongbingxianshi/面板/退出");
            s.step(1);
        }
        s.click("背景/yongbing/面板/关闭");
        s.step(1);  // the tab bar hands back to the battle

        // Line moves, a dismissal, growth items held and tapped, a lock and a rename.
        s.click("背景/zhandou/角色列表/juese3/上下阵按钮");
        s.click("背景/zhandou/角色列表/juese2/上下阵按钮");
        s.step(1);
        s.click("背景/zhandou/角色列表/juese2/出售按钮");
        s.click("背景/chushouyongbing/面板/确定出售");
        s.step(1);
        s.click("背景/zhandou/角色列表/juese1/升级");
        s.click("背景/shengji/打开成长道具");
        for (const char* b : {"道具0/提高成长值", "道具1/潜力丹提高成长值", "道具2/使用中级潜力丹",
                              "道具3/使用高级潜力丹", "道具4/使用攻击丹"})
            s.click(std::string("背景/shengji/成长道具/面板/") + b);
        s.ok({{"op", "press"}, {"path", "背景/shengji/成长道具/面板/道具0/提高成长值"}});
        s.step(70);
        s.ok({{"op", "release"}, {"path", "背景/shengji/成长道具/面板/道具0/提高成长值"}});
        s.click("背景/shengji/成长道具/面板/关闭");
        s.click("背景/shengji/面板/锁定");
        s.click("背景/shengji/打开祭献经验");
        s.click("背景/shengji/祭献经验/面板/祭献全部经验");
        s.click("背景/shengji/祭献经验/面板/退出");
        s.click("背景/shengji/面板/dianji");

        // Pills for everyone, then spirit arrays of three grades.
        s.click("背景/载入丹药界面");
        for (const char* b :
             {"全体0/使用中级疾风丹", "全体1/使用高级疾风丹", "全体2/使用超级潜力丹", "全体3/使用顶级潜力丹"})
            s.click(std::string("背景/danyao/面板/") + b);
        s.click("背景/danyao/面板/退出按钮");
        s.ok({{"op", "toggle"}, {"path", "背景/底部按钮/灵气按钮"}, {"on", true}});
        s.click("背景/混沌之气/页面/面板/详情/一键升级");
        s.step(200);
        for (const char* g : {"品阶1", "品阶2"}) {
            s.ok({{"op", "toggle"}, {"path", std::string("背景/混沌之气/页面/面板/") + g}, {"on", true}});
            s.click("背景/混沌之气/页面/面板/详情/一键升级");
        }
        s.click("背景/混沌之气/页面/面板/关闭");
        s.step(500);

        saved = s.record();
        s.game.request({{"op", "quit"}});
        EXPECT_EQ(s.game.wait(), 0) << s.game.errorText();
    }
    Session again(dir.path);
    const std::string loaded = again.record();
    const ordered_json a = ordered_json::parse(saved), b = ordered_json::parse(loaded);
    ASSERT_EQ(a.size(), b.size());
    for (auto it = a.begin(); it != a.end(); ++it) {
        ASSERT_TRUE(b.contains(it.key())) << it.key();
        EXPECT_EQ(it.value(), b[it.key()]) << it.key();
    }
    EXPECT_EQ(loaded, saved) << "and as text";
    // The session did what it set out to do.
    const ordered_json heroes = b["角色"];
    EXPECT_EQ(heroes.size(), 3u);
    EXPECT_GT(b["凡品聚灵阵等级"].get<int>(), 0);
    EXPECT_GT(b["灵品聚灵阵等级"].get<int>(), 0);
    EXPECT_EQ(b["潜力丹"], 4);
    again.game.request({{"op", "quit"}});
    again.game.wait();
}

}  // namespace
