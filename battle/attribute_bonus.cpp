/*
 * Turns equipment, refining bonuses and the battle line into the static totals other code reads.
 * 装备计算 drives it, at start and then on a repeating timer: it refreshes the equipped indexes, sums
 * item lines into this component's fields, then runs 属性计算 and 技能计算. Each run overwrites the
 * earlier results, so nothing accumulates.
 */
#include "battle/attribute_bonus.h"

#include <algorithm>

#include "platform/number_text.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

namespace {

size_t 技能数() {
    return 全局技能::技能.empty() ? size_t(k技能数) : 全局技能::技能.size();
}

int 灵魂加成(const 基础& r, size_t i) {
    return i < r.灵魂加成数组.size() ? r.灵魂加成数组[i] : 0;
}

}  // namespace

void 属性加成::awake() {
    instance = this;
}

void 属性加成::start() {
    上阵技能数量.assign(技能数(), 0);
    装备计算();
    repeat(1, 1, [this] { 装备计算(); });
}

void 属性加成::onDestroy() {
    // A newer instance may have replaced this one in awake, and its registration must survive.
    if (instance == this) instance = nullptr;
}

int 属性加成::获取已装备下标(int slot) const {
    const auto& list = 全局数据::数据->装备栏(slot);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].是否装备) return int(i);
    return -1;
}

// The stored index dates from the last refresh, so it is checked against the list's present size.
// A line of 10 at enhancement 5 gives 10 * 1.5 = 15.
double 属性加成::获取数值(int slot, int type) const {
    const 基础& r = *全局数据::数据;
    const auto& list = r.装备栏(slot);
    const int index = size_t(slot) < r.已装备.size() ? r.已装备[size_t(slot)] : -1;
    if (list.empty() || index < 0 || size_t(index) >= list.size()) return 0;
    const 装备& item = list[size_t(index)];
    double sum = 0;
    for (const auto& line : item.装备属性)
        if (line.词汇类型 == type) sum += line.属性数值 * (1 + item.装备强化等级 * 0.1);
    return sum;
}

void 属性加成::装备计算() {
    基础& r = *全局数据::数据;
    if (r.已装备.size() < k装备栏数) r.已装备.resize(k装备栏数, -1);
    // Must precede the sums, since 获取数值 reads these indexes.
    for (int slot = 0; slot < int(k装备栏数); ++slot) r.已装备[size_t(slot)] = 获取已装备下标(slot);
    // Position here is the attribute type, so the order matters. Type 3 becomes a percentage: 0.25
    // gives 25, and 1.3 stops at 100.
    double* sums[] = {&装备攻击力,       &装备伤害加深, &装备攻击伤害加成, &装备攻击速度,
                      &装备点击伤害加成, &装备金币加成, &装备易伤伤害加成};
    for (int type = 0; type < 7; ++type) {
        double total = 0;
        for (int slot = 0; slot < int(k装备栏数); ++slot) total += 获取数值(slot, type);
        *sums[type] = type == 3 ? std::min(100.0, 100 * total) : total;
    }
    属性计算();
    技能计算();
}

void 属性加成::属性计算() {
    const 基础& r = *全局数据::数据;
    全局属性加成::攻击力 = 装备攻击力;
    全局属性加成::伤害加成 = 装备伤害加深 + 灵魂加成(r, 0) * 0.02;
    全局属性加成::攻击伤害加成 = 装备攻击伤害加成;
    全局属性加成::点击伤害加成 = 装备点击伤害加成;
    全局属性加成::攻击速度加成 = 装备攻击速度;
    全局属性加成::金币获得加成 = 装备金币加成 + 灵魂加成(r, 1) * 0.02;
    全局属性加成::灵气获得加成 = 灵魂加成(r, 2) * 0.02;
    // The cap is reached at 90 points.
    全局属性加成::金币消耗减少 = std::min(0.9, 灵魂加成(r, 3) * 0.01);
    全局属性加成::易伤伤害加成 = 装备易伤伤害加成;

    // Only the first skill line of an item counts.
    std::vector<int> levels(技能数(), 0);
    for (int slot = 0; slot < int(k装备栏数); ++slot) {
        const int index = size_t(slot) < r.已装备.size() ? r.已装备[size_t(slot)] : -1;
        const auto& list = r.装备栏(slot);
        if (index < 0 || size_t(index) >= list.size()) continue;
        const 装备& item = list[size_t(index)];
        if (item.装备技能属性.empty()) continue;
        const 装备技能属性& line = item.装备技能属性.front();
        if (line.技能ID >= 0 && size_t(line.技能ID) < levels.size())
            levels[size_t(line.技能ID)] += line.技能属性等级;
    }
    全局属性加成::技能加成 = std::move(levels);
}

void 属性加成::技能计算() {
    const 基础& r = *全局数据::数据;
    std::vector<int> counts(技能数(), 0);
    int n = 0;
    double growth = 0;
    int levels = 0;
    for (const 角色& h : r.角色) {
        if (!h.是否上阵) continue;
        // Testing before adding stops a count at 5; a hero carrying one skill twice counts twice.
        for (int s : {h.技能一, h.技能二, h.技能三})
            if (s >= 0 && size_t(s) < counts.size() && counts[size_t(s)] <= 4) counts[size_t(s)] += 1;
        growth += h.成长值;
        levels += h.攻击力等级;
        n += 1;
    }
    // An empty line gives 0 instead of dividing by zero. Growths 2 and 3 average 2.5, which rounds
    // to 2.
    上阵平均成长值 = n == 0 ? 0 : plat::roundHalfEven(growth / n);
    上阵平均攻击力等级 = n == 0 ? 0 : levels / n;
    上阵技能数量 = std::move(counts);
}

}  // namespace game
