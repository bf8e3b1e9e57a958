#pragma once
// The pill inventory `danyao`: the ten pill counts, and the four pills that act on the whole roster
// (middle and high wind pills, super and top potential pills), their buttons repeating while held.
// Created on demand; it refreshes its counts every 0.5 s and at once after every use.
#include <array>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Engine;
class Node;
class Text;
}  // namespace plat

namespace game {

class danyao : public plat::Component {
  public:
    static constexpr const char* k模板 = "danyao";

    plat::Ref<plat::Text> 潜力丹;
    plat::Ref<plat::Text> 中级潜力丹;
    plat::Ref<plat::Text> 高级潜力丹;
    plat::Ref<plat::Text> 超级潜力丹;
    plat::Ref<plat::Text> 顶级潜力丹;
    plat::Ref<plat::Text> 疾风丹;
    plat::Ref<plat::Text> 中级疾风丹;
    plat::Ref<plat::Text> 高级疾风丹;
    plat::Ref<plat::Text> 技能丹;
    plat::Ref<plat::Text> 攻击丹;

    static danyao& 创建(plat::Node& parent);
    static void 注册模板(plat::Engine& engine);

    void start() override;

    void UI刷新();
    void 使用中级疾风丹();
    void 使用高级疾风丹();
    void 使用超级潜力丹();
    void 使用顶级潜力丹();
    void 退出按钮();

  private:
    plat::TimerId 刷新计时_ = 0;
};

}  // namespace game
