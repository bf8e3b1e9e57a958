#pragma once
// Cloud save over a WebSocket on the HTTP port, for the game running in a browser, which cannot open
// plain TCP connections. Each text message is one whole request of the cloud-save protocol and gets its
// reply as one message; requests on one socket are answered in turn, and the socket stays open for the
// next. A message the reader refuses gets the protocol's refusal; a message that is not this protocol,
// or is longer than limits.max_request_bytes, closes the socket.
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <memory>
#include <string>

#include "services/connections.h"
#include "services/context.h"

namespace svc {

inline constexpr std::string_view kSaveSocketPath = "/ws/save";

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// Takes over a connection whose `upgrade` request asked for the WebSocket (its origin already checked).
// `ticket` is the connection's slot in the HTTP pool, held until the socket closes; each message is a
// completed request to it, and the pool may close a socket that has long had none.
void serveSaveSocket(boost::beast::tcp_stream stream, HttpRequest upgrade, ServerContext& ctx,
                     std::shared_ptr<ConnectionSlot> ticket, std::string address);
void serveSaveSocket(TlsStream stream, HttpRequest upgrade, ServerContext& ctx,
                     std::shared_ptr<ConnectionSlot> ticket, std::string address);

}  // namespace svc
