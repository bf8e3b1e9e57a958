#pragma once
// Finds where one JSON object ends in a text that is still arriving. The scan resumes where it
// stopped, so a request fed in many pieces is read once in all.
//
// The grammar is standard JSON with two allowances the game's save text needs: characters that the
// save writer un-escaped stand as raw UTF-8, and raw control characters other than NUL may appear inside
// strings (the game's reader takes them as they are).
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/utf8.h"

namespace svc {

class JsonObjectScanner {
  public:
    enum class Result { NeedMore, Done, Error };

    // `text` is everything received so far; each call must pass the previous text with more appended.
    Result scan(std::string_view text);
    // One past the closing brace, once scan() returned Done.
    size_t end() const { return end_; }
    // What was wrong, once scan() returned Error.
    const char* error() const { return error_; }

  private:
    enum class State {
        Start,
        Value,
        ArrayValueOrEnd,
        KeyOrEnd,
        Key,
        Colon,
        CommaOrEnd,
        String,
        Escape,
        Hex,
        Utf8,
        Number,
        Literal,
        Done,
        Error
    };
    enum class Num { Begin, Sign, Zero, Int, Dot, Frac, Exp, ExpSign, ExpDigits };

    Result fail(const char* why);
    void valueDone();

    static constexpr size_t kMaxDepth = 256;
    State state_ = State::Start;
    Num num_ = Num::Begin;
    std::vector<char> stack_;  // '{' or '['
    bool key_ = false;         // the string being read is an object key
    int hexLeft_ = 0;
    plat::utf8::Checker utf8_;
    std::string_view literal_;  // what is left of true/false/null
    size_t pos_ = 0;
    size_t end_ = 0;
    const char* error_ = "";
};

}  // namespace svc
