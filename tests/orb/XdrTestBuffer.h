// Test helpers for the ORB stream tests: an XDR memory stream over a fixed buffer, with the
// bytes written so far as hex text, and a decoding stream over bytes given as hex text.
#pragma once

#include "orb/ORB_stream.h"

#include <rpc/xdr.h>

#include <cstdio>
#include <string>
#include <vector>

namespace orbtest {

// Capacity of the memory buffer behind one test stream.
constexpr unsigned kTestBufferSize = 8192;

inline std::string toHex(const char* bytes, size_t n) {
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
        hex += digits;
    }
    return hex;
}

inline std::vector<char> fromHex(const std::string& hex) {
    std::vector<char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// An encoding ORB stream over an XDR memory buffer.
class Encoder {
public:
    Encoder() : buffer_(kTestBufferSize) {
        xdrmem_create(&xdr_, buffer_.data(), kTestBufferSize, XDR_ENCODE);
        stream_.reset(new ORB_iostream(&xdr_));
    }
    ~Encoder() { xdr_destroy(&xdr_); }
    ORB_iostream& stream() { return *stream_; }
    std::string hex() const { return toHex(buffer_.data(), XDR_GETPOS(const_cast<XDR*>(&xdr_))); }
    std::vector<char> bytes() const {
        unsigned n = XDR_GETPOS(const_cast<XDR*>(&xdr_));
        return std::vector<char>(buffer_.begin(), buffer_.begin() + n);
    }

private:
    std::vector<char> buffer_;
    XDR xdr_;
    std::unique_ptr<ORB_iostream> stream_;
};

// A decoding ORB stream over a copy of the given bytes.
class Decoder {
public:
    explicit Decoder(const std::vector<char>& bytes) : buffer_(bytes) {
        if (buffer_.empty()) buffer_.push_back(0);
        xdrmem_create(&xdr_, buffer_.data(), static_cast<unsigned>(bytes.size()), XDR_DECODE);
        stream_.reset(new ORB_iostream(&xdr_));
    }
    explicit Decoder(const std::string& hex) : Decoder(fromHex(hex)) {}
    ~Decoder() { xdr_destroy(&xdr_); }
    ORB_iostream& stream() { return *stream_; }
    // Bytes consumed so far.
    unsigned position() const { return XDR_GETPOS(const_cast<XDR*>(&xdr_)); }

private:
    std::vector<char> buffer_;
    XDR xdr_;
    std::unique_ptr<ORB_iostream> stream_;
};

}  // namespace orbtest
