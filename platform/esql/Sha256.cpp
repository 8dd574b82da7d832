// SHA-256 after FIPS 180-4, HMAC after RFC 2104 and PBKDF2 after RFC 8018, for password hashes.
#include "platform/esql/Sha256.h"

#include <algorithm>
#include <cstring>

namespace esql {
namespace {

// Computes SHA-256 and, on top of it, HMAC and PBKDF2. pbkdf2Sha256 builds one Hmac from the
// password and chains its signatures; each signature runs two Sha256 objects, one for the inner
// and one for the outer hash. Sha256::update gathers bytes into 64-byte blocks for compress, and
// finish pads the message and reads out the state. As finish does not reset that state, a Sha256
// object serves one message only.
constexpr std::array<uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr size_t kScheduleLength = 64;
constexpr size_t kLengthFieldSize = 8;
constexpr uint8_t kPaddingStart = 0x80;
constexpr uint8_t kInnerPad = 0x36;
constexpr uint8_t kOuterPad = 0x5c;
// Has to equal Sha256::kBlockSize, which is private to that class.
constexpr size_t kHmacBlockSize = 64;
constexpr int kBitsPerByte = 8;

// bits must lie between 1 and 31, since a shift by 32 is undefined for a 32-bit value.
uint32_t rotateRight(uint32_t value, int bits) { return (value >> bits) | (value << (32 - bits)); }

// Assembling the word from bytes gives the same value on any host byte order; the casts come first
// so that no shift overflows a signed int.
uint32_t readBigEndian(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

// HMAC-SHA-256 with the inner and outer key pads worked out once, for many signatures.
class Hmac {
public:
    // A key over 64 bytes is replaced by its 32-byte hash; a shorter one is filled up with the
    // zeros that block starts with.
    explicit Hmac(const std::string& key) {
        std::array<uint8_t, kHmacBlockSize> block{};
        if (key.size() > kHmacBlockSize) {
            Sha256 digest;
            digest.update(key.data(), key.size());
            Sha256Digest hashed = digest.finish();
            std::memcpy(block.data(), hashed.data(), hashed.size());
        } else {
            std::memcpy(block.data(), key.data(), key.size());
        }
        for (size_t i = 0; i < kHmacBlockSize; ++i) {
            inner_[i] = block[i] ^ kInnerPad;
            outer_[i] = block[i] ^ kOuterPad;
        }
    }
    // The pads are only read, so one object can sign any number of messages.
    Sha256Digest sign(const void* data, size_t size) const {
        Sha256 inner;
        inner.update(inner_.data(), inner_.size());
        inner.update(data, size);
        Sha256Digest innerDigest = inner.finish();
        Sha256 outer;
        outer.update(outer_.data(), outer_.size());
        outer.update(innerDigest.data(), innerDigest.size());
        return outer.finish();
    }

private:
    std::array<uint8_t, kHmacBlockSize> inner_{};
    std::array<uint8_t, kHmacBlockSize> outer_{};
};

}  // namespace

Sha256::Sha256() : state_(kInitialState), buffer_{} {}

void Sha256::update(const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    totalBytes_ += size;
    // Between calls buffered_ stays below 64. With an empty buffer, 100 bytes make one full block,
    // which is compressed, and leave 36 waiting.
    while (size > 0) {
        size_t take = std::min(size, kBlockSize - buffered_);
        std::memcpy(buffer_.data() + buffered_, bytes, take);
        buffered_ += take;
        bytes += take;
        size -= take;
        if (buffered_ == kBlockSize) {
            compress(buffer_.data());
            buffered_ = 0;
        }
    }
}

Sha256Digest Sha256::finish() {
    // Taken before any padding, because the update calls below also raise totalBytes_.
    uint64_t bitLength = totalBytes_ * kBitsPerByte;
    uint8_t padding = kPaddingStart;
    update(&padding, 1);
    // Zeros run until 8 bytes of a block are left. A 3-byte message needs 52 of them; a 60-byte
    // one needs 3 to complete its block and 56 more in the next.
    uint8_t zero = 0;
    while (buffered_ != kBlockSize - kLengthFieldSize) update(&zero, 1);
    uint8_t lengthField[kLengthFieldSize];
    for (size_t i = 0; i < kLengthFieldSize; ++i)
        lengthField[i] = uint8_t(bitLength >> (kBitsPerByte * (kLengthFieldSize - 1 - i)));
    // These 8 bytes fill the block exactly, so update compresses it and state_ is final before it
    // is read.
    update(lengthField, kLengthFieldSize);
    Sha256Digest digest;
    for (size_t i = 0; i < state_.size(); ++i) {
        digest[4 * i] = uint8_t(state_[i] >> 24);
        digest[4 * i + 1] = uint8_t(state_[i] >> 16);
        digest[4 * i + 2] = uint8_t(state_[i] >> 8);
        digest[4 * i + 3] = uint8_t(state_[i]);
    }
    return digest;
}

// Reads exactly 64 bytes from block and folds them into state_.
void Sha256::compress(const uint8_t* block) {
    uint32_t w[kScheduleLength];
    for (size_t i = 0; i < 16; ++i) w[i] = readBigEndian(block + 4 * i);
    for (size_t i = 16; i < kScheduleLength; ++i) {
        uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (size_t i = 0; i < kScheduleLength; ++i) {
        uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        uint32_t choice = (e & f) ^ (~e & g);
        // The sums are meant to wrap modulo 2^32, which unsigned arithmetic guarantees.
        uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
        uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = s0 + majority;
        // The order matters: each variable takes its neighbour's old value before that neighbour
        // is overwritten, and e needs the old d.
        h = g; g = f; f = e; e = d + t1;
        d = c; c = b; b = a; a = t1 + t2;
    }
    // Adding to the earlier state, not replacing it, makes the result depend on all blocks so far.
    state_[0] += a; state_[1] += b; state_[2] += c; state_[3] += d;
    state_[4] += e; state_[5] += f; state_[6] += g; state_[7] += h;
}

Sha256Digest pbkdf2Sha256(const std::string& password, const std::string& salt,
                          uint32_t iterations) {
    // The pads depend on the password alone, so they are prepared once for all rounds.
    Hmac hmac(password);
    // One output block is enough for a 32-byte key: block index 1, big-endian.
    std::string first = salt + std::string("\0\0\0\1", 4);
    Sha256Digest u = hmac.sign(first.data(), first.size());
    Sha256Digest key = u;
    // Starts at 1 because the signature above is already the first round; 3 iterations run this
    // loop twice.
    for (uint32_t round = 1; round < iterations; ++round) {
        u = hmac.sign(u.data(), u.size());
        // Each round's signature is folded into the key, while u alone feeds the next round.
        for (size_t i = 0; i < key.size(); ++i) key[i] ^= u[i];
    }
    return key;
}

}  // namespace esql
