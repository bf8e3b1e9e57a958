/*
 * Draws an item's grade as a word on a coloured badge. 品质标记 makes the badge once; 显示品质 and 清除品质
 * then restyle it through the returned text.
 */
#include "equipment/quality_mark.h"

#include "equipment/items.h"
#include "equipment/screen_util.h"
#include "platform/ui.h"

namespace game {

std::string_view 品质名称(int 装备品质) {
    switch (装备品质) {
        case 1:
            return "灵品";
        case 2:
            return "圣品";
        case 3:
            return "仙品";
        default:
            return "凡品";
    }
}

plat::Text& 品质标记(plat::Node& parent, plat::Rect r, int size) {
    // Text and background share this node, which is how the other functions reach the image from
    // the text.
    plat::Node& n = plat::ui::panel(parent, "品质", r, {0, 0, 0, 0});
    plat::Text& t = n.addText();
    t.setFontSize(size);
    t.setAlign(plat::Align::Center);
    return t;
}

void 显示品质(plat::Text& badge, int 装备品质) {
    const plat::Color back = 品质颜色(装备品质);
    badge.setText(std::string(品质名称(装备品质)));
    badge.node().image()->setColor(back);
    // Blue and purple are dark enough for white; white and green take the dark ink.
    badge.setColor(装备品质 == 2 || 装备品质 == 3 ? plat::ui::palette::kText : equip_ui::k深底);
}

void 清除品质(plat::Text& badge) {
    badge.setText({});
    // Clearing the word alone would leave a coloured block.
    badge.node().image()->setColor({0, 0, 0, 0});
}

}  // namespace game
