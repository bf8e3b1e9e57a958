/*
 * Turns a chest purchase into an item in one of the five slot lists of the record. 开启宝箱 runs the
 * path: price, bag room and 魂晶 are checked first, then the random draws build a local item, and
 * the record changes at the end. 购买钻石宝箱 takes diamonds and feeds the same path. A line count
 * decides both the quality and how many attribute lines are drawn.
 */
#include "equipment/items.h"

#include <climits>

#include "battle/number_format.h"

namespace game {

std::optional<int> 栏位下标(std::string_view 键) {
    for (const auto& s : k装备栏位)
        if (s.键 == 键) return s.下标;
    return std::nullopt;
}

// Counts in size_t and saturates at INT_MAX, so a huge list cannot turn into a negative count.
int 装备总数(const 基础& r) {
    size_t n = 0;
    for (const auto& s : k装备栏位) n += r.装备栏(s.下标).size();
    return n > size_t(INT_MAX) ? INT_MAX : int(n);
}

bool 背包已满(const 基础& r) {
    return 装备总数(r) >= k背包上限;
}

plat::Color 品质颜色(int 装备品质) {
    switch (装备品质) {
        case 1:
            return 装备色::绿色;
        case 2:
            return 装备色::蓝色;
        case 3:
            return 装备色::紫色;
        default:
            return 装备色::白色;
    }
}

int 返回装备品质(int 装备词汇数量) {
    return 装备词汇数量 >= 1 && 装备词汇数量 <= 4 ? 装备词汇数量 - 1 : 0;
}

std::string_view 返回装备属性类型(int 词汇类型) {
    static constexpr std::string_view labels[k属性类型数] = {
        "攻击力：+",       "伤害加深：+", "攻击伤害加成：+", "攻击速度：+",
        "点击伤害加成：+", "金币加成：+", "易伤伤害加成：+",
    };
    if (词汇类型 < 0 || 词汇类型 >= k属性类型数) return "攻击力";
    return labels[词汇类型];
}

// A gold chest (type 2) at level 10 costs 10 × 60 = 600. An unknown type gets k无效宝箱价格, so 开启宝箱
// refuses it for a smaller balance.
long long 宝箱价格(int 宝箱类型, int 宝箱等级, std::string_view 货币类型) {
    if (宝箱类型 < 0 || 宝箱类型 >= k宝箱种类) return k无效宝箱价格;
    if (宝箱类型 == 3 && 货币类型 == k钻石货币) return 0;
    return (long long)宝箱等级 * k宝箱价格系数[size_t(宝箱类型)];
}

// For a wooden chest r = 85 is above 70 but within 90, which gives 2 lines. The thresholds in a
// row must ascend, since the first match wins.
int 返回词汇数量(int 宝箱类型, plat::Random& rng) {
    // Upper thresholds of r for 1, 2 and 3 lines; above the last one the item gets 4.
    static constexpr int limits[k宝箱种类][3] = {{70, 90, 99}, {50, 80, 90}, {20, 50, 70}, {10, 20, 40}};
    if (宝箱类型 < 0 || 宝箱类型 >= k宝箱种类) return 0;
    const int r = rng.range(1, 101);
    const int* t = limits[宝箱类型];
    if (r <= t[0]) return 1;
    if (r <= t[1]) return 2;
    if (r <= t[2]) return 3;
    return 4;
}

namespace {

int clampToInt(long long v) {
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
}

}  // namespace

装备属性 返回装备属性(int 装备等级, plat::Random& rng) {
    const int L = 装备等级;
    装备属性 line;
    line.词汇类型 = rng.range(0, k属性类型数);
    if (line.词汇类型 == 0) {
        const long long sq = (long long)L * L;
        // The upper bound is exclusive: level 5 draws from 250 up to 2499.
        line.属性数值 = rng.range(clampToInt(10 * sq), clampToInt(100 * sq));
    } else if (line.词汇类型 == 3) {
        // [1, L) holds nothing at level 1 (the starting chest level) or below: such an item gets 1.
        const int k = L <= 1 ? 1 : rng.range(1, L);
        line.属性数值 = 限制小数点(k / 100.0);
    } else {
        // At level 45 the value lies between 9 and 10, which the panels print as 900% to 1000%.
        const float lo = 2.0f * float(L) / 10.0f;
        const float hi = 2.0f * float(L) / 9.0f;
        line.属性数值 = 限制小数点(double(rng.range(lo, hi)));
    }
    return line;
}

开箱 开启宝箱(基础& r, int 宝箱类型, std::string_view 货币类型, plat::Random& rng) {
    const long long price = 宝箱价格(宝箱类型, r.宝箱等级, 货币类型);
    // Room first: a full bag reports the bag even to a player short of 魂晶.
    if (背包已满(r)) return {开箱结果::背包已满};
    if (r.魂晶 < double(price)) return {开箱结果::魂晶不足};

    const 装备栏位& slot = k装备栏位[size_t(rng.range(0, int(k装备栏位.size())))];
    装备 item;
    item.装备等级 = 货币类型 == k钻石货币 ? r.通关最大关卡数 : r.宝箱等级;
    const int lines = 返回词汇数量(宝箱类型, rng);
    item.装备名称 = std::string(slot.名称);
    item.装备图标 = std::string(slot.图标前缀) + std::to_string(rng.range(1, slot.图标数量 + 1));
    item.装备品质 = 返回装备品质(lines);
    for (int i = 0; i < lines; ++i) item.装备属性.push_back(返回装备属性(item.装备等级, rng));
    r.魂晶 -= double(price);
    // Appending leaves earlier indices as they were, so the equipped index needs no change.
    r.装备栏(slot.下标).push_back(std::move(item));
    return {开箱结果::成功, slot.下标};
}

开箱 购买钻石宝箱(基础& r, int 钻石价格, plat::Random& rng) {
    if (背包已满(r)) return {开箱结果::背包已满};
    if (r.钻石 < 钻石价格) return {开箱结果::钻石不足};
    // Bag room is already checked and this chest's price is 0, so a 魂晶 balance of zero or more
    // lets it open.
    r.钻石 -= 钻石价格;
    return 开启宝箱(r, 3, k钻石货币, rng);
}

bool 携带装备(基础& r, std::string_view 键, int 下标) {
    auto slot = 栏位下标(键);
    if (!slot) return false;
    auto& list = r.装备栏(*slot);
    if (下标 < 0 || size_t(下标) >= list.size()) return false;
    // Clearing the whole list first leaves one marked item per slot. The mark and the index in 已装备
    // must change together.
    for (auto& item : list) item.是否装备 = false;
    list[size_t(下标)].是否装备 = true;
    // A record with a short 已装备 is padded with -1, meaning nothing equipped, before the slot is
    // written.
    if (r.已装备.size() < k装备栏数) r.已装备.resize(k装备栏数, -1);
    r.已装备[size_t(*slot)] = 下标;
    return true;
}

bool 增加宝箱等级(基础& r) {
    if (r.宝箱等级 >= r.通关最大关卡数) return false;
    ++r.宝箱等级;
    return true;
}

bool 减少宝箱等级(基础& r) {
    if (r.宝箱等级 <= 1) return false;
    --r.宝箱等级;
    return true;
}

}  // namespace game
