#pragma once
// The HTTP listener (Boost.Beast): network time, the login and play-time stand-ins, health and
// metrics. Each connection has a deadline for every request it reads, bounded header and body sizes,
// and the shared connection caps and per-address request rate.
//
//   GET /time      {"service":…,"data":{"t":"<ms>"}} with the time object at the index the game checks
//   GET /login     /profile  /playtime   see stand_ins.h
//   GET /healthz   200 "ok" when the database answers, else 503
//   GET /metrics   counters in the Prometheus text format
//   GET /group     the players' group page
#include <boost/asio/io_context.hpp>

#include "services/context.h"
#include "services/net.h"

namespace svc {

class HttpListener : public Listener {
  public:
    HttpListener(boost::asio::io_context& io, ServerContext& ctx);
};

}  // namespace svc
