#pragma once
// The cloud-save text protocol on the game's side: the four requests, and the reading of each reply
// once the whole of it has arrived (TCP may cut a reply anywhere, inside a character or a marker, so
// nothing is read from a piece alone).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace game::云存档 {

inline constexpr size_t k回复上限 = 1024;    // register, login and upload replies
inline constexpr size_t k下载上限 = 102400;  // a download reply, framing included
inline constexpr std::string_view k下载结尾 = "结尾验证";
// The longest save text whose download reply ("下载", four characters, the text, "结尾验证") still fits.
inline constexpr size_t k存档上限 = k下载上限 - 6 - 4 * 3 - k下载结尾.size();

std::string 注册请求(std::string_view 账号, std::string_view 密码);
std::string 登录请求(std::string_view 账号, std::string_view 密码);
std::string 上传请求(std::string_view 账号, std::string_view 密码, std::string_view 存档);
std::string 下载请求(std::string_view 账号, std::string_view 密码);

// The text after a leading operation word, or nothing when the reply does not start with it.
std::optional<std::string> 去掉开头(std::string_view 回复, std::string_view 操作);

// The save text of a download reply: it must start with "下载" and end with "结尾验证"; the first two
// characters, the next four and the last four are removed. Nothing when the framing is wrong or the
// bytes are not UTF-8 text.
std::optional<std::string> 下载内容(std::string_view 回复);

}  // namespace game::云存档
