#pragma once
// The bonus component `属性加成`: once a second it sums the attribute lines of the five equipped items,
// adds the refining bonuses into the totals every hit reads (全局属性加成), collects the skill levels
// equipment grants, and counts the skills carried on the battle line for the group skills.
#include <vector>

#include "platform/component.h"

namespace game {

class 属性加成 : public plat::Component {
  public:
    // Sums over the equipped items, by attribute type 0..6.
    double 装备攻击力 = 0;
    double 装备伤害加深 = 0;
    double 装备攻击伤害加成 = 0;
    double 装备攻击速度 = 0;  // already scaled to 0..100
    double 装备点击伤害加成 = 0;
    double 装备金币加成 = 0;
    double 装备易伤伤害加成 = 0;

    // Read by the group skills.
    static inline double 上阵平均成长值 = 0;      // rounded half to even
    static inline int 上阵平均攻击力等级 = 0;     // integer division
    static inline std::vector<int> 上阵技能数量;  // per catalogue skill, at most 5 each

    static inline 属性加成* instance = nullptr;

    void awake() override;
    void start() override;
    void onDestroy() override;

    // The full refresh: equipped indexes, the sums, then 属性计算 and 技能计算.
    void 装备计算();
    // Index of the first item of a slot's list that is equipped, or -1.
    int 获取已装备下标(int slot) const;
    // The value of one attribute type on the item equipped in a slot, enhancement included.
    double 获取数值(int slot, int type) const;
    void 属性计算();
    void 技能计算();
};

}  // namespace game
