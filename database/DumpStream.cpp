// DumpStream: libtirpc's record stream over a file stream, the value codings of dump fields,
// and the rule that tells a normal end of file from a file cut off inside a record.
//
// The record stream asks the read callback for bytes whenever its receive buffer runs dry.
// The callback watches the record marking of every byte it delivers (a small tracker of the
// fragment headers and data), so that when the file ends it knows whether the bytes so far
// end exactly with a record's last fragment: only then is the end of file normal.
#include "database/DumpStream.h"

#include "base/Binary.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/String.h"
#include "orb/OBID.h"

#include <rpc/xdr.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr int kMessageUndecodable = 110035;

// The top bit of a fragment header marks the record's last fragment; the rest is its length.
constexpr std::uint32_t kLastFragment = 0x80000000u;
constexpr unsigned kHeaderSize = 4;
constexpr unsigned kBitsPerByte = 8;
// Opaque data is read in pieces of this size (a multiple of 4, so that only the last piece
// carries padding) and storage grows as they arrive.
constexpr std::uint32_t kPieceSize = DumpStream::kBufferSize;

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

    std::fstream file;
    XDR xdr;
    bool live = false;      // the record stream exists
    bool decoding = false;  // open for reading
    bool cutOff = false;    // the file ended inside a record
    RecordBoundary boundary;
    // The bytes of the field being read, kept across fields so that a row costs no
    // allocation for them; it holds no more than the longest field read.
    std::vector<char> field;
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
    std::fstream& file = stream.file;
    file.read(static_cast<char*>(buffer), length);
    const std::streamsize delivered = file.gcount();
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
    stream.boundary.pass(static_cast<const unsigned char*>(buffer), static_cast<std::size_t>(delivered));
    return static_cast<int>(delivered);
}

int DumpStream::Impl::writeToFile(void* handle, void* buffer, int length) {
    std::fstream& file = static_cast<Impl*>(handle)->file;
    file.write(static_cast<const char*>(buffer), length);
    return file.fail() ? -1 : length;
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
    s.file.open(path.fullName(), mode | std::ios_base::binary);
    s.decoding = (mode & std::ios_base::in) != 0;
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

bool DumpStream::isOpen() const { return impl_->file.is_open(); }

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
    if (s.file.good() && s.live && s.decoding && s.file.is_open()) return true;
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

int DumpStream::readString(String& text) {
    text = String();
    if (!readable()) return -1;
    std::uint32_t length = 0;
    if (!xdr_u_int(&impl_->xdr, &length) || length > kMaxFieldLength) return failRead();
    std::vector<char>& bytes = impl_->field;
    if (!readOpaque(impl_->xdr, length, bytes)) return failRead();
    if (length > 0) text = String(bytes.data(), length);
    return 0;
}

int DumpStream::readShort(short& value) {
    if (!readable()) return -1;
    int decoded = 0;
    if (!xdr_int(&impl_->xdr, &decoded) || decoded < SHRT_MIN || decoded > SHRT_MAX) return failRead();
    value = static_cast<short>(decoded);
    return 0;
}

int DumpStream::readInt(int& value) {
    if (!readable()) return -1;
    int decoded = 0;
    if (!xdr_int(&impl_->xdr, &decoded)) return failRead();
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
    if (!xdr_float(&impl_->xdr, &decoded)) return failRead();
    value = decoded;
    return 0;
}

int DumpStream::readOBID(OBID& id) {
    id = OBID();
    String text;
    if (readString(text) != 0) return -1;
    OBID parsed;
    if (parsed.fromString(text) != 0) return 0;
    if (implemIdReplacement_ != 0 && parsed.implemId != 0) parsed.implemId = implemIdReplacement_;
    if (extraReplacement_ != 0 && parsed.extra != 0) parsed.extra = extraReplacement_;
    id = parsed;
    return 0;
}

int DumpStream::readBinary(Binary& bytes) {
    bytes = Binary();
    if (!readable()) return -1;
    std::uint32_t count = 0;
    std::uint32_t repeated = 0;
    XDR& xdr = impl_->xdr;
    if (!xdr_u_int(&xdr, &count) || count > kMaxFieldLength) return failRead();
    if (!xdr_u_int(&xdr, &repeated) || repeated != count) return failRead();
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

// ---- writing ----

bool DumpStream::writable() {
    Impl& s = *impl_;
    if (s.file.good() && s.live && !s.decoding && s.file.is_open()) return true;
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
