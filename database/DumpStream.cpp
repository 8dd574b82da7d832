// DumpStream: libtirpc's record stream over a file descriptor, the value codings of dump
// fields, and the rule that tells a normal end of file from a file cut off inside a record.
//
// The record stream asks the read callback for bytes whenever its receive buffer runs dry.
// The callback watches the record marking of every byte it delivers (a small tracker of the
// fragment headers and data), so that when the file ends it knows whether the bytes so far
// end exactly with a record's last fragment: only then is the end of file normal.
#include "database/DumpStream.h"

#include "base/Binary.h"
#include "base/ExceptionHandler.h"
#include "base/FileForReading.h"
#include "base/FileOps.h"
#include "base/IdText.h"
#include "base/PathName.h"
#include "base/String.h"
#include "message/Messages110.h"
#include "orb/OBID.h"

#include <fcntl.h>
#include <rpc/xdr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// The top bit of a fragment header marks the record's last fragment; the rest is its length.
constexpr std::uint32_t kLastFragment = 0x80000000u;
constexpr unsigned kHeaderSize = 4;
constexpr unsigned kBitsPerByte = 8;
// Opaque data is read in pieces of this size (a multiple of 4, so that only the last piece
// carries padding) and storage grows as they arrive.
constexpr std::uint32_t kPieceSize = DumpStream::kBufferSize;
// The class names kept.
constexpr std::size_t kKeptClassNames = 8;

// Follows the record marking of the bytes read from the file.
class RecordBoundary {
public:
    void reset() { *this = RecordBoundary(); }

    void pass(const unsigned char* bytes, std::size_t count) {
        while (count > 0) {
            if (dataLeft_ > 0) {
                std::size_t taken = std::min<std::size_t>(dataLeft_, count);
                dataLeft_ -= static_cast<std::uint32_t>(taken);
                bytes += taken;
                count -= taken;
                continue;
            }
            header_ = (header_ << kBitsPerByte) | *bytes++;
            --count;
            if (++headerBytes_ < kHeaderSize) continue;
            lastFragment_ = (header_ & kLastFragment) != 0;
            dataLeft_ = header_ & ~kLastFragment;
            header_ = 0;
            headerBytes_ = 0;
        }
    }

    // True when the bytes so far end with the last fragment of a record (or there were none).
    bool atBoundary() const { return headerBytes_ == 0 && dataLeft_ == 0 && lastFragment_; }

private:
    unsigned headerBytes_ = 0;
    std::uint32_t header_ = 0;
    std::uint32_t dataLeft_ = 0;
    bool lastFragment_ = true;
};

// A file written as the runtime's file streams create one: the umask decides its mode.
constexpr mode_t kDumpFileMode = 0666;
// Bytes read from the file at once, ahead of what the record stream asks for.
constexpr std::size_t kReadAhead = 65536;

// The dump file under the record stream: a descriptor with the states of a file stream of the
// runtime (good, end of file, failed, bad), read ahead in blocks. A file to read is opened as
// base/FileForReading.h opens it: only a regular file, and no open waits.
class DumpStreamFile {
public:
    DumpStreamFile() = default;
    DumpStreamFile(const DumpStreamFile&) = delete;
    DumpStreamFile& operator=(const DumpStreamFile&) = delete;
    ~DumpStreamFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }

    // Opens path to read (reading) or to write, created or emptied (appended to with append);
    // a file already open, or an open that fails, leaves the stream failed, any other open
    // clears the state. errno tells why an open failed.
    void open(const char* path, bool reading, bool append) {
        if (descriptor_ >= 0) {
            setstate(std::ios_base::failbit);
            return;
        }
        if (reading) {
            FileForReading file(path);
            descriptor_ = file.release();
        } else {
            const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
            descriptor_ = ::open(path, flags, kDumpFileMode);
        }
        begin_ = end_ = 0;
        if (descriptor_ < 0) {
            setstate(std::ios_base::failbit);
            return;
        }
        state_ = std::ios_base::goodbit;
    }

    // Closing a file that is not open, or a close that fails, leaves the stream failed.
    void close() {
        if (descriptor_ < 0) {
            setstate(std::ios_base::failbit);
            return;
        }
        const int closed = ::close(descriptor_);
        descriptor_ = -1;
        begin_ = end_ = 0;
        if (closed != 0) setstate(std::ios_base::failbit);
    }

    bool isOpen() const { return descriptor_ >= 0; }

    // Reads length bytes into bytes unless the file ends first (end of file and failed) or a
    // read fails (bad, errno kept); answers how many were delivered.
    std::size_t read(char* bytes, std::size_t length) {
        std::size_t delivered = 0;
        while (delivered < length) {
            if (begin_ == end_ && !fill()) break;
            const std::size_t piece = std::min(length - delivered, end_ - begin_);
            std::memcpy(bytes + delivered, buffer_.data() + begin_, piece);
            begin_ += piece;
            delivered += piece;
        }
        return delivered;
    }

    // Writes all length bytes; a failed write leaves the stream bad.
    bool write(const char* bytes, std::size_t length) {
        if (descriptor_ < 0 || !writeAllBytes(descriptor_, bytes, length)) {
            setstate(std::ios_base::badbit);
            return false;
        }
        return true;
    }

    std::ios_base::iostate rdstate() const { return state_; }
    void setstate(std::ios_base::iostate state) { state_ |= state; }
    void clear(std::ios_base::iostate state = std::ios_base::goodbit) { state_ = state; }
    bool good() const { return state_ == std::ios_base::goodbit; }
    bool eof() const { return (state_ & std::ios_base::eofbit) != 0; }
    bool fail() const { return (state_ & (std::ios_base::failbit | std::ios_base::badbit)) != 0; }
    bool bad() const { return (state_ & std::ios_base::badbit) != 0; }

private:
    // Reads the next block into the buffer: false at the end of the file (end of file and
    // failed) or after a failed read (bad).
    bool fill() {
        if (descriptor_ < 0) {
            setstate(std::ios_base::failbit);
            return false;
        }
        buffer_.resize(kReadAhead);
        ssize_t got = 0;
        do {
            got = ::read(descriptor_, buffer_.data(), buffer_.size());
        } while (got < 0 && errno == EINTR);
        begin_ = 0;
        end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        if (got > 0) return true;
        setstate(got == 0 ? std::ios_base::eofbit | std::ios_base::failbit : std::ios_base::badbit);
        return false;
    }

    int descriptor_ = -1;
    std::ios_base::iostate state_ = std::ios_base::goodbit;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace

struct DumpStream::Impl {
    Impl() { makeRecordStream(XDR_DECODE); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { releaseRecordStream(); }

    void makeRecordStream(xdr_op direction);
    void releaseRecordStream();

    static int readFromFile(void* handle, void* buffer, int length);
    static int writeToFile(void* handle, void* buffer, int length);

    DumpStreamFile file;
    XDR xdr;
    bool live = false;      // the record stream exists
    bool decoding = false;  // open for reading
    bool cutOff = false;    // the file ended inside a record
    RecordBoundary boundary;
    // The bytes of the field being read, kept across fields so that a row costs no
    // allocation for them; it holds no more than the longest field read.
    std::vector<char> field;
    // The class names of the identifiers read last, shared by the identifiers of the same
    // class instead of being made again for every one; replaced in turn.
    std::array<String, kKeptClassNames> classNames;
    std::size_t nextClassName = 0;

    // The class name of the `length` characters at `chars` (no zero among them).
    const String& className(const char* chars, std::uint32_t length) {
        for (const String& name : classNames) {
            if (name.length() == length && std::memcmp(name.chars(), chars, length) == 0) return name;
        }
        String& made = classNames[nextClassName];
        nextClassName = (nextClassName + 1) % kKeptClassNames;
        made = String(chars, length);
        return made;
    }
};

void DumpStream::Impl::makeRecordStream(xdr_op direction) {
    releaseRecordStream();
    std::memset(&xdr, 0, sizeof xdr);
    xdrrec_create(&xdr, kBufferSize, kBufferSize, this, &Impl::readFromFile, &Impl::writeToFile);
    // libtirpc leaves the handle without operations when it has no memory for the buffers.
    live = xdr.x_ops != nullptr;
    if (live) xdr.x_op = direction;
    boundary.reset();
    cutOff = false;
}

void DumpStream::Impl::releaseRecordStream() {
    if (live) xdr_destroy(&xdr);
    live = false;
}

int DumpStream::Impl::readFromFile(void* handle, void* buffer, int length) {
    Impl& stream = *static_cast<Impl*>(handle);
    DumpStreamFile& file = stream.file;
    const std::size_t delivered = file.read(static_cast<char*>(buffer), static_cast<std::size_t>(length));
    // The last short block of the file is accepted.
    if (delivered > 0 && file.eof() && !file.bad()) file.clear();
    if (file.fail()) {
        if (file.eof() && !file.bad() && !stream.boundary.atBoundary()) {
            // Cut off inside a record: a failure, not the end of the table.
            file.clear(std::ios_base::failbit);
            stream.cutOff = true;
        }
        return -1;
    }
    stream.boundary.pass(static_cast<const unsigned char*>(buffer), delivered);
    return static_cast<int>(delivered);
}

int DumpStream::Impl::writeToFile(void* handle, void* buffer, int length) {
    DumpStreamFile& file = static_cast<Impl*>(handle)->file;
    return file.write(static_cast<const char*>(buffer), static_cast<std::size_t>(length)) ? length : -1;
}

namespace {

// Reads `count` opaque bytes with their padding into bytes, piece by piece.
bool readOpaque(XDR& xdr, std::uint32_t count, std::vector<char>& bytes) {
    bytes.clear();
    std::uint32_t remaining = count;
    while (remaining > 0) {
        std::uint32_t piece = std::min(remaining, kPieceSize);
        std::size_t at = bytes.size();
        bytes.resize(at + piece);
        if (!xdr_opaque(&xdr, bytes.data() + at, piece)) return false;
        remaining -= piece;
    }
    return true;
}

// The identifier text code of base/IdText.h read the way decodeIdText reads it, for the one
// text an identifier is written as: the one-character prefix of 20 bytes and the seven groups
// of four alphabet characters (below 128) that follow it. False for any other text, which
// decodeIdText then reads.
constexpr int kIdGroups = (kIdentifierBytes + 2) / 3;

struct IdDigits {
    // -1 for a character outside the alphabet and for every one from 128 on.
    signed char value[256];
    IdDigits() {
        for (signed char& v : value) v = -1;
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kIdAlphabet[i])] = static_cast<signed char>(i);
    }
};

const IdDigits idDigits;

bool decodeIdentifierText(const char* text, unsigned char* bytes) {
    if (text[0] != kIdAlphabet[kIdentifierBytes]) return false;
    const auto* in = reinterpret_cast<const unsigned char*>(text + 1);
    // Three bytes for every group, the last one padded: nothing is written unless every
    // character is of the alphabet.
    unsigned char decoded[kIdGroups * 3];
    for (int g = 0; g < kIdGroups; ++g, in += 4) {
        // A zero ends the text; a character outside the alphabet is left to decodeIdText.
        const int v0 = idDigits.value[in[0]];
        const int v1 = idDigits.value[in[1]];
        const int v2 = idDigits.value[in[2]];
        const int v3 = idDigits.value[in[3]];
        if ((v0 | v1 | v2 | v3) < 0) return false;
        const auto group = static_cast<unsigned>((v0 << 18) | (v1 << 12) | (v2 << 6) | v3);
        decoded[3 * g] = static_cast<unsigned char>(group >> 16);
        decoded[3 * g + 1] = static_cast<unsigned char>(group >> 8);
        decoded[3 * g + 2] = static_cast<unsigned char>(group);
    }
    std::memcpy(bytes, decoded, kIdentifierBytes);
    return true;
}

std::uint32_t getBigEndian(const unsigned char* in) {
    return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) |
           std::uint32_t{in[3]};
}

// One XDR word, as xdr_u_int, xdr_int and xdr_float read it (a big-endian 32-bit word): straight
// from the record buffer when the current fragment holds it there, else through xdr_u_int.
bool readWord(XDR& xdr, std::uint32_t& word) {
    if (const auto* bytes = reinterpret_cast<const unsigned char*>(xdr_inline(&xdr, 4))) {
        word = getBigEndian(bytes);
        return true;
    }
    u_int value = 0;
    if (!xdr_u_int(&xdr, &value)) return false;
    word = value;
    return true;
}

static_assert(sizeof(float) == sizeof(std::uint32_t), "an XDR float is one word of IEEE single bits");

bool readSigned(XDR& xdr, int& value) {
    std::uint32_t word = 0;
    if (!readWord(xdr, word)) return false;
    value = static_cast<int>(static_cast<std::int32_t>(word));
    return true;
}

}  // namespace

// ---- construction and files ----

DumpStream::DumpStream() : impl_(std::make_unique<Impl>()) {
    if (!impl_->live) impl_->file.setstate(std::ios_base::badbit);
}

DumpStream::~DumpStream() = default;

void DumpStream::open(const PathName& path, std::ios_base::openmode mode) {
    implemIdReplacement_ = 0;
    extraReplacement_ = 0;
    Impl& s = *impl_;
    s.decoding = (mode & std::ios_base::in) != 0;
    s.file.open(path.fullName(), s.decoding, (mode & std::ios_base::app) != 0);
    s.makeRecordStream(s.decoding ? XDR_DECODE : XDR_ENCODE);
    if (!s.live) {
        s.file.setstate(std::ios_base::badbit);
        return;
    }
    // A new record stream stands at a record's end: this moves it to the first record
    // without reading.
    if (s.decoding) xdrrec_skiprecord(&s.xdr);
}

void DumpStream::close() {
    impl_->file.close();
    impl_->decoding = false;
}

bool DumpStream::isOpen() const { return impl_->file.isOpen(); }

// ---- state ----

bool DumpStream::good() const { return impl_->file.good(); }
bool DumpStream::eof() const { return impl_->file.eof(); }
bool DumpStream::fail() const { return impl_->file.fail(); }
bool DumpStream::bad() const { return impl_->file.bad(); }
std::ios_base::iostate DumpStream::rdstate() const { return impl_->file.rdstate(); }
void DumpStream::clear(std::ios_base::iostate state) {
    impl_->file.clear(state);
    impl_->cutOff = false;
}

// ---- reading ----

bool DumpStream::readable() {
    Impl& s = *impl_;
    if (s.file.good() && s.live && s.decoding && s.file.isOpen()) return true;
    s.file.setstate(std::ios_base::failbit);
    return false;
}

int DumpStream::failRead() {
    Impl& s = *impl_;
    if (s.file.good() || s.cutOff) ExceptionHandler::instance().add(ERROR, kMessageUndecodable);
    s.cutOff = false;
    s.file.setstate(std::ios_base::failbit);
    return -1;
}

const char* DumpStream::readTextField(std::uint32_t& length) {
    length = 0;
    if (!readable()) return nullptr;
    if (!readWord(impl_->xdr, length) || length > kMaxFieldLength) {
        failRead();
        return nullptr;
    }
    // The bytes and their padding straight from the record buffer when it holds them all.
    const std::uint32_t padded = (length + 3u) & ~3u;
    const char* inline_ = length > 0 && padded >= length
                              ? reinterpret_cast<const char*>(xdr_inline(&impl_->xdr, static_cast<int>(padded)))
                              : nullptr;
    if (inline_ != nullptr) return inline_;
    std::vector<char>& bytes = impl_->field;
    if (!readOpaque(impl_->xdr, length, bytes)) {
        failRead();
        return nullptr;
    }
    // Never null, also for an empty field.
    bytes.push_back('\0');
    return bytes.data();
}

int DumpStream::readString(String& text) {
    std::uint32_t length = 0;
    const char* chars = readTextField(length);
    if (chars == nullptr) {
        text = String();
        return -1;
    }
    // The text's own storage is reused when nothing else holds it.
    if (length == 0) {
        text = String();
    } else {
        text.assign(chars, length);
    }
    return 0;
}

int DumpStream::readShort(short& value) {
    if (!readable()) return -1;
    int decoded = 0;
    if (!readSigned(impl_->xdr, decoded) || decoded < SHRT_MIN || decoded > SHRT_MAX) return failRead();
    value = static_cast<short>(decoded);
    return 0;
}

int DumpStream::readInt(int& value) {
    if (!readable()) return -1;
    int decoded = 0;
    if (!readSigned(impl_->xdr, decoded)) return failRead();
    value = decoded;
    return 0;
}

int DumpStream::readLong(long& value) {
    int decoded = 0;
    if (readInt(decoded) != 0) return -1;
    value = decoded;
    return 0;
}

int DumpStream::readFloat(float& value) {
    if (!readable()) return -1;
    float decoded = 0;
    std::uint32_t bits = 0;
    if (!readWord(impl_->xdr, bits)) return failRead();
    std::memcpy(&decoded, &bits, sizeof decoded);
    value = decoded;
    return 0;
}

int DumpStream::readOBID(OBID& id) {
    std::uint32_t length = 0;
    const char* chars = readTextField(length);
    if (chars == nullptr) {
        id = OBID();
        return -1;
    }
    if (std::memchr(chars, 0, length) != nullptr) {
        // Not a text an identifier is written as: parsed as OBID::fromString would.
        OBID parsed;
        if (parsed.fromString(String(chars, length)) != 0) {
            id = OBID();
            return 0;
        }
        replaceNumbers(parsed);
        id = parsed;
        return 0;
    }
    // OBID::fromString without the Strings on the way: the class name before the first ':',
    // the identifier text after it; the class name is shared with the last identifiers of
    // that class.
    const char* colon = static_cast<const char*>(std::memchr(chars, ':', length));
    unsigned char bytes[kIdentifierBytes] = {};
    if (colon == nullptr || colon + 1 == chars + length || !decodeIdentifier(colon + 1, chars + length, bytes)) {
        id = OBID();
        return 0;
    }
    // Every member is set, straight into the identifier.
    const auto nameLength = static_cast<std::uint32_t>(colon - chars);
    id.className = nameLength > 0 ? impl_->className(chars, nameLength) : emptyString();
    id.hostId = getBigEndian(bytes);
    id.timeStamp = getBigEndian(bytes + 4);
    id.sequence = getBigEndian(bytes + 8);
    id.implemId = getBigEndian(bytes + 12);
    id.extra = getBigEndian(bytes + 16);
    replaceNumbers(id);
    return 0;
}

void DumpStream::replaceNumbers(OBID& id) const {
    if (implemIdReplacement_ != 0 && id.implemId != 0) id.implemId = implemIdReplacement_;
    if (extraReplacement_ != 0 && id.extra != 0) id.extra = extraReplacement_;
}

bool DumpStream::decodeIdentifier(const char* text, const char* end, unsigned char* bytes) {
    const auto length = static_cast<std::size_t>(end - text);
    if (length >= std::size_t{kIdTextLength} && decodeIdentifierText(text, bytes)) return true;
    // decodeIdText reads a zero-terminated text.
    std::vector<char>& terminated = impl_->field;
    terminated.assign(text, end);
    terminated.push_back('\0');
    return decodeIdText(terminated.data(), bytes, kIdentifierBytes) == 0;
}

int DumpStream::readBinary(Binary& bytes) {
    bytes = Binary();
    if (!readable()) return -1;
    std::uint32_t count = 0;
    std::uint32_t repeated = 0;
    XDR& xdr = impl_->xdr;
    if (!readWord(xdr, count) || count > kMaxFieldLength) return failRead();
    if (!readWord(xdr, repeated) || repeated != count) return failRead();
    std::vector<char>& data = impl_->field;
    if (!readOpaque(xdr, count, data)) return failRead();
    if (count > 0) bytes = Binary(data.data(), count);
    return 0;
}

int DumpStream::skipRecord() {
    if (!readable()) return -1;
    if (!xdrrec_skiprecord(&impl_->xdr)) return failRead();
    return 0;
}

int DumpStream::finishRecord() {
    if (!readable()) return -1;
    // The record stream hands out no byte past the record's last fragment: a byte it gives
    // is more data. A refusal with the file failed is a file cut off inside the record.
    char surplus = 0;
    if (xdr_getbytes(&impl_->xdr, &surplus, 1) || impl_->file.fail()) return failRead();
    return skipRecord();
}

// ---- writing ----

bool DumpStream::writable() {
    Impl& s = *impl_;
    if (s.file.good() && s.live && !s.decoding && s.file.isOpen()) return true;
    s.file.setstate(std::ios_base::failbit);
    return false;
}

int DumpStream::failWrite() {
    impl_->file.setstate(std::ios_base::failbit);
    return -1;
}

int DumpStream::writeString(const String& text) {
    if (!writable()) return -1;
    std::uint32_t length = text.length();
    if (length > kMaxFieldLength) return failWrite();
    XDR& xdr = impl_->xdr;
    if (!xdr_u_int(&xdr, &length)) return failWrite();
    if (!xdr_opaque(&xdr, const_cast<char*>(text.chars()), length)) return failWrite();
    return 0;
}

int DumpStream::writeShort(short value) {
    return writeInt(value);
}

int DumpStream::writeInt(int value) {
    if (!writable()) return -1;
    if (!xdr_int(&impl_->xdr, &value)) return failWrite();
    return 0;
}

int DumpStream::writeLong(long value) {
    if (value < INT_MIN || value > INT_MAX) return failWrite();
    return writeInt(static_cast<int>(value));
}

int DumpStream::writeFloat(float value) {
    if (!writable()) return -1;
    if (!xdr_float(&impl_->xdr, &value)) return failWrite();
    return 0;
}

int DumpStream::writeOBID(const OBID& id) {
    return writeString(id.isNil() ? String() : id.asString());
}

int DumpStream::writeBinary(const Binary& bytes) {
    if (!writable()) return -1;
    std::uint32_t count = bytes.length();
    if (count > kMaxFieldLength) return failWrite();
    XDR& xdr = impl_->xdr;
    std::uint32_t repeated = count;
    if (!xdr_u_int(&xdr, &count) || !xdr_u_int(&xdr, &repeated)) return failWrite();
    char* data = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes.data()));
    if (count > 0 && !xdr_opaque(&xdr, data, count)) return failWrite();
    return 0;
}

int DumpStream::endRecord() {
    if (!writable()) return -1;
    if (!xdrrec_endofrecord(&impl_->xdr, TRUE)) return failWrite();
    return 0;
}
