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
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <string>

#include "services/context.h"

namespace svc {

class HttpListener {
  public:
    HttpListener(boost::asio::io_context& io, ServerContext& ctx);
    bool bind(const std::string& hostPort, std::string& error);
    boost::asio::ip::tcp::endpoint endpoint() const;
    void start();
    void close();

  private:
    void doAccept();

    boost::asio::io_context& io_;
    ServerContext& ctx_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;
};

}  // namespace svc
