#pragma once
// What the player does with an item in the bag: sell it, enhance it, enlighten it (give or re-roll its
// skill line) and raise that line. An item is addressed by slot key and list index only; each rule
// leaves the record unchanged when it refuses.
#include <optional>
#include <string>
#include <string_view>

#include "battle/undo.h"
#include "platform/random.h"
#include "state/record.h"

namespace game {

// Enhancement stones spent to reach level n: n(n + 1) / 2.
int sun(int n);

// The item at (key, index), or null for an unknown key or an index outside the list.
装备* 查找装备(基础& r, std::string_view 键, int 下标);
const 装备* 查找装备(const 基础& r, std::string_view 键, int 下标);

// 装备等级 × (装备品质 + 1): the sale price in 魂晶 and the panel's "装备价值".
long long 装备价值(const 装备& item);

// What a sale took and paid: the item and its place, and the stocks it paid into.
struct 售出 {
    std::string 键;
    int 下标 = 0;
    装备 物品;
    退款<double> 魂晶;
    退款<int> 强化石;
    退款<int> 点化石;
};

// Sells an item that is not the equipped one of its slot; the equipped index moves up when an earlier
// item goes. With 返还材料 (the detail panel) the stones spent on it come back too, 90 % rounded half
// to even. False, with nothing changed, for an unknown key, an index outside the list or the
// equipped item; else what it took and paid.
std::optional<售出> 出售装备(基础& r, std::string_view 键, int 下标, bool 返还材料);
// Puts a sold item back at its place in its list, the equipped mark of the list following it, and takes
// back what the sale paid. Returns the refusal tip, changing nothing, when the bag is full or the
// payment has been spent since; empty once done.
std::string 撤销出售(基础& r, const 售出& s);

// The result of an upkeep action: whether it changed the record, and the tip to show (empty: none).
struct 养成结果 {
    bool 成功 = false;
    std::string 提示;
};
inline constexpr float k养成提示秒数 = 2;

养成结果 强化装备(基础& r, std::string_view 键, int 下标);
养成结果 点化装备(基础& r, std::string_view 键, int 下标, plat::Random& rng);
养成结果 点化升级(基础& r, std::string_view 键, int 下标);

}  // namespace game
