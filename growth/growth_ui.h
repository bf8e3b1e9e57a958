#pragma once
// Small helpers shared by the growth screens (internal to this folder).
#include <string>

#include "platform/node.h"
#include "platform/ui.h"

namespace game::growth_ui {

// Dialog cards are opaque: the screens below would show through a translucent one.
inline constexpr plat::Color k卡片{24, 28, 48, 255};

// A text widget on its own node, as most fields of the screens are.
inline plat::Text& 文字(plat::Node& parent, std::string name, plat::Rect r, std::string text = {},
                        int size = 34, plat::Color color = plat::ui::palette::kText,
                        plat::Align align = plat::Align::Left) {
    return *plat::ui::label(parent, std::move(name), r, std::move(text), size, color, align).text();
}

// An item's badge: a dark tile with the item's picture, "dan/" plus its name in the sprite table, so
// each kind of pill has a shape and colour of its own.
inline plat::Node& 徽章(plat::Node& parent, plat::Rect r, const std::string& 名称) {
    plat::Node& tile = plat::ui::panel(parent, "图标", r, {20, 22, 36, 255});
    plat::ui::picture(tile, "图片", {r.w * 0.1f, r.h * 0.1f, r.w * 0.8f, r.h * 0.8f}, "dan/" + 名称);
    return tile;
}

// Puts a node above its siblings, so that a screen shown later covers buttons built after it.
inline void 置顶(plat::Node& n) {
    if (plat::Node* p = n.parent()) n.setSiblingIndex(int(p->children().size()) - 1);
}

}  // namespace game::growth_ui
