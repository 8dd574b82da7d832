// Tests of the identifier sets: copies by value, assignment replacing every entry, the
// identifier's own hash, and membership by OBID equality.
#include "repository/core/OBIDSet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace obidset_test {

namespace {

// Identifiers made here differ only in the three arguments, so a test can vary one part and see
// whether it counts for equality.
OBID identifier(uint32_t sequence, const char* className = "Thing", uint32_t extra = 0) {
    OBID id(0x7F000001, 1234);
    id.sequence = sequence;
    id.className = String(className);
    id.implemId = 9;
    id.extra = extra;
    return id;
}

// The sequences are gathered in an ordered set, since the walk's own order is not something to
// rely on. A duplicate entry would vanish here, which is why the assignment test checks count() as
// well.
std::set<uint32_t> sequencesOf(const OBIDSet& set) {
    std::set<uint32_t> sequences;
    ValueSetIter<OBID> walk(set);
    for (OBID* id = walk.first(); id != nullptr; id = walk.next()) sequences.insert(id->sequence);
    return sequences;
}

TEST(OBIDSetTest, AssignmentFromASetOfThreeLeavesExactlyThoseThree) {
    OBIDSet source;
    for (uint32_t sequence : {1u, 2u, 3u}) ASSERT_EQ(source.insert(identifier(sequence)), 1);
    OBIDSet target(8);
    // Sequence 3 is also in the source and the other three are not. The assignment therefore has
    // to drop 40, 50 and 60 and end with a single 3.
    target.insert(identifier(3));
    target.insert(identifier(40));
    target.insert(identifier(50));
    target.insert(identifier(60));

    target = source;
    EXPECT_EQ(target.count(), 3u);
    EXPECT_EQ(sequencesOf(target), (std::set<uint32_t>{1, 2, 3}));
    EXPECT_FALSE(target.contains(identifier(40)));
    EXPECT_EQ(source.count(), 3u);

    target.remove(identifier(1));
    EXPECT_TRUE(source.contains(identifier(1))) << "the entries are copies";
}

TEST(OBIDSetTest, ACopyHasTheSameEntriesAndLivesOnItsOwn) {
    OBIDSet original;
    original.insert(identifier(7));
    original.insert(identifier(8));
    OBIDSet copy(original);
    EXPECT_EQ(sequencesOf(copy), (std::set<uint32_t>{7, 8}));
    copy.insert(identifier(9));
    EXPECT_EQ(original.count(), 2u);
    EXPECT_FALSE(original.contains(identifier(9)));
}

TEST(OBIDSetTest, MembersAreIdentifiersEqualAsObjectNamesAreHashedByTheIdentifiersHash) {
    OBIDSet set;
    const OBID id = identifier(21, "Thing", 0);
    EXPECT_EQ(set.hash(&id), id.hash());
    ASSERT_EQ(set.insert(id), 1);
    EXPECT_EQ(set.insert(identifier(21, "Thing", 0)), 0) << "an equal identifier is present";
    // The stored identifier has extra 0 and this one 5, yet they are equal; a different class name
    // alone makes the next one a stranger.
    EXPECT_TRUE(set.contains(identifier(21, "Thing", 5))) << "the table id is not part of identity";
    EXPECT_FALSE(set.contains(identifier(21, "Other", 0))) << "the class name is";
    EXPECT_EQ(set.count(), 1u);
}

TEST(OBIDSetTest, ManyIdentifiersStayFindable) {
    OBIDSet set;
    for (uint32_t sequence = 1; sequence <= 200; ++sequence) ASSERT_EQ(set.insert(identifier(sequence)), 1);
    EXPECT_EQ(set.count(), 200u);
    // The lookups start only after all 200 inserts, so an entry lost or misplaced by a later
    // insert is noticed.
    for (uint32_t sequence = 1; sequence <= 200; ++sequence) EXPECT_TRUE(set.contains(identifier(sequence))) << sequence;
    EXPECT_FALSE(set.contains(identifier(201)));
}

}  // namespace

}  // namespace obidset_test
