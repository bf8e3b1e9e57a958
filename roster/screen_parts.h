#pragma once
// Small helpers shared by the roster screens (internal to this folder).
#include <string>
#include <string_view>

#include "battle/tip_text.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "state/registries.h"

namespace game::roster_ui {

// Reports through the shared tip line; a scene without one (a test scene) just shows no tip.
inline void 提示(std::string_view text, float seconds) {
    if (TXTwenben::instance) TXTwenben::instance->提示文本(std::string(text), seconds);
}

// Dialogs go under the main background registered as "背景"; before the main menu registers it, under
// the scene's node of that name, else under the node that asked.
inline plat::Node& 对话框父节点(plat::Node& from) {
    if (plat::Node* n = 预制体::查找("背景"); n && !n->destroyed()) return *n;
    if (plat::Node* n = from.engine().find("背景"); n && !n->destroyed()) return *n;
    return from;
}

// A text widget on its own node, as most fields of the screens are.
inline plat::Text& 文字(plat::Node& parent, std::string name, plat::Rect r, std::string text = {},
                        int size = 36, plat::Color color = plat::ui::palette::kText,
                        plat::Align align = plat::Align::Left) {
    return *plat::ui::label(parent, std::move(name), r, std::move(text), size, color, align).text();
}

// Dialog cards are opaque: the screens below would show through a translucent one.
inline constexpr plat::Color k卡片{24, 28, 48, 255};

// A centred dialog card on a shade that blocks what lies below; returns the card.
inline plat::Node& 对话框(plat::Node& shade, plat::Rect card, const char* title) {
    plat::Node& c = plat::ui::panel(shade, "面板", card, k卡片);
    plat::ui::panel(c, "标题栏", {0, 0, card.w, 110}, plat::ui::palette::kPanelLight);
    文字(c, "标题", {0, 10, card.w, 90}, title, 50, plat::ui::palette::kGold, plat::Align::Center);
    return c;
}

// Puts a node above its siblings, so that a screen shown later covers buttons built after it.
inline void 置顶(plat::Node& n) {
    if (plat::Node* p = n.parent()) n.setSiblingIndex(int(p->children().size()) - 1);
}

}  // namespace game::roster_ui
