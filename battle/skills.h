#pragma once
// Hero skills: on every auto-attack and tap each carried skill gets one chance to trigger, and a
// triggered skill either hits again through the boss's normal hit path, or permanently raises hero
// attack, the boss's vulnerability, a chaos-qi pool, gold or clear qi. Chance draws come from the
// engine's seeded generator, so a seed replays the same triggers.
namespace game {

class jineng {
  public:
    // One trigger chance of skill 技能编号 at 技能等级, carried by the hero at roster index 数组下标, on a
    // hit of 伤害 (as passed to the boss). Does nothing for an unknown skill or hero index.
    static void 技能触发(int 数组下标, int 技能编号, double 伤害, int 技能等级);

    // The effect of skill k without its chance draw (天命之人 runs the group effects this way).
    static void 技能效果(int 技能编号, int 数组下标, double 伤害, int 技能等级);

    // One operation per skill: hero index, level and catalogue number (damage skills also the hit).
    static void 天命之人(int 数组下标, int 技能等级, int 技能编号);
    static void 愈战愈强(int 数组下标, int 技能等级, int 技能编号);
    static void 致命一击(int 数组下标, double 伤害, int 技能等级, int 技能编号);
    static void 附加伤害(int 数组下标, double 伤害, int 技能等级, int 技能编号);
    static void 愈战愈勇(int 数组下标, int 技能等级, int 技能编号);
    static void 凡级之力(int 数组下标, int 技能等级, int 技能编号);
    static void 灵级之力(int 数组下标, int 技能等级, int 技能编号);
    static void 圣级之力(int 数组下标, int 技能等级, int 技能编号);
    static void 仙级之力(int 数组下标, int 技能等级, int 技能编号);
    static void 神级之力(int 数组下标, int 技能等级, int 技能编号);
    static void 混沌之力(int 数组下标, int 技能等级, int 技能编号);
    static void 凡级聚灵(int 数组下标, int 技能等级, int 技能编号);
    static void 灵级聚灵(int 数组下标, int 技能等级, int 技能编号);
    static void 圣级聚灵(int 数组下标, int 技能等级, int 技能编号);
    static void 仙级聚灵(int 数组下标, int 技能等级, int 技能编号);
    static void 神级聚灵(int 数组下标, int 技能等级, int 技能编号);
    static void 混沌聚灵(int 数组下标, int 技能等级, int 技能编号);
    static void 笨鸟先飞(int 数组下标, int 技能等级, int 技能编号);
    static void 集训(int 数组下标, int 技能等级, int 技能编号);
    static void 训练(int 数组下标, int 技能等级, int 技能编号);
    static void 天选之人(int 数组下标, int 技能等级, int 技能编号);
    static void 脆弱(int 数组下标, int 技能等级, int 技能编号);
    static void 伤害波动(int 数组下标, double 伤害, int 技能等级, int 技能编号);
    static void 苦命的人(int 数组下标, int 技能等级, int 技能编号);
    static void 薄弱(int 数组下标, int 技能等级, int 技能编号);
    static void 财迷(int 数组下标, int 技能等级, int 技能编号);
    static void 易伤加深(int 数组下标, int 技能等级, int 技能编号);
    static void 易伤巩固(int 数组下标, int 技能等级, int 技能编号);
    static void 清源聚气(int 数组下标, int 技能等级, int 技能编号);
    static void 易伤巩固聚(int 数组下标, int 技能等级, int 技能编号);
    static void 易伤加深聚(int 数组下标, int 技能等级, int 技能编号);
    static void 薄弱聚(int 数组下标, int 技能等级, int 技能编号);
    static void 脆弱聚(int 数组下标, int 技能等级, int 技能编号);
    static void 天选之人聚(int 数组下标, int 技能等级, int 技能编号);
    static void 愈战愈强聚(int 数组下标, int 技能等级, int 技能编号);
    static void 集训聚(int 数组下标, int 技能等级, int 技能编号);
    static void 训练聚(int 数组下标, int 技能等级, int 技能编号);
};

}  // namespace game
