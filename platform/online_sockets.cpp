// The native outside services: HTTP and the cloud save's TCP over sockets, on workers of one hub.
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/online_services.h"

namespace plat {

namespace {

// No system browser behind the web view: the address goes to the diagnostic log for whoever runs it.
class LoggedPages final : public WebPages {
  public:
    void open(const std::string& url) override { log().info("web page asked for: {}", url); }
};

}  // namespace

OnlineServices::OnlineServices(Engine& engine, OnlineOptions o)
    : engine_(engine),
      hub_(std::make_shared<NetHub>([&engine](std::function<void()> fn) { engine.post(std::move(fn)); })) {
    NetOptions net;
    net.connectTimeoutMs = o.connectTimeoutMs;
    net.extraCaFile = o.extraCaFile;
    Services s = nullServices([&engine](std::function<void()> fn) { engine.post(std::move(fn)); });
    auto http = std::make_shared<SocketHttpClient>(hub_, net);
    s.http = http;
    s.tcp = std::make_shared<SocketTcpClient>(hub_, net);
    s.ads = makeAdStandIn(engine, o);
    s.login = makeHttpLogin(http, o.servicesUrl, o.clientId, o.readTimeoutMs);
    s.playTime = makeHttpPlayTime(http, o.servicesUrl, o.clientId, o.readTimeoutMs);
    s.pages = std::make_shared<LoggedPages>();
    engine.services() = std::move(s);
}

OnlineServices::~OnlineServices() {
    // Wake every worker and wait for it; what they were doing is dropped, not delivered.
    hub_->close();
    Engine* e = &engine_;
    engine_.services() = nullServices([e](std::function<void()> fn) { e->post(std::move(fn)); });
}

}  // namespace plat
