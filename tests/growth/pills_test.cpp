// The pill inventory: its ten counts and their refresh, the four roster-wide pills with their refusals,
// and their buttons repeating while held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/growth/growth_screens_fixture.h"

namespace {

using growthtest::ScreensTest;

// Opens the pill panel on a roster of two heroes, presses its buttons by node path and compares
// the live record, the count texts and the tip line. Tests write stock straight into the record,
// so a count text follows either at the panel's half-second refresh or at once after a button use.
// Stock is shared by the whole record, while a pill's effect lands on each hero in it.
constexpr const char* kPanel = "背景/danyao/面板/";

class PillsTest : public ScreensTest {
  protected:
    // The second hero is off the team and starts with experience 5 and growth 2, so a pill that
    // skipped benched heroes, or overwrote a value instead of adding to it, would fail. He joins
    // before the panel opens; a later push_back could move the heroes and leave references to them
    // dangling.
    void SetUp() override {
        game::角色 other = game::新建主角();
        other.名字 = "甲";
        other.是否上阵 = false;
        other.攻击速度经验 = 5;
        other.成长值 = 2;
        rec().角色.push_back(other);
        step();
        click("背景/显示丹药");
        ASSERT_NE(node("背景/danyao"), nullptr);
    }
    std::string count(int cell, const char* name) {
        return text(std::string(kPanel) + "格" + std::to_string(cell) + "/" + name);
    }
    // The row of a roster-wide button is unrelated to the inventory cell: row 0 uses the pill
    // counted in cell 6.
    void use(int row, const char* op) {
        click(std::string(kPanel) + "全体" + std::to_string(row) + "/" + op);
    }
};

TEST_F(PillsTest, ShowsTheTenCountsAndRefreshesEveryHalfSecond) {
    const char* names[] = {"潜力丹", "中级潜力丹", "高级潜力丹", "超级潜力丹", "顶级潜力丹",
                           "疾风丹", "中级疾风丹", "高级疾风丹", "技能丹",     "攻击丹"};
    // Same order as names, so one index stands for cell, label and field. The pointers aim into
    // the live record and hold while that object is not replaced.
    int* fields[] = {&rec().潜力丹,     &rec().中级潜力丹, &rec().高级潜力丹, &rec().超级潜力丹,
                     &rec().顶级潜力丹, &rec().疾风丹,     &rec().中级疾风丹, &rec().高级疾风丹,
                     &rec().技能丹,     &rec().攻击丹};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(count(i, names[i]), "0") << names[i];
    // Ten different values, 10 to 19, so two swapped cells cannot pass.
    for (int i = 0; i < 10; ++i) *fields[i] = 10 + i;
    step(24);  // 0.48 s
    EXPECT_EQ(count(0, "潜力丹"), "0") << "not before the half second";
    step(2);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(count(i, names[i]), std::to_string(10 + i)) << names[i];
    // Two open buttons make one panel.
    click("背景/显示丹药");
    int panels = 0;
    for (auto& ch : bg->children()) panels += ch->name() == "danyao" && !ch->destroyed();
    EXPECT_EQ(panels, 1);
    click(std::string(kPanel) + "退出按钮");
    step();
    EXPECT_EQ(node("背景/danyao"), nullptr);
}

TEST_F(PillsTest, EachPillActsOnTheWholeRoster) {
    struct Case {
        int row;
        const char* op;
        int* stock;
        int cell;
        const char* cellName;
        int expAdded;
        double growthAdded;
        const char* tip;
    } cases[] = {
        {0, "使用中级疾风丹", &rec().中级疾风丹, 6, "中级疾风丹", 100, 0,
         "中级疾风丹使用成功！全体获得100攻速经验!"},
        {1, "使用高级疾风丹", &rec().高级疾风丹, 7, "高级疾风丹", 1000, 0,
         "高级疾风丹使用成功！全体获得1000攻速经验!"},
        {2, "使用超级潜力丹", &rec().超级潜力丹, 3, "超级潜力丹", 0, 50,
         "超级潜力丹使用成功！全体获得50成长值!"},
        {3, "使用顶级潜力丹", &rec().顶级潜力丹, 4, "顶级潜力丹", 0, 100,
         "顶级潜力丹使用成功！全体获得100成长值!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        *c.stock = 2;
        // Taken afresh for each case because effects add up: hero 1's speed experience goes 5,
        // 105, 1105 over the first two cases.
        std::vector<int> exp;
        std::vector<double> growth, attack;
        for (const game::角色& h : rec().角色) {
            exp.push_back(h.攻击速度经验);
            growth.push_back(h.成长值);
            attack.push_back(h.攻击力);
        }
        use(c.row, c.op);
        EXPECT_EQ(*c.stock, 1);
        EXPECT_EQ(count(c.cell, c.cellName), "1") << "the counts refresh at once";
        EXPECT_EQ(tip(), c.tip);
        for (size_t i = 0; i < rec().角色.size(); ++i) {
            EXPECT_EQ(rec().角色[i].攻击速度经验, exp[i] + c.expAdded) << i;
            EXPECT_EQ(rec().角色[i].成长值, growth[i] + c.growthAdded) << i;
            EXPECT_EQ(rec().角色[i].攻击力, attack[i]) << "growth pills leave attack alone";
        }
    }
}

TEST_F(PillsTest, RefusalsShowTheirTipAndChangeNothing) {
    struct Case {
        int row;
        const char* op;
        const char* tip;
    } cases[] = {
        {0, "使用中级疾风丹", "中级疾风丹不足，使用失败！(炼丹获得)"},
        {1, "使用高级疾风丹", "高级疾风丹不足，使用失败！(炼丹获得)"},
        {2, "使用超级潜力丹", "超级潜力丹不足，使用失败！(炼丹获得)"},
        {3, "使用顶级潜力丹", "顶级潜力丹不足，使用失败！(炼丹获得)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        // A new game holds none of these pills, so the refusals need no preparation.
        const std::string before = json();
        use(c.row, c.op);
        EXPECT_EQ(tip(), c.tip);
        EXPECT_EQ(json(), before);
    }
}

TEST_F(PillsTest, HeldWindPillRepeatsAndRefreshesTheCount) {
    rec().中级疾风丹 = 4;
    plat::Node* button = node(std::string(kPanel) + "全体0/使用中级疾风丹");
    button->pointer()->press();
    std::vector<int> uses;
    for (int f = 1; f <= 70; ++f) {
        const int before = rec().中级疾风丹;
        oneFrame();
        if (rec().中级疾风丹 != before) uses.push_back(f);
    }
    button->pointer()->release();
    // The next repeat falls on frame 69 of the 70, finds no stock and leaves the refusal as the
    // last tip.
    EXPECT_EQ(uses, (std::vector<int>{61, 63, 65, 67}));
    EXPECT_EQ(count(6, "中级疾风丹"), "0");
    EXPECT_EQ(tip(), "中级疾风丹不足，使用失败！(炼丹获得)") << "then the refusal repeats";
    EXPECT_EQ(rec().角色[1].攻击速度经验, 5 + 400);
}

}  // namespace
