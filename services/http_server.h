#pragma once
// The HTTP listener (Boost.Beast): network time, the login and play-time stand-ins, health and
// metrics, the cloud-save WebSocket, and the phone build's files. Each connection has a deadline for
// every request it reads, bounded header and body sizes, and the shared connection caps and
// per-address request rate. With a TLS context the port speaks HTTPS only.
//
//   GET /time      {"service":…,"data":{"t":"<ms>"}} with the time object at the index the game checks
//   GET /login     /profile  /playtime   see stand_ins.h
//   GET /healthz   200 "ok" when the database answers, else 503
//   GET /metrics   counters in the Prometheus text format
//   GET /group     the players' group page
//   GET /ws/save   the cloud-save protocol, one request per WebSocket message (see save_socket.h)
//   GET /…         the phone build's files (see web_files.h), when a folder is given
//
// Pages of the origins that origins.h allows may fetch /time and the stand-ins (CORS, with preflight)
// and open the WebSocket; other origins get no CORS headers and a 403 at the upgrade.
#include <boost/asio/ssl/context.hpp>

#include "services/context.h"
#include "services/net.h"

namespace svc {

class HttpListener : public Listener {
  public:
    // `tls`, when given, must outlive the listener's connections. `phoneFolder` is served at / (see
    // web_files.h); "" serves no files.
    HttpListener(NetworkThreads& threads, ServerContext& ctx, boost::asio::ssl::context* tls = nullptr,
                 const std::string& phoneFolder = "");
};

}  // namespace svc
