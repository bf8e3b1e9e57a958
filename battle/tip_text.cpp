#include "battle/tip_text.h"

#include "platform/node.h"
#include "state/savs.h"

namespace game {

namespace {
constexpr int kStartSize = 30;
constexpr int kFullSize = 40;
constexpr float kStep = 0.02f;  // the fixed step, counted in single precision as the rules do
constexpr float kLoadTipSeconds = 3;
}  // namespace

TXTwenben* TXTwenben::instance = nullptr;

void TXTwenben::awake() {
    instance = this;
    文本 = node().text();
    if (!文本) 文本 = &node().addText();
    showPendingTip();
}

void TXTwenben::start() {
    showPendingTip();
}

void TXTwenben::showPendingTip() {
    // The save component cannot show its own tip when it had to start over; it leaves it here. Looked
    // at on creation too, since a hidden tip node does not start until something shows it.
    if (!savs::待显示提示.empty()) {
        提示文本(savs::待显示提示, kLoadTipSeconds);
        savs::待显示提示.clear();
    }
}

void TXTwenben::onDestroy() {
    // A reloaded scene makes a new tip line; nobody may reach the old one meanwhile.
    if (instance == this) instance = nullptr;
}

void TXTwenben::show(const std::string& 文字) {
    文本->setText(文字);
    文本->setFontSize(kStartSize);
    消失时间 = 0;
}

void TXTwenben::提示文本(const std::string& 文字, float 显示时间) {
    node().setActive(true);
    show(文字);
    时间 = 显示时间;
}

void TXTwenben::提示文本1(const std::string& 文字) {
    show(文字);
    时间 = 1;
}

void TXTwenben::fixedUpdate() {
    if (文本->fontSize() < kFullSize) 文本->setFontSize(文本->fontSize() + 1);
    if (时间 > 消失时间) 消失时间 += kStep;
    if (时间 <= 消失时间) 文本->setText({});
}

}  // namespace game
