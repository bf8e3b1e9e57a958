#pragma once
// What the three item panels print: the detail panel, the comparison with the equipped item and the
// item-obtained popup. Texts only, so the screens and the tests read the same words.
#include <array>
#include <optional>
#include <string>

#include "platform/widgets.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

// The attribute lines, one per line ending in "\n": label, then the value (attack as it is, every
// other type × 100 with "%"). With 含强化 each value counts × (1 + 0.1 × enhancement level), as the
// detail panel shows it; the popup shows a new item's raw values. Nothing when the item has no line.
std::optional<std::string> 属性行文本(const 装备& item, bool 含强化);
// The skill line as the detail panel appends it, in purple; nothing without a skill line.
std::optional<std::string> 技能行文本(const 装备& item);

// The detail panel's texts for one item. The optional ones are left as they were when empty.
struct 详情文本 {
    std::string 装备名称;  // name + "+" + enhancement level
    std::string 装备等级;
    std::string 装备价值;
    std::optional<std::string> 装备属性;  // the whole text: attribute lines, then the skill line
    std::optional<std::string> 点化升级消耗文本;
    std::string 强化消耗强化石文本;
    std::string 强化消耗魂晶文本;
};
详情文本 装备详情(const 装备& item, std::optional<std::string> 旧属性文本 = std::nullopt);

// The three stock read-outs at the foot of the detail panel.
struct 库存文本 {
    std::string 魂晶数量文本;
    std::string 强化石数量文本;
    std::string 点化石数量文本;
};
库存文本 装备库存(const 基础& r);

// Attribute sums of one item into the seven comparison kinds, enhancement included.
void 累加属性(伤害加成& sum, const 装备& item);

enum class 变化 { 上升, 下降, 无变化 };
struct 对比行 {
    std::string 文本;
    变化 趋势 = 变化::无变化;
};
inline constexpr int k对比种类 = 7;
// Candidate item 下标 of slot 栏位 against the equipped item of that slot (all zero when none),
// one row per kind in the order 攻击力 … 易伤伤害加成. Empty for a slot or index that points nowhere.
std::optional<std::array<对比行, k对比种类>> 装备对比(const 基础& r, int 下标, int 栏位);

}  // namespace game
