#include "web_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdlib>
#include <filesystem>
#include <variant>

namespace svctest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

TestCertificate makeTestCertificate(const std::string& dir) {
    TestCertificate c{dir + "/cert.pem", dir + "/key.pem"};
    const std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
        c.key + "' -out '" + c.certificate + "' >'" + dir + "/openssl.log' 2>&1";
    if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(c.certificate)) return {};
    return c;
}

namespace {

// A test that goes wrong fails at a deadline instead of hanging.
void setTimeouts(tcp::socket& s) {
    timeval tv{10, 0};
    setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(s.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Member order matters: the stream refers to io and ssl, so it is declared last and destroyed
// first.
struct Connection {
    asio::io_context io;
    asio::ssl::context ssl{asio::ssl::context::tls_client};
    std::variant<std::monostate, beast::tcp_stream, TlsStream> stream;

    bool connect(int port, const Tls& tls, std::string& error) {
        beast::error_code ec;
        tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), uint16_t(port));
        if (tls.caFile.empty()) {
            auto& s = stream.emplace<beast::tcp_stream>(io);
            s.socket().connect(ep, ec);
            if (!ec) setTimeouts(s.socket());
        } else {
            ssl.load_verify_file(tls.caFile, ec);
            // Set on the context before the stream is built, because a TLS stream takes its verify
            // mode from the context when created. Without it the client would accept whatever
            // certificate it was shown.
            ssl.set_verify_mode(asio::ssl::verify_peer);
            auto& s = stream.emplace<TlsStream>(io, ssl);
            beast::get_lowest_layer(s).socket().connect(ep, ec);
            if (!ec) {
                setTimeouts(beast::get_lowest_layer(s).socket());
                // Chain verification alone would accept a trusted certificate issued for another
                // host. The callback runs during the handshake, so it has to be in place before
                // that call.
                s.set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
                s.handshake(asio::ssl::stream_base::client, ec);
            }
        }
        if (ec) error = ec.message();
        return !ec;
    }
};

// Works on either stream type. A failed write or read returns the untouched reply, so status 0
// means that no complete response was read.
template <class Stream>
WebReply exchange(Stream& s, http::request<http::string_body>& req) {
    WebReply r;
    beast::error_code ec;
    http::write(s, req, ec);
    if (ec) return r;
    beast::flat_buffer buf;
    http::response_parser<http::string_body> parser;
    // 64 << 20 is 67108864 bytes (64 MiB), above Beast's default limit for a response body.
    parser.body_limit(64 << 20);
    // A HEAD response may announce a Content-Length but carries no body; without this the parser
    // would wait for bytes that never come.
    parser.skip(req.method() == http::verb::head);
    http::read(s, buf, parser, ec);
    if (ec) return r;
    auto res = parser.release();
    r.status = res.result_int();
    for (auto& f : res) {
        std::string name(f.name_string());
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        // Assignment means that the last value wins when a header is repeated.
        r.headers[name] = std::string(f.value());
    }
    r.body = std::move(res.body());
    return r;
}

}  // namespace

WebReply webRequest(int port, const std::string& method, const std::string& target,
                    const std::vector<std::string>& headers, const Tls& tls) {
    Connection c;
    std::string error;
    if (!c.connect(port, tls, error)) return {};
    // The target goes out exactly as given, with no normalising or escaping, so tests can send
    // paths such as "/%2e%2e/x". 11 stands for HTTP/1.1.
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    req.set(http::field::connection, "close");
    for (auto& h : headers) {
        const size_t colon = h.find(':');
        // Skips the colon and exactly one space: in "Origin: x" the colon is at 6 and the value
        // starts at 8. set() replaces, so a caller can override Host or Connection.
        req.set(h.substr(0, colon), h.substr(colon + 2));
    }
    return std::visit(
        [&](auto& s) -> WebReply {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, std::monostate>)
                return {};
            else
                return exchange(s, req);
        },
        c.stream);
}

// The WebSocket layer holds a reference to the stream inside c, so c comes first and outlives ws.
struct SaveSocket::Impl {
    Connection c;
    std::variant<std::monostate, websocket::stream<beast::tcp_stream&>, websocket::stream<TlsStream&>> ws;
};

SaveSocket::SaveSocket(int port, const std::string& origin, const Tls& tls)
    : impl_(std::make_unique<Impl>()) {
    if (!impl_->c.connect(port, tls, error_)) return;
    auto handshake = [&](auto& ws) {
        // The decorator edits the upgrade request, so it must be set before handshake(). With an
        // empty origin no Origin header is sent.
        ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
            if (!origin.empty()) req.set(http::field::origin, origin);
        }));
        ws.read_message_max(64 << 20);
        websocket::response_type res;
        beast::error_code ec;
        ws.handshake(res, "127.0.0.1:" + std::to_string(port), "/ws/save", ec);
        if (ec) error_ = ec.message() + " (" + std::to_string(res.result_int()) + ")";
        return !ec;
    };
    bool ok = false;
    if (auto* s = std::get_if<beast::tcp_stream>(&impl_->c.stream))
        ok = handshake(impl_->ws.emplace<websocket::stream<beast::tcp_stream&>>(*s));
    else if (auto* t = std::get_if<TlsStream>(&impl_->c.stream))
        ok = handshake(impl_->ws.emplace<websocket::stream<TlsStream&>>(*t));
    // open() looks only at which alternative is held, so a failed handshake has to put the empty
    // one back.
    if (!ok) impl_->ws.emplace<std::monostate>();
}

SaveSocket::~SaveSocket() {
    std::visit(
        [](auto& ws) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(ws)>, std::monostate>) {
                beast::error_code ignored;
                if (ws.is_open()) ws.close(websocket::close_code::normal, ignored);
            }
        },
        impl_->ws);
}

// Tells whether the handshake succeeded; it stays true after the server closes the socket later.
bool SaveSocket::open() const {
    return !std::holds_alternative<std::monostate>(impl_->ws);
}

std::optional<std::string> SaveSocket::request(const std::string& message) {
    return std::visit(
        [&](auto& ws) -> std::optional<std::string> {
            if constexpr (std::is_same_v<std::decay_t<decltype(ws)>, std::monostate>) {
                return std::nullopt;
            } else {
                beast::error_code ec;
                ws.text(true);
                ws.write(asio::buffer(message), ec);
                if (ec) return std::nullopt;
                beast::flat_buffer buf;
                ws.read(buf, ec);
                if (ec) {
                    // The code is 0 if the connection dropped without a close frame. A failed
                    // write returns earlier and leaves closeCode_ as it was.
                    closeCode_ = int(ws.reason().code);
                    return std::nullopt;
                }
                return beast::buffers_to_string(buf.cdata());
            }
        },
        impl_->ws);
}

}  // namespace svctest
