#include "services/save_socket.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>

#include "services/metrics.h"
#include "services/net.h"
#include "services/protocol.h"
#include "services/save_requests.h"

namespace svc {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;

namespace {

constexpr size_t kUnknownOp = Metrics::kSaveOps - 1;

template <class Stream>
class SaveSocket : public std::enable_shared_from_this<SaveSocket<Stream>> {
  public:
    SaveSocket(Stream stream, ServerContext& ctx, std::shared_ptr<ConnectionSlot> ticket, std::string address)
        : ws_(std::move(stream)), ctx_(ctx), ticket_(std::move(ticket)), address_(std::move(address)) {}

    void start(HttpRequest upgrade) {
        // The socket's own timeouts from here on: a peer that stops answering pings is dropped, one that
        // is merely idle between requests is kept.
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout t;
        t.handshake_timeout = std::chrono::milliseconds(ctx_.config.requestTimeoutMs);
        t.idle_timeout = std::chrono::milliseconds(ctx_.config.idleTimeoutMs);
        t.keep_alive_pings = true;
        ws_.set_option(t);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(beast::http::field::server, "idle-services"); }));
        // One more byte than a request may hold, so that a request just over the limit is still read
        // and refused in the protocol's words; anything longer closes the socket with "too big".
        ws_.read_message_max(size_t(ctx_.config.maxRequestBytes) + 1);
        upgrade_ = std::move(upgrade);
        ws_.async_accept(upgrade_, [self = this->shared_from_this()](error_code ec) {
            if (!ec) self->doRead();
        });
    }

    // The pool needs the slot for a newcomer: closed unanswered, from this socket's strand.
    void evict() {
        asio::post(ws_.get_executor(), [self = this->shared_from_this()] {
            error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
    }

  private:
    void doRead() {
        buffer_.clear();
        ws_.async_read(buffer_,
                       [self = this->shared_from_this()](error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(error_code ec) {
        if (ec == websocket::error::message_too_big) {
            ctx_.metrics.saveRequest(kUnknownOp, true, 0);
            ctx_.log.info("cloud save (websocket) {}: message over {} bytes, closed", address_,
                          ctx_.config.maxRequestBytes);
            return;
        }
        if (ec) return;  // closed, timed out or broken: the stream has said so to the peer where it could
        started_ = nowMicros();
        ticket_->served(steadyMs());
        const auto data = buffer_.cdata();
        const std::string_view message(static_cast<const char*>(data.data()), data.size());
        wire::RequestReader reader(size_t(ctx_.config.maxRequestBytes));
        auto status = reader.feed(message);
        // The message is the whole request: what has not ended by now never will.
        if (status == wire::RequestReader::Status::NeedMore) status = reader.finish();
        bytesIn_ = message.size();
        op_ = reader.op() ? size_t(*reader.op()) : kUnknownOp;
        if (status == wire::RequestReader::Status::UnknownOp) {
            ctx_.metrics.saveRequest(kUnknownOp, true, nowMicros() - started_);
            ws_.async_close(
                websocket::close_reason(websocket::close_code::policy_error, "not a cloud-save request"),
                [self = this->shared_from_this()](error_code) {});
            return;
        }
        if (auto refusal = readerRefusal(ctx_, status, *reader.op())) return respond(std::move(*refusal));
        serveSaveRequest(ctx_, address_, std::make_shared<wire::Request>(reader.request()),
                         [self = this->shared_from_this()](SaveReply r) {
                             asio::post(self->ws_.get_executor(),
                                        [self, r = std::move(r)]() mutable { self->respond(std::move(r)); });
                         });
    }

    void respond(SaveReply r) {
        recordSaveReply(ctx_, "cloud save (websocket)", address_, op_, r, bytesIn_, nowMicros() - started_);
        reply_ = std::move(r.text);
        ws_.text(true);
        ws_.async_write(asio::buffer(reply_), [self = this->shared_from_this()](error_code ec, size_t) {
            if (!ec) self->doRead();
        });
    }

    websocket::stream<Stream> ws_;
    HttpRequest upgrade_;
    ServerContext& ctx_;
    std::shared_ptr<ConnectionSlot> ticket_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::string reply_;
    int64_t started_ = 0;
    size_t bytesIn_ = 0;
    size_t op_ = kUnknownOp;
};

template <class Stream>
void serve(Stream stream, HttpRequest upgrade, ServerContext& ctx, std::shared_ptr<ConnectionSlot> ticket,
           std::string address) {
    auto s = std::make_shared<SaveSocket<Stream>>(std::move(stream), ctx, ticket, std::move(address));
    // The socket now answers for the slot in place of the HTTP session it came from.
    ticket->onEvict([w = std::weak_ptr<SaveSocket<Stream>>(s)] {
        if (auto p = w.lock()) p->evict();
    });
    s->start(std::move(upgrade));
}

}  // namespace

void serveSaveSocket(beast::tcp_stream stream, HttpRequest upgrade, ServerContext& ctx,
                     std::shared_ptr<ConnectionSlot> ticket, std::string address) {
    serve(std::move(stream), std::move(upgrade), ctx, std::move(ticket), std::move(address));
}

void serveSaveSocket(TlsStream stream, HttpRequest upgrade, ServerContext& ctx,
                     std::shared_ptr<ConnectionSlot> ticket, std::string address) {
    serve(std::move(stream), std::move(upgrade), ctx, std::move(ticket), std::move(address));
}

}  // namespace svc
