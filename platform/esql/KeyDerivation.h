// The key derivation that keeps passwords in a database file as salted hashes only: PBKDF2
// with HMAC-SHA-256, from OpenSSL's libcrypto. A process derives a key for one password,
// salt and round count once: the keys it derived, or stored with a new credential, are kept
// for the life of the process, so that a reconnect with the same password derives nothing.
// The cache holds no password: an entry is found by a keyed hash of the password under a
// random key of the process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace esql {

constexpr size_t kDerivedKeySize = 32;
using DerivedKey = std::array<uint8_t, kDerivedKeySize>;

// The key of password and salt after rounds rounds (at least 1). False when libcrypto fails.
bool deriveKey(const std::string& password, const std::string& salt, uint32_t rounds, DerivedKey& key);

// The key as deriveKey gives it, taken from the process's cache when it holds it, else
// derived and kept there. False when libcrypto fails.
bool cachedKey(const std::string& password, const std::string& salt, uint32_t rounds, DerivedKey& key);

// The keys this process derived so far (a key taken from the cache is not derived).
uint64_t derivedKeyCount();
// Forgets every kept key.
void forgetDerivedKeys();

}  // namespace esql
