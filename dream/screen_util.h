#pragma once
// Small helpers shared by the dream screens (internal to this folder).
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "battle/number_format.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "platform/ui.h"

namespace game::dream_ui {

namespace ui = plat::ui;

namespace colour {
inline constexpr plat::Color kNight{16, 14, 34, 255};          // backdrop of the run
inline constexpr plat::Color kPanel{34, 30, 64, 255};          // panels over it
inline constexpr plat::Color kCard{56, 48, 98, 255};           // cards and slots
inline constexpr plat::Color kCardDim{40, 36, 66, 255};        // a slot with nothing in it
inline constexpr plat::Color kViolet{120, 72, 190, 255};       // the dream's accent, under white captions
inline constexpr plat::Color kVioletText{182, 140, 240, 255};  // the accent as text on the dark panels
inline constexpr plat::Color kGold{255, 214, 90, 255};
inline constexpr plat::Color kText{240, 236, 255, 255};
inline constexpr plat::Color kDim{186, 180, 214, 255};
inline constexpr plat::Color kGreen{120, 230, 140, 255};
inline constexpr plat::Color kRed{236, 92, 92, 255};
inline constexpr plat::Color kLine{200, 180, 255, 150};
}  // namespace colour

// The smallest text size any dream screen uses: readable on a phone.
inline constexpr int kMinText = 28;

// A text widget on its own node.
inline plat::Text& 文本(plat::Node& parent, std::string name, plat::Rect r, std::string text, int size,
                        plat::Align align = plat::Align::Left, plat::Color color = colour::kText) {
    return *plat::ui::label(parent, std::move(name), r, std::move(text), std::max(size, kMinText), color,
                            align)
                .text();
}

inline plat::Node& 按钮(plat::Node& parent, std::string name, plat::Rect r, std::string caption,
                        std::function<void()> onClick, plat::Color color = plat::ui::palette::kButton,
                        int size = 36) {
    return plat::ui::button(parent, std::move(name), r, std::move(caption), std::move(onClick), color,
                            std::max(size, kMinText));
}

// A value for a bar or a progress share: guarded against a zero or negative divisor and kept in [0, 1].
inline float 比例(double part, double whole) {
    if (!(whole > 0) || !std::isfinite(part) || !std::isfinite(whole)) return 0.0f;
    return float(std::clamp(part / whole, 0.0, 1.0));
}

// A number written plain: in the default notation the general form with at most 15 significant digits.
inline std::string 普通(double v) {
    return 常规数字文本(v);
}

// Round half to even, as an integer text.
inline std::string 取整(double v) {
    return 常规数字文本(plat::roundHalfEven(v));
}

}  // namespace game::dream_ui
