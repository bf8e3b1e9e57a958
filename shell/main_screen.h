#pragma once
// A first main screen: the background with the boss and a few read-outs of the record, redrawn every
// frame as the game's panels are. The battle and the menus replace and extend it.
#include "platform/component.h"
#include "platform/widgets.h"

namespace game {

class zhujiemian : public plat::Component {
  public:
    plat::Image* BOSS图像 = nullptr;
    plat::Image* BOSS血条 = nullptr;
    plat::Text* 关卡文本 = nullptr;
    plat::Text* 金币文本 = nullptr;
    plat::Text* 钻石文本 = nullptr;
    plat::Text* BOSS血量文本 = nullptr;

    // Builds the screen's widgets under `背景`, the screen's root node.
    static zhujiemian& 创建(plat::Node& 背景);

    void start() override { 刷新UI(); }
    void update(float) override { 刷新UI(); }
    void 刷新UI();
};

}  // namespace game
