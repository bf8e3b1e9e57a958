#include "platform/guard.h"

#include "platform/log.h"

namespace plat {

void logEscaped(std::string_view where, const char* what) noexcept {
    try {
        log().error("{} failed and was stopped there: {}", where, what);
    } catch (...) {
        // The log itself failed; there is nowhere left to say it.
    }
}

}  // namespace plat
