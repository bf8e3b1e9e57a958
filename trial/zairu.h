#pragma once
// The trial's entry panel `ZaiRu`: the roster as rows `ZaiRuJueSe` to choose a party of exactly five
// from, the day's entries and best stage, entering a run and sweeping the day's best stage for one
// entry. Refusals go to the panel's own message line, which clears itself after 100 frames.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Engine;
class Node;
class Scrollbar;
class Text;
}  // namespace plat

namespace game {

class ZaiRu : public plat::Component {
  public:
    static inline ZaiRu* instance = nullptr;
    static constexpr const char* k模板 = "ZaiRu";
    static constexpr const char* k行模板 = "ZaiRuJueSe";
    static constexpr int k可见行数 = 8;  // rows the list shows at once
    // A fingertip and a finger's gap between the rows' 选中 buttons, on a 9:16 phone too.
    static constexpr float k行距 = 150;
    static constexpr float k行高 = 120;

    std::string 载入英雄预制体 = k行模板;
    plat::Ref<plat::Node> 坐标标识;                 // anchor of the first row
    std::vector<plat::Ref<plat::Node>> 预制体数组;  // the rows, in roster order
    std::vector<int> 传入角色;  // chosen roster indexes, in the order chosen: the party order
    plat::Ref<plat::Text> 选中人数文本;
    plat::Ref<plat::Text> 副本进入次数;
    plat::Ref<plat::Text> 今日历战最大通关层数文本;
    plat::Ref<plat::Text> 提示文本;     // the panel's message line
    plat::Ref<plat::Scrollbar> 滑动条;  // 1 is the top of the list
    int 文本消失时间 = 0;               // frames the current message has shown

    // Registers the panel's and the row's templates.
    static void 注册模板(plat::Engine& engine);

    void awake() override;
    void start() override;
    void update(float dt) override;
    void onDestroy() override;

    void 刷新UI();
    void 扫荡副本();
    void 进入副本();
    void 关闭按钮();
    // A message on the panel's line; the line's age goes on from where it was.
    void 提示(const std::string& 文字);

  private:
    static ZaiRu& 创建(plat::Node& parent);
    // Places the rows for the scrollbar's value: whole rows only, the ones outside the list hidden.
    void 排列(float value);
    void 载入下一行();

    plat::Ref<plat::Node> 内容_;
    float 溢出_ = 0;  // how far the rows reach below the list
    bool 载入中_ = false;
    int64_t 载入帧_ = -1;  // the frame the last row was made in
};

class ZaiRuJueSe : public plat::Component {
  public:
    plat::Ref<plat::Text> 角色名文本;
    plat::Ref<plat::Text> 等级文本;
    plat::Ref<plat::Text> 成长值文本;
    plat::Ref<plat::Text> 攻击力文本;
    plat::Ref<plat::Text> 攻击速度文本;
    plat::Ref<plat::Node> 选中按钮;  // its label is the child "Text"
    int 角色下标 = 0;
    plat::Ref<plat::Node> 副本进入界面;  // the entry panel, four levels above the row
    bool 是否选中 = false;

    void start() override;
    void 刷新UI();
    void 选中角色();
};

}  // namespace game
