#pragma once
// Working HTTP GET (https with certificates checked) and TCP clients, each exchange on an I/O context of
// its own on a worker, with connect and read deadlines. Closing their hub aborts every pending wait, so
// shutting the clients down wakes a worker at once instead of leaving it to its timeout; results of a
// cancelled request are never delivered.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace plat {

// "http://host[:port]/path" or "https://…"; a host may be a name, IPv4 or [IPv6].
struct Url {
    bool tls = false;
    std::string host;
    int port = 0;
    std::string target = "/";  // path and query
};
std::optional<Url> parseUrl(std::string_view text);

// "HOST:PORT" (IPv6 in brackets) with a port from 1 to 65535.
bool splitHostPort(std::string_view text, std::string& host, int& port);

// The status and body of an HTTP/1.x reply read in full (chunked or by length); false when the bytes
// are not such a reply.
bool parseHttpReply(std::string_view raw, int& status, std::string& body, std::string& error);

// Where network workers hand results to the main thread, and the one switch that ends them: after
// close() nothing more is posted, every pending wait returns, and close() returns once all workers
// have left.
class NetHub {
  public:
    using Post = std::function<void(std::function<void()>)>;
    explicit NetHub(Post post);
    ~NetHub();
    NetHub(const NetHub&) = delete;
    NetHub& operator=(const NetHub&) = delete;

    // Hands work to the main thread unless the hub is closed.
    void post(std::function<void()> fn);
    // Runs `work` on a worker thread of its own; false (nothing run) once the hub is closed.
    bool spawn(std::function<void()> work);
    // A blocking exchange on someone else's thread counts as a worker while it runs; enter() is false
    // once the hub is closed.
    bool enter();
    void leave();
    void close();
    bool closed() const { return closed_.load(); }
    // `onClose` runs once, on the closing thread with the hub's lock held, if the hub closes before
    // unwatch(): it must only hand the abort to the exchange's own thread. Nothing once it is closed.
    std::optional<uint64_t> watch(std::function<void()> onClose);
    void unwatch(uint64_t id);

  private:
    Post post_;
    std::mutex mutex_;
    std::condition_variable idle_;
    int active_ = 0;
    std::atomic<bool> closed_{false};
    std::map<uint64_t, std::function<void()>> watchers_;
    uint64_t lastWatch_ = 0;
};

struct NetOptions {
    int connectTimeoutMs = 3000;
    std::string extraCaFile;  // a PEM file of certificates trusted besides the system's (tests)
};

// GET on a worker of the hub; `done` runs on the main thread. Replies are read until the length the
// headers give, or the server closes, within 1 MiB.
class SocketHttpClient final : public HttpClient {
  public:
    SocketHttpClient(std::shared_ptr<NetHub> hub, NetOptions options);
    void get(const std::string& url, int timeoutMs, std::function<void(HttpResponse)> done) override;
    // The same, blocking, on the caller's thread.
    HttpResponse fetch(const std::string& url, int timeoutMs) const;

  private:
    std::shared_ptr<NetHub> hub_;
    NetOptions options_;
};

// The blocking exchange of the cloud save: connect, send, read until the server closes. A reply longer
// than `maxReply`, a timeout or a cancel fails the exchange, and nothing of its bytes is returned.
class SocketTcpClient final : public TcpClient {
  public:
    SocketTcpClient(std::shared_ptr<NetHub> hub, NetOptions options);
    TcpResult exchange(const std::string& hostPort, const std::string& request, size_t maxReply,
                       int timeoutMs) override;
    // On a worker of the hub, so that closing the hub also waits for it.
    void exchangeAsync(std::string hostPort, std::string request, size_t maxReply, int timeoutMs,
                       std::function<void(TcpResult)> done) override;

  private:
    std::shared_ptr<NetHub> hub_;
    NetOptions options_;
};

}  // namespace plat
