// Binary: the value type for uninterpreted bytes (binary column data, dump-file fields).
// Like String it is one pointer to a shared, reference-counted buffer that is copied only
// when a holder is about to change it; all empty values made without a capacity share one
// process-wide buffer. Writing a Binary to an output stream gives a hex dump.
#pragma once

#include <cstdint>
#include <iosfwd>

// The shared storage of one or more Binary values. A buffer made by Binary starts with
// count 0 and is counted once by every Binary that points to it.
class BinaryBuffer {
public:
    BinaryBuffer();
    // The other's bytes in new storage; the count starts at 0.
    BinaryBuffer(const BinaryBuffer& other);
    BinaryBuffer(const void* bytes, uint32_t length);
    BinaryBuffer(uint32_t length, unsigned char fill);
    BinaryBuffer& operator=(const BinaryBuffer&) = delete;
    ~BinaryBuffer();

    // Makes room for `size` bytes; storage grows to size + 2048 rounded down to 1024.
    void reserve(uint32_t size);
    // The bytes may lie inside this buffer's own storage.
    void append(const void* bytes, uint32_t count);
    // Bytes added at the end keep whatever the storage held.
    void setLength(uint32_t length);
    void setLength(uint32_t length, unsigned char fill);
    // 12798, then hash * 33 + byte for every byte taken as a signed character (32-bit).
    uint32_t hash() const;

    uint32_t refcount = 0;
    uint32_t length = 0;
    uint32_t capacity = 0;
    unsigned char* data = nullptr;  // owned, `capacity` bytes, or null
};

class Binary {
public:
    // The shared empty value.
    Binary();
    // A new empty value with at least `capacity` bytes reserved.
    explicit Binary(uint32_t capacity);
    // A copy of `length` bytes (the shared empty value when length is 0).
    Binary(const void* bytes, uint32_t length);
    // `length` copies of `fill` (the shared empty value when length is 0).
    Binary(uint32_t length, unsigned char fill);
    Binary(const Binary& other);
    Binary& operator=(const Binary& other);
    ~Binary();

    uint32_t length() const { return buffer_->length; }
    bool empty() const { return buffer_->length == 0; }
    uint32_t capacity() const { return buffer_->capacity; }
    // The bytes in use (null for a value without storage). Valid until the next change.
    const unsigned char* data() const { return buffer_->data; }

    // When the buffer is shared, this value takes a private copy of it.
    void makeUnique();
    void reserve(uint32_t size);
    // The bytes may lie inside this value's own storage (b.append(b.data(), b.length())).
    void append(const void* bytes, uint32_t count);
    // Length 0 shares the empty buffer; a new tail keeps whatever the storage held.
    void setLength(uint32_t length);
    void setLength(uint32_t length, unsigned char fill);

    // Byte access; an index at or beyond the length is a fatal programming error
    // (FATAL 11002 with the index and "Binary": the error stack is printed, then abort).
    unsigned char operator[](uint32_t index) const;
    unsigned char& operator[](uint32_t index);

    uint32_t hash() const { return buffer_->hash(); }
    // Same bytes (two values sharing one buffer are equal at once).
    bool operator==(const Binary& other) const;
    bool operator!=(const Binary& other) const { return !(*this == other); }

    // Whether two values share one buffer (copy on write is observable in tests).
    bool sharesBufferWith(const Binary& other) const { return buffer_ == other.buffer_; }

private:
    explicit Binary(BinaryBuffer* buffer);
    void checkIndex(uint32_t index) const;
    void release();
    void share(BinaryBuffer* buffer);

    BinaryBuffer* buffer_;
};

// The bytes of `first` followed by those of `second`.
Binary operator+(const Binary& first, const Binary& second);

// The hex dump: a header line with the length, rows of 16 bytes (offset, hex, printable
// characters) with a "--" line before every eighth row, and one empty line at the end.
// The stream's width, fill character and flags are restored afterwards.
std::ostream& operator<<(std::ostream& out, const Binary& value);
