#pragma once
// The dream entry panel: today's entries and whether the dungeon was cleared, the way into a run (in
// the main scene or as the scene "FuBen1"), the sweep of a cleared dungeon, and the ad that clears it.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"

namespace plat {
class Scrollbar;
class Text;
class Toggle;
}  // namespace plat

namespace game {

class FuBenZaiRu : public plat::Component {
  public:
    plat::Ref<plat::Scrollbar> 滑动条;
    plat::Ref<plat::Toggle> 卡死选中;  // on: the run plays as the separate scene
    plat::Ref<plat::Text> 文本提示;
    plat::Ref<plat::Text> 当前通关最大关卡文本;
    plat::Ref<plat::Text> 梦境副本进入次数;
    plat::Ref<plat::Text> 梦境副本是否通关;
    // Carried by the panel, filled by no rule.
    std::string 载入英雄预制体;
    plat::Ref<plat::Node> 坐标标识;
    plat::Ref<plat::Node> 预制体父组件;
    std::vector<plat::Ref<plat::Node>> 预制体数组;

    // The ad kind waiting for its reward: 7 while the dungeon-pass ad plays, 0 for none.
    static inline int 广告ID = 0;

    static FuBenZaiRu& 创建(plat::Node& root);

    void start() override;

    void 刷新UI();
    void 文本内容提示(const std::string& text);
    void 进入副本();
    void 扫荡副本();
    void 看广告过关();
    bool 存档();
    void 关闭页面();

  private:
    void 关闭自身();
};

}  // namespace game
