#pragma once
// The web view's HTTP and WebSocket server, on a thread of its own. It serves the browser client, the
// assets and the icon pictures, and carries text messages between browser tabs and the main thread;
// it never touches the game.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace app::web {

struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 8080;  // 0 picks a free one
    std::string webRoot;
    std::string assetsRoot;
    std::string token;                   // the WebSocket's query must carry ?t=TOKEN
    size_t maxMessageBytes = 16 * 1024;  // one message from a tab
    size_t maxSessions = 16;             // open tabs
    size_t maxConnections = 128;         // sockets held, tabs included
    size_t maxConnectionsPerAddress = 64;
    // A connection that is not a tab must send its request within this, or it is closed.
    std::chrono::milliseconds requestDeadline{5000};
    size_t maxQueuedBytes = 8u << 20;  // unsent output of one tab before it is dropped
    size_t maxInboxMessages = 4096;    // waiting for the main thread, all tabs together
    // A tab heard nothing from for this long is pinged, and closed when still silent as long again.
    std::chrono::milliseconds quietBeforePing{150000};
    // Called on the server thread whenever a tab opened, closed or sent something for take().
    std::function<void()> onInbound;
};

using SessionId = uint64_t;

// What the server thread hands to the main thread, in arrival order per kind.
struct Inbound {
    std::vector<SessionId> opened, closed;
    std::vector<std::pair<SessionId, std::string>> messages;
};

class Server {
  public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts the thread; false with a message when the address cannot be used.
    bool start(ServerOptions options, std::string* error);
    void stop();
    uint16_t port() const { return port_; }

    // Main thread.
    Inbound take();
    void send(std::vector<SessionId> to, std::shared_ptr<const std::string> message);
    // The next message of the stream that every tab holding the tree gets, in the same order: it is
    // compressed once for all the tabs that have come far enough along it.
    void sendShared(std::vector<SessionId> to, std::shared_ptr<const std::string> message);
    uint64_t bytesSent() const { return bytesSent_.load(); }

    struct State;  // the server thread's side, opaque

  private:
    std::unique_ptr<State> state_;
    std::thread thread_;
    uint16_t port_ = 0;
    std::atomic<uint64_t> bytesSent_{0};
};

// Pure pieces of the request handling, tested alone.

// Whether a WebSocket's Origin header names this server as a browser would reach it: the listening
// address (any IP literal or localhost when it listens on all addresses, the loopback names when it
// listens on a loopback address) with the same port. A missing or odd origin is refused.
bool originAllowed(std::string_view origin, std::string_view listenHost, uint16_t port);
// The value of one query parameter of a request target, percent-decoded.
std::optional<std::string> queryParam(std::string_view target, std::string_view key);
// The file a GET of `target` reads, or nothing when the target leaves the served folders or names
// something not served (dot files, packages, tests). "/icons/NAME.svg" is answered elsewhere.
std::optional<std::string> fileForTarget(std::string_view target, const std::string& webRoot,
                                         const std::string& assetsRoot);
// The real location of `file` (every symbolic link followed) when it lies inside the real location of
// `root`; nothing when it lies outside or does not exist.
std::optional<std::string> realFileWithin(const std::string& file, const std::string& root);
// Content type by file extension; empty for kinds that are not served.
std::string_view mimeType(std::string_view path);
// Constant-time comparison, for the token.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace app::web
