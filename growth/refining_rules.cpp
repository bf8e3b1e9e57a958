/*
 * Holds the table of bonus lines and the rules that spend spirit essence on them and on the unlock
 * ladder. An upgrade locates its level in the record's array, makes its checks and only then takes
 * the price and raises the level, so a refusal leaves the record untouched.
 */
#include "growth/refining_rules.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "battle/number_format.h"

namespace game {

namespace {

// Adds in 64 bits and clamps, so INT_MAX plus 100 stays INT_MAX. Lines without a cap can climb
// that far.
int 饱和加(int a, int64_t b) {
    return int(std::clamp<int64_t>(int64_t(a) + b, INT_MIN, INT_MAX));
}

// The grade each rung of the ladder unlocks, from level 0 up.
constexpr const char* k解锁名称[k解锁满级] = {"凡品混沌之气", "灵品混沌之气", "圣品混沌之气",
                                              "仙品混沌之气", "神品混沌之气", "混沌之气"};

}  // namespace

// A cap of 0 means none, as on the first three lines.
const 炼妖加成 k炼妖加成[k炼妖加成数] = {
    {0, "伤害加深+", 0.02, "%", 1, 100, 100, 0, 0, false},
    {1, "金币加成+", 0.02, "%", 1, 100, 100, 0, 0, false},
    {2, "灵气获得加成+", 0.02, "%", 1, 100, 100, 0, 0, false},
    {3, "金币消耗减少+", 0.01, "%", 1, 10, 10, 90, 90, true},
    {5, "轮回易伤保留", 0.01, "%--消耗10精魄", 10, 10, 100, 95, 96, true},
    {6, "轮回所有混沌之气保留", 0.01, "%--消耗10精魄", 10, 10, 100, 95, 96, true},
};

const 炼妖加成* 炼妖加成行(int 元素) {
    for (const 炼妖加成& line : k炼妖加成)
        if (line.元素 == 元素) return &line;
    return nullptr;
}

int* 炼妖等级(基础& r, int 元素) {
    if (元素 < 0 || size_t(元素) >= r.灵魂加成数组.size()) return nullptr;
    return &r.灵魂加成数组[size_t(元素)];
}

int 炼妖等级值(const 基础& r, int 元素) {
    if (元素 < 0 || size_t(元素) >= r.灵魂加成数组.size()) return 0;
    return r.灵魂加成数组[size_t(元素)];
}

// Level 10 at 0.02 a level shows as 20.
std::string 炼妖加成文本(const 炼妖加成& line, int L) {
    return line.前缀 + 常规数字文本(L * line.每级 * 100) + line.后缀;
}

炼妖结果 炼妖升级(基础& r, const 炼妖加成& line, bool 批量) {
    int* level = 炼妖等级(r, line.元素);
    if (!level) return 炼妖结果::已达上限;
    const int price = 批量 ? line.批量价格 : line.单次价格;
    if (r.精魄 < price) return 炼妖结果::精魄不足;
    const int64_t L = *level;
    // A batch must end below its cap, while single levels may reach theirs. For element 3, with 90
    // for both, a batch of ten works from level 79 but not from 80, and single levels go on to 90.
    if (批量 ? line.批量上限 > 0 && L + line.批量级数 >= line.批量上限
             : line.单次上限 > 0 && L >= line.单次上限)
        return 炼妖结果::已达上限;
    r.精魄 -= price;
    *level = 饱和加(*level, 批量 ? line.批量级数 : 1);
    return 炼妖结果::成功;
}

std::string 解锁文本(int L) {
    if (L >= k解锁满级) return "已满级";
    // A negative rung (only a damaged save has one) reads as the first.
    const int rung = std::max(L, 0);
    return std::string("解锁") + k解锁名称[rung] + "升级英雄-消耗" + 数字文本(解锁价格(rung)) + "精魄";
}

// Rises by 10 a rung: 10 at level 0, 60 at level 5. Negative levels cost the same as level 0.
int 解锁价格(int L) {
    return std::max(L, 0) * 10 + 10;
}

炼妖结果 解锁升级(基础& r) {
    int* level = 炼妖等级(r, k解锁元素);
    // A record without the ladder's slot is reported as full, so nothing is charged.
    if (!level || *level > k解锁满级 - 1) return 炼妖结果::已达上限;
    const int price = 解锁价格(*level);
    if (r.精魄 < price) return 炼妖结果::精魄不足;
    r.精魄 -= price;
    *level = std::max(*level, 0) + 1;
    return 炼妖结果::成功;
}

}  // namespace game
