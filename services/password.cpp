/*
 * Wraps libsodium for storing and checking passwords, and for tagging a name and password pair
 * with a keyed hash. initCrypto() must succeed before anything else here is used. The stored text
 * carries its own salt and cost, so verifying needs no HashCost.
 */
#include "services/password.h"

#include <sodium.h>

namespace svc {

bool initCrypto() {
    // sodium_init() returns 1 when it was already initialised, so calling this twice is fine.
    return sodium_init() >= 0;
}

std::optional<std::string> hashPassword(std::string_view password, const HashCost& cost) {
    char out[crypto_pwhash_STRBYTES];
    // Fails mostly when the memory asked for by memlimitBytes cannot be had.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.opslimit, cost.memlimitBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    // Text this long cannot come from hashPassword(), whose result with its terminator fits
    // crypto_pwhash_STRBYTES.
    if (hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

PasswordTag::PasswordTag() {
    // Each PasswordTag draws its own key, so tags from two objects cannot be compared.
    randombytes_buf(key_.data(), key_.size());
}

PasswordTag::Tag PasswordTag::operator()(std::string_view account, std::string_view password) const {
    Tag out;
    crypto_generichash_state st;
    crypto_generichash_init(&st, key_.data(), key_.size(), out.size());
    // The length first, so that the split between name and password is part of what is hashed.
    const uint64_t n = account.size();
    // Without it "ab" with "c" and "a" with "bc" would feed in the same bytes and share a tag.
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(&n), sizeof n);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(account.data()), account.size());
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(password.data()), password.size());
    crypto_generichash_final(&st, out.data(), out.size());
    return out;
}

}  // namespace svc
