#pragma once
// Small builders for the screens: every screen is laid out from these so that panels, labels and
// buttons look alike across the game. Coordinates are design-canvas units (1080 × 1920), relative to
// the parent's top-left corner.
#include <functional>
#include <string>

#include "platform/node.h"

namespace plat::ui {

// The game's palette, used by the builders' defaults.
namespace palette {
inline constexpr Color kPanel{24, 28, 48, 235};
inline constexpr Color kPanelLight{44, 52, 86, 255};
inline constexpr Color kButton{150, 92, 16, 255};  // dark enough for white captions at 4.5:1
inline constexpr Color kButtonAlt{64, 116, 196, 255};
inline constexpr Color kDanger{180, 58, 58, 255};
inline constexpr Color kText{255, 255, 255, 255};
inline constexpr Color kTextDim{190, 196, 214, 255};
inline constexpr Color kGold{255, 214, 90, 255};
inline constexpr Color kShade{0, 0, 0, 150};
}  // namespace palette

// A plain node with a rectangle.
Node& box(Node& parent, std::string name, Rect r);
// A filled rectangle (image without sprite, or with one).
Node& panel(Node& parent, std::string name, Rect r, Color color = palette::kPanel, std::string sprite = {});
// A text line or block.
Node& label(Node& parent, std::string name, Rect r, std::string text, int size = 34,
            Color color = palette::kText, Align align = Align::Center);
// A button: a filled rectangle with a child text "文本", bound to `onClick`.
Node& button(Node& parent, std::string name, Rect r, std::string caption, std::function<void()> onClick,
             Color color = palette::kButton, int size = 34);
// A picture from a sprite path.
Node& picture(Node& parent, std::string name, Rect r, std::string sprite, Color tint = {255, 255, 255, 255});
// A full-screen shade that blocks input below a dialog, with the dialog's own node created inside it.
Node& modal(Node& parent, std::string name);
// The caption node of a button made by button().
Text* caption(Node& button);

}  // namespace plat::ui
