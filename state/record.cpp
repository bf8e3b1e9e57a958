/*
 * Selects equipment lists by slot number and builds the starting records of a new game, in which
 * 新建记录 places the hero made by 新建主角.
 */
#include "state/record.h"

namespace game {

std::vector<装备>& 基础::装备栏(int slot) {
    switch (slot) {
        case 0:
            return 武器;
        case 1:
            return 衣服;
        case 2:
            return 裤子;
        case 3:
            return 鞋子;
        // Slot 4, and also any number outside 0 to 4.
        default:
            return 手套;
    }
}

const std::vector<装备>& 基础::装备栏(int slot) const {
    // The cast only reuses the selection above, which changes nothing.
    return const_cast<基础*>(this)->装备栏(slot);
}

角色 新建主角() {
    角色 h;
    h.名字 = "主角";
    h.攻击力 = 10;
    h.基础攻击速度 = 4;
    h.攻击速度 = 4;
    h.攻击速度成长 = 0.1;
    h.攻击速度经验 = 10;
    h.成长值 = 1;
    h.技能一 = 0;
    // -1 replaces the construction default of 0, which 技能一 uses as a real value.
    h.技能二 = -1;
    h.技能三 = -1;
    h.是否上阵 = true;
    return h;
}

基础 新建记录(plat::DateTime now) {
    基础 r;
    r.存档时间 = now;
    r.广告时间 = now.date();
    r.金币 = 1000;
    r.钻石 = 1;
    r.历战副本进入次数 = 5;
    r.招募等级 = 1;
    r.宝箱等级 = 1;
    r.兽肉 = 1;
    r.梦境副本进入次数 = 5;
    r.关卡 = 1;
    r.通关最大关卡数 = 1;
    r.轮回所需关卡 = 15;
    r.BOSS图像 = "guaiwu/creature_1";
    r.BOSS血条 = 1;
    r.周目 = 1;
    r.背景音乐是否开启 = true;
    r.背景音效是否开启 = true;
    r.背景音乐大小 = 0.5;
    r.背景音效大小 = 0.5;
    r.BOSS最大血量 = 1000000;
    r.BOSS当前血量 = 1000000;
    r.礼包.assign(10, false);  // grown to 11 by the load that follows a new game
    r.绑定账号.reset();
    r.角色.push_back(新建主角());
    return r;
}

}  // namespace game
