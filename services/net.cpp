#include "services/net.h"

#include <boost/asio/ip/tcp.hpp>

#include "services/config.h"

namespace svc {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

bool bindAcceptor(asio::io_context& io, tcp::acceptor& acceptor, const std::string& hostPort,
                  std::string& error) {
    std::string host;
    int port = 0;
    if (!parseHostPort(hostPort, 0, &host, &port)) {
        error = "not HOST:PORT: " + hostPort;
        return false;
    }
    error_code ec;
    tcp::resolver resolver(io);
    auto results = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
    if (ec || results.empty()) {
        error = "cannot resolve " + hostPort + ": " + ec.message();
        return false;
    }
    tcp::endpoint ep = results.begin()->endpoint();
    acceptor.open(ep.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(ep, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + hostPort + ": " + ec.message();
        error_code ignored;
        acceptor.close(ignored);
        return false;
    }
    return true;
}

std::string endpointText(const tcp::endpoint& ep) {
    const auto a = ep.address();
    return (a.is_v6() ? "[" + a.to_string() + "]" : a.to_string()) + ":" + std::to_string(ep.port());
}

}  // namespace svc
