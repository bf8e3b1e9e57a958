/*
 * Supplies the default way to run a blocking TCP exchange in the background, and a set of services
 * that do nothing but fail politely. The threaded path turns an exception or a missing thread into
 * an ordinary failed result. The null services answer through a caller-supplied post function,
 * except TCP, which answers directly, and web pages, which have nothing to answer.
 */
#include "platform/services.h"

#include <system_error>
#include <thread>
#include <utility>

#include "platform/guard.h"
#include "platform/log.h"

namespace plat {

void TcpClient::exchangeAsync(std::string hostPort, std::string request, size_t maxReply, int timeoutMs,
                              std::function<void(TcpResult)> done) {
    try {
        // The worker is detached and nobody joins it, so it holds a shared_ptr to the client; the
        // client must already be owned by one. The strings are moved in but done is copied,
        // because the catch block below still needs it if the thread cannot start.
        std::thread([self = shared_from_this(), hostPort = std::move(hostPort), request = std::move(request),
                     maxReply, timeoutMs, done] {
            // A failure inside the exchange fails this one request; the caller still hears back.
            TcpResult r;
            if (!guarded("a cloud-save exchange",
                         [&] { r = self->exchange(hostPort, request, maxReply, timeoutMs); }))
                r.error = "internal error";
            // Guarded separately from the exchange: a throwing callback is not mistaken for a
            // failed exchange and called again, and no exception leaves the thread function, which
            // would terminate the program.
            guarded("a cloud-save reply", [&] { done(std::move(r)); });
        }).detach();
    } catch (const std::system_error& e) {
        log().error("cannot start a network worker: {}", e.what());
        TcpResult r;
        r.error = "no worker";
        // With no worker to run on, the callback runs on the calling thread before exchangeAsync
        // returns.
        done(std::move(r));
    }
}

namespace {

constexpr const char* kUnavailable = "unavailable";

using Post = std::function<void(std::function<void()>)>;

class NullHttp final : public HttpClient {
  public:
    explicit NullHttp(Post post) : post_(std::move(post)) {}
    void get(const std::string&, int, std::function<void(HttpResponse)> done) override {
        if (!done) return;
        post_([done = std::move(done)] {
            HttpResponse r;
            r.error = kUnavailable;
            done(std::move(r));
        });
    }

  private:
    Post post_;
};

class NullTcp final : public TcpClient {
  public:
    TcpResult exchange(const std::string&, const std::string&, size_t, int) override {
        TcpResult r;
        r.error = kUnavailable;
        return r;
    }
    // Overrides the threaded default, since there is nothing to wait for: done runs on the
    // caller's thread before this returns.
    void exchangeAsync(std::string, std::string, size_t, int, std::function<void(TcpResult)> done) override {
        done(exchange({}, {}, 0, 0));
    }
};

class NullAds final : public Advertising {
  public:
    explicit NullAds(Post post) : post_(std::move(post)) {}
    void initialise() override {}
    void show(const std::string&, std::function<void(bool)> rewarded) override {
        if (!rewarded) return;
        // A video that cannot be shown earns nothing, but the game still gets its answer and is
        // not left waiting.
        post_([rewarded = std::move(rewarded)] { rewarded(false); });
    }

  private:
    Post post_;
};

class NullLogin final : public LoginService {
  public:
    explicit NullLogin(Post post) : post_(std::move(post)) {}
    void login(std::function<void(LoginProfile)> done) override {
        if (!done) return;
        post_([done = std::move(done)] {
            LoginProfile p;
            p.error = kUnavailable;
            done(std::move(p));
        });
    }

  private:
    Post post_;
};

class NullPlayTime final : public PlayTimeService {
  public:
    explicit NullPlayTime(Post post) : post_(std::move(post)) {}
    void check(const std::string&, std::function<void(int)> done) override {
        if (!done) return;
        // Reports the unavailable code, which counts as neither a pass nor a refusal.
        post_([done = std::move(done)] { done(kPlayTimeUnavailable); });
    }

  private:
    Post post_;
};

class NullPages final : public WebPages {
  public:
    void open(const std::string&) override {}
};

}  // namespace

Services nullServices(std::function<void(std::function<void()>)> post) {
    // Without a post function, results are delivered inline, so callbacks run inside the very call
    // that asked for them. The default is set before the services below take their copies.
    if (!post) post = [](std::function<void()> fn) { fn(); };
    Services s;
    s.http = std::make_shared<NullHttp>(post);
    s.tcp = std::make_shared<NullTcp>();
    s.ads = std::make_shared<NullAds>(post);
    s.login = std::make_shared<NullLogin>(post);
    s.playTime = std::make_shared<NullPlayTime>(post);
    s.pages = std::make_shared<NullPages>();
    return s;
}

}  // namespace plat
