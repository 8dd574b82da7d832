// Tests of the memory record stream: record marking in the buffer, fragments of at most
// 1020 data bytes, transfer as counted bytes, skipping records, reading past the written
// bytes, and reset.
#include "orb/MemRecStream.h"

#include "XdrTestBuffer.h"
#include "base/ExceptionHandler.h"
#include "base/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace mem_rec_stream_test {

using orbtest::Decoder;
using orbtest::Encoder;
using orbtest::toHex;

namespace {

std::string unreadHex(const MemRecStream& m) {
    return toHex(m.unreadData(), m.unreadCount());
}

// Appends the bytes given as hex to a decoding stream, as a counted block read from a peer.
void receive(MemRecStream& m, const std::string& hex) {
    const std::vector<char> bytes = orbtest::fromHex(hex);
    Encoder outer;
    outer.stream().writeCounted(bytes.data(), static_cast<u_int>(bytes.size()));
    Decoder in(outer.bytes());
    ASSERT_EQ(0, m.readFrom(in.stream()));
}

// The hex of one record holding the ints first, first + 1, ... (count of them), marked as a
// memory record stream marks it.
std::string recordOf(int first, int count) {
    MemRecStream m(MemRecStream::kEncode);
    for (int i = 0; i < count; ++i) m << first + i;
    m.endOfRecord();
    return unreadHex(m);
}

TEST(MemRecStreamTest, RecordHoldsFragmentHeaderAndData) {
    MemRecStream m(MemRecStream::kEncode);
    m << 7 << String("ab");
    EXPECT_EQ(0u, m.unreadCount());  // still in the record stream's buffer
    ASSERT_EQ(0, m.endOfRecord());
    EXPECT_EQ("8000000c" "00000007" "00000002" "61620000", unreadHex(m));
}

TEST(MemRecStreamTest, LongRecordIsSplitIntoFragmentsOf1020Bytes) {
    MemRecStream m(MemRecStream::kEncode);
    const int words = 300;  // 1200 data bytes
    for (int i = 0; i < words; ++i) m << i;
    ASSERT_EQ(0, m.endOfRecord());
    ASSERT_EQ(1200u + 2 * 4, m.unreadCount());
    std::string hex = unreadHex(m);
    EXPECT_EQ("000003fc", hex.substr(0, 8));                // 1020 bytes, more to come
    EXPECT_EQ("800000b4", hex.substr((4 + 1020) * 2, 8));  // last fragment: 180 bytes

    Encoder outer;
    ASSERT_EQ(0, m.writeTo(outer.stream()));
    Decoder in(outer.bytes());
    MemRecStream r(MemRecStream::kDecode);
    ASSERT_EQ(0, r.readFrom(in.stream()));
    ASSERT_EQ(0, r.skipRecord());
    for (int i = 0; i < words; ++i) {
        int v = -1;
        r >> v;
        ASSERT_EQ(i, v);
    }
    EXPECT_TRUE(r.good());
}

TEST(MemRecStreamTest, WriteToSendsCountedBytesWithTheHeaders) {
    MemRecStream m(MemRecStream::kEncode);
    m << 1;
    m.endOfRecord();
    Encoder outer;
    ASSERT_EQ(0, m.writeTo(outer.stream()));
    EXPECT_EQ("00000008" "80000004" "00000001", outer.hex());
}

TEST(MemRecStreamTest, RecordsAreSkippedInOrder) {
    MemRecStream m(MemRecStream::kEncode);
    m << 11;
    m.endOfRecord();
    m << 22 << 23;
    m.endOfRecord();
    Encoder outer;
    m.writeTo(outer.stream());

    Decoder in(outer.bytes());
    MemRecStream r(MemRecStream::kDecode);
    ASSERT_EQ(0, r.readFrom(in.stream()));
    int v = 0;
    ASSERT_EQ(0, r.skipRecord());
    r >> v;
    EXPECT_EQ(11, v);
    ASSERT_EQ(0, r.skipRecord());  // skips the rest of record one
    r >> v;
    EXPECT_EQ(22, v);
    EXPECT_TRUE(r.good());
}

TEST(MemRecStreamTest, ReadingPastTheWrittenBytesFails) {
    MemRecStream m(MemRecStream::kEncode);
    m << 5;
    m.endOfRecord();
    Encoder outer;
    m.writeTo(outer.stream());
    Decoder in(outer.bytes());
    MemRecStream r(MemRecStream::kDecode);
    r.readFrom(in.stream());
    r.skipRecord();
    int a = 0, b = 0;
    r >> a >> b;
    EXPECT_EQ(5, a);
    EXPECT_EQ(0, b);
    EXPECT_FALSE(r.good());
    EXPECT_EQ(-1, r.skipRecord());
}

TEST(MemRecStreamTest, ReadFromAppendsAndAcceptsEmptyBlocks) {
    Decoder in("00000000" "00000003" "414243" "00");
    MemRecStream r(MemRecStream::kDecode);
    ASSERT_EQ(0, r.readFrom(in.stream()));
    EXPECT_EQ(0u, r.unreadCount());
    ASSERT_EQ(0, r.readFrom(in.stream()));
    EXPECT_EQ("414243", unreadHex(r));
}

TEST(MemRecStreamTest, ReadFromFailsOnTruncatedSource) {
    Decoder in("00000010" "41424344");
    MemRecStream r(MemRecStream::kDecode);
    EXPECT_EQ(-1, r.readFrom(in.stream()));
    EXPECT_FALSE(r.good());
    EXPECT_FALSE(in.stream().good());
}

TEST(MemRecStreamTest, LengthAboveWhatAMemoryStreamHoldsFailsAtOnce) {
    // The outer stream is itself a memory record stream holding only a few bytes, but its
    // counted block announces a megabyte.
    MemRecStream outer(MemRecStream::kEncode);
    outer << (1u << 20) << 0x41424344;
    outer.endOfRecord();
    Encoder wire;
    outer.writeTo(wire.stream());
    Decoder in(wire.bytes());
    MemRecStream source(MemRecStream::kDecode);
    ASSERT_EQ(0, source.readFrom(in.stream()));
    ASSERT_EQ(0, source.skipRecord());
    MemRecStream target(MemRecStream::kDecode);
    EXPECT_EQ(-1, target.readFrom(source));
    EXPECT_EQ(0u, target.capacity());  // nothing was allocated for the announced size
}

TEST(MemRecStreamTest, WritingToADecodingStreamFails) {
    MemRecStream r(MemRecStream::kDecode);
    r << 1;
    EXPECT_FALSE(r.good());
    EXPECT_EQ(-1, r.endOfRecord());
}

TEST(MemRecStreamTest, ResetClearsFlagsAndEmptiesTheBuffer) {
    MemRecStream m(MemRecStream::kEncode);
    m << 1;
    m.endOfRecord();
    int v = 0;
    m >> v;  // wrong direction
    EXPECT_FALSE(m.good());
    m.reset(MemRecStream::kEncode);
    EXPECT_TRUE(m.good());
    EXPECT_EQ(0u, m.unreadCount());
    m << 2;
    m.endOfRecord();
    EXPECT_EQ("80000004" "00000002", unreadHex(m));

    m.reset(MemRecStream::kRelease);
    EXPECT_EQ(0u, m.capacity());
    m << 3;
    m.endOfRecord();
    EXPECT_EQ("80000004" "00000003", unreadHex(m));
}

// A use of a stream that receives the bytes given as hex, moves to the first record and reads
// reads ints from it; the stream is then good, or not, as expected.
std::function<void(MemRecStream&)> reading(const std::string& hex, int reads, bool good) {
    return [hex, reads, good](MemRecStream& m) {
        m.reset(MemRecStream::kDecode);
        receive(m, hex);
        int v = 0;
        m.skipRecord();
        for (int i = 0; i < reads; ++i) m >> v;
        EXPECT_EQ(good, m.good());
    };
}

// A stream used so and ended, leaving its handle to the next stream made.
void endAfter(const std::function<void(MemRecStream&)>& use) {
    MemRecStream ended(MemRecStream::kEncode);
    use(ended);
}

// Reset to decode, the stream reads the two records received next, whole and nothing more;
// reset to encode, the record written next holds what was written and nothing else.
void worksAsNew(MemRecStream& m) {
    m.reset(MemRecStream::kDecode);
    receive(m, recordOf(41, 2) + recordOf(51, 300));
    int a = 0, b = 0, last = 0;
    ASSERT_EQ(0, m.skipRecord());
    m >> a >> b;
    EXPECT_EQ(41, a);
    EXPECT_EQ(42, b);
    ASSERT_EQ(0, m.skipRecord());
    for (int i = 0; i < 300; ++i) m >> last;
    EXPECT_EQ(350, last);
    EXPECT_TRUE(m.good());
    m >> last;
    EXPECT_FALSE(m.good());  // nothing follows the two records

    m.reset(MemRecStream::kEncode);
    m << 7;
    ASSERT_EQ(0, m.endOfRecord());
    EXPECT_EQ("80000004" "00000007", unreadHex(m));
}

// Whatever state a use left the stream in, a reset makes it work as a new stream, and so does
// a stream made after one that ended in that state.
TEST(MemRecStreamTest, AResetLeavesNoHalfReadFragmentOrPendingOutput) {
    const struct {
        const char* what;
        std::function<void(MemRecStream&)> leave;
    } cases[] = {
        {"a new stream", [](MemRecStream&) {}},
        {"a record read whole", reading(recordOf(1, 2), 2, true)},
        {"a record read half-way", reading(recordOf(1, 3), 1, true)},
        {"the first fragment of a long record read in part", reading(recordOf(1, 300), 10, true)},
        {"the second fragment of a long record read in part", reading(recordOf(1, 300), 260, true)},
        {"a record skipped to and not read", reading(recordOf(1, 3), 0, true)},
        {"the first of two records read", reading(recordOf(11, 1) + recordOf(22, 2), 1, true)},
        {"a record mark cut short", reading("8000", 1, false)},
        {"a fragment longer than the bytes received", reading("80000100" "00000001" "00000002", 3, false)},
        {"a record mark of zero", reading("00000000" "80000004" "00000009", 1, false)},
        {"output pending",
         [](MemRecStream& m) {
             m.reset(MemRecStream::kEncode);
             for (int i = 0; i < 5; ++i) m << i;
         }},
        {"a fragment sent and more pending",
         [](MemRecStream& m) {
             m.reset(MemRecStream::kEncode);
             for (int i = 0; i < 300; ++i) m << i;
             EXPECT_GT(m.unreadCount(), 0u);
         }},
        {"a write in the wrong direction",
         [](MemRecStream& m) {
             m.reset(MemRecStream::kDecode);
             m << 1;
         }},
    };
    for (const auto& c : cases) {
        for (const int mode : {MemRecStream::kEncode, MemRecStream::kDecode, MemRecStream::kRelease}) {
            SCOPED_TRACE(std::string(c.what) + ", then reset " + std::to_string(mode));
            MemRecStream m(MemRecStream::kEncode);
            c.leave(m);
            m.reset(mode);
            EXPECT_TRUE(m.good());
            EXPECT_EQ(0u, m.unreadCount());
            worksAsNew(m);
            c.leave(m);
            worksAsNew(m);
        }
        // A stream that ends leaves its handle to the next one made.
        SCOPED_TRACE(std::string(c.what) + ", then a new stream");
        endAfter(c.leave);
        MemRecStream reader(MemRecStream::kDecode);
        receive(reader, recordOf(41, 2));
        int a = 0, b = 0;
        ASSERT_EQ(0, reader.skipRecord());
        reader >> a >> b;
        EXPECT_EQ(41, a);
        EXPECT_EQ(42, b);
        EXPECT_TRUE(reader.good());
        reader >> b;
        EXPECT_FALSE(reader.good());
        endAfter(c.leave);
        MemRecStream writer(MemRecStream::kEncode);
        writer << 7;
        ASSERT_EQ(0, writer.endOfRecord());
        EXPECT_EQ("80000004" "00000007", unreadHex(writer));
    }
}

TEST(MemRecStreamTest, BufferIsReusedAcrossRecordsAndGrows) {
    MemRecStream m(MemRecStream::kEncode);
    for (int i = 0; i < 5000; ++i) m << i;
    m.endOfRecord();
    EXPECT_GE(m.capacity(), m.unreadCount());
    EXPECT_EQ(20000u + 20 * 4, m.unreadCount());  // 19 full fragments and a last one
}

TEST(MemRecStreamTest, BufferThatCannotGrowFurtherRecordsTheGrowBitAnd120023) {
    ExceptionHandler::instance().clear();
    MemRecStream m(MemRecStream::kEncode);
    const std::vector<char> block(1u << 20, 'z');
    const unsigned blocks = ORB_streamBase::kMaxWireLength / block.size() + 1;
    for (unsigned i = 0; i < blocks && m.good(); ++i) m.writeBytes(block.data(), block.size());
    EXPECT_NE(0u, m.flags() & ORB_streamBase::kGrowBit);
    ExceptionHandler& stack = ExceptionHandler::instance();
    ASSERT_GE(stack.count(), 2);
    EXPECT_EQ(120023, stack.at(stack.count() - 1).number());
    EXPECT_EQ(10000, stack.at(stack.count() - 2).number());
    EXPECT_LE(m.capacity(), ORB_streamBase::kMaxWireLength);
    Encoder outer;
    EXPECT_EQ(-1, m.writeTo(outer.stream()));  // a broken body is not sent
    stack.clear();
}

}  // namespace

}  // namespace mem_rec_stream_test
