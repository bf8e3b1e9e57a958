/*
 * Turns items and stocks into the texts the panels print, without changing the record. Attribute
 * values are stored as plain numbers and scaled here by the enhancement factor. The comparison
 * sums two items into 伤害加成 through 累加属性, then walks the k种类 table to word the differences. An
 * empty optional means there is nothing to show, which callers must tell apart from a text.
 */
#include "equipment/panel_text.h"

#include "battle/number_format.h"
#include "equipment/items.h"
#include "equipment/upkeep.h"
#include "platform/number_text.h"

namespace game {

namespace {

// Level 0 gives 1 and level 3 gives 1.3.
double 强化系数(const 装备& item) {
    return 1 + 0.1 * item.装备强化等级;
}

// The comparison kinds in attribute-type order, with the text each prints.
struct 种类 {
    const char* 名称;
    // 累加属性 writes through this pointer to member and 装备对比 reads through it, so both agree on the
    // field.
    double 伤害加成::*字段;
    bool 百分比;      // shown × 100 with "%"
    bool 零带百分号;  // the unchanged text keeps the "%"
};
// The row index is the attribute's 词汇类型; reordering rows would credit values to the wrong kind.
constexpr 种类 k种类[k对比种类] = {
    {"攻击力", &伤害加成::攻击力, false, false},
    {"伤害加深", &伤害加成::伤害加深, true, true},
    {"攻击伤害加成", &伤害加成::攻击伤害加成, true, false},
    {"攻击速度", &伤害加成::攻击速度, true, false},
    {"点击伤害加成", &伤害加成::点击伤害加成, true, false},
    {"金币加成", &伤害加成::金币加成, true, false},
    {"易伤伤害加成", &伤害加成::易伤伤害加成, true, false},
};

}  // namespace

std::optional<std::string> 属性行文本(const 装备& item, bool 含强化) {
    if (item.装备属性.empty()) return std::nullopt;
    const double factor = 含强化 ? 强化系数(item) : 1;
    std::string out;
    for (const auto& line : item.装备属性) {
        out += 返回装备属性类型(line.词汇类型);
        if (line.词汇类型 == 0) {
            out += 常规数字文本(含强化 ? line.属性数值 * factor : line.属性数值);
            out += "\n";
        } else {
            // A stored 0.25 at enhancement level 2 becomes 0.25 × 100 × 1.2 = 30, printed before
            // "%".
            out += 常规数字文本(含强化 ? line.属性数值 * 100 * factor : line.属性数值 * 100);
            out += "%\n";
        }
    }
    return out;
}

std::optional<std::string> 技能行文本(const 装备& item) {
    if (item.装备技能属性.empty()) return std::nullopt;
    // The first skill line alone is shown; its level 3 reads as 30%.
    const auto& line = item.装备技能属性.front();
    // A skill outside the catalogue (a save the checks did not see) shows without a name.
    std::string name;
    if (line.技能ID >= 0 && size_t(line.技能ID) < 全局技能::技能.size())
        name = 全局技能::技能[size_t(line.技能ID)].技能名称;
    return "<color=#A020F0>" + name + "技能增幅" + std::to_string((long long)line.技能属性等级 * 10) +
           "%</color>";
}

详情文本 装备详情(const 装备& item, std::optional<std::string> 旧属性文本) {
    详情文本 t;
    const int k = item.装备强化等级;
    t.装备名称 = item.装备名称.value_or("") + "+" + std::to_string(k);
    t.装备等级 = "LV：" + std::to_string(item.装备等级);
    t.装备价值 = "装备价值：" + 数字文本(装备价值(item));
    // The first attribute line replaces what the text held; the skill line is appended after it.
    t.装备属性 = 属性行文本(item, true);
    // An item without attribute lines keeps the caller's old text; if there is none, a skill line
    // starts from an empty one.
    if (!t.装备属性) t.装备属性 = std::move(旧属性文本);
    if (auto skill = 技能行文本(item)) {
        t.装备属性 = t.装备属性.value_or("") + *skill;
        t.点化升级消耗文本 = "升级消耗点化石:" + 数字文本(item.装备技能属性.front().技能属性等级);
    }
    // These costs must match what 强化装备 takes: going from level 3 costs 4 stones and 3000 魂晶.
    // Adding 1.0 does the sum in double, so the largest int level cannot overflow.
    t.强化消耗强化石文本 = "消耗强化石:" + 数字文本(k + 1.0);
    t.强化消耗魂晶文本 = 数字文本(k * 1000.0);
    return t;
}

库存文本 装备库存(const 基础& r) {
    return {"数量:" + 常规数字文本(r.魂晶), "强化石数量:" + 数字文本(r.装备强化石),
            "点化石数量" + 数字文本(r.装备点化石)};
}

void 累加属性(伤害加成& sum, const 装备& item) {
    const double factor = 强化系数(item);
    for (const auto& line : item.装备属性)
        if (line.词汇类型 >= 0 && line.词汇类型 < k对比种类)
            sum.*k种类[line.词汇类型].字段 += line.属性数值 * factor;
}

std::optional<std::array<对比行, k对比种类>> 装备对比(const 基础& r, int 下标, int 栏位) {
    if (栏位 < 0 || 栏位 >= int(k装备栏数)) return std::nullopt;
    const auto& list = r.装备栏(栏位);
    if (下标 < 0 || size_t(下标) >= list.size()) return std::nullopt;
    伤害加成 equipped, candidate;
    if (size_t(栏位) < r.已装备.size()) {
        const int e = r.已装备[size_t(栏位)];
        // An equipped index of -1 or past the list leaves the sums untouched, so the candidate is
        // compared with nothing equipped.
        if (e >= 0 && size_t(e) < list.size()) 累加属性(equipped, list[size_t(e)]);
    }
    累加属性(candidate, list[size_t(下标)]);

    std::array<对比行, k对比种类> rows;
    for (int i = 0; i < k对比种类; ++i) {
        const 种类& kind = k种类[i];
        const double c = candidate.*kind.字段, e = equipped.*kind.字段;
        对比行& row = rows[size_t(i)];
        row.文本 = kind.名称;
        // Exact equality works for an item compared with itself, since both sums run through the
        // same steps.
        if (c == e) {
            row.趋势 = 变化::无变化;
            row.文本 += kind.零带百分号 ? ":0%" : ":0";
            continue;
        }
        row.趋势 = c > e ? 变化::上升 : 变化::下降;
        // The difference is kept positive because the sign comes from the prefix: 0.5 against 0.25
        // reads ":+25%".
        const double diff = c > e ? c - e : e - c;
        row.文本 += c > e ? ":+" : ":-";
        row.文本 += 常规数字文本(kind.百分比 ? 100 * diff : diff);
        if (kind.百分比) row.文本 += "%";
    }
    return rows;
}

}  // namespace game
