#pragma once
// Password hashes: Argon2id through libsodium, salted, in its self-describing text form. Hashing is
// deliberately slow and memory-hungry, so callers run it on the hash worker pool.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace svc {

struct HashCost {
    unsigned long long opslimit = 2;
    size_t memlimitBytes = size_t(19) << 20;
};

// Initialises libsodium; false when it cannot (no usable random source).
bool initCrypto();

// The Argon2id text of `password` with a fresh salt, or nothing when the hash could not be computed.
std::optional<std::string> hashPassword(std::string_view password, const HashCost& cost);

// Whether `password` matches the Argon2id text `hash`.
bool verifyPassword(const std::string& hash, std::string_view password);

// A keyed hash of an account's password under a key made when the process starts: lets a verified
// login be remembered without keeping the password or anything that outlives the process.
class PasswordTag {
  public:
    using Tag = std::array<unsigned char, 32>;
    PasswordTag();
    Tag operator()(std::string_view account, std::string_view password) const;

  private:
    std::array<unsigned char, 32> key_;
};

}  // namespace svc
