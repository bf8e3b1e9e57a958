#pragma once
// Outside services that answer alike on every run and in every build: every HTTP GET is answered as the
// time service would, with the engine's own clock, at the next pass; everything else is unavailable.
// The comparison of the phone build with the native one plays on them, so that no answer depends on a
// network or on when a worker happens to finish.
#include "platform/engine.h"

namespace app {

plat::Services repeatableServices(plat::Engine& engine);

// The time service's reply layout for a time in milliseconds since 1970 (UTC).
std::string timeReplyText(int64_t unixMillis);

}  // namespace app
