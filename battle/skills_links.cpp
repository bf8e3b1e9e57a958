/*
 * Forwards the skills' requests to the live battle and to the figures of the last bonus refresh;
 * while no battle exists, a hit is silently dropped.
 */
#include "battle/skills_links.h"

#include "battle/attribute_bonus.h"
#include "battle/zhandou.h"
#include "platform/engine.h"

namespace game::技能联动 {

plat::Random* 随机() {
    return zhandou::instance ? &zhandou::instance->engine().random() : nullptr;
}

void 出伤(int 数组下标, double 伤害) {
    if (zhandou::instance) zhandou::instance->Bosskouxue(数组下标, 伤害, false);
}

double 上阵平均成长值() {
    return 属性加成::上阵平均成长值;
}

int 上阵平均攻击力等级() {
    return 属性加成::上阵平均攻击力等级;
}

const std::vector<int>& 上阵技能数量() {
    return 属性加成::上阵技能数量;
}

}  // namespace game::技能联动
