// MemRecStream: an XDR record stream (RFC 1831 record marking) over a growable memory block.
//
// The ORB builds request and reply bodies, credentials and object images in memory record
// streams: a body is reset to encode, filled, closed with endOfRecord and sent with writeTo
// as counted bytes; a received body is reset to decode, filled with readFrom and read. The
// record stream works with a send and a receive buffer of kBufferSize bytes each, so one
// fragment carries at most kBufferSize - 4 data bytes after its 4-byte header (last-fragment
// bit 0x80000000, length in the low 31 bits).
//
// The stream owns its XDR handle and its memory block; the block is kept across records and
// only grows (up to kMaxWireLength, the most that writeTo can send). A block that cannot grow
// records kGrowBit and pushes 10000 and ERROR 120023. A reset keeps the handle, and a stream
// that ends leaves it, emptied, to the next stream made: a served request decodes its body
// in a stream of its own.
#pragma once

#include "orb/ORB_stream.h"

#include <cstdint>
#include <memory>

struct MemRecStreamHandle;

class MemRecStream : public ORB_iostream {
public:
    // Modes of the constructor and of reset.
    static constexpr int kEncode = 0;
    static constexpr int kDecode = 1;
    static constexpr int kRelease = 2;  // reset only: frees the memory block

    // Size of the record stream's send and of its receive buffer.
    static constexpr unsigned kBufferSize = 1024;

    // An empty stream that encodes (mode 0) or decodes (mode 1).
    explicit MemRecStream(int mode);
    ~MemRecStream() override;

    // Clears the flags and empties the stream (read and write positions back to the start).
    // Mode 0 makes it encode, 1 decode; 2 also frees the memory block and keeps the direction.
    // Bytes pending in the record stream are dropped, and so is the rest of a record being
    // read: the next record written or read starts afresh, as in a new stream.
    void reset(int mode);

    // Reads counted bytes from `src` (at most kMaxWireLength) and appends them to the block;
    // a length of 0 appends nothing. Any failure records one on this stream (and the reading
    // failure on src) and answers -1, else 0.
    int readFrom(ORB_istream& src);
    // Writes the unread bytes (read position to write position) to `dst` as counted bytes.
    // -1 when this stream has failed or `dst` is not writable or fails, else 0.
    int writeTo(ORB_ostream& dst);
    // Moves to the start of the next record; -1 (and a failure) when the stream is not
    // readable or there is no further record. Reading starts with one call to it.
    int skipRecord();
    // Closes the current record and flushes it into the block at once; -1 (and a failure)
    // when the stream is not writable or the flush fails.
    int endOfRecord();

    // The unread bytes of the block.
    const char* unreadData() const;
    uint32_t unreadCount() const { return write_ - read_; }
    // The size of the memory block.
    uint32_t capacity() const { return capacity_; }

    // The unread bytes of the block plus what the record stream may hold in its buffer.
    int64_t unreadBound() const override;

private:
    struct FreeBlock {
        void operator()(char* block) const;
    };
    // A handle kept from an earlier stream, or a new one; working for this stream.
    void takeHandle(int direction);
    void makeHandle(int direction);
    void destroyHandle();
    // Brings the record stream back to the state of a new one: its pending output dropped,
    // the rest of the record it reads consumed. False when that needs bytes it has not
    // received (a record read part of the way through a later fragment, or a header cut
    // short): the handle must then be made afresh.
    bool settleHandle();
    // Where the next byte handed to the record stream falls in the marked records, so that a
    // read never hands it bytes beyond the fragment it is in (see readFragment).
    void restartMarks();
    // Makes room for n more bytes at the write position; -1 after pushing the errors.
    int grow(uint32_t n);

    // The record stream's callbacks; `self` is the stream's handle.
    static int writeFragment(void* self, void* bytes, int count);
    static int readFragment(void* self, void* bytes, int count);

    MemRecStreamHandle* handle_ = nullptr;  // owned
    // While settling, the callbacks drop what the record stream writes and refuse to read.
    bool settling_ = false;
    bool refused_ = false;
    // The record mark being handed out (kMarkSize bytes, headerHave_ of them so far), and the
    // data bytes of the current fragment not handed out yet.
    static constexpr uint32_t kMarkSize = 4;
    static constexpr uint32_t kLastFragmentBit = 0x80000000u;
    static constexpr unsigned kBitsPerByte = 8;
    unsigned char header_[kMarkSize] = {};
    uint32_t headerHave_ = 0;
    uint32_t fragmentLeft_ = 0;
    std::unique_ptr<char, FreeBlock> block_;
    uint32_t capacity_ = 0;
    uint32_t read_ = 0;   // offset of the next byte to hand to the record stream
    uint32_t write_ = 0;  // offset behind the last byte written
};
