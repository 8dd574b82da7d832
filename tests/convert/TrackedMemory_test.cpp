// Tests of the tracked memory: the block list, the check word and the chunk pool.
#include "convert/TrackedMemory.h"

#include "tests/convert/FscTestRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace tracked_memory_test {

namespace {

using fsctest::FscTest;

class TrackedMemoryTest : public FscTest {
protected:
    void SetUp() override {
        FscTest::SetUp();
        // The block count is shared by the whole process and the tests expect exact numbers, so
        // each test has to start from an empty list.
        cmreset();
    }
    void TearDown() override {
        cmreset();
        FscTest::TearDown();
    }
};

TEST_F(TrackedMemoryTest, ResetReleasesEveryBlock) {
    void* a = cmalloc(10);
    void* b = cmcalloc(4, 8);
    // A request for zero bytes still gives a non-null block that is counted, hence the 3 below.
    void* c = cmalloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(cmblockCount(), 3);
    cmfree(b);
    EXPECT_EQ(cmblockCount(), 2);
    cmreset();
    EXPECT_EQ(cmblockCount(), 0);
    EXPECT_EQ(errorOutput(), "");
}

TEST_F(TrackedMemoryTest, ReallocKeepsTheContentsAndTheBlockTracked) {
    auto* block = static_cast<char*>(cmrealloc(nullptr, 6));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "hello", 6);
    // Growing may move the block, so the old pointer must not be used afterwards. The count of 1
    // shows that the list entry is replaced, not added to.
    block = static_cast<char*>(cmrealloc(block, 100000));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "hello");
    EXPECT_EQ(cmblockCount(), 1);
}

TEST_F(TrackedMemoryTest, CallocZeroesAndRefusesAnOverflowingSize) {
    auto* block = static_cast<unsigned char*>(cmcalloc(16, 16));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(block[i], 0);
    // The product is about twice SIZE_MAX and does not fit a size_t. The refused request leaves
    // only the first block counted.
    EXPECT_EQ(cmcalloc(SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(cmblockCount(), 1);
}

TEST_F(TrackedMemoryTest, ABlockWithAWrongCheckWordIsReportedAndLeftAlone) {
    auto* block = static_cast<unsigned char*>(cmalloc(8));
    ASSERT_NE(block, nullptr);
    // Overwrite the bytes just before the block, as a buffer underrun would.
    constexpr std::size_t kSpoiled = 16;
    unsigned char saved[kSpoiled];
    // The bytes are kept so that the block can be made recognisable again and released at the end.
    std::memcpy(saved, block - kSpoiled, kSpoiled);
    std::memset(block - kSpoiled, 0xEE, kSpoiled);
    cmfree(block);
    // The refused call neither moves nor frees the block, so the pointer stays usable.
    EXPECT_EQ(cmrealloc(block, 64), nullptr);
    EXPECT_EQ(cmblockCount(), 1) << "nothing was released";
    std::string reported = errorOutput();
    EXPECT_NE(reported.find("Bad free "), std::string::npos) << reported;
    EXPECT_NE(reported.find("Bad realloc "), std::string::npos) << reported;
    std::memcpy(block - kSpoiled, saved, kSpoiled);
    cmfree(block);
    EXPECT_EQ(cmblockCount(), 0);
}

TEST_F(TrackedMemoryTest, SmallPiecesShareChunksAndLargeOnesGetTheirOwnBlock) {
    void* first = poolAlloc(10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cmblockCount(), 1);
    // The requests add up to 10 + 100 * 20 = 2010 bytes, which leaves ample room in the chunk for
    // alignment padding.
    for (int i = 0; i < 100; ++i) {
        void* piece = poolAlloc(20);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % alignof(std::max_align_t), 0u);
        std::memset(piece, 0x5A, 20);
    }
    EXPECT_EQ(cmblockCount(), 1) << "101 small pieces fit one chunk of 10240 bytes";
    // The count rises although the current chunk still has room for 512 bytes: the size alone
    // decides.
    void* large = poolAlloc(512);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(cmblockCount(), 2);
    // These 50 * 500 = 25000 bytes exceed two whole chunks, so at least one new chunk must join
    // the first chunk and the large block.
    for (int i = 0; i < 50; ++i) ASSERT_NE(poolAlloc(500), nullptr);
    EXPECT_GE(cmblockCount(), 3) << "a full chunk is followed by a new one";
    cmreset();
    EXPECT_EQ(cmblockCount(), 0);
    // The reset released the chunk in use, so the pool must forget it too, or this piece would lie
    // in freed memory.
    EXPECT_NE(poolAlloc(8), nullptr) << "the pool starts over after a reset";
    EXPECT_EQ(cmblockCount(), 1);
}

}  // namespace

}  // namespace tracked_memory_test
