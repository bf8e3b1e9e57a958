#pragma once
// The dream map: 16 columns of event nodes drawn bottom to top, joined by lines between neighbouring
// columns. The hero starts at the single node of the first column and may only enter a node that a
// line joins to the node entered last; the last column holds the boss. The build is spread over
// frames: nodes, labels, connections, events, pictures.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"

namespace plat {
class Random;
class Scrollbar;
}  // namespace plat

namespace game {

inline constexpr int k地图列数 = 16;

// The screen-scale factors node placement multiplies by; the dream screens are laid out on the design
// canvas itself.
struct 屏幕缩放 {
    static constexpr float 宽度缩放 = 1.0f;
    static constexpr float 高度缩放 = 1.0f;
};

// Event keys of the map nodes.
inline constexpr const char* k休息事件 = "休息事件";
inline constexpr const char* k随机事件 = "随机事件";
inline constexpr const char* k喽啰事件 = "喽啰事件";
inline constexpr const char* k商店事件 = "商店事件";
inline constexpr const char* kboss事件 = "boss事件";

// How many nodes a middle column gets: a uniform draw in [1, 5).
int 抽取列节点数(plat::Random& random);
// Horizontal offsets of a column's nodes, left to right.
std::vector<float> 列偏移(int 数量);
// The fixed connection pattern between neighbouring columns of `from` and `to` nodes: pairs
// (index in column a, index in column a + 1) in the order they are drawn.
std::vector<std::pair<int, int>> 连线模式(int from, int to);
// Event keys for every node of a map with these column sizes, drawing as the event assignment does.
std::vector<std::vector<std::string>> 分配事件(plat::Random& random, const std::vector<int>& 列节点数);

class anniu;

struct 事件类 {
    std::vector<plat::Ref<plat::Node>> 事件;  // the column's nodes, left to right
};

class Yuan : public plat::Component {
  public:
    static inline Yuan* instance = nullptr;

    plat::Ref<plat::Node> 总体坐标标识;  // final parent of the lines
    plat::Ref<plat::Node> 预制体父组件;  // container of the nodes
    plat::Ref<plat::Scrollbar> 滑动条;
    float lineWidth = 20;
    std::vector<事件类> 事件;
    std::vector<plat::Ref<plat::Node>> 线预制体;
    int 当前关卡 = 1;
    int 当前小关卡 = 0;

    // Builds the map's screen: `root` is the map's own node "Yuan", `高度` the height of its view.
    static Yuan& 创建(plat::Node& root, float 高度);

    void awake() override;
    void start() override;
    void update(float dt) override;
    void onDestroy() override;

    // Destroys the old map and starts building a new one.
    void 初始化();
    // Draws one line between two node positions (map coordinates: x across, y up from the first node).
    void 开始连线(std::array<float, 2> a, std::array<float, 2> b);
    // True once the whole map, events and pictures included, has been built.
    bool 已完成() const { return 阶段_ == 阶段::完成; }
    // Scrolls so that the node entered last and its successors are in view.
    void 滚动到当前();
    anniu* 节点(int 列, int 下标) const;
    // Marks the node entered last.
    void 标记当前(plat::Node& n);

  private:
    enum class 阶段 { 空闲, 创建, 赋值, 连线, 图片, 完成 };
    void 推进();
    void 创建列(int i);
    void 放置(plat::Node& n, float x, float y);
    void 滚动(float value);

    阶段 阶段_ = 阶段::空闲;
    int 序号_ = 0;
    float 内容高度_ = 0;
    float 视图高度_ = 0;
    plat::Ref<plat::Node> 内容_;
    plat::Ref<plat::Node> 当前标记_;
};

class anniu : public plat::Component {
  public:
    std::array<int, 2> 标识{0, 0};  // column index, index within the column
    std::string 触发事件;
    std::vector<plat::Ref<plat::Node>> 下个点亮;  // nodes of the next column this node unlocks
    std::array<float, 2> 位置{0, 0};              // map coordinates of the node's centre

    void 点击();
    bool 可点击() const;
    void 设置可点击(bool on);
    // Sets the node's picture and kind label from its event key.
    void 刷新图片();
};

// The short name a node shows under its picture.
std::string 事件名称(const std::string& key);

}  // namespace game
