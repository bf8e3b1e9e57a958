#pragma once
// The alchemy page `炼丹`: choose one of the nine recipes, brew once or on and on, and buy alchemy levels
// with proficiency and diamonds. A brew fills the bar a fixed amount every step; the costs are paid only
// when the bar is full, so closing the page mid-brew loses nothing. Created on demand, closed by
// destroying itself.
#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Engine;
class Image;
class Node;
class Text;
}  // namespace plat

namespace game {

class 炼丹 : public plat::Component {
  public:
    static inline constexpr const char* k模板 = "炼丹";
    static inline constexpr int k持续炼制次数 = 999999;

    // Page state, lost when the page closes.
    int 当前选中丹方 = 1;  // 1..9
    bool 是否炼制 = false;
    int 炼制次数 = 0;    // brews still to run
    float 炼制进度 = 0;  // 0 .. just above 1
    float 炼制速度 = 0;  // progress per fixed step
    int 需要清源之气 = 0;
    int 炼制成功率 = 0;  // percent

    plat::Ref<plat::Text> 清源之气文本;
    plat::Ref<plat::Text> 丹方文本;
    plat::Ref<plat::Text> 描述文本;
    plat::Ref<plat::Text> 材料文本;
    plat::Ref<plat::Text> 数量文本;
    plat::Ref<plat::Text> 钻石文本;
    plat::Ref<plat::Text> 成功率文本;
    plat::Ref<plat::Text> 等级文本;
    plat::Ref<plat::Image> 进度条;

    // Builds the page under `parent`; its root node is named "炼丹".
    static 炼丹& 创建(plat::Node& parent);
    // Registers the page's template under k模板.
    static void 注册模板(plat::Engine& engine);

    void start() override;
    void fixedUpdate() override;

    void 炼丹初始化();
    void 更新UI();
    void 左边();
    void 右边();
    void 炼丹一次();
    void 持续炼制();
    void 提升炼丹等级();
    void 关闭页面();

  private:
    void 开始炼制(int 次数);
    void 显示清源之气();
    void 停止炼制();
};

}  // namespace game
