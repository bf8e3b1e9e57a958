/*
 * Splits "host:port" text and checks both halves before writing either output, so a refusal leaves
 * the caller's variables untouched.
 */
#include "platform/host_port.h"

#include <cctype>

namespace plat {

bool parseHostPort(std::string_view text, int minPort, std::string* hostOut, int* portOut) {
    // The last colon separates the port, so "[::1]:80" gives "[::1]" and "80"; without brackets,
    // "::1:80" fails on the colons left in the host.
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view host = text.substr(0, colon), port = text.substr(colon + 1);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2))
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        host = host.substr(1, host.size() - 2);
    } else {
        for (char c : host)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'))
                return false;
    }
    // Five digits at most keep p within 99999, so it cannot overflow; "00080" passes as 80.
    if (port.empty() || port.size() > 5) return false;
    int p = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        p = p * 10 + (c - '0');
    }
    if (p < minPort || p > 65535) return false;
    if (hostOut) *hostOut = std::string(host);
    if (portOut) *portOut = p;
    return true;
}

}  // namespace plat
