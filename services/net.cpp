/*
 * Binds a listening socket, accepts connections on the listeners' own thread and spreads them over
 * the serving threads. Each accepted socket passes through admit(), which asks the pool for a slot
 * under the peer's key and either hands socket and slot to the open callback or counts a refusal
 * and closes. bind() has to succeed before start(), and close() ends both the pending accept and a
 * pending retry. The helpers at the end produce peer keys, printable endpoints and timestamps.
 */
#include "services/net.h"

#include <boost/asio/ip/tcp.hpp>
#include <chrono>

#include "services/config.h"
#include "services/context.h"

namespace svc {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// Opens, binds and listens on HOST:PORT; false with `error` set when it cannot.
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
    // Only the first address is used, so a name that resolves to several is listened on at just
    // one of them.
    tcp::endpoint ep = results.begin()->endpoint();
    acceptor.open(ep.protocol(), ec);
    // Each step runs only if the one before succeeded, so ec still holds the first failure when
    // the message is built. The address option must come before bind to have an effect.
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(ep, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + hostPort + ": " + ec.message();
        error_code ignored;
        // An acceptor left open would make a later open() on it fail.
        acceptor.close(ignored);
        return false;
    }
    return true;
}

}  // namespace

Listener::Listener(NetworkThreads& threads, ServerContext& ctx, ConnectionLimiter& pool, Open open)
    : threads_(threads),
      ctx_(ctx),
      pool_(pool),
      open_(std::move(open)),
      acceptor_(threads.first()),
      retry_(threads.first()) {}

bool Listener::bind(const std::string& hostPort, std::string& error) {
    return bindAcceptor(threads_.first(), acceptor_, hostPort, error);
}

tcp::endpoint Listener::endpoint() const {
    error_code ec;
    // The error is dropped: an acceptor that is not bound yields a default endpoint, with port 0.
    return acceptor_.local_endpoint(ec);
}

void Listener::start() {
    // The accepts after the first of a wake-up must come back at once when no one else is waiting.
    error_code ignored;
    acceptor_.non_blocking(true, ignored);
    doAccept();
}

void Listener::close() {
    error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
}

void Listener::doAccept() {
    // The new socket belongs to the context of next(), so its later handlers run on that thread,
    // while this handler runs on the listeners' thread.
    acceptor_.async_accept(threads_.next(), [this](error_code ec, tcp::socket socket) {
        // An accept may already have succeeded and be queued when close() runs, without
        // operation_aborted; the is_open() test catches that case, and the socket closes as it
        // goes out of scope.
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (ec) {
            // Running out of descriptors passes once connections close: wait a moment, then go on.
            retry_.expires_after(std::chrono::milliseconds(50));
            retry_.async_wait([this](error_code e) {
                if (!e && acceptor_.is_open()) doAccept();
            });
            return;
        }
        admit(std::move(socket));
        error_code more;
        // Starts at 1 because the accept that woke us counts as one of the kAcceptsAtOnce. An
        // empty queue sets `more` (would_block) and ends the loop; any lasting error comes back
        // through the next async_accept.
        for (int i = 1; i < kAcceptsAtOnce && !more; ++i) {
            tcp::socket next = acceptor_.accept(threads_.next(), more);
            if (!more) admit(std::move(next));
        }
        doAccept();
    });
}

void Listener::admit(tcp::socket socket) {
    error_code peerEc;
    auto peer = socket.remote_endpoint(peerEc);
    // The peer has already gone; the socket closes on return, with no slot taken and nothing
    // counted.
    if (peerEc) return;
    std::string address = peerKey(peer.address());
    auto grant = pool_.acquire(address, steadyMs());
    // An eviction is counted apart from the newcomer's own fate, which the lines below settle.
    if (grant.madeRoom) ctx_.metrics.refused(Metrics::Refusal::Evicted);
    if (grant.slot) return open_(std::move(socket), std::move(grant.slot), std::move(address));
    ctx_.metrics.connectionRefused();
    ctx_.metrics.refused(grant.addressFull ? Metrics::Refusal::AddressCap : Metrics::Refusal::ConnectionCap);
    socket.close(peerEc);
}

std::string peerKey(const asio::ip::address& a) {
    if (a.is_v4()) return a.to_string();
    const auto v6 = a.to_v6();
    if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
    // Kept whole, since zeroing its low half would lose the 1 that makes it loopback.
    if (v6.is_loopback()) return v6.to_string();
    auto bytes = v6.to_bytes();
    // The last 8 of the 16 bytes are the part a subscriber can vary, so all addresses sharing the
    // first 8 get the same key.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
}

std::string endpointText(const tcp::endpoint& ep) {
    const auto a = ep.address();
    // Without brackets the colons of an IPv6 host would run into the one before the port.
    return (a.is_v6() ? "[" + a.to_string() + "]" : a.to_string()) + ":" + std::to_string(ep.port());
}

int64_t nowMicros() {
    // Only differences between two calls mean anything; the steady clock keeps them from going
    // negative when the system time is changed.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace svc
