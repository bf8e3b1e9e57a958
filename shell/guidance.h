#pragma once
// What the main screen points out once the tutorial is done: a dot on what the player can afford or
// claim now, and a lock badge with the stage that opens each gated button and tab. The badges only
// point: a tap on a locked button still gets its refusal tip.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"
#include "platform/widgets.h"

namespace plat {
class Node;
}

namespace game {

class 引导标记 : public plat::Component {
  public:
    // Marks on the main background's menu buttons, tabs and roster rows; refreshed twice a second.
    static 引导标记& 创建(plat::Node& 背景);

    void start() override;
    void 刷新();

  private:
    struct 锁 {
        plat::Ref<plat::Node> 徽章;
        int 关卡 = 0;
    };
    std::vector<锁> 锁_;
    plat::Ref<plat::Node> 历战点_, 梦境点_, 礼包点_, 招募点_;
    std::vector<plat::Ref<plat::Node>> 行点_;  // one per roster row, on the row's upgrade card
};

// A red dot on `n` at `at`, hidden; named "红点".
plat::Node& 红点(plat::Node& n, plat::Rect at);

}  // namespace game
