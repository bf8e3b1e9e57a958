#pragma once
// The JSON text of the save file: a writer that follows the save writer's rules exactly and a strict,
// allocation-light reader. Neither knows the record; record_json.cpp drives them from the field tables.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "platform/utf8.h"

namespace game::json {

// An append-only text buffer for the writer. Its appends are inline, where std::string's live in the
// library and cost a call each, which the save writer makes thousands of times per save.
class Out {
  public:
    explicit Out(size_t capacity = 4096) : buf_(capacity, '\0') {}
    // Writes into the buffer of `reuse` (which take() hands back), grown to `capacity` when smaller.
    Out(std::string&& reuse, size_t capacity) : buf_(std::move(reuse)) {
        buf_.resize(capacity > buf_.capacity() ? capacity : buf_.capacity());
    }
    void push_back(char c) {
        if (n_ == buf_.size()) grow(1);
        buf_[n_++] = c;
    }
    void append(const char* p, size_t k) {
        if (n_ + k > buf_.size()) grow(k);
        std::memcpy(buf_.data() + n_, p, k);
        n_ += k;
    }
    void append(size_t k, char c) {
        if (n_ + k > buf_.size()) grow(k);
        std::memset(buf_.data() + n_, c, k);
        n_ += k;
    }
    Out& operator+=(std::string_view t) {
        append(t.data(), t.size());
        return *this;
    }
    size_t size() const { return n_; }
    char* data() { return buf_.data(); }
    std::string_view view() const { return {buf_.data(), n_}; }
    std::string take() {
        buf_.resize(n_);
        n_ = 0;
        return std::move(buf_);
    }

  private:
    void grow(size_t k);  // out of line, so that the appends stay small enough to inline
    std::string buf_;
    size_t n_ = 0;
};

// The general form with at most 15 significant digits: trailing zeros dropped, scientific (1E+20,
// 1.5E-06) when the decimal exponent is 15 or more or below -5. True when it wrote "." or "E".
bool appendGeneral15(Out& out, double v);
// A double as the save writes it: the general form, with ".0" appended when it has neither "." nor "E".
// Non-finite values have no JSON number, so they are written as the strings "NaN", "Infinity" and
// "-Infinity", which the reader takes back.
void appendDouble(Out& out, double v);
std::string formatDouble(double v);
void appendInt(Out& out, int v);
// A string between double quotes: quote and backslash escaped, the five short control escapes, 0x20 to
// 0x7E as themselves, every other UTF-16 unit as \uXXXX. Invalid UTF-8 is written as U+FFFD.
void appendString(Out& out, std::string_view utf8);
// The same string as the save's un-escaping step leaves it: characters from 0x7F up as themselves (invalid
// UTF-8 as U+FFFD), the control characters, quote and backslash escaped as above.
void appendSaveString(Out& out, std::string_view utf8);
// MM/dd/yyyy HH:mm:ss between double quotes.
void appendDate(Out& out, plat::DateTime t);

// The same, as text of their own (tests, messages).
std::string quoteString(std::string_view utf8);
std::string quoteDate(plat::DateTime t);

class Reader {
  public:
    explicit Reader(std::string_view text) : s_(text) {}

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // Records the first failure with its byte offset; always returns false.
    bool fail(std::string_view what);
    // Prefixes the pending error with the field it happened in ("角色[2].名字: ...").
    void addContext(std::string_view field);

    // After the last value only white space may follow.
    bool atEnd();
    // Consumes `null` when it stands next; false (nothing consumed) otherwise.
    bool takeNull();
    char peekToken();  // next non-space character, 0 at the end

    bool beginObject();
    // Reads the next key of an object; false at its end (or on an error: check ok()). The view stays
    // valid until the next call.
    bool nextKey(std::string_view& key);
    bool beginArray();
    // True when another element follows; false at the array's end (or on an error).
    bool nextElement();

    bool readString(std::string& out);
    bool readInt(int& out);
    bool readDouble(double& out);
    bool readBool(bool& out);
    bool readDate(plat::DateTime& out);
    bool skipValue();

  private:
    void ws() {
        if (p_ < s_.size() && uint8_t(s_[p_]) > ' ') return;  // compact text: nothing to skip
        skipSpace();
    }
    void skipSpace();
    bool justOpened(char open) const;            // the last token was `open`: the container's first item
    bool readStringView(std::string_view& out);  // raw when escape-free, else decoded into scratch_
    bool numberToken(std::string_view& token, bool& integral);
    bool skipValue(int depth);

    std::string_view s_;
    size_t p_ = 0;
    std::string scratch_;
    std::string error_;
};

}  // namespace game::json
