#include "battle/skills_links.h"

// Interim: the battle component is landing; until it does no battle exists, so nothing triggers.
namespace game::技能联动 {

plat::Random* 随机() {
    return nullptr;
}
void 出伤(int, double) {}
double 上阵平均成长值() {
    return 0;
}
int 上阵平均攻击力等级() {
    return 0;
}
const std::vector<int>& 上阵技能数量() {
    static const std::vector<int> none;
    return none;
}

}  // namespace game::技能联动
