#pragma once
// A save file as one line of text a player can copy out of the game and paste into another: the save
// file's own bytes in base64 behind a short tag, and the CRC-32 of those bytes at the end, so a text cut
// short or changed on its way is caught before anything reads it.
#include <optional>
#include <string>
#include <string_view>

namespace game {

// "XXCD1:" base64 ":" eight hex digits. The tag's number is the format's version.
inline constexpr std::string_view k导出前缀 = "XXCD1:";

std::string 编码导出文本(std::string_view saveBytes);

enum class 导出文本问题 {
    无,    // the bytes came back whole
    空,    // nothing pasted
    不是,  // not a text this game exported
    不全,  // the checksum is missing or does not match: cut or changed on the way
};

// The save file's bytes back from such a text; spaces and line breaks a copy may add are ignored.
// Nothing, with what was wrong, for anything else.
std::optional<std::string> 解码导出文本(std::string_view text, 导出文本问题* why = nullptr);

// What the player reads when a text is refused.
std::string 导出文本提示(导出文本问题 why);

}  // namespace game
