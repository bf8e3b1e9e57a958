#include "services/save_server.h"

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <memory>

#include "services/net.h"
#include "services/protocol.h"

namespace svc {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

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
        armIdle();
        socket_.async_read_some(asio::buffer(buf_), [self = shared_from_this()](error_code ec, size_t n) {
            self->onRead(ec, n);
        });
    }

    void onRead(error_code ec, size_t n) {
        if (closed_ || responding_) return;
        using S = wire::RequestReader::Status;
        S status;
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
                if (reader_.bytes() > 0) ctx_.metrics.saveRequest(kUnknownOp, true, nowMicros() - started_);
                return close();
            case S::Malformed:
                ctx_.metrics.refused(Metrics::Refusal::Malformed);
                return respond(wire::reply::malformed(*reader_.op()), "malformed");
            case S::TooLarge:
                ctx_.metrics.refused(Metrics::Refusal::Malformed);
                return respond(wire::reply::tooLarge(*reader_.op()), "too large");
            case S::Truncated:
                ctx_.metrics.refused(Metrics::Refusal::Malformed);
                return respond(wire::reply::truncated(*reader_.op()), "truncated");
        }
    }

    void onTimeout(const char* what) {
        if (closed_) return;
        ctx_.metrics.timedOut();
        ctx_.metrics.refused(Metrics::Refusal::Timeout);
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
        idle_.cancel();
        ticket_->served(steadyMs());
        ctx_.saveRate.check(address_, [self = shared_from_this()](bool allowed) {
            self->later([allowed](SaveSession& s) { s.onAllowed(allowed); });
        });
    }

    void onAllowed(bool allowed) {
        const wire::Request& r = reader_.request();
        const wire::Op op = r.op;
        if (!allowed) {
            ctx_.metrics.refused(Metrics::Refusal::RateLimited);
            return respond(wire::reply::tooFrequent(op), "rate limited");
        }
        switch (op) {
            case wire::Op::Register: {
                if (auto why = wire::refuseCredentials(r.account, r.password))
                    return respond(std::string(wire::opWord(op)) + std::string(*why), "refused name");
                ctx_.accounts.registerAccount(
                    r.account, r.password, [self = shared_from_this()](Accounts::Outcome o) {
                        self->later([o](SaveSession& s) {
                            if (o == Accounts::Outcome::Ok)
                                return s.respond(std::string(wire::reply::kRegistered), nullptr);
                            if (o == Accounts::Outcome::Taken)
                                return s.respond(std::string(wire::reply::kNameTaken), "name taken");
                            s.refuse(o);
                        });
                    });
                return;
            }
            case wire::Op::Login:
                return authenticate([](SaveSession& s, const AccountRow&) {
                    s.respond(std::string(wire::reply::kLoggedIn), nullptr);
                });
            case wire::Op::Upload:
                // Everything stored must fit the client's download buffer again.
                if (r.save.size() > wire::kMaxSaveBytes)
                    return respond(wire::reply::tooLarge(op), "save too large");
                return authenticate([](SaveSession& s, const AccountRow& account) {
                    bool queued = s.ctx_.store.addSave(
                        account.id, s.reader_.request().save, [self = s.shared_from_this()](bool ok) {
                            self->later([ok](SaveSession& me) {
                                if (ok)
                                    me.respond(std::string(wire::reply::kUploaded), nullptr);
                                else
                                    me.refuse(Accounts::Outcome::StoreDown);
                            });
                        });
                    if (!queued) s.refuse(Accounts::Outcome::Busy);
                });
            case wire::Op::Download:
                return authenticate([](SaveSession& s, const AccountRow& account) {
                    bool queued = s.ctx_.store.currentSave(
                        account.id, [self = s.shared_from_this()](bool ok, std::optional<std::string> body) {
                            self->later([ok, body = std::move(body)](SaveSession& me) {
                                if (!ok) return me.refuse(Accounts::Outcome::StoreDown);
                                if (!body) return me.respond(std::string(wire::reply::kNoSave), "no save");
                                me.respond(wire::reply::download(*body), nullptr);
                            });
                        });
                    if (!queued) s.refuse(Accounts::Outcome::Busy);
                });
        }
    }

    // Checks the request's password, then runs `next` on the strand with the account.
    template <class Next>
    void authenticate(Next next) {
        const wire::Request& r = reader_.request();
        ctx_.accounts.authenticate(
            r.account, r.password, address_,
            [self = shared_from_this(), next](Accounts::Outcome o, const AccountRow& row) {
                self->later([o, row, next](SaveSession& s) {
                    if (o == Accounts::Outcome::Ok) return next(s, row);
                    s.refuse(o);
                });
            });
    }

    void refuse(Accounts::Outcome o) {
        const wire::Op op = reader_.request().op;
        switch (o) {
            case Accounts::Outcome::Wrong:
                ctx_.metrics.refused(Metrics::Refusal::WrongCredentials);
                return respond(wire::reply::wrongCredentials(op), "wrong credentials");
            case Accounts::Outcome::Locked:
                ctx_.metrics.refused(Metrics::Refusal::Locked);
                ctx_.log.warn("cloud save {}: {} refused, locked after repeated failures (account '{}')",
                              address_, wire::opName(op), logSafe(reader_.request().account));
                return respond(wire::reply::lockedOut(op), "locked");
            case Accounts::Outcome::Busy:
                ctx_.metrics.refused(Metrics::Refusal::Busy);
                return respond(wire::reply::busy(op), "busy");
            case Accounts::Outcome::StoreDown:
                ctx_.metrics.refused(Metrics::Refusal::StorageDown);
                return respond(wire::reply::storageDown(op), "storage down");
            case Accounts::Outcome::Ok:
            case Accounts::Outcome::Taken:
                return respond(wire::reply::busy(op), "busy");
        }
    }

    // Writes the reply, then closes. `failure` names why the request failed, or is null on success.
    void respond(std::string text, const char* failure) {
        if (closed_ || responding_) return;
        responding_ = true;
        idle_.cancel();
        // The reply gets its own deadline: a client that stops reading cannot hold the session.
        deadline_.expires_after(std::chrono::milliseconds(ctx_.config.requestTimeoutMs));
        deadline_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec && self->deadline_.expiry() <= std::chrono::steady_clock::now())
                self->onTimeout("reply deadline");
        });
        const int64_t micros = nowMicros() - started_;
        ctx_.metrics.saveRequest(op_, failure != nullptr, micros);
        const auto opName = op_ < kUnknownOp ? wire::opName(wire::Op(op_)) : std::string_view("request");
        ctx_.log.info("cloud save {}: {} {} ({} bytes in, {} bytes out, {:.1f} ms)", address_, opName,
                      failure ? failure : "ok", reader_.bytes(), text.size(), double(micros) / 1000.0);
        reply_ = std::move(text);
        asio::async_write(socket_, asio::buffer(reply_), [self = shared_from_this()](error_code ec, size_t) {
            if (ec) return self->close();
            self->drain();
        });
    }

    void drain() {
        error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        deadline_.expires_after(kDrainTime);
        deadline_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec) self->close();
        });
        readAndDrop();
    }

    void readAndDrop() {
        socket_.async_read_some(asio::buffer(buf_), [self = shared_from_this()](error_code ec, size_t n) {
            self->dropped_ += n;
            if (ec || self->dropped_ > size_t(self->ctx_.config.maxRequestBytes) * 2) return self->close();
            self->readAndDrop();
        });
    }

    void close() {
        if (closed_) return;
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

SaveListener::SaveListener(asio::io_context& io, ServerContext& ctx)
    : Listener(io, ctx, ctx.connections.save, openAs<SaveSession>(ctx)) {}

}  // namespace svc
