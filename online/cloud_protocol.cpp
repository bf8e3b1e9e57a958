/*
 * Builds requests by joining an operation word, the fields and separators naming that operation,
 * and strips the framing from replies. Both readers expect a complete reply and return nothing
 * when it doesn't match, which callers must keep apart from an empty string.
 */
#include "online/cloud_protocol.h"

#include "platform/utf8.h"

namespace game::云存档 {

namespace {

std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) out += p;
    return out;
}

}  // namespace

std::string 注册请求(std::string_view 账号, std::string_view 密码) {
    return join({"注册", 账号, "注册的分割符号", 密码, "结束"});
}

std::string 登录请求(std::string_view 账号, std::string_view 密码) {
    return join({"登录", 账号, "登录的分割符号", 密码, "结束"});
}

std::string 上传请求(std::string_view 账号, std::string_view 密码, std::string_view 存档) {
    return join({"上传", 账号, "上传的分割符号", 密码, "上传的分割符号头验证上传的分割符号", 存档,
                 "上传的分割符号尾验证结束"});
}

std::string 下载请求(std::string_view 账号, std::string_view 密码) {
    return join({"下载", 账号, "下载的分割符号", 密码, "结束"});
}

std::optional<std::string> 去掉开头(std::string_view 回复, std::string_view 操作) {
    // A reply shorter than the word simply compares unequal; one equal to it yields an empty
    // string.
    if (回复.substr(0, 操作.size()) != 操作 || !plat::utf8::valid(回复)) return std::nullopt;
    return std::string(回复.substr(操作.size()));
}

std::optional<std::string> 下载内容(std::string_view 回复) {
    constexpr std::string_view head = "下载";
    if (!plat::utf8::valid(回复) || 回复.substr(0, head.size()) != head ||
        回复.size() < head.size() + k下载结尾.size() ||
        回复.substr(回复.size() - k下载结尾.size()) != k下载结尾)
        return std::nullopt;
    std::string_view body = 回复.substr(head.size(), 回复.size() - head.size() - k下载结尾.size());
    // Counted in characters, since their byte widths can vary.
    const size_t tag = plat::utf8::bytesOfFirst(body, 4);
    if (tag == std::string_view::npos) return std::nullopt;
    return std::string(body.substr(tag));
}

}  // namespace game::云存档
