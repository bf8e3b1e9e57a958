#pragma once
// The cloud-save protocol listener (TCP). One session per connection, on its own strand: read one
// request until its end marker within the size limit, the read deadline and the idle timeout, hand the
// slow work to the hash pool and the store, write the reply, close.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <string>

#include "services/context.h"

namespace svc {

class SaveListener {
  public:
    SaveListener(boost::asio::io_context& io, ServerContext& ctx);
    // Binds HOST:PORT (port 0 picks a free one); false with `error` set when it cannot.
    bool bind(const std::string& hostPort, std::string& error);
    boost::asio::ip::tcp::endpoint endpoint() const;
    void start();
    void close();

  private:
    void doAccept();

    boost::asio::io_context& io_;
    ServerContext& ctx_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;  // after a failed accept (out of descriptors), before the next
};

}  // namespace svc
