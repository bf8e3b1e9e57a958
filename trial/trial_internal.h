#pragma once
// Small helpers shared by the trial's files (internal to this folder).
#include <array>
#include <string>

#include "battle/number_format.h"
#include "platform/number_text.h"
#include "platform/ui.h"
#include "state/record.h"
#include "state/registries.h"

namespace game::历战内部 {

// A curio level, 0 for an index the record does not hold.
inline int 奇物加成(const 基础& r, size_t i) {
    return i < r.奇物.size() ? r.奇物[i] : 0;
}

// The run's six chaos-qi pools in grade order (凡品 … 混沌).
inline std::array<double*, 6> 池() {
    return {&历战副本::凡品混沌之气, &历战副本::灵品混沌之气, &历战副本::圣品混沌之气,
            &历战副本::仙品混沌之气, &历战副本::神品混沌之气, &历战副本::混沌之气};
}

// A whole number as the game shows a rounded double: halves to even, then the general form.
inline std::string 整数文本(double v) {
    return 常规数字文本(plat::roundHalfEven(v) + 0.0);
}

// A text widget on a node of its own.
inline plat::Text& 文本(plat::Node& parent, std::string name, plat::Rect r, std::string text, int size,
                        plat::Align align = plat::Align::Left, plat::Color color = plat::ui::palette::kText) {
    return *plat::ui::label(parent, std::move(name), r, std::move(text), size, color, align).text();
}

}  // namespace game::历战内部
