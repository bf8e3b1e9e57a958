#pragma once
// Growth items: meat and potential pills raise a hero's growth value and with it the attack it already
// earned, attack pills give free attack levels, and the roster-wide pills raise every hero's growth or
// attack-speed experience. The rules stand apart from the panels; the upgrade panel's own operations
// (shengji::提高成长值 …) and the sheet that holds their buttons are defined in growth_items.cpp.
#include <cstdint>
#include <string>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Node;
class Random;
class Text;
}  // namespace plat

namespace game {

struct 角色;
struct 基础;
class shengji;

// A growth draw: uniform on [0.01, 1] in single precision, cut to two decimals.
double 成长抽取(plat::Random& rnd);
// Growth g for a hero of attack level L: growth + g, attack + L × round(g × L), then + round(g × 1000).
void 增加成长(角色& h, double g);
// The middle and high potential pills: growth + 1 and attack + L × L + 1000; growth + 10 and attack
// + L × 10L + 10000 (in double: a high level would overflow an int).
void 中级潜力丹效果(角色& h);
void 高级潜力丹效果(角色& h);
// An attack pill: one free attack level; the per-currency counters, and so the prices, stay.
void 攻击丹效果(角色& h);
// Every hero of the roster, on the line or not.
void 全体增加成长(基础& r, double 成长值);
void 全体增加攻速经验(基础& r, int 经验);

// Reports through the shared tip line; a scene without one shows nothing.
void 成长提示(const std::string& 文字, float 秒);

// The growth sheet of the upgrade panel: the five items with what each costs and what the player
// holds, their buttons repeating while held. Opened from the panel's tool bar.
class 成长道具 : public plat::Component {
  public:
    plat::Ref<plat::Text> 当前成长值;
    plat::Ref<plat::Text> 当前攻击力;
    plat::Ref<plat::Text> 兽肉数量;
    plat::Ref<plat::Text> 需要的兽肉;
    plat::Ref<plat::Text> 潜力丹;
    plat::Ref<plat::Text> 中级潜力丹;
    plat::Ref<plat::Text> 高级潜力丹;
    plat::Ref<plat::Text> 攻击丹;

    // Adds the sheet (hidden), the tool bar that opens it and the sacrifice panel, and the repeats of the
    // held wind-pill button to the upgrade panel.
    static void 加入(shengji& panel);

    void update(float dt) override;
    void 关闭();
    void 刷新UI();

  private:
    int64_t 上一帧_ = 0;  // the frame of the last update, 0 while closed
};

}  // namespace game
