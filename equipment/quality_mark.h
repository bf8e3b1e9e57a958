#pragma once
// Quality told by a word as well as by its colour: a small badge in the quality's colour carrying the
// grade's name, in the words the game's chaos qi grades use (凡品, 灵品, 圣品, 仙品).
#include <string_view>

#include "platform/node.h"
#include "platform/widgets.h"

namespace game {

// The grade's name; every code outside 1 to 3 is white, so it reads 凡品.
std::string_view 品质名称(int 装备品质);

// A badge node "品质" at r under parent, empty until shown.
plat::Text& 品质标记(plat::Node& parent, plat::Rect r, int size);
// Shows the grade on the badge: its name, the quality colour behind it, text that reads on that colour.
void 显示品质(plat::Text& badge, int 装备品质);
// An empty cell's badge: no word, nothing drawn.
void 清除品质(plat::Text& badge);

}  // namespace game
