#pragma once
// Small helpers shared by the equipment screens (internal to this folder).
#include <functional>
#include <string>
#include <string_view>

#include "battle/tip_text.h"
#include "battle/undo.h"
#include "equipment/upkeep.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "state/registries.h"

namespace game::equip_ui {

// Reports through the shared tip line; a scene without one (a test scene) just has no tip.
inline void 提示(std::string_view text, float seconds) {
    if (TXTwenben::instance) TXTwenben::instance->提示文本(std::string(text), seconds);
}

// Offers the undo of a sale on the tip line.
inline void 提供撤销(售出 sold) {
    chexiao::提供([sold = std::move(sold)](基础& r) { return 撤销出售(r, sold); });
}

// Dialogs go under the main background registered as "背景"; before the main menu registers it, under
// the scene's node of that name, else under the node that asked.
inline plat::Node& 对话框父节点(plat::Node& from) {
    if (plat::Node* n = 预制体::查找("背景"); n && !n->destroyed()) return *n;
    if (plat::Node* n = from.engine().find("背景"); n && !n->destroyed()) return *n;
    return from;
}

// Blue and purple quality texts are dark: they sit on a light backdrop, white and green ones on a dark.
inline constexpr plat::Color k浅底{214, 218, 232, 255};
inline constexpr plat::Color k深底{22, 26, 44, 255};
inline plat::Color 品质文字底色(int 装备品质) {
    return 装备品质 == 2 || 装备品质 == 3 ? k浅底 : k深底;
}
// Plain text on that backdrop: dark on the light one, white on the dark one.
inline plat::Color 品质底上文字色(int 装备品质) {
    return 品质文字底色(装备品质) == k浅底 ? k深底 : plat::ui::palette::kText;
}

// A text widget on its own node, as most fields of the screens are.
inline plat::Text& 文本(plat::Node& parent, std::string name, plat::Rect r, std::string text, int size,
                        plat::Align align = plat::Align::Left, plat::Color color = plat::ui::palette::kText) {
    return *plat::ui::label(parent, std::move(name), r, std::move(text), size, color, align).text();
}

// A button without a caption node of its own (the caller adds what it shows).
inline plat::Button& 按钮(plat::Node& node, std::function<void()> onClick) {
    plat::Button& b = node.addButton();
    b.onClick(std::move(onClick));
    return b;
}

}  // namespace game::equip_ui
