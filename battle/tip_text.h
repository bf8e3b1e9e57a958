#pragma once
// The shared one-line tip through which every screen reports results and refusals. It sits on the
// node "文本提示文本" with a text widget; a new tip starts at font size 30, grows to 40 over ten fixed
// steps, and its text is emptied once its time has run out (the node itself stays visible).
#include <string>

#include "battle/number_format.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/widgets.h"

namespace game {

class TXTwenben : public plat::Component {
  public:
    static TXTwenben* instance;  // the live tip line, null while none exists

    plat::Ref<plat::Text> 文本;
    float 时间 = 0;      // how long the current tip stays, seconds
    float 消失时间 = 0;  // how long it has been shown, seconds
    std::string 测试;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onDestroy() override;

    // Shows a tip for 显示时间 seconds and makes the tip node visible.
    void 提示文本(const std::string& 文字, float 显示时间);
    // Shows a tip for one second, leaving the node's visibility as it is.
    void 提示文本1(const std::string& 文字);

    static double 限制小数点(double v) { return game::限制小数点(v); }
    static double 四舍五入(double 数值, int 保留小数位) { return game::四舍五入(数值, 保留小数位); }
    static double 限制小数点五位(double v) { return game::限制小数点五位(v); }

  private:
    void show(const std::string& 文字);
    void showPendingTip();
};

}  // namespace game
