#pragma once
// The trial's arithmetic, apart from its screens: boss health per stage, the party's attack interval,
// the sweep's pill share, the stage clock and the reward offers' texts. Each keeps the precision the
// game's rules give it (single precision where they say so), since the exact results are behaviour.
#include <string>
#include <string_view>

namespace game::历战规则 {

inline constexpr int k最高关卡 = 180;        // a hit at this stage or later ends the run
inline constexpr double k初始突破时间 = 30;  // seconds per stage at the start of a run
inline constexpr int k初始清源之气掉落 = 2000;
inline constexpr int k初始技能丹概率 = 60;  // percent per kill
inline constexpr double k时钟步长 = 0.02;   // the stage clock falls by this every fixed step
inline constexpr int k扫荡清源之气倍数 = 2000;

// R(1.6^(s-1) × 100000 × s) + s × 10^10, the second term in double arithmetic: as a 32-bit product it
// would already overflow at stage 1.
double BOSS血量(int 关卡);

// The attack interval of a party hero: 攻击速度 − (攻击速度加成 / 100) × 攻击速度 × 0.5 in single
// precision, never below 0.1.
float 攻击间隔(double 攻击速度, double 攻击速度加成);
// The same in double precision, as the party panel shows it.
double 攻击间隔显示(double 攻击速度, double 攻击速度加成);

// Skill pills of one sweep: the whole part of (r / 100 × B) taken in single precision, r drawn from
// [70, 101). The float product can land on the integer above the double one (r 70, B 90: 63, not 62).
int 扫荡技能丹(int r, int 最大通关);

// Fixed steps a stage clock of `秒` seconds runs before it reads zero or less, counted by repeated
// double subtraction of 0.02 (30 s: 1501, since the sum of the steps falls just short of 30 at 1500).
int 时钟步数(double 秒);

// Button text of a reward id (1..8); "" for any other id.
std::string_view 奖励文本(int 奖励ID);

// A skill slot the trial uses: a catalogue number. Numbers outside the catalogue (an old or downloaded
// save may carry 37 or more) count as an empty slot.
bool 有效技能(int 技能编号);

}  // namespace game::历战规则
