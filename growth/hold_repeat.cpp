#include "growth/hold_repeat.h"

#include "platform/node.h"

namespace game {

namespace {
constexpr float kPerFrame = 0.05f;
constexpr float kRepeatAt = 3.0f;
constexpr float kAfterRepeat = 2.9f;
}  // namespace

持续按钮& 持续按钮::绑定(plat::Node& button, std::function<void()> action) {
    持续按钮& r = button.addComponent<持续按钮>();
    r.升级界面 = std::move(action);
    plat::Pointer& p = button.pointer() ? *button.pointer() : button.addPointer();
    p.onDown([&r] { r.按下(); });
    p.onUp([&r] { r.松开(); });
    return r;
}

void 持续按钮::按下() {
    是否按下 = true;
    计时 = 0;
}

void 持续按钮::松开() {
    是否按下 = false;
    计时 = 0;
}

void 持续按钮::update(float) {
    if (!是否按下) return;
    计时 += kPerFrame;
    if (计时 >= kRepeatAt) {
        if (升级界面) 升级界面();
        计时 = kAfterRepeat;
    }
}

void 持续按钮::onDestroy() {
    // A pointer still held on a destroyed button must not reach this component again.
    是否按下 = false;
}

}  // namespace game
