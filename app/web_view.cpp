// Placeholder until the browser client lands: refuses to start so the host runs without it.
#include "app/web_view.h"

namespace app {

struct WebView::Impl {
    WebViewOptions options;
};

WebView::WebView(plat::Engine&, WebViewOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}
WebView::~WebView() = default;
bool WebView::start(std::string* error) {
    if (error) *error = "web view not built yet";
    return false;
}
std::string WebView::address() const { return {}; }
void WebView::pump() {}
void WebView::stop() {}

}  // namespace app
