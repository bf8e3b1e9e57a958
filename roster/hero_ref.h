#pragma once
// Stable references to heroes of the live roster. Cards and dialogs open for one hero while the roster
// can still move under them (line changes swap entries, a release or dismissal closes a gap, a load or a
// download replaces the record), so they keep a reference and look the hero's index up when they act.
// Every change of the roster's order goes through 角色追加 / 角色移除 / 角色插入 / 角色交换, which keep the
// references in step; a roster changed any other way (a new record, a different length) makes every older
// reference unknown, so that a stale card refuses instead of acting on whoever stands at its old index.
#include <cstdint>

#include "state/record.h"

namespace game {

struct 角色引用 {
    uint64_t 编号 = 0;  // 0: no hero
    bool operator==(const 角色引用&) const = default;
};

// The reference of the hero at roster index i of the live record; an empty one for an index outside it.
角色引用 引用角色(int i);
// The hero's current roster index, or -1 when it is no longer in the live roster.
int 引用下标(角色引用 ref);

// Order changes of the live roster; the upgrade panel's selected index follows its hero.
void 角色追加(角色 h);
void 角色移除(int i);
// Puts a hero back at index i (at the end when the roster is shorter): the undo of a dismissal.
void 角色插入(int i, 角色 h);
void 角色交换(int i, int j);

}  // namespace game
