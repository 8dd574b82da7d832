// ReplyBuffer: a decoding ORB stream over bytes received from a server, as the client
// connections read a reply: one whole TCP record, or one datagram.
//
// The bytes come from another process, so every length and count read from them is bounded
// by what actually arrived: unreadBound tells the stream how many bytes are left, and a
// string or counted block that announces more fails the stream at once instead of waiting
// for, or allocating, bytes that will never come.
//
// The owner fills bytes(), then open()s the buffer at a start offset; positions given to seek
// count from that start. Single-threaded; one buffer per connection.
#pragma once

#include "orb/ORB_stream.h"

#include <cstdint>
#include <memory>
#include <vector>

class ReplyBuffer : public ORB_istream {
public:
    // An empty buffer, opened over nothing.
    ReplyBuffer();
    ~ReplyBuffer() override;
    ReplyBuffer(const ReplyBuffer&) = delete;
    ReplyBuffer& operator=(const ReplyBuffer&) = delete;

    // The received bytes; change them only while no decoding is under way (before open).
    std::vector<char>& bytes() { return bytes_; }
    const std::vector<char>& bytes() const { return bytes_; }

    // Clears the flags and decodes the bytes from offset start on (an offset beyond the
    // bytes leaves nothing to decode).
    void open(uint32_t start = 0);
    // Moves the decoding position to position, counted from the start given to open: true,
    // or false (the stream failed) when that lies beyond the bytes.
    bool seek(uint32_t position);
    // The bytes left to decode.
    int64_t unreadBound() const override;

private:
    void closeHandle();

    std::vector<char> bytes_;
    std::unique_ptr<XDR> handle_;
    bool handleLive_ = false;
    uint32_t start_ = 0;
};
