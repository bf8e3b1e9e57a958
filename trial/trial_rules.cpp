/*
 * Computes the trial's numbers and looks up its reward texts without keeping any state, so a
 * result depends on the arguments alone. Random draws are made by the caller and passed in.
 */
#include "trial/trial_rules.h"

#include <cmath>
#include <limits>

#include "platform/number_text.h"
#include "state/record.h"

namespace game::历战规则 {

double BOSS血量(int 关卡) {
    const double s = 关卡;
    // Only the power term needs rounding. Stage 1 gives 100000 + 10^10 = 10000100000.
    return plat::roundHalfEven(std::pow(1.6, s - 1) * 100000 * s) + s * 10000000000.0;
}

float 攻击间隔(double 攻击速度, double 攻击速度加成) {
    const float v = float(攻击速度);
    // A speed of 2 with a bonus of 50 gives 2 − 0.5 × 2 × 0.5 = 1.5.
    const float t = v - (float(攻击速度加成) / 100.0f) * v * 0.5f;
    return t < 0.1f ? 0.1f : t;
}

double 攻击间隔显示(double 攻击速度, double 攻击速度加成) {
    const double t = 攻击速度 - (攻击速度加成 / 100) * 攻击速度 * 0.5;
    return t < 0.1 ? 0.1 : t;
}

int 扫荡技能丹(int r, int 最大通关) {
    const float share = float(r) / 100.0f;
    const float product = share * float(最大通关);
    // A best stage from an edited save can be far past 180; the count stays an int.
    return product >= 2147483648.0f ? std::numeric_limits<int>::max() : int(product);
}

int 时钟步数(double 秒) {
    double left = 秒;
    int steps = 0;
    // A start of zero or less takes no steps.
    while (left > 0) {
        left -= k时钟步长;
        ++steps;
    }
    return steps;
}

std::string_view 奖励文本(int 奖励ID) {
    switch (奖励ID) {
        case 1:
            return "伤害加成\n+100%";
        case 2:
            return "攻击伤害加成\n+100%";
        case 3:
            return "易伤层数\n+20%";
        case 4:
            return "清源之气掉落\n+100";
        case 5:
            return "技能丹掉落几率\n+2%";
        case 6:
            return "BOSS突破时间\n+5秒";
        case 7:
            return "所有角色攻击力\n+10%";
        case 8:
            return "所有混沌之气\n+10%";
        default:
            return "";
    }
}

bool 有效技能(int 技能编号) {
    // The upper bound is exclusive, and negative numbers count as empty too.
    return 技能编号 >= 0 && 技能编号 < k技能数;
}

}  // namespace game::历战规则
