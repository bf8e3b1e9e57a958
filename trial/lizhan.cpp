#include "trial/lizhan.h"

#include <algorithm>
#include <string>

#include "battle/hit_reaction.h"
#include "battle/number_format.h"
#include "platform/engine.h"
#include "platform/gcc_warnings.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "state/record.h"
#include "state/registries.h"
#include "trial/trial_internal.h"
#include "trial/trial_rules.h"

namespace game {

using namespace 历战规则;
using 历战内部::奇物加成;

void LiZhan::awake() {
    instance = this;
}

void LiZhan::onDestroy() {
    if (instance == this) instance = nullptr;
    // Gone without its leave button (a scene load): the party and the key go with the panel, so a
    // later run starts from an empty party and the dictionary never names a destroyed node.
    if (预制体::查找("历战副本") == &node()) {
        预制体::移除("历战副本");
        历战副本::角色.clear();
    }
}

角色* LiZhan::队员(int k) {
    auto& party = 历战副本::角色;
    return k >= 0 && size_t(k) < party.size() ? &party[size_t(k)] : nullptr;
}

void LiZhan::初始化(const std::vector<int>& 传入角色) {
    基础& r = *全局数据::数据;
    刷新奖励数据(1, 9, 3);
    刷新奖励文本();

    for (int i : 传入角色) {
        // Indexes come from the entry panel's rows; one that no longer names a hero is left out.
        if (i < 0 || size_t(i) >= r.角色.size()) continue;
        传入角色下标.push_back(i);
        const 角色& src = r.角色[size_t(i)];
        角色 copy;
        copy.名字 = src.名字;
        copy.ID = src.ID;
        copy.当前升级 = src.当前升级;
        copy.升级次数 = src.升级次数;
        copy.等级 = src.等级;
        copy.攻击力 = src.攻击力 * (1 + 0.01 * 奇物加成(r, 0));
        copy.基础攻击速度 = src.基础攻击速度;
        copy.攻击速度 = src.攻击速度;
        copy.攻击速度成长 = src.攻击速度成长;
        copy.攻击速度经验 = src.攻击速度经验;
        copy.攻击力等级 = src.攻击力等级;
        copy.攻击速度等级 = src.攻击速度等级;
        copy.成长值 = src.成长值;
        copy.技能一 = src.技能一;
        copy.技能二 = src.技能二;
        copy.技能三 = src.技能三;
        copy.技能一等级 = src.技能一等级;
        copy.技能二等级 = src.技能二等级;
        copy.技能三等级 = src.技能三等级;
        copy.技能一更换次数 = src.技能一更换次数;
        copy.技能二更换次数 = src.技能二更换次数;
        copy.技能三更换次数 = src.技能三更换次数;
        历战副本::角色.push_back(std::move(copy));
    }

    const double pools = 1 + 0.01 * 奇物加成(r, 2);
    历战副本::凡品混沌之气 = r.凡品混沌之气 * pools;
    历战副本::灵品混沌之气 = r.灵品混沌之气 * pools;
    历战副本::圣品混沌之气 = r.圣品混沌之气 * pools;
    历战副本::仙品混沌之气 = r.仙品混沌之气 * pools;
    历战副本::神品混沌之气 = r.神品混沌之气 * pools;
    历战副本::混沌之气 = r.混沌之气 * pools;

    攻击力加成 = 全局属性加成::攻击力;
    伤害加成 = 全局属性加成::伤害加成;
    攻击伤害加成 = 全局属性加成::攻击伤害加成;
    点击伤害加成 = 全局属性加成::点击伤害加成;
    攻击速度加成 = 全局属性加成::攻击速度加成;
    灵气获得加成 = 全局属性加成::灵气获得加成;

    BOSS突破时间 = k初始突破时间;
    BOSS剩余时间 = k初始突破时间;
    当前关卡 = 1;
    清源之气掉落数量 = k初始清源之气掉落;
    技能丹掉落概率 = k初始技能丹概率;
    清源之气累计掉落数量 = 0;
    技能丹累计掉落 = 0;
    已结束_ = false;

    历战副本::BOSS易伤 = r.BOSS易伤 * (1 + 0.01 * 奇物加成(r, 1));

    刷新BOSS血量();
    更新UI();
    开始战斗();
}

void LiZhan::停止计时器() {
    cancelTimers();
}

void LiZhan::开始战斗() {
    if (已结束_) return;
    // A second set of hero timers would double the attacks: whatever runs is replaced.
    停止计时器();
    repeat(0, 0.1, [this] { 更新UI(); });
    void (LiZhan::*const 回调[5])() = {&LiZhan::角色一, &LiZhan::角色二, &LiZhan::角色三, &LiZhan::角色四,
                                       &LiZhan::角色五};
    for (size_t k = 0; k < 5 && k < 历战副本::角色.size(); ++k) {
        const double t = 攻击间隔(历战副本::角色[k].攻击速度, 攻击速度加成);
        auto fn = 回调[k];
        repeat(t, t, [this, fn] { (this->*fn)(); });
    }
    是否战斗 = true;
    开始计时 = true;
}

void LiZhan::停止战斗() {
    // While a reward is being chosen the fight stands still until the choice; after the end it never
    // resumes.
    if (已结束_ || (奖励组件 && 奖励组件->activeSelf())) return;
    if (!是否战斗) {
        开始战斗();
        return;
    }
    是否战斗 = false;
    更新UI();
    停止计时器();
}

void LiZhan::角色一() {
    if (是否战斗) 攻击(0);
}
void LiZhan::角色二() {
    if (是否战斗) 攻击(1);
}
void LiZhan::角色三() {
    if (是否战斗) 攻击(2);
}
void LiZhan::角色四() {
    if (是否战斗) 攻击(3);
}
void LiZhan::角色五() {
    if (是否战斗) 攻击(4);
}

void LiZhan::fixedUpdate() {
    if (是否战斗 && 开始计时) BOSS剩余时间 -= k时钟步长;
    if (BOSS剩余时间 <= 0 && 开始计时) 结束界面();
}

void LiZhan::攻击(int k) {
    角色* h = 队员(k);
    if (!h) return;
    const double d = plat::roundHalfEven((h->攻击力 + 攻击力加成) * (1 + 攻击伤害加成) * (1 + 伤害加成));
    const int slots[3][2] = {
        {h->技能一, h->技能一等级}, {h->技能二, h->技能二等级}, {h->技能三, h->技能三等级}};
    扣血(k, d);
    for (const auto& s : slots)
        if (s[0] >= 0) 技能触发(k, s[0], d, s[1]);
}

void LiZhan::扣血(int, double x) {
    const 基础& r = *全局数据::数据;
    const double D =
        plat::roundHalfEven(x + 历战副本::BOSS易伤 * (1 + 伤害加成) * (1 + 全局属性加成::易伤伤害加成) *
                                    (1 + 全局属性加成::攻击伤害加成) * (1 + 0.01 * 奇物加成(r, 1)));
    if (!r.低损耗模式) {
        if (角色受伤) 角色受伤->setAnimated(true);
        伤害飘字(D, BOSS图片组件, 0);
    }
    if (是否战斗) 历战副本::BOSS当前血量 -= D;
    if (当前关卡 >= k最高关卡) {
        结束界面();
        return;
    }
    if (历战副本::BOSS当前血量 <= 0) {
        基础& rec = *全局数据::数据;
        是否战斗 = false;
        当前关卡 += 1;
        停止计时器();
        清源之气累计掉落数量 += 清源之气掉落数量;
        rec.清源之气 += 清源之气掉落数量;
        const int roll = engine().random().range(1, 101);
        if (roll <= 技能丹掉落概率) {
            技能丹累计掉落 += 1;
            rec.技能丹 += 1;
        }
        刷新BOSS血量();
        if (奖励组件) 奖励组件->setActive(true);
    }
}

void LiZhan::伤害飘字(double v, plat::Node* parent, int 方式) {
    if (!parent || parent->destroyed()) return;
    plat::Engine& e = engine();
    plat::Node* n = e.instantiate(伤害文本预制体, *parent);
    if (!n) return;
    const plat::Rect anchor = parent->rect();
    plat::Text* t = n->text();
    const plat::Rect own = n->rect();
    if (方式 == 0) {
        // For a parent near the left edge 0.5·x exceeds 2·x − 50: draw between the smaller and the
        // larger bound so the range is never reversed.
        const float a = 0.5f * anchor.x, b = 2 * anchor.x - 50;
        const float x = e.random().range(std::min(a, b), std::max(a, b));
        (void)e.random().range(anchor.y - 50, anchor.y + 50);  // drawn as ever; the lane places it
        const float y = 飘字道_.下一个(anchor.y, 50);
        n->setRect({x - anchor.x - own.w / 2, y - anchor.y - own.h / 2, own.w, own.h});
        if (t) {
            // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
            IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
            t->setText("-" + 数值转换(v, 3));
            IDLE_GCC_FALSE_WARNING_END
            t->setColor(颜色::红色);
        }
    } else if (方式 == 1) {
        n->setRect({-100 - own.w / 2, -own.h / 2, own.w, own.h});
        if (t) {
            // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
            IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
            t->setText("+" + 数值转换(v, 3));
            IDLE_GCC_FALSE_WARNING_END
            t->setColor(颜色::绿色);
        }
    }
    auto* f = n->getComponent<TxTshanghaixianshi>();
    if (!f) f = &n->addComponent<TxTshanghaixianshi>();
    f->速度 = 400;
    f->消失时间 = 1;
}

void LiZhan::刷新BOSS血量() {
    const double hp = BOSS血量(当前关卡);
    历战副本::BOSS当前血量 = hp;
    历战副本::BOSS最大血量 = hp;
    if (BOSS图像) BOSS图像->setSprite("guaiwu/creature_" + std::to_string(engine().random().range(1, 150)));
    更新UI();
}

void LiZhan::刷新奖励数据(int min, int max, int 随机数量) {
    // Fewer distinct ids than asked for could never fill the list.
    if (max - min < 随机数量) return;
    while (int(奖励选项.size()) < 随机数量) {
        const int id = engine().random().range(min, max);
        if (std::find(奖励选项.begin(), 奖励选项.end(), id) == 奖励选项.end()) 奖励选项.push_back(id);
    }
}

void LiZhan::刷新奖励文本() {
    for (size_t b = 0; b < 奖励按钮文本.size(); ++b)
        if (奖励按钮文本[b]) 奖励按钮文本[b]->setText(奖励文本返回(b < 奖励选项.size() ? 奖励选项[b] : 0));
}

std::string LiZhan::奖励文本返回(int 奖励ID) {
    return std::string(奖励文本(奖励ID));
}

void LiZhan::奖励获得(int b) {
    // The choice belongs to the reward panel; after the end (a stage-180 hit right after a kill) it
    // would restart a finished run.
    if (已结束_ || !奖励组件 || !奖励组件->activeSelf()) return;
    if (b >= 1 && b <= 3 && size_t(b - 1) < 奖励选项.size()) {
        switch (奖励选项[size_t(b - 1)]) {
            case 1:
                伤害加成 += 1.0;
                break;
            case 2:
                攻击伤害加成 += 1.0;
                break;
            case 3:
                历战副本::BOSS易伤 *= 1.2;
                break;
            case 4:
                清源之气掉落数量 += 100;
                break;
            case 5:
                技能丹掉落概率 += 2;
                break;
            case 6:
                BOSS突破时间 += 5;
                break;
            case 7:
                for (角色& h : 历战副本::角色) h.攻击力 *= 1.1;
                break;
            case 8:
                for (double* p : 历战内部::池()) *p *= 1.1;
                break;
            default:
                break;
        }
    }
    BOSS剩余时间 = BOSS突破时间;
    奖励选项.clear();
    刷新奖励数据(1, 9, 3);
    刷新奖励文本();
    开始战斗();
    奖励组件->setActive(false);
}

void LiZhan::结束界面() {
    // The clock asks again on every step once it reads zero; nothing changes after the first time.
    if (已结束_) return;
    已结束_ = true;
    基础& r = *全局数据::数据;
    r.历战副本最大通关 = std::max(r.历战副本最大通关, 当前关卡);
    是否战斗 = false;
    停止计时器();
    // A stage-180 hit can follow the kill that opened the reward panel; the end panel replaces it.
    if (奖励组件) 奖励组件->setActive(false);
    if (战斗结束累计获得文本)
        战斗结束累计获得文本->setText("累计获得清源之气:" + 数字文本(清源之气累计掉落数量) +
                                      "\n累计获得技能丹:" + 数字文本(技能丹累计掉落));
    if (结束组件) 结束组件->setActive(true);
    更新UI();
}

void LiZhan::退出副本() {
    历战副本::角色.clear();
    预制体::移除("历战副本");
    是否战斗 = false;
    停止计时器();
    node().destroy();
}

void LiZhan::关闭角色属性() {
    if (角色属性组件) 角色属性组件->setActive(false);
}

}  // namespace game
