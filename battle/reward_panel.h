#pragma once
// The reward panel `功能性提示`: a dialog with a title, a body and three amounts (meat, crystals,
// diamonds), used for the stage-clear message and the reincarnation; its confirm button shows only
// when the dialog asks for a reincarnation.
#include <string>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Text;
}  // namespace plat

namespace game {

class 功能性提示 : public plat::Component {
  public:
    plat::Ref<plat::Text> 文本组件;  // body
    plat::Ref<plat::Text> 文本标题;
    plat::Ref<plat::Node> 确定轮回;  // the reincarnation confirm button
    plat::Ref<plat::Text> 兽肉文本;
    plat::Ref<plat::Text> 魂晶文本;
    plat::Ref<plat::Text> 钻石文本;

    // Builds the dialog, hidden, beside the battle screen `画面` under their main background `parent`.
    static 功能性提示& 创建(plat::Node& parent, plat::Node& 画面);

    void 提示(bool 是否, const std::string& 标题, const std::string& 提示文本, const std::string& 兽肉,
              const std::string& 魂晶);
    void 奖励提示(bool 是否, const std::string& 标题, const std::string& 提示文本, const std::string& 兽肉,
                  const std::string& 魂晶, const std::string& 钻石);
    // Shows the dialog above the main background's screens and buttons, below any page or panel
    // that covers them (the battle does this before filling it).
    void 显示();
    // The confirm button: the reincarnation, when the stage still allows it (a stage-180 kill may have
    // run one while the dialog was open), then 退出.
    void 轮回();
    // Hides the dialog.
    void 退出();

  private:
    plat::Ref<plat::Node> 退出按钮_;
    plat::Ref<plat::Node> 画面_;  // the battle screen: what lies above it and covers the screen stays on top
};

}  // namespace game
