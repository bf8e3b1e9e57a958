/*
 * Serves the HTTP port: short JSON and text replies, the phone build's files, and the upgrade that
 * hands a connection over to the cloud-save WebSocket. The opener makes an HttpSession over a
 * plain or a TLS stream for each socket it is given, and the handlers of pending operations keep
 * that session alive. A request runs from doRead through onRead to handle, which picks the route
 * and replies through send or write; a kept-alive connection then goes back to doRead, so requests
 * are answered one at a time. Evictions and health results may come from other threads and are
 * posted to the stream's executor first.
 */
#include "services/http_server.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>

#include "services/net.h"
#include "services/origins.h"
#include "services/save_socket.h"
#include "services/web_files.h"

namespace svc {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr size_t kHeaderLimit = 8192;
constexpr size_t kBodyLimit = 16384;

// The values go to Metrics::httpRequest as well as to the switch in handle, so look at that side
// too before reordering or adding any.
enum Route : size_t {
    kTime,
    kLogin,
    kProfile,
    kPlayTime,
    kHealth,
    kMetrics,
    kGroup,
    kSaveSocket,
    kFiles,
    kOther
};

constexpr std::string_view kGroupPage =
    "<!doctype html><html lang=\"zh\"><head><meta charset=\"utf-8\"><title>玩家群</title></head>"
    "<body><h1>玩家群</h1><p>欢迎道友加入玩家群，一起交流修炼心得。</p></body></html>\n";

// Routes a page of an allowed origin may fetch from another origin.
bool corsRoute(Route r) {
    // Replies on other routes carry no Access-Control-Allow-Origin, so a browser keeps them from
    // scripts of foreign pages.
    return r == kTime || r == kLogin || r == kProfile || r == kPlayTime;
}

// Header names a preflight may ask for, as the browser lists them: tokens and separators only.
bool headerList(std::string_view s) {
    // The text is echoed into a reply header, so its length is bounded, and a CR or LF, which
    // would end that header early, fails the test below.
    if (s.size() > 256) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == ',' || c == ' '))
            return false;
    return true;
}

// What every connection of the listener shares; sessions hold it, so it outlives the listener.
struct HttpShared {
    // Only a reference: the context must outlive the last session, not just the listener.
    ServerContext& ctx;
    // Null on a plain HTTP port. Not owned, so it too must outlive the sessions.
    asio::ssl::context* tls;
    Origins origins;
    WebFiles files;
};

// One connection, with the same code for both kinds of stream; `if constexpr` on kTls selects what
// differs, the handshake and the closing. It must be owned by a shared_ptr before start is called,
// since the handlers take shared_from_this.
template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
  public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    // ctx_ reads the member shared_, because the parameter of nearly the same name has been moved
    // from by then. This relies on shared_ being declared before ctx_.
    HttpSession(Stream stream, std::shared_ptr<const HttpShared> shared,
                std::shared_ptr<ConnectionSlot> ticket, std::string address)
        : stream_(std::move(stream)),
          shared_(std::move(shared)),
          ctx_(shared_->ctx),
          ticket_(std::move(ticket)),
          address_(std::move(address)) {}

    void start() {
        if constexpr (kTls) {
            // Covers the whole handshake, so a peer that connects and then stays silent cannot
            // hold its slot for good.
            lowest().expires_after(std::chrono::milliseconds(ctx_.config.requestTimeoutMs));
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](error_code ec) {
                                        // Plain HTTP, a scanner or a peer that distrusts the certificate.
                                        if (ec) return self->close();
                                        self->doRead();
                                    });
        } else {
            doRead();
        }
    }

    // The pool needs the slot for a newcomer: closed unanswered, from this session's strand.
    void evict() {
        // The caller is on the newcomer's thread, where this socket must not be touched. Closing
        // it on the session's own executor also cancels whatever operation is pending.
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] { self->close(); });
    }

  private:
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    void doRead() {
        // A Beast parser reads a single message, so each request gets a new one. buffer_ is kept,
        // as it may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(kBodyLimit);
        // One deadline for the whole request, however slowly its bytes arrive.
        lowest().expires_after(std::chrono::milliseconds(ctx_.config.idleTimeoutMs));
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(error_code ec) {
        if (!lowest().socket().is_open()) return;  // closed to make room for a newcomer
        if (ec == http::error::end_of_stream) return shutdown();
        if (ec == beast::error::timeout) {
            ctx_.metrics.timedOut();
            ctx_.metrics.refused(Metrics::Refusal::Timeout);
            return close();
        }
        if (ec) {
            // A malformed or oversized request: answer it when the stream is still usable, then close.
            if (ec == http::error::header_limit || ec == http::error::body_limit)
                return send(plain(http::status::payload_too_large, "request too large\n", false), kOther,
                            false);
            // Something was received, so a request was at least begun and gets a 400. If the
            // connection broke halfway, the write fails and closes the socket.
            if (buffer_.size() > 0 || parser_->got_some())
                return send(plain(http::status::bad_request, "bad request\n", false), kOther, false);
            return close();
        }
        // Timing starts when the request is complete, so a slow sender does not count as time
        // spent on the reply.
        started_ = nowMicros();
        // Reached only with a whole request, so a peer that trickles bytes gains no further grace.
        ticket_->served(steadyMs());
        handle(parser_->release());
    }

    // Builds the small replies. They are marked no-store because many of them hold only for the
    // moment, such as the time, health and the counters.
    http::response<http::string_body> plain(http::status status, std::string body, bool keepAlive,
                                            const char* type = "text/plain; charset=utf-8") {
        http::response<http::string_body> res{status, 11};
        res.set(http::field::server, "idle-services");
        res.set(http::field::content_type, type);
        res.set(http::field::cache_control, "no-store");
        res.keep_alive(keepAlive);
        res.body() = std::move(body);
        // Derives Content-Length from the body, so it has to come after the body is set.
        res.prepare_payload();
        return res;
    }

    http::response<http::string_body> json(http::status status, std::string body, bool keepAlive) {
        return plain(status, std::move(body), keepAlive, "application/json");
    }

    // The match is exact: "/time/" and "/Time" both give kOther. kFiles is never returned from
    // here; handle chooses it when a folder is being served.
    static Route routeOf(std::string_view path) {
        return path == "/time"           ? kTime
               : path == "/login"        ? kLogin
               : path == "/profile"      ? kProfile
               : path == "/playtime"     ? kPlayTime
               : path == "/healthz"      ? kHealth
               : path == "/metrics"      ? kMetrics
               : path == "/group"        ? kGroup
               : path == kSaveSocketPath ? kSaveSocket
                                         : kOther;
    }

    // The order is deliberate: route and origin first, since write needs cors_ for any reply; then
    // the rate limit, so that 404s, preflights and wrong methods use up the allowance too; then
    // files, unknown paths, preflights and the method check. What reaches the switch is a GET or a
    // HEAD.
    void handle(http::request<http::string_body> req) {
        const bool keep = req.keep_alive();
        const std::string_view target(req.target().data(), req.target().size());
        // For "/login?code=a" q is 6, the path "/login" and the query "code=a". Without a '?' q is
        // npos, and substr(0, npos) takes the whole target.
        const size_t q = target.find('?');
        const std::string_view path = target.substr(0, q);
        const Query query = q == std::string_view::npos ? Query{} : parseQuery(target.substr(q + 1));
        Route route = routeOf(path);
        // Files are the last resort, so a fixed route wins over a file of the same name.
        if (route == kOther && shared_->files.serving()) route = kFiles;
        head_ = req.method() == http::verb::head;
        const std::string_view origin = req[http::field::origin], host = req[http::field::host];
        const bool fromPage = !origin.empty();
        const bool originOk = fromPage && shared_->origins.allowed(origin, host);
        // Assigned for each handled request, to empty as well, because the session is reused and
        // write would otherwise repeat the origin of an earlier request.
        cors_ = corsRoute(route) && originOk ? std::string(origin) : std::string();
        if (!ctx_.httpRate.allow(address_, steadyMs())) {
            ctx_.metrics.refused(Metrics::Refusal::RateLimited);
            return send(json(http::status::too_many_requests, "{\"error\":\"too many requests\"}", keep),
                        route, true);
        }
        if (route == kFiles) return serveFile(req, path);
        if (route == kOther)
            return send(json(http::status::not_found, "{\"error\":\"not found\"}", keep), route, true);
        // OPTIONS on one of the remaining fixed routes falls through to the 405 below.
        if (req.method() == http::verb::options && corsRoute(route)) return preflight(req, originOk, route);
        if (req.method() != http::verb::get && !head_) {
            auto res = json(http::status::method_not_allowed, "{\"error\":\"use GET\"}", keep);
            res.set(http::field::allow, "GET, HEAD");
            return send(std::move(res), route, true);
        }
        auto standIn = [&](const StandInReply& r) {
            return send(json(http::status(r.status), r.body, keep), route, r.status >= 400);
        };
        switch (route) {
            case kTime:
                return send(json(http::status::ok, timeReplyJson(ctx_.time.nowMs()), keep), route, false);
            case kLogin:
                // Gets the monotonic clock and not ctx_.time, so a fixed or shifted service time
                // is not what these calls are given.
                return standIn(ctx_.login.login(query, steadyMs()));
            case kProfile:
                return standIn(ctx_.login.profile(query, steadyMs()));
            case kPlayTime:
                return standIn(ctx_.playTime.check(query));
            case kMetrics:
                return send(plain(http::status::ok, ctx_.metrics.render(ctx_.connections.active()), keep,
                                  "text/plain; version=0.0.4"),
                            route, false);
            case kGroup:
                return send(
                    plain(http::status::ok, std::string(kGroupPage), keep, "text/html; charset=utf-8"), route,
                    false);
            case kHealth: {
                // Healthy only while the database both answers and takes writes.
                auto self = this->shared_from_this();
                // May be called from a storage thread, hence the post. The captured self keeps the
                // session alive while no read or write is pending.
                auto answer = [self, keep](bool ok, std::string why) {
                    asio::post(self->stream_.get_executor(), [self, keep, ok, why = std::move(why)] {
                        self->send(self->plain(ok ? http::status::ok : http::status::service_unavailable,
                                               ok ? "ok\n" : why + "\n", keep),
                                   kHealth, !ok);
                    });
                };
                // Runs in two steps: the write probe is started only after the ping succeeded, and
                // its result becomes the reply.
                auto pinged = [self, answer](bool ok) {
                    if (!ok) return answer(false, "storage unavailable");
                    self->ctx_.store.writeHealth(self->ctx_.config.healthProbeMs, answer);
                };
                // Relies on ping not calling back when it returns false; otherwise two replies
                // would be started for one request.
                if (!ctx_.store.ping(pinged)) answer(false, "storage unavailable");
                return;
            }
            case kSaveSocket:
                // Only flags go along with req: the views taken above point into it and must not
                // be used once it has been moved.
                return upgrade(std::move(req), fromPage, originOk);
            case kFiles:
            case kOther:
                break;
        }
    }

    // A browser asks before a fetch it may not make on its own (one with headers of its own choosing).
    void preflight(const http::request<http::string_body>& req, bool originOk, Route route) {
        if (!originOk)
            return send(json(http::status::forbidden, "{\"error\":\"origin not allowed\"}", false), route,
                        true);
        // The allowed origin is not set here; write adds it from cors_.
        auto res = plain(http::status::no_content, "", req.keep_alive());
        res.set(http::field::access_control_allow_methods, "GET, HEAD");
        const std::string_view asked = req[http::field::access_control_request_headers];
        // A list that fails the check is left out, not answered with an error. The browser then
        // misses the permission and does not send the real request.
        if (!asked.empty() && headerList(asked)) res.set(http::field::access_control_allow_headers, asked);
        // In seconds: a browser may reuse this answer for up to ten minutes before it asks again.
        res.set(http::field::access_control_max_age, "600");
        res.set(http::field::vary, "Origin, Access-Control-Request-Headers");
        return send(std::move(res), route, false);
    }

    void upgrade(http::request<http::string_body> req, bool fromPage, bool originOk) {
        if (!beast::websocket::is_upgrade(req)) {
            auto res =
                json(http::status::upgrade_required, "{\"error\":\"WebSocket only\"}", req.keep_alive());
            res.set(http::field::upgrade, "websocket");
            return send(std::move(res), kSaveSocket, true);
        }
        if (fromPage && !originOk) {
            ctx_.log.info("cloud save (websocket) {}: origin '{}' refused", address_,
                          logSafe(req[http::field::origin], 96));
            return send(json(http::status::forbidden, "{\"error\":\"origin not allowed\"}", false),
                        kSaveSocket, true);
        }
        // Counted here because a successful upgrade never passes through write.
        ctx_.metrics.httpRequest(kSaveSocket, false, nowMicros() - started_);
        // Stream and slot leave together, so the connection still counts in its pool. Nothing in
        // this session may use either afterwards; with no operation pending, it ends once the
        // current handler returns.
        serveSaveSocket(std::move(stream_), std::move(req), ctx_, std::move(ticket_), address_);
    }

    void send(http::response<http::string_body> res, Route route, bool failed) {
        if (head_) {
            // Same headers as for GET, no body.
            const auto length = res.body().size();
            // The size was taken first, since clearing loses it: for "ok\n" a HEAD reply announces
            // Content-Length 3 and sends no body.
            res.body().clear();
            res.content_length(length);
        }
        write(std::move(res), route, failed);
    }

    // The last step of each HTTP reply, whatever its body type. Files and empty bodies come here
    // directly, the string replies by way of send.
    template <class Body>
    void write(http::response<Body> res, Route route, bool failed) {
        // Recorded before the write, so sending time is left out. started_ is 0 when the request
        // could not be read, and the duration is then given as 0 instead of the whole clock value.
        ctx_.metrics.httpRequest(route, failed, started_ ? nowMicros() - started_ : 0);
        if (!cors_.empty()) {
            res.set(http::field::access_control_allow_origin, cors_);
            res.set(http::field::vary, "Origin");
        }
        // Held by the handler: one write in flight, and the reply lives until it is written.
        auto held = std::make_shared<http::response<Body>>(std::move(res));
        lowest().expires_after(std::chrono::milliseconds(ctx_.config.requestTimeoutMs));
        http::async_write(stream_, *held, [self = this->shared_from_this(), held](error_code ec, size_t) {
            if (ec) return self->close();
            if (!held->keep_alive()) return self->shutdown();
            // Cleared so that an unreadable next request is not timed from this one.
            self->started_ = 0;
            self->doRead();
        });
    }

    // The phone build's files: GET and HEAD only, revalidation by ETag.
    void serveFile(const http::request<http::string_body>& req, std::string_view path) {
        const bool keep = req.keep_alive();
        if (req.method() != http::verb::get && !head_) {
            auto res = plain(http::status::method_not_allowed, "use GET\n", keep);
            res.set(http::field::allow, "GET, HEAD");
            return send(std::move(res), kFiles, true);
        }
        auto file = shared_->files.find(path, req[http::field::accept_encoding]);
        if (!file) return send(plain(http::status::not_found, "not found\n", keep), kFiles, true);
        // Shared by the 304, the HEAD and the full reply, so that a cache sees the same type and
        // ETag on all three; generic because their body types differ.
        auto headers = [&](auto& res) {
            res.set(http::field::server, "idle-services");
            res.set(http::field::content_type, file->type);
            res.set(http::field::cache_control, file->cache);
            res.set(http::field::etag, file->etag);
            res.set("X-Content-Type-Options", "nosniff");
            if (!file->encoding.empty()) res.set(http::field::content_encoding, file->encoding);
            // Tells caches that the reply depends on the encodings the client offered, so that one
            // client's variant is not handed to another that cannot decode it.
            if (file->negotiated) res.set(http::field::vary, "Accept-Encoding");
            res.keep_alive(keep);
        };
        // Matches a header that holds exactly this tag; with anything else the client gets the
        // normal reply.
        if (req[http::field::if_none_match] == file->etag) {
            http::response<http::empty_body> res{http::status::not_modified, 11};
            headers(res);
            return write(std::move(res), kFiles, false);
        }
        if (head_) {
            http::response<http::empty_body> res{http::status::ok, 11};
            headers(res);
            // There is no body to measure here, so the length comes from the file's entry.
            res.content_length(file->size);
            return write(std::move(res), kFiles, false);
        }
        http::response<http::file_body> res{http::status::ok, 11};
        error_code ec;
        // Opened before the headers are filled in, so a file that vanished after find is answered
        // with a 404 and not with a broken 200.
        res.body().open(file->path.c_str(), beast::file_mode::scan, ec);
        if (ec) return send(plain(http::status::not_found, "not found\n", keep), kFiles, true);
        headers(res);
        // Takes the length from the file opened above, so it cannot move ahead of the open.
        res.prepare_payload();
        return write(std::move(res), kFiles, false);
    }

    void shutdown() {
        if constexpr (kTls) {
            // close_notify, so the peer knows the reply was whole; a peer that never answers it is
            // dropped at the deadline.
            lowest().expires_after(std::chrono::seconds(1));
            stream_.async_shutdown([self = this->shared_from_this()](error_code) { self->close(); });
        } else {
            error_code ignored;
            lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
            close();
        }
    }

    void close() {
        // A session may be closed twice, for instance by an eviction and then by the handler it
        // cancelled; the second close has no effect and its error is dropped.
        error_code ignored;
        lowest().socket().close(ignored);
    }

    Stream stream_;
    std::shared_ptr<const HttpShared> shared_;
    ServerContext& ctx_;
    // Returns the place to the pool when the session is destroyed, unless upgrade has passed it
    // on.
    std::shared_ptr<ConnectionSlot> ticket_;
    std::string address_;
    // Bounds the buffer at one request with header and body at their limits: 8192 + 16384 = 24576
    // bytes.
    beast::flat_buffer buffer_{kHeaderLimit + kBodyLimit};
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string cors_;  // the Origin to allow in this reply's headers, when any
    // Microseconds at which the current request was complete; 0 while there is none.
    int64_t started_ = 0;
    bool head_ = false;
};

template <class Stream>
void open(Stream stream, std::shared_ptr<const HttpShared> shared, std::shared_ptr<ConnectionSlot> slot,
          std::string address) {
    auto s = std::make_shared<HttpSession<Stream>>(std::move(stream), shared, slot, std::move(address));
    // Weak because the session owns the slot and the slot keeps this callback: a shared_ptr would
    // close a cycle, and the slot would never be given back.
    slot->onEvict([w = std::weak_ptr<HttpSession<Stream>>(s)] {
        if (auto p = w.lock()) p->evict();
    });
    s->start();
}

// Origins and files are set up once per listener and shared read-only. Whether TLS is used is
// known only at run time, so the returned function chooses between the two HttpSession
// instantiations for each socket.
Listener::Open opener(ServerContext& ctx, asio::ssl::context* tls, const std::string& folder) {
    auto shared = std::make_shared<const HttpShared>(
        HttpShared{ctx, tls, Origins(ctx.config.webAllowedOrigins, tls != nullptr), WebFiles(folder)});
    return [shared](tcp::socket socket, std::shared_ptr<ConnectionSlot> slot, std::string address) {
        if (shared->tls)
            open(TlsStream(std::move(socket), *shared->tls), shared, std::move(slot), std::move(address));
        else
            open(beast::tcp_stream(std::move(socket)), shared, std::move(slot), std::move(address));
    };
}

}  // namespace

// Draws on the http pool, so connections on this port take no places from the other listener.
HttpListener::HttpListener(NetworkThreads& threads, ServerContext& ctx, asio::ssl::context* tls,
                           const std::string& phoneFolder)
    : Listener(threads, ctx, ctx.connections.http, opener(ctx, tls, phoneFolder)) {}

}  // namespace svc
