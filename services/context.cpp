/*
 * Turns peer text into printable ASCII for the log; the backslash is escaped too, so a literal
 * \x41 cannot pass for an escaped byte.
 */
#include "services/context.h"

namespace svc {

std::string logSafe(std::string_view s, size_t max) {
    std::string out;
    // The limit is tested before each byte, so an escape stays whole: with max 4, "abc" and a
    // newline give abc\x0a...
    for (size_t i = 0; i < s.size() && out.size() < max; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    if (out.size() >= max) out += "...";
    return out;
}

}  // namespace svc
