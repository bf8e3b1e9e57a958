#pragma once
// A number from zero to ten as its Chinese numeral, as the battle's texts show it.
#include <string>

namespace game {

// 0 -> "零" … 10 -> "十"; any other value -> "零".
inline std::string 阿拉伯转汉字(int n) {
    static constexpr const char* kNumerals[] = {"零", "一", "二", "三", "四", "五",
                                                "六", "七", "八", "九", "十"};
    return n >= 0 && n <= 10 ? kNumerals[n] : kNumerals[0];
}

}  // namespace game
