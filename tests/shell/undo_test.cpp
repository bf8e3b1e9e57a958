// The undo on the tip line after a dismissal (or a recruit let go from its card), in the real main scene:
// within ten seconds of game time it puts the hero back at its index and takes the refund back, leaving
// the record as it was; after them, after a later dismissal, after a spent refund or after a restart it
// puts nothing back.
#include <string>

#include "shell_fixture.h"

namespace shelltest {
namespace {

constexpr const char* kUndo = "文本提示文本/撤销";
constexpr const char* kConfirm = "背景/chushouyongbing/面板/确定出售";

std::string card(int i) {
    return "背景/zhandou/角色列表/juese" + std::to_string(i) + "/出售按钮";
}

class Undo : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        skipTutorial();
        if (shown("背景/离线奖励")) click("背景/离线奖励/面板/关闭按钮");
        // Three heroes behind the main one. 乙 refunds 4 meat (growth 35) and (16 - 10) / 2 + (13 - 10) / 2
        // = 4 skill pills at best stage 10; each has levels and equipment of its own to come back with.
        json main = record()["角色"][0];
        json list = json::array({main});
        const char* names[] = {"甲", "乙", "丙"};
        for (int k = 0; k < 3; ++k) {
            json h = main;
            h["名字"] = names[k];
            h["是否上阵"] = false;
            h["成长值"] = 35.0 + k;
            h["等级"] = 7 + k;
            h["技能一等级"] = 16;
            h["技能二等级"] = 13;
            h["技能三等级"] = 2;
            list.push_back(h);
        }
        set("角色", list);
        set("通关最大关卡数", 10);
        set("兽肉", 100);
        set("技能丹", 5);
        step();  // the rows show their heroes and their buttons are bound
    }
    void dismiss(int i) {
        press(card(i));
        press(kConfirm);
    }
    bool offered() { return shown(kUndo); }
    std::string lead() { return record()["角色"][0]["名字"]; }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        const json r = record();
        for (const json& h : r["角色"]) out.push_back(h["名字"]);
        return out;
    }
};

TEST_F(Undo, DismissalUndoneAtOnceLeavesTheRecordAsItWas) {
    const std::string before = recordText();
    dismiss(2);
    ASSERT_EQ(names(), (std::vector<std::string>{lead(), "甲", "丙"}));
    EXPECT_EQ(record()["兽肉"], 104.0);
    EXPECT_EQ(record()["技能丹"], 9);
    EXPECT_EQ(tip(), "出售成功");
    ASSERT_TRUE(offered());
    EXPECT_EQ(text(std::string(kUndo) + "/文本"), "撤销");

    press(kUndo);
    EXPECT_EQ(recordText(), before) << "hero 乙 back at index 2 with its levels, the refund taken back";
    EXPECT_EQ(tip(), "撤销成功");
    EXPECT_FALSE(offered());
    EXPECT_FALSE(send({{"op", "click"}, {"path", kUndo}})["ok"]) << "one undo only";
}

TEST_F(Undo, OfferedForTenSecondsOfGameTime) {
    struct Case {
        int steps;  // fixed steps of 0.02 s between the dismissal and the press
        bool undoes;
    };
    for (const Case c : {Case{499, true}, Case{500, false}}) {
        SCOPED_TRACE(c.steps);
        const json heroes = record()["角色"];
        dismiss(1);
        step(c.steps);
        const json at = record();
        EXPECT_EQ(offered(), c.undoes);
        EXPECT_EQ(send({{"op", "click"}, {"path", kUndo}})["ok"], c.undoes);
        const json after = record();
        if (c.undoes) {
            // The main hero at the front has fought on; those behind it are as they were.
            json back = after["角色"], was = heroes;
            back.erase(0);
            was.erase(0);
            EXPECT_EQ(back, was);
            // The battle may have paid meat meanwhile; only the refund goes back.
            EXPECT_EQ(after["兽肉"], at["兽肉"].get<double>() - 4);
            EXPECT_EQ(after["技能丹"], at["技能丹"].get<int>() - 4);
        } else {
            EXPECT_EQ(after, at);
            EXPECT_EQ(names().size(), 3u);
        }
    }
}

TEST_F(Undo, OnlyTheLastDismissalComesBack) {
    dismiss(1);  // 甲
    dismiss(1);  // 乙, which moved up
    press(kUndo);
    EXPECT_EQ(names(), (std::vector<std::string>{lead(), "乙", "丙"}));
    EXPECT_EQ(record()["兽肉"], 104.0) << "甲's refund stays paid";
    EXPECT_FALSE(offered());
}

TEST_F(Undo, ASpentRefundIsRefusedAndTheOfferStands) {
    dismiss(2);
    set("兽肉", 3);  // less than the 4 refunded
    const std::string spent = recordText();
    press(kUndo);
    EXPECT_EQ(tip(), "返还的兽肉或技能丹已经用掉，无法撤销！");
    EXPECT_EQ(recordText(), spent);
    EXPECT_TRUE(offered());
    set("兽肉", 50);
    press(kUndo);
    EXPECT_EQ(names().size(), 4u);
    EXPECT_EQ(record()["兽肉"], 46.0);
}

TEST_F(Undo, ARecruitLetGoFromItsCardComesBack) {
    tab("英雄按钮");
    click("背景/yongbing/面板/英雄");
    click("背景/yongbing/购买提示/面板/确定购买");
    ASSERT_EQ(names().size(), 5u);
    const std::string before = recordText();
    press("背景/yongbingxianshi/面板/出售");
    ASSERT_EQ(names().size(), 4u);
    press(kUndo);
    EXPECT_EQ(recordText(), before) << "the recruit back at the end of the roster, its meat taken back";
}

TEST_F(Undo, NothingOfTheOfferOutlivesTheGame) {
    dismiss(2);
    const std::string dismissed = recordText();
    restart();
    EXPECT_FALSE(offered());
    EXPECT_FALSE(send({{"op", "click"}, {"path", kUndo}})["ok"]);
    EXPECT_EQ(names(), (std::vector<std::string>{lead(), "甲", "丙"}));
    // The save holds nothing of the offer: the record is the one the dismissal left.
    json now = record(), then = json::parse(dismissed);
    EXPECT_EQ(now["角色"], then["角色"]);
    EXPECT_EQ(now["兽肉"], then["兽肉"]);
}

}  // namespace
}  // namespace shelltest
