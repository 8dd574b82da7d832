// PBKDF2 with HMAC-SHA-256 through libcrypto, and the process's cache of derived keys.
#include "platform/esql/KeyDerivation.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <map>
#include <mutex>

namespace esql {
namespace {

// Derives password keys with libcrypto and keeps them in one process-wide map. cachedKey turns
// password, salt and rounds into a keyed tag, looks the tag up, and on a miss calls deriveKey and
// stores the result. One mutex guards the map, the tag key and the derivation count; it is not
// held while a key is being derived.
constexpr size_t kTagKeySize = 32;

struct Cache {
    std::mutex mutex;
    // The random key of the entries' tags, drawn on first use.
    std::string tagKey;
    std::map<std::string, DerivedKey> keys;
    uint64_t derivations = 0;
};

// A function-local static is built on the first call, and the language makes that safe when
// several threads call at once.
Cache& cache() {
    static Cache instance;
    return instance;
}

bool drawTagKey(std::string& tagKey) {
    tagKey.assign(kTagKeySize, '\0');
    size_t filled = 0;
    while (filled < kTagKeySize) {
        // getrandom may give fewer bytes than asked, so the next call goes on behind those already
        // filled: after 20 bytes it asks for 12.
        const ssize_t got = getrandom(&tagKey[filled], kTagKeySize - filled, 0);
        if (got <= 0) return false;
        filled += size_t(got);
    }
    return true;
}

// The entry's tag: HMAC-SHA-256 under the tag key of the rounds, the salt's length, the salt
// and the password, so that no two (password, salt, rounds) share a tag.
bool tagOf(const std::string& tagKey, const std::string& password, const std::string& salt, uint32_t rounds,
           std::string& tag) {
    // The salt's length marks where the password begins. Salt "ab" with password "c" gives
    // "1000:2:abc", while salt "a" with password "bc" gives "1000:1:abc".
    std::string message = std::to_string(rounds) + ":" + std::to_string(salt.size()) + ":" + salt + password;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const bool made = HMAC(EVP_sha256(), tagKey.data(), int(tagKey.size()),
                           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
                           &size) != nullptr;
    // The message contains the password, so it is overwritten before its memory is released;
    // volatile keeps the compiler from dropping these writes.
    volatile char* bytes = &message[0];
    for (size_t i = 0; i < message.size(); ++i) bytes[i] = '\0';
    if (made) tag.assign(reinterpret_cast<const char*>(digest), size);
    return made;
}

}  // namespace

bool deriveKey(const std::string& password, const std::string& salt, uint32_t rounds, DerivedKey& key) {
    // libcrypto takes the round count as an int, so a count above INT32_MAX would not survive the
    // conversion.
    if (rounds == 0 || rounds > uint32_t(INT32_MAX)) return false;
    const bool derived = PKCS5_PBKDF2_HMAC(password.data(), int(password.size()),
                                           reinterpret_cast<const unsigned char*>(salt.data()), int(salt.size()),
                                           int(rounds), EVP_sha256(), int(key.size()), key.data()) == 1;
    if (derived) {
        std::lock_guard<std::mutex> hold(cache().mutex);
        ++cache().derivations;
    }
    return derived;
}

bool cachedKey(const std::string& password, const std::string& salt, uint32_t rounds, DerivedKey& key) {
    Cache& kept = cache();
    std::string tag;
    {
        std::lock_guard<std::mutex> hold(kept.mutex);
        if (kept.tagKey.empty() && !drawTagKey(kept.tagKey)) return false;
        if (!tagOf(kept.tagKey, password, salt, rounds, tag)) return false;
        const auto found = kept.keys.find(tag);
        if (found != kept.keys.end()) {
            key = found->second;
            return true;
        }
    }
    // The lock must be released by now: deriveKey takes the same non-recursive mutex. Two threads
    // that miss together both derive the key and store equal values, and both derivations are
    // counted.
    if (!deriveKey(password, salt, rounds, key)) return false;
    std::lock_guard<std::mutex> hold(kept.mutex);
    kept.keys[tag] = key;
    return true;
}

uint64_t derivedKeyCount() {
    std::lock_guard<std::mutex> hold(cache().mutex);
    return cache().derivations;
}

// The tag key and the derivation count stay, so a later cachedKey call derives again and raises
// the count further.
void forgetDerivedKeys() {
    std::lock_guard<std::mutex> hold(cache().mutex);
    cache().keys.clear();
}

}  // namespace esql
