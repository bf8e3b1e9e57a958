#pragma once
// The boss's hit reaction: floating damage numbers that rise over the boss and vanish. The component
// also carries the game's number formatter as a static, which every screen calls without an instance.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/node.h"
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
    void fixedUpdate() override;
    void update(float dt) override;
    void onDestroy() override;

    // One floating number for `伤害数值`, placed at random around this node's position: it rises at
    // 速度 units per second and goes 消失时间 seconds after its first run, the next pass after this one.
    void 伤害文本(float 速度, float 消失时间, double 伤害数值);

  private:
    // A number is a node with no component: this one runs them all. They rise by one log of frames
    // rather than each moving on every frame, and a number is placed when its rectangle is read by
    // going through the frames since it was last placed, one subtraction each, as a frame of its own
    // would have made; a client draws the rise from the drift it is given.
    struct 飘字 : plat::RectSource {
        shoushang* 批 = nullptr;
        plat::Ref<plat::Node> 节点;
        float 速度 = 0;
        int64_t 时长 = 0;                // ticks from its first run to its removal
        int64_t 移除于 = INT64_MAX;      // tick of its removal, from its first run
        int64_t 生于步 = 0, 生于帧 = 0;  // the pass it was made in, by the loop's counts
        uint64_t 下一帧 = 0;             // the first of the log's frames it has not risen by yet
        plat::Rect rectNow(const plat::Rect& last) override;
    };
    // Those made in an earlier pass run for the first time now.
    void 开始(int64_t now);
    void 剪短帧长();
    uint64_t 帧号() const { return 首帧_ + 帧长_.size(); }

    飘字道 道_;
    // Every hit makes a number that lives half a second: reusing them spares a node made and destroyed
    // per hit. They wait hidden under a node of their own, out of the layer, up to a few dozen.
    static constexpr size_t k池上限 = 64;
    plat::Ref<plat::Node> 池_;
    std::vector<std::unique_ptr<飘字>> 空闲_;
    std::vector<std::unique_ptr<飘字>> 飘字_;  // rising, in the order they were made
    size_t 未开始_ = 0;                        // the last this many of them have not run yet
    std::vector<float> 帧长_;                  // the frames' seconds, 0 for a frame the layer was hidden
    uint64_t 首帧_ = 0;                        // number of the frame 帧长_[0] is
    int64_t 最早移除_ = INT64_MAX;             // no number goes before this tick
};

// One floating number of the screens that make their own: rises at 速度 units per second and is
// removed 消失时间 seconds after it first runs.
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
