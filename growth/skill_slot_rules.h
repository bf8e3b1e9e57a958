#pragma once
// The arithmetic of a hero's three skill slots apart from the upgrade panel: the diamond price of a
// draw, the level cap, one level bought with a skill pill, and the description texts.
#include <string>

#include "state/record.h"

namespace game {

// Slot s (1, 2 or 3) of a hero: its skill, level and draw count; null for any other number.
int* 技能栏技能(角色& h, int s);
int* 技能栏等级(角色& h, int s);
int* 技能栏更换次数(角色& h, int s);

// Diamonds the next draw costs after c draws: c + 1 up to 9, then 10 (never below 1).
int 技能更换价格(int c);

// The slot level cap: 角色技能等级上限 + 100, wide so that no bonus wraps it.
int64_t 技能等级上限(const 基础& r);

enum class 技能升级结果 { 成功, 技能丹不足, 已达上限, 无此技能栏 };
// One level of slot s for one skill pill. The pill check comes before the cap; an empty slot can be
// raised too.
技能升级结果 技能升级(基础& r, 角色& h, int s);

// A catalogue description with every "技能等级" replaced by `替换`.
std::string 替换技能等级(const std::string& 描述, const std::string& 替换);

}  // namespace game
