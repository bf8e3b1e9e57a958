#pragma once
// Listener set-up shared by the cloud-save and HTTP listeners.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace svc {

struct ServerContext;

// Accepts connections until closed, each on a strand of its own. A connection must get a ticket from
// the shared connection caps, or it is counted as refused and closed; one that does goes to `open` with
// the ticket (held for as long as the connection lives) and its peer's address.
class Listener {
  public:
    using Open =
        std::function<void(boost::asio::ip::tcp::socket, std::shared_ptr<void> ticket, std::string address)>;
    Listener(boost::asio::io_context& io, ServerContext& ctx, Open open);
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds HOST:PORT (port 0 picks a free one); false with `error` set when it cannot.
    bool bind(const std::string& hostPort, std::string& error);
    boost::asio::ip::tcp::endpoint endpoint() const;
    void start();
    void close();

  private:
    void doAccept();

    boost::asio::io_context& io_;
    ServerContext& ctx_;
    Open open_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;  // after a failed accept (out of descriptors), before the next
};

// "HOST:PORT" of an endpoint, IPv6 hosts in brackets.
std::string endpointText(const boost::asio::ip::tcp::endpoint& ep);

// Microseconds on the steady clock, for the request durations in the metrics.
int64_t nowMicros();

}  // namespace svc
