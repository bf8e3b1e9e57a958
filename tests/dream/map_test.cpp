// The dream map: its shape, connections and events under many seeds, one map built by the map
// component and checked exactly, and walking it node by node.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dream_fixture.h"
#include "platform/random.h"

namespace {

using namespace dreamtest;

struct 地图 {
    std::vector<int> counts;
    std::vector<std::vector<std::pair<int, int>>> links;  // per column pair a → a + 1
    std::vector<std::vector<std::string>> events;
};

地图 生成(uint64_t seed) {
    plat::Random random(seed);
    地图 m;
    for (int i = 0; i < game::k地图列数; ++i)
        m.counts.push_back(i == 0 || i == game::k地图列数 - 1 ? 1 : game::抽取列节点数(random));
    for (int a = 0; a + 1 < game::k地图列数; ++a)
        m.links.push_back(game::连线模式(m.counts[size_t(a)], m.counts[size_t(a) + 1]));
    m.events = game::分配事件(random, m.counts);
    return m;
}

TEST(DreamMapGeneration, ShapeConnectionsAndEventsUnderAThousandSeeds) {
    std::map<std::string, int> kinds;
    for (uint64_t seed = 1; seed <= 1000; ++seed) {
        const 地图 m = 生成(seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_EQ(m.counts.size(), 16u);
        int total = 0;
        for (size_t i = 0; i < m.counts.size(); ++i) {
            const int c = m.counts[i];
            total += c;
            if (i == 0 || i == 15)
                ASSERT_EQ(c, 1);
            else
                ASSERT_TRUE(c >= 1 && c <= 4);
        }
        ASSERT_TRUE(total >= 16 && total <= 58);

        for (size_t a = 0; a < m.links.size(); ++a) {
            const auto& links = m.links[a];
            std::set<int> from, to;
            for (auto [c, d] : links) {
                ASSERT_TRUE(c >= 0 && c < m.counts[a] && d >= 0 && d < m.counts[a + 1]);
                from.insert(c);
                to.insert(d);
            }
            // Every node leads on, and every node of the next column is reached.
            ASSERT_EQ(int(from.size()), m.counts[a]);
            ASSERT_EQ(int(to.size()), m.counts[a + 1]);
            // No two lines cross: a node further right never links further left.
            for (auto [c1, d1] : links)
                for (auto [c2, d2] : links) {
                    if (c1 < c2) {
                        ASSERT_LE(d1, d2) << c1 << "->" << d1 << " and " << c2 << "->" << d2;
                    }
                }
        }
        // Every node of every column before the last reaches the boss.
        std::vector<std::set<int>> reaches(16);
        reaches[15] = {0};
        for (int a = 14; a >= 0; --a)
            for (auto [c, d] : m.links[size_t(a)])
                if (reaches[size_t(a) + 1].count(d)) reaches[size_t(a)].insert(c);
        for (int a = 0; a < 15; ++a) ASSERT_EQ(int(reaches[size_t(a)].size()), m.counts[size_t(a)]) << a;

        ASSERT_EQ(m.events[0], std::vector<std::string>{"休息事件"});
        ASSERT_EQ(m.events[15], std::vector<std::string>{"boss事件"});
        for (const auto& e : m.events[14]) ASSERT_EQ(e, "休息事件");
        for (size_t i = 1; i < 14; ++i)
            for (const auto& e : m.events[i]) {
                ASSERT_TRUE(e == "商店事件" || e == "随机事件" || e == "喽啰事件") << e;
                ++kinds[e];
            }
    }
    // A middle node is a shop one time in six, a random event one in three, a minion fight one in two.
    const double n = kinds["商店事件"] + kinds["随机事件"] + kinds["喽啰事件"];
    EXPECT_NEAR(kinds["商店事件"] / n, 1.0 / 6, 0.02);
    EXPECT_NEAR(kinds["随机事件"] / n, 1.0 / 3, 0.02);
    EXPECT_NEAR(kinds["喽啰事件"] / n, 1.0 / 2, 0.02);
}

TEST(DreamMapGeneration, ConnectionPatterns) {
    using L = std::vector<std::pair<int, int>>;
    EXPECT_EQ(game::连线模式(1, 3), (L{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(game::连线模式(4, 1), (L{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    // Three to two: the middle node links to both, the outer ones straight up.
    EXPECT_EQ(game::连线模式(3, 2), (L{{0, 0}, {1, 0}, {1, 1}, {2, 1}}));
    EXPECT_EQ(game::连线模式(2, 4), (L{{0, 0}, {0, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(game::连线模式(4, 3), (L{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));
    EXPECT_EQ(game::列偏移(4), (std::vector<float>{-375, -120, 120, 375}));
}

class DreamMap : public DreamTest {
  protected:
    // Column sizes, events and each node's successors as the component built them.
    std::vector<std::string> 列(int i) {
        std::vector<std::string> out;
        for (plat::Node* n : 地图().事件[size_t(i)].事件)
            out.push_back(n->getComponent<game::anniu>()->触发事件);
        return out;
    }
};

TEST_F(DreamMap, OneSeededMapExactly) {
    开始(424242);
    进入();
    const game::Yuan& y = 地图();
    std::vector<int> counts;
    std::string events;
    for (size_t i = 0; i < y.事件.size(); ++i) {
        counts.push_back(int(y.事件[i].事件.size()));
        for (const auto& e : 列(int(i))) events += e.substr(0, 3);
        events += "|";
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 4, 1, 3, 2, 3, 4, 3, 4, 2, 2, 3, 4, 4, 1, 1}));
    // The first character of each node's event, column by column.
    EXPECT_EQ(events,
              "休|喽商喽商|随|喽商喽|随喽|商商喽|喽喽喽喽|随喽随|随喽喽随|随喽|喽随|商随喽|喽喽商随|喽商随随|"
              "休|bos|");
    // Labels, successors and lines follow the columns.
    size_t lines = 0;
    for (size_t i = 0; i + 1 < y.事件.size(); ++i) {
        const auto pattern = game::连线模式(counts[i], counts[i + 1]);
        lines += pattern.size();
        for (size_t j = 0; j < y.事件[i].事件.size(); ++j) {
            auto* a = y.事件[i].事件[j]->getComponent<game::anniu>();
            EXPECT_EQ(a->标识, (std::array<int, 2>{int(i), int(j)}));
            std::vector<plat::Ref<plat::Node>> expected;
            for (auto [c, d] : pattern)
                if (c == int(j)) expected.push_back(y.事件[i + 1].事件[size_t(d)]);
            EXPECT_EQ(a->下个点亮, expected);
        }
    }
    EXPECT_EQ(y.线预制体.size(), lines);
    EXPECT_EQ(node(节点(2, 0) + "/图片")->image()->sprite(), "fuben1/" + 列(2)[0]);
}

TEST_F(DreamMap, TheFirstNodeOpensOnlyOnceItsEventsExist) {
    plat::Node* run = engine->instantiate("梦境副本", *engine->find("背景"));
    game::预制体::注册("梦境副本", run);
    bool sawClickableWithoutEvent = false;
    for (int i = 0; i < 200 && !地图().已完成(); ++i) {
        if (game::anniu* first = 地图().节点(0, 0))
            if (first->可点击() && (first->触发事件.empty() || first->下个点亮.empty()))
                sawClickableWithoutEvent = true;
        step();
    }
    EXPECT_FALSE(sawClickableWithoutEvent);
    EXPECT_TRUE(地图().节点(0, 0)->可点击());
    EXPECT_EQ(地图().事件.size(), 16u);
}

TEST_F(DreamMap, WalkingTheMapNodeByNode) {
    game::FuBen& f = 进入();
    // Only the first node is open; every other node starts closed.
    for (size_t i = 0; i < 地图().事件.size(); ++i)
        for (size_t j = 0; j < 地图().事件[i].事件.size(); ++j)
            EXPECT_EQ(地图().节点(int(i), int(j))->可点击(), i == 0) << i << "," << j;
    ASSERT_TRUE(点击(节点(0, 0)));
    EXPECT_TRUE(f.事件触发中);
    EXPECT_EQ(f.小关卡数, 1);
    EXPECT_EQ(f.总关卡数, 1);  // a rest node counts too
    EXPECT_FALSE(显示("背景/FuBen/地图"));
    EXPECT_TRUE(显示("背景/FuBen/休息事件/XiuXI"));
    // A tap while an event is open changes nothing, not even the counters.
    地图().节点(1, 0)->点击();
    EXPECT_EQ(f.总关卡数, 1);
    EXPECT_EQ(f.小关卡数, 1);
    ASSERT_TRUE(点击("背景/FuBen/休息事件/XiuXI/退出事件"));
    EXPECT_FALSE(f.事件触发中);
    EXPECT_TRUE(显示("背景/FuBen/地图"));
    // The successors of the node entered last are open, nothing else.
    EXPECT_FALSE(地图().节点(0, 0)->可点击());
    for (plat::Node* n : 地图().节点(0, 0)->下个点亮) EXPECT_TRUE(n->getComponent<game::anniu>()->可点击());
    EXPECT_FALSE(地图().节点(2, 0)->可点击());
    EXPECT_NE(node(节点(0, 0) + "/当前位置"), nullptr);
}

TEST_F(DreamMap, RebuildingDestroysTheOldMapFirst) {
    进入();
    std::vector<plat::Node*> old;
    for (auto& column : 地图().事件) old.insert(old.end(), column.事件.begin(), column.事件.end());
    const size_t oldLines = 地图().线预制体.size();
    ASSERT_GT(oldLines, 0u);
    地图().初始化();
    for (plat::Node* n : old) EXPECT_TRUE(n->destroyed());
    等地图();
    size_t nodes = 0;
    for (const auto& c : node("背景/FuBen/地图/Yuan/视图/内容/预制体父组件")->children())
        nodes += !c->destroyed();
    size_t count = 0;
    for (auto& column : 地图().事件) count += column.事件.size();
    EXPECT_EQ(nodes, count);
    EXPECT_EQ(node("背景/FuBen/地图/Yuan/视图/内容/总体坐标标识")->children().size(), 地图().线预制体.size());
}

}  // namespace
