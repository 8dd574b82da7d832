// Tests of the object cache: entries and their cache locks (one per root, shared by the parts
// of an owner), registration with the lock manager, give-ups and the refresh that follows,
// the lock lists of a commit, and the resets after a refused cache lock or a lost
// registration, which keep every message on the error stack.
#include "RowFixture.h"

#include "orb/ObjectCache.h"
#include "orb/Principal.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace cache_control_test {

using namespace coretest;

namespace {

using Answer = LockClientDouble::Answer;

// Joins the ids with single blanks in list order: an empty list gives "[]", the ids 101 and 102
// give "[101 102]". The lock double writes its lists the same way, so one form serves for both
// comparisons.
std::string locksText(const ORB_Sequence<LockId>& locks) {
    std::string text;
    for (int32_t i = 0; i < locks.length; ++i) text += (text.empty() ? "" : " ") + std::to_string(locks[i]);
    return "[" + text + "]";
}

// Builds the expected call lines from the running process and the double instead of fixed text,
// because process id, host and call-back identifier differ from run to run.
class CacheTest : public RowTest {
protected:
    // The registration the first entry makes: the process itself and the call-back's
    // identifier.
    std::string registration() const {
        // The call-back's identifier is read from the double at the moment of the call, so this
        // belongs after the fetch that installs the call-back. The tests call it inside the
        // comparison for that reason.
        const Principal* self = Principal::self();
        return "registerLockClient " + std::to_string(self->pid()) + " " + self->host().chars() + " " +
               locks.installedId().asString().chars();
    }
    // Takes the root of an entry, not a part, since the lock is created under the root's
    // identifier. The client is the number the registration answered, or 0 when the registration
    // failed.
    static std::string cacheLockOf(const Persistent_proxy* root, LockClientId client) {
        return "createCacheLock " + std::string(root->id().asString().chars()) + " " + std::to_string(client);
    }
};

TEST_F(CacheTest, TheFirstFetchRegistersTheProcessAndGivesTheObjectACacheLock) {
    Thing stored = thing(insertThing("cached"));
    ASSERT_EQ(stored->fetched(), ORB_proxy::kPresent);
    // Registration answers 100, the cache lock 101.
    EXPECT_EQ(locks.calls, (std::vector<std::string>{"installCallBack", registration(), cacheLockOf(stored.get(), 100)}));
    // An assertion that ends the test, because the next lines go through this pointer.
    ASSERT_NE(stored->cacheEntry(), nullptr);
    EXPECT_EQ(stored->cacheEntry()->lock(), 101u);
    EXPECT_EQ(stored->cacheEntry()->members().count(), 1);
    EXPECT_EQ(CacheControl::clientId(), 100u);
    ASSERT_NE(locks.receiver(), nullptr);

    // A second root needs a lock and an entry of its own, but the registration is reused: the last
    // call names client 100 again.
    Thing other = thing(insertThing("second"));
    ASSERT_EQ(other->fetched(), ORB_proxy::kPresent);
    EXPECT_EQ(locks.calls.back(), cacheLockOf(other.get(), 100)) << "registered once";
    EXPECT_NE(other->cacheEntry(), stored->cacheEntry());
}

TEST_F(CacheTest, TwoPartsOfOneOwnerShareItsLockReleasedAtTheNextReleaseLocks) {
    Thing owner = thing(insertThing("owner"));
    ASSERT_EQ(owner->fetched(), ORB_proxy::kPresent);
    // The count is taken after the owner's fetch, which accounts for the registration and lock
    // 101. Inserting the two parts must leave it as it is, because they join the owner's entry.
    const std::size_t callsBefore = locks.calls.size();
    Thing first(new Thing_proxy(String("part 1"), owner->id()));
    Thing second(new Thing_proxy(String("part 2"), owner->id()));
    ASSERT_EQ(first->insertRow(), 0) << raisedText();
    ASSERT_EQ(second->insertRow(), 0) << raisedText();

    EXPECT_EQ(locks.calls.size(), callsBefore) << "no cache lock of their own";
    CacheControl* entry = owner->cacheEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(first->cacheEntry(), entry);
    EXPECT_EQ(second->cacheEntry(), entry);
    EXPECT_EQ(entry->members().count(), 3);

    // The root's handle goes before the last part's, which shows that the entry does not depend on
    // its root: with the second part still a member, lock 101 is not yet listed as released.
    first = Thing();
    owner = Thing();
    EXPECT_EQ(locksText(CacheControl::releasedLocks()), "[]") << "the entry lives while one member does";
    second = Thing();
    // The end of the last member only lists the lock. Nothing reaches the lock manager until
    // releaseLocks sends the list and empties it.
    EXPECT_EQ(locksText(CacheControl::releasedLocks()), "[101]");
    EXPECT_EQ(CacheControl::releaseLocks(), 0);
    EXPECT_EQ(locks.calls.back(), "releaseLocks [101]");
    EXPECT_EQ(locksText(CacheControl::releasedLocks()), "[]");
    EXPECT_EQ(CacheControl::releaseLocks(), 0);
    EXPECT_EQ(locks.calls.back(), "releaseLocks [101]") << "nothing left to send";
}

TEST_F(CacheTest, AnEntryMadeAgainBeforeTheReleaseKeepsTheLockTheLockManagerGivesAgain) {
    // With this set, the double answers a second request for the same object with the lock it gave
    // before, which the equality with the first lock below relies on.
    locks.oneCacheLockPerObject = true;
    const OBID id = insertThing("again");
    Thing first = thing(id);
    ASSERT_EQ(first->fetched(), ORB_proxy::kPresent);
    ASSERT_NE(first->cacheEntry(), nullptr);
    const LockId lock = first->cacheEntry()->lock();
    first = Thing();
    EXPECT_EQ(locksText(CacheControl::releasedLocks()), "[" + std::to_string(lock) + "]");

    // Fetched again in the same transaction: the same lock, which must not be released now.
    Thing second = thing(id);
    ASSERT_EQ(second->fetched(), ORB_proxy::kPresent);
    ASSERT_NE(second->cacheEntry(), nullptr);
    EXPECT_EQ(second->cacheEntry()->lock(), lock);
    // Making the entry again has to take its lock off the released list. Left there, the next
    // releaseLocks would give up a lock that a live entry still counts on.
    EXPECT_EQ(locksText(CacheControl::releasedLocks()), "[]");
    second = Thing();
    EXPECT_EQ(locksText(CacheControl::releasedLocks()), "[" + std::to_string(lock) + "]") << "released once";
}

TEST_F(CacheTest, APartWhoseOwnerIsNotInMemoryStaysWithoutAnEntry) {
    // The identifier is freshly made, with neither a row nor a proxy behind it, so the part's
    // search for its owner in memory finds nothing.
    const OBID absent = OBID::create(kThingInfo.className, kRunImplemId, kTableId);
    Thing part(new Thing_proxy(String("orphan"), absent));
    testing::internal::CaptureStdout();
    ASSERT_EQ(part->insertRow(), 0) << raisedText();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The missing owner is reported on standard output only: the insert still answers 0, the error
    // stack stays empty, and the lock manager is not called even to register.
    EXPECT_EQ(printed, "Object not cached -> " + std::string(absent.asString().chars()) + "\nrequired for -> " +
                           part->id().asString().chars() + "\n");
    EXPECT_EQ(part->cacheEntry(), nullptr);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_TRUE(locks.calls.empty());
}

TEST_F(CacheTest, AGiveUpUnloadsTheEntryAndOneFetchRefreshesItsLockOnce) {
    Thing owner = thing(insertThing("owner"));
    ASSERT_EQ(owner->fetched(), ORB_proxy::kPresent);
    Thing part(new Thing_proxy(String("part"), owner->id()));
    ASSERT_EQ(part->insertRow(), 0);
    Recorder observer;
    part->addObserver(&observer);

    // The give-up names the owner alone, yet it works on the whole entry, so the part that shares
    // lock 101 is unloaded as well.
    ASSERT_TRUE(locks.giveUp(owner->id()));
    EXPECT_EQ(owner->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(part->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(owner->label(), String(""));
    EXPECT_EQ(observer.events, std::vector<std::string>{"changed"});
    // The pending refresh belongs to the entry and not to its members: two objects were unloaded,
    // but the count is 1.
    EXPECT_EQ(owner->cacheEntry()->refreshPending(), 1);
    EXPECT_EQ(part->cacheEntry(), owner->cacheEntry()) << "unloaded objects stay members";

    // The part is fetched first and renews lock 101 for the entry. The owner's fetch then finds no
    // refresh pending and only reads its row, so a single "refresh 101" is recorded.
    EXPECT_EQ(part->fetched(), ORB_proxy::kPresent);
    EXPECT_EQ(owner->fetched(), ORB_proxy::kPresent);
    EXPECT_EQ(owner->label(), String("owner"));
    EXPECT_EQ(locks.callsOf("refresh"), std::vector<std::string>{"refresh 101"});
    EXPECT_TRUE(raised().empty()) << raisedText();
    // The observer is declared after the part and so is destroyed before it. It must be taken off
    // first, or the part would keep a pointer to a dead object.
    part->removeObserver(&observer);
}

TEST_F(CacheTest, AGiveUpForAnIdentifierNotHeldChangesNothing) {
    Thing stored = thing(insertThing("kept"));
    ASSERT_EQ(stored->fetched(), ORB_proxy::kPresent);
    // The copy is compared after one more fetch, which shows that the foreign give-up caused
    // neither a refresh nor a new cache lock for the object that is held.
    const std::vector<std::string> before = locks.calls;
    ASSERT_TRUE(locks.giveUp(OBID::create(kThingInfo.className, kRunImplemId, kTableId)));
    EXPECT_EQ(stored->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(stored->cacheEntry()->refreshPending(), 0);
    EXPECT_EQ(stored->fetched(), ORB_proxy::kPresent);
    EXPECT_EQ(locks.calls, before);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// An observer that drops the last handle of another member while the entry is invalidated:
// the member stays alive until the invalidation is done with it.
TEST_F(CacheTest, InvalidationHoldsEveryMemberWhileItsObserversAreTold) {
    Thing owner = thing(insertThing("owner"));
    ASSERT_EQ(owner->fetched(), ORB_proxy::kPresent);
    Thing part(new Thing_proxy(String("part"), owner->id()));
    ASSERT_EQ(part->insertRow(), 0);
    Recorder observer;
    // The probe runs inside the owner's notification and drops the part's only handle, so the
    // entry loses a member in the middle of its invalidation.
    observer.probe = [&] {
        part = Thing();
        return std::string("dropped");
    };
    owner->addObserver(&observer);

    CacheControl::invalidateObject(owner.get());
    EXPECT_EQ(observer.events, std::vector<std::string>{"changed dropped"});
    EXPECT_EQ(owner->cacheEntry()->members().count(), 1) << "the part went once its last handle did";
    EXPECT_EQ(owner->cacheEntry()->members().at(0), static_cast<Persistent_proxy*>(owner.get()));
    owner->removeObserver(&observer);
}

TEST_F(CacheTest, AnEntryMarkedChangedTwiceSendsItsLockOnce) {
    Thing first = thing(insertThing("one"));
    Thing second = thing(insertThing("two"));
    ASSERT_EQ(first->fetched(), ORB_proxy::kPresent);
    ASSERT_EQ(second->fetched(), ORB_proxy::kPresent);
    // The order is one, two, one: the third call finds lock 101 already listed, so the list stays
    // 101, 102 in the order of first marking.
    CacheControl::markChanged(first->cacheEntry());
    CacheControl::markChanged(second->cacheEntry());
    CacheControl::markChanged(first->cacheEntry());

    // updateLocks sends the list and leaves it in place, because commitLocks needs the same locks
    // afterwards. The commit is what empties it.
    EXPECT_EQ(CacheControl::updateLocks(), 0);
    const Principal* self = Principal::self();
    EXPECT_EQ(locks.calls.back(),
              "update [101 102] " + std::to_string(self->pid()) + " " + self->host().chars());
    EXPECT_EQ(locksText(CacheControl::changedLocks()), "[101 102]") << "kept for the commit";
    EXPECT_EQ(CacheControl::commitLocks(), 0);
    EXPECT_EQ(locks.calls.back(), "commit [101 102]");
    EXPECT_EQ(locksText(CacheControl::changedLocks()), "[]");
    EXPECT_EQ(CacheControl::updateLocks(), 0);
    EXPECT_EQ(CacheControl::commitLocks(), 0);
    EXPECT_EQ(CacheControl::rollbackLocks(), 0);
    EXPECT_EQ(locks.calls.back(), "commit [101 102]") << "empty lists send nothing";

    // Marking after a commit starts a new list, so the rollback carries 102 alone and not the 101
    // committed before.
    CacheControl::markChanged(second->cacheEntry());
    EXPECT_EQ(CacheControl::rollbackLocks(), 0);
    EXPECT_EQ(locks.calls.back(), "rollback [102]");
}

TEST_F(CacheTest, ARefusedUpdateEmptiesTheChangedLocks) {
    Thing stored = thing(insertThing("refused"));
    ASSERT_EQ(stored->fetched(), ORB_proxy::kPresent);
    CacheControl::markChanged(stored->cacheEntry());
    locks.answers["update"] = Answer::refuse;
    // A plain refusal answers -1 and drops the list, but leaves registration and objects alone.
    // Only the answer -3 means that the lock manager no longer knows this client.
    EXPECT_EQ(CacheControl::updateLocks(), -1);
    EXPECT_EQ(locksText(CacheControl::changedLocks()), "[]");
    EXPECT_EQ(stored->stateWord(), ORB_proxy::kPresent) << "only -3 resets";
}

TEST_F(CacheTest, AnUpdateAnswering3ResetsTheCacheAndTheNextJoinRegistersAgain) {
    Thing first = thing(insertThing("one"));
    Thing second = thing(insertThing("two"));
    // This object is neither fetched nor inserted here and so joins no entry. The reset must reach
    // it too, not just the members of the entries.
    Sample loose(new Sample_proxy(String("uncached"), 1));
    ASSERT_EQ(first->fetched(), ORB_proxy::kPresent);
    ASSERT_EQ(second->fetched(), ORB_proxy::kPresent);
    CacheControl::markChanged(first->cacheEntry());
    locks.answers["update"] = Answer::unknownClient;

    EXPECT_EQ(CacheControl::updateLocks(), -3);
    EXPECT_EQ(first->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(second->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(loose->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(first->cacheEntry(), nullptr);
    EXPECT_EQ(second->cacheEntry(), nullptr);
    EXPECT_EQ(CacheControl::clientId(), 0u);
    EXPECT_EQ(locks.receiver(), nullptr);
    // The call-back's removal is the last call of the reset, with no releaseLocks after it.
    EXPECT_EQ(locks.calls.back(), "uninstallCallBack");
    EXPECT_EQ(locksText(CacheControl::changedLocks()), "[]");
    EXPECT_EQ(locksText(CacheControl::releasedLocks()), "[]") << "the lock manager forgot them already";

    // Cleared so that the comparison covers the second registration alone. The numbers run on: 100
    // was the first registration, 101 and 102 the two cache locks, hence 103.
    locks.calls.clear();
    EXPECT_EQ(first->fetched(), ORB_proxy::kPresent);
    // The new registration answers 103.
    EXPECT_EQ(locks.calls, (std::vector<std::string>{"installCallBack", registration(), cacheLockOf(first.get(), 103)}));
}

TEST_F(CacheTest, ACommitAnswering3ResetsTheCacheAndKeepsTheErrors) {
    Thing stored = thing(insertThing("committed"));
    ASSERT_EQ(stored->fetched(), ORB_proxy::kPresent);
    CacheControl::markChanged(stored->cacheEntry());
    // Placed on the stack before the commit. Finding exactly this number afterwards shows that the
    // reset neither clears the stack nor adds a message to it.
    ExceptionHandler::instance().add(ERROR, 112165) << "the caller's";
    locks.answers["commit"] = Answer::unknownClient;
    EXPECT_EQ(CacheControl::commitLocks(), -3);
    EXPECT_EQ(stored->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112165});
    EXPECT_EQ(locksText(CacheControl::changedLocks()), "[]");
}

// A refused cache lock resets the whole cache, the object being fetched too: it is left
// unfetched, not present with its attributes gone.
TEST_F(CacheTest, ACacheLockRefusedDuringAFetchLeavesTheObjectUnfetched) {
    Thing other = thing(insertThing("other"));
    ASSERT_EQ(other->fetched(), ORB_proxy::kPresent);
    Thing stored = thing(insertThing("refused"));
    // Set only after the other object has its entry, so that the refusal hits the second object's
    // lock and the reset has a loaded object to unload.
    locks.answers["createCacheLock"] = Answer::refuse;

    EXPECT_EQ(stored->fetched(), ORB_proxy::kNotFetched);
    EXPECT_EQ(stored->label(), String(""));
    EXPECT_EQ(stored->cacheEntry(), nullptr);
    EXPECT_EQ(other->stateWord(), ORB_proxy::kNotFetched) << "the cache was reset";
    ASSERT_EQ(raised().size(), 1u) << raisedText();
    EXPECT_EQ(raised()[0].number, 112170);
    // The expected text is built from the same number and argument, so the comparison does not
    // depend on the message's wording and would show any addition to it.
    Message expected(ERROR, 112170);
    expected << stored->id().asString();
    EXPECT_EQ(raised()[0].text, expected.text().chars()) << "no module or line";
    EXPECT_EQ(CacheControl::clientId(), 0u);
}

// An object that no handle holds (a proxy the ORB made for an identifier, used before anyone
// counted it) is fetched, and its cache lock is refused: the reset that follows runs while the
// fetch is on the stack, and the object outlives it, unfetched, with the failure on the stack.
TEST_F(CacheTest, AnUnheldObjectWhoseFetchMeetsARefusedLockSurvivesTheReset) {
    Thing other = thing(insertThing("other"));
    ASSERT_EQ(other->fetched(), ORB_proxy::kPresent);
    const OBID id = insertThing("unheld");
    // Kept as a bare pointer on purpose. A handle made and dropped here would end the proxy's life
    // before the fetch under test.
    Thing_proxy* unheld = ORB_typedProxy<Thing_proxy>(kThingInfo, id);
    ASSERT_NE(unheld, nullptr);
    ASSERT_EQ(unheld->referenceCount(), 0);
    locks.answers["createCacheLock"] = Answer::refuse;

    EXPECT_EQ(unheld->fetched(), ORB_proxy::kNotFetched);
    EXPECT_EQ(ORB_admin::findProxy(id), unheld) << "still the proxy of its identifier";
    EXPECT_EQ(unheld->referenceCount(), 0);
    EXPECT_EQ(unheld->cacheEntry(), nullptr);
    EXPECT_EQ(other->stateWord(), ORB_proxy::kNotFetched) << "the cache was reset";
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112170});

    // The first holder that lets go ends its life as for any proxy.
    { const Thing holder(unheld); }
    // The holder took the count from 0 to 1 and back, which ended the proxy. The bare pointer is
    // dangling from here on, so the check goes by the identifier.
    EXPECT_EQ(ORB_admin::findProxy(id), nullptr);
}

// The lock manager lost the registration when the entry's lock is renewed: the cache is
// reset, 112170 names the entry, and the caller's earlier message stays on the stack.
TEST_F(CacheTest, ARefreshAnswering3DuringAFetchResetsTheCacheAndReportsIt) {
    Thing stored = thing(insertThing("refreshed"));
    ASSERT_EQ(stored->fetched(), ORB_proxy::kPresent);
    // The give-up leaves a refresh pending, which makes the next fetch renew the existing lock
    // instead of asking for a new one.
    ASSERT_TRUE(locks.giveUp(stored->id()));
    ExceptionHandler::instance().add(ERROR, 112165) << "the caller's";
    locks.answers["refresh"] = Answer::unknownClient;

    EXPECT_EQ(stored->fetched(), ORB_proxy::kNotFetched);
    EXPECT_EQ(stored->label(), String(""));
    EXPECT_EQ(stored->cacheEntry(), nullptr);
    // The stack keeps its order, the caller's message first and the reset's second, which is why
    // the text is checked at index 1.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112165, 112170}));
    Message expected(ERROR, 112170);
    expected << stored->id().asString();
    EXPECT_EQ(raised()[1].text, expected.text().chars());
    EXPECT_EQ(CacheControl::clientId(), 0u);
    EXPECT_EQ(locks.calls.back(), "uninstallCallBack");
}

TEST_F(CacheTest, ACallBackThatCannotBeInstalledLeavesTheObjectUncached) {
    locks.refuseCallBack = true;
    locks.pushOnFailure = true;
    Thing stored = thing(insertThing("uncached"));
    EXPECT_EQ(stored->fetched(), ORB_proxy::kPresent);
    EXPECT_EQ(stored->cacheEntry(), nullptr);
    // Without a call-back the attempt ends at once: neither a registration nor a cache lock is
    // asked for. The fetch itself still succeeds, and the one message is the double's own.
    EXPECT_EQ(locks.calls, std::vector<std::string>{"installCallBack"});
    EXPECT_EQ(raisedNumbers(), std::vector<int>{LockClientDouble::kFailureMessage});
}

TEST_F(CacheTest, AFailedRegistrationCreatesTheCacheLockForClient0) {
    locks.answers["registerLockClient"] = Answer::refuse;
    locks.pushOnFailure = true;
    Thing stored = thing(insertThing("unregistered"));
    // Empties the stack after the insert, so that an error found during the fetch can only come
    // from the fetch itself.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(stored->fetched(), ORB_proxy::kPresent);
    EXPECT_EQ(locks.calls.back(), cacheLockOf(stored.get(), 0));
    EXPECT_EQ(stored->cacheEntry(), nullptr) << "the registration raised an error";
    EXPECT_EQ(CacheControl::clientId(), 0u);
    // The failed registration used up no number, so the cache lock is 100 here and not 101. It was
    // granted before the entry was dropped, so it has to be listed for release.
    EXPECT_EQ(locksText(CacheControl::releasedLocks()), "[100]") << "the lock of the dropped entry";
}

TEST_F(CacheTest, UnloadingOutsideAResetKeepsTheObjectInItsEntry) {
    Thing stored = thing(insertThing("kept"));
    ASSERT_EQ(stored->fetched(), ORB_proxy::kPresent);
    CacheControl* entry = stored->cacheEntry();
    // A direct unload drops the attributes but not the membership, so a later fetch can use the
    // same entry and lock. Only during a reset do the objects leave their entries.
    stored->unload();
    EXPECT_EQ(stored->cacheEntry(), entry);
    EXPECT_FALSE(CacheControl::resetting());
    EXPECT_EQ(CacheControl::entryOf(stored.get()), entry);
}

}  // namespace

}  // namespace cache_control_test
