// ORB streams: direction checks, the primitive coders and counted bytes over libtirpc.
//
// Every 4-byte field goes through xdr_int or xdr_u_int on a 32-bit variable: libtirpc's
// xdr_long works on a 64-bit long on this platform and would cut or sign-extend silently.
// Decoded lengths are checked before their bytes are read, and the bytes are taken in pieces
// so that storage follows what actually arrives.
#include "orb/ORB_stream.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "orb/OBID.h"

#include <rpc/xdr.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

// Encodes and decodes single XDR items and counted blocks through one handle whose direction is
// checked before an item is coded. Small integers pass through the 32-bit helpers, which read into
// a local first, so a failed read leaves the caller's value alone. Blocks of announced length go
// through readLength and then readOpaque, which pushes pieces into a sink: a growing vector when
// storage must follow the data, or a caller's block. Failures set the shared flag, and later
// operations return early on it. The packing set only records which identifiers already have an
// image.
struct ORB_streamBase::PackedSet {
    std::unordered_set<OBID, OBIDHash> ids;
};

namespace {

// Bytes taken from the stream in one piece while a block of unknown true size arrives.
constexpr uint32_t kReadPiece = 64u * 1024u;
// XDR items are padded to a multiple of this many bytes.
constexpr uint32_t kXdrUnit = 4;

// The outer modulo turns a full unit into none: n = 5 gives (4 - 1) % 4 = 3, while n = 8 gives 4 %
// 4 = 0.
uint32_t paddingOf(uint32_t n) {
    return (kXdrUnit - n % kXdrUnit) % kXdrUnit;
}

bool getInt(ORB_istream& s, int32_t& v) {
    if (!s.readable()) return false;
    int32_t value = 0;
    if (!xdr_int(s.xdr(), &value)) {
        s.setFlag();
        return false;
    }
    v = value;
    return true;
}

bool getUInt(ORB_istream& s, uint32_t& v) {
    if (!s.readable()) return false;
    uint32_t value = 0;
    if (!xdr_u_int(s.xdr(), &value)) {
        s.setFlag();
        return false;
    }
    v = value;
    return true;
}

// v is a by-value copy because xdr_int takes a pointer even when encoding; char and short
// arguments arrive here already widened to 32 bits.
void putInt(ORB_ostream& s, int32_t v) {
    if (!s.writable()) return;
    if (!xdr_int(s.xdr(), &v)) s.setFlag();
}

void putUInt(ORB_ostream& s, uint32_t v) {
    if (!s.writable()) return;
    if (!xdr_u_int(s.xdr(), &v)) s.setFlag();
}

// Reads a signed 4-byte field into a narrower or wider signed type; a value outside the
// target's range fails the stream.
template <class T>
void extractSigned(ORB_istream& s, T& v) {
    int32_t wire = 0;
    if (!getInt(s, wire)) return;
    // Only narrower targets need the range test: 40000 read into a short exceeds 32767 and fails
    // before v is touched. For int and long the test is compiled out, and a negative value keeps
    // its sign when widened.
    if constexpr (sizeof(T) < sizeof(int32_t)) {
        if (wire < std::numeric_limits<T>::min() || wire > std::numeric_limits<T>::max()) {
            s.setFlag();
            return;
        }
    }
    v = static_cast<T>(wire);
}

template <class T>
void extractUnsigned(ORB_istream& s, T& v) {
    uint32_t wire = 0;
    if (!getUInt(s, wire)) return;
    // The unsigned counterpart: 256 read into an unsigned char exceeds 255 and fails, while an
    // unsigned long takes any wire value with its upper half zero.
    if constexpr (sizeof(T) < sizeof(uint32_t)) {
        if (wire > std::numeric_limits<T>::max()) {
            s.setFlag();
            return;
        }
    }
    v = static_cast<T>(wire);
}

// Collects arriving bytes in a growing vector.
class VectorSink : public ORB_istream::ByteSink {
public:
    explicit VectorSink(std::vector<char>& bytes) : bytes_(bytes) {}
    // The vector is enlarged before the bytes arrive, so its size already counts them and filled
    // has nothing to do. The returned pointer holds only until the next call, since resize may
    // move the storage. After a failed read the tail holds zeros, so callers drop the vector.
    char* room(uint32_t count) override {
        size_t used = bytes_.size();
        bytes_.resize(used + count);
        return bytes_.data() + used;
    }
    void filled(uint32_t) override {}

private:
    std::vector<char>& bytes_;
};

// Fills a caller's block of known size.
class BlockSink : public ORB_istream::ByteSink {
public:
    explicit BlockSink(char* block) : next_(block) {}
    // Hands out the same position until filled moves it on. The count is not checked here; the
    // block must be large enough for the whole length passed to readOpaque.
    char* room(uint32_t) override { return next_; }
    void filled(uint32_t count) override { next_ += count; }

private:
    char* next_;
};

}  // namespace

ORB_streamBase::ORB_streamBase(XDR* xdr) : xdr_(xdr), packed_(new PackedSet) {}

// Defined here, where PackedSet is complete, because the unique_ptr must be able to delete it.
ORB_streamBase::~ORB_streamBase() = default;

void ORB_streamBase::setPacking(bool clear) {
    packing_ = 1;
    // Without clear, identifiers packed earlier stay known even across setPackingOff, so their
    // images are not asked for again.
    if (clear) packed_->ids.clear();
}

bool ORB_streamBase::needsImage(const OBID& id) const {
    return packing_ == 1 && packed_->ids.count(id) == 0;
}

void ORB_streamBase::addPacked(const OBID& id) {
    packed_->ids.insert(id);
}

// An earlier failure returns without touching the handle; a null or non-decoding handle sets the
// flag itself, so callers need not tell the two apart.
bool ORB_istream::readable() {
    if (!good()) return false;
    if (xdr() == nullptr || xdr()->x_op != XDR_DECODE) {
        setFlag();
        return false;
    }
    return true;
}

bool ORB_istream::readBytes(char* p, unsigned int n) {
    if (!readable()) return false;
    if (!xdr_opaque(xdr(), p, n)) {
        setFlag();
        return false;
    }
    return true;
}

bool ORB_istream::readLength(uint32_t max, uint32_t* n) {
    uint32_t length = 0;
    if (!getUInt(*this, length)) return false;
    // Taken after the length word was consumed, so it covers only what follows. A negative bound
    // means unknown and skips that test; with a bound of 40, a length of 100 fails here. The
    // comparison is made in 64 bits, and *n is written only on success.
    int64_t bound = unreadBound();
    if (length > max || length > kMaxWireLength || (bound >= 0 && length > bound)) {
        setFlag();
        return false;
    }
    *n = length;
    return true;
}

bool ORB_istream::readOpaque(uint32_t n, ByteSink& sink) {
    uint32_t left = n;
    while (left > 0) {
        if (!readable()) return false;
        // For n = 150001 the pieces are 65536, 65536 and 18929 bytes, followed by 3 bytes of
        // padding. A sink therefore never has to provide more than one piece beyond what has
        // really arrived.
        uint32_t piece = std::min(left, kReadPiece);
        char* room = sink.room(piece);
        if (room == nullptr || !XDR_GETBYTES(xdr(), room, piece)) {
            setFlag();
            return false;
        }
        sink.filled(piece);
        left -= piece;
    }
    // XDR_GETBYTES moves raw bytes and, unlike xdr_opaque, knows nothing of padding. It must be
    // consumed here or the next item would start in the middle of a unit. The padding's content is
    // not examined.
    char padding[kXdrUnit];
    uint32_t pad = paddingOf(n);
    if (pad == 0) return readable();
    if (!readable()) return false;
    if (!XDR_GETBYTES(xdr(), padding, pad)) {
        setFlag();
        return false;
    }
    return true;
}

// *n keeps its old value if the length is refused, and is 0 if a later step fails. *p is set only
// once a new block is complete, but a caller's own block may be partly overwritten by a failed
// read.
bool ORB_istream::readCounted(char** p, unsigned int* n, unsigned int max, ORB_allocator allocator) {
    if (!readable()) return false;
    uint32_t length = 0;
    if (!readLength(max, &length)) return false;
    *n = 0;
    if (length == 0) return true;
    if (*p != nullptr) {
        BlockSink sink(*p);
        if (!readOpaque(length, sink)) return false;
        *n = length;
        return true;
    }
    std::vector<char> bytes;
    int64_t bound = unreadBound();
    // With an unknown bound nothing is reserved, so a peer that announces 64 MiB and sends little
    // costs only the pieces read so far.
    if (bound >= 0) bytes.reserve(length);  // the bytes are known to be there
    VectorSink sink(bytes);
    if (!readOpaque(length, sink)) return false;
    char* block = allocator != nullptr ? allocator(length) : new (std::nothrow) char[length];
    if (block == nullptr) {
        setFlag();
        ExceptionHandler::instance().add(FATAL, 10000);
        return false;
    }
    std::memcpy(block, bytes.data(), length);
    *p = block;
    *n = length;
    return true;
}

bool ORB_ostream::writable() {
    if (!good()) return false;
    if (xdr() == nullptr || xdr()->x_op != XDR_ENCODE) {
        setFlag();
        return false;
    }
    return true;
}

bool ORB_ostream::writeBytes(const char* p, unsigned int n) {
    if (!writable()) return false;
    if (!xdr_opaque(xdr(), const_cast<char*>(p), n)) {
        setFlag();
        return false;
    }
    return true;
}

bool ORB_ostream::writeCounted(const char* p, unsigned int n) {
    if (!writable()) return false;
    if (n > kMaxWireLength) {
        setFlag();
        return false;
    }
    // A failure here needs no test of its own: writeBytes checks the flag first, and the empty
    // case returns good().
    putUInt(*this, n);
    if (n == 0) return good();
    return writeBytes(p, n);
}

ORB_istream& operator>>(ORB_istream& s, char& v) {
    extractSigned(s, v);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, short& v) {
    extractSigned(s, v);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, int& v) {
    extractSigned(s, v);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, long& v) {
    extractSigned(s, v);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, unsigned char& v) {
    extractUnsigned(s, v);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, unsigned short& v) {
    extractUnsigned(s, v);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, unsigned int& v) {
    extractUnsigned(s, v);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, unsigned long& v) {
    extractUnsigned(s, v);
    return s;
}

ORB_istream& operator>>(ORB_istream& s, float& v) {
    if (!s.readable()) return s;
    float value = 0;
    if (xdr_float(s.xdr(), &value)) {
        v = value;
    } else {
        s.setFlag();
    }
    return s;
}

ORB_istream& operator>>(ORB_istream& s, double& v) {
    if (!s.readable()) return s;
    double value = 0;
    if (xdr_double(s.xdr(), &value)) {
        v = value;
    } else {
        s.setFlag();
    }
    return s;
}

ORB_istream& operator>>(ORB_istream& s, String& v) {
    uint32_t length = 0;
    if (!s.readable() || !s.readLength(ORB_streamBase::kMaxWireLength, &length)) return s;
    std::vector<char> bytes;
    VectorSink sink(bytes);
    if (!s.readOpaque(length, sink)) return s;
    // An empty vector's data() may be null, so the empty string is built without it. The target is
    // assigned only after data and padding were read.
    v = length == 0 ? String() : String(bytes.data(), length);
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, char v) {
    putInt(s, v);
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, short v) {
    putInt(s, v);
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, int v) {
    putInt(s, v);
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, long v) {
    // 3000000000 exceeds 2147483647 and fails rather than turning negative on the wire. Calling
    // writable() first keeps an already failed stream as it is; either way nothing is written.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        if (s.writable()) s.setFlag();
        return s;
    }
    putInt(s, static_cast<int32_t>(v));
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, unsigned char v) {
    putUInt(s, v);
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, unsigned short v) {
    putUInt(s, v);
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, unsigned int v) {
    putUInt(s, v);
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, unsigned long v) {
    // The limit is 4294967295, so 3000000000 passes here although the signed inserter refuses it.
    if (v > std::numeric_limits<uint32_t>::max()) {
        if (s.writable()) s.setFlag();
        return s;
    }
    putUInt(s, static_cast<uint32_t>(v));
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, float v) {
    if (!s.writable()) return s;
    if (!xdr_float(s.xdr(), &v)) s.setFlag();
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, double v) {
    if (!s.writable()) return s;
    if (!xdr_double(s.xdr(), &v)) s.setFlag();
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, const String& v) {
    s.writeCounted(v.chars(), v.length());
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, const char* v) {
    const char* text = v != nullptr ? v : "";
    size_t length = std::strlen(text);
    // Tested on the size_t before the cast: a length of 4294967300 would be cut to 4 and slip past
    // the check in writeCounted.
    if (length > ORB_streamBase::kMaxWireLength) {
        if (s.writable()) s.setFlag();
        return s;
    }
    s.writeCounted(text, static_cast<unsigned int>(length));
    return s;
}
