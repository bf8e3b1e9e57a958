#pragma once
// The main background, parent of the battle, the menu and every panel. It keeps a few read-outs of the
// record for scripts that read them through the screen; the battle shows the same to the player, so
// they stay out of sight and refresh once a second.
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/widgets.h"

namespace game {

class zhujiemian : public plat::Component {
  public:
    plat::Ref<plat::Image> BOSS图像;
    plat::Ref<plat::Image> BOSS血条;
    plat::Ref<plat::Text> 关卡文本;
    plat::Ref<plat::Text> 金币文本;
    plat::Ref<plat::Text> 钻石文本;
    plat::Ref<plat::Text> BOSS血量文本;

    // Builds the screen's widgets under `背景`, the screen's root node.
    static zhujiemian& 创建(plat::Node& 背景);

    void start() override;
    void 刷新UI();
};

}  // namespace game
