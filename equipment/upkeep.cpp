#include "equipment/upkeep.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "equipment/items.h"
#include "platform/number_text.h"
#include "state/registries.h"

namespace game {

namespace {

int clampToInt(long long v) {
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
}

// Stone counts are ints; a refund from an absurd level saturates instead of wrapping.
void addStones(int& stock, int amount) {
    stock = clampToInt((long long)stock + amount);
}

constexpr std::string_view k强化成功 = "强化成功！";
constexpr std::string_view k强化失败 = "装备强化石不足，强化失败。(击败80层以上BOSS掉落强化石)";
constexpr std::string_view k点化成功 = "装备点化成功！";
// The stone named at the end is the game's own wording for where enlightenment stones drop.
constexpr std::string_view k点化失败 = "装备点化石不足，点化失败。(击败90层以上BOSS掉落强化石)";
constexpr std::string_view k未点化 = "装备暂未点化，无法点化升级！";
constexpr std::string_view k升级成功 = "点化升级成功！";
constexpr std::string_view k升级失败 = "点化石不足，点化失败！";
constexpr std::string_view k撤销背包已满 = "装备已到上限，无法撤销！";
constexpr std::string_view k撤销缺少返还 = "出售所得已经用掉，无法撤销！";

}  // namespace

int sun(int n) {
    return clampToInt((long long)n * (n + 1LL) / 2);
}

装备* 查找装备(基础& r, std::string_view 键, int 下标) {
    auto slot = 栏位下标(键);
    if (!slot) return nullptr;
    auto& list = r.装备栏(*slot);
    if (下标 < 0 || size_t(下标) >= list.size()) return nullptr;
    return &list[size_t(下标)];
}

const 装备* 查找装备(const 基础& r, std::string_view 键, int 下标) {
    return 查找装备(const_cast<基础&>(r), 键, 下标);
}

long long 装备价值(const 装备& item) {
    return (long long)item.装备等级 * (item.装备品质 + 1LL);
}

std::optional<售出> 出售装备(基础& r, std::string_view 键, int 下标, bool 返还材料) {
    装备* item = 查找装备(r, 键, 下标);
    if (!item) return std::nullopt;
    const size_t slot = size_t(*栏位下标(键));
    if (r.已装备.size() < k装备栏数) r.已装备.resize(k装备栏数, -1);
    int& equipped = r.已装备[slot];
    if (下标 == equipped) return std::nullopt;
    售出 sold{std::string(键), 下标, *item, {r.魂晶, 0}, {r.装备强化石, 0}, {r.装备点化石, 0}};
    // The equipped item moves up one place when an item before it leaves the list.
    if (下标 < equipped) --equipped;
    r.魂晶 += double(装备价值(*item));
    if (返还材料) {
        const int k = item->装备强化等级;
        if (k >= 1) addStones(r.装备强化石, plat::roundToInt(sun(k) * 0.9));
        if (!item->装备技能属性.empty()) {
            const long long L = item->装备技能属性.front().技能属性等级;
            // The halving is integer arithmetic before the 90 %.
            const long long spent = (L - 1) * L / 2;
            addStones(r.装备点化石, plat::roundToInt(double(spent) * 0.9));
        }
    }
    auto& list = r.装备栏(int(slot));
    list.erase(list.begin() + 下标);
    sold.魂晶.后值 = r.魂晶;
    sold.强化石.后值 = r.装备强化石;
    sold.点化石.后值 = r.装备点化石;
    return sold;
}

std::string 撤销出售(基础& r, const 售出& s) {
    auto slot = 栏位下标(s.键);
    if (!slot) return {};
    if (背包已满(r)) return std::string(k撤销背包已满);
    if (!s.魂晶.够(r.魂晶) || !s.强化石.够(r.装备强化石) || !s.点化石.够(r.装备点化石))
        return std::string(k撤销缺少返还);
    s.魂晶.退回(r.魂晶);
    s.强化石.退回(r.装备强化石);
    s.点化石.退回(r.装备点化石);
    auto& list = r.装备栏(*slot);
    const size_t at = std::min(size_t(std::max(s.下标, 0)), list.size());
    list.insert(list.begin() + ptrdiff_t(at), s.物品);
    if (r.已装备.size() < k装备栏数) r.已装备.resize(k装备栏数, -1);
    // The equipped item moves back down when the item returns before it.
    int& equipped = r.已装备[size_t(*slot)];
    if (equipped >= int(at)) ++equipped;
    return {};
}

养成结果 强化装备(基础& r, std::string_view 键, int 下标) {
    装备* item = 查找装备(r, 键, 下标);
    if (!item) return {};
    const long long k = item->装备强化等级;
    const long long stones = k + 1;
    const double crystals = double(k) * 1000;
    // One message stands for a lack of either stones or 魂晶.
    if (r.装备强化石 < stones || r.魂晶 < crystals || k >= INT_MAX) return {false, std::string(k强化失败)};
    r.装备强化石 -= int(stones);
    r.魂晶 -= crystals;
    item->装备强化等级 += 1;
    return {true, std::string(k强化成功)};
}

养成结果 点化装备(基础& r, std::string_view 键, int 下标, plat::Random& rng) {
    装备* item = 查找装备(r, 键, 下标);
    if (!item) return {};
    if (r.装备点化石 <= 0) return {false, std::string(k点化失败)};
    r.装备点化石 -= 1;
    // A re-roll may land on the old skill; the line keeps its level either way.
    const int skill = rng.range(0, int(全局技能::技能.size()));
    if (!item->装备技能属性.empty())
        item->装备技能属性.front().技能ID = skill;
    else
        item->装备技能属性.push_back({skill, 1});
    return {true, std::string(k点化成功)};
}

养成结果 点化升级(基础& r, std::string_view 键, int 下标) {
    装备* item = 查找装备(r, 键, 下标);
    if (!item) return {};
    if (item->装备技能属性.empty()) return {false, std::string(k未点化)};
    int& L = item->装备技能属性.front().技能属性等级;
    if (r.装备点化石 < L || L == INT_MAX) return {false, std::string(k升级失败)};
    r.装备点化石 -= L;
    L += 1;
    return {true, std::string(k升级成功)};
}

}  // namespace game
