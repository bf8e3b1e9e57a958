/*
 * Runs the web view's HTTP and WebSocket server on one thread of its own. A connection passes
 * doAccept and admit, lives as an HttpSession that serves the page, icons and assets, and on an
 * accepted upgrade hands its socket and ticket to a WsSession. The game's calls are posted to the
 * server thread, which alone touches the sessions; input goes back through a mutex-guarded Inbound
 * that take() empties. A WsSession starts on the library's compressor and may move for good to
 * frames compressed once for many tabs, which needs that stream's messages in unbroken sequence.
 */
#include "app/web_server.h"

#include <limits.h>
#include <stdlib.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "app/web_connections.h"
#include "app/web_frames.h"
#include "app/web_icons.h"
#include "platform/file_read.h"
#include "platform/guard.h"
#include "platform/log.h"
#include "platform/web_text.h"

namespace app::web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// ---- Pure helpers ----------------------------------------------------------------------------

namespace {

// A test of the text alone: "127.example.com" passes the prefix check too. That is why
// originAllowed also asks isIpLiteral about an origin's host before it takes it for loopback.
bool isLoopbackName(std::string_view host) {
    return host == "localhost" || host == "[::1]" || host == "::1" || host.starts_with("127.");
}

// Brackets decide the family: "[::1]" is parsed as IPv6, anything else as IPv4 only, so a bare
// "::1" gives false. In an origin an IPv6 host is written with brackets. No name is looked up.
bool isIpLiteral(std::string_view host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        boost::system::error_code ec;
        net::ip::make_address_v6(std::string(host.substr(1, host.size() - 2)), ec);
        return !ec;
    }
    boost::system::error_code ec;
    net::ip::make_address_v4(std::string(host), ec);
    return !ec;
}

}  // namespace

// Goes through all the bytes even after a mismatch, so the time taken does not tell how much of a
// guess was right. Only a different length ends it early.
bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // OR keeps each difference once seen: 'a' (0x61) against 'c' (0x63) leaves 0x02, and no later
    // equal byte can clear it.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// True when the origin names this server: an http or https scheme, the port the server is bound
// to, and a host that fits the listening address. An empty origin has no scheme and is refused.
// Both hosts are compared in lower case.
bool originAllowed(std::string_view origin, std::string_view listenHost, uint16_t port) {
    std::string o = plat::asciiLower(origin);
    std::string_view rest;
    uint16_t defaultPort = 0;
    if (o.starts_with("http://")) {
        rest = std::string_view(o).substr(7);
        defaultPort = 80;
    } else if (o.starts_with("https://")) {
        rest = std::string_view(o).substr(8);
        defaultPort = 443;
    } else {
        return false;
    }
    // An origin ends after its host and port, so a slash here, even a trailing one, means the text
    // is not an origin.
    if (rest.empty() || rest.find('/') != std::string_view::npos) return false;
    std::string_view host = rest;
    uint16_t p = defaultPort;
    // Only a colon after the closing bracket starts a port. In "[::1]:8080" the last colon is at 5
    // and the bracket at 4, giving host "[::1]" and port 8080; in "[::1]" the last colon is at 2,
    // inside the brackets, and the scheme's port stays.
    size_t colon = rest.rfind(':');
    size_t bracket = rest.rfind(']');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = rest.substr(0, colon);
        std::string_view digits = rest.substr(colon + 1);
        // Five digits at most keep the value below 100000, so it cannot overflow before the range
        // check.
        if (digits.empty() || digits.size() > 5) return false;
        unsigned v = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + unsigned(c - '0');
        }
        if (v == 0 || v > 65535) return false;
        p = uint16_t(v);
    }
    if (p != port || host.empty()) return false;
    std::string listen = plat::asciiLower(listenHost);
    if (listen == "0.0.0.0" || listen == "::" || listen == "[::]" || listen.empty())
        // Reached by any of this machine's addresses; a page of another site has a name, not a number.
        return host == "localhost" || isIpLiteral(host);
    if (isLoopbackName(listen)) return isLoopbackName(host) && (host == "localhost" || isIpLiteral(host));
    // A listening address such as "fe80::1" comes without brackets while the origin has them, so
    // it is compared in both forms.
    std::string bracketed =
        listen.find(':') != std::string::npos && listen.front() != '[' ? "[" + listen + "]" : listen;
    return host == listen || host == bracketed;
}

// The first pair with the key wins: "/ws?t=a&t=b" gives "a" for "t". Keys are compared as they
// stand, undecoded. A key without "=" counts as having an empty value; a missing key, or a value
// that does not decode, gives nullopt.
std::optional<std::string> queryParam(std::string_view target, std::string_view key) {
    size_t q = target.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        // Without a further "&", amp is npos: the pair takes all that is left and the next line
        // empties the query, which ends the loop.
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        size_t eq = pair.find('=');
        std::string_view k = pair.substr(0, eq);
        if (k == key)
            return plat::percentDecode(
                eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), true);
    }
    return std::nullopt;
}

// An empty result marks a type that is not served; fileForTarget refuses such paths.
std::string_view mimeType(std::string_view path) {
    return plat::mimeType(path);
}

// Turns a request target into a path below one of the two roots by text alone, without looking at
// the disk; serve() then resolves links with realFileWithin. For example "/assets/img/a.png?v=2"
// loses its query, splits into "assets", "img" and "a.png", and becomes assetsRoot + "/img/a.png".
std::optional<std::string> fileForTarget(std::string_view target, const std::string& webRoot,
                                         const std::string& assetsRoot) {
    // The query is cut off before decoding, so an encoded question mark stays part of the file
    // name.
    std::string_view raw = target.substr(0, target.find_first_of("?#"));
    if (raw.empty() || raw.front() != '/') return std::nullopt;
    // Decoding comes before the split so that the checks see what the file system would: an
    // encoded dot or slash counts as a real one below.
    auto path = plat::percentDecode(raw, false);
    if (!path) return std::nullopt;
    if (*path == "/") *path = "/index.html";
    if (*path == "/about") *path = "/about.html";
    // Every segment must be a plain name: no "..", no hidden files, no control bytes or backslashes.
    std::vector<std::string_view> parts;
    std::string_view rest = std::string_view(*path).substr(1);
    while (true) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        // An empty part comes from a doubled or trailing slash, as in "/a//b" or "/a/". The
        // leading dot rules out ".", ".." and hidden names in one test.
        if (part.empty() || part.front() == '.') return std::nullopt;
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == ':') return std::nullopt;
        parts.push_back(part);
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
    }
    // Only the last segment has to have a known type; the ones before it are folders.
    if (mimeType(parts.back()).empty()) return std::nullopt;
    std::string base;
    size_t from = 0;
    if (parts.front() == "assets") {
        if (parts.size() < 2) return std::nullopt;
        base = assetsRoot;
        // The leading "assets" selects the root and is not a folder below it, so it is left out of
        // the path.
        from = 1;
    } else {
        // The client's own files only: its packages and tests are not part of the page.
        static const char* kHidden[] = {"node_modules", "tests", "package.json", "package-lock.json",
                                        "CMakeLists.txt"};
        // Only the first segment is compared, and exactly, so these names are hidden at the top of
        // webRoot and not in deeper folders.
        for (const char* h : kHidden)
            if (parts.front() == h) return std::nullopt;
        base = webRoot;
    }
    std::string out = base;
    for (size_t i = from; i < parts.size(); ++i) {
        out += '/';
        out += parts[i];
    }
    return out;
}

// Resolves links in both paths and returns the file's real path if it lies strictly below the
// root. Callers should open the returned path, not the one they passed. A file or root that does
// not exist gives nullopt, since realpath fails on it.
std::optional<std::string> realFileWithin(const std::string& file, const std::string& root) {
    char realRoot[PATH_MAX], realFile[PATH_MAX];
    if (!::realpath(root.c_str(), realRoot) || !::realpath(file.c_str(), realFile)) return std::nullopt;
    std::string_view r(realRoot), f(realFile);
    // The root "/" already ends in the separator that the next test looks for after the prefix, so
    // it needs its own case.
    if (r == "/") return std::string(f);
    // The separator check keeps out neighbours that share a prefix: with root "/srv/web",
    // "/srv/web2/a.js" starts with it but has '2' at index 8. The size check comes first so that
    // this index exists, and it rules out the root itself.
    if (f.size() <= r.size() || !f.starts_with(r) || f[r.size()] != '/') return std::nullopt;
    return std::string(f);
}

// ---- Server ----------------------------------------------------------------------------------

namespace {

// The client's largest files are its scripts and sounds; nothing served comes near this.
constexpr size_t kMaxServedBytes = size_t(32) << 20;
// A failed accept (out of descriptors, most often) is tried again after this, doubling up to the most
// while it keeps failing, so a failure cannot keep the thread spinning.
constexpr std::chrono::milliseconds kFirstAcceptDelay{50};
constexpr std::chrono::milliseconds kMostAcceptDelay{1000};
// Each tab's compressor: the tree repeats its keys, so a light level takes most of the gain.
constexpr int kDeflateLevel = 3;
// zlib's scale runs from 1 to 9; a low value keeps the state held by each tab's own compressor
// small.
constexpr int kDeflateMemLevel = 4;

// Declared ahead because State's session map names it before its definition.
class WsSession;

}  // namespace

// What the server thread works on. Sessions and handlers hold plain references to it, so stop()
// joins the thread before it frees this. The options are set before the thread starts and only
// read afterwards.
struct Server::State {
    // A single thread runs this context, so handlers never overlap and the sessions need neither
    // locks nor strands.
    net::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    net::steady_timer acceptRetry{ioc};  // after a failed accept, before the next
    std::chrono::milliseconds acceptDelay = kFirstAcceptDelay;
    ServerOptions opt;
    // Created in start(), once the limits are known.
    std::unique_ptr<ConnectionTable> connections;
    uint16_t port = 0;  // the bound one, also when 0 was asked for
    // Points to the Server's own counter, which therefore outlives this State.
    std::atomic<uint64_t>* bytesSent = nullptr;
    IconSet icons;

    std::mutex mutex;  // guards inbound
    Inbound inbound;
    // Makes one warning for a whole stretch of dropped messages; the next message that fits arms
    // it again.
    bool inboxFullLogged = false;

    // Server thread only.
    std::unordered_map<SessionId, std::weak_ptr<WsSession>> sessions;
    // Starts at 1, so a session's id_ of 0 means that its handshake has not finished. Ids are not
    // used twice within one State.
    SessionId nextId = 1;
    SharedDeflate shared{kDeflateLevel, kDeflateMemLevel};  // the stream every tab gets
    uint64_t sharedCount = 0;                               // its messages so far

    // Hands a tab's message to the game. When the inbox is full the new message is dropped, the
    // older ones stay, and the game is not woken.
    void push(SessionId id, std::string msg) {
        {
            std::lock_guard lock(mutex);
            if (inbound.messages.size() >= opt.maxInboxMessages) {
                if (!inboxFullLogged)
                    plat::log().warn("web view: input arrives faster than the game takes it; dropping");
                inboxFullLogged = true;
                return;
            }
            inboxFullLogged = false;
            inbound.messages.emplace_back(id, std::move(msg));
        }
        // Called after the lock is released: a callback that calls take() on the spot would
        // otherwise wait for a mutex its own thread holds.
        heard();
    }
    // Not held to the message cap: a dropped notice would leave the game unaware of the tab, which
    // then would not get its first full tree.
    void opened(SessionId id) {
        {
            std::lock_guard lock(mutex);
            inbound.opened.push_back(id);
        }
        heard();
    }
    // Comes once for each opened id, because finish() gets past its open_ check only once. It is
    // not capped either.
    void closed(SessionId id) {
        {
            std::lock_guard lock(mutex);
            inbound.closed.push_back(id);
        }
        heard();
    }
    // Runs the callback on the server thread, so a slow callback holds up all the tabs.
    void heard() {
        if (opt.onInbound) opt.onInbound();
    }
};

namespace {

using State = Server::State;

// One tab's WebSocket. The handlers of its pending reads and writes keep it alive; the session map
// and the quiet timer hold weak pointers only. Once raw_ is set it stays set, and from then on
// each outgoing frame is written straight to the socket, in queue order.
class WsSession : public std::enable_shared_from_this<WsSession> {
  public:
    WsSession(tcp::socket&& socket, State& state, std::unique_ptr<ConnectionTable::Ticket> ticket)
        : ws_(std::move(socket)), state_(state), ticket_(std::move(ticket)) {}

    // Sets all options before async_accept, since the handshake negotiates compression from them.
    // The request was already read by the HttpSession and is passed on rather than read again.
    void run(http::request<http::string_body> req) {
        // Each frame's changes go out at once: waiting for the tab's delayed acknowledgement of the last
        // one would hold them back some 40 ms.
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ec);
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.set_option(websocket::stream_base::decorator([this](websocket::response_type& res) {
            res.set(http::field::server, "idle-game");
            // The shared frames need the tab to keep the whole window between messages.
            const std::string_view ext = res[http::field::sec_websocket_extensions];
            // Any "server_" parameter limits the server's side of compression:
            // "server_no_context_takeover" resets the window after each message and
            // "server_max_window_bits" may shrink it. Either leaves the tab without the history
            // shared frames refer to. Parameters starting with "client_" concern the other
            // direction and do no harm.
            shareable_ =
                ext.starts_with("permessage-deflate") && ext.find("server_") == std::string_view::npos;
        }));
        websocket::permessage_deflate pmd;
        pmd.server_enable = true;
        pmd.compLevel = kDeflateLevel;
        pmd.memLevel = kDeflateMemLevel;
        ws_.set_option(pmd);
        // A longer message ends the read with message_too_big, and onRead then closes the session.
        ws_.read_message_max(state_.opt.maxMessageBytes);
        ws_.async_accept(req, beast::bind_front_handler(&WsSession::onAccept, shared_from_this()));
    }

    // A message for this tab alone (the whole tree).
    void send(const std::shared_ptr<const std::string>& msg) {
        if (!open_) return;
        // Written past the library, a message for one tab goes uncompressed, which leaves the tab's
        // inflater where the shared frames expect it.
        if (raw_) return push({msg, std::make_shared<const std::string>(textFrame(*msg))});
        // This text enters the tab's window but not the shared stream's, so the two histories
        // differ and the run must build up again from nothing.
        sharedRun_ = 0;
        push({msg, nullptr});
    }

    // The stream's message number `count`, with its shared frame (null when there is none).
    void sendShared(const std::shared_ptr<const std::string>& msg,
                    const std::shared_ptr<const std::string>& frame, uint64_t count) {
        if (!open_) return;
        // A tab that joins when the stream is at 57 has lastShared_ 0 and gets 58: not the next
        // one, so its run starts here. For 59 the test holds.
        const bool next = count == lastShared_ + 1;
        lastShared_ = count;
        if (raw_) {
            if (!next || !frame) {
                // Its inflater no longer holds what the shared frames refer to: it starts over.
                plat::log().warn("web view: tab {} fell out of step with the shared stream; closing it", id_);
                return drop();
            }
            return push({msg, frame});
        }
        if (!next) sharedRun_ = 0;
        // Deflate refers back at most one window. Once that many bytes of the shared stream have
        // gone through in a row, the tab's inflater holds the same history as the shared
        // compressor, whichever compressor wrote them. The run counts earlier messages only, since
        // this frame refers back to those. A library ping still being written could mix with a raw
        // frame, so the move waits for it.
        if (shareable_ && frame && sharedRun_ >= kSharedWindowBytes && !pinging_) {
            raw_ = true;
            return push({msg, frame});
        }
        sharedRun_ += msg->size();
        push({msg, nullptr});
    }

    // Closes the socket at once, without a WebSocket closing handshake. Pending reads and writes
    // then end with an error, which releases the last references to the session. Errors are
    // ignored, as the other side may be gone already.
    void drop() {
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).socket().close(ec);
        finish();
    }

  private:
    // What goes out: the message, and the frame written for it past the library (null: the library
    // writes and compresses the message itself).
    struct Out {
        std::shared_ptr<const std::string> msg, frame;
    };

    // Queues one message and starts writing if nothing is under way. The limit counts message
    // text, not compressed size, and includes the message now being written.
    void push(Out out) {
        if (queued_ + out.msg->size() > state_.opt.maxQueuedBytes) {
            // A tab that cannot keep up gets the whole tree again when it reconnects.
            plat::log().warn("web view: tab {} is too slow to follow; closing it", id_);
            drop();
            return;
        }
        queued_ += out.msg->size();
        queue_.push_back(std::move(out));
        // A size of 1 means the queue was empty and no write is running. Otherwise onWrite picks
        // this one up; two writes at once would mix their bytes.
        if (queue_.size() == 1) doWrite();
    }

    void onAccept(beast::error_code ec) {
        if (ec) {
            plat::log().info("web view: WebSocket handshake failed: {}", ec.message());
            return;
        }
        // Ids are given out only after a successful handshake, so a failed one is reported to the
        // game neither as opened nor as closed.
        id_ = state_.nextId++;
        open_ = true;
        state_.sessions[id_] = weak_from_this();
        state_.opened(id_);
        // The library must write nothing of its own once frames go past it, so the keep-alive pings
        // are this session's: a ping after a quiet spell, the end after a second one.
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_.set_option(timeouts);
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view) { onControl(kind); });
        waitForQuiet();
        doRead();
    }

    // The library answers a ping or a close itself: past the shared frames that answer could land in
    // the middle of one, so such a tab is closed instead, and one that pings is never moved onto them.
    void onControl(websocket::frame_type kind) {
        heard_ = true;
        // A pong needs no answer; it only counts as a sign of life.
        if (kind == websocket::frame_type::pong) return;
        if (raw_) return drop();
        // Nothing sets this back, so the tab stays on the library's compressor to its end.
        if (kind == websocket::frame_type::ping) shareable_ = false;
    }

    // The timer holds a weak pointer so that it does not keep a finished session alive. finish()
    // cancels it, and a handler that was already due stops at the open_ check.
    void waitForQuiet() {
        quiet_.expires_after(state_.opt.quietBeforePing);
        quiet_.async_wait([weak = weak_from_this()](beast::error_code ec) {
            auto self = weak.lock();
            if (ec || !self || !self->open_) return;
            self->onQuiet();
        });
    }

    // Looks back on one quiet period. Anything heard in it clears the ping; a silent period sends
    // a ping, and a second silent one in a row closes the tab. With quietBeforePing at 20000 ms
    // the ping goes out after 20 s of silence and the end comes at 40 s, the figure logged.
    void onQuiet() {
        if (heard_) {
            heard_ = false;
            pinged_ = false;
        } else if (pinged_) {
            plat::log().info("web view: tab {} has not answered for {} s; closing it", id_,
                             2 * state_.opt.quietBeforePing.count() / 1000);
            return drop();
        } else {
            pinged_ = true;
            ping();
        }
        waitForQuiet();
    }

    void ping() {
        if (raw_) {
            // Goes through the queue like other frames so that it cannot land inside one. Its
            // message is empty and adds nothing to the queued or sent bytes.
            auto frame = std::make_shared<const std::string>(pingFrame());
            return push({std::make_shared<const std::string>(), frame});
        }
        if (pinging_) return;
        // Keeps sendShared from moving the tab to raw frames until the library has written this
        // ping.
        pinging_ = true;
        ws_.async_ping({}, [self = shared_from_this()](beast::error_code) { self->pinging_ = false; });
    }

    void doRead() {
        ws_.async_read(buffer_, beast::bind_front_handler(&WsSession::onRead, shared_from_this()));
    }

    void onRead(beast::error_code ec, size_t) {
        if (ec) {
            if (ec == websocket::error::message_too_big)
                plat::log().warn("web view: tab {} sent a message over {} bytes; closing it", id_,
                                 state_.opt.maxMessageBytes);
            // An ordinary close by the tab also arrives here as an error, so this is the usual end
            // of a session.
            finish();
            return;
        }
        heard_ = true;
        if (ws_.got_text())
            state_.push(id_, beast::buffers_to_string(buffer_.data()));
        else
            plat::log().info("web view: tab {} sent a binary message; ignored", id_);
        // Without this the next message would be appended to the one just handed over.
        buffer_.consume(buffer_.size());
        doRead();
    }

    // Writes the front of the queue, which stays there until onWrite because the buffers point
    // into it. A prepared frame bypasses the WebSocket layer and goes to the TCP stream, while a
    // bare message is framed and compressed by the library.
    void doWrite() {
        const Out& out = queue_.front();
        if (out.frame) {
            net::async_write(beast::get_lowest_layer(ws_), net::buffer(*out.frame),
                             beast::bind_front_handler(&WsSession::onWrite, shared_from_this()));
            return;
        }
        ws_.text(true);
        ws_.async_write(net::buffer(*out.msg),
                        beast::bind_front_handler(&WsSession::onWrite, shared_from_this()));
    }

    void onWrite(beast::error_code ec, size_t) {
        // When drop() ran during the write, finish() here does nothing, and the front it had left
        // in place can now be freed.
        if (ec || !open_) {
            finish();
            queue_.clear();
            return;
        }
        // Counts the message text before compression, not the bytes on the wire.
        state_.bytesSent->fetch_add(queue_.front().msg->size());
        queued_ -= queue_.front().msg->size();
        queue_.pop_front();
        if (!queue_.empty()) doWrite();
    }

    void finish() {
        // Makes a second call harmless: after drop() the aborted read and write each come here
        // again.
        if (!open_) return;
        open_ = false;
        state_.sessions.erase(id_);
        state_.closed(id_);
        // The front is being written whenever there is one: its bytes stay until the write ends.
        if (!queue_.empty()) queue_.erase(queue_.begin() + 1, queue_.end());
        queued_ = 0;
        quiet_.cancel();
    }

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    State& state_;
    SessionId id_ = 0;
    bool open_ = false;
    // The front is the message being written; those behind it wait.
    std::deque<Out> queue_;
    size_t queued_ = 0;
    // Holds this connection's place in the table for as long as the session lives.
    std::unique_ptr<ConnectionTable::Ticket> ticket_;
    net::steady_timer quiet_{ws_.get_executor()};
    // heard_: something came in since the timer last fired. pinged_: a ping went out and nothing
    // has been heard since. pinging_: the library is still writing a ping.
    bool heard_ = false, pinged_ = false, pinging_ = false;
    // The shared stream: whether this tab may take its frames, whether it does, the last of its
    // messages sent here, and the bytes of them sent in a row through this tab's own compressor.
    bool shareable_ = false, raw_ = false;
    uint64_t lastShared_ = 0;
    size_t sharedRun_ = 0;
};

// One HTTP connection, one request at a time: doRead, onRead, serve, respond, onWrite and round
// again while keep-alive holds. Pending handlers keep it alive; when none is started it is
// destroyed, and the socket closes with it.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(tcp::socket&& socket, State& state, std::unique_ptr<ConnectionTable::Ticket> ticket)
        : stream_(std::move(socket)), state_(state), ticket_(std::move(ticket)) {}

    void run() { doRead(); }

  private:
    void doRead() {
        // A parser takes a single message, so each request needs a new one. buffer_ stays, since
        // it may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(8 * 1024);
        parser_->body_limit(8 * 1024);
        // Idle until a request comes: the first to go when the caps are reached, and gone at the deadline.
        ticket_->waiting([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->closeNow();
        });
        // Set once per round and not renewed on progress, so a request that trickles in byte by
        // byte still runs into it.
        stream_.expires_after(state_.opt.requestDeadline);
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&HttpSession::onRead, shared_from_this()));
    }

    // Ends the pending read with operation_aborted, which onRead passes over without logging
    // before it closes.
    void closeNow() {
        beast::error_code ec;
        stream_.socket().close(ec);
    }

    void onRead(beast::error_code ec, size_t) {
        // From here until the next doRead the connection has work in hand and is no longer offered
        // as one to close.
        ticket_->busy();
        if (ec == http::error::end_of_stream) return close();
        if (ec) {
            // Timeouts, aborted reads and resets are ordinary ends of an idle connection; only the
            // other errors are worth a line.
            if (ec != beast::error::timeout && ec != net::error::operation_aborted &&
                ec != net::error::connection_reset)
                plat::log().info("web view: bad HTTP request: {}", ec.message());
            return close();
        }
        http::request<http::string_body> req = parser_->release();
        if (websocket::is_upgrade(req)) return upgrade(std::move(req));
        respond(serve(req));
    }

    // Checks path, token, origin and the number of tabs in that order, and reports the first that
    // fails with a 403 and a closed connection. A request without an Origin header gives an empty
    // origin, which originAllowed refuses.
    void upgrade(http::request<http::string_body> req) {
        std::string target(req.target());
        std::string why;
        auto path = std::string_view(target).substr(0, target.find('?'));
        auto token = queryParam(target, "t");
        std::string origin(req[http::field::origin]);
        if (path != "/ws")
            why = "no WebSocket at " + std::string(path);
        else if (!token || !sameSecret(*token, state_.opt.token))
            why = "wrong token";
        else if (!originAllowed(origin, state_.opt.host, state_.port))
            why = "origin '" + origin + "' is not this game";
        else if (state_.sessions.size() >= state_.opt.maxSessions)
            why = "too many tabs";
        if (!why.empty()) {
            // The address without the port, so a client that keeps trying makes one line and a count.
            plat::log().warn("web view: WebSocket refused from {}: {}", ticket_->address(), why);
            auto res = text(req, http::status::forbidden, "refused: " + why + "\n");
            res.keep_alive(false);
            return respond(std::move(res));
        }
        // The request deadline must not go on into the WebSocket, which has its own timeouts. The
        // ticket moves along with the socket, so the connection keeps its one place in the table;
        // this session has nothing pending any more and ends.
        stream_.expires_never();
        std::make_shared<WsSession>(stream_.release_socket(), state_, std::move(ticket_))
            ->run(std::move(req));
    }

    static http::response<http::string_body> text(const http::request<http::string_body>& req,
                                                  http::status status, std::string body) {
        http::response<http::string_body> res{status, req.version()};
        res.set(http::field::server, "idle-game");
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.set(http::field::cache_control, "no-store");
        res.keep_alive(req.keep_alive());
        res.body() = std::move(body);
        res.prepare_payload();
        return res;
    }

    // Builds the whole answer in memory on the server thread, reading the file as it goes; other
    // connections wait meanwhile. Icons come from the loaded set, everything else from the two
    // folders.
    http::response<http::string_body> serve(const http::request<http::string_body>& req) {
        if (req.method() != http::verb::get && req.method() != http::verb::head) {
            auto res = text(req, http::status::method_not_allowed, "only GET and HEAD\n");
            res.set(http::field::allow, "GET, HEAD");
            return res;
        }
        std::string_view target = req.target();
        std::string body, type;
        bool immutable = false;
        constexpr std::string_view kIcons = "/icons/";
        if (target.starts_with(kIcons)) {
            // "/icons/red-gem.svg?x=1" becomes "red-gem.svg?x=1", then "red-gem.svg", then
            // "red-gem". Only lower-case letters, digits and dashes may be left, so a path cannot
            // hide in the name.
            std::string_view name = target.substr(kIcons.size());
            name = name.substr(0, name.find('?'));
            if (!name.ends_with(".svg")) return text(req, http::status::not_found, "not found\n");
            name.remove_suffix(4);
            for (char c : name)
                if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
                    return text(req, http::status::not_found, "not found\n");
            auto svg = state_.icons.svg(name);
            if (!svg) return text(req, http::status::not_found, "no such icon\n");
            body = std::move(*svg);
            type = "image/svg+xml";
            immutable = true;
        } else {
            auto file = fileForTarget(target, state_.opt.webRoot, state_.opt.assetsRoot);
            if (!file) return text(req, http::status::not_found, "not found\n");
            const bool asset = std::string_view(target).starts_with("/assets/");
            // The real path is the one that gets opened below, so a link inside the folder cannot
            // lead to a file outside it.
            auto real = realFileWithin(*file, asset ? state_.opt.assetsRoot : state_.opt.webRoot);
            if (!real) {
                plat::log().info("web view: {} is not served: its real location is outside the served folder",
                                 *file);
                return text(req, http::status::not_found, "not found\n");
            }
            plat::FileRead read = plat::readRegularFile(*real, kMaxServedBytes);
            if (!read) {
                // A missing file is an everyday 404; the other failures are logged with their
                // reason.
                if (read.status != plat::FileRead::Status::Missing)
                    plat::log().info("web view: {}", read.error);
                return text(req, http::status::not_found, "not found\n");
            }
            body = std::move(read.bytes);
            type = std::string(mimeType(*file));
        }
        http::response<http::string_body> res{http::status::ok, req.version()};
        res.set(http::field::server, "idle-game");
        res.set(http::field::content_type, type);
        // Icons may be reused for 86400 s, one day, without asking. With "no-cache" the browser
        // may store a file but must check with the server before using it again, so a changed
        // script is picked up.
        res.set(http::field::cache_control, immutable ? "max-age=86400" : "no-cache");
        res.set("X-Content-Type-Options", "nosniff");
        res.set("Referrer-Policy", "no-referrer");
        res.set("X-Frame-Options", "DENY");
        if (type.starts_with("text/html"))
            res.set("Content-Security-Policy",
                    "default-src 'self'; img-src 'self' data:; connect-src 'self'; object-src 'none'; "
                    "base-uri 'none'; frame-ancestors 'none'");
        res.keep_alive(req.keep_alive());
        // Taken before the body is moved away, so that HEAD reports the length GET would send.
        const size_t size = body.size();
        if (req.method() != http::verb::head) res.body() = std::move(body);
        res.content_length(size);
        return res;
    }

    void respond(http::response<http::string_body> res) {
        // The write refers to the response until it completes, so it is kept in a member.
        res_ = std::make_shared<http::response<http::string_body>>(std::move(res));
        http::async_write(stream_, *res_,
                          beast::bind_front_handler(&HttpSession::onWrite, shared_from_this()));
    }

    void onWrite(beast::error_code ec, size_t) {
        if (ec) return close();
        // Read before the response is released on the next line.
        bool keep = res_->keep_alive();
        res_.reset();
        if (!keep) return close();
        doRead();
    }

    void close() {
        beast::error_code ec;
        // Shuts only the sending side, so an answer already written still reaches the browser. The
        // socket itself closes when the session is destroyed.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    State& state_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<http::response<http::string_body>> res_;
    std::unique_ptr<ConnectionTable::Ticket> ticket_;
};

// Gives a new connection a place in the table, for which idle ones may be closed, or turns it
// away. The ticket goes to the session and holds that place.
void admit(State& state, tcp::socket socket) {
    beast::error_code ec;
    auto peer = socket.remote_endpoint(ec);
    if (ec) return;  // gone already
    const std::string address = peer.address().to_string();
    size_t closed = 0;
    auto ticket = state.connections->admit(address, &closed);
    if (closed > 0) plat::log().info("web view: idle connections closed to make room for {}", address);
    if (!ticket) {
        plat::log().warn("web view: connection from {} refused: every place is busy", address);
        socket.close(ec);
        return;
    }
    std::make_shared<HttpSession>(std::move(socket), state, std::move(ticket))->run();
}

// One accept is pending at a time, and each handler starts the next. A closed acceptor ends the
// chain, which is how stop() ends it.
void doAccept(State& state) {
    state.acceptor.async_accept(state.ioc, [&state](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !state.acceptor.is_open()) return;
        if (ec) {
            plat::log().warn("web view: accept failed: {}", ec.message());
            state.acceptRetry.expires_after(state.acceptDelay);
            // Repeated failures wait 50, 100, 200, 400, 800 and then 1000 ms, since 1600 is cut to
            // the most. The first success goes back to 50.
            state.acceptDelay = std::min(state.acceptDelay * 2, kMostAcceptDelay);
            state.acceptRetry.async_wait([&state](beast::error_code e) {
                if (!e && state.acceptor.is_open()) doAccept(state);
            });
            return;
        }
        state.acceptDelay = kFirstAcceptDelay;
        admit(state, std::move(socket));
        doAccept(state);
    });
}

}  // namespace

Server::Server() = default;
Server::~Server() {
    stop();
}

// Binds and listens on the caller's thread, so a bad address or a taken port is reported by the
// return value and `error`. The server thread starts last, after which State belongs to it.
bool Server::start(ServerOptions options, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        state_.reset();
        return false;
    };
    if (state_) return fail("already started");
    state_ = std::make_unique<State>();
    state_->opt = std::move(options);
    state_->connections =
        std::make_unique<ConnectionTable>(state_->opt.maxConnections, state_->opt.maxConnectionsPerAddress);
    state_->bytesSent = &bytesSent_;
    std::string host = state_->opt.host;
    // make_address takes numbers only, so the name is replaced by hand, and on the next line
    // "[::1]" becomes "::1".
    if (host == "localhost") host = "127.0.0.1";
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    beast::error_code ec;
    auto address = net::ip::make_address(host, ec);
    if (ec) return fail("'" + state_->opt.host + "' is not an IP address");
    tcp::endpoint ep(address, state_->opt.port);
    auto& acc = state_->acceptor;
    acc.open(ep.protocol(), ec);
    // Lets a restarted server bind its port while old connections still linger in TIME_WAIT. Each
    // step runs only if those before it succeeded, so the first error is the one reported.
    if (!ec) acc.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acc.bind(ep, ec);
    if (!ec) acc.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        return fail("cannot listen on " + state_->opt.host + ":" + std::to_string(state_->opt.port) + ": " +
                    ec.message());
    // When port 0 was asked for, the system has chosen one by now; originAllowed needs the actual
    // number.
    port_ = acc.local_endpoint().port();
    state_->port = port_;

    State* st = state_.get();
    // The icon file is large; reading it on the server thread lets the address be printed at once.
    net::post(st->ioc, [st] {
        std::string why;
        std::string file = iconFileBelow(st->opt.webRoot);
        if (st->icons.load(file, &why))
            plat::log().info("web view: {} icons loaded", st->icons.size());
        else
            plat::log().warn("web view: no icon set ({}); pictures show placeholders. Run npm ci in web/",
                             why);
    });
    doAccept(*st);
    thread_ = std::thread([st] {
        // Without the guard run() would return as soon as nothing was pending. After an exception
        // Asio allows run() to be called again without a restart.
        auto guard = net::make_work_guard(st->ioc);
        // A handler that throws is logged and the loop runs on; it stops only when stop() asks.
        while (!plat::guarded("a web view handler", [st] { st->ioc.run(); }) && !st->ioc.stopped()) {
        }
    });
    return true;
}

// Does the closing on the server thread, where the sessions live, then joins that thread and only
// then frees the state. It must not be called from that thread, so not from onInbound either: a
// thread cannot join itself. A second call does nothing.
void Server::stop() {
    if (!state_) return;
    State* st = state_.get();
    net::post(st->ioc, [st] {
        beast::error_code ec;
        st->acceptor.close(ec);
        st->acceptRetry.cancel();
        // A copy, because drop() leads to finish(), which erases the session from the map being
        // walked.
        auto sessions = st->sessions;
        for (auto& [id, weak] : sessions)
            if (auto s = weak.lock()) s->drop();
        st->ioc.stop();
    });
    if (thread_.joinable()) thread_.join();
    state_.reset();
}

// Takes everything that has come in since the last call and leaves an empty Inbound. Swapping
// keeps the lock short, so the server thread hardly waits. Gives an empty result when the server
// is not running.
Inbound Server::take() {
    Inbound out;
    if (!state_) return out;
    std::lock_guard lock(state_->mutex);
    std::swap(out, state_->inbound);
    return out;
}

// Sends one message to the listed tabs outside the shared stream. Returns at once; tabs that have
// gone by the time the handler runs are skipped. The text is shared between the tabs and the
// threads, so it must not change afterwards.
void Server::send(std::vector<SessionId> to, std::shared_ptr<const std::string> message) {
    if (!state_ || to.empty()) return;
    State* st = state_.get();
    net::post(st->ioc, [st, to = std::move(to), message = std::move(message)] {
        for (SessionId id : to) {
            auto it = st->sessions.find(id);
            if (it == st->sessions.end()) continue;
            if (auto s = it->second.lock()) s->send(message);
        }
    });
}

// Sends the stream's next message. A tab that follows the stream has to be in `to` each time: if
// one on raw frames got 41 and is left out of 42, then 43 is not 41 + 1 and sendShared closes it.
void Server::sendShared(std::vector<SessionId> to, std::shared_ptr<const std::string> message) {
    if (!state_ || to.empty()) return;
    State* st = state_.get();
    net::post(st->ioc, [st, to = std::move(to), message = std::move(message)] {
        // Number and compressor advance together, once per message and even if no listed tab is
        // left. The frame is made once here, however many tabs get it.
        const uint64_t count = ++st->sharedCount;
        const std::shared_ptr<const std::string> frame = st->shared.frame(*message);
        for (SessionId id : to) {
            auto it = st->sessions.find(id);
            if (it == st->sessions.end()) continue;
            if (auto s = it->second.lock()) s->sendShared(message, frame, count);
        }
    });
}

}  // namespace app::web
