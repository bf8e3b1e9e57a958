#pragma once
// The HTTP port's TLS context, from the certificate chain and private key the settings name.
#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

namespace svc {

// TLS 1.2 and later only. Nothing, with `error` naming the setting and the reason, when a file cannot
// be read or the key does not belong to the certificate. `warning` is set when the key file can be
// read by other users.
std::unique_ptr<boost::asio::ssl::context> makeTlsContext(const std::string& certificate,
                                                          const std::string& key, std::string& error,
                                                          std::string& warning);

}  // namespace svc
