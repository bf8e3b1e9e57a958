#pragma once
// The trial battle `LiZhan`: a party of five copied heroes against one boss per stage and a stage
// clock. A kill pays clear qi and maybe a skill pill into the record, then one of three run bonuses is
// chosen before the next stage; the run ends when a clock runs out or at stage 180. The run's pools,
// boss and party live in the 历战副本 registry; the panel is a copy of the template "LiZhan" under the
// main background.
#include <array>
#include <string>
#include <vector>

#include "battle/hit_reaction.h"
#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Engine;
class Image;
class Node;
class Slider;
class Text;
}  // namespace plat

namespace game {

struct 角色;

class LiZhan : public plat::Component {
  public:
    static inline LiZhan* instance = nullptr;
    static constexpr const char* k模板 = "LiZhan";
    static constexpr const char* k伤害文本模板 = "历战伤害数字";

    std::vector<int> 传入角色下标;  // roster indexes of the party, in order
    // The run's bonuses, copied at the start from 全局属性加成; rewards raise the first two damage ones.
    double 攻击力加成 = 0;
    double 伤害加成 = 0;
    double 攻击伤害加成 = 0;
    double 点击伤害加成 = 0;  // shown only
    double 攻击速度加成 = 0;
    double 灵气获得加成 = 0;    // shown only
    std::vector<int> 奖励选项;  // the three reward ids on offer
    int 当前关卡 = 1;
    double BOSS剩余时间 = 0;
    double BOSS突破时间 = 0;
    int 清源之气掉落数量 = 0;
    int 技能丹掉落概率 = 0;  // percent
    int 清源之气累计掉落数量 = 0;
    int 技能丹累计掉落 = 0;
    bool 是否战斗 = false;
    bool 开始计时 = false;

    // Widgets.
    plat::Ref<plat::Image> BOSS图像;
    plat::Ref<plat::Node> 角色受伤;  // the boss picture; its animation flag plays the hit
    std::array<plat::Ref<plat::Node>, 5> 角色组件{};
    plat::Ref<plat::Node> 角色属性组件;
    plat::Ref<plat::Node> 奖励组件;
    plat::Ref<plat::Node> 结束组件;
    std::string 伤害文本预制体 = k伤害文本模板;
    plat::Ref<plat::Node> BOSS图片组件;  // anchor of the floating numbers
    plat::Ref<plat::Slider> 血量百分比;
    plat::Ref<plat::Image> 血条;                          // the drawn share of the health bar
    std::array<plat::Ref<plat::Text>, 6> 混沌之气文本{};  // 凡品 … 混沌, in grade order
    plat::Ref<plat::Text> 攻击力加成文本;
    plat::Ref<plat::Text> 伤害加成文本;
    plat::Ref<plat::Text> 攻击伤害加成文本;
    plat::Ref<plat::Text> 点击伤害加成文本;
    plat::Ref<plat::Text> 灵气获得加成文本;
    plat::Ref<plat::Text> 攻击速度加成文本;
    plat::Ref<plat::Text> BOSS血量文本;
    plat::Ref<plat::Text> BOSS易伤层数文本;
    plat::Ref<plat::Text> BOSS剩余时间文本;
    plat::Ref<plat::Text> 清源之气掉落数量文本;
    plat::Ref<plat::Text> 清源之气累计掉落数量文本;
    plat::Ref<plat::Text> 技能丹掉落概率文本;
    plat::Ref<plat::Text> 技能丹累计掉落文本;
    plat::Ref<plat::Text> BOSS时间限制文本;
    plat::Ref<plat::Text> 当前关卡文本;
    plat::Ref<plat::Text> 暂停开始文本;
    plat::Ref<plat::Text> 战斗结束累计获得文本;
    std::array<plat::Ref<plat::Text>, 3> 奖励按钮文本{};

    // Registers the panel's template and the template of its floating numbers.
    static void 注册模板(plat::Engine& engine);

    void awake() override;
    void fixedUpdate() override;
    void onDestroy() override;

    // Starts a run with five roster indexes.
    void 初始化(const std::vector<int>& 传入角色);
    // Starts the hero timers and the stage clock, replacing any that run.
    void 开始战斗();
    // The pause button: stops a running fight or starts a stopped one; ignored while a reward is being
    // chosen or the run has ended.
    void 停止战斗();
    void 角色一();
    void 角色二();
    void 角色三();
    void 角色四();
    void 角色五();
    // One attack of party hero k.
    void 攻击(int 角色下标);
    // One hit on the boss (the index is not used).
    void 扣血(int 角色下标, double 伤害);
    // A floating number under `伤害显示父组件`: mode 0 red "-", mode 1 green "+".
    void 伤害飘字(double 伤害数值, plat::Node* 伤害显示父组件, int 方式);
    // One trigger chance of one carried skill of party hero 数组下标, then its effect.
    void 技能触发(int 数组下标, int 技能编号, double 伤害, int 技能等级);
    // The boss of 当前关卡: both health values and a random picture, then a redraw.
    void 刷新BOSS血量();
    void 更新UI();
    // Draws ids from [min, max) into 奖励选项 until it holds 随机数量 distinct ids.
    void 刷新奖励数据(int min, int max, int 随机数量);
    void 刷新奖励文本();
    static std::string 奖励文本返回(int 奖励ID);
    // A reward button (1, 2, 3): applies that offer, then the next stage starts.
    void 奖励获得(int 按钮选项);
    void 结束界面();
    void 退出副本();
    void 显示角色属性();
    void 关闭角色属性();

    // The run has ended (the end panel shows).
    bool 已结束() const { return 已结束_; }

    // Skill handlers: party index, skill level, the handler's own catalogue number (damage skills also
    // the hit).
    void 天命之人(int k, int L, int id);
    void 愈战愈强(int k, int L, int id);
    void 致命一击(int k, double d, int L, int id);
    void 附加伤害(int k, double d, int L, int id);
    void 愈战愈勇(int k, int L, int id);
    void 凡级之力(int k, int L, int id);
    void 灵级之力(int k, int L, int id);
    void 圣级之力(int k, int L, int id);
    void 仙级之力(int k, int L, int id);
    void 神级之力(int k, int L, int id);
    void 混沌之力(int k, int L, int id);
    void 凡级聚灵(int k, int L, int id);
    void 灵级聚灵(int k, int L, int id);
    void 圣级聚灵(int k, int L, int id);
    void 仙级聚灵(int k, int L, int id);
    void 神级聚灵(int k, int L, int id);
    void 混沌聚灵(int k, int L, int id);
    void 笨鸟先飞(int k, int L, int id);
    void 集训(int k, int L, int id);
    void 训练(int k, int L, int id);
    void 天选之人(int k, int L, int id);
    void 脆弱(int k, int L, int id);
    void 伤害波动(int k, double d, int L, int id);
    void 苦命的人(int k, int L, int id);
    void 薄弱(int k, int L, int id);
    void 财迷(int k, int L, int id);
    void 易伤加深(int k, int L, int id);
    void 易伤巩固(int k, int L, int id);
    void 清源聚气(int k, int L, int id);
    void 易伤巩固聚(int k, int L, int id);
    void 易伤加深聚(int k, int L, int id);
    void 薄弱聚(int k, int L, int id);
    void 脆弱聚(int k, int L, int id);
    void 天选之人聚(int k, int L, int id);
    void 愈战愈强聚(int k, int L, int id);
    void 集训聚(int k, int L, int id);
    void 训练聚(int k, int L, int id);

  private:
    飘字道 飘字道_;  // lanes of the floating numbers
    // Builds the panel's widgets under `root` (the template's node) and binds them.
    static LiZhan& 创建(plat::Node& parent);
    void 技能效果(int 技能编号, int k, double d, int L);
    void 混沌之力伤害(int k, int L, int id, int 品级, double 倍数);
    void 停止计时器();
    角色* 队员(int k);

    bool 已结束_ = false;
};

}  // namespace game
