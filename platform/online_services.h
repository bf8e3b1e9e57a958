#pragma once
// The working outside services of a running game: HTTP and TCP clients (on sockets natively, on fetch
// and a WebSocket in the page), the rewarded-video stand-in, and the login and play-time services
// reached over HTTP at the services' base URL. While an
// OnlineServices object lives, the engine uses them; when it goes, every network worker is woken and
// waited for, and the engine falls back to the null services.
#include <functional>
#include <memory>
#include <string>

#include "platform/net_clients.h"
#include "platform/services.h"

namespace plat {

class Engine;

struct OnlineOptions {
    std::string servicesUrl = "http://127.0.0.1:8081";  // base of /login, /profile, /playtime
    std::string clientId = "idle-game-local";
    int connectTimeoutMs = 3000;
    int readTimeoutMs = 5000;
    // The rewarded video: an overlay the player watches (or closes early) in the real-time host; in
    // headless runs no overlay, the reward reports after `adSeconds` of simulated time.
    bool adOverlay = false;
    double adSeconds = 3;
    double overlaySeconds = 5;
    std::string extraCaFile;  // extra trusted certificates for https (tests)
};

class OnlineServices {
  public:
    OnlineServices(Engine& engine, OnlineOptions options);
    ~OnlineServices();
    OnlineServices(const OnlineServices&) = delete;
    OnlineServices& operator=(const OnlineServices&) = delete;

    const std::shared_ptr<NetHub>& hub() const { return hub_; }

  private:
    Engine& engine_;
    std::shared_ptr<NetHub> hub_;
};

// The pieces, for tests that assemble their own.
std::shared_ptr<Advertising> makeAdStandIn(Engine& engine, bool overlay, double seconds);
std::shared_ptr<Advertising> makeAdStandIn(Engine& engine, const OnlineOptions& options);
std::shared_ptr<LoginService> makeHttpLogin(std::shared_ptr<HttpClient> http, std::string baseUrl,
                                            std::string clientId, int timeoutMs);
std::shared_ptr<PlayTimeService> makeHttpPlayTime(std::shared_ptr<HttpClient> http, std::string baseUrl,
                                                  std::string clientId, int timeoutMs);

// Percent-encodes a query value.
std::string urlEncode(std::string_view s);

}  // namespace plat
