/*
 * Writes and reads the JSON text of a save. The writers append to a caller's Out: appendDouble
 * goes through appendGeneral15, which answers from a per-thread memo or has appendFraction15 make
 * the digits, and both string writers share the ASCII escapes. The reader moves one cursor, p_,
 * over text it does not own; a caller opens a container, loops on nextKey or nextElement, and
 * reads or skips one value per turn. The first failure stays in error_ and makes both loop calls
 * return false, so ok() must be asked afterwards to tell an error from a normal end.
 */
#include "state/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/float_chars.h"

namespace game::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnitEscape(Out& out, uint32_t unit) {
    char e[6] = {'\\',           'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15],
                 kHex[unit & 15]};
    out.append(e, 6);
}

// An ASCII character that cannot stand in a string as itself: its short escape where JSON has one.
void appendAsciiEscape(Out& out, unsigned char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\b':
            out += "\\b";
            break;
        default:
            appendUnitEscape(out, c);
            break;
    }
}

// Gives 0 to 15, or -1 for a character that is no hex digit; both letter cases are accepted
// although the writer makes lower case only.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A plain range test, which unlike std::isdigit also takes the negative char values that UTF-8
// bytes may have.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Doubling keeps repeated small appends cheap, and n_ + k covers an append larger than that or a
// buffer of size 0. The resize may move the text, so pointers and views taken earlier no longer
// hold.
void Out::grow(size_t k) {
    buf_.resize(std::max(buf_.size() * 2, n_ + k));
}

namespace {

bool appendFraction15(Out& out, double v);

// Direct-mapped by the value's bits; an entry of length 0 is empty. One per thread, so that writers on
// several threads share nothing.
struct GeneralMemo {
    // The key is the bit pattern, not the numeric value, so a hit means exactly the same double.
    // The longest text appendFraction15 makes is 22 characters, as in -1.23456789012345E-100,
    // which fits the 24 here.
    struct Entry {
        uint64_t bits = 0;
        uint8_t length = 0;
        bool mark = false;  // what appendGeneral15 returned for it
        char text[24] = {};
    };
    Entry entries[256];
};
thread_local GeneralMemo generalMemo;

}  // namespace

bool appendGeneral15(Out& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
        return false;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-Infinity" : "Infinity";
        return false;
    }
    // Zero is handled before the whole-number branch because the cast to int64_t there would lose
    // the sign of -0.
    if (v == 0) {
        out += std::signbit(v) ? "-0" : "0";
        return false;
    }
    // Whole numbers below 10^15 have at most 15 digits: their exact digits are the general form.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, int64_t(v));
        out.append(buf, size_t(r.ptr - buf));
        return false;
    }
    // Most of a save's fractional figures (rates, factors, whatever did not change since the last
    // save) were written before: the text last made for each of a few hundred values is kept.
    GeneralMemo::Entry& e = generalMemo.entries[(plat::bitsOf(v) * 0x9E3779B97F4A7C15ull) >> 56];
    if (e.length > 0 && e.bits == plat::bitsOf(v)) {
        out.append(e.text, e.length);
        return e.mark;
    }
    // An offset is kept rather than a pointer, since the append may grow and move the buffer; the
    // new text is then cut out of the finished view.
    const size_t start = out.size();
    const bool mark = appendFraction15(out, v);
    const std::string_view text = out.view().substr(start);
    if (text.size() <= sizeof e.text) {
        e.bits = plat::bitsOf(v);
        e.length = uint8_t(text.size());
        e.mark = mark;
        std::memcpy(e.text, text.data(), text.size());
    }
    return mark;
}

namespace {

// The general form of a finite value that is not a whole number below 10^15.
bool appendFraction15(Out& out, double v) {
    char buf[40];
    // d.dddddddddddddde±XX: 15 significant digits, correctly rounded from the binary value.
    auto r = plat::toCharsScientific(buf, buf + sizeof buf, v, 14);
    const char* p = buf;
    const char* end = r.ptr;
    bool neg = *p == '-';
    if (neg) ++p;
    char digits[16];
    int n = 0;
    // Collects the bare digits without the point, leaving p on the 'e'. At most 15 arrive, so
    // digits[16] is enough.
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exp = 0;
    // std::from_chars accepts a minus but no plus, so a plus after the 'e' is stepped over first.
    std::from_chars(p + 1 + (p[1] == '+'), end, exp);
    while (n > 1 && digits[n - 1] == '0') --n;

    if (neg) out.push_back('-');
    // Scientific form, with one digit before the point and at least two in the exponent: 0.0000015
    // has digits 15 and exponent -6, giving 1.5E-06.
    if (exp >= 15 || exp < -5) {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits + 1, size_t(n - 1));
        }
        out.push_back('E');
        out.push_back(exp < 0 ? '-' : '+');
        int a = exp < 0 ? -exp : exp;
        if (a < 10) out.push_back('0');
        auto er = std::to_chars(buf, buf + sizeof buf, a);
        out.append(buf, size_t(er.ptr - buf));
        return true;
    } else if (exp >= 0) {
        // The first exp + 1 digits stand before the point: 1234.5 has exponent 3 and digits 12345,
        // so four go before it and one after.
        int whole = exp + 1;
        out.append(digits, size_t(std::min(n, whole)));
        // Reached when rounding leaves fewer digits than the whole part needs: 99999.99999999999
        // rounds to digit 1 with exponent 5, so five zeros follow. No point is written, and the
        // false result makes appendDouble add ".0".
        if (n < whole) out.append(size_t(whole - n), '0');
        if (n > whole) {
            out.push_back('.');
            out.append(digits + whole, size_t(n - whole));
            return true;
        }
        return false;
    } else {
        out += "0.";
        // The exponent here is -1 to -5: 0.00012 has exponent -4, so three zeros come between the
        // point and 12.
        out.append(size_t(-exp - 1), '0');
        out.append(digits, size_t(n));
        return true;
    }
}

}  // namespace

// Non-finite values return early so that ".0" is never added to their quoted names.
void appendDouble(Out& out, double v) {
    if (!std::isfinite(v)) {
        out.push_back('"');
        appendGeneral15(out, v);
        out.push_back('"');
        return;
    }
    if (!appendGeneral15(out, v)) out += ".0";
}

std::string formatDouble(double v) {
    Out o(40);
    appendDouble(o, v);
    return o.take();
}

void appendInt(Out& out, int v) {
    // The longest int, -2147483648, takes 11 characters.
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}

std::string quoteString(std::string_view utf8) {
    Out o(utf8.size() * 6 + 2);
    appendString(o, utf8);
    return o.take();
}

std::string quoteDate(plat::DateTime t) {
    // The date text is 19 characters, 21 with its quotes.
    Out o(24);
    appendDate(o, t);
    return o.take();
}

void appendString(Out& out, std::string_view s) {
    out.push_back('"');
    size_t i = 0;
    while (i < s.size()) {
        // Runs of plain printable ASCII go in one piece.
        size_t j = i;
        while (j < s.size()) {
            unsigned char c = uint8_t(s[j]);
            if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') break;
            ++j;
        }
        out.append(s.data() + i, j - i);
        i = j;
        if (i == s.size()) break;
        unsigned char c = uint8_t(s[i]);
        if (c < 0x80) {
            ++i;
            appendAsciiEscape(out, c);
            continue;
        }
        // The call moves i past what it decoded, so the loop needs no step of its own here.
        uint32_t cp = plat::utf8::decode(s, i);
        if (cp >= 0x10000) {
            // Characters beyond 0xFFFF need two UTF-16 units: U+1F600 less 0x10000 is 0xF600,
            // whose upper bits give d83d and lower ten bits de00.
            cp -= 0x10000;
            appendUnitEscape(out, 0xD800 | (cp >> 10));
            appendUnitEscape(out, 0xDC00 | (cp & 0x3FF));
        } else {
            appendUnitEscape(out, cp);
        }
    }
    out.push_back('"');
}

// Follows the run-and-exception pattern of appendString, but valid multi-byte characters and 0x7F
// belong to the run and are copied unchanged.
void appendSaveString(Out& out, std::string_view s) {
    out.push_back('"');
    size_t i = 0;
    while (i < s.size()) {
        // Runs of characters that stand as themselves (valid multi-byte sequences included) go in one piece.
        size_t j = i;
        while (j < s.size()) {
            unsigned char c = uint8_t(s[j]);
            if (c < 0x80) {
                if (c < 0x20 || c == '"' || c == '\\') break;
                ++j;
                continue;
            }
            size_t k = j;
            // U+FFFD may also stand in the text legitimately, where it takes three bytes; only a
            // step of a single byte marks input that is not UTF-8.
            if (plat::utf8::decode(s, k) == 0xFFFD && k == j + 1) break;
            j = k;
        }
        out.append(s.data() + i, j - i);
        i = j;
        if (i == s.size()) break;
        // Steps over exactly one byte, so each bad byte gets its own U+FFFD and decoding resumes
        // at the next.
        unsigned char c = uint8_t(s[i++]);
        if (c >= 0x80)
            out += "\xEF\xBF\xBD";  // a byte that is not UTF-8: U+FFFD, as its escape would read
        else
            appendAsciiEscape(out, c);
    }
    out.push_back('"');
}

void appendDate(Out& out, plat::DateTime t) {
    // The reader takes years 1 to 9999 only; a date-time outside them is written at that end, so that
    // whatever the writer writes loads again.
    static const plat::DateTime kLast = *plat::DateTime::fromFields(9999, 12, 31, 23, 59, 59);
    if (t.seconds < 0) t = plat::DateTime{};
    if (t > kLast) t = kLast;
    out.push_back('"');
    out += t.toInvariant();
    out.push_back('"');
}

// ---- reader ----

bool Reader::fail(std::string_view what) {
    if (error_.empty()) {
        error_ = "at byte " + std::to_string(p_) + ": ";
        error_ += what;
    }
    return false;
}

// Meant to be called from the innermost field outwards, each call putting its name in front. A
// pending text that starts with '[' gets no dot, so "[2]" and then "角色" give "角色[2]". Without an
// error it does nothing.
void Reader::addContext(std::string_view field) {
    if (error_.empty()) return;
    std::string e(field);
    // Nested contexts read outermost first: "角色[2]" + "名字" -> "角色[2].名字".
    if (error_.rfind("at byte ", 0) == 0)
        e += ": ";
    else if (error_[0] != '[')
        e += ".";
    error_ = e + error_;
}

void Reader::skipSpace() {
    while (p_ < s_.size()) {
        char c = s_[p_];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
        ++p_;
    }
}

// Looks back over white space to the last character consumed, so no stack of open containers is
// needed. After an item that character is the item's own end, such as a digit, a quote or a
// closing bracket, never the opener.
bool Reader::justOpened(char open) const {
    size_t q = p_;
    while (q > 0) {
        char c = s_[q - 1];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return c == open;
        --q;
    }
    return false;
}

char Reader::peekToken() {
    ws();
    return p_ < s_.size() ? s_[p_] : 0;
}

bool Reader::atEnd() {
    ws();
    if (p_ != s_.size()) return fail("unexpected text after the value");
    return true;
}

bool Reader::takeNull() {
    ws();
    // p_ never passes the end of the text, so substr gives a short or empty view there instead of
    // throwing.
    if (s_.substr(p_, 4) == "null") {
        p_ += 4;
        return true;
    }
    return false;
}

bool Reader::beginObject() {
    if (peekToken() != '{') return fail("expected an object");
    ++p_;
    return true;
}

// The caller must consume the value before calling again, or the next call finds no comma and
// fails. A key with escapes is a view into scratch_, which the next escaped string overwrites, so
// use the key before reading a string value.
bool Reader::nextKey(std::string_view& key) {
    if (!ok()) return false;
    bool first = justOpened('{');
    char c = peekToken();
    if (c == '}') {
        ++p_;
        return false;
    }
    if (!first) {
        if (c != ',') return fail("expected ',' or '}' in an object");
        ++p_;
        // A closing brace after the comma is not a quote, so {"a":1,} fails at the next check.
        c = peekToken();
    }
    if (c != '"') return fail("expected a key");
    if (!readStringView(key)) return false;
    if (peekToken() != ':') return fail("expected ':' after a key");
    ++p_;
    return true;
}

bool Reader::beginArray() {
    if (peekToken() != '[') return fail("expected an array");
    ++p_;
    return true;
}

// Consumes the comma between elements but not the element itself. In [,1] the first call returns
// true, and the value reader then rejects the comma.
bool Reader::nextElement() {
    if (!ok()) return false;
    bool first = justOpened('[');
    char c = peekToken();
    if (c == ']') {
        ++p_;
        return false;
    }
    if (!first) {
        if (c != ',') return fail("expected ',' or ']' in an array");
        ++p_;
        if (peekToken() == ']') return fail("expected a value after ','");
    }
    return true;
}

// Sets out only on success. The view points into the source text or into scratch_, so it must be
// copied if it is to outlive the next string read; readString does that.
bool Reader::readStringView(std::string_view& out) {
    if (peekToken() != '"') return fail("expected a string");
    size_t start = ++p_;
    // Escape-free strings (all of a save after un-escaping, but for control characters) are views.
    while (p_ < s_.size() && s_[p_] != '"' && s_[p_] != '\\') ++p_;
    if (p_ >= s_.size()) return fail("unterminated string");
    if (s_[p_] == '"') {
        out = s_.substr(start, p_ - start);
        ++p_;
        return true;
    }
    // The first backslash ends the fast path: the plain part already passed is copied, and
    // decoding goes on from there.
    scratch_.assign(s_.data() + start, p_ - start);
    while (true) {
        if (p_ >= s_.size()) return fail("unterminated string");
        char c = s_[p_];
        if (c == '"') {
            ++p_;
            break;
        }
        if (c != '\\') {
            // Raw control characters are not standard JSON, but older saves carry them: take them as they
            // are.
            scratch_.push_back(c);
            ++p_;
            continue;
        }
        if (p_ + 1 >= s_.size()) return fail("unterminated string");
        char e = s_[p_ + 1];
        p_ += 2;
        switch (e) {
            case '"':
                scratch_.push_back('"');
                break;
            case '\\':
                scratch_.push_back('\\');
                break;
            case '/':
                scratch_.push_back('/');
                break;
            case 'b':
                scratch_.push_back('\b');
                break;
            case 'f':
                scratch_.push_back('\f');
                break;
            case 'n':
                scratch_.push_back('\n');
                break;
            case 'r':
                scratch_.push_back('\r');
                break;
            case 't':
                scratch_.push_back('\t');
                break;
            case 'u': {
                // Reads four hex digits and moves p_ only when all four are good, so a failed try
                // leaves the position unchanged.
                auto unit = [&](uint32_t& u) {
                    if (p_ + 4 > s_.size()) return false;
                    u = 0;
                    for (int k = 0; k < 4; ++k) {
                        int h = hexValue(s_[p_ + k]);
                        if (h < 0) return false;
                        u = u << 4 | uint32_t(h);
                    }
                    p_ += 4;
                    return true;
                };
                uint32_t u;
                if (!unit(u)) return fail("bad \\u escape");
                // A high surrogate joins a following low one: d83d and de00 give 0x10000 + (0x3D
                // << 10) + 0x200 = U+1F600.
                if (u >= 0xD800 && u <= 0xDBFF && s_.substr(p_, 2) == "\\u") {
                    size_t back = p_;
                    p_ += 2;
                    uint32_t lo;
                    if (unit(lo) && lo >= 0xDC00 && lo <= 0xDFFF) {
                        plat::utf8::append(scratch_, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                        break;
                    }
                    // The second escape was not a low surrogate, so the cursor returns to its
                    // backslash and the main loop decodes it on its own, or fails there if it is
                    // malformed.
                    p_ = back;
                }
                plat::utf8::append(scratch_, u);  // a lone surrogate has no UTF-8 form: U+FFFD
                break;
            }
            default:
                return fail("bad escape in a string");
        }
    }
    out = scratch_;
    return true;
}

bool Reader::readString(std::string& out) {
    std::string_view v;
    if (!readStringView(v)) return false;
    out.assign(v);
    return true;
}

// Only marks off the token by JSON's number grammar and leaves conversion to the caller. A
// fraction or an exponent clears integral, even for 1.0 or 1e3. In 01 the token is just 0, and the
// leftover 1 fails at the next structural check.
bool Reader::numberToken(std::string_view& token, bool& integral) {
    ws();
    size_t start = p_;
    integral = true;
    auto digits = [&] {  // one or more
        if (p_ >= s_.size() || !isDigit(s_[p_])) return false;
        while (p_ < s_.size() && isDigit(s_[p_])) ++p_;
        return true;
    };
    if (p_ < s_.size() && s_[p_] == '-') ++p_;
    if (p_ >= s_.size() || !isDigit(s_[p_])) {
        p_ = start;
        return fail("expected a number");
    }
    // No leading zeros: a 0 stands alone.
    if (s_[p_] == '0')
        ++p_;
    else
        digits();
    if (p_ < s_.size() && s_[p_] == '.') {
        integral = false;
        ++p_;
        if (!digits()) return fail("bad number");
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
        integral = false;
        ++p_;
        if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
        if (!digits()) return fail("bad number");
    }
    token = s_.substr(start, p_ - start);
    return true;
}

bool Reader::readInt(int& out) {
    char c = peekToken();
    if (c != '-' && !isDigit(c)) return fail("expected an integer");
    std::string_view t;
    bool integral;
    if (!numberToken(t, integral)) return false;
    if (!integral) return fail("expected an integer, found " + std::string(t));
    // Converted in 64 bits so that a value just past int, such as 2147483648, still parses and is
    // caught by the comparison; a longer one is caught by r.ec. Like the other readers, this
    // leaves out untouched on failure.
    int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return fail("integer out of range: " + std::string(t));
    out = int(v);
    return true;
}

bool Reader::readDouble(double& out) {
    char c = peekToken();
    if (c == '"') {
        // The writer's form of non-finite values.
        std::string_view v;
        // Kept so that an unknown string is reported at its opening quote rather than after it.
        size_t at = p_;
        if (!readStringView(v)) return false;
        if (v == "NaN")
            out = std::numeric_limits<double>::quiet_NaN();
        else if (v == "Infinity")
            out = std::numeric_limits<double>::infinity();
        else if (v == "-Infinity")
            out = -std::numeric_limits<double>::infinity();
        else {
            p_ = at;
            return fail("expected a number");
        }
        return true;
    }
    if (c != '-' && !isDigit(c)) return fail("expected a number");
    std::string_view t;
    bool integral;
    if (!numberToken(t, integral)) return false;
    double v = 0;
    // The token already has JSON's number form, so other spellings such as hex or inf never get
    // this far; the check on r.ptr demands that all of it was used.
    auto r = plat::fromChars(t.data(), t.data() + t.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the double range: infinity when the magnitude is huge, zero when it is tiny.
        bool neg = t[0] == '-';
        size_t i = neg ? 1 : 0;
        while (i < t.size() && (t[i] == '0' || t[i] == '.')) ++i;
        size_t e = t.find_first_of("eE");
        bool big = e == std::string_view::npos || (e + 1 < t.size() && t[e + 1] != '-');
        if (i >= t.size() || t[i] == 'e' || t[i] == 'E') big = false;  // all zeros
        v = big ? std::numeric_limits<double>::infinity() : 0.0;
        if (neg) v = -v;
    } else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
        return fail("bad number " + std::string(t));
    }
    out = v;
    return true;
}

bool Reader::readBool(bool& out) {
    ws();
    if (s_.substr(p_, 4) == "true") {
        p_ += 4;
        out = true;
        return true;
    }
    if (s_.substr(p_, 5) == "false") {
        p_ += 5;
        out = false;
        return true;
    }
    return fail("expected true or false");
}

bool Reader::readDate(plat::DateTime& out) {
    if (peekToken() != '"') return fail("expected a date-time string");
    size_t at = p_;
    std::string_view v;
    if (!readStringView(v)) return false;
    auto t = plat::DateTime::parse(v);
    if (!t) {
        // Put back so that the error names the start of the string, not its end.
        p_ = at;
        return fail("bad date-time \"" + std::string(v) + "\"");
    }
    out = *t;
    return true;
}

bool Reader::skipValue() {
    return skipValue(0);
}

// Walks a value of any type and still checks its syntax, so an ignored value cannot hide broken
// text. The outermost value has depth 0 and 64 is the last depth accepted, which bounds the
// recursion on hostile nesting.
bool Reader::skipValue(int depth) {
    if (depth > 64) return fail("nested too deeply");
    char c = peekToken();
    switch (c) {
        case '{': {
            ++p_;
            std::string_view k;
            while (nextKey(k))
                if (!skipValue(depth + 1)) return false;
            // nextKey returns false both at the closing brace and on an error, and only ok() tells
            // them apart.
            return ok();
        }
        case '[': {
            ++p_;
            while (nextElement())
                if (!skipValue(depth + 1)) return false;
            return ok();
        }
        case '"': {
            std::string_view v;
            return readStringView(v);
        }
        case 't':
        case 'f': {
            bool b;
            return readBool(b);
        }
        case 'n':
            if (takeNull()) return true;
            return fail("bad literal");
        // Everything else must be a number; at the end of the text peekToken gives 0, and
        // numberToken reports the failure.
        default: {
            std::string_view t;
            bool integral;
            return numberToken(t, integral);
        }
    }
}

}  // namespace game::json
