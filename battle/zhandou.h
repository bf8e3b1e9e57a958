#pragma once
// The idle boss battle: one boss at a time, hit by every hero on the battle line on its own timer (the
// roster rows, roster_row.h) and by the player's taps. Bosskouxue is the single entry for damage to the
// boss: it pays gold, feeds attack-speed experience and the damage tally, and on a kill pays meat,
// crystals and essence, advances the stage, drops stage-bound materials and makes the next boss.
#include <functional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"
#include "state/registries.h"

namespace plat {
class Image;
class Node;
class Slider;
class Text;
}  // namespace plat

namespace game {

class 功能性提示;
struct 基础;

class zhandou : public plat::Component {
  public:
    static inline zhandou* instance = nullptr;
    // Seconds counted since the damage tally was cleared: +0.5 per bonus refresh; the divisor of the
    // damage-per-second panel.
    static inline float 每秒伤害 = 0;
    // Bosses beaten since this battle began; what an absence beat is the difference across it.
    int 击杀次数 = 0;

    // Battle read-outs, filled by the bonus refresh.
    plat::Ref<plat::Text> jinbibiaoqian;
    plat::Ref<plat::Text> guankabiaoqian;
    plat::Ref<plat::Text> 金币减免文本;
    plat::Ref<plat::Text> 伤害减免文本;
    plat::Ref<plat::Text> 钻石显示文本;
    plat::Ref<plat::Text> BOSS减伤文本;
    plat::Ref<plat::Text> BOSS易伤文本;
    plat::Ref<plat::Text> 血量显示;
    plat::Ref<plat::Text> 血条显示;
    plat::Ref<plat::Image> BOSS图像;
    plat::Ref<plat::Slider> 血量百分比;
    plat::Ref<plat::Image> 血条;  // what the player sees of the health bar: a fill of the same share
    // One row per hero name; emptied by the damage-per-second panel.
    std::vector<game::伤害计算> 伤害计算;
    plat::Ref<plat::Node> 轮回按钮;             // shown while the stage allows a reincarnation by hand
    plat::Ref<功能性提示> 轮回界面;             // the reward panel: stage clear and reincarnation
    std::string 剑击嗖的声音 = "sound/剑击嗖";  // one-shot effect of every tap
    float 点击间隔 = 0;                         // seconds since the last tap, counted in single precision
    plat::Ref<plat::Node> 角色受伤;             // the boss picture; its animation flag plays the hit

    // Filled by the reincarnation code: the reincarnation button's tap, which opens the confirmation.
    static inline std::function<void()> 轮回点击;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onDestroy() override;

    // One hit of `kouxue` on behalf of the hero at roster index `数组下标` (-1: a hit of nobody);
    // `是否离线` for the offline simulation, which skips the crowding reduction.
    void Bosskouxue(int 数组下标, double kouxue, bool 是否离线);
    // A tap on the boss with the main hero's attack, at most one per 0.1 s.
    void dianji();
    // Stage-bound drops for the new stage, then the stage-clear panel. 关卡数量 is not used.
    void 掉落结算(int 获得的兽肉, int 获得的魂晶, int 获得的钻石, int 关卡数量);
    // The boss of the current stage: full health by the stage formula and a random picture.
    void shuaxingboss();
    // The half-second refresh: read-outs, reincarnation button, crowding reduction, automatic speed
    // levels and wind pills.
    void 加成计算();
    // One pill for every hero in the roster: +1000 (high) or +100 (middle) attack-speed experience. They
    // do not check the stock.
    void 使用高级疾风丹();
    void 使用中级疾风丹();
    // The reincarnation (by hand after the confirmation, or at the stage-180 kill): the record's reset,
    // the reward panel filled (not shown) and the stage-1 boss.
    void 轮回();
    static std::string 阿拉伯转汉字(int n);

    // Hit damage for a hero of attack `攻击力` with the given factor (tap or auto-attack bonus): the
    // flat bonus, the first curio, the damage bonus and the boss's resistance, rounded half to even.
    static double 命中伤害(const 基础& r, double 攻击力, double 类型加成);

    // Boss health of a stage: round(1.5^(stage-1) * 100000 * stage).
    static double BOSS血量(int 关卡);

    // Builds the battle screen under `parent` (the main background): read-outs, the boss and its tap
    // target, health bar, the roster rows, the damage-per-second panel's button and the reward panel.
    static zhandou& 创建(plat::Node& parent);

  private:
    void 击杀(基础& r);
    void 显示读数(const 基础& r);
};

}  // namespace game
