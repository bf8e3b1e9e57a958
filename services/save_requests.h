#pragma once
// What a complete cloud-save request gets, whichever transport carried it (a TCP connection of its own,
// or one message on the HTTP port's WebSocket): the per-address rate, the name rules, the account
// checks with their lockouts, and the store. The transports only read requests and write replies.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/context.h"
#include "services/protocol.h"

namespace svc {

struct SaveReply {
    std::string text;
    const char* failure = nullptr;  // why the request failed, for the log and metrics; null on success
};

// Runs `request` from `address` and hands its reply to `done`, on whichever thread finished the work
// (the caller moves it back onto its own strand).
void serveSaveRequest(ServerContext& ctx, const std::string& address,
                      std::shared_ptr<const wire::Request> request, std::function<void(SaveReply)> done);

// The reply to a request the reader refused (malformed, too large, cut short), counted, or nothing
// for the statuses that are not refusals. `op` is the operation word the request began with.
std::optional<SaveReply> readerRefusal(ServerContext& ctx, wire::RequestReader::Status status, wire::Op op);

// The metrics and the one log line of an answered request. `op` is a Metrics::kSaveOpNames index.
void recordSaveReply(ServerContext& ctx, const char* transport, const std::string& address, size_t op,
                     const SaveReply& reply, size_t bytesIn, int64_t micros);

}  // namespace svc
