#include "services/stand_ins.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>

#include "platform/web_text.h"

namespace svc {
namespace {

std::string hex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

std::string get(const Query& q, const char* key) {
    auto it = q.find(key);
    return it == q.end() ? std::string() : it->second;
}

StandInReply error(int status, int code, std::string_view message) {
    return {status, "{\"code\":" + std::to_string(code) + ",\"error\":" + jsonString(message) + "}"};
}

bool listed(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

Query parseQuery(std::string_view query) {
    Query out;
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty()) continue;
        size_t eq = part.find('=');
        auto key = plat::percentDecode(part.substr(0, eq), true);
        auto value = eq == std::string_view::npos ? std::optional<std::string>(std::string())
                                                  : plat::percentDecode(part.substr(eq + 1), true);
        if (!key || !value) return {};
        out.emplace(std::move(*key), std::move(*value));
    }
    return out;
}

LoginStandIn::LoginStandIn(std::vector<std::string> clientIds, std::string mode, int64_t tokenMs)
    : clientIds_(std::move(clientIds)), mode_(std::move(mode)), tokenMs_(tokenMs) {}

bool LoginStandIn::knownClient(const std::string& id) const {
    return listed(clientIds_, id);
}

std::string LoginStandIn::unionId(const std::string& clientId, const std::string& user) {
    unsigned char h[16];
    std::string input = clientId + '\0' + user;
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                       nullptr, 0);
    return "u_" + hex(h, sizeof h);
}

StandInReply LoginStandIn::login(const Query& q, int64_t nowMs) {
    const std::string clientId = get(q, "client_id");
    if (!knownClient(clientId)) return error(400, 40001, "unknown client_id");
    if (mode_ == "fail") return error(401, 40100, "login refused");
    std::string user = get(q, "user");
    if (user.empty()) user = "guest";
    if (user.size() > 128) return error(400, 40002, "user too long");
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    const std::string token = hex(raw, sizeof raw);
    {
        std::lock_guard lock(mutex_);
        if (tokens_.size() >= kMaxTokens)
            std::erase_if(tokens_, [&](const auto& kv) { return kv.second.expires <= nowMs; });
        if (tokens_.size() >= kMaxTokens) tokens_.erase(tokens_.begin());
        tokens_[token] = Token{clientId, user, nowMs + tokenMs_};
    }
    return {200, "{\"code\":0,\"access_token\":\"" + token +
                     "\",\"expires_in\":" + std::to_string(tokenMs_ / 1000) + "}"};
}

StandInReply LoginStandIn::profile(const Query& q, int64_t nowMs) {
    const std::string token = get(q, "access_token");
    Token t;
    {
        std::lock_guard lock(mutex_);
        auto it = tokens_.find(token);
        if (it == tokens_.end() || it->second.expires <= nowMs)
            return error(401, 40101, "invalid access_token");
        t = it->second;
    }
    std::string body = "{\"code\":0,";
    if (mode_ != "no_unionid") body += "\"unionid\":\"" + unionId(t.clientId, t.user) + "\",";
    body += "\"nickname\":" + jsonString(t.user) + "}";
    return {200, body};
}

StandInReply PlayTimeStandIn::check(const Query& q) const {
    if (!listed(clientIds_, get(q, "client_id"))) return error(400, 40001, "unknown client_id");
    const std::string user = get(q, "user_id");
    if (user.empty()) return error(400, 40003, "missing user_id");
    const bool refused = rule_ == "deny" || (rule_ == "list" && listed(denied_, user));
    if (refused) return {200, "{\"code\":1030,\"message\":\"未成年人当前时段不可游戏\"}"};
    return {200, "{\"code\":500}"};
}

}  // namespace svc
