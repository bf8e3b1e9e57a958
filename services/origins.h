#pragma once
// Which web pages may use the HTTP port from a browser (the time and stand-in fetches, the cloud-save
// WebSocket): pages of this server itself, and the origins a setting lists. A request without an Origin
// header does not come from a page (the native game, scripts) and is not a cross-origin one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

// "scheme://host[:port]" lower-cased, with a default port (80, 443) left out, for http and https
// origins without a path; nothing for anything else.
std::optional<std::string> normalOrigin(std::string_view origin);

class Origins {
  public:
    // `listed`: origins allowed besides the server's own (each as normalOrigin accepts). `tls`: the port
    // speaks HTTPS, so the server's own pages are https ones.
    Origins(const std::vector<std::string>& listed, bool tls);

    // `origin` is the request's Origin header, `host` its Host header. The server's own origin is the
    // host the page was loaded from, which is the host the request names: over https when the port is
    // TLS, and over either scheme when it is not (behind a TLS proxy the page is https, the request
    // reaching us plain).
    bool allowed(std::string_view origin, std::string_view host) const;

  private:
    std::vector<std::string> listed_;
    bool tls_;
};

}  // namespace svc
