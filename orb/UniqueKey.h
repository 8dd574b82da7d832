// UniqueKey: an owned copy of a short byte string that names one object uniquely.
//
// Object identifiers give their 12-byte key (sequence, host id and time stamp, each
// big-endian) as a UniqueKey; the file store derives an object's on-disk name from it.
#pragma once

#include <cstdint>

class UniqueKey {
public:
    // A copy of `length` bytes at `bytes` (may be null when length is 0).
    UniqueKey(const void* bytes, uint32_t length);
    UniqueKey(const UniqueKey& other);
    // Frees its own bytes and takes a copy of the other's; assignment to itself changes
    // nothing.
    UniqueKey& operator=(const UniqueKey& other);
    ~UniqueKey();

    const unsigned char* bytes() const { return bytes_; }
    uint32_t length() const { return length_; }

    // Byte-wise equality of length and contents.
    bool operator==(const UniqueKey& other) const;
    bool operator!=(const UniqueKey& other) const { return !(*this == other); }

private:
    void copyFrom(const void* bytes, uint32_t length);

    unsigned char* bytes_ = nullptr;  // owned, `length_` bytes, or null when empty
    uint32_t length_ = 0;
};
