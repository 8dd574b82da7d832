// The wire form of ORB_Sequence<T> on the ORB streams: an XDR int count, then the elements in
// index order, each in its own form (T's ORB stream inserter and extractor).
//
// Writing stops at the first failure of the stream. Reading replaces the sequence only when
// every element arrived: a failed read leaves the former contents, and a count of 0 read
// successfully empties the sequence. The count comes from another process: a negative count
// or one above kMaxSequenceCount fails the stream, and the elements are gathered as they
// arrive rather than allocated up front for the announced count.
#pragma once

#include "orb/ORB_stream.h"
#include "templates/ORB_Sequence.h"

#include <cstdint>

// The most elements a sequence read from a stream may announce (2^24).
constexpr int32_t kMaxSequenceCount = 1 << 24;

template <class T>
ORB_ostream& operator<<(ORB_ostream& s, const ORB_Sequence<T>& q) {
    if (!s.writable()) return s;
    s << static_cast<int>(q.length);
    q.forEach([&s](const T& element) { return (s << element).good(); });
    return s;
}

template <class T>
ORB_istream& operator>>(ORB_istream& s, ORB_Sequence<T>& q) {
    if (!s.readable()) return s;
    int count = 0;
    s >> count;
    if (!s.good()) return s;
    if (count < 0 || count > kMaxSequenceCount) {
        s.setFlag();
        return s;
    }
    if (count == 0) {
        q.assign(nullptr, 0);
        return s;
    }
    ORB_Sequence<T> arrived;
    for (int32_t i = 0; i < count && s.good(); ++i) s >> *arrived.at(i, 1);
    if (s.good()) q = arrived;
    return s;
}
