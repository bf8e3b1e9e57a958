/*
 * Walks JSON text one byte at a time with a state machine whose whole position lives in members,
 * so a call can stop anywhere, even inside an escape or a number, and the next one goes on from
 * `pos_`. `scan()` dispatches on `state_`, while `stack_` remembers the open containers and so
 * decides what may follow a comma and which bracket may close. Finished values go through
 * `valueDone()` and violations through `fail()`. Nothing is decoded or stored: the outcome is an
 * end offset or an error message.
 */
#include "services/json_scan.h"

namespace svc {
namespace {

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool digit(char c) {
    return c >= '0' && c <= '9';
}
bool hex(char c) {
    return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// `State::Error` is final, since `scan()` returns at once from then on. Only the pointer is
// stored, so `why` must outlive the scanner; the callers pass string literals.
JsonObjectScanner::Result JsonObjectScanner::fail(const char* why) {
    state_ = State::Error;
    error_ = why;
    return Result::Error;
}

// Runs after a value's last byte has been consumed and, for a container, after its bracket is
// popped. An empty stack then means that the outermost object just closed, with `pos_` already one
// past its brace: `{"a":1}` gives `end_` = 7.
void JsonObjectScanner::valueDone() {
    if (stack_.empty()) {
        state_ = State::Done;
        end_ = pos_;
    } else {
        state_ = State::CommaOrEnd;
    }
}

JsonObjectScanner::Result JsonObjectScanner::scan(std::string_view s) {
    if (state_ == State::Done) return Result::Done;
    if (state_ == State::Error) return Result::Error;
    while (pos_ < s.size()) {
        const char c = s[pos_];
        // Plain `char` may be signed, and then bytes from 0x80 up would compare as negative.
        const auto u = static_cast<unsigned char>(c);
        switch (state_) {
            case State::Start:
                // Whitespace before the opening brace is refused too: the text must begin with the
                // object itself.
                if (c != '{') return fail("expected '{' at the start");
                stack_.push_back('{');
                state_ = State::KeyOrEnd;
                ++pos_;
                break;
            case State::Value:
                if (space(c)) {
                    ++pos_;
                } else if (c == '{' || c == '[') {
                    // The outer object counts, so 256 containers may be open at once and the 257th
                    // fails. This bounds how far input can grow `stack_`.
                    if (stack_.size() >= kMaxDepth) return fail("nested too deeply");
                    stack_.push_back(c);
                    state_ = c == '{' ? State::KeyOrEnd : State::ArrayValueOrEnd;
                    ++pos_;
                } else if (c == '"') {
                    key_ = false;
                    state_ = State::String;
                    ++pos_;
                } else if (c == '-' || digit(c)) {
                    // `pos_` stays put here and for literals, because the Number and Literal
                    // states check the first character themselves.
                    state_ = State::Number;
                    num_ = Num::Begin;
                } else if (c == 't' || c == 'f' || c == 'n') {
                    literal_ = c == 't' ? "true" : c == 'f' ? "false" : "null";
                    state_ = State::Literal;
                } else {
                    return fail("expected a value");
                }
                break;
            // Entered only right after `[`, so `[]` can close here. A comma leads to `Value`
            // instead, where `]` is an error, so `[1,]` fails.
            case State::ArrayValueOrEnd:
                if (space(c)) {
                    ++pos_;
                } else if (c == ']') {
                    stack_.pop_back();
                    ++pos_;
                    valueDone();
                } else {
                    state_ = State::Value;
                }
                break;
            // The two differ only in whether `}` is accepted: `{}` passes through `KeyOrEnd`, but
            // after a comma the state is `Key`, so `{"a":1,}` fails.
            case State::KeyOrEnd:
            case State::Key:
                if (space(c)) {
                    ++pos_;
                } else if (c == '"') {
                    key_ = true;
                    state_ = State::String;
                    ++pos_;
                } else if (c == '}' && state_ == State::KeyOrEnd) {
                    stack_.pop_back();
                    ++pos_;
                    valueDone();
                } else {
                    return fail("expected a key");
                }
                break;
            case State::Colon:
                if (space(c)) {
                    ++pos_;
                } else if (c == ':') {
                    state_ = State::Value;
                    ++pos_;
                } else {
                    return fail("expected ':'");
                }
                break;
            // `stack_.back()` is valid because `valueDone()` picks this state only while a
            // container is open.
            case State::CommaOrEnd:
                if (space(c)) {
                    ++pos_;
                } else if (c == ',') {
                    state_ = stack_.back() == '{' ? State::Key : State::Value;
                    ++pos_;
                } else if ((c == '}' && stack_.back() == '{') || (c == ']' && stack_.back() == '[')) {
                    stack_.pop_back();
                    ++pos_;
                    valueDone();
                } else {
                    return fail("expected ',' or the end of the container");
                }
                break;
            case State::String:
                ++pos_;
                if (c == '"') {
                    if (key_)
                        state_ = State::Colon;
                    else
                        valueDone();
                } else if (c == '\\') {
                    state_ = State::Escape;
                } else if (u == 0) {
                    return fail("NUL in a string");
                } else if (u >= 0x80) {
                    if (!utf8_.feed(u)) return fail("invalid UTF-8");
                    state_ = State::Utf8;
                }
                break;
            case State::Utf8:
                if (!utf8_.feed(u)) return fail("invalid UTF-8");
                ++pos_;
                if (!utf8_.inside()) state_ = State::String;
                break;
            case State::Escape:
                ++pos_;
                if (c == 'u') {
                    hexLeft_ = 4;
                    state_ = State::Hex;
                } else if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' ||
                           c == 'r' || c == 't') {
                    state_ = State::String;
                } else {
                    return fail("bad escape in a string");
                }
                break;
            case State::Hex:
                if (!hex(c)) return fail("bad \\u escape");
                ++pos_;
                if (--hexLeft_ == 0) state_ = State::String;
                break;
            case State::Literal:
                // `literal_` shrinks by each matched byte, so when `nul` ends one call, the next
                // needs just the last `l`. It views a string literal and therefore stays valid
                // between calls.
                if (c != literal_.front()) return fail("expected true, false or null");
                ++pos_;
                literal_.remove_prefix(1);
                if (literal_.empty()) valueDone();
                break;
            case State::Number: {
                // Numbers never stand alone here (the text is an object), so the character after one is
                // always there to end it.
                bool ends = false;
                // `num_` records which part of the number was read last, and so what may come
                // next. For `-0.5e+3,` it goes Sign, Zero, Dot, Frac, Exp, ExpSign, ExpDigits, and
                // the comma ends the number. A sign, dot or exponent mark must be followed by a
                // digit before the number may end.
                switch (num_) {
                    case Num::Begin:
                        num_ = c == '-' ? Num::Sign : c == '0' ? Num::Zero : Num::Int;
                        break;
                    case Num::Sign:
                        if (!digit(c)) return fail("bad number");
                        num_ = c == '0' ? Num::Zero : Num::Int;
                        break;
                    case Num::Zero:
                    case Num::Int:
                    case Num::Frac:
                        if (digit(c)) {
                            if (num_ == Num::Zero) return fail("bad number");  // no leading zeros
                        } else if (c == '.' && num_ != Num::Frac) {
                            num_ = Num::Dot;
                        } else if (c == 'e' || c == 'E') {
                            num_ = Num::Exp;
                        } else {
                            // A second dot also lands here: in `1.2.3` the number ends after
                            // `1.2`, and the CommaOrEnd state then rejects the dot.
                            ends = true;
                        }
                        break;
                    case Num::Dot:
                        if (!digit(c)) return fail("bad number");
                        num_ = Num::Frac;
                        break;
                    case Num::Exp:
                        if (c == '+' || c == '-')
                            num_ = Num::ExpSign;
                        else if (digit(c))
                            num_ = Num::ExpDigits;
                        else
                            return fail("bad number");
                        break;
                    case Num::ExpSign:
                        if (!digit(c)) return fail("bad number");
                        num_ = Num::ExpDigits;
                        break;
                    case Num::ExpDigits:
                        if (!digit(c)) ends = true;
                        break;
                }
                if (ends)
                    valueDone();  // this character belongs to what follows the number
                else
                    ++pos_;
                break;
            }
            case State::Done:
            case State::Error:
                break;
        }
        // Returns before reading past the closing brace, so bytes that follow the object are
        // neither checked nor counted in `end_`.
        if (state_ == State::Done) return Result::Done;
    }
    return Result::NeedMore;
}

}  // namespace svc
