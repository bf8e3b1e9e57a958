/*
 * Keeps account secrets in a map that mirrors one JSON object file, reached through Storage. The
 * constructor loads the file once, and lookups are then answered from memory alone. put and remove
 * change the map first, rewrite the whole file through flush, and undo the map change if that
 * write fails, so a false result leaves the map as it was.
 */
#include "platform/credential_store.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/storage.h"

namespace plat {

namespace {
constexpr unsigned kOwnerOnly = 0600;
}

CredentialStore::CredentialStore(Storage& storage, std::string fileName)
    : storage_(storage), file_(std::move(fileName)) {
    load();
}

std::optional<std::string> CredentialStore::get(const std::string& account) const {
    auto it = secrets_.find(account);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
}

bool CredentialStore::put(const std::string& account, const std::string& secret) {
    auto it = secrets_.find(account);
    if (it != secrets_.end() && it->second == secret) return true;
    // Empty optional means the account had no entry, which differs from an entry holding an empty
    // secret; the rollback erases in the first case and restores in the second.
    std::optional<std::string> before;
    if (it != secrets_.end()) before = it->second;
    secrets_[account] = secret;
    if (flush()) return true;
    if (before)
        secrets_[account] = *before;
    else
        secrets_.erase(account);
    return false;
}

bool CredentialStore::remove(const std::string& account) {
    auto it = secrets_.find(account);
    // Removing an absent account counts as success and writes nothing.
    if (it == secrets_.end()) return true;
    std::string before = it->second;
    secrets_.erase(it);
    if (flush()) return true;
    secrets_[account] = std::move(before);
    return false;
}

void CredentialStore::load() {
    secrets_.clear();
    const std::string p = storage_.path(file_);
    struct stat st;
    // A file that others can read was not made by us; take it back to the owner alone.
    if (::stat(p.c_str(), &st) == 0 && (st.st_mode & 077) != 0 && ::chmod(p.c_str(), kOwnerOnly) != 0)
        log().warn("credentials: could not restrict the mode of {}", file_);
    auto text = storage_.read(file_);
    if (!text) return;
    // The final false turns parse exceptions off; bad text yields a discarded value, tested next.
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    bool ok = !doc.is_discarded() && doc.is_object();
    // One non-string value rejects the whole file, so the get<std::string> calls below cannot
    // throw on a type mismatch.
    if (ok)
        for (auto& [k, v] : doc.items()) ok = ok && v.is_string();
    if (!ok) {
        // Never log the content: it may hold secrets.
        std::string aside = storage_.moveAside(file_, ".corrupt");
        log().error("credentials: {} is unreadable; moved aside as {}", file_,
                    aside.empty() ? "(move failed)" : aside);
        return;
    }
    for (auto& [k, v] : doc.items()) secrets_[k] = v.get<std::string>();
}

bool CredentialStore::flush() {
    // Starts as an object so that an empty map is written as {} and not null, which load would
    // refuse.
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : secrets_) doc[k] = v;
    std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string err;
    // Created owner-only from the start: the secret never sits in a file others can read.
    if (storage_.replace(file_, text, &err, kOwnerOnly)) return true;
    log().error("credentials: could not write {} ({})", file_, err);
    return false;
}

}  // namespace plat
