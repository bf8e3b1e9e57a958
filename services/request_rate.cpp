#include "services/request_rate.h"

#include "services/store_service.h"

namespace svc {

void RequestRate::check(const std::string& address, std::function<void(bool)> done) {
    if (!store_.sharesLoginCounters()) return done(local_.allow(address, steadyMs()));
    auto taken = [this, address, done](bool ok, bool allowed) {
        done(ok ? allowed : local_.allow(address, steadyMs()));
    };
    if (!store_.takeToken("save:" + address, perMinute_, wallMs(), taken))
        done(local_.allow(address, steadyMs()));
}

}  // namespace svc
