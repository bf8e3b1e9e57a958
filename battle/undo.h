#pragma once
// The one undo the tip line offers. A dismissal or a sale leaves the button "撤销" beside the tip for
// ten seconds of game time; pressing it puts back what that action took and takes back what it paid.
// Only the last such action can be undone, and the offer lives in memory only: it ends with the game,
// a new record (a load, a download) or a new scene.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/loop.h"
#include "state/record.h"

namespace plat {
class Node;
}

namespace game {

// A stock an action paid into: its value before and after. Taking it back restores the exact old value
// while nothing else has moved the stock since, else subtracts what was paid.
template <typename T>
struct 退款 {
    T 原值{};
    T 后值{};
    bool 够(T 现值) const { return 现值 == 后值 || 现值 >= 后值 - 原值; }
    void 退回(T& 现值) const { 现值 = 现值 == 后值 ? 原值 : T(现值 - (后值 - 原值)); }
};

class chexiao : public plat::Component {
  public:
    static inline chexiao* instance = nullptr;
    static constexpr int64_t k时限 = 10 * plat::Loop::kTicksPerSecond;

    // Puts back what the action took, on the record it was made on; returns the refusal tip (and
    // changes nothing), or empty once it is undone.
    using 还原 = std::function<std::string(基础&)>;

    // The button "撤销" under the tip line, hidden until something can be undone.
    static chexiao& 创建(plat::Node& tipLine);
    // Offers the undo of the action just made, in place of any earlier one.
    static void 提供(还原 fn);
    // Whether an offer stands (shown and within its time).
    static bool 可撤销();

    void 撤销();

    void awake() override;
    void fixedUpdate() override;
    void onDestroy() override;

  private:
    bool 有效() const;
    void 结束();

    还原 还原_;
    std::weak_ptr<基础> 记录_;
    int64_t 截止_ = 0;  // loop tick at which the offer ends
};

}  // namespace game
