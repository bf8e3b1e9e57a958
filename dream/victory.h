#pragma once
// The dream victory page: soul power for the win, a treasure after a boss, a level-up, and a row of
// random skill cards to pick from. After the boss of the last big stage it also pays the dungeon's
// clear rewards into the game state and saves.
#include <string>
#include <vector>

#include "dream/catalogue.h"
#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"

namespace plat {
class Button;
class Scrollbar;
class Text;
}  // namespace plat

namespace game {

struct 基础;

class ZhanDouChengGong : public plat::Component {
  public:
    static inline ZhanDouChengGong* instance = nullptr;

    plat::Ref<plat::Text> 宝物名称;
    plat::Ref<plat::Text> 宝物说明;
    plat::Ref<plat::Text> 技能选择次数文本;
    plat::Ref<plat::Text> 战斗成功升级文本;
    plat::Ref<plat::Text> 战斗成功文本;
    plat::Ref<plat::Text> 提示文本;
    副本角色 角色;  // the fight's hero copy
    副本角色 敌人;
    plat::Ref<plat::Node> 坐标标识;  // anchor and parent of the cards
    std::vector<plat::Ref<plat::Node>> 预制体数组;
    int 技能的选择次数 = 0;
    std::string 敌人的名字;
    double 获得魂力 = 0;  // S of the last win, unrounded

    // Builds the page under `root` (its own node "ZhanDouChengGong"); `滑动条` gets the card list's bar.
    static ZhanDouChengGong& 创建(plat::Node& root, plat::Ref<plat::Scrollbar>& 滑动条);

    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

    void 战斗成功载入(const std::string& 敌人名字, const 副本角色& 传入角色);
    void 战斗成功退出事件();
    void 触发一次宝物();
    bool 存档();
    // True once every card of the win has been dealt.
    bool 发牌完成() const { return 待发牌_ < 0; }

  private:
    void 发一张牌();
    void 结算();
    void 滚动(float value);

    int 待发牌_ = -1;  // next card index while dealing, -1 when done
    plat::Ref<plat::Node> 列表内容_;
    float 列表高度_ = 0;
};

class ZhandouJiNeng : public plat::Component {
  public:
    int 技能类型 = 0;
    int 技能下标 = 0;
    plat::Ref<plat::Text> 技能名文本;
    plat::Ref<plat::Text> 技能说明文本;
    plat::Ref<plat::Button> 选择按钮;
    bool 是否选择 = false;

    void start() override { 载入技能预制体(); }
    void 载入技能预制体();
    void 选择技能();
};

// The dungeon's clear rewards by the best stage reached (M): the table the clear and the sweep pay.
void 发放通关奖励(基础& r);

}  // namespace game
