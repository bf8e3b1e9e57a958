#include "services/store.h"

#include <filesystem>

namespace svc {

std::unique_ptr<StoreConnection> openStore(const std::string& url, const std::string& dataDir) {
    if (url.empty()) return openSqlite((std::filesystem::path(dataDir) / "accounts.db").string());
    return openPostgres(url);
}

void StoreConnection::commitWrites(std::vector<WriteOp>& ops, int64_t nowMs) {
    begin();
    for (WriteOp& op : ops) switch (op.kind) {
            case WriteOp::Kind::Probe:
                writeProbe(nowMs);
                break;
            case WriteOp::Kind::Account:
                op.created = insertAccount(op.name, op.passwordHash, nowMs);
                break;
            case WriteOp::Kind::Save:
                addSave(op.accountId, op.body, nowMs);
                break;
        }
    commit();
}

LoginAdmission StoreConnection::admitLogin(const LoginLimits&, const LoginKeys&, int64_t, AccountLookup*) {
    throw StoreError("this database does not keep login counters");
}

void StoreConnection::settleLogin(const LoginAdmission&, bool, int64_t) {
    throw StoreError("this database does not keep login counters");
}

std::vector<bool> StoreConnection::takeTokens(const std::string&, const std::vector<TokenAsk>&) {
    throw StoreError("this database does not keep request rates");
}

std::string redactedUrl(const std::string& url) {
    // scheme://user:password@host/... keeps everything but the password.
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const size_t start = scheme + 3;
    const size_t at = url.find('@', start);
    const size_t slash = url.find('/', start);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) {
        // No user info; a password may still come as a query parameter.
        const size_t q = url.find("password=");
        if (q == std::string::npos) return url;
        size_t end = url.find('&', q);
        return url.substr(0, q) + "password=***" + (end == std::string::npos ? "" : url.substr(end));
    }
    const size_t colon = url.find(':', start);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

}  // namespace svc
