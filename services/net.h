#pragma once
// Listener set-up shared by the cloud-save and HTTP listeners.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <string>

namespace svc {

// Opens, binds and listens on HOST:PORT (port 0 picks a free one); false with `error` set when it cannot.
bool bindAcceptor(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor& acceptor,
                  const std::string& hostPort, std::string& error);

// "HOST:PORT" of an endpoint, IPv6 hosts in brackets.
std::string endpointText(const boost::asio::ip::tcp::endpoint& ep);

}  // namespace svc
