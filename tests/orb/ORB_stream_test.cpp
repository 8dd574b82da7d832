// Tests of the ORB streams: wire bytes of every primitive coder, strings and counted bytes,
// the sticky failure state and direction checks, length limits, and the packing state.
#include "orb/ORB_stream.h"

#include "XdrTestBuffer.h"
#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "orb/OBID.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_stream_test {

using orbtest::Decoder;
using orbtest::Encoder;

namespace {

// Pins the wire format row by row. Integers of every width take 4 bytes, big end first, and a
// double takes 8. Strings and counted bytes carry a length word and are filled with zeros to a
// multiple of 4: "abcde" gives 4 + 5 + 3 = 12 bytes, while "abcd" needs no filling. Fixed bytes
// are filled up too but have no length word.
TEST(ORBStreamTest, PrimitivesHaveTheirWireSizesAndBytes) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*write)(ORB_ostream&);
        const char* hex;
    };
    const Case cases[] = {
        {"char", [](ORB_ostream& s) { s << 'A'; }, "00000041"},
        {"negative char", [](ORB_ostream& s) { s << static_cast<char>(-2); }, "fffffffe"},
        {"short", [](ORB_ostream& s) { s << static_cast<short>(-1); }, "ffffffff"},
        {"int", [](ORB_ostream& s) { s << 0x01020304; }, "01020304"},
        {"long", [](ORB_ostream& s) { s << -5L; }, "fffffffb"},
        {"unsigned char", [](ORB_ostream& s) { s << static_cast<unsigned char>(200); }, "000000c8"},
        {"unsigned short", [](ORB_ostream& s) { s << static_cast<unsigned short>(65535); }, "0000ffff"},
        {"unsigned int", [](ORB_ostream& s) { s << 0x80000000u; }, "80000000"},
        {"unsigned long", [](ORB_ostream& s) { s << 0xFFFFFFFFul; }, "ffffffff"},
        {"float", [](ORB_ostream& s) { s << 1.0f; }, "3f800000"},
        {"double", [](ORB_ostream& s) { s << 1.0; }, "3ff0000000000000"},
        {"string", [](ORB_ostream& s) { s << String("abcde"); }, "000000056162636465000000"},
        {"string of four", [](ORB_ostream& s) { s << String("abcd"); }, "0000000461626364"},
        {"empty string", [](ORB_ostream& s) { s << String(); }, "00000000"},
        {"counted bytes", [](ORB_ostream& s) { s.writeCounted("\x01\x02", 2); }, "000000020102" "0000"},
        {"fixed bytes", [](ORB_ostream& s) { s.writeBytes("xyz", 3); }, "78797a00"},
    };
    for (const Case& c : cases) {
        // A new encoder for each row, so the hex holds that row's bytes alone and one failure
        // cannot spread.
        Encoder e;
        c.write(e.stream());
        EXPECT_TRUE(e.stream().good()) << c.name;
        EXPECT_EQ(c.hex, e.hex()) << c.name;
    }
}

TEST(ORBStreamTest, PrimitivesRoundTrip) {
    Encoder e;
    // Values near the edges of their types: 40000 is too large for a signed short, and 0x80000000
    // for a signed 32-bit int. 0.5 and -2.25 are exact in binary, so they can be compared for
    // equality.
    e.stream() << 'x' << static_cast<short>(-300) << -7 << -123456L << static_cast<unsigned char>(255)
               << static_cast<unsigned short>(40000) << 0xDEADBEEFu << 0x80000000ul << 0.5f << -2.25
               << String("hello");
    ASSERT_TRUE(e.stream().good());
    Decoder d(e.bytes());
    char c = 0;
    short sh = 0;
    int i = 0;
    long l = 0;
    unsigned char uc = 0;
    unsigned short us = 0;
    unsigned int ui = 0;
    unsigned long ul = 0;
    float f = 0;
    double db = 0;
    String text;
    // The order must match the writes exactly, since the wire carries no type marks.
    d.stream() >> c >> sh >> i >> l >> uc >> us >> ui >> ul >> f >> db >> text;
    // One check covers all eleven reads, because a failure at any of them would stick.
    ASSERT_TRUE(d.stream().good());
    EXPECT_EQ('x', c);
    EXPECT_EQ(-300, sh);
    EXPECT_EQ(-7, i);
    EXPECT_EQ(-123456L, l);
    EXPECT_EQ(255, uc);
    EXPECT_EQ(40000, us);
    EXPECT_EQ(0xDEADBEEFu, ui);
    EXPECT_EQ(0x80000000ul, ul);
    EXPECT_EQ(0.5f, f);
    EXPECT_EQ(-2.25, db);
    EXPECT_EQ(String("hello"), text);
}

// Guards the widening from the 32-bit wire word to a 64-bit long. Going through a signed int would
// turn 0x80000000 into 0xFFFFFFFF80000000.
TEST(ORBStreamTest, UnsignedValuesFromTwoToThe31UpSurviveWithoutSignExtension) {
    const unsigned long values[] = {0x80000000ul, 0x80000001ul, 0xC0A80101ul, 0xFFFFFFFFul};
    for (unsigned long v : values) {
        Encoder e;
        e.stream() << v;
        Decoder d(e.bytes());
        unsigned long back = 0;
        d.stream() >> back;
        EXPECT_TRUE(d.stream().good());
        EXPECT_EQ(v, back);
    }
}

TEST(ORBStreamTest, LongsOutsideThirtyTwoBitsFailInsteadOfBeingCut) {
    Encoder e;
    // Cut to its low 32 bits this value would be 0, a plausible but wrong number; the stream fails
    // and emits no bytes instead.
    e.stream() << (1L << 40);
    EXPECT_FALSE(e.stream().good());
    EXPECT_EQ("", e.hex());
    Encoder u;
    // The smallest unsigned value that no longer fits, one above 0xFFFFFFFF.
    u.stream() << (1ul << 32);
    EXPECT_FALSE(u.stream().good());
}

TEST(ORBStreamTest, DecodedValueOutsideTheTargetTypeFails) {
    Decoder d("00010000");  // 65536 does not fit a short
    // A start value other than 0 matters here: 65536 cut to 16 bits is 0, so finding 7 shows that
    // nothing was stored.
    short v = 7;
    d.stream() >> v;
    EXPECT_FALSE(d.stream().good());
    EXPECT_EQ(7, v);
}

TEST(ORBStreamTest, DecodingStreamRefusesWritesAndStaysFailed) {
    Decoder d("0000000500000006");
    // A write in the wrong direction sets the fail bit and no other flag.
    d.stream() << 1;
    EXPECT_EQ(ORB_streamBase::kFailBit, d.stream().flags());
    int v = 0;
    d.stream() >> v;
    EXPECT_EQ(0, v);
    // The 5 is waiting on the wire, but a failed stream does not consume it: v and the position
    // both stay at 0.
    EXPECT_EQ(0u, d.position());
}

TEST(ORBStreamTest, EncodingStreamRefusesReads) {
    Encoder e;
    int v = 3;
    e.stream() >> v;
    EXPECT_FALSE(e.stream().good());
    // The refused read has failed the stream, so even a write in the right direction now leaves no
    // bytes.
    e.stream() << 9;
    EXPECT_EQ("", e.hex());
    EXPECT_EQ(3, v);
}

TEST(ORBStreamTest, FailureIsStickyUntilCleared) {
    Decoder d("00000001");
    int a = 0, b = 0;
    // The first read uses up the only four bytes, so its value is kept and the failure comes from
    // the second.
    d.stream() >> a >> b;  // the second int is missing
    EXPECT_EQ(1, a);
    EXPECT_FALSE(d.stream().good());
    d.stream().clearFlags();
    // This speaks of the state and not of the data: the stream can be read again although no byte
    // is left.
    EXPECT_TRUE(d.stream().readable());
}

TEST(ORBStreamTest, CountedBytesRoundTripIntoAnAllocatedBlock) {
    Encoder e;
    e.stream().writeCounted("hello", 5);
    Decoder d(e.bytes());
    // A null pointer asks readCounted to allocate the block; the caller then owns it and frees it
    // with delete[].
    char* block = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(d.stream().readCounted(&block, &n, 100));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(5u, n);
    EXPECT_EQ(0, std::memcmp(block, "hello", 5));
    // 4 bytes of length, 5 of text and 3 of filling: the filling must be consumed too, or the next
    // read would start inside it.
    EXPECT_EQ(12u, d.position());
    delete[] block;
}

TEST(ORBStreamTest, CountedBytesOfLengthZeroAllocateNothing) {
    Decoder d("00000000");
    char* block = nullptr;
    // Starts at 9, so the 0 expected below must have been written by the call.
    unsigned n = 9;
    EXPECT_TRUE(d.stream().readCounted(&block, &n, 10));
    EXPECT_EQ(nullptr, block);
    EXPECT_EQ(0u, n);
}

TEST(ORBStreamTest, CountedLengthAboveTheMaximumFailsWithoutReadingTheBytes) {
    Decoder d("00000005" "68656c6c6f000000");
    char* block = nullptr;
    unsigned n = 0;
    // The announced length is 5 and the limit 4, so the call stops at the length word and
    // allocates nothing.
    EXPECT_FALSE(d.stream().readCounted(&block, &n, 4));
    EXPECT_EQ(nullptr, block);
    EXPECT_EQ(4u, d.position());  // only the length was read
    EXPECT_FALSE(d.stream().good());
}

TEST(ORBStreamTest, CountedBytesFillACallersBuffer) {
    Decoder d("00000003616263" "00");
    // Zeroed beforehand, so the three bytes read are followed by a terminator for the string
    // comparison.
    char buffer[8] = {};
    // A pointer that is not null selects the caller's own storage, and the limit passed is that
    // buffer's size. The pointer must come back unchanged.
    char* p = buffer;
    unsigned n = 0;
    ASSERT_TRUE(d.stream().readCounted(&p, &n, sizeof buffer));
    EXPECT_EQ(buffer, p);
    EXPECT_EQ(3u, n);
    EXPECT_STREQ("abc", buffer);
}

// Reports failure by a null pointer, not by an exception, which is the case readCounted has to
// check for.
char* failingAllocator(unsigned int) {
    return nullptr;
}

TEST(ORBStreamTest, FailedAllocationPushesFatal10000) {
    // The stack is one shared instance, so it is emptied before the test and again at its end to
    // keep messages from crossing between tests.
    ExceptionHandler::instance().clear();
    Decoder d("00000002" "41420000");
    char* block = nullptr;
    unsigned n = 0;
    EXPECT_FALSE(d.stream().readCounted(&block, &n, 10, failingAllocator));
    EXPECT_FALSE(d.stream().good());
    ExceptionHandler& stack = ExceptionHandler::instance();
    // Asserted first, because the index count() - 1 below would be -1 on an empty stack.
    ASSERT_GE(stack.count(), 1);
    EXPECT_EQ(10000, stack.at(stack.count() - 1).number());
    EXPECT_EQ(FATAL, stack.at(stack.count() - 1).severity());
    ExceptionHandler::instance().clear();
}

TEST(ORBStreamTest, HugeAnnouncedLengthsFailBeforeAnyAllocation) {
    // A string announcing 0x7fffffff bytes, followed by only four bytes.
    Decoder d("7fffffff41424344");
    String text("unchanged");
    d.stream() >> text;
    EXPECT_FALSE(d.stream().good());
    EXPECT_EQ(String("unchanged"), text);
    // Under the cap but more than the stream holds: fails when the bytes run out.
    Decoder shortBody("0000100041424344");
    shortBody.stream() >> text;
    EXPECT_FALSE(shortBody.stream().good());
    EXPECT_EQ(String("unchanged"), text);
}

TEST(ORBStreamTest, TruncatedStringLeavesTargetUnchanged) {
    // Six bytes are announced and four arrive. The text must not end up holding the part that did
    // arrive.
    Decoder d("0000000661626364");
    String text("old");
    d.stream() >> text;
    EXPECT_FALSE(d.stream().good());
    EXPECT_EQ(String("old"), text);
}

// Walks the packing state through its changes: off means no image is needed, on means one is
// needed until the identifier is recorded by addPacked.
TEST(ORBStreamTest, PackingStateRemembersPackedIdentifiers) {
    Encoder e;
    OBID a = OBID::create("Phase", 1, 0);
    EXPECT_FALSE(e.stream().needsImage(a));  // packing is off
    e.stream().setPacking(true);
    EXPECT_TRUE(e.stream().needsImage(a));
    e.stream().addPacked(a);
    EXPECT_FALSE(e.stream().needsImage(a));
    OBID sameButExtra = a;
    // The extra word does not take part in the lookup, so an identifier differing only there
    // counts as already packed.
    sameButExtra.extra = 99;
    EXPECT_FALSE(e.stream().needsImage(sameButExtra));
    e.stream().setPacking(false);
    EXPECT_FALSE(e.stream().needsImage(a));
    // Turning packing off and on again forgets the recorded identifiers, so the same object needs
    // its image once more.
    e.stream().setPacking(true);
    EXPECT_TRUE(e.stream().needsImage(a));
    e.stream().setPackingOff();
    EXPECT_EQ(0u, e.stream().packing());
}

}  // namespace

}  // namespace orb_stream_test
