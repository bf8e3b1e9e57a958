#pragma once
// What the listeners share: settings, the store, accounts, guards, counters, clocks and the log.
#include <spdlog/logger.h>

#include "services/accounts.h"
#include "services/config.h"
#include "services/connections.h"
#include "services/limits.h"
#include "services/metrics.h"
#include "services/request_rate.h"
#include "services/stand_ins.h"
#include "services/store_service.h"
#include "services/time_reply.h"

namespace svc {

struct ServerContext {
    const ServicesConfig& config;
    Store& store;
    Accounts& accounts;
    Metrics& metrics;
    ConnectionPools& connections;  // one pool per listener
    RequestRate& saveRate;
    RateLimiter& httpRate;
    const TimeSource& time;
    LoginStandIn& login;
    PlayTimeStandIn& playTime;
    spdlog::logger& log;
};

// Shown in log lines instead of raw peer text: printable ASCII kept, everything else as \xNN, cut short.
std::string logSafe(std::string_view s, size_t max = 48);

}  // namespace svc
