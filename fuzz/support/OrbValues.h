// The argument streams of ORB messages for the ORB fuzz targets: the value layouts that a
// packed argument block may hold (one chosen by an input byte), each read from a decoded
// block and, when it read, written again with the ORB's writers and read back: the values
// must come back equal. A decoded value holds what its bytes said, nothing else.
#pragma once

#include "fuzz/support/FuzzSupport.h"

#include "base/Binary.h"
#include "base/Date.h"
#include "base/Location.h"
#include "base/PathName.h"
#include "base/String.h"
#include "base/VersionNumber.h"
#include "orb/BaseTypeStreams.h"
#include "orb/OBID.h"
#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_stream.h"
#include "orb/ObjectDelta.h"
#include "orb/OpaqueAuth.h"

#include <rpc/xdr.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fuzzsupport {

template <class T>
bool sameValue(const T& a, const T& b) {
    return a == b;
}
// Floating values by their bits: a NaN read comes back as the same NaN.
inline bool sameValue(const float& a, const float& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool sameValue(const double& a, const double& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
template <class T>
bool sameValue(const ORB_Sequence<T>& a, const ORB_Sequence<T>& b) {
    if (a.length != b.length) return false;
    for (int32_t i = 0; i < a.length; ++i) {
        if (!sameValue(a[i], b[i])) return false;
    }
    return true;
}

// An encoding ORB stream over a memory block of a fixed size.
class MemoryEncoder {
public:
    explicit MemoryEncoder(std::size_t size) : buffer_(size) {
        xdrmem_create(&xdr_, buffer_.data(), static_cast<u_int>(size), XDR_ENCODE);
    }
    ~MemoryEncoder() { xdr_destroy(&xdr_); }
    MemoryEncoder(const MemoryEncoder&) = delete;
    MemoryEncoder& operator=(const MemoryEncoder&) = delete;

    ORB_ostream& stream() { return stream_; }
    // The bytes written so far.
    std::vector<char> bytes() const {
        return std::vector<char>(buffer_.begin(), buffer_.begin() + XDR_GETPOS(&xdr_));
    }

private:
    std::vector<char> buffer_;
    mutable XDR xdr_;
    ORB_ostream stream_{&xdr_};
};

// A decoding ORB stream over a copy of bytes.
class MemoryDecoder {
public:
    explicit MemoryDecoder(std::vector<char> bytes) : buffer_(std::move(bytes)) {
        xdrmem_create(&xdr_, buffer_.data(), static_cast<u_int>(buffer_.size()), XDR_DECODE);
    }
    ~MemoryDecoder() { xdr_destroy(&xdr_); }
    MemoryDecoder(const MemoryDecoder&) = delete;
    MemoryDecoder& operator=(const MemoryDecoder&) = delete;

    ORB_istream& stream() { return stream_; }

private:
    std::vector<char> buffer_;
    XDR xdr_;
    ORB_istream stream_{&xdr_};
};

// The input of an ORB fuzz target: a byte whose low bit chooses the transport (0 TCP, 1 UDP),
// a byte choosing the argument layout (readArguments), then the bytes as they arrive.
struct OrbInput {
    bool datagram;
    unsigned layout;
    std::string bytes;
};

inline OrbInput orbInputOf(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const bool datagram = (input.byte() & 1) != 0;
    const unsigned layout = input.byte();
    return {datagram, layout, input.rest()};
}

// Room for writing again what `inputSize` bytes decoded to (an empty location is written as
// ".", a few bytes more).
inline std::size_t reencodingRoom(std::size_t inputSize) { return 2 * inputSize + 4096; }

// Reads the values of Values... from in; when all read, writes them again and reads them back
// from that: the same values. Answers whether they read.
template <class... Values>
bool readAndCompare(ORB_istream& in, std::size_t inputSize) {
    std::tuple<Values...> read;
    std::apply([&in](auto&... value) { ((in >> value), ...); }, read);
    if (!in.good()) return false;
    MemoryEncoder encoder(reencodingRoom(inputSize));
    std::apply([&encoder](const auto&... value) { ((encoder.stream() << value), ...); }, read);
    check(encoder.stream().good(), "decoded argument values do not encode again");
    MemoryDecoder decoder(encoder.bytes());
    std::tuple<Values...> again;
    std::apply([&decoder](auto&... value) { ((decoder.stream() >> value), ...); }, again);
    check(decoder.stream().good(), "argument values written again do not decode");
    const bool same = std::apply(
        [&again](const auto&... value) {
            return std::apply([&](const auto&... other) { return (sameValue(value, other) && ...); }, again);
        },
        read);
    check(same, "argument values written again decode to other values");
    return true;
}

// The argument layouts, chosen by `layout` (any byte).
inline bool readArguments(ORB_istream& in, unsigned layout, std::size_t inputSize) {
    switch (layout % 9) {
    case 0: return readAndCompare<int, String>(in, inputSize);
    case 1: return readAndCompare<OBID, unsigned long, long>(in, inputSize);
    case 2: return readAndCompare<ORB_Sequence<String>>(in, inputSize);
    case 3: return readAndCompare<PathName, VersionNumber, Date, Location>(in, inputSize);
    case 4: return readAndCompare<Binary, unsigned int>(in, inputSize);
    case 5: return readAndCompare<double, float, char, short, unsigned short, unsigned char>(in, inputSize);
    case 6: return readAndCompare<ORB_Sequence<OBID>>(in, inputSize);
    case 7: return readAndCompare<ORB_Sequence<ObjectDelta>, opaque_auth>(in, inputSize);
    default: return readAndCompare<ORB_Sequence<int>, String, String>(in, inputSize);
    }
}

}  // namespace fuzzsupport
