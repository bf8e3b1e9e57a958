/*
 * Builds the server's TLS context in steps that share one error code, and the first failure fills
 * `error` and returns null. The certificate chain is loaded before the key, because the key is
 * checked against the certificate already in the context.
 */
#include "services/tls.h"

#include <sys/stat.h>

namespace svc {

namespace ssl = boost::asio::ssl;

std::unique_ptr<ssl::context> makeTlsContext(const std::string& certificate, const std::string& key,
                                             std::string& error, std::string& warning) {
    auto ctx = std::make_unique<ssl::context>(ssl::context::tls_server);
    boost::system::error_code ec;
    ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                     ec);
    if (!ec) ctx->use_certificate_chain_file(certificate, ec);
    if (ec) {
        error = "tls.certificate: cannot use " + certificate + ": " + ec.message();
        return nullptr;
    }
    // Also refuses a key that does not belong to the certificate.
    ctx->use_private_key_file(key, ssl::context::pem, ec);
    if (ec) {
        error = "tls.key: cannot use " + key + ": " + ec.message();
        return nullptr;
    }
    struct stat st {};
    // Only warns, and a failed stat is passed over. Mode 0640 leaves a group bit under the mask
    // and warns; 0600 leaves none.
    if (::stat(key.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)))
        warning = "tls.key: " + key + " can be read by other users; keep it to this one (chmod 600)";
    return ctx;
}

}  // namespace svc
