#pragma once
// The reward panel `功能性提示`: a dialog with a title, a body and three amounts (meat, crystals,
// diamonds), used for the stage-clear message and the reincarnation; its confirm button shows only
// when the dialog asks for a reincarnation.
#include <string>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Node;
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

    // Builds the dialog, hidden, as the last child of `parent` so that it covers the screen.
    static 功能性提示& 创建(plat::Node& parent);

    void 提示(bool 是否, const std::string& 标题, const std::string& 提示文本, const std::string& 兽肉,
              const std::string& 魂晶);
    void 奖励提示(bool 是否, const std::string& 标题, const std::string& 提示文本, const std::string& 兽肉,
                  const std::string& 魂晶, const std::string& 钻石);
    // Shows the dialog (the battle does this before filling it).
    void 显示();
    // The confirm button: the reincarnation, when the stage still allows it (a stage-180 kill may have
    // run one while the dialog was open), then 退出.
    void 轮回();
    // Hides the dialog.
    void 退出();

  private:
    int 原位置_ = -1;
    plat::Ref<plat::Node> 退出按钮_;  // the battle screen's place among its siblings before the dialog showed
};

}  // namespace game
