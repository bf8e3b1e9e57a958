#pragma once
// The dream fight: a real-time duel between a copy of the dream hero and one generated enemy. Both
// sides attack on their own timers; an attack runs the attacker's on-attack skills, one basic hit and
// the defender's on-hit skills; every second both sides' per-second skills, the hero's per-second
// treasures and poison run.
#include <string>
#include <vector>

#include "battle/hit_reaction.h"
#include "dream/catalogue.h"
#include "platform/component.h"
#include "platform/loop.h"
#include "platform/node.h"
#include "platform/ref.h"

namespace plat {
class Random;
class Slider;
class Scrollbar;
class Text;
class Image;
}  // namespace plat

namespace game {

class ZhanDou : public plat::Component {
  public:
    static inline ZhanDou* instance = nullptr;

    // One side's labels: life, level, attack, defence, speed, heal bonus, poison.
    struct 面板 {
        plat::Ref<plat::Text> 生命;
        plat::Ref<plat::Text> 等级;
        plat::Ref<plat::Text> 攻击力;
        plat::Ref<plat::Text> 防御力;
        plat::Ref<plat::Text> 攻击速度;
        plat::Ref<plat::Text> 治疗加成;
        plat::Ref<plat::Text> 毒层数;
        plat::Ref<plat::Slider> 血条;
        plat::Ref<plat::Slider> 攻击进度;
        plat::Ref<plat::Image> 血条填充;  // what the player sees of each: a bar, never a handle to drag
        plat::Ref<plat::Image> 攻击进度填充;
    };
    面板 角色面板;
    面板 敌人面板;
    plat::Ref<plat::Scrollbar> 成功滑动条;
    副本角色 角色;  // this fight's copy of the dream hero
    副本角色 敌人;
    double 角色速度 = 0;  // attack timers, seconds
    double 敌人速度 = 0;
    plat::Ref<plat::Node> 角色伤害文本父组件;
    plat::Ref<plat::Node> 敌人伤害文本父组件;
    plat::Ref<plat::Node> 战斗失败页面;
    plat::Ref<plat::Node> 战斗成功页面;
    plat::Ref<plat::Image> 敌人图片;
    plat::Ref<plat::Text> 敌人名字文本;
    plat::Ref<plat::Text> 同归于尽提示;
    bool 战斗是否开启 = false;

    // Builds the fight's screen under `root` (its own node "ZhanDou").
    static ZhanDou& 创建(plat::Node& root);

    void awake() override;
    void fixedUpdate() override;
    void onDestroy() override;

    // Sets up and starts a fight against "喽啰", "精英" or "BOSS", for the run's hero and stage.
    void 角色属性初始化(const std::string& 怪物类型);
    // The same with the hero, the enemy kind and the run's counters given.
    void 开始战斗(const 副本角色& 英雄, const std::string& 怪物类型, int 大关卡数, int 总关卡数);
    // Starts a fight between two combatants exactly as given (passive skills and treasures still apply).
    void 开始战斗(const 副本角色& 英雄, const 副本角色& 对手);

    void 角色攻击();
    void 敌人攻击();
    void 攻击类技能(副本角色& 正角色, 副本角色& 反角色);
    void 防御类技能(副本角色& 正角色, 副本角色& 反角色);
    void 被动属性技能(副本角色& 正角色);
    void 每秒类技能(副本角色& 正角色, 副本角色& 反角色);
    void 每秒技能调用();
    void 被动类宝物();
    void 触发一次宝物();
    void 每秒类宝物();
    void 点击攻击宝物();
    void 扣除生命值(副本角色& 攻击角色, 副本角色& 受伤角色, double 伤害量, int 输出方式);
    void 更新UI();
    void 伤害飘字(double 伤害数值, plat::Node* 伤害显示父组件, int 方式);
    void 延时(float 延迟时间);
    void 战斗失败();
    void 战斗失败退出事件();
    // The fight's own clean-up after a win: timers, cards, panels. The victory page's leave runs it.
    void 战斗成功退出事件();

    // The repeating calls of a running fight are stopped.
    bool 计时已停() const { return 每秒计时_ == 0 && 界面计时_ == 0; }

  private:
    飘字道 飘字道_;  // lanes of the floating numbers
    void 停止计时();
    void 治疗(副本角色& X, double v);
    void 刷新面板(const 副本角色& X, 面板& p);
    void 开战();

    plat::TimerId 每秒计时_ = 0;
    plat::TimerId 界面计时_ = 0;
    plat::TimerId 延时计时_ = 0;
};

// An enemy of a kind for big stage B after T nodes entered, as the fight set-up makes it, drawing its
// attack interval and random skills.
副本角色 生成敌人(plat::Random& random, const std::string& 怪物类型, int 大关卡数, int 总关卡数);

// The one-time treasure gains: each owned treasure whose row is still marked applies its gain to the
// run's dream hero and is unmarked. 治疗增幅量 is 300 in a fight and 500 on the victory page; the
// victory page also logs each gain.
void 应用一次宝物(副本角色& 梦境英雄, const std::vector<int>& 宝物, int 治疗增幅量, bool 记录);

// The damage a hit of v does to X: no damage when v is not positive, defence never below 0, and at most
// 90 % of it removed by the damage reduction.
double 实际伤害(const 副本角色& X, double v);

}  // namespace game
