#pragma once
// The boss's hit reaction: floating damage numbers that rise over the boss and vanish. The component
// also carries the game's number formatter as a static, which every screen calls without an instance.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Node;
}

namespace game {

// Consecutive floating numbers take turns over five lanes of their band, in the order 0, 2, 4, 1, 3
// from the top, so that a fast run of hits spreads out instead of stacking on one line.
class 飘字道 {
  public:
    // The y of the next number in the band [中 - 半高, 中 + 半高].
    float 下一个(float 中, float 半高) {
        const int lane = (次_++ * 2) % 5;
        return 中 - 半高 + 半高 * 0.5f * float(lane);
    }

  private:
    int 次_ = 0;
};

class shoushang : public plat::Component {
  public:
    static inline shoushang* instance = nullptr;

    plat::Ref<plat::Node> 角色受伤;        // the boss picture; a hit raises its animation flag
    std::string 伤害显示预制体;            // template name of one floating number
    plat::Ref<plat::Node> 伤害显示父组件;  // where created numbers go; same origin as this node's parent

    // The myriad-unit formatter (number_format.h), usable without an instance.
    static std::string 数值转换(double coin, int fixNum);

    void awake() override;
    void onDestroy() override;

    // One floating number for `伤害数值`, placed at random around this node's position.
    void 伤害文本(float 速度, float 消失时间, double 伤害数值);
    // A number that has gone: kept hidden for the next hit instead of made anew, up to a few dozen.
    void 回收(plat::Node& number);

  private:
    飘字道 道_;
    // Every hit makes a number that lives half a second: reusing them spares a node and a component
    // made and destroyed per hit. They wait hidden under a node of their own, out of the layer.
    static constexpr size_t k池上限 = 64;
    plat::Ref<plat::Node> 池_;
    std::vector<plat::Ref<plat::Node>> 空闲_;
};

// One floating number: rises at 速度 units per second and is removed 消失时间 seconds after it first runs.
class TxTshanghaixianshi : public plat::Component {
  public:
    float 速度 = 0;
    float 消失时间 = 0;

    void start() override;
    void update(float dt) override;

  private:
    int64_t 移除于_ = 0;  // loop tick of its removal
};

}  // namespace game
