/*
 * Turns a parsed cloud-save request, or a reader's refusal, into one reply text without touching a
 * socket. A request passes the per-address rate first, then branches on its operation:
 * registration checks the name and creates the account, the other three need the password to
 * match. The steps are chained callbacks that may finish on other threads, so the request travels
 * as a shared pointer and the reply callback is handed along whichever branch is taken.
 */
#include "services/save_requests.h"

#include "services/limits.h"
#include "services/metrics.h"

namespace svc {
namespace {

using Outcome = Accounts::Outcome;
using Done = std::function<void(SaveReply)>;

// Every refusal is counted by kind for the metrics.
SaveReply refusal(Outcome o, const wire::Request& r, ServerContext& ctx, const std::string& address) {
    using R = Metrics::Refusal;
    // Busy leaves the switch for the shared ending. Ok and Taken would end there too and be
    // reported as busy, so a caller has to answer those two itself.
    switch (o) {
        case Outcome::Wrong:
            ctx.metrics.refused(R::WrongCredentials);
            return {wire::reply::wrongCredentials(r.op), "wrong credentials"};
        case Outcome::Locked:
            ctx.metrics.refused(R::Locked);
            ctx.log.warn("cloud save {}: {} refused, locked after repeated failures (account '{}')", address,
                         wire::opName(r.op), logSafe(r.account));
            return {wire::reply::lockedOut(r.op), "locked"};
        case Outcome::StoreDown:
            ctx.metrics.refused(R::StorageDown);
            return {wire::reply::storageDown(r.op), "storage down"};
        case Outcome::Busy:
        case Outcome::Ok:
        case Outcome::Taken:
            break;
    }
    ctx.metrics.refused(R::Busy);
    return {wire::reply::busy(r.op), "busy"};
}

// Checks the request's password, then runs `next` with the account; refusals go straight to `done`.
// With `withSave` the account may come with its current upload read (AccountRow::saveRead).
template <class Next>
void authenticate(ServerContext& ctx, const std::string& address, std::shared_ptr<const wire::Request> r,
                  Done done, Next next, bool withSave = false) {
    // Bound before r is moved into the callback: the order in which arguments are evaluated is not
    // fixed, so r could be null when the name is read. The request itself stays put, owned by the
    // callback.
    const wire::Request& req = *r;
    ctx.accounts.authenticate(
        req.account, req.password, address,
        [&ctx, address, r = std::move(r), done = std::move(done), next = std::move(next)](
            Outcome o, const AccountRow& row) {
            if (o == Outcome::Ok) return next(row);
            done(refusal(o, *r, ctx, address));
        },
        withSave);
}

// The request once the address's rate has let it through.
void serveAllowed(ServerContext& ctx, const std::string& address, std::shared_ptr<const wire::Request> r,
                  Done done) {
    const wire::Op op = r->op;
    switch (op) {
        case wire::Op::Register: {
            if (auto why = wire::refuseCredentials(r->account, r->password))
                return done({std::string(wire::opWord(op)) + std::string(*why), "refused name"});
            ctx.accounts.registerAccount(
                r->account, r->password, [&ctx, address, r, done = std::move(done)](Outcome o) {
                    if (o == Outcome::Ok) return done({std::string(wire::reply::kRegistered), nullptr});
                    if (o == Outcome::Taken)
                        return done({std::string(wire::reply::kNameTaken), "name taken"});
                    done(refusal(o, *r, ctx, address));
                });
            return;
        }
        case wire::Op::Login:
            // done is copied here because two callbacks need it: authenticate's own for a refusal
            // and this one for success.
            return authenticate(ctx, address, r, done, [done](const AccountRow&) {
                done({std::string(wire::reply::kLoggedIn), nullptr});
            });
        // The limit is 102400 - 6 - 12 - 12 = 102370 bytes, so a save of 102370 goes on and one of
        // 102371 is refused, before the password is checked.
        case wire::Op::Upload:
            // Everything stored must fit the client's download buffer again.
            if (r->save.size() > wire::kMaxSaveBytes)
                return done({wire::reply::tooLarge(op), "save too large"});
            return authenticate(ctx, address, r, done, [&ctx, address, r, done](const AccountRow& account) {
                // Success is reported from the callback, once the store has answered. A false
                // result is answered below as busy, which relies on the callback not running in
                // that case.
                bool queued = ctx.store.addSave(account.id, r->save, [&ctx, address, r, done](bool ok) {
                    if (ok) return done({std::string(wire::reply::kUploaded), nullptr});
                    done(refusal(Outcome::StoreDown, *r, ctx, address));
                });
                if (!queued) done(refusal(Outcome::Busy, *r, ctx, address));
            });
        case wire::Op::Download:
            return authenticate(
                ctx, address, r, done,
                [&ctx, address, r, done](const AccountRow& account) {
                    // Shared by both ways of getting the save. A failed read (ok false) and an
                    // account without a save (ok, no body) get different replies.
                    auto found = [&ctx, address, r, done](bool ok, std::optional<std::string> body) {
                        if (!ok) return done(refusal(Outcome::StoreDown, *r, ctx, address));
                        if (!body) return done({std::string(wire::reply::kNoSave), "no save"});
                        done({wire::reply::download(*body), nullptr});
                    };
                    // When the row came with its save already read, the reply needs no second trip
                    // to the store.
                    if (account.saveRead) return found(true, account.save);
                    if (!ctx.store.currentSave(account.id, found))
                        done(refusal(Outcome::Busy, *r, ctx, address));
                },
                true);
    }
}

}  // namespace

void serveSaveRequest(ServerContext& ctx, const std::string& address, std::shared_ptr<const wire::Request> r,
                      Done done) {
    // The rate comes first, so a refused request costs no password check or store work. The
    // callback may outlive this call, hence its own copy of the address.
    ctx.saveRate.check(address, [&ctx, address, r = std::move(r), done = std::move(done)](bool allowed) {
        if (allowed) return serveAllowed(ctx, address, r, done);
        ctx.metrics.refused(Metrics::Refusal::RateLimited);
        done({wire::reply::tooFrequent(r->op), "rate limited"});
    });
}

std::optional<SaveReply> readerRefusal(ServerContext& ctx, wire::RequestReader::Status status, wire::Op op) {
    using S = wire::RequestReader::Status;
    if (status == S::Malformed || status == S::TooLarge || status == S::Truncated)
        ctx.metrics.refused(Metrics::Refusal::Malformed);
    switch (status) {
        case S::Malformed:
            return SaveReply{wire::reply::malformed(op), "malformed"};
        case S::TooLarge:
            return SaveReply{wire::reply::tooLarge(op), "too large"};
        case S::Truncated:
            return SaveReply{wire::reply::truncated(op), "truncated"};
        case S::NeedMore:
        case S::Complete:
        case S::UnknownOp:
            break;
    }
    return std::nullopt;
}

void recordSaveReply(ServerContext& ctx, const char* transport, const std::string& address, size_t op,
                     const SaveReply& reply, size_t bytesIn, int64_t micros) {
    ctx.metrics.saveRequest(op, reply.failure != nullptr, micros);
    // Indexes below the last are wire::Op values and can be cast; the last one stands for requests
    // whose operation was not recognised.
    const auto opName = op < Metrics::kSaveOps - 1 ? wire::opName(wire::Op(op)) : std::string_view("request");
    ctx.log.info("{} {}: {} {} ({} bytes in, {} bytes out, {:.1f} ms)", transport, address, opName,
                 reply.failure ? reply.failure : "ok", bytesIn, reply.text.size(), double(micros) / 1000.0);
}

}  // namespace svc
