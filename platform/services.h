#pragma once
// Outside services the game calls, behind interfaces. Results come back through the engine's
// main-thread queue: game code never sees another thread. Working implementations come with the
// online features; NullServices answer "unavailable" at once so the game plays on without them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

struct HttpResponse {
    bool ok = false;  // a reply arrived (any status)
    int status = 0;
    std::string body;
    std::string error;  // why not ok
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // One GET with connect and read timeouts; `done` runs on the main thread.
    virtual void get(const std::string& url, int timeoutMs, std::function<void(HttpResponse)> done) = 0;
};

// A TCP exchange: connect, send, read until the peer closes, the byte cap or the timeout.
struct TcpResult {
    bool ok = false;
    std::string reply;
    std::string error;
};
class TcpClient : public std::enable_shared_from_this<TcpClient> {
  public:
    virtual ~TcpClient() = default;
    // Blocking: meant for a worker thread.
    virtual TcpResult exchange(const std::string& hostPort, const std::string& request, size_t maxReply,
                               int timeoutMs) = 0;
    // The same without blocking the caller; `done` runs once, on a worker thread or (where there are no
    // threads) on the main thread at a later pass, so whoever waits for it polls a mailbox. By default a
    // worker thread of its own runs exchange(); the client is kept alive until it ends.
    virtual void exchangeAsync(std::string hostPort, std::string request, size_t maxReply, int timeoutMs,
                               std::function<void(TcpResult)> done);
};

class Advertising {
  public:
    virtual ~Advertising() = default;
    virtual void initialise() = 0;
    // Loads and shows a rewarded video; `rewarded(valid)` runs on the main thread when it ends.
    virtual void show(const std::string& kind, std::function<void(bool valid)> rewarded) = 0;
};

struct LoginProfile {
    bool ok = false;
    std::string unionId;
    std::string nickname;
    std::string error;
    bool serviceError = false;  // the service itself refused (as opposed to no answer at all)
};
class LoginService {
  public:
    virtual ~LoginService() = default;
    virtual void login(std::function<void(LoginProfile)> done) = 0;
};

// The code a play-time check reports when the service cannot be reached (neither pass nor refusal).
constexpr int kPlayTimeUnavailable = -1;

class PlayTimeService {
  public:
    virtual ~PlayTimeService() = default;
    // Starts the minors' play-time check for a user; `done(code)` runs on the main thread.
    virtual void check(const std::string& userId, std::function<void(int code)> done) = 0;
};

class WebPages {
  public:
    virtual ~WebPages() = default;
    virtual void open(const std::string& url) = 0;
};

struct Services {
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<TcpClient> tcp;
    std::shared_ptr<Advertising> ads;
    std::shared_ptr<LoginService> login;
    std::shared_ptr<PlayTimeService> playTime;
    std::shared_ptr<WebPages> pages;
};

// Services that are all unavailable; `post` hands results to the main thread.
Services nullServices(std::function<void(std::function<void()>)> post);

}  // namespace plat
