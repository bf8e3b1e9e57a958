/*
 * Decides whether a browser page's origin may use the server, by comparing origins in one normal
 * form. The configured list is normalised once in the constructor; allowed() normalises the
 * request's Origin the same way and looks for it in the list, then among the origins built from
 * the Host header. Both sides go through normalOrigin(), so plain string equality is enough.
 */
#include "services/origins.h"

#include <algorithm>

#include "platform/web_text.h"

namespace svc {
namespace {

// Host names, IPv4 and bracketed IPv6 literals, and a port: nothing that could end the authority early
// or smuggle a path, user or query.
bool authorityChars(std::string_view s) {
    // Expects lower-cased text: an upper-case letter would be refused.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' ||
               c == '[' || c == ']' || c == '_';
    });
}

}  // namespace

std::optional<std::string> normalOrigin(std::string_view origin) {
    if (origin.size() > 512) return std::nullopt;
    std::string o = plat::asciiLower(origin);
    std::string_view scheme, rest;
    std::string_view defaultPort;
    if (o.starts_with("http://")) {
        scheme = "http://", defaultPort = ":80";
    } else if (o.starts_with("https://")) {
        scheme = "https://", defaultPort = ":443";
    } else {
        return std::nullopt;
    }
    rest = std::string_view(o).substr(scheme.size());
    // A leading colon means a port without a host. The empty case is ruled out first, which
    // front() needs.
    if (!authorityChars(rest) || rest.front() == ':') return std::nullopt;
    const size_t bracket = rest.rfind(']'), colon = rest.rfind(':');
    // A colon before the closing bracket is part of an IPv6 literal, not a port: in "[::1]" the
    // last colon is at 2 and the bracket at 4, so no port is looked for.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        const std::string_view port = rest.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        if (rest.substr(colon) == defaultPort) rest = rest.substr(0, colon);
    }
    return std::string(scheme) + std::string(rest);
}

Origins::Origins(const std::vector<std::string>& listed, bool tls) : tls_(tls) {
    // An entry that does not normalise is left out without notice, so it allows nothing.
    for (auto& o : listed)
        if (auto n = normalOrigin(o)) listed_.push_back(*n);
}

bool Origins::allowed(std::string_view origin, std::string_view host) const {
    const auto o = normalOrigin(origin);
    if (!o) return false;
    if (std::find(listed_.begin(), listed_.end(), *o) != listed_.end()) return true;
    // Listed origins need no Host header; the server's own origin cannot be worked out without
    // one.
    if (host.empty()) return false;
    // The Host header carries the same authority, its default port usually left out as well.
    for (const char* scheme : {"https://", "http://"}) {
        if (tls_ && std::string_view(scheme) == "http://") continue;
        const auto own = normalOrigin(scheme + std::string(host));
        if (own && *own == *o) return true;
    }
    return false;
}

}  // namespace svc
