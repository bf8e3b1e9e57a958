#include "platform/net_clients.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "platform/guard.h"
#include "platform/log.h"

namespace plat {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr size_t kMaxHttpReply = 1 << 20;

int toPort(std::string_view s) {
    int port = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || port < 1 || port > 65535) return 0;
    return port;
}

bool lowerEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

struct Deadline {
    SteadyClock::time_point at;
    static Deadline in(int ms) { return {SteadyClock::now() + std::chrono::milliseconds(ms)}; }
    int left() const {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at - SteadyClock::now()).count();
        return ms <= 0 ? 0 : int(ms);
    }
};

enum class Wait { Ready, Timeout, Cancelled, Failed };

// Waits for `events` on fd, the cancel signal or the deadline, whichever comes first.
Wait waitFor(int fd, short events, const Deadline& d, int cancelFd) {
    while (true) {
        const int left = d.left();
        if (left <= 0) return Wait::Timeout;
        pollfd fds[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
        int n = poll(fds, cancelFd >= 0 ? 2 : 1, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Wait::Failed;
        }
        if (n == 0) return Wait::Timeout;
        if (cancelFd >= 0 && (fds[1].revents & POLLIN)) return Wait::Cancelled;
        if (fds[0].revents) return Wait::Ready;
    }
}

std::string waitError(Wait w, const char* what) {
    switch (w) {
        case Wait::Timeout:
            return std::string(what) + " timed out";
        case Wait::Cancelled:
            return "cancelled";
        default:
            return std::string(what) + " failed: " + std::strerror(errno);
    }
}

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A connected non-blocking socket, trying each address the name resolves to within the deadline.
Fd connectTo(const std::string& host, int port, const Deadline& d, int cancelFd, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return {};
    }
    error = "no address for " + host;
    for (addrinfo* a = list; a; a = a->ai_next) {
        Fd s(socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (s.fd < 0) {
            error = std::string("socket: ") + std::strerror(errno);
            continue;
        }
        int one = 1;
        setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(s.fd, a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                error = std::string("connect: ") + std::strerror(errno);
                continue;
            }
            Wait w = waitFor(s.fd, POLLOUT, d, cancelFd);
            if (w != Wait::Ready) {
                error = waitError(w, "connect");
                if (w == Wait::Cancelled || w == Wait::Timeout) break;
                continue;
            }
            int soError = 0;
            socklen_t len = sizeof soError;
            getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError != 0) {
                error = std::string("connect: ") + std::strerror(soError);
                continue;
            }
        }
        freeaddrinfo(list);
        error.clear();
        return s;
    }
    freeaddrinfo(list);
    return {};
}

// A byte stream over the socket, plain or TLS. read() returns bytes read, 0 at the peer's end, -1 on a
// failure with `error` set.
class Stream {
  public:
    virtual ~Stream() = default;
    virtual bool writeAll(std::string_view bytes, const Deadline& d, std::string& error) = 0;
    virtual long read(char* buf, size_t n, const Deadline& d, std::string& error) = 0;
};

class PlainStream final : public Stream {
  public:
    PlainStream(int fd, int cancelFd) : fd_(fd), cancel_(cancelFd) {}
    bool writeAll(std::string_view bytes, const Deadline& d, std::string& error) override {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n > 0) {
                bytes.remove_prefix(size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                Wait w = waitFor(fd_, POLLOUT, d, cancel_);
                if (w != Wait::Ready) return error = waitError(w, "send"), false;
                continue;
            }
            error = std::string("send: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    long read(char* buf, size_t n, const Deadline& d, std::string& error) override {
        while (true) {
            ssize_t got = ::recv(fd_, buf, n, 0);
            if (got >= 0) return long(got);
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                Wait w = waitFor(fd_, POLLIN, d, cancel_);
                if (w != Wait::Ready) return error = waitError(w, "read"), -1;
                continue;
            }
            // A reset after the whole reply arrived reads as the end, as a close would.
            if (errno == ECONNRESET) return 0;
            error = std::string("recv: ") + std::strerror(errno);
            return -1;
        }
    }

  private:
    int fd_, cancel_;
};

std::string sslError(const char* what) {
    unsigned long e = ERR_get_error();
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return std::string(what) + ": " + (e ? buf : "TLS failure");
}

struct SslDeleter {
    void operator()(SSL* s) const { SSL_free(s); }
};

// TLS with the system's certificate store (and an extra file when given), the peer's certificate
// checked against the host name.
class TlsStream final : public Stream {
  public:
    TlsStream(int fd, int cancelFd) : fd_(fd), cancel_(cancelFd) {}

    bool handshake(const std::string& host, const std::string& extraCa, const Deadline& d,
                   std::string& error) {
        SSL_CTX* ctx = context(extraCa, error);
        if (!ctx) return false;
        ssl_.reset(SSL_new(ctx));
        if (!ssl_) return error = sslError("SSL_new"), false;
        SSL_set_fd(ssl_.get(), fd_);
        SSL_set_verify(ssl_.get(), SSL_VERIFY_PEER, nullptr);
        if (SSL_set1_host(ssl_.get(), host.c_str()) != 1) return error = sslError("host check"), false;
        // Names get the server-name extension; bare addresses are matched as addresses instead.
        in6_addr probe{};
        if (inet_pton(AF_INET, host.c_str(), &probe) != 1 && inet_pton(AF_INET6, host.c_str(), &probe) != 1)
            SSL_set_tlsext_host_name(ssl_.get(), host.c_str());
        while (true) {
            int rc = SSL_connect(ssl_.get());
            if (rc == 1) return true;
            if (!retry(rc, d, error, "TLS handshake")) {
                long v = SSL_get_verify_result(ssl_.get());
                if (v != X509_V_OK) error = std::string("certificate: ") + X509_verify_cert_error_string(v);
                return false;
            }
        }
    }
    bool writeAll(std::string_view bytes, const Deadline& d, std::string& error) override {
        while (!bytes.empty()) {
            int rc = SSL_write(ssl_.get(), bytes.data(), int(bytes.size()));
            if (rc > 0) {
                bytes.remove_prefix(size_t(rc));
                continue;
            }
            if (!retry(rc, d, error, "send")) return false;
        }
        return true;
    }
    long read(char* buf, size_t n, const Deadline& d, std::string& error) override {
        while (true) {
            int rc = SSL_read(ssl_.get(), buf, int(n));
            if (rc > 0) return rc;
            int e = SSL_get_error(ssl_.get(), rc);
            if (e == SSL_ERROR_ZERO_RETURN) return 0;
            if (!retry(rc, d, error, "read")) return -1;
        }
    }

  private:
    bool retry(int rc, const Deadline& d, std::string& error, const char* what) {
        int e = SSL_get_error(ssl_.get(), rc);
        short events = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        if (!events) {
            error = sslError(what);
            return false;
        }
        Wait w = waitFor(fd_, events, d, cancel_);
        if (w != Wait::Ready) {
            error = waitError(w, what);
            return false;
        }
        return true;
    }

    static SSL_CTX* context(const std::string& extraCa, std::string& error) {
        // One context per extra file, built once: loading the system store is the slow part. Never
        // destroyed, not even at exit, when a detached network worker may still be in a handshake.
        static std::mutex mutex;
        static auto& contexts = *new std::map<std::string, SSL_CTX*>;
        std::lock_guard lock(mutex);
        if (auto it = contexts.find(extraCa); it != contexts.end()) return it->second;
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        if (!ctx) return error = sslError("SSL_CTX_new"), nullptr;
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
        if (SSL_CTX_set_default_verify_paths(ctx) != 1)
            log().warn("TLS: the system certificates did not load");
        if (!extraCa.empty() && SSL_CTX_load_verify_locations(ctx, extraCa.c_str(), nullptr) != 1) {
            error = sslError(("loading " + extraCa).c_str());
            SSL_CTX_free(ctx);
            return nullptr;
        }
        contexts[extraCa] = ctx;
        return ctx;
    }

    int fd_, cancel_;
    std::unique_ptr<SSL, SslDeleter> ssl_;
};

// How long an HTTP reply is, once its headers are in: the header length plus the body's length, or 0
// while that cannot be told yet (chunked or close-delimited bodies are read to the end).
size_t httpReplyLength(std::string_view raw) {
    size_t end = raw.find("\r\n\r\n");
    if (end == std::string_view::npos) return 0;
    std::string_view head = raw.substr(0, end);
    size_t pos = head.find("\r\n");
    while (pos != std::string_view::npos) {
        size_t next = head.find("\r\n", pos + 2);
        std::string_view line =
            head.substr(pos + 2, next == std::string_view::npos ? head.npos : next - pos - 2);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && lowerEquals(trim(line.substr(0, colon)), "content-length")) {
            std::string_view v = trim(line.substr(colon + 1));
            size_t n = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec == std::errc() && p == v.data() + v.size()) return end + 4 + n;
            return 0;
        }
        pos = next;
    }
    return 0;
}

bool decodeChunked(std::string_view body, std::string& out) {
    out.clear();
    while (true) {
        size_t eol = body.find("\r\n");
        if (eol == std::string_view::npos) return false;
        std::string_view sizeText = body.substr(0, eol);
        if (size_t semi = sizeText.find(';'); semi != std::string_view::npos)
            sizeText = sizeText.substr(0, semi);
        sizeText = trim(sizeText);
        size_t n = 0;
        auto [p, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), n, 16);
        if (sizeText.empty() || ec != std::errc() || p != sizeText.data() + sizeText.size()) return false;
        body.remove_prefix(eol + 2);
        if (n == 0) return true;
        // n may be as large as 16 hex digits make it: compare without adding to it.
        if (body.size() < 2 || n > body.size() - 2 || body.substr(n, 2) != "\r\n") return false;
        out.append(body.substr(0, n));
        body.remove_prefix(n + 2);
    }
}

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
    size_t end = raw.find("\r\n\r\n");
    if (raw.substr(0, 5) != "HTTP/" || end == std::string_view::npos) {
        error = "not an HTTP reply";
        return false;
    }
    std::string_view statusLine = raw.substr(0, raw.find("\r\n"));
    size_t sp = statusLine.find(' ');
    if (sp == std::string_view::npos || statusLine.size() < sp + 4) {
        error = "bad HTTP status line";
        return false;
    }
    std::string_view code = statusLine.substr(sp + 1, 3);
    auto [p, ec] = std::from_chars(code.data(), code.data() + 3, status);
    // Three digits: from_chars alone would also take "-40".
    if (ec != std::errc() || p != code.data() + 3 || code[0] < '0' || code[0] > '9') {
        error = "bad HTTP status line";
        return false;
    }
    std::string_view head = raw.substr(0, end);
    std::string_view rest = raw.substr(end + 4);
    bool chunked = false;
    std::optional<size_t> length;
    for (size_t pos = head.find("\r\n"); pos != std::string_view::npos;) {
        size_t next = head.find("\r\n", pos + 2);
        std::string_view line =
            head.substr(pos + 2, next == std::string_view::npos ? head.npos : next - pos - 2);
        pos = next;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
        if (lowerEquals(name, "transfer-encoding") && lowerEquals(value, "chunked")) chunked = true;
        if (lowerEquals(name, "content-length")) {
            size_t n = 0;
            auto [q, e2] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (e2 != std::errc() || q != value.data() + value.size()) {
                error = "bad Content-Length";
                return false;
            }
            length = n;
        }
    }
    if (chunked) {
        if (!decodeChunked(rest, body)) {
            error = "broken chunked body";
            return false;
        }
        return true;
    }
    if (length) {
        if (rest.size() < *length) {
            error = "body shorter than its Content-Length";
            return false;
        }
        body = std::string(rest.substr(0, *length));
        return true;
    }
    body = std::string(rest);
    return true;
}

// ---- NetHub -----------------------------------------------------------------------------------------

NetHub::NetHub(Post post) : post_(std::move(post)), cancelFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

NetHub::~NetHub() {
    close();
    if (cancelFd_ >= 0) ::close(cancelFd_);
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
    if (!closed_.exchange(true) && cancelFd_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(cancelFd_, &one, sizeof one);
    }
    idle_.wait(lock, [this] { return active_ == 0; });
}

// ---- HTTP ---------------------------------------------------------------------------------------------

SocketHttpClient::SocketHttpClient(std::shared_ptr<NetHub> hub, NetOptions options)
    : hub_(std::move(hub)), options_(std::move(options)) {}

namespace {

HttpResponse fetchWith(NetHub& hub, const NetOptions& options, const std::string& url, int timeoutMs) {
    HttpResponse r;
    auto u = parseUrl(url);
    if (!u) {
        r.error = "not an http:// or https:// URL";
        return r;
    }
    const Deadline connectBy = Deadline::in(std::min(options.connectTimeoutMs, timeoutMs));
    Fd s = connectTo(u->host, u->port, connectBy, hub.cancelFd(), r.error);
    if (s.fd < 0) return r;
    const Deadline readBy = Deadline::in(timeoutMs);
    std::unique_ptr<Stream> stream;
    if (u->tls) {
        auto tls = std::make_unique<TlsStream>(s.fd, hub.cancelFd());
        if (!tls->handshake(u->host, options.extraCaFile, readBy, r.error)) return r;
        stream = std::move(tls);
    } else {
        stream = std::make_unique<PlainStream>(s.fd, hub.cancelFd());
    }
    std::string hostHeader = u->host.find(':') != std::string::npos ? "[" + u->host + "]" : u->host;
    if (u->port != (u->tls ? 443 : 80)) hostHeader += ":" + std::to_string(u->port);
    const std::string request = "GET " + u->target + " HTTP/1.1\r\nHost: " + hostHeader +
                                "\r\nUser-Agent: idle-game\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    if (!stream->writeAll(request, readBy, r.error)) return r;
    std::string raw;
    char buf[16384];
    while (true) {
        long n = stream->read(buf, sizeof buf, readBy, r.error);
        if (n < 0) return r;
        if (n == 0) break;
        raw.append(buf, size_t(n));
        if (raw.size() > kMaxHttpReply) {
            r.error = "reply over 1 MiB";
            return r;
        }
        // A reply of known length is complete without waiting for the close.
        if (size_t want = httpReplyLength(raw); want && raw.size() >= want) break;
    }
    if (!parseHttpReply(raw, r.status, r.body, r.error)) return r;
    r.ok = true;
    r.error.clear();
    return r;
}

}  // namespace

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
    const Deadline connectBy = Deadline::in(std::min(options_.connectTimeoutMs, timeoutMs));
    Fd s = connectTo(host, port, connectBy, hub_->cancelFd(), r.error);
    if (s.fd < 0) return r;
    const Deadline readBy = Deadline::in(timeoutMs);
    PlainStream stream(s.fd, hub_->cancelFd());
    if (!stream.writeAll(request, readBy, r.error)) return r;
    std::string reply;
    char buf[16384];
    while (true) {
        long n = stream.read(buf, sizeof buf, readBy, r.error);
        if (n < 0) return r;
        if (n == 0) break;
        reply.append(buf, size_t(n));
        if (reply.size() > maxReply) {
            r.error = "reply over " + std::to_string(maxReply) + " bytes";
            return r;
        }
    }
    r.ok = true;
    r.reply = std::move(reply);
    return r;
}

}  // namespace plat
