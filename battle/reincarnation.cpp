#include "battle/reincarnation.h"

#include <algorithm>
#include <cstdint>

#include "battle/number_format.h"
#include "battle/reward_panel.h"
#include "battle/zhandou.h"
#include "platform/number_text.h"

namespace game {

namespace {

// The counters are 32-bit and wrap as such; a stage far outside 1..180 (only a hand-edited record has
// one) gives wrapped figures instead of undefined behaviour.
int32_t wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}
int32_t add(int32_t a, int32_t b) {
    return wrap(int64_t(a) + b);
}
int32_t mul(int32_t a, int32_t b) {
    return wrap(int64_t(a) * b);
}

// min(0.95, level × 0.01) in single precision: refining keeps at most 95 %.
float 保留系数(const std::vector<int>& levels, size_t i) {
    int level = i < levels.size() ? levels[i] : 0;
    return std::min(0.95f, float(level) * 0.01f);
}

}  // namespace

轮回奖励 计算轮回奖励(int 关卡) {
    int32_t n = 关卡;
    轮回奖励 out;
    out.钻石 = plat::roundToInt(float(n) / 5.0f);
    int32_t t = mul(10, n / 10);
    int32_t tn = mul(mul(t, n), add(n, -1));
    out.兽肉 = add(mul(n, add(n, t)), tn / 2);
    out.魂晶 = mul(mul(5, n), add(n, 1));
    return out;
}

std::string 轮回确认正文(int 轮回所需关卡) {
    return "当前轮回所需关卡:" + std::to_string(轮回所需关卡) +
           "\n轮回后以后,你再次轮回所需关卡+1(上限180) \n轮回所需的关卡每日-10关\n你的金币将清零\n"
           "你的英雄等级清零\n英雄各项属性恢复初始值\n英雄成长值,技能保留,技能等级保留\n"
           "你的兽肉、魂晶、钻石将保留,阵法等级,丹药保留\n并且你的所有角色技能等级上限 + 1\n"
           "并且你额外获得以下物资。";
}

轮回奖励 轮回结算(基础& r) {
    // Every reward is measured at the stage reached, before it goes back to 1.
    轮回奖励 paid = 计算轮回奖励(r.关卡);
    if (r.轮回所需关卡 < k轮回关卡上限) r.轮回所需关卡 += 1;

    for (角色& h : r.角色) {
        std::fill(h.升级次数.begin(), h.升级次数.end(), 0);
        h.等级 = 0;
        h.攻击力 = plat::roundHalfEven(h.成长值 * 1000);
        h.攻击速度 = h.基础攻击速度;
        h.攻击速度经验 = 0;
        h.攻击力等级 = 0;
        h.攻击速度等级 = 0;
    }

    r.角色技能等级上限 = add(r.角色技能等级上限, 1);
    r.金币 = 0;
    r.关卡 = 1;
    r.BOSS血条 = r.周目;
    r.兽肉 += paid.兽肉;
    r.魂晶 += paid.魂晶;
    r.钻石 = add(r.钻石, paid.钻石);
    if (!r.角色.empty()) r.角色[0].成长值 += 1;

    float k1 = 保留系数(r.灵魂加成数组, 6);
    float k2 = 保留系数(r.灵魂加成数组, 5);
    for (double* pool :
         {&r.凡品混沌之气, &r.灵品混沌之气, &r.圣品混沌之气, &r.仙品混沌之气, &r.神品混沌之气, &r.混沌之气})
        *pool *= k1;
    r.BOSS易伤 *= k2;
    return paid;
}

void 轮回点击() {
    const 基础& r = *全局数据::数据;
    if (!可以轮回(r) || !zhandou::instance || !zhandou::instance->轮回界面) return;
    轮回奖励 offer = 计算轮回奖励(r.关卡);
    功能性提示& panel = *zhandou::instance->轮回界面;
    panel.显示();
    panel.奖励提示(true, k轮回确认标题, 轮回确认正文(r.轮回所需关卡), 数字文本(offer.兽肉),
                   数字文本(offer.魂晶), 数字文本(offer.钻石));
}

void 接入轮回() {
    zhandou::轮回点击 = &轮回点击;
}

void 断开轮回() {
    zhandou::轮回点击 = nullptr;
}

}  // namespace game
