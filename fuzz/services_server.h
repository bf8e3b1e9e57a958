#pragma once
// idle-services in the fuzzing process: the store on a scratch SQLite file, both listeners on free
// loopback ports, one network thread; and a client that sends one input as a connection's whole
// request and reads until the server closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz/common.h"
#include "services/accounts.h"
#include "services/context.h"
#include "services/http_server.h"
#include "services/network_threads.h"
#include "services/password.h"
#include "services/save_server.h"
#include "services/store.h"

namespace fuzz {

class ServicesInProcess {
  public:
    ServicesInProcess()
        : config_(makeConfig()),
          connections_{{config_.maxConnections, config_.maxConnectionsPerAddress, config_.unservedGraceMs},
                       {config_.maxConnections, config_.maxConnectionsPerAddress, config_.unservedGraceMs}},
          httpRate_(config_.httpRequestsPerMinute),
          time_(svc::parseUtc8Local("2026-12-18T00:30:07"), 0),
          login_(config_.loginClientIds, config_.loginMode, 7200 * 1000),
          playTime_(config_.loginClientIds, "list", {"minor"}),
          store_([] { return svc::openStore("", scratchDir()); }, 1, [](const std::string&) {}),
          saveRate_(store_, config_.requestsPerMinute),
          hashPool_(1, 64),
          log_("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>()) {
        svc::initCrypto();
        std::string error;
        if (!store_.start(error)) finding("services: the store does not open", error);
        svc::AccountRules rules;
        rules.cost = {1, 8192};  // the least libsodium takes: the fuzzer is after the parsing, not the hash
        accounts_ = std::make_unique<svc::Accounts>(store_, hashPool_, rules, metrics_);
        ctx_ = std::make_unique<svc::ServerContext>(svc::ServerContext{config_, store_, *accounts_, metrics_,
                                                                       connections_, saveRate_, httpRate_,
                                                                       time_, login_, playTime_, log_});
        save_ = std::make_unique<svc::SaveListener>(io_, *ctx_);
        http_ = std::make_unique<svc::HttpListener>(io_, *ctx_);
        if (!save_->bind("127.0.0.1:0", error) || !http_->bind("127.0.0.1:0", error))
            finding("services: cannot listen", error);
        save_->start();
        http_->start();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~ServicesInProcess() {
        io_.stop();
        thread_.join();
        hashPool_.stop();
        store_.stop();
    }

    int savePort() const { return save_->endpoint().port(); }
    int httpPort() const { return http_->endpoint().port(); }

  private:
    static svc::ServicesConfig makeConfig() {
        svc::ServicesConfig c;
        // Every input comes from one address, many per second: no limit may refuse it.
        c.maxConnectionsPerAddress = c.maxConnections;
        c.requestsPerMinute = 1 << 30;
        c.httpRequestsPerMinute = 1 << 30;
        c.maxRequestBytes = 8192;
        c.requestTimeoutMs = 3000;
        c.idleTimeoutMs = 3000;
        return c;
    }

    svc::ServicesConfig config_;
    svc::Metrics metrics_;
    svc::ConnectionPools connections_;
    svc::RateLimiter httpRate_;
    svc::TimeSource time_;
    svc::LoginStandIn login_;
    svc::PlayTimeStandIn playTime_;
    svc::Store store_;
    svc::RequestRate saveRate_;
    svc::WorkerPool hashPool_;
    spdlog::logger log_;
    std::unique_ptr<svc::Accounts> accounts_;
    std::unique_ptr<svc::ServerContext> ctx_;
    svc::NetworkThreads io_{1};
    std::unique_ptr<svc::SaveListener> save_;
    std::unique_ptr<svc::HttpListener> http_;
    std::thread thread_;
};

// The server's whole answer to `request` sent on a new connection whose sending side then closes. A
// server that keeps the connection open past the deadline is a finding: it would hold a client forever.
inline std::string exchange(int port, std::string_view request) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = -1;
    // Thousands of connections a second can use up the local ports for a moment: wait for one.
    for (int attempt = 0;; ++attempt) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) finding("socket failed");
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        const int err = errno;
        ::close(fd);
        if ((err != EADDRNOTAVAIL && err != EINTR) || attempt == 1000)
            finding("connect failed: " + std::string(std::strerror(err)));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string reply;
    char buf[65536];
    const auto start = std::chrono::steady_clock::now();
    auto waited = [&start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    };
    // libFuzzer's timers interrupt the wait now and then: only the deadline ends it.
    auto drain = [&](int64_t timeoutMs) {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            const int64_t left = timeoutMs - waited();
            if (left <= 0) return false;
            int ready = ::poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return true;  // closed (or reset after the reply)
            reply.append(buf, size_t(n));
        }
    };
    size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the server closed early: what it said is still to be read
        sent += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    bool closed = drain(8000);
    // Closed at once, without a TIME_WAIT that would hold the port for a minute.
    linger noWait{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noWait, sizeof noWait);
    ::close(fd);
    if (!closed)
        finding(
            "the server kept the connection open " + std::to_string(waited()) + " ms after the request ended",
            reply);
    return reply;
}

}  // namespace fuzz
