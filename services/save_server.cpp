/*
 * Carries a cloud-save connection through one request: read until the reader has a verdict, serve,
 * write the reply, drain, close. The session's handlers run on its socket's executor, and work
 * finished on another thread is posted back there, which is why its fields need no lock. Each
 * pending handler holds a shared pointer to the session, so it lives until the last one is gone.
 * The flags responding_ and closed_ let late results be ignored, whether they come after a reply,
 * a timeout or an eviction.
 */
#include "services/save_server.h"

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <memory>

#include "services/net.h"
#include "services/protocol.h"
#include "services/save_requests.h"

namespace svc {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// The wire::Op values 0 to 3 serve directly as indexes, so this is the next one; a fifth operation
// would move it.
constexpr size_t kUnknownOp = 4;  // Metrics::kSaveOpNames index for requests that named no operation
// After the reply, what a client may still be sending is read and dropped for this long, so that
// closing does not reset the connection before the client has read the reply.
constexpr auto kDrainTime = std::chrono::seconds(1);

class SaveSession : public std::enable_shared_from_this<SaveSession> {
  public:
    SaveSession(tcp::socket socket, ServerContext& ctx, std::shared_ptr<ConnectionSlot> ticket,
                std::string address)
        : socket_(std::move(socket)),
          ctx_(ctx),
          ticket_(std::move(ticket)),
          address_(std::move(address)),
          reader_(size_t(ctx.config.maxRequestBytes)),
          deadline_(socket_.get_executor()),
          idle_(socket_.get_executor()),
          started_(nowMicros()) {}

    // The deadline covers reading the request and the work on it, and arriving bytes do not extend
    // it. The session must already be owned by a shared_ptr, as shared_from_this needs.
    void start() {
        deadline_.expires_after(std::chrono::milliseconds(ctx_.config.requestTimeoutMs));
        deadline_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec && self->deadline_.expiry() <= std::chrono::steady_clock::now())
                self->onTimeout("request deadline");
        });
        doRead();
    }

    // The pool needs the slot for a newcomer: closed unanswered, from this session's strand.
    void evict() {
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->close(); });
    }

  private:
    void armIdle() {
        idle_.expires_after(std::chrono::milliseconds(ctx_.config.idleTimeoutMs));
        idle_.async_wait([self = shared_from_this()](error_code ec) {
            // A wait that finished just as the timer was moved on is not a timeout.
            if (!ec && self->idle_.expiry() <= std::chrono::steady_clock::now())
                self->onTimeout("idle timeout");
        });
    }

    void doRead() {
        // Restarted for each read, so a client that sends slowly but steadily is stopped by the
        // deadline instead.
        armIdle();
        socket_.async_read_some(asio::buffer(buf_), [self = shared_from_this()](error_code ec, size_t n) {
            self->onRead(ec, n);
        });
    }

    void onRead(error_code ec, size_t n) {
        if (closed_ || responding_) return;
        using S = wire::RequestReader::Status;
        S status;
        // End of stream goes to the reader, not to close(): a client may finish sending and still
        // read, so a request cut short gets its reply.
        if (ec == asio::error::eof)
            status = reader_.finish();
        else if (ec)
            return close();
        else
            status = reader_.feed(std::string_view(buf_.data(), n));
        if (reader_.op()) op_ = size_t(*reader_.op());
        switch (status) {
            case S::NeedMore:
                return doRead();
            case S::Complete:
                return onRequest();
            case S::UnknownOp:
                // A connection that ended without sending a byte is not counted as a request.
                if (reader_.bytes() > 0) ctx_.metrics.saveRequest(kUnknownOp, true, nowMicros() - started_);
                return close();
            case S::Malformed:
            case S::TooLarge:
            case S::Truncated:
                return respond(*readerRefusal(ctx_, status, *reader_.op()));
        }
    }

    void onTimeout(const char* what) {
        if (closed_) return;
        ctx_.metrics.timedOut();
        ctx_.metrics.refused(Metrics::Refusal::Timeout);
        // Once a reply has started, recordSaveReply has already counted the request.
        if (!responding_ && reader_.bytes() > 0) {
            ctx_.metrics.saveRequest(op_, true, nowMicros() - started_);
            ctx_.log.info("cloud save {}: {} after {} bytes", address_, what, reader_.bytes());
        }
        close();
    }

    // Hands the result of work done on another thread back to this session's strand.
    template <class F>
    void later(F f) {
        asio::post(socket_.get_executor(),
                   [self = shared_from_this(), f = std::move(f)]() mutable { f(*self); });
    }

    void onRequest() {
        // No read is pending while the work runs, so the idle timer has nothing to watch. The
        // deadline goes on, and a reply that comes after it finds the session closed and is
        // dropped.
        idle_.cancel();
        ticket_->served(steadyMs());
        serveSaveRequest(
            ctx_, address_, std::make_shared<wire::Request>(reader_.request()),
            [self = shared_from_this()](SaveReply r) {
                self->later([r = std::move(r)](SaveSession& s) mutable { s.respond(std::move(r)); });
            });
    }

    // Writes the reply, then closes.
    void respond(SaveReply r) {
        if (closed_ || responding_) return;
        responding_ = true;
        idle_.cancel();
        // The reply gets its own deadline: a client that stops reading cannot hold the session.
        deadline_.expires_after(std::chrono::milliseconds(ctx_.config.requestTimeoutMs));
        deadline_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec && self->deadline_.expiry() <= std::chrono::steady_clock::now())
                self->onTimeout("reply deadline");
        });
        recordSaveReply(ctx_, "cloud save", address_, op_, r, reader_.bytes(), nowMicros() - started_);
        // Kept in a member because the buffer does not own the bytes, which must last until the
        // write completes.
        reply_ = std::move(r.text);
        asio::async_write(socket_, asio::buffer(reply_), [self = shared_from_this()](error_code ec, size_t) {
            if (ec) return self->close();
            self->drain();
        });
    }

    void drain() {
        error_code ignored;
        // Ends the sending side alone: the client sees the end of the reply while its own late
        // bytes can still be read.
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        deadline_.expires_after(kDrainTime);
        deadline_.async_wait([self = shared_from_this()](error_code ec) {
            // No expiry check is needed: from now on the timer may be cancelled but is not moved
            // again. Running out here is a normal end, not a timeout for the metrics.
            if (!ec) self->close();
        });
        readAndDrop();
    }

    void readAndDrop() {
        socket_.async_read_some(asio::buffer(buf_), [self = shared_from_this()](error_code ec, size_t n) {
            self->dropped_ += n;
            // With maxRequestBytes at 1000, the session closes once more than 2000 bytes have been
            // dropped.
            if (ec || self->dropped_ > size_t(self->ctx_.config.maxRequestBytes) * 2) return self->close();
            self->readAndDrop();
        });
    }

    void close() {
        if (closed_) return;
        // Cancelled operations still run their handlers, with an error; as these finish they let
        // go of the session.
        closed_ = true;
        error_code ignored;
        deadline_.cancel();
        idle_.cancel();
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    tcp::socket socket_;
    ServerContext& ctx_;
    std::shared_ptr<ConnectionSlot> ticket_;
    std::string address_;
    wire::RequestReader reader_;
    // Declared after socket_, whose executor they are built from.
    asio::steady_timer deadline_, idle_;
    std::array<char, 16384> buf_;
    std::string reply_;
    int64_t started_;
    size_t op_ = kUnknownOp;
    size_t dropped_ = 0;
    bool responding_ = false;
    bool closed_ = false;
};

}  // namespace

SaveListener::SaveListener(NetworkThreads& threads, ServerContext& ctx)
    : Listener(threads, ctx, ctx.connections.save, openAs<SaveSession>(ctx)) {}

}  // namespace svc
