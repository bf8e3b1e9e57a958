// The page's outside services: HTTP through fetch, the cloud save as one request text per WebSocket
// message on the services' HTTP port, and the stand-ins over HTTP as natively. Answers arrive from the
// page's event loop between frames; HTTP answers run on the engine's queue at the next pass.
#include <emscripten.h>

#include "platform/browser/page_requests.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/online_services.h"

// clang-format off
EM_JS(void, idle_page_fetch, (int id, const char* url, int timeoutMs), {
    Module.idleHost.fetch(id, UTF8ToString(url), timeoutMs);
});
EM_JS(void, idle_page_exchange, (int id, const char* url, const char* request, int requestLen, int maxReply,
                                 int timeoutMs), {
    Module.idleHost.exchange(id, UTF8ToString(url), UTF8ToString(request, requestLen), maxReply, timeoutMs);
});
EM_JS(void, idle_page_open, (const char* url), {
    Module.idleHost.openPage(UTF8ToString(url));
});
// clang-format on

namespace plat {

namespace {

class FetchHttp final : public HttpClient {
  public:
    explicit FetchHttp(Engine& engine) : engine_(engine) {}
    void get(const std::string& url, int timeoutMs, std::function<void(HttpResponse)> done) override {
        Engine* e = &engine_;
        const int id = page::expectHttp([e, done = std::move(done)](HttpResponse r) {
            if (done) e->post([done, r = std::move(r)]() mutable { done(std::move(r)); });
        });
        idle_page_fetch(id, url.c_str(), timeoutMs);
    }

  private:
    Engine& engine_;
};

// The server's protocol is the TCP one, so each exchange is one connection: one request message, one
// reply message, then the socket closes.
class WebSocketExchange final : public TcpClient {
  public:
    explicit WebSocketExchange(std::string url) : url_(std::move(url)) {}
    TcpResult exchange(const std::string&, const std::string&, size_t, int) override {
        TcpResult r;
        r.error = "the page has no blocking exchange";
        return r;
    }
    // The page reaches the cloud save through the services' HTTP port, whatever host and port the
    // native setting names.
    void exchangeAsync(std::string, std::string request, size_t maxReply, int timeoutMs,
                       std::function<void(TcpResult)> done) override {
        const int id = page::expectExchange(std::move(done));
        idle_page_exchange(id, url_.c_str(), request.data(), int(request.size()), int(maxReply), timeoutMs);
    }

  private:
    std::string url_;
};

class PageLinks final : public WebPages {
  public:
    void open(const std::string& url) override { idle_page_open(url.c_str()); }
};

// http://host:port[/base] → ws://host:port[/base]/ws/save (https → wss).
std::string saveSocketUrl(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.rfind("https://", 0) == 0) return "wss://" + base.substr(8) + "/ws/save";
    if (base.rfind("http://", 0) == 0) return "ws://" + base.substr(7) + "/ws/save";
    return base + "/ws/save";
}

}  // namespace

OnlineServices::OnlineServices(Engine& engine, OnlineOptions o) : engine_(engine) {
    Services s = nullServices([&engine](std::function<void()> fn) { engine.post(std::move(fn)); });
    auto http = std::make_shared<FetchHttp>(engine);
    s.http = http;
    s.tcp = std::make_shared<WebSocketExchange>(saveSocketUrl(o.servicesUrl));
    s.ads = makeAdStandIn(engine, o);
    s.login = makeHttpLogin(http, o.servicesUrl, o.clientId, o.readTimeoutMs);
    s.playTime = makeHttpPlayTime(http, o.servicesUrl, o.clientId, o.readTimeoutMs);
    s.pages = std::make_shared<PageLinks>();
    engine.services() = std::move(s);
}

OnlineServices::~OnlineServices() {
    page::dropAll();
    Engine* e = &engine_;
    engine_.services() = nullServices([e](std::function<void()> fn) { e->post(std::move(fn)); });
}

}  // namespace plat
