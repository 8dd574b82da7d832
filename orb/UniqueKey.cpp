// UniqueKey: construction, copying and comparison of owned key bytes.
#include "orb/UniqueKey.h"

#include <cstring>

UniqueKey::UniqueKey(const void* bytes, uint32_t length) {
    copyFrom(bytes, length);
}

UniqueKey::UniqueKey(const UniqueKey& other) {
    copyFrom(other.bytes_, other.length_);
}

UniqueKey& UniqueKey::operator=(const UniqueKey& other) {
    if (this == &other) return *this;
    delete[] bytes_;
    // Emptied before the copy because copyFrom leaves both fields alone for length 0, and a
    // throwing new must not leave a freed pointer to the destructor.
    bytes_ = nullptr;
    length_ = 0;
    copyFrom(other.bytes_, other.length_);
    return *this;
}

UniqueKey::~UniqueKey() {
    delete[] bytes_;
}

bool UniqueKey::operator==(const UniqueKey& other) const {
    // Empty keys hold null, so memcmp is skipped for them.
    return length_ == other.length_ && (length_ == 0 || std::memcmp(bytes_, other.bytes_, length_) == 0);
}

// Overwrites bytes_ without freeing it, so callers must come with an empty key.
void UniqueKey::copyFrom(const void* bytes, uint32_t length) {
    if (length == 0) return;
    bytes_ = new unsigned char[length];
    std::memcpy(bytes_, bytes, length);
    length_ = length;
}
