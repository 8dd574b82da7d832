// Tests that the stream readers let storage follow the bytes that actually arrive: a stream
// of unknown size (no bound on its unread bytes) that announces 64 MiB, or a sequence of 2^24
// elements, and then ends after a few bytes, must cost little memory before the read fails.
//
// The readers gather through operator new (std::vector, new[], the sequence's chunks), so
// this executable replaces the global operator new and delete with counting ones; a memory
// record stream grows its block with realloc and shows its size through capacity().
#include "XdrTestBuffer.h"
#include "base/Binary.h"
#include "base/String.h"
#include "orb/BaseTypeStreams.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

// Bytes requested from operator new while counting is on.
bool counting = false;
size_t requested = 0;

void* countedAllocation(std::size_t size) {
    if (counting) requested += size;
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = countedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_stream_growth_test {

namespace {

using orbtest::Decoder;

// A length or count word of 64 MiB, and one of 2^24, as hex text of the wire.
const std::string kAnnounce64MiB = "04000000";
const std::string kAnnounce2To24 = "01000000";
// What follows the announcement: a few bytes only.
const std::string kFewBytes = "4142434445464748";

// At most this much may be allocated while a read of an announced 64 MiB fails.
constexpr size_t kLittle = 1u << 20;

// Runs f with the allocation counter on; answers the bytes requested.
template <class F>
size_t bytesRequestedBy(F f) {
    requested = 0;
    counting = true;
    f();
    counting = false;
    return requested;
}

TEST(ORBStreamGrowthTest, TheCounterSeesWhatAReaderGathers) {
    // A string of 256 KiB that does arrive: the counter must see at least its bytes, or the
    // tests below would pass whatever the readers allocate.
    constexpr uint32_t kSize = 256u * 1024u;
    std::string wire = "00040000" + std::string(kSize * 2, '6');
    Decoder d(wire);
    String text;
    size_t bytes = bytesRequestedBy([&] { d.stream() >> text; });
    ASSERT_TRUE(d.stream().good());
    EXPECT_EQ(kSize, text.length());
    EXPECT_GE(bytes, kSize);
}

TEST(ORBStreamGrowthTest, AStringAnnouncing64MiBAllocatesLittle) {
    Decoder d(kAnnounce64MiB + kFewBytes);
    ASSERT_EQ(-1, d.stream().unreadBound());  // a stream of unknown size
    String text("unchanged");
    size_t bytes = bytesRequestedBy([&] { d.stream() >> text; });
    EXPECT_FALSE(d.stream().good());
    EXPECT_EQ(String("unchanged"), text);
    EXPECT_LT(bytes, kLittle);
}

int allocatorCalls = 0;
char* countingAllocator(unsigned int size) {
    ++allocatorCalls;
    return new char[size];
}

TEST(ORBStreamGrowthTest, CountedBytesAnnouncing64MiBAllocateLittle) {
    {
        Decoder d(kAnnounce64MiB + kFewBytes);
        char* block = nullptr;
        unsigned int n = 7;
        size_t bytes = bytesRequestedBy([&] { d.stream().readCounted(&block, &n, ORB_streamBase::kMaxWireLength); });
        EXPECT_FALSE(d.stream().good());
        EXPECT_EQ(nullptr, block);
        EXPECT_LT(bytes, kLittle);
    }
    {
        Decoder d(kAnnounce64MiB + kFewBytes);
        char* block = nullptr;
        unsigned int n = 0;
        allocatorCalls = 0;
        size_t bytes = bytesRequestedBy(
            [&] { d.stream().readCounted(&block, &n, ORB_streamBase::kMaxWireLength, countingAllocator); });
        EXPECT_FALSE(d.stream().good());
        EXPECT_EQ(0, allocatorCalls);  // the caller's block is asked for only once all arrived
        EXPECT_LT(bytes, kLittle);
    }
    {
        Decoder d(kAnnounce64MiB + kFewBytes);
        Binary binary;
        size_t bytes = bytesRequestedBy([&] { d.stream() >> binary; });
        EXPECT_FALSE(d.stream().good());
        EXPECT_EQ(0u, binary.length());
        EXPECT_LT(bytes, kLittle);
    }
}

TEST(ORBStreamGrowthTest, ASequenceAnnouncing2To24ElementsWithOneAllocatesLittle) {
    {
        Decoder d(kAnnounce2To24 + "0000002a");
        ORB_Sequence<int> numbers;
        size_t bytes = bytesRequestedBy([&] { d.stream() >> numbers; });
        EXPECT_FALSE(d.stream().good());
        EXPECT_EQ(0, numbers.length);
        EXPECT_LT(bytes, kLittle);
    }
    {
        Decoder d(kAnnounce2To24 + "00000002" "61620000");
        ORB_Sequence<String> texts;
        size_t bytes = bytesRequestedBy([&] { d.stream() >> texts; });
        EXPECT_FALSE(d.stream().good());
        EXPECT_EQ(0, texts.length);
        EXPECT_LT(bytes, kLittle);
    }
}

TEST(ORBStreamGrowthTest, AMemoryRecordStreamReadFromAStreamOfUnknownSizeGrowsLittle) {
    Decoder d(kAnnounce64MiB + kFewBytes);
    MemRecStream body(MemRecStream::kDecode);
    EXPECT_EQ(-1, body.readFrom(d.stream()));
    EXPECT_LT(body.capacity(), kLittle);
}

}  // namespace

}  // namespace orb_stream_growth_test
