#include "platform/net_clients.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <charconv>
#include <chrono>
#include <map>
#include <thread>

#include "platform/guard.h"
#include "platform/log.h"

namespace plat {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
using beast::error_code;

constexpr size_t kMaxHttpReply = 1 << 20;
int toPort(std::string_view s) {
    int port = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || port < 1 || port > 65535) return 0;
    return port;
}

using ReplyParser = http::response_parser<http::string_body>;

// The reader of a reply: the whole body in one go, and no more of it than a reply may hold.
void limit(ReplyParser& p) {
    p.eager(true);
    p.body_limit(kMaxHttpReply);
}

std::string failure(const error_code& ec, std::string_view what) {
    if (ec == beast::error::timeout) return std::string(what) + " timed out";
    if (ec == http::error::body_limit) return "reply over 1 MiB";
    return std::string(what) + ": " + ec.message();
}

// The end of a reply whose body runs to the close: a reset after the last byte, or a TLS peer that
// closes without saying so, reads as that close.
bool endsTheBody(const error_code& ec) {
    return ec == asio::error::eof || ec == asio::error::connection_reset ||
           ec == asio::ssl::error::stream_truncated;
}

// One exchange on an I/O context of its own, run to its end on the calling thread: each step starts the
// next from its completion. Closing the hub aborts whatever is pending, so a worker wakes at once
// instead of at its timeout.
class Exchange {
  public:
    Exchange(NetHub& hub, int connectTimeoutMs, int timeoutMs)
        : hub_(hub), connectMs_(std::min(connectTimeoutMs, timeoutMs)), timeoutMs_(timeoutMs) {}
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    asio::io_context& io() { return io_; }
    bool cancelled() const { return cancelled_; }

    // Runs the steps started so far, and those they start, to their end. A close of the hub meanwhile
    // cancels what the followed stream waits for, on this thread.
    void run() {
        const auto id = hub_.watch([this] { asio::post(io_, [this] { stop(); }); });
        if (!id) stop();
        struct Unwatch {
            NetHub& hub;
            std::optional<uint64_t> id;
            ~Unwatch() {
                if (id) hub.unwatch(*id);
            }
        } unwatch{hub_, id};
        io_.run();
    }

    // Connects within the connect timeout, then sets the deadline every later step shares; `then`
    // hears whether it worked (else `error` says why).
    void connect(beast::tcp_stream& stream, const std::string& host, int port, std::string& error,
                 std::function<void(bool)> then) {
        follow(stream);
        resolver_.async_resolve(
            host, std::to_string(port),
            [this, &stream, &error, host, then](const error_code& ec,
                                                const tcp::resolver::results_type& found) {
                if (ec || cancelled_) {
                    error = cancelled_ ? "cancelled" : "cannot resolve " + host + ": " + ec.message();
                    return then(false);
                }
                stream.expires_after(std::chrono::milliseconds(connectMs_));
                stream.async_connect(
                    found, [this, &stream, &error, then](const error_code& cec, const tcp::endpoint&) {
                        if (!ok(cec, "connect", error)) return then(false);
                        error_code ignored;
                        stream.socket().set_option(tcp::no_delay(true), ignored);
                        readBy_ = SteadyClock::now() + std::chrono::milliseconds(timeoutMs_);
                        renew(stream);
                        then(true);
                    });
            });
    }

    // The stream a close of the hub cancels: the connection, or the TLS stream that took it over.
    void follow(beast::tcp_stream& stream) { stream_ = &stream; }

    // Before each later step: the one deadline they all share.
    void renew(beast::tcp_stream& stream) const { stream.expires_at(readBy_); }

    // Whether a step went well; else why not, a cancel told as such.
    bool ok(const error_code& ec, std::string_view what, std::string& error) const {
        if (!ec && !cancelled_) return true;
        error = cancelled_ ? "cancelled" : failure(ec, what);
        return false;
    }

  private:
    void stop() {
        cancelled_ = true;
        resolver_.cancel();
        if (stream_) stream_->cancel();
    }

    NetHub& hub_;
    asio::io_context io_;
    tcp::resolver resolver_{io_};
    int connectMs_, timeoutMs_;
    SteadyClock::time_point readBy_;
    beast::tcp_stream* stream_ = nullptr;
    bool cancelled_ = false;
};

// The client's TLS settings, one per extra certificate file and built once: loading the system store
// is the slow part. Never destroyed, not even at exit, when a detached worker may be in a handshake.
asio::ssl::context* tlsContext(const std::string& extraCa, std::string& error) {
    static std::mutex mutex;
    static auto& contexts = *new std::map<std::string, asio::ssl::context*>;
    std::lock_guard lock(mutex);
    if (auto it = contexts.find(extraCa); it != contexts.end()) return it->second;
    auto ctx = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
    SSL_CTX_set_options(ctx->native_handle(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    ctx->set_verify_mode(asio::ssl::verify_peer);
    error_code ec;
    if (ctx->set_default_verify_paths(ec)) log().warn("TLS: the system certificates did not load");
    if (!extraCa.empty() && ctx->load_verify_file(extraCa, ec)) {
        error = "loading " + extraCa + ": " + ec.message();
        return nullptr;
    }
    return contexts[extraCa] = ctx.release();
}

// The peer's certificate checked against the host: names by name (and told by the server-name
// extension), bare addresses as addresses.
bool checkPeerAs(SSL* ssl, const std::string& host) {
    error_code ec;
    asio::ip::make_address(host, ec);
    if (ec && SSL_set_tlsext_host_name(ssl, host.c_str()) != 1) return false;
    return SSL_set1_host(ssl, host.c_str()) == 1;
}

http::request<http::empty_body> getRequest(const Url& u) {
    std::string hostHeader = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
    if (u.port != (u.tls ? 443 : 80)) hostHeader += ":" + std::to_string(u.port);
    http::request<http::empty_body> req{http::verb::get, u.target, 11};
    req.set(http::field::host, hostHeader);
    req.set(http::field::user_agent, "idle-game");
    req.set(http::field::accept, "*/*");
    req.set(http::field::connection, "close");
    return req;
}

// One GET: connect, the TLS handshake for https, the request, the reply.
class Get {
  public:
    Get(NetHub& hub, const NetOptions& options, Url u, int timeoutMs)
        : options_(options), url_(std::move(u)), ex_(hub, options.connectTimeoutMs, timeoutMs) {
        limit(parser_);
    }

    HttpResponse run() {
        ex_.connect(tcp_, url_.host, url_.port, r_.error, [this](bool ok) {
            if (!ok) return;
            if (url_.tls)
                handshake();
            else
                send(tcp_);
        });
        ex_.run();
        return std::move(r_);
    }

  private:
    void handshake() {
        asio::ssl::context* ctx = tlsContext(options_.extraCaFile, r_.error);
        if (!ctx) return;
        tls_.emplace(std::move(tcp_), *ctx);
        ex_.follow(beast::get_lowest_layer(*tls_));
        if (!checkPeerAs(tls_->native_handle(), url_.host)) {
            r_.error = "host check: TLS failure";
            return;
        }
        tls_->async_handshake(asio::ssl::stream_base::client, [this](const error_code& ec) {
            if (ex_.ok(ec, "TLS handshake", r_.error)) return send(*tls_);
            if (long v = SSL_get_verify_result(tls_->native_handle()); v != X509_V_OK && !ex_.cancelled())
                r_.error = std::string("certificate: ") + X509_verify_cert_error_string(v);
        });
    }

    template <class Stream>
    void send(Stream& stream) {
        request_ = getRequest(url_);
        http::async_write(stream, request_, [this, &stream](const error_code& ec, size_t) {
            if (!ex_.ok(ec, "send", r_.error)) return;
            http::async_read(stream, buffer_, parser_,
                             [this](const error_code& rec, size_t) { received(rec); });
        });
    }

    void received(error_code ec) {
        if (ec && !ex_.cancelled() && endsTheBody(ec) && parser_.is_header_done() && !parser_.is_done()) {
            ec = {};
            parser_.put_eof(ec);
        }
        if (!ex_.ok(ec, "read", r_.error)) return;
        r_.status = parser_.get().result_int();
        r_.body = std::move(parser_.get().body());
        r_.ok = true;
        r_.error.clear();
    }

    const NetOptions& options_;
    Url url_;
    Exchange ex_;  // before the streams, which must go before their I/O context
    beast::tcp_stream tcp_{ex_.io()};
    std::optional<beast::ssl_stream<beast::tcp_stream>> tls_;
    http::request<http::empty_body> request_;
    beast::flat_buffer buffer_;
    ReplyParser parser_;
    HttpResponse r_;
};

HttpResponse fetchWith(NetHub& hub, const NetOptions& options, const std::string& url, int timeoutMs) {
    auto u = parseUrl(url);
    if (!u) return HttpResponse{.error = "not an http:// or https:// URL"};
    return Get(hub, options, std::move(*u), timeoutMs).run();
}

// The cloud save's exchange: connect, send, read until the server closes, within `maxReply` bytes.
class Talk {
  public:
    Talk(NetHub& hub, const NetOptions& options, int timeoutMs, std::string_view request, size_t maxReply)
        : ex_(hub, options.connectTimeoutMs, timeoutMs), request_(request), maxReply_(maxReply) {}

    TcpResult run(const std::string& host, int port) {
        ex_.connect(stream_, host, port, r_.error, [this](bool ok) {
            if (!ok) return;
            asio::async_write(stream_, asio::buffer(request_), [this](const error_code& ec, size_t) {
                if (ex_.ok(ec, "send", r_.error)) readMore();
            });
        });
        ex_.run();
        return std::move(r_);
    }

  private:
    void readMore() {
        stream_.async_read_some(asio::buffer(buf_), [this](const error_code& ec, size_t n) {
            reply_.append(buf_, n);
            if (reply_.size() > maxReply_) {
                r_.error = "reply over " + std::to_string(maxReply_) + " bytes";
                return;
            }
            // The server ends its reply by closing; a reset after the last byte reads as that close.
            if (ec && !ex_.cancelled() && endsTheBody(ec)) {
                r_.ok = true;
                r_.reply = std::move(reply_);
                return;
            }
            if (ex_.ok(ec, "read", r_.error)) readMore();
        });
    }

    Exchange ex_;
    beast::tcp_stream stream_{ex_.io()};
    std::string_view request_;
    size_t maxReply_;
    std::string reply_;
    char buf_[16384];
    TcpResult r_;
};

}  // namespace

std::optional<Url> parseUrl(std::string_view text) {
    Url u;
    if (text.substr(0, 7) == "http://") {
        text.remove_prefix(7);
    } else if (text.substr(0, 8) == "https://") {
        u.tls = true;
        text.remove_prefix(8);
    } else {
        return std::nullopt;
    }
    size_t slash = text.find_first_of("/?");
    std::string_view authority = text.substr(0, slash);
    if (slash != std::string_view::npos) {
        u.target = std::string(text.substr(slash));
        if (u.target.front() == '?') u.target.insert(0, "/");
    }
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    u.port = u.tls ? 443 : 80;
    std::string_view host = authority;
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':' || !(u.port = toPort(rest.substr(1)))) return std::nullopt;
        }
    } else if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        if (!(u.port = toPort(authority.substr(colon + 1)))) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    for (char c : u.target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    u.host = std::string(host);
    return u;
}

bool splitHostPort(std::string_view text, std::string& host, int& port) {
    auto u = parseUrl("http://" + std::string(text));
    if (!u || u->target != "/" || text.empty() || text.back() == ']' || text.find(':') == text.npos)
        return false;
    host = u->host;
    port = u->port;
    return true;
}

bool parseHttpReply(std::string_view raw, int& status, std::string& body, std::string& error) {
    ReplyParser parser;
    limit(parser);
    error_code ec;
    while (!raw.empty() && !parser.is_done()) {
        const size_t used = parser.put(asio::buffer(raw.data(), raw.size()), ec);
        if (ec == http::error::need_more) {
            ec = {};
            break;
        }
        if (ec || used == 0) break;
        raw.remove_prefix(used);
    }
    // What is left was all there is: a body that runs to the close ends here, any other is cut short.
    // The parser takes an end only after some bytes; nothing at all is a reply cut before its start.
    if (!ec && !parser.is_done()) {
        if (parser.got_some())
            parser.put_eof(ec);
        else
            ec = http::error::partial_message;
    }
    if (ec) {
        error = failure(ec, "not an HTTP reply");
        return false;
    }
    status = parser.get().result_int();
    body = std::move(parser.get().body());
    return true;
}

// ---- NetHub -----------------------------------------------------------------------------------------

NetHub::NetHub(Post post) : post_(std::move(post)) {}

NetHub::~NetHub() {
    close();
}

void NetHub::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (!closed_.load() && post_) post_(std::move(fn));
}

bool NetHub::enter() {
    std::lock_guard lock(mutex_);
    if (closed_.load()) return false;
    ++active_;
    return true;
}

void NetHub::leave() {
    std::lock_guard lock(mutex_);
    if (--active_ == 0) idle_.notify_all();
}

std::optional<uint64_t> NetHub::watch(std::function<void()> onClose) {
    std::lock_guard lock(mutex_);
    if (closed_.load()) return std::nullopt;
    watchers_.emplace(++lastWatch_, std::move(onClose));
    return lastWatch_;
}

void NetHub::unwatch(uint64_t id) {
    std::lock_guard lock(mutex_);
    watchers_.erase(id);
}

bool NetHub::spawn(std::function<void()> work) {
    if (!enter()) return false;
    try {
        std::thread([this, work = std::move(work)] {
            guarded("a network worker", work);
            leave();
        }).detach();
    } catch (const std::system_error& e) {
        log().error("cannot start a network worker: {}", e.what());
        leave();
        return false;
    }
    return true;
}

void NetHub::close() {
    std::unique_lock lock(mutex_);
    if (!closed_.exchange(true)) {
        for (auto& [id, onClose] : watchers_) onClose();
        watchers_.clear();
    }
    idle_.wait(lock, [this] { return active_ == 0; });
}

// ---- HTTP ---------------------------------------------------------------------------------------------

SocketHttpClient::SocketHttpClient(std::shared_ptr<NetHub> hub, NetOptions options)
    : hub_(std::move(hub)), options_(std::move(options)) {}

HttpResponse SocketHttpClient::fetch(const std::string& url, int timeoutMs) const {
    if (!hub_->enter()) {
        HttpResponse r;
        r.error = "cancelled";
        return r;
    }
    HttpResponse r = fetchWith(*hub_, options_, url, timeoutMs);
    hub_->leave();
    return r;
}

void SocketHttpClient::get(const std::string& url, int timeoutMs, std::function<void(HttpResponse)> done) {
    bool started = hub_->spawn([hub = hub_, options = options_, url, timeoutMs, done]() mutable {
        HttpResponse r;
        // A failure inside the fetch fails this one request; the caller still hears back.
        if (!guarded("an HTTP GET worker", [&] { r = fetchWith(*hub, options, url, timeoutMs); }))
            r = HttpResponse{.error = "internal error"};
        if (!done) return;
        hub->post([done = std::move(done), r = std::move(r)]() mutable { done(std::move(r)); });
    });
    if (!started && done) {
        HttpResponse r;
        r.error = "network closed";
        // Still on the main thread's terms: the reply comes through the queue like any other.
        hub_->post([done = std::move(done), r = std::move(r)]() mutable { done(std::move(r)); });
    }
}

// ---- TCP ----------------------------------------------------------------------------------------------

SocketTcpClient::SocketTcpClient(std::shared_ptr<NetHub> hub, NetOptions options)
    : hub_(std::move(hub)), options_(std::move(options)) {}

void SocketTcpClient::exchangeAsync(std::string hostPort, std::string request, size_t maxReply, int timeoutMs,
                                    std::function<void(TcpResult)> done) {
    auto self = std::static_pointer_cast<SocketTcpClient>(shared_from_this());
    bool started = hub_->spawn(
        [self, hostPort = std::move(hostPort), request = std::move(request), maxReply, timeoutMs, done] {
            TcpResult r;
            if (!guarded("a TCP exchange worker",
                         [&] { r = self->exchange(hostPort, request, maxReply, timeoutMs); }))
                r = TcpResult{.error = "internal error"};
            done(std::move(r));
        });
    if (!started) {
        TcpResult r;
        r.error = "cancelled";
        done(std::move(r));
    }
}

TcpResult SocketTcpClient::exchange(const std::string& hostPort, const std::string& request, size_t maxReply,
                                    int timeoutMs) {
    TcpResult r;
    if (!hub_->enter()) {
        r.error = "cancelled";
        return r;
    }
    struct Leave {
        NetHub& hub;
        ~Leave() { hub.leave(); }
    } leave{*hub_};
    std::string host;
    int port = 0;
    if (!splitHostPort(hostPort, host, port)) {
        r.error = "expected HOST:PORT, got '" + hostPort + "'";
        return r;
    }
    return Talk(*hub_, options_, timeoutMs, request, maxReply).run(host, port);
}

}  // namespace plat
