#include "services/http_server.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <optional>

#include "services/net.h"

namespace svc {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr size_t kHeaderLimit = 8192;
constexpr size_t kBodyLimit = 16384;

enum Route : size_t { kTime, kLogin, kProfile, kPlayTime, kHealth, kMetrics, kGroup, kOther };

constexpr std::string_view kGroupPage =
    "<!doctype html><html lang=\"zh\"><head><meta charset=\"utf-8\"><title>玩家群</title></head>"
    "<body><h1>玩家群</h1><p>欢迎道友加入玩家群，一起交流修炼心得。</p></body></html>\n";

class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(tcp::socket socket, ServerContext& ctx, std::shared_ptr<ConnectionSlot> ticket,
                std::string address)
        : stream_(std::move(socket)), ctx_(ctx), ticket_(std::move(ticket)), address_(std::move(address)) {}

    void start() { doRead(); }

    // The pool needs the slot for a newcomer: closed unanswered, from this session's strand.
    void evict() {
        asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
    }

  private:
    void doRead() {
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(kBodyLimit);
        // One deadline for the whole request, however slowly its bytes arrive.
        stream_.expires_after(std::chrono::milliseconds(ctx_.config.idleTimeoutMs));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(error_code ec) {
        if (!stream_.socket().is_open()) return;  // closed to make room for a newcomer
        if (ec == http::error::end_of_stream) return shutdown();
        if (ec == beast::error::timeout) {
            ctx_.metrics.timedOut();
            ctx_.metrics.refused(Metrics::Refusal::Timeout);
            return shutdown();
        }
        if (ec) {
            // A malformed or oversized request: answer it when the stream is still usable, then close.
            if (ec == http::error::header_limit || ec == http::error::body_limit)
                return send(plain(http::status::payload_too_large, "request too large\n", false), kOther,
                            false);
            if (buffer_.size() > 0 || parser_->got_some())
                return send(plain(http::status::bad_request, "bad request\n", false), kOther, false);
            return shutdown();
        }
        started_ = nowMicros();
        ticket_->served(steadyMs());
        handle(parser_->release());
    }

    http::response<http::string_body> plain(http::status status, std::string body, bool keepAlive,
                                            const char* type = "text/plain; charset=utf-8") {
        http::response<http::string_body> res{status, 11};
        res.set(http::field::server, "idle-services");
        res.set(http::field::content_type, type);
        res.set(http::field::cache_control, "no-store");
        res.keep_alive(keepAlive);
        res.body() = std::move(body);
        res.prepare_payload();
        return res;
    }

    void handle(http::request<http::string_body> req) {
        const bool keep = req.keep_alive();
        const std::string_view target(req.target().data(), req.target().size());
        const size_t q = target.find('?');
        const std::string_view path = target.substr(0, q);
        const Query query = q == std::string_view::npos ? Query{} : parseQuery(target.substr(q + 1));
        Route route = path == "/time"       ? kTime
                      : path == "/login"    ? kLogin
                      : path == "/profile"  ? kProfile
                      : path == "/playtime" ? kPlayTime
                      : path == "/healthz"  ? kHealth
                      : path == "/metrics"  ? kMetrics
                      : path == "/group"    ? kGroup
                                            : kOther;
        head_ = req.method() == http::verb::head;
        if (!ctx_.httpRate.allow(address_, steadyMs())) {
            ctx_.metrics.refused(Metrics::Refusal::RateLimited);
            return send(plain(http::status::too_many_requests, "{\"error\":\"too many requests\"}", keep,
                              "application/json"),
                        route, true);
        }
        if (route == kOther)
            return send(plain(http::status::not_found, "{\"error\":\"not found\"}", keep, "application/json"),
                        route, true);
        if (req.method() != http::verb::get && !head_) {
            auto res =
                plain(http::status::method_not_allowed, "{\"error\":\"use GET\"}", keep, "application/json");
            res.set(http::field::allow, "GET, HEAD");
            return send(std::move(res), route, true);
        }
        auto json = [&](const StandInReply& r) {
            return send(plain(http::status(r.status), r.body, keep, "application/json"), route,
                        r.status >= 400);
        };
        switch (route) {
            case kTime:
                return send(
                    plain(http::status::ok, timeReplyJson(ctx_.time.nowMs()), keep, "application/json"),
                    route, false);
            case kLogin:
                return json(ctx_.login.login(query, steadyMs()));
            case kProfile:
                return json(ctx_.login.profile(query, steadyMs()));
            case kPlayTime:
                return json(ctx_.playTime.check(query));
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
                auto self = shared_from_this();
                auto answer = [self, keep](bool ok, std::string why) {
                    asio::post(self->stream_.get_executor(), [self, keep, ok, why = std::move(why)] {
                        self->send(self->plain(ok ? http::status::ok : http::status::service_unavailable,
                                               ok ? "ok\n" : why + "\n", keep),
                                   kHealth, !ok);
                    });
                };
                auto pinged = [self, answer](bool ok) {
                    if (!ok) return answer(false, "storage unavailable");
                    self->ctx_.store.writeHealth(self->ctx_.config.healthProbeMs, answer);
                };
                if (!ctx_.store.ping(pinged)) answer(false, "storage unavailable");
                return;
            }
            case kOther:
                break;
        }
    }

    void send(http::response<http::string_body> res, Route route, bool failed) {
        ctx_.metrics.httpRequest(route, failed, started_ ? nowMicros() - started_ : 0);
        if (head_) {
            // Same headers as for GET, no body.
            const auto length = res.body().size();
            res.body().clear();
            res.content_length(length);
        }
        res_ = std::move(res);
        stream_.expires_after(std::chrono::milliseconds(ctx_.config.requestTimeoutMs));
        http::async_write(stream_, res_, [self = shared_from_this()](error_code ec, size_t) {
            if (ec) return self->close();
            if (!self->res_.keep_alive()) return self->shutdown();
            self->started_ = 0;
            self->doRead();
        });
    }

    void shutdown() {
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        close();
    }

    void close() {
        error_code ignored;
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    ServerContext& ctx_;
    std::shared_ptr<ConnectionSlot> ticket_;
    std::string address_;
    beast::flat_buffer buffer_{kHeaderLimit + kBodyLimit};
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> res_;
    int64_t started_ = 0;
    bool head_ = false;
};

}  // namespace

HttpListener::HttpListener(asio::io_context& io, ServerContext& ctx)
    : Listener(io, ctx, ctx.connections.http, openAs<HttpSession>(ctx)) {}

}  // namespace svc
