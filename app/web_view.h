#pragma once
// The web view: serves web/ and one WebSocket per browser tab, streaming the node tree (whole on
// connect, then once per changed frame, or per wake of the host that ran several, only what changed)
// and taking input events by node id.
#include <functional>
#include <memory>
#include <string>

namespace plat {
class Engine;
}

namespace app {

struct WebViewOptions {
    std::string listen = "127.0.0.1:8080";  // HOST:PORT; port 0 picks a free one
    std::string webRoot;                    // folder with the browser client
    std::string assetsRoot;                 // folder with assets/ (sprite table, sounds)
    std::string token;                      // empty: a random one is made
    // Called on the server thread whenever there is input for pump() (a tab's message, a tab come or
    // gone), so that a host asleep can wake for it.
    std::function<void()> onInput;
};

class WebView {
  public:
    WebView(plat::Engine& engine, WebViewOptions options);
    ~WebView();
    // Binds and starts serving on a thread of its own; false with a message when it cannot.
    bool start(std::string* error);
    // The address to open, token included.
    std::string address() const;
    // Main thread, after each frame: applies queued input and sends the frame's changes.
    void pump();
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace app
