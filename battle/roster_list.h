#pragma once
// The list of roster rows on the battle screen, a page of four at a time. Rows off the page stay
// active (they drive their heroes' attacks) but are moved off the canvas, transparent and untouchable.
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Node;
class Scrollbar;
class Text;
}  // namespace plat

namespace game {

class 角色列表 : public plat::Component {
  public:
    static constexpr int k每页 = 4;
    // Rows a fingertip tall with a finger's gap between them, below the title line's page buttons, on
    // a 9:16 phone too, where a fingertip is about 127 units and the gap 23.
    static constexpr float k行高 = 118;
    static constexpr float k行距 = 150;
    static constexpr float k首行 = 147;

    std::vector<plat::Ref<plat::Node>> 行;  // juese0 … juese19, in index order
    plat::Ref<plat::Text> 页码;
    // The pages as a scroll view: a swipe up the rows moves this bar, and a page's worth of swipe turns
    // the page. 1 is the first page.
    plat::Ref<plat::Scrollbar> 翻页条;
    int 当前页 = 0;

    void start() override;
    void fixedUpdate() override;

    void 上一页();
    void 下一页();
    // Pages that hold at least one hero (at least one page).
    int 页数() const;

  private:
    void 排列();
    void 同步翻页条();
    int 已排列页_ = -1;
    int 已排列页数_ = -1;
    bool 同步中_ = false;
};

}  // namespace game
