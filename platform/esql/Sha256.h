// SHA-256 and the password-based key derivation built on it (HMAC-SHA-256, PBKDF2), used to
// keep the users' passwords in the database file as salted hashes only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace esql {

constexpr size_t kSha256Size = 32;
using Sha256Digest = std::array<uint8_t, kSha256Size>;

// Incremental SHA-256 (FIPS 180-4).
class Sha256 {
public:
    Sha256();
    void update(const void* data, size_t size);
    Sha256Digest finish();

private:
    static constexpr size_t kBlockSize = 64;
    void compress(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, kBlockSize> buffer_;
    size_t buffered_ = 0;
    uint64_t totalBytes_ = 0;
};

// PBKDF2 with HMAC-SHA-256: one 32-byte key of `password` and `salt` after `iterations` rounds.
Sha256Digest pbkdf2Sha256(const std::string& password, const std::string& salt,
                          uint32_t iterations);

}  // namespace esql
