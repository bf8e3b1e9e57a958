#pragma once
// The checks and repairs a record passes before it becomes live, after a load from the save file and
// after a cloud download alike.
#include <string>

#include "state/record.h"

namespace game {

// Upgrades the arrays of older saves in their historical order: 灵魂加成数组 5 -> 7, 礼包 5 -> 7, then
// 6 -> 8, 7 -> 8, 8 -> 9, 9 -> 10, 10 -> 11; then the one-time 一点九版本更新 step.
void upgradeOldArrays(基础& r);
// Pads every array the game indexes to the length it indexes (已装备 with -1, the others with 0 or
// false). Longer arrays stay as they are.
void padArrays(基础& r);
// The first index that points nowhere (当前升级 outside 0..6, 已装备 beyond its list, a skill number
// outside the catalogue), described for a message; empty when there is none.
std::string indexProblem(const 基础& r);
// Treats every such index as none: a hero's currency becomes 0 (gold), an equipped slot -1, a skill
// slot -1, and an equipment skill line with an unknown skill is dropped.
void clearBadIndexes(基础& r);

// The whole check of a loaded or downloaded record: it needs at least the main hero (false otherwise,
// with the reason, and the record untouched); then the upgrades, the padding and the index repair.
// A current record that is already valid comes out unchanged.
bool validateRecord(基础& r, std::string* error);

}  // namespace game
