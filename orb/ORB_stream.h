// ORB streams: the XDR encoding and decoding of everything the ORB sends, receives or packs.
//
// An ORB stream drives one XDR handle (RFC 1014) and carries a sticky failure state, so that a
// long run of insertions or extractions needs one test at the end instead of one after each
// item. Every inserter first checks that the stream is writable (no failure recorded and the
// handle encodes), every extractor that it is readable (no failure and the handle decodes);
// a check that finds the wrong direction records a failure itself. Once a failure is recorded
// every further operation of either direction is skipped until the owner clears the flags.
//
// Wire sizes: char, short, int, long and their unsigned forms, and float, are 4 bytes each;
// double is 8; a string is a 4-byte length, the characters and zero bytes up to a multiple of
// 4; counted bytes are a 4-byte length, the bytes and the same padding. Every 4-byte field is
// coded as a 32-bit integer: a long or unsigned long whose value does not fit in 32 bits fails
// the stream instead of being cut, and a decoded value that does not fit the target type fails
// it too.
//
// Lengths read from a stream come from another process: a length above the caller's maximum
// or above kMaxWireLength fails the stream before any of its bytes is read, and storage grows
// as the bytes arrive rather than up front for the announced length.
//
// Streams are used by one thread at a time and never shared between connections.
#pragma once

#include <cstdint>
#include <memory>

typedef struct __rpc_xdr XDR;  // libtirpc's XDR handle (rpc/xdr.h)

class OBID;
class String;

// Allocates a block of `size` bytes for readCounted; answers null when it cannot.
using ORB_allocator = char* (*)(unsigned int size);

// The state shared by both directions: failure flags, the XDR handle and the packing state.
class ORB_streamBase {
public:
    // Flag bits.
    static constexpr uint32_t kFailBit = 2;  // a read, write or check failed
    static constexpr uint32_t kGrowBit = 4;  // a memory buffer could not grow

    // The largest string or counted block the streams read or write (64 MiB).
    static constexpr uint32_t kMaxWireLength = 64u * 1024u * 1024u;

    // Binds the stream to `xdr`, which the caller owns; flags 0, packing off.
    explicit ORB_streamBase(XDR* xdr);
    ORB_streamBase(const ORB_streamBase&) = delete;
    ORB_streamBase& operator=(const ORB_streamBase&) = delete;
    virtual ~ORB_streamBase();

    uint32_t flags() const { return flags_; }
    // True while no failure is recorded.
    bool good() const { return flags_ == 0; }
    // Records a failure (kFailBit unless another bit is given).
    void setFlag(uint32_t bit = kFailBit) { flags_ |= bit; }
    void clearFlags() { flags_ = 0; }

    XDR* xdr() const { return xdr_; }

    // Object packing: while on, object references written to or read from this stream carry
    // object images. setPacking switches it on and, when `clear` is set, forgets which
    // identifiers were already packed. setPackingOff writes references as bare identifiers.
    uint32_t packing() const { return packing_; }
    void setPacking(bool clear);
    void setPackingOff() { packing_ = 0; }
    // True when packing is on and no image of `id` was written to this stream yet.
    bool needsImage(const OBID& id) const;
    // Remembers that the image of `id` is in this stream.
    void addPacked(const OBID& id);

    // An upper bound of the bytes left to decode, or -1 when the stream cannot know it (a
    // record over a socket can span any number of fragments).
    virtual int64_t unreadBound() const { return -1; }

protected:
    void setXdr(XDR* xdr) { xdr_ = xdr; }

private:
    struct PackedSet;

    uint32_t flags_ = 0;
    XDR* xdr_;
    uint32_t packing_ = 0;
    std::unique_ptr<PackedSet> packed_;
};

// The decoding direction.
class ORB_istream : public virtual ORB_streamBase {
public:
    explicit ORB_istream(XDR* xdr) : ORB_streamBase(xdr) {}

    // True when no failure is recorded and the handle decodes; a handle that does not decode
    // records a failure.
    bool readable();

    // Reads `n` opaque bytes into p (padded to a multiple of 4 on the wire).
    bool readBytes(char* p, unsigned int n);

    // Reads counted bytes: an unsigned length, then that many bytes. A length above `max`
    // (or kMaxWireLength) fails without reading the bytes. A length of 0 reads nothing more,
    // allocates nothing and sets *n to 0. With a null *p the block is allocated once all bytes
    // have arrived, by `allocator` when given, else with new char[] (free it with delete[]);
    // a failed allocation records a failure and pushes FATAL 10000. A non-null *p must address
    // at least `max` bytes and is filled directly. Answers true on success.
    bool readCounted(char** p, unsigned int* n, unsigned int max, ORB_allocator allocator = nullptr);

    // Low-level pieces for readers that store the bytes themselves:
    // reads an unsigned length and checks it against max, kMaxWireLength and unreadBound().
    bool readLength(uint32_t max, uint32_t* n);
    // Reads n data bytes, handing them to `sink` in pieces as they arrive, then the padding.
    class ByteSink {
    public:
        // Room for `count` more bytes, or null when there is none (the read then fails).
        virtual char* room(uint32_t count) = 0;
        // The `count` bytes given by the last room() were filled.
        virtual void filled(uint32_t count) = 0;

    protected:
        ~ByteSink() = default;
    };
    bool readOpaque(uint32_t n, ByteSink& sink);
};

// The encoding direction.
class ORB_ostream : public virtual ORB_streamBase {
public:
    explicit ORB_ostream(XDR* xdr) : ORB_streamBase(xdr) {}

    // True when no failure is recorded and the handle encodes; a handle that does not encode
    // records a failure.
    bool writable();

    // Writes n opaque bytes, padded to a multiple of 4.
    bool writeBytes(const char* p, unsigned int n);
    // Writes counted bytes: unsigned int n, then n opaque bytes (padded). Every embedded body
    // of an ORB message has this form. A length above kMaxWireLength fails.
    bool writeCounted(const char* p, unsigned int n);
};

// Both directions over one handle; the direction in force is the handle's.
class ORB_iostream : public ORB_istream, public ORB_ostream {
public:
    explicit ORB_iostream(XDR* xdr) : ORB_streamBase(xdr), ORB_istream(xdr), ORB_ostream(xdr) {}
};

// Extractors: each reads one XDR item into the target when the stream is readable; a failed
// item records a failure and leaves the target unchanged.
ORB_istream& operator>>(ORB_istream& s, char& v);
ORB_istream& operator>>(ORB_istream& s, short& v);
ORB_istream& operator>>(ORB_istream& s, int& v);
ORB_istream& operator>>(ORB_istream& s, long& v);
ORB_istream& operator>>(ORB_istream& s, unsigned char& v);
ORB_istream& operator>>(ORB_istream& s, unsigned short& v);
ORB_istream& operator>>(ORB_istream& s, unsigned int& v);
ORB_istream& operator>>(ORB_istream& s, unsigned long& v);
ORB_istream& operator>>(ORB_istream& s, float& v);
ORB_istream& operator>>(ORB_istream& s, double& v);
// A string of at most kMaxWireLength characters.
ORB_istream& operator>>(ORB_istream& s, String& v);

// Inserters: each writes one XDR item when the stream is writable; a failed item records a
// failure.
ORB_ostream& operator<<(ORB_ostream& s, char v);
ORB_ostream& operator<<(ORB_ostream& s, short v);
ORB_ostream& operator<<(ORB_ostream& s, int v);
ORB_ostream& operator<<(ORB_ostream& s, long v);
ORB_ostream& operator<<(ORB_ostream& s, unsigned char v);
ORB_ostream& operator<<(ORB_ostream& s, unsigned short v);
ORB_ostream& operator<<(ORB_ostream& s, unsigned int v);
ORB_ostream& operator<<(ORB_ostream& s, unsigned long v);
ORB_ostream& operator<<(ORB_ostream& s, float v);
ORB_ostream& operator<<(ORB_ostream& s, double v);
ORB_ostream& operator<<(ORB_ostream& s, const String& v);
// A C text written as a string (a null pointer writes the empty string).
ORB_ostream& operator<<(ORB_ostream& s, const char* v);
