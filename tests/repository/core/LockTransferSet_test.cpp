// Tests of the transfer of write locks from replaced objects to their replacements: a
// replacement by the same object records nothing, a new object is opened for editing once
// however many old objects it replaces, a failed edit keeps the old object recorded, the
// objects unlocked at the end are the new ones until a commit and the old ones after it, and
// releasing unlocks every object and empties both sets even when one unlock fails.
#include "LockFixture.h"

#include "repository/core/LockTransferSet.h"

#include <algorithm>

// The file's names apart from those of the other files compiled in one unit with it.
namespace lock_transfer_set_test {

using namespace coretest;

namespace {

using Answer = LockClientDouble::Answer;

// The reason of the write lock that edit takes: the text of message 112084.
constexpr char kEditReason[] = "editing";

class LockTransferSetTest : public LockTest {
protected:
    // The unlock calls recorded, sorted (set order is not the order of the transfers).
    std::vector<std::string> unlocks() const {
        std::vector<std::string> found = locks.callsOf("unlock");
        std::sort(found.begin(), found.end());
        return found;
    }
    std::vector<std::string> unlocksOf(const std::vector<RepositoryObject>& objects) const {
        std::vector<std::string> expected;
        for (const RepositoryObject& object : objects) expected.push_back(unlockCall(object));
        std::sort(expected.begin(), expected.end());
        return expected;
    }
};

TEST_F(LockTransferSetTest, AReplacementByTheSameObjectRecordsNothing) {
    const RepositoryObject object = make("same");
    {
        LockTransferSet set;
        EXPECT_EQ(set.transfer(object, object), 0);
        EXPECT_EQ(set.fromObjects().count(), 0u);
        EXPECT_EQ(set.toObjects().count(), 0u);
    }
    EXPECT_TRUE(locks.calls.empty());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(LockTransferSetTest, TwoOldObjectsReplacedByOneNewOpenItOnce) {
    const RepositoryObject first = make("old one");
    const RepositoryObject second = make("old two");
    const RepositoryObject replacement = make("new");
    LockTransferSet set;
    EXPECT_EQ(set.transfer(first, replacement), 0) << raisedText();
    EXPECT_EQ(set.transfer(second, replacement), 0) << raisedText();
    EXPECT_EQ(locks.callsOf("lock "), std::vector<std::string>{lockCall(replacement, kEditReason)});
    EXPECT_EQ(set.fromObjects().count(), 2u);
    EXPECT_TRUE(set.fromObjects().contains(first));
    EXPECT_TRUE(set.fromObjects().contains(second));
    EXPECT_EQ(set.toObjects().count(), 1u);
    EXPECT_TRUE(set.toObjects().contains(replacement));
    EXPECT_TRUE(locks.callsOf("unlock").empty()) << "the old objects are never locked or unlocked by a transfer";
}

TEST_F(LockTransferSetTest, ANewObjectNotYetFetchedIsFetchedBeforeItIsOpened) {
    const RepositoryObject old = make("old");
    const RepositoryObject stored(thing(insertThing("stored")).get());
    ASSERT_EQ(stored.get()->stateWord(), ORB_proxy::kNotFetched);
    LockTransferSet set;
    EXPECT_EQ(set.transfer(old, stored), 0) << raisedText();
    EXPECT_EQ(stored.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(locks.callsOf("lock ").size(), 1u);
}

TEST_F(LockTransferSetTest, AFailedEditKeepsTheOldObjectRecordedAndTheNewOneOut) {
    const RepositoryObject old = make("old");
    const RepositoryObject replacement = make("new");
    {
        LockTransferSet set;
        locks.answers["lock"] = Answer::refuse;
        EXPECT_EQ(set.transfer(old, replacement), -1);
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{112170, 112141})) << "the new object's own messages";
        EXPECT_TRUE(set.fromObjects().contains(old));
        EXPECT_EQ(set.toObjects().count(), 0u);

        locks.answers.clear();
        EXPECT_EQ(set.transfer(old, replacement), 0) << "not recorded, so opened this time";
        EXPECT_EQ(locks.callsOf("lock ").size(), 2u);
        EXPECT_EQ(set.fromObjects().count(), 1u);
        EXPECT_TRUE(set.toObjects().contains(replacement));
    }
    EXPECT_EQ(unlocks(), unlocksOf({replacement}));
}

TEST_F(LockTransferSetTest, ANullNewObjectCannotBeOpened) {
    const RepositoryObject old = make("old");
    LockTransferSet set;
    EXPECT_EQ(set.transfer(old, RepositoryObject()), -1);
    EXPECT_TRUE(set.fromObjects().contains(old));
    EXPECT_EQ(set.toObjects().count(), 0u);
    EXPECT_TRUE(locks.calls.empty());
}

TEST_F(LockTransferSetTest, TheObjectsReleasedAreTheNewOnesUntilACommitAndTheOldOnesAfterIt) {
    const struct {
        int commits;
        bool oldReleased;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& c : cases) {
        locks.calls.clear();
        const RepositoryObject oldOne = make("old one");
        const RepositoryObject oldTwo = make("old two");
        const RepositoryObject newOne = make("new one");
        const RepositoryObject newTwo = make("new two");
        {
            LockTransferSet set;
            ASSERT_EQ(set.transfer(oldOne, newOne), 0) << raisedText();
            ASSERT_EQ(set.transfer(oldTwo, newTwo), 0) << raisedText();
            for (int i = 0; i < c.commits; ++i) set.commit();
            EXPECT_TRUE(locks.callsOf("unlock").empty()) << "nothing before the set goes";
        }
        const std::vector<RepositoryObject> released =
            c.oldReleased ? std::vector<RepositoryObject>{oldOne, oldTwo} : std::vector<RepositoryObject>{newOne, newTwo};
        EXPECT_EQ(unlocks(), unlocksOf(released)) << c.commits << " commits";
    }
}

TEST_F(LockTransferSetTest, ReleaseUnlocksEveryObjectAndEmptiesBothSetsWhenOneUnlockFails) {
    const std::vector<RepositoryObject> olds = {make("one"), make("two"), make("three")};
    const RepositoryObject replacement = make("new");
    std::vector<int32_t> references;
    for (const RepositoryObject& old : olds) references.push_back(old.get()->referenceCount());
    const int32_t newReferences = replacement.get()->referenceCount();
    LockTransferSet set;
    for (const RepositoryObject& old : olds) ASSERT_EQ(set.transfer(old, replacement), 0) << raisedText();
    set.commit();
    proxies[1]->failUnlock = true;

    EXPECT_EQ(set.release(), -1);
    EXPECT_EQ(unlocks(), unlocksOf(olds)) << "all three tried";
    EXPECT_EQ(set.fromObjects().count(), 0u);
    EXPECT_EQ(set.toObjects().count(), 0u);
    for (std::size_t i = 0; i < olds.size(); ++i) EXPECT_EQ(olds[i].get()->referenceCount(), references[i]) << i;
    EXPECT_EQ(replacement.get()->referenceCount(), newReferences) << "released without an unlock";

    EXPECT_EQ(set.release(), 0) << "nothing left";
    EXPECT_EQ(locks.callsOf("unlock").size(), 3u);
}

}  // namespace

}  // namespace lock_transfer_set_test
