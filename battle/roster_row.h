#pragma once
// One roster row, `juese0`: the row whose node is named "juese<i>" drives the attacks of the hero at
// roster index i. Every fixed step it shows the hero's figures, advances the hero's attack timer while
// the hero stands on the battle line, and hits the boss when the timer reaches the attack interval.
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "battle/number_cache.h"
#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Button;
class Engine;
class Node;
class Text;
}  // namespace plat

namespace game {

struct 角色;

class juese0 : public plat::Component {
  public:
    // The main screen holds this many rows; a hero whose index has no row never attacks.
    static constexpr int k行数 = 20;

    plat::Ref<plat::Text> 名称;
    plat::Ref<plat::Text> 等级;
    plat::Ref<plat::Text> 攻击力;
    plat::Ref<plat::Text> 攻击速度;
    plat::Ref<plat::Text> 成长值;
    plat::Ref<plat::Text> 上阵;
    plat::Ref<plat::Node> 升级;      // the card itself: opens the upgrade panel
    plat::Ref<plat::Node> 出售按钮;  // hidden while the row has no hero
    plat::Ref<plat::Button> 出售;
    plat::Ref<plat::Button> 上下阵按钮;
    double 速度 = 0;   // seconds counted towards the next attack
    int 当前角色 = 0;  // roster index, from the node's name

    // The row's buttons belong to the roster screens, which fill these with the row's index.
    static inline std::function<void(int 当前角色)> 点击卡片;    // open the upgrade panel
    static inline std::function<void(int 当前角色)> 出售点击;    // dismissal request
    static inline std::function<void(int 当前角色)> 上下阵点击;  // on or off the battle line

    void awake() override;
    void start() override;
    void fixedUpdate() override;

    void dianji();
    void chushou();
    void 上下阵();

    // The attack interval of a hero under the attack-speed bonus: shortened by bonus/200 of itself,
    // never below 0.1 s.
    static double 攻击间隔(const 角色& h);
    // The index a row node's name carries ("juese7" -> 7, "7" -> 7); -1 when it carries none.
    static int 名字下标(const std::string& name);

  private:
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Inlined into the step: it runs for every row on every step.
    [[gnu::always_inline]] inline void 显示(const 角色* h, double 间隔);
    [[gnu::noinline]] void 换角色(bool 有角色);
    [[gnu::noinline]] void 换名字(const 角色& h);
    // Builds the figure texts from 待显示_: at once while the web view watches, else when one is read.
    void 显示数字();
    void 设置过期(bool on);
    // The figures of the last step, as the texts show them once built.
    struct 数字 {
        int 上阵 = 0;
        int 等级 = 0;
        double 攻击力 = 0;
        int 奇物 = 0;
        double 成长值 = 0, 间隔 = 0;
    } 待显示_;
    bool 过期_ = false;  // the texts wait for a read to be built
    // What the texts show now, so they are rebuilt only when a figure changed.
    struct 已显示 {
        bool 有角色 = false;
        int 上阵 = -1;
        bool 画过名字 = false;
        std::optional<std::string> 名字;
        int 等级 = std::numeric_limits<int>::min();
        // NaN compares unequal to everything, so a fresh cache always draws.
        数值文本缓存 攻击力;
        double 成长值 = kNaN, 间隔 = kNaN;
        int 奇物 = -1;
    } 缓存_;
    bool 首次_ = true;
    plat::Engine* 引擎_ = nullptr;  // asked on every step whether the web view watches
};

}  // namespace game
