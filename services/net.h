#pragma once
// Listener set-up shared by the cloud-save and HTTP listeners.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "services/connections.h"
#include "services/network_threads.h"

namespace svc {

struct ServerContext;

// Accepts connections until closed, each handed to the next of the network threads. A connection must
// get a slot from the listener's pool, or it is counted as refused and closed; one that does goes to
// `open` with the slot (held for as long as the connection lives, told of every complete request, and
// given the way to close the connection should the pool need its room) and its peer's address.
class Listener {
  public:
    using Open = std::function<void(boost::asio::ip::tcp::socket, std::shared_ptr<ConnectionSlot> slot,
                                    std::string address)>;
    Listener(NetworkThreads& threads, ServerContext& ctx, ConnectionLimiter& pool, Open open);
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds HOST:PORT (port 0 picks a free one); false with `error` set when it cannot.
    bool bind(const std::string& hostPort, std::string& error);
    boost::asio::ip::tcp::endpoint endpoint() const;
    void start();
    void close();

  private:
    void doAccept();
    // Gives an accepted connection its slot and opens it, or refuses it.
    void admit(boost::asio::ip::tcp::socket socket);
    // Connections that have queued up behind one accept, taken at once without waiting: one wake-up
    // per waiting connection would leave a crowd waiting behind every other handler.
    static constexpr int kAcceptsAtOnce = 64;

    NetworkThreads& threads_;
    ServerContext& ctx_;
    ConnectionLimiter& pool_;
    Open open_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;  // after a failed accept (out of descriptors), before the next
};

// Opens each accepted connection as a Session(socket, ctx, slot, address), started at once, whose
// evict() the pool may call to take its slot for a newcomer.
template <class Session>
Listener::Open openAs(ServerContext& ctx) {
    return [&ctx](boost::asio::ip::tcp::socket socket, std::shared_ptr<ConnectionSlot> slot,
                  std::string address) {
        auto s = std::make_shared<Session>(std::move(socket), ctx, slot, std::move(address));
        slot->onEvict([w = std::weak_ptr<Session>(s)] {
            if (auto p = w.lock()) p->evict();
        });
        s->start();
    };
}

// The address that the caps, rates and login counters count a peer under: an IPv4 address as it is
// (IPv4-mapped IPv6 included), an IPv6 address as its /64, which one subscriber holds whole and can
// draw any number of addresses from.
std::string peerKey(const boost::asio::ip::address& a);

// "HOST:PORT" of an endpoint, IPv6 hosts in brackets.
std::string endpointText(const boost::asio::ip::tcp::endpoint& ep);

// Microseconds on the steady clock, for the request durations in the metrics.
int64_t nowMicros();

}  // namespace svc
