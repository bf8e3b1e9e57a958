#pragma once
// The vocabulary of equipment: the five slots, the quality codes, the attribute line types, and how a
// chest makes an item. Rules only: they act on a record and a random source, and leave showing the
// result to the screens.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random.h"
#include "platform/widgets.h"
#include "state/record.h"

namespace game {

struct 装备栏位 {
    int 下标;               // index into 基础::已装备 and the comparison's slot number
    std::string_view 键;    // name of the list in 基础, the panels' slot key
    std::string_view 名称;  // name given to every item of the slot
    std::string_view 图标前缀;
    int 图标数量;  // icons are numbered 1..图标数量
};

inline constexpr std::array<装备栏位, 5> k装备栏位{{
    {0, "武器", "一把剑", "wuqi/Sword_", 61},
    {1, "衣服", "一件衣服", "yifu/Chest_", 61},
    {2, "裤子", "一件裤子", "kuzi/Pants_", 42},
    {3, "鞋子", "一双鞋子", "xiezi/Boots_", 56},
    {4, "手套", "一双手套", "shoutao/Gloves_", 28},
}};

// Slot index of a slot key; nothing for any other text.
std::optional<int> 栏位下标(std::string_view 键);

// The five lists together hold at most this many items; a chest is refused at or above it.
inline constexpr int k背包上限 = 30;
int 装备总数(const 基础& r);
bool 背包已满(const 基础& r);

// Equipment colours; purple is the equipment's own, darker than the registry's.
namespace 装备色 {
inline constexpr plat::Color 黑色{0, 0, 0, 255};
inline constexpr plat::Color 白色{255, 255, 255, 255};
inline constexpr plat::Color 绿色{0, 255, 0, 255};
inline constexpr plat::Color 蓝色{0, 0, 255, 255};
inline constexpr plat::Color 紫色{69, 0, 106, 255};
}  // namespace 装备色

// 1 -> green, 2 -> blue, 3 -> purple, anything else white.
plat::Color 品质颜色(int 装备品质);
// Quality from the number of attribute lines: 1..4 -> 0..3, any other count 0.
int 返回装备品质(int 装备词汇数量);

// Label printed before an attribute value; "攻击力" for a type outside 0..6.
std::string_view 返回装备属性类型(int 词汇类型);
inline constexpr int k属性类型数 = 7;

// Chests 0..3: wooden, bronze, gold, diamond.
inline constexpr int k宝箱种类 = 4;
inline constexpr std::array<int, k宝箱种类> k宝箱价格系数{30, 45, 60, 75};
inline constexpr int k无效宝箱价格 = 999999999;
inline constexpr std::string_view k魂晶货币 = "魂晶";
inline constexpr std::string_view k钻石货币 = "钻石";

// Price in 魂晶 of one chest at this chest level; the diamond chest bought with diamonds is free here
// (the shop has taken its diamonds). Wide, so that a huge level from a save cannot overflow.
long long 宝箱价格(int 宝箱类型, int 宝箱等级, std::string_view 货币类型 = k魂晶货币);

// Line count for a chest: one draw r in [1, 101) against the chest's thresholds; 0 for an unknown type.
int 返回词汇数量(int 宝箱类型, plat::Random& rng);
// One attribute line for an item of level L: the type in [0, 7), then its value.
装备属性 返回装备属性(int 装备等级, plat::Random& rng);

enum class 开箱结果 { 成功, 背包已满, 魂晶不足, 钻石不足 };
struct 开箱 {
    开箱结果 结果 = 开箱结果::成功;
    int 栏位 = -1;  // slot of the new item, appended at the end of that list
};
// Buys and opens one chest: refuses a full bag first, then too little 魂晶, changing nothing; otherwise
// makes the item, takes the price and appends the item. Draw order: slot, line count, icon, lines.
开箱 开启宝箱(基础& r, int 宝箱类型, std::string_view 货币类型, plat::Random& rng);
// The diamond shop's chest: the bag's room, then the diamonds, are checked before anything is taken, so
// a full bag costs no diamonds; then the diamonds are paid and the chest opens as a diamond chest bought
// with diamonds (no 魂晶, items at the highest stage cleared).
开箱 购买钻石宝箱(基础& r, int 钻石价格, plat::Random& rng);
inline constexpr std::string_view k背包已满提示 = "装备已到上限，请先出售多余的装备。";
inline constexpr std::string_view k魂晶不足提示 = "购买失败，魂晶不足！";

// Marks item 下标 of the slot as the equipped one and records it in 已装备; other slots stay as they
// are. False (and nothing changes) for an unknown key or an index outside the list.
bool 携带装备(基础& r, std::string_view 键, int 下标);

// Chest level moves between 1 and 通关最大关卡数; true when it moved.
bool 增加宝箱等级(基础& r);
bool 减少宝箱等级(基础& r);

}  // namespace game
