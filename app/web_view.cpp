// The web view ties the server thread to the game: input from the tabs is applied on the main thread
// in pump(), and what changed in the tree goes out once per frame to every tab that has the whole tree.
#include "app/web_view.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "app/web_protocol.h"
#include "app/web_server.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "shell/display_settings.h"

namespace app {

namespace {

// Eight 32-bit draws give 64 hex digits, which can stand in a URL query without escaping. Each
// draw is written lowest byte first: 0x1234abcd becomes "cdab3412".
std::string randomToken() {
    std::random_device rd;
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        uint32_t v = rd();
        for (int k = 0; k < 4; ++k) {
            out += kHex[(v >> (8 * k + 4)) & 0xF];
            out += kHex[(v >> (8 * k)) & 0xF];
        }
    }
    return out;
}

// "HOST:PORT" or "[V6]:PORT".
bool splitListen(const std::string& listen, std::string* host, uint16_t* port) {
    // The last colon separates the port, so the colons of a bracketed IPv6 host stay in the host
    // part: "[::1]:8080" splits into "[::1]" and "8080", and the brackets are then removed. An
    // IPv6 host without brackets is refused below, because its last group could be mistaken for a
    // port.
    size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string h = listen.substr(0, colon), p = listen.substr(colon + 1);
    if (h.front() == '[') {
        if (h.back() != ']') return false;
        h = h.substr(1, h.size() - 2);
    } else if (h.find(':') != std::string::npos) {
        return false;
    }
    unsigned v = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
    // The whole text must be used up, so "80x" fails, as do an empty port and 70000. Port 0 passes
    // and lets the server pick a free one.
    if (p.empty() || ec != std::errc{} || end != p.data() + p.size() || v > 65535) return false;
    *host = h;
    *port = uint16_t(v);
    return true;
}

// When listening on every address, a phone on the network needs one it can reach.
std::string reachableAddress() {
    std::string found = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    // Takes the first IPv4 address of an interface that is up and not loopback. Without one, or
    // when the list cannot be read, the loopback address stays as the answer.
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        char buf[INET_ADDRSTRLEN];
        auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) {
            found = buf;
            break;
        }
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

struct WebView::Impl {
    plat::Engine& engine;
    WebViewOptions options;
    web::Server server;
    web::Differ differ;
    std::string host;
    uint16_t port = 0;
    bool started = false;

    std::vector<web::SessionId> clients;  // tabs that hold the whole tree
    // The nodes each tab is pressing. Several tabs may press the same node, so an entry here does
    // not mean that the tab is the only one holding it.
    std::unordered_map<web::SessionId, std::unordered_set<plat::NodeId>> held;
    std::unordered_map<web::SessionId, web::TextPieces> pieces;  // long entries arriving in pieces
    uint64_t audioVersion = ~uint64_t(0);
    nlohmann::json audio;
    int textPercent = web::kDesignTextPercent;  // as the tabs were last told

    Impl(plat::Engine& e, WebViewOptions o) : engine(e), options(std::move(o)) {}

    // Lets go of what a closed tab was pressing, as its finger-up will never arrive. A node that
    // another tab also presses stays down: if tabs 1 and 2 hold node 7, closing 1 changes nothing
    // and closing 2 releases it. Nodes are looked up by id because they may have been destroyed
    // since the press.
    void releaseHeld(web::SessionId tab) {
        auto it = held.find(tab);
        if (it == held.end()) return;
        for (plat::NodeId id : it->second) {
            bool heldElsewhere = false;
            for (auto& [other, ids] : held)
                if (other != tab && ids.count(id)) heldElsewhere = true;
            plat::Node* n = engine.nodeById(id);
            if (!heldElsewhere && n && n->pointer() && n->pointer()->held()) n->pointer()->release();
        }
        held.erase(it);
    }

    // Parses one message, joins text that comes in pieces, then applies the result to the engine.
    // A message that fails at any step is dropped without affecting the tab's later ones. The
    // caller shares `logged` across all tabs in one pump, so a flood of bad input writes ten lines
    // at most; the count goes on so the rest can be summed up.
    void handle(web::SessionId tab, const std::string& text, int& logged) {
        auto note = [&](const std::string& what) {
            if (++logged <= 10) plat::log().info("web view: tab {}: {}", tab, what);
        };
        std::string why;
        auto ev = web::parseInput(text, &why);
        if (!ev) {
            note("ignored message (" + why + ")");
            return;
        }
        ev = pieces[tab].add(std::move(*ev), &why);
        if (!ev) {
            // No event and no reason means there is nothing to report, as when more pieces are
            // still to come.
            if (!why.empty()) note("ignored text (" + why + ")");
            return;
        }
        // A finger that came up holds nothing, even when its release found nothing held.
        if (ev->kind == web::InputEvent::Kind::Up) held[tab].erase(ev->id);
        if (!web::applyInput(engine, *ev, &why)) {
            note("input refused: " + why);
            return;
        }
        // Recorded only once the engine has accepted the press, so a refused one is not released
        // later on the tab's behalf.
        if (ev->kind == web::InputEvent::Kind::Down) held[tab].insert(ev->id);
    }

    // The version number is a cheap first test; the JSON comparison then drops version changes
    // that leave the state the same. A call consumes the change, so a second call right after it
    // returns false.
    bool audioChanged() {
        uint64_t v = engine.audio().version();
        if (v == audioVersion) return false;
        audioVersion = v;
        nlohmann::json now = web::audioJson(engine.audio());
        if (now == audio) return false;
        audio = std::move(now);
        return true;
    }

    // The order matters. Closed tabs go first, then input is applied, so its effects are in this
    // frame's difference. That goes to the existing tabs before new ones receive the full tree,
    // which already contains it; sending it to them as well would apply the same changes twice.
    void pump() {
        web::Inbound in = server.take();
        // A tab can open, send and close between two pumps. This set keeps its messages from being
        // applied and keeps it out of the new clients.
        std::unordered_set<web::SessionId> gone(in.closed.begin(), in.closed.end());
        for (web::SessionId tab : in.closed) {
            std::erase(clients, tab);
            releaseHeld(tab);
            pieces.erase(tab);
        }
        int logged = 0;
        for (auto& [tab, text] : in.messages)
            if (!gone.count(tab)) handle(tab, text, logged);
        if (logged > 10) plat::log().info("web view: {} more input lines not logged", logged - 10);

        // Taken even when nobody is watching, so that old sounds do not wait for the next tab to
        // open.
        std::vector<std::string> sfx = engine.audio().takeOneShots();
        if (!clients.empty() && engine.tracking() && !differ.mirror().empty()) {
            nlohmann::json ops = differ.update(engine, engine.takeChanges());
            bool sound = audioChanged();
            const int percent = game::文字缩放百分比(engine.settings());
            const bool scaled = percent != textPercent;
            const nlohmann::json view = scaled ? web::viewJson(percent) : nlohmann::json();
            textPercent = percent;
            if (!ops.empty() || sound || !sfx.empty() || scaled)
                server.sendShared(
                    clients, std::make_shared<const std::string>(web::diffMessage(
                                 std::move(ops), sound ? &audio : nullptr, sfx, scaled ? &view : nullptr)));
        }
        std::vector<web::SessionId> fresh;
        for (web::SessionId tab : in.opened)
            if (!gone.count(tab)) fresh.push_back(tab);
        if (!fresh.empty()) {
            // With other tabs connected, the mirror is already current from the update above. It
            // is rebuilt for a first tab, including when the last old tab closed in this same
            // pump: tracking is then still on, but the update was skipped.
            if (clients.empty() || !engine.tracking()) {
                engine.setTracking(true);
                differ.reset(engine.root());
                audioVersion = engine.audio().version();
                audio = web::audioJson(engine.audio());
            }
            // Read again because the block above does not run when there were no clients, which
            // would leave an old value here.
            textPercent = game::文字缩放百分比(engine.settings());
            auto full =
                std::make_shared<const std::string>(web::fullMessage(differ.mirror(), audio, textPercent));
            server.send(fresh, full);
            clients.insert(clients.end(), fresh.begin(), fresh.end());
        }
        // Checked after the new tabs have joined, so one tab replacing another within a pump does
        // not switch tracking off.
        if (clients.empty() && engine.tracking()) {
            // Nobody watches: the engine stops keeping changes until a tab comes back.
            engine.setTracking(false);
            differ.clear();
        }
    }
};

WebView::WebView(plat::Engine& engine, WebViewOptions options)
    : impl_(std::make_unique<Impl>(engine, std::move(options))) {}

// Stopping releases held nodes through the engine reference, so the engine must outlive the view.
WebView::~WebView() {
    stop();
}

bool WebView::start(std::string* error) {
    Impl& m = *impl_;
    if (m.started) return true;
    web::ServerOptions so;
    if (!splitListen(m.options.listen, &so.host, &so.port)) {
        if (error) *error = "--listen " + m.options.listen + ": expected HOST:PORT, such as 127.0.0.1:8080";
        return false;
    }
    so.webRoot = m.options.webRoot;
    so.assetsRoot = m.options.assetsRoot;
    so.onInbound = m.options.onInput;
    so.token = m.options.token.empty() ? randomToken() : m.options.token;
    // Kept so that address() can show a generated token, and so that a later start after stop()
    // uses the same one.
    m.options.token = so.token;
    m.host = so.host;
    if (!m.server.start(so, error)) return false;
    m.port = m.server.port();
    m.started = true;
    if (m.host == "0.0.0.0" || m.host == "::")
        plat::log().info("web view: listening on all addresses, port {}; other machines may connect", m.port);
    return true;
}

// Empty until the server has started. A wildcard address cannot be opened from another machine, so
// a reachable one replaces it, and an IPv6 host gets its brackets back. The result includes the
// token and should be handled like a password.
std::string WebView::address() const {
    const Impl& m = *impl_;
    if (!m.started) return {};
    std::string host = m.host;
    if (host == "0.0.0.0" || host == "::")
        host = reachableAddress();
    else if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(m.port) + "/?t=" + m.options.token;
}

void WebView::pump() {
    if (impl_->started) impl_->pump();
}

// The server stops before the presses are released and the state is cleared. Every tab is going,
// so no check for other holders is needed; the held() test keeps a node pressed by two tabs from
// being released twice. Calling this again does nothing, which lets the destructor follow an
// explicit stop.
void WebView::stop() {
    Impl& m = *impl_;
    if (!m.started) return;
    m.started = false;
    m.server.stop();
    for (auto& [tab, ids] : m.held)
        for (plat::NodeId id : ids)
            if (plat::Node* n = m.engine.nodeById(id); n && n->pointer() && n->pointer()->held())
                n->pointer()->release();
    m.held.clear();
    m.clients.clear();
    m.differ.clear();
    if (m.engine.tracking()) m.engine.setTracking(false);
}

}  // namespace app
