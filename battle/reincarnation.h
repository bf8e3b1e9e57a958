#pragma once
// Reincarnation: the battle goes back to stage 1 and the heroes' bought levels and attack are reset, for
// meat, soul crystals and diamonds that grow with the stage, +1 on the skill level cap and +1 growth
// for the main hero. Started by hand from the reincarnation button once the stage reaches
// 轮回所需关卡, or by the kill of the stage-180 boss.
#include <string>

#include "state/record.h"

namespace game {

// What a reincarnation at a stage pays; 32-bit integer arithmetic as the record's counters use.
struct 轮回奖励 {
    int 钻石 = 0;
    int 兽肉 = 0;
    int 魂晶 = 0;
    bool operator==(const 轮回奖励&) const = default;
};

// Diamonds n / 5 (single precision, halves to even), meat Σ(n + t + i·t) for i < n with t = 10·(n div 10),
// crystals 10 + 20 + … + 10n.
轮回奖励 计算轮回奖励(int 关卡);

// The stage allows a reincarnation by hand.
inline bool 可以轮回(const 基础& r) {
    return r.关卡 >= r.轮回所需关卡;
}

// Body of the confirmation for the current requirement.
std::string 轮回确认正文(int 轮回所需关卡);

inline constexpr const char* k轮回确认标题 = "是否确定轮回？";
inline constexpr const char* k轮回成功标题 = "轮回成功";
inline constexpr const char* k轮回成功正文 = "恭喜你通过轮回\n并获得了以下资源";
inline constexpr int k轮回关卡上限 = 180;

// The record's side of a reincarnation: requirement +1 (up to 180), heroes reset, cap +1, gold 0,
// stage 1, rewards paid, main hero's growth +1, chaos qi and vulnerability kept by the refining
// factors. Returns what was paid. The new boss and the reward panel are the battle's part.
轮回奖励 轮回结算(基础& r);

// The reincarnation button: below the requirement nothing; otherwise the reward panel opens asking for
// confirmation, with what a reincarnation now would pay. The confirm runs zhandou::轮回.
void 轮回点击();

// Hangs 轮回点击 on the battle's reincarnation button (the main scene does this once it is built), and
// takes it off.
void 接入轮回();
void 断开轮回();

}  // namespace game
