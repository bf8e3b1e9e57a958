#pragma once
// Chaos qi in six grades and their spirit arrays (聚灵阵): each array's level sets how much of its grade
// flows in on a fixed timer while the main scene runs. The page `混沌之气` shows the six amounts, lets the
// player select a grade and buy array levels one at a time or as many as affordable. The first grade's
// arrays cost gold; every higher grade's cost gold and chaos qi of the grade below.
#include <array>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Image;
class Node;
class Text;
class Toggle;
}  // namespace plat

namespace game {

struct 基础;

struct 聚灵阵品阶 {
    const char* 气名;     // the grade's chaos qi
    const char* 阵名;     // its spirit array
    int 周期;             // seconds between inflows
    double 金币基数;      // G
    double 混沌之气基数;  // Q, paid from the grade below; 0 for the first grade
};

inline constexpr int k品阶数 = 6;
inline constexpr std::array<聚灵阵品阶, k品阶数> k聚灵阵{{
    {"凡品混沌之气", "凡品聚灵阵", 3, 600, 0},
    {"灵品混沌之气", "灵品聚灵阵", 4, 1200, 5},
    {"圣品混沌之气", "圣品聚灵阵", 7, 3000, 10},
    {"仙品混沌之气", "仙品聚灵阵", 8, 8000, 20},
    {"神品混沌之气", "神品聚灵阵", 11, 24000, 40},
    {"混沌之气", "混沌聚灵阵", 12, 70000, 70},
}};

// The amount and the array level of grade k (0..5) in the record.
double& 混沌之气数量(基础& r, int k);
int& 聚灵阵等级(基础& r, int k);

// Inflow per timer tick at level L: 2L + 2L × bonus.
double 聚灵阵产出(int L, double 灵气获得加成);
// Prices of the next level at level L: round(1.07^L × G) gold; round(1.05^L × Q) qi of the grade below
// (0 for the first grade). Halves to even.
double 聚灵阵金币价格(int k, int L);
double 聚灵阵混沌之气价格(int k, int L);
// Buys as many levels of grade k as gold and the grade below allow, recomputing both prices after each
// level; returns the levels bought.
int 一键升级聚灵阵(基础& r, int k);

class 混沌之气 : public plat::Component {
  public:
    static inline 混沌之气* instance = nullptr;

    // Prices of the selected grade's next level, as of the last 混沌之气文本显示.
    double 升级需要金币 = 0;
    double 升级需要混沌之气 = 0;

    plat::Ref<plat::Node> 页面;  // the page itself; the component's node stays active for its timers
    std::array<plat::Ref<plat::Toggle>, k品阶数> 品阶{};
    std::array<plat::Ref<plat::Text>, k品阶数> 数量{};
    plat::Ref<plat::Text> 描述;
    plat::Ref<plat::Text> 聚灵阵等级文本;
    plat::Ref<plat::Text> 金币价格;
    plat::Ref<plat::Text> 混沌之气价格;
    plat::Ref<plat::Image> 混沌之气图像;
    std::array<plat::Ref<plat::Image>, k品阶数> 小装饰{};
    std::array<plat::Ref<plat::Image>, k品阶数> 大装饰{};
    // Looked up when the page first runs.
    plat::Ref<plat::Text> 升级按钮文本;
    plat::Ref<plat::Node> 混沌之气价格图标;

    // Builds the page (hidden) under `parent`; its root node, named "混沌之气", stays active.
    static 混沌之气& 创建(plat::Node& parent);

    void awake() override;
    void start() override;
    void onDestroy() override;

    void 显示();
    void 关闭();

    void 凡品混沌之气增加();
    void 灵品混沌之气增加();
    void 圣品混沌之气增加();
    void 仙品混沌之气增加();
    void 神品混沌之气增加();
    void 混沌混沌之气增加();
    void UI显示();
    void 混沌之气文本显示();
    void 升级();
    void 一键升级();

    // The first grade whose toggle is on, or -1.
    int 选中品阶() const;

  private:
    void 增加(int k);
    void 选择(int k, bool on);
};

}  // namespace game
