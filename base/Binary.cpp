// Binary and its shared buffer: copy on write over a reference-counted byte store, the
// storage growth rule, and the hex dump written by operator<<.
#include "base/Binary.h"

#include "base/ExceptionHandler.h"

#include <cstring>
#include <functional>
#include <iomanip>
#include <ostream>

namespace {

// Storage grows to the requested size plus this slack, rounded down to whole blocks.
constexpr uint64_t reserveSlack = 2048;
constexpr uint64_t reserveBlock = 1024;
constexpr uint32_t hashSeed = 12798;
constexpr uint32_t hashFactor = 33;

// The dump: bytes per row, a "--" line before every this many rows, offset digits.
constexpr uint32_t dumpRowBytes = 16;
constexpr uint32_t dumpRowsPerBlock = 8;
constexpr int dumpOffsetWidth = 6;
constexpr int dumpByteWidth = 2;
constexpr unsigned char asciiMask = 0x7F;
constexpr unsigned char firstPrintable = 32;
constexpr unsigned char deleteChar = 127;

// The buffer shared by every empty value; its own count is never released.
BinaryBuffer* emptyBuffer() {
    // The extra count of 1 belongs to no Binary, so releases by holders never bring it to 0 and
    // delete the buffer. It also means that a holder sees a count of at least 2, so makeUnique
    // copies before a change and the shared empty value stays empty.
    static BinaryBuffer* const shared = [] {
        BinaryBuffer* buffer = new BinaryBuffer();
        buffer->refcount = 1;
        return buffer;
    }();
    return shared;
}

// The top bit is dropped first, so a byte above 127 shows as its lower seven bits: 0xC1 prints as
// A.
char printableOrDot(unsigned char byte) {
    unsigned char c = byte & asciiMask;
    return (c < firstPrintable || c == deleteChar) ? '.' : static_cast<char>(c);
}

// Relies on the fill character '0' and the flags set by operator<<: offset 16 is written as 000016
// and byte 10 as 0a. The width is set for each number because a stream resets it after use.
void dumpRow(std::ostream& out, const unsigned char* data, uint32_t offset, uint32_t length) {
    uint32_t end = offset + dumpRowBytes < length ? offset + dumpRowBytes : length;
    out << std::dec << std::setw(dumpOffsetWidth) << offset << ' ';
    // Runs over a full row even when the data ends earlier; three blanks stand for each missing
    // byte, which keeps the character column aligned.
    for (uint32_t i = offset; i < offset + dumpRowBytes; ++i) {
        if (i < end)
            out << ' ' << std::hex << std::setw(dumpByteWidth) << unsigned(data[i]) << std::dec;
        else
            out << "   ";
    }
    out << "  ";
    for (uint32_t i = offset; i < end; ++i) out << printableOrDot(data[i]);
    out << '\n';
}

// Saves width, fill character and flags of a stream and restores them at scope end.
class StreamStateSaver {
public:
    explicit StreamStateSaver(std::ostream& out)
        : out_(out), width_(out.width()), fill_(out.fill()), flags_(out.flags()) {}
    ~StreamStateSaver() {
        out_.width(width_);
        out_.fill(fill_);
        out_.flags(flags_);
    }
    StreamStateSaver(const StreamStateSaver&) = delete;
    StreamStateSaver& operator=(const StreamStateSaver&) = delete;

private:
    std::ostream& out_;
    std::streamsize width_;
    char fill_;
    std::ios::fmtflags flags_;
};

}  // namespace

// ---- BinaryBuffer -----------------------------------------------------------------------

BinaryBuffer::BinaryBuffer() = default;

// Copies only the bytes in use, so spare capacity is not carried over.
BinaryBuffer::BinaryBuffer(const BinaryBuffer& other) : BinaryBuffer(other.data, other.length) {}

BinaryBuffer::BinaryBuffer(const void* bytes, uint32_t count) {
    if (count == 0) return;
    data = new unsigned char[count];
    std::memcpy(data, bytes, count);
    length = capacity = count;
}

BinaryBuffer::BinaryBuffer(uint32_t count, unsigned char fill) {
    if (count == 0) return;
    data = new unsigned char[count];
    std::memset(data, fill, count);
    length = capacity = count;
}

BinaryBuffer::~BinaryBuffer() {
    delete[] data;
}

void BinaryBuffer::reserve(uint32_t size) {
    if (capacity >= size) return;
    // Size 3000 gives 5048 / 1024 = 4 blocks, so 4096 bytes. Rounding down loses less than one
    // block of the slack, so the result stays above size; the 64-bit sum cannot wrap, and the next
    // line caps it at the largest 32-bit value.
    uint64_t grown = (uint64_t(size) + reserveSlack) / reserveBlock * reserveBlock;
    uint32_t newCapacity = grown > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(grown);
    unsigned char* storage = new unsigned char[newCapacity];
    // An empty buffer may have null data, which must not reach memcpy.
    if (length > 0) std::memcpy(storage, data, length);
    delete[] data;
    data = storage;
    capacity = newCapacity;
}

void BinaryBuffer::append(const void* bytes, uint32_t count) {
    if (count == 0) return;
    // Bytes taken from this buffer's own storage must be found again after reserve
    // replaced the storage.
    const unsigned char* source = static_cast<const unsigned char*>(bytes);
    // std::less orders unrelated pointers reliably, which the built-in comparison does not
    // promise.
    const bool own = data != nullptr && std::less_equal<const unsigned char*>()(data, source) &&
                     std::less<const unsigned char*>()(source, data + capacity);
    const size_t offset = own ? static_cast<size_t>(source - data) : 0;
    reserve(length + count);
    if (own) source = data + offset;
    // memmove, because a source inside this storage may overlap the target.
    std::memmove(data + length, source, count);
    length += count;
}

void BinaryBuffer::setLength(uint32_t newLength) {
    reserve(newLength);
    length = newLength;
}

void BinaryBuffer::setLength(uint32_t newLength, unsigned char fill) {
    // Taken before the call below overwrites length; only the bytes from here on are filled, and
    // shrinking fills nothing.
    uint32_t oldLength = length;
    setLength(newLength);
    if (newLength > oldLength) std::memset(data + oldLength, fill, newLength - oldLength);
}

uint32_t BinaryBuffer::hash() const {
    uint32_t h = hashSeed;
    // Going through signed char makes the result independent of whether plain char is signed. A
    // single byte 0xFF counts as -1: 12798 * 33 - 1 = 422333.
    for (uint32_t i = 0; i < length; ++i)
        h = h * hashFactor + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data[i])));
    return h;
}

// ---- Binary -----------------------------------------------------------------------------

Binary::Binary(BinaryBuffer* buffer) : buffer_(buffer) {
    // The other constructors all delegate to this one, so a new buffer goes from count 0 to 1 here
    // and nowhere else.
    ++buffer_->refcount;
}

Binary::Binary() : Binary(emptyBuffer()) {}

// Takes a buffer of its own even for capacity 0, since reserving in the shared empty buffer would
// affect its other holders.
Binary::Binary(uint32_t capacity) : Binary(new BinaryBuffer()) {
    buffer_->reserve(capacity);
}

Binary::Binary(const void* bytes, uint32_t length)
    : Binary(length == 0 ? emptyBuffer() : new BinaryBuffer(bytes, length)) {}

Binary::Binary(uint32_t length, unsigned char fill)
    : Binary(length == 0 ? emptyBuffer() : new BinaryBuffer(length, fill)) {}

Binary::Binary(const Binary& other) : Binary(other.buffer_) {}

Binary& Binary::operator=(const Binary& other) {
    // Also covers self-assignment, where nothing needs to change.
    if (buffer_ != other.buffer_) {
        BinaryBuffer* incoming = other.buffer_;
        ++incoming->refcount;
        release();
        buffer_ = incoming;
    }
    return *this;
}

Binary::~Binary() {
    release();
}

// May leave buffer_ pointing to a deleted buffer, so a caller that lives on must set it anew at
// once.
void Binary::release() {
    if (--buffer_->refcount == 0) delete buffer_;
}

void Binary::share(BinaryBuffer* buffer) {
    ++buffer->refcount;
    release();
    buffer_ = buffer;
}

void Binary::makeUnique() {
    if (buffer_->refcount <= 1) return;
    BinaryBuffer* copy = new BinaryBuffer(*buffer_);
    // The count was at least 2, so another holder remains and the old buffer need not be deleted
    // here.
    --buffer_->refcount;
    buffer_ = copy;
    buffer_->refcount = 1;
}

void Binary::reserve(uint32_t size) {
    // Enough capacity returns before makeUnique, so the buffer may still be shared afterwards.
    if (capacity() >= size) return;
    makeUnique();
    buffer_->reserve(size);
}

void Binary::append(const void* bytes, uint32_t count) {
    if (count == 0) return;
    // If bytes points into the shared buffer it stays valid, because the other holder keeps that
    // buffer alive after the copy.
    makeUnique();
    buffer_->append(bytes, count);
}

void Binary::setLength(uint32_t length) {
    // An unchanged length must not cost a private copy, so this comes before makeUnique.
    if (length == this->length()) return;
    if (length == 0) {
        // Gives up this value's reserved storage too; capacity() is then that of the empty buffer.
        share(emptyBuffer());
        return;
    }
    makeUnique();
    buffer_->setLength(length);
}

void Binary::setLength(uint32_t length, unsigned char fill) {
    if (length == this->length()) return;
    if (length == 0) {
        share(emptyBuffer());
        return;
    }
    makeUnique();
    buffer_->setLength(length, fill);
}

void Binary::checkIndex(uint32_t index) const {
    if (index < buffer_->length) return;
    ExceptionHandler::instance().add(FATAL, 11002) << index << "Binary";
    ExceptionHandler::printAndAbort();
}

unsigned char Binary::operator[](uint32_t index) const {
    checkIndex(index);
    return buffer_->data[index];
}

unsigned char& Binary::operator[](uint32_t index) {
    checkIndex(index);
    // Happens even if the caller only reads, as a returned reference may be written through. It
    // must precede taking the reference, which would otherwise point into the shared bytes.
    makeUnique();
    return buffer_->data[index];
}

bool Binary::operator==(const Binary& other) const {
    if (buffer_ == other.buffer_) return true;
    if (length() != other.length()) return false;
    // Empty values may have null data, so memcmp is skipped for them.
    return length() == 0 || std::memcmp(data(), other.data(), length()) == 0;
}

Binary operator+(const Binary& first, const Binary& second) {
    // The result shares first's buffer, without copying bytes.
    if (second.empty()) return first;
    // Reserves the whole size but starts with length 0, so neither append has to replace the
    // storage.
    Binary joined(first.length() + second.length());
    joined.append(first.data(), first.length());
    joined.append(second.data(), second.length());
    return joined;
}

std::ostream& operator<<(std::ostream& out, const Binary& value) {
    // Must be constructed before the changes below, to capture the caller's settings; its
    // destructor restores them on return.
    StreamStateSaver saved(out);
    // A width left pending by the caller would otherwise pad the header text.
    out.width(0);
    out.flags(std::ios::dec | std::ios::right);
    out.fill('0');
    out << "Binary dump, total length = " << value.length() << '\n';
    for (uint32_t offset = 0; offset < value.length(); offset += dumpRowBytes) {
        // True at offsets 0, 128, 256 and so on: 128 / 16 is row 8, and 8 % 8 is 0.
        if (offset / dumpRowBytes % dumpRowsPerBlock == 0) out << "--\n";
        dumpRow(out, value.data(), offset, value.length());
    }
    out << '\n';
    return out;
}
