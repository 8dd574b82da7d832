// Tests of the wire form of sequences: count then elements, byte-exact; reads that fail keep
// the former contents; counts from the wire that are negative or too large fail the stream.
#include "orb/ORB_SequenceStream.h"

#include "XdrTestBuffer.h"
#include "base/String.h"
#include "orb/OBID.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_sequence_stream_test {

using orbtest::Decoder;
using orbtest::Encoder;

namespace {

ORB_Sequence<int> ints(std::initializer_list<int> values) {
    ORB_Sequence<int> q;
    for (int v : values) *q.at(q.length, 1) = v;
    return q;
}

TEST(ORBSequenceStreamTest, EmptySequenceIsTheCountAlone) {
    Encoder e;
    e.stream() << ORB_Sequence<int>();
    EXPECT_EQ("00000000", e.hex());
}

TEST(ORBSequenceStreamTest, ElementsOfEveryChunkFollowTheCount) {
    ORB_Sequence<int> q;
    for (int i = 1; i <= 9; ++i) *q.at(q.length, 1) = i;  // chunks of 4, 4 and 8
    Encoder e;
    e.stream() << q;
    std::string expected = "00000009";
    for (int i = 1; i <= 9; ++i) expected += "0000000" + std::to_string(i);
    EXPECT_EQ(expected, e.hex());
}

TEST(ORBSequenceStreamTest, StringsAndIdentifiersRoundTrip) {
    ORB_Sequence<String> names;
    *names.at(0, 1) = "a";
    *names.at(1, 1) = "bcdef";
    Encoder e;
    e.stream() << names;
    EXPECT_EQ("00000002" "00000001" "61000000" "00000005" "6263646566000000", e.hex());

    ORB_Sequence<OBID> ids;
    *ids.at(0, 1) = OBID::create("Phase", 1, 2);
    *ids.at(1, 1) = OBID::nil();
    Encoder e2;
    e2.stream() << ids;
    Decoder d(e2.bytes());
    ORB_Sequence<OBID> back;
    d.stream() >> back;
    ASSERT_TRUE(d.stream().good());
    ASSERT_EQ(2, back.length);
    EXPECT_EQ(*ids.at(0, 0), *back.at(0, 0));
    EXPECT_TRUE(back.at(1, 0)->isNil());
    EXPECT_EQ(back.length, back.firstChunk()->range.length);  // one exactly fitting chunk
}

TEST(ORBSequenceStreamTest, ReadFailingAfterTwoOfThreeElementsKeepsTheOldContents) {
    ORB_Sequence<int> q = ints({7, 8});
    Decoder d("00000003" "00000001" "00000002");
    d.stream() >> q;
    EXPECT_FALSE(d.stream().good());
    ASSERT_EQ(2, q.length);
    EXPECT_EQ(7, *q.at(0, 0));
    EXPECT_EQ(8, *q.at(1, 0));
}

TEST(ORBSequenceStreamTest, CountOfZeroEmptiesTheSequence) {
    ORB_Sequence<int> q = ints({1, 2, 3});
    Decoder d("00000000");
    d.stream() >> q;
    EXPECT_TRUE(d.stream().good());
    EXPECT_EQ(0, q.length);
    EXPECT_EQ(nullptr, q.firstChunk());
}

TEST(ORBSequenceStreamTest, NegativeOrHugeCountsFailWithoutTouchingTheSequence) {
    const char* const fixtures[] = {"ffffffff" "00000001", "7fffffff" "00000001"};
    for (const char* hex : fixtures) {
        ORB_Sequence<int> q = ints({4});
        Decoder d(hex);
        d.stream() >> q;
        EXPECT_FALSE(d.stream().good()) << hex;
        EXPECT_EQ(4u, d.position()) << hex;  // no element was read
        ASSERT_EQ(1, q.length);
        EXPECT_EQ(4, *q.at(0, 0));
    }
}

TEST(ORBSequenceStreamTest, FailedStreamReadsAndWritesNothing) {
    Decoder d("00000001" "00000005");
    d.stream().setFlag();
    ORB_Sequence<int> q = ints({9});
    d.stream() >> q;
    EXPECT_EQ(9, *q.at(0, 0));
    EXPECT_EQ(0u, d.position());
    Encoder e;
    e.stream().setFlag();
    e.stream() << q;
    EXPECT_EQ("", e.hex());
}

}  // namespace

}  // namespace orb_sequence_stream_test
