/*
 * Generates the branching map of one big stage and handles the player's way up it. Building is
 * spread over frames: 初始化 clears the old map, then 推进 makes the columns, numbers the nodes, joins
 * neighbouring columns, deals out the events and sets the pictures, each phase relying on what
 * earlier ones stored. A node holds its position in the map, its event key and its successors. 点击
 * uses these to open the event through FuBen::instance, close the current column and unlock the
 * next nodes.
 */
#include "dream/map.h"

#include <algorithm>
#include <cmath>

#include "dream/events.h"
#include "dream/fight.h"
#include "dream/fuben.h"
#include "dream/screen_util.h"
#include "platform/engine.h"
#include "platform/number_text.h"
#include "platform/random.h"

namespace game {

namespace {

using namespace dream_ui;

constexpr float kColumnSpacing = 300;  // map units between neighbouring columns
constexpr float kMargin = 190;         // content above the boss and below the first node
constexpr float kNodeSize = 150;
constexpr float kNodeHit = 170;  // node rectangle: picture, ring and kind label inside
constexpr float kDotSpacing = 34;
constexpr float kDotClear = 92;  // no dots this close to a node's centre: the line meets the ring

}  // namespace

int 抽取列节点数(plat::Random& random) {
    return random.range(1, 5);
}

// Offsets are measured from the centre line and reach at most 375, so at scale 1 a node 170 wide
// stays inside the 1040-wide content: 520 + 375 + 85 = 980. A count outside 2 to 4 gets one
// centred node.
std::vector<float> 列偏移(int 数量) {
    switch (数量) {
        case 2:
            return {-240, 240};
        case 3:
            return {-375, 0, 375};
        case 4:
            return {-375, -120, 120, 375};
        default:
            return {0};
    }
}

// Pairs are (index in the lower column, index in the upper one). For counts of 1 to 4, every lower
// node has a line out, every upper node has a line in, and no lines cross. A changed table must
// keep this, or a node could become a dead end or unreachable. From 2 to 3, node 0 leads to 0 and
// 1, and node 1 to 1 and 2.
std::vector<std::pair<int, int>> 连线模式(int from, int to) {
    if (from <= 1) {
        std::vector<std::pair<int, int>> all;
        for (int d = 0; d < to; ++d) all.emplace_back(0, d);
        return all;
    }
    if (to <= 1) {
        std::vector<std::pair<int, int>> all;
        for (int c = 0; c < from; ++c) all.emplace_back(c, 0);
        return all;
    }
    if (from == 2) {
        if (to == 2) return {{0, 0}, {1, 1}};
        if (to == 3) return {{0, 0}, {0, 1}, {1, 1}, {1, 2}};
        return {{0, 0}, {0, 1}, {1, 2}, {1, 3}};
    }
    if (from == 3) {
        if (to == 2) return {{0, 0}, {1, 0}, {1, 1}, {2, 1}};
        if (to == 3) return {{0, 0}, {1, 1}, {2, 2}};
        return {{0, 0}, {1, 1}, {1, 2}, {2, 3}};
    }
    if (to == 2) return {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
    if (to == 3) return {{0, 0}, {1, 1}, {2, 1}, {3, 2}};
    return {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
}

// The first column starts with a rest, the last with the boss, and the one before the last is all
// rests. For the nodes between, with both thresholds met, the chances are 1/3 * 1/2 = 1/6 for a
// shop, 2/3 * 1/2 = 1/3 for a random event and 1/2 for a fight. A total of 24 nodes gives n = 20,
// shops = 4 and randoms = 6.
std::vector<std::vector<std::string>> 分配事件(plat::Random& random, const std::vector<int>& 列节点数) {
    int total = 0;
    for (int c : 列节点数) total += c;
    const int n = total - 4;
    const int shops = plat::roundToInt(0.2 * n);
    const int randoms = plat::roundToInt(0.3 * n);
    const int last = int(列节点数.size()) - 1;
    std::vector<std::vector<std::string>> out(列节点数.size());
    for (int i = 0; i <= last; ++i) {
        auto& column = out[size_t(i)];
        for (int j = 0; j < 列节点数[size_t(i)]; ++j) {
            if (i == 0) {
                column.push_back(j == 0 ? k休息事件 : k喽啰事件);
            } else if (i == last) {
                column.push_back(j == 0 ? kboss事件 : k喽啰事件);
            } else if (i == last - 1) {
                column.push_back(k休息事件);
            } else if (random.range(0, 3) == 0 && shops > 0) {
                // In these conditions the draw comes before the threshold test, so a node here
                // uses two draws whatever the thresholds say. Swapping the operands would change
                // the sequence a given random state produces.
                column.push_back(random.range(0, 2) == 0 && shops > 1 ? k商店事件 : k喽啰事件);
            } else {
                column.push_back(random.range(1, 3) == 1 && randoms > 0 ? k随机事件 : k喽啰事件);
            }
        }
    }
    return out;
}

std::string 事件名称(const std::string& key) {
    if (key == k休息事件) return "休息";
    if (key == k随机事件) return "奇遇";
    if (key == k喽啰事件) return "战斗";
    if (key == k商店事件) return "商店";
    if (key == kboss事件) return "首领";
    return "";
}

// ---- Yuan -------------------------------------------------------------------------------------------

Yuan& Yuan::创建(plat::Node& root, float 高度) {
    root.setRect({0, 0, 1080, 高度});
    ui::panel(root, "背景", {0, 0, 1080, 高度}, {22, 18, 46, 255});
    Yuan& y = root.addComponent<Yuan>();
    y.视图高度_ = 高度;
    y.内容高度_ = kMargin * 2 + kColumnSpacing * float(k地图列数 - 1);
    plat::Node& view = ui::box(root, "视图", {0, 0, 1040, 高度});
    y.内容_ = &ui::box(view, "内容", {0, 0, 1040, y.内容高度_});
    // Lines first, so that the nodes draw over them.
    y.总体坐标标识 = &ui::box(*y.内容_, "总体坐标标识", {0, 0, 1040, y.内容高度_});
    y.预制体父组件 = &ui::box(*y.内容_, "预制体父组件", {0, 0, 1040, y.内容高度_});
    plat::Node& bar = ui::panel(root, "滑动条", {1044, 12, 28, 高度 - 24}, {60, 52, 104, 255});
    y.滑动条 = &bar.addScrollbar();
    y.滑动条->setSize(std::min(1.0f, 高度 / y.内容高度_));
    y.滑动条->onChange([&y](float v) { y.滚动(v); });
    y.滚动(0);
    return y;
}

void Yuan::awake() {
    instance = this;
}

void Yuan::onDestroy() {
    if (instance == this) instance = nullptr;
}

void Yuan::start() {
    初始化();
}

void Yuan::update(float) {
    if (阶段_ != 阶段::空闲 && 阶段_ != 阶段::完成) 推进();
}

void Yuan::初始化() {
    for (auto& column : 事件)
        for (plat::Node* n : column.事件) n->destroy();
    事件.clear();
    for (plat::Node* l : 线预制体) l->destroy();
    线预制体.clear();
    if (当前标记_) 当前标记_->destroy();
    当前标记_ = nullptr;
    lineWidth = 20;
    当前关卡 = 1;
    当前小关卡 = 0;
    阶段_ = 阶段::创建;
    序号_ = 0;
    // The first step runs now: columns 0 and 1, then it waits for the next frame. Node 0 of column 0 is
    // made clickable only once the events exist, so the first tap always finds its event and successors.
    推进();
}

// 阶段_ and 序号_ remember where the last call stopped. A return ends this frame's share, while
// continue goes on within the same frame. After columns 0 and 1, which are made together, a call
// handles roughly one column or one pair of columns, and the last step of a phase can run on into
// the next.
void Yuan::推进() {
    for (;;) {
        switch (阶段_) {
            case 阶段::创建: {
                const int i = 序号_++;
                创建列(i);
                if (i == 0) continue;
                if (i < k地图列数 - 1) return;
                阶段_ = 阶段::赋值;
                序号_ = 0;
                continue;
            }
            case 阶段::赋值: {
                const int i = 序号_++;
                for (size_t j = 0; j < 事件[size_t(i)].事件.size(); ++j)
                    if (auto* a = 事件[size_t(i)].事件[j]->getComponent<anniu>()) a->标识 = {i, int(j)};
                if (序号_ == k地图列数) {
                    阶段_ = 阶段::连线;
                    序号_ = 0;
                }
                return;
            }
            case 阶段::连线: {
                const int a = 序号_++;
                auto& from = 事件[size_t(a)].事件;
                auto& to = 事件[size_t(a) + 1].事件;
                for (auto [c, d] : 连线模式(int(from.size()), int(to.size()))) {
                    auto* fa = from[size_t(c)]->getComponent<anniu>();
                    auto* ta = to[size_t(d)]->getComponent<anniu>();
                    开始连线(fa->位置, ta->位置);
                    fa->下个点亮.push_back(to[size_t(d)]);
                }
                if (序号_ < k地图列数 - 1) return;
                // Event assignment, in one step.
                std::vector<int> counts;
                for (auto& column : 事件) counts.push_back(int(column.事件.size()));
                auto keys = 分配事件(engine().random(), counts);
                for (size_t i = 0; i < 事件.size(); ++i)
                    for (size_t j = 0; j < 事件[i].事件.size(); ++j)
                        事件[i].事件[j]->getComponent<anniu>()->触发事件 = keys[i][j];
                if (auto* first = 节点(0, 0)) first->设置可点击(true);
                阶段_ = 阶段::图片;
                序号_ = 0;
                // Going on in the same call gives column 0 its picture in the frame its node
                // becomes clickable.
                continue;
            }
            case 阶段::图片: {
                const int i = 序号_++;
                for (plat::Node* n : 事件[size_t(i)].事件) n->getComponent<anniu>()->刷新图片();
                if (序号_ == k地图列数) {
                    阶段_ = 阶段::完成;
                    // Scrolling waits until the end because 开始连线 puts the bar back to 0 for each
                    // line.
                    滚动到当前();
                }
                return;
            }
            default:
                return;
        }
    }
}

void Yuan::创建列(int i) {
    // The first and last columns have one node each and use no draw; the inner ones get 1 to 4.
    const int count = i == 0 || i == k地图列数 - 1 ? 1 : 抽取列节点数(engine().random());
    事件类 column;
    const std::vector<float> offsets = 列偏移(count);
    for (int j = 0; j < count; ++j) {
        const float x = 屏幕缩放::宽度缩放 * offsets[size_t(j)];
        const float y = 屏幕缩放::高度缩放 * kColumnSpacing * float(i);
        plat::Node& n = 预制体父组件->addChild("anniu" + std::to_string(i) + "_" + std::to_string(j));
        // The picture is the node's first child.
        ui::picture(n, "图片", {(kNodeHit - kNodeSize) / 2, 0, kNodeSize, kNodeSize}, "");
        // As tall as a line at the smallest text size, which a 9:16 phone's canvas does not stretch.
        文本(n, "名称", {-20, kNodeSize - 10, kNodeHit + 40, 46}, "", 28, plat::Align::Center, colour::kText);
        plat::Button& b = n.addButton();
        b.setInteractable(false);  // every node starts not clickable; the path rules rely on it
        anniu& a = n.addComponent<anniu>();
        b.onClick([&a] { a.点击(); });
        a.位置 = {x, y};
        放置(n, x, y);
        column.事件.push_back(&n);
    }
    事件.push_back(std::move(column));
}

void Yuan::放置(plat::Node& n, float x, float y) {
    // Map coordinates grow upwards from the first node; the canvas grows downwards.
    const float cx = 520 + x;
    // With a content height of 3080, a node at map y 300 has its centre at 3080 - 190 - 300 =
    // 2590. The rectangle is centred on the picture, and its extra 36 units lie below it for the
    // label.
    const float cy = 内容高度_ - kMargin - y;
    n.setRect({cx - kNodeHit / 2, cy - kNodeSize / 2, kNodeHit, kNodeSize + 36});
}

void Yuan::开始连线(std::array<float, 2> a, std::array<float, 2> b) {
    plat::Node& line = 总体坐标标识->addChild("线" + std::to_string(线预制体.size()));
    线预制体.push_back(&line);
    if (滑动条) 滑动条->setValue(0);
    // The engine draws no rotated rectangles: a line is a row of round dots of the line's width along
    // the segment, leaving the nodes' rings clear.
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    line.setRect({0, 0, 0, 0});
    if (length <= 2 * kDotClear) return;
    // Nodes 300 apart leave a span of 300 - 184 = 116, so int(116 / 34) + 1 = 4 dots are spread
    // evenly from 92 to 208 along the line. A single dot sits in the middle, which also avoids
    // dividing by dots - 1 = 0.
    const int dots = std::max(1, int((length - 2 * kDotClear) / kDotSpacing) + 1);
    const float span = length - 2 * kDotClear;
    for (int k = 0; k < dots; ++k) {
        const float t = (kDotClear + (dots == 1 ? span / 2 : span * float(k) / float(dots - 1))) / length;
        const float x = 520 + a[0] + dx * t;
        const float y = 内容高度_ - kMargin - (a[1] + dy * t);
        const float s = lineWidth * 0.7f;
        ui::panel(line, "点", {x - s / 2, y - s / 2, s, s}, colour::kLine);
    }
}

void Yuan::标记当前(plat::Node& n) {
    if (当前标记_) 当前标记_->destroy();
    当前标记_ = &文本(n, "当前位置", {-40, -50, kNodeHit + 80, 46}, "当前位置", 28, plat::Align::Center,
                      colour::kGold)
                     .node();
}

anniu* Yuan::节点(int 列, int 下标) const {
    if (列 < 0 || size_t(列) >= 事件.size()) return nullptr;
    const auto& column = 事件[size_t(列)].事件;
    if (下标 < 0 || size_t(下标) >= column.size()) return nullptr;
    return column[size_t(下标)]->getComponent<anniu>();
}

void Yuan::滚动(float value) {
    if (!内容_) return;
    // A value of 0 shows the bottom with the first node, and 1 shows the top with the boss. With
    // an overflow of 1560, 0.25 puts the content at -0.75 * 1560 = -1170.
    const float overflow = std::max(0.0f, 内容高度_ - 视图高度_);
    内容_->setPosition(0, -(1 - value) * overflow);
}

void Yuan::滚动到当前() {
    // The lowest column that holds a clickable node: the place the player goes next.
    int column = 0;
    for (size_t i = 0; i < 事件.size(); ++i) {
        bool any = false;
        for (plat::Node* n : 事件[i].事件)
            if (n->getComponent<anniu>()->可点击()) any = true;
        if (any) {
            column = int(i);
            break;
        }
    }
    const float overflow = std::max(0.0f, 内容高度_ - 视图高度_);
    if (overflow <= 0 || !滑动条) return;
    // That column about a third of the view above its bottom edge.
    const float nodeY = 内容高度_ - kMargin - kColumnSpacing * float(column);
    // For a content of 3080 and a view of 1520, column 4 has nodeY 1690 and top 1690 - 942.4 =
    // 747.6, so the bar goes to about 0.52. Column 0 would ask for 1947.6 and is held at the
    // overflow of 1560, which is bar value 0.
    const float top = std::clamp(nodeY - 视图高度_ * 0.62f, 0.0f, overflow);
    滑动条->setValue(1 - top / overflow);
}

// ---- anniu ------------------------------------------------------------------------------------------

bool anniu::可点击() const {
    plat::Button* b = node().button();
    return b && b->interactable();
}

void anniu::设置可点击(bool on) {
    if (plat::Button* b = node().button()) b->setInteractable(on);
    // A ring marks the nodes the player may enter.
    plat::Node* ring = node().find("光圈");
    // The ring is made on first use and moved to index 0 so that it draws behind the picture. From
    // then on the picture is no longer the first child and has to be found by name.
    if (on && !ring) {
        ring = &ui::panel(node(), "光圈", {0, -8, kNodeHit, kNodeSize + 16}, {255, 214, 90, 110});
        ring->setSiblingIndex(0);
    }
    if (ring) ring->setActive(on);
}

// The sprite name is built from the event key, so this must run after the keys are assigned.
void anniu::刷新图片() {
    if (!node().children().empty()) {
        plat::Node& picture = *node().find("图片");
        picture.image()->setSprite("fuben1/" + 触发事件);
    }
    if (plat::Node* n = node().find("名称")) n->text()->setText(事件名称(触发事件));
}

void anniu::点击() {
    FuBen* run = FuBen::instance;
    if (!run || run->事件触发中 || !可点击()) return;
    // Set before anything opens and left set on return, so a further tap does nothing while it
    // holds.
    run->事件触发中 = true;
    // Counted before the event opens, so a fight started below already finds this node in the
    // totals.
    run->小关卡数 += 1;
    run->总关卡数 += 1;

    if (触发事件 == k休息事件) {
        if (run->休息事件) run->休息事件->setActive(true);
        if (XiuXI::instance) XiuXI::instance->按钮禁用(true);
    } else if (触发事件 == k随机事件) {
        if (run->随机事件) run->随机事件->setActive(true);
        if (SuiJi::instance) SuiJi::instance->随机事件初始化();
    } else if (触发事件 == k喽啰事件 || 触发事件 == kboss事件) {
        if (run->战斗事件) run->战斗事件->setActive(true);
        if (ZhanDou::instance) ZhanDou::instance->角色属性初始化(触发事件 == kboss事件 ? "BOSS" : "喽啰");
    } else if (触发事件 == k商店事件) {
        if (run->商店事件) run->商店事件->setActive(true);
        if (ShanDian* s = ShanDian::instance) {
            s->商店商品载入();
            s->商店神秘大礼包载入();
            s->技能文本刷新();
        }
    }

    // The whole column is closed, the tapped node included, so the player enters one node per
    // column.
    if (Yuan* map = run->地图组件()) {
        if (size_t(标识[0]) < map->事件.size())
            for (plat::Node* n : map->事件[size_t(标识[0])].事件) {
                n->getComponent<anniu>()->设置可点击(false);
                // The nodes passed by fade, so the path taken stands out.
                if (n != &node())
                    if (plat::Node* picture = n->find("图片"))
                        picture->image()->setColor({255, 255, 255, 70});
            }
        map->标记当前(node());
    }
    // Only nodes joined by a line from here open up. The list is empty in the last column, so
    // nothing follows the boss.
    for (plat::Node* n : 下个点亮) n->getComponent<anniu>()->设置可点击(true);
    if (run->地图) run->地图->setActive(false);
}

}  // namespace game
