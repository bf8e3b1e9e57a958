#pragma once
// Hold to repeat: a button that, while the pointer stays down on it, repeats its action. Every frame
// while held the counter grows by 0.05 in single precision; at 3.0 the action runs and the counter goes
// back to 2.9, so the first repeat comes on the 61st frame of holding and then one every second frame.
// The plain tap is the button's own click; this only adds the repeats.
#include <functional>

#include "platform/component.h"

namespace plat {
class Node;
}

namespace game {

class 持续按钮 : public plat::Component {
  public:
    bool 是否按下 = false;
    float 计时 = 0;
    std::function<void()> 升级界面;  // the action of the panel whose button this repeats

    // Gives `button` pointer down and up and this repeater of `action`.
    static 持续按钮& 绑定(plat::Node& button, std::function<void()> action);

    void 按下();
    void 松开();
    void update(float dt) override;
    void onDestroy() override;
};

}  // namespace game
