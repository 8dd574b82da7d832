// Tests of the transaction's lock set: an object is locked for write once however often it is
// added, a refused lock leaves the set as it was, unlockAll unlocks and releases every member
// even when one unlock fails, an empty set calls nothing, and the destructor unlocks what is
// left.
#include "LockFixture.h"

#include "repository/core/LockSet.h"

#include <algorithm>

// The file's names apart from those of the other files compiled in one unit with it.
namespace lock_set_test {

using namespace coretest;

namespace {

using Answer = LockClientDouble::Answer;

// Passed with most lock calls below, so that the text recorded by the double can be compared
// through lockCall.
constexpr char kReason[] = "name change";

using LockSetTest = LockTest;

TEST_F(LockSetTest, AnObjectAddedTwiceIsLockedAndUnlockedOnce) {
    LockSet set;
    RepositoryObject object = make("twice");
    EXPECT_EQ(set.lock(object, String(kReason)), 0) << raisedText();
    // This is a second handle on the same proxy, so the set has to recognise the object and not
    // the handle. The other reason would appear in the recorded calls if the object were locked
    // again.
    EXPECT_EQ(set.lock(RepositoryObject(proxies[0]), String("another reason")), 0);
    EXPECT_EQ(locks.calls, std::vector<std::string>{lockCall(object, kReason)});
    EXPECT_EQ(set.count(), 1u);

    EXPECT_EQ(set.unlockAll(), 0);
    EXPECT_EQ(locks.callsOf("unlock"), std::vector<std::string>{unlockCall(object)});
    EXPECT_EQ(set.count(), 0u);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(LockSetTest, ARefusedLockLeavesTheSetAsItWas) {
    LockSet set;
    RepositoryObject object = make("refused");
    // The count is taken while the set holds nothing. The test's own handles are already in it, so
    // the later checks compare with this value and not with a fixed number.
    const int32_t references = object.get()->referenceCount();
    locks.answers["lock"] = Answer::refuse;
    EXPECT_EQ(set.lock(object, String(kReason)), -1);
    EXPECT_FALSE(set.contains(object));
    EXPECT_EQ(object.get()->referenceCount(), references);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112170}) << "the object's own message";

    locks.answers.clear();
    EXPECT_EQ(set.lock(object, String(kReason)), 0) << "not in the set, so locked this time";
    // One of the two calls is the refused one and the other is the retry. A refused object that
    // had stayed a member would have been skipped here, leaving one call.
    EXPECT_EQ(locks.callsOf("lock ").size(), 2u);
    EXPECT_TRUE(set.contains(object));
    // A member costs exactly one reference, taken only once its lock has succeeded.
    EXPECT_EQ(object.get()->referenceCount(), references + 1);
}

TEST_F(LockSetTest, AnObjectNotYetFetchedIsFetchedBeforeItIsLocked) {
    LockSet set;
    RepositoryObject stored(thing(insertThing("stored")).get());
    // Without this state the test would prove nothing, since an object already present needs no
    // fetch before its lock.
    ASSERT_EQ(stored.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(set.lock(stored, String(kReason)), 0) << raisedText();
    EXPECT_EQ(stored.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(locks.callsOf("lock ").size(), 1u);
}

TEST_F(LockSetTest, UnlockAllUnlocksEveryMemberWhenOneUnlockFails) {
    LockSet set;
    const std::vector<RepositoryObject> objects = {make("one"), make("two"), make("three")};
    std::vector<int32_t> references;
    for (const RepositoryObject& object : objects) {
        // Each count is read before the object enters the set, so finding the same number after
        // unlockAll shows that the set gave its reference back.
        references.push_back(object.get()->referenceCount());
        ASSERT_EQ(set.lock(object, String(kReason)), 0) << raisedText();
    }
    // This is the object named "two". The set order is not the order of locking, so the failure
    // may come first, in the middle or last, and the outcome must be the same.
    proxies[1]->failUnlock = true;

    EXPECT_EQ(set.unlockAll(), -1);
    std::vector<std::string> unlocks = locks.callsOf("unlock");
    // Both lists are sorted because only which objects were unlocked matters, not the order in
    // which the set walks them.
    std::sort(unlocks.begin(), unlocks.end());
    std::vector<std::string> expected;
    for (const RepositoryObject& object : objects) expected.push_back(unlockCall(object));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(unlocks, expected);
    EXPECT_EQ(set.count(), 0u);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i].get()->referenceCount(), references[i]) << "released: " << i;
        EXPECT_FALSE(set.contains(objects[i]));
    }
    // The member whose unlock failed has been dropped as well. It is not tried again, so the
    // result is 0 and the number of unlock calls stays at 3.
    EXPECT_EQ(set.unlockAll(), 0) << "nothing left to unlock";
    EXPECT_EQ(locks.callsOf("unlock").size(), 3u);
}

TEST_F(LockSetTest, AnEmptySetUnlocksNothing) {
    LockSet set;
    EXPECT_EQ(set.unlockAll(), 0);
    EXPECT_TRUE(locks.calls.empty());
}

TEST_F(LockSetTest, ANullHandleIsNotLocked) {
    LockSet set;
    // The null handle is turned down with -1 before any lock call is made, and it does not become
    // a member.
    EXPECT_EQ(set.lock(RepositoryObject(), String(kReason)), -1);
    EXPECT_EQ(set.count(), 0u);
    EXPECT_TRUE(locks.calls.empty());
}

TEST_F(LockSetTest, TheDestructorUnlocksWhatIsLeft) {
    RepositoryObject first = make("first");
    RepositoryObject second = make("second");
    {
        // The inner block ends the life of the set while both handles live on, so the objects can
        // still be named when the calls are compared.
        LockSet set;
        ASSERT_EQ(set.lock(first, String(kReason)), 0);
        ASSERT_EQ(set.lock(second, String(kReason)), 0);
        EXPECT_TRUE(locks.callsOf("unlock").empty());
    }
    std::vector<std::string> unlocks = locks.callsOf("unlock");
    std::sort(unlocks.begin(), unlocks.end());
    std::vector<std::string> expected = {unlockCall(first), unlockCall(second)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(unlocks, expected);
}

}  // namespace

}  // namespace lock_set_test
