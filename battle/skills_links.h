#pragma once
// What the skills take from the battle: the seeded generator for chance draws, the boss's hit path for
// damage skills, and the battle-line figures the group skills read from the last bonus refresh.
#include <vector>

namespace plat {
class Random;
}

namespace game::技能联动 {

// The generator of the engine the battle runs in; null while no battle exists (nothing triggers then).
plat::Random* 随机();
// A normal hit of hero i on the boss (crowding reduction, gold, experience, tally), not offline.
void 出伤(int 数组下标, double 伤害);
// Battle-line average growth (rounded), average attack level (integer division), and per skill the
// number of heroes on the line carrying it (at most 5).
double 上阵平均成长值();
int 上阵平均攻击力等级();
const std::vector<int>& 上阵技能数量();

}  // namespace game::技能联动
