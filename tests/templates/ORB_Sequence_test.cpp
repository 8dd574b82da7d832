// Tests of the chunked sequence: chunk sizes under appending, element access through the
// cursor, copies in one exactly fitting chunk, assignment, clearing, and the ownership of
// element references (shown with String buffers, whose holders are counted).
#include "templates/ORB_Sequence.h"

#include "base/String.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_sequence_test {

namespace {

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// Walks the chunk list and collects each chunk's first index and its slot count. The slot count is
// capacity, not use: after one append the range is {0, 4} while `length` is 1.
template <class T>
Ranges rangesOf(const ORB_Sequence<T>& q) {
    Ranges ranges;
    for (auto* c = q.firstChunk(); c != nullptr; c = c->next) ranges.emplace_back(c->range.start, c->range.length);
    return ranges;
}

TEST(ORBSequenceTest, NewSequenceHasNoChunk) {
    ORB_Sequence<int> q;
    EXPECT_EQ(0, q.length);
    EXPECT_EQ(nullptr, q.firstChunk());
}

TEST(ORBSequenceTest, FirstAccessMakesAChunkOfFour) {
    ORB_Sequence<int> appended;
    *appended.at(0, 1) = 5;
    EXPECT_EQ(1, appended.length);
    EXPECT_EQ((Ranges{{0, 4}}), rangesOf(appended));
    ORB_Sequence<int> read;
    // Access with 0 as second argument also extends the sequence: reaching index 0 of an empty one
    // makes the chunk and raises `length` to 1.
    read.at(0, 0);
    EXPECT_EQ(1, read.length);
    EXPECT_EQ((Ranges{{0, 4}}), rangesOf(read));
}

TEST(ORBSequenceTest, NineAppendsGiveChunksOfFourFourAndEight) {
    ORB_Sequence<int> q;
    // Index `length` is one past the last element, so each access appends. A further chunk is as
    // long as the sequence at that moment: 4 slots at length 4, then 8 at length 8.
    for (int i = 0; i < 9; ++i) *q.at(q.length, 1) = i * 10;
    EXPECT_EQ(9, q.length);
    EXPECT_EQ((Ranges{{0, 4}, {4, 4}, {8, 8}}), rangesOf(q));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(i * 10, *q.at(i, 0));
    EXPECT_EQ(20, *q.at(2, 0));  // a jump back before the cursor chunk
}

TEST(ORBSequenceTest, ForEachVisitsTheElementsInIndexOrderAcrossChunks) {
    ORB_Sequence<int> q;
    for (int i = 0; i < 9; ++i) *q.at(q.length, 1) = i * 10;
    std::vector<int> seen;
    EXPECT_TRUE(q.forEach([&seen](const int& v) { seen.push_back(v); return true; }));
    EXPECT_EQ((std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80}), seen);
}

TEST(ORBSequenceTest, ForEachStopsWhenTheVisitSaysSoAndSkipsSpareSlots) {
    ORB_Sequence<int> q(10);  // one chunk of 10, 3 in use
    for (int i = 0; i < 3; ++i) *q.at(i, 1) = i + 1;
    std::vector<int> seen;
    // The visit records a value before judging it, so the 2 that ends the walk is still in `seen`,
    // and the early stop makes forEach return false.
    EXPECT_FALSE(q.forEach([&seen](const int& v) { seen.push_back(v); return v < 2; }));
    EXPECT_EQ((std::vector<int>{1, 2}), seen);
    seen.clear();
    EXPECT_TRUE(q.forEach([&seen](const int& v) { seen.push_back(v); return true; }));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), seen) << "the spare slots are not elements";
    // This visit would stop at once, so a true result shows it was not called.
    EXPECT_TRUE(ORB_Sequence<int>().forEach([](const int&) { return false; })) << "empty";
}

TEST(ORBSequenceTest, PresizedSequenceGrowsByItsLength) {
    ORB_Sequence<int> q(10);
    EXPECT_EQ(0, q.length);
    EXPECT_EQ((Ranges{{0, 10}}), rangesOf(q));
    // Jumping to index 3 counts the skipped slots 0 to 2 as elements too, so `length` becomes 4,
    // not 1.
    int* fourth = q.at(3, 0);
    EXPECT_EQ(q.firstChunk()->elements + 3, fourth);
    EXPECT_EQ(4, q.length);
    // Index 10 lies past the chunk's slots 0 to 9. The new chunk takes its size from the length of
    // 4, not from the capacity of 10.
    q.at(10, 1);
    EXPECT_EQ((Ranges{{0, 10}, {10, 4}}), rangesOf(q));
    EXPECT_EQ(11, q.length);
}

TEST(ORBSequenceTest, SlotsKeepTheirAddressWhileTheSequenceGrows) {
    ORB_Sequence<String> q;
    // Growth links further chunks and leaves existing elements in place, so a pointer from at()
    // survives the 99 appends below.
    String* slot = q.at(0, 1);
    *slot = "first";
    for (int i = 1; i < 100; ++i) *q.at(q.length, 1) = "more";
    EXPECT_EQ(slot, q.at(0, 0));
    EXPECT_EQ(String("first"), *slot);
}

TEST(ORBSequenceTest, CopyIsOneExactlyFittingChunk) {
    ORB_Sequence<int> q;
    for (int i = 0; i < 9; ++i) *q.at(q.length, 1) = i;
    // The copy is sized by the 9 elements, not by the 16 slots the source holds.
    ORB_Sequence<int> copy(q);
    EXPECT_EQ(9, copy.length);
    EXPECT_EQ((Ranges{{0, 9}}), rangesOf(copy));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(i, *copy.at(i, 0));
    EXPECT_EQ((Ranges{{0, 4}, {4, 4}, {8, 8}}), rangesOf(q));

    // The target starts with a chunk and an element of its own, to show that assignment replaces
    // both instead of adding to them.
    ORB_Sequence<int> assigned;
    *assigned.at(0, 1) = 99;
    assigned = q;
    EXPECT_EQ((Ranges{{0, 9}}), rangesOf(assigned));
    EXPECT_EQ(8, *assigned.at(8, 0));

    ORB_Sequence<int> empty;
    ORB_Sequence<int> copyOfEmpty(empty);
    EXPECT_EQ(nullptr, copyOfEmpty.firstChunk());
}

TEST(ORBSequenceTest, SelfAssignmentChangesNothing) {
    String text("shared");
    ORB_Sequence<String> q;
    for (int i = 0; i < 5; ++i) *q.at(q.length, 1) = text;
    // Chunk address, slot address and holder count together would reveal a clear followed by a
    // copy, even if the elements ended up equal.
    const auto* chunk = q.firstChunk();
    String* slot = q.at(0, 0);
    uint32_t holders = text.buffer()->refcount;
    ORB_Sequence<String>& alias = q;
    q = alias;
    EXPECT_EQ(chunk, q.firstChunk());
    EXPECT_EQ(slot, q.at(0, 0));
    EXPECT_EQ(5, q.length);
    EXPECT_EQ(holders, text.buffer()->refcount);
}

TEST(ORBSequenceTest, ArrayConstructionAndAssign) {
    const int items[] = {3, 1, 4};
    ORB_Sequence<int> q(items, 3);
    EXPECT_EQ((Ranges{{0, 3}}), rangesOf(q));
    EXPECT_EQ(4, *q.at(2, 0));
    q.assign(items, 2);
    EXPECT_EQ(2, q.length);
    EXPECT_EQ((Ranges{{0, 2}}), rangesOf(q));
    // A null array is accepted together with a count of 0 and leaves the sequence without a chunk.
    q.assign(nullptr, 0);
    EXPECT_EQ(0, q.length);
    EXPECT_EQ(nullptr, q.firstChunk());
}

TEST(ORBSequenceTest, AppendCopiesTheOtherSequence) {
    const int a[] = {1, 2, 3};
    const int b[] = {4, 5};
    ORB_Sequence<int> q(a, 3);
    ORB_Sequence<int> other(b, 2);
    q.append(other);
    EXPECT_EQ(5, q.length);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i + 1, *q.at(i, 0));
    // Appending at length 3 makes a chunk of 3 slots; the two new elements fill indexes 3 and 4,
    // and the last slot stays spare.
    EXPECT_EQ((Ranges{{0, 3}, {3, 3}}), rangesOf(q));
    EXPECT_EQ(2, other.length);
}

// An element that refuses to be assigned more often than a test allows, so that an append
// that never ends fails at once instead of filling the memory.
struct BoundedCopies {
    // Shared by all instances, so a test must set it to 0 right before the step it measures.
    static int assignments;
    static constexpr int kLimit = 64;
    // The count is checked before the value is copied: assignment 65 throws and leaves its target
    // unchanged.
    BoundedCopies& operator=(const BoundedCopies& other) {
        if (++assignments > kLimit) throw std::runtime_error("append does not end");
        value = other.value;
        return *this;
    }
    int value = 0;
};
int BoundedCopies::assignments = 0;

TEST(ORBSequenceTest, AppendingASequenceToItselfDoublesIt) {
    BoundedCopies items[5];
    for (int i = 0; i < 5; ++i) items[i].value = i + 1;
    ORB_Sequence<BoundedCopies> q(items, 5);
    // Drops whatever building `q` from the array has counted, so that the 5 expected below belongs
    // to the append alone.
    BoundedCopies::assignments = 0;
    ASSERT_NO_THROW(q.append(q));
    // One assignment per original element: the append has to stop at the length it started with,
    // because `length` grows as it writes.
    EXPECT_EQ(5, BoundedCopies::assignments);
    ASSERT_EQ(10, q.length);
    // The second half repeats the first: index 7 gives 7 % 5 + 1 = 3, as index 2 does.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(i % 5 + 1, q.at(i, 0)->value) << i;

    // The same with elements that own a counted buffer.
    const String words[] = {String("a"), String("b"), String("c")};
    ORB_Sequence<String> texts(words, 3);
    texts.append(texts);
    ASSERT_EQ(6, texts.length);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(words[i % 3], *texts.at(i, 0)) << i;
}

TEST(ORBSequenceTest, ClearingReleasesOneReferencePerElement) {
    String text("counted");
    // Counts are compared with this starting value, so the test doesn't depend on how many holders
    // a new String has.
    uint32_t before = text.buffer()->refcount;
    {
        ORB_Sequence<String> q;
        for (int i = 0; i < 3; ++i) *q.at(q.length, 1) = text;
        EXPECT_EQ(before + 3, text.buffer()->refcount);
        ORB_Sequence<String> copy(q);
        // The copy holds three references of its own, which is why clearing `q` below gives back
        // only three of the six.
        EXPECT_EQ(before + 6, text.buffer()->refcount);
        q.clear();
        EXPECT_EQ(0, q.length);
        EXPECT_EQ(nullptr, q.firstChunk());
        EXPECT_EQ(before + 3, text.buffer()->refcount);
    }
    // Leaving the block destroys `copy`, which releases the remaining three.
    EXPECT_EQ(before, text.buffer()->refcount);
}

// Has no copy operations of its own, so copying a record copies `values` through the sequence's
// own copying.
struct CellRecord {
    String name;
    ORB_Sequence<String> values;
};

TEST(ORBSequenceTest, RecordsCopyTheirInnerSequencesIntoFittingChunks) {
    ORB_Sequence<CellRecord> rows;
    CellRecord* cell = rows.at(0, 1);
    cell->name = "cell";
    // Five appends leave the inner sequence with chunks {0, 4} and {4, 4}; the copied record has
    // the single chunk {0, 5} instead.
    for (int i = 0; i < 5; ++i) *cell->values.at(cell->values.length, 1) = "v";
    ORB_Sequence<CellRecord> copy(rows);
    CellRecord* copied = copy.at(0, 0);
    EXPECT_EQ(String("cell"), copied->name);
    EXPECT_EQ(5, copied->values.length);
    EXPECT_EQ((Ranges{{0, 5}}), rangesOf(copied->values));
}

}  // namespace

namespace {

// Code handed a const sequence reads its elements by index, across chunk boundaries and
// backwards, without changing the length or the chunks.
TEST(ORBSequenceTest, AConstSequenceIsReadByIndex) {
    ORB_Sequence<String> q;
    for (int i = 0; i < 9; ++i) *q.at(i, 1) = String(std::to_string(i).c_str());
    const ORB_Sequence<String>& view = q;
    const Ranges before = rangesOf(view);
    // With chunks starting at 0, 4 and 8, the order steps forward through all three, then falls
    // back from 8 to 3 and from 7 to 0.
    for (int32_t i : {0, 4, 8, 3, 7, 0}) EXPECT_EQ(view[i], String(std::to_string(i).c_str())) << i;
    EXPECT_EQ(9, view.length);
    EXPECT_EQ(before, rangesOf(view));
}

}  // namespace

}  // namespace orb_sequence_test
