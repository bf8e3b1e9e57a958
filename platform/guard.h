#pragma once
// The boundary a recoverable error stops at: a thread body, one component's turn in a pass, a timer,
// posted work, a frame of the host. What escapes there is logged once with where it happened, and
// the caller goes on (or fails the one request it was serving) instead of ending the game.
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace plat {

// Logs an exception that reached a boundary; `where` names the boundary and what it was running.
void logEscaped(std::string_view where, const char* what) noexcept;

// Logs the exception being handled, with describe() as its context; kept out of line so that the
// guarded call itself stays as cheap as a plain one.
template <class Describe>
[[gnu::cold, gnu::noinline]] void logCurrentException(Describe& describe) noexcept {
    std::string what = "an exception of unknown type";
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        logEscaped(describe(), what.c_str());
    } catch (...) {
        logEscaped("(no context)", "an exception, and another while describing it");
    }
}

// Runs fn; true when it returned, false when it threw (logged, swallowed). `describe()` gives the
// context as a string and is called only on a failure, so hot paths pay nothing for it.
template <class Describe, class F>
bool guardedWith(Describe&& describe, F&& fn) noexcept {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        logCurrentException(describe);
    }
    return false;
}

template <class F>
bool guarded(std::string_view where, F&& fn) noexcept {
    return guardedWith([where] { return where; }, std::forward<F>(fn));
}

}  // namespace plat
