// Tests of the object log: one membership and one reference per logged object and set, the
// move from changed to deleted, storeAll stopping at the first failed store and queueing the
// cache locks of the objects with an entry, unloadAll, committed and clear.
#include "RowFixture.h"

#include "repository/core/ObjectLog.h"

#include <algorithm>

// The file's names apart from those of the other files compiled in one unit with it.
namespace object_log_test {

using namespace coretest;

namespace {

// A Sample whose store() is counted, noted in a shared order list and answers as set; a
// flag tells when it was deleted.
class Stored_proxy : public Sample_proxy {
public:
    Stored_proxy(const char* name, std::vector<std::string>* order, bool* deleted = nullptr)
        : Persistent_proxy(kSampleInfo, kTableId), Sample_proxy(String(name), 0), order_(order), deleted_(deleted) {}
    ~Stored_proxy() override {
        if (deleted_ != nullptr) *deleted_ = true;
    }
    int store() override {
        ++stores;
        order_->push_back(sampleName().chars());
        return storeResult;
    }

    int stores = 0;
    int storeResult = 0;

private:
    std::vector<std::string>* order_;
    bool* deleted_;
};

class ObjectLogTest : public RowTest {
protected:
    void TearDown() override {
        ObjectLog::clear();
        RowTest::TearDown();
    }

    // A new object held by a handle, kept by the test.
    Stored_proxy* make(const char* name) {
        auto* object = new Stored_proxy(name, &order);
        handles.emplace_back(object);
        return object;
    }

    std::vector<std::string> order;
    std::vector<Sample> handles;
};

TEST_F(ObjectLogTest, AnObjectLoggedThreeTimesIsStoredOnceAndReleasedOnce) {
    Stored_proxy* object = make("thrice");
    Recorder observer;
    object->addObserver(&observer);
    const int32_t before = object->referenceCount();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ObjectLog::logChanged(object), 0);
    EXPECT_EQ(object->referenceCount(), before + 1);

    EXPECT_EQ(ObjectLog::storeAll(), 0);
    EXPECT_EQ(object->stores, 1);
    ObjectLog::committed();
    EXPECT_EQ(observer.events, std::vector<std::string>{"changed"});
    ObjectLog::clear();
    EXPECT_EQ(object->referenceCount(), before);
    EXPECT_EQ(ObjectLog::storeAll(), 0);
    EXPECT_EQ(object->stores, 1) << "the log is empty after clear";
    object->removeObserver(&observer);
}

TEST_F(ObjectLogTest, AnObjectCreatedThenDeletedIsStoredOnceAndMarkedDeleted) {
    Stored_proxy* object = make("short-lived");
    Recorder observer;
    object->addObserver(&observer);
    const int32_t before = object->referenceCount();
    ObjectLog::logChanged(object);
    EXPECT_EQ(ObjectLog::logDeleted(object), 0);
    EXPECT_EQ(object->referenceCount(), before + 1) << "the changed set's reference moved";

    EXPECT_EQ(ObjectLog::storeAll(), 0);
    EXPECT_EQ(object->stores, 1);
    EXPECT_EQ(object->stateWord(), ORB_proxy::kPresent) << "deletion becomes final at committed";
    ObjectLog::committed();
    EXPECT_EQ(object->stateWord(), ORB_proxy::kDeleted);
    EXPECT_EQ(observer.events, std::vector<std::string>{"deleted"}) << "no longer announced as changed";
    ObjectLog::clear();
    EXPECT_EQ(object->referenceCount(), before);
    object->removeObserver(&observer);
}

TEST_F(ObjectLogTest, AnObjectChangedAfterItsDeletionIsInBothSetsWithAReferenceEach) {
    Stored_proxy* object = make("revived");
    const int32_t before = object->referenceCount();
    ObjectLog::logDeleted(object);
    ObjectLog::logDeleted(object);
    EXPECT_EQ(object->referenceCount(), before + 1);
    ObjectLog::logChanged(object);
    EXPECT_EQ(object->referenceCount(), before + 2);
    EXPECT_EQ(ObjectLog::storeAll(), 0);
    EXPECT_EQ(object->stores, 2) << "stored as a member of each set";

    // Deleted once more: it leaves the changed set, and the deleted set keeps its one reference.
    ObjectLog::logDeleted(object);
    EXPECT_EQ(object->referenceCount(), before + 1);
    ObjectLog::clear();
    EXPECT_EQ(object->referenceCount(), before);
}

TEST_F(ObjectLogTest, StoreAllStopsAtTheFirstFailedStoreAndUnloadAllUnloadsEveryObject) {
    std::vector<Stored_proxy*> changed = {make("a"), make("b"), make("c")};
    Stored_proxy* deleted = make("d");
    for (Stored_proxy* object : changed) ObjectLog::logChanged(object);
    ObjectLog::logDeleted(deleted);
    // A first pass learns the set order: the changed objects, then the deleted one.
    ASSERT_EQ(ObjectLog::storeAll(), 0);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.back(), "d");
    const std::vector<std::string> setOrder = order;
    auto byName = [&](const std::string& name) {
        return *std::find_if(changed.begin(), changed.end(), [&](Stored_proxy* o) { return name == o->sampleName().chars(); });
    };

    // The second object in that order fails: the first is stored, the rest is not.
    order.clear();
    byName(setOrder[1])->storeResult = -2;
    EXPECT_EQ(ObjectLog::storeAll(), -1);
    EXPECT_EQ(order, (std::vector<std::string>{setOrder[0], setOrder[1]}));
    EXPECT_EQ(byName(setOrder[2])->stores, 1) << "stored in the first pass only";
    EXPECT_EQ(deleted->stores, 1);

    EXPECT_EQ(ObjectLog::unloadAll(), 0);
    for (Stored_proxy* object : changed) EXPECT_EQ(object->stateWord(), ORB_proxy::kNotFetched) << object->sampleName().chars();
    EXPECT_EQ(deleted->stateWord(), ORB_proxy::kNotFetched);
}

TEST_F(ObjectLogTest, OnlyObjectsWithACacheEntryQueueTheirCacheLock) {
    Stored_proxy* cached = make("cached");
    ASSERT_EQ(cached->insertRow(), 0) << raisedText();
    ASSERT_NE(cached->cacheEntry(), nullptr);
    const LockId cacheLock = cached->cacheEntry()->lock();
    ASSERT_NE(cacheLock, 0u);
    Stored_proxy* uncached = make("uncached");
    ASSERT_EQ(uncached->cacheEntry(), nullptr);

    ObjectLog::logChanged(uncached);
    EXPECT_EQ(ObjectLog::storeAll(), 0);
    EXPECT_EQ(uncached->stores, 1) << "stored all the same";
    EXPECT_EQ(CacheControl::changedLocks().length, 0);

    ObjectLog::logDeleted(cached);
    EXPECT_EQ(ObjectLog::storeAll(), 0);
    ASSERT_EQ(CacheControl::changedLocks().length, 1);
    EXPECT_EQ(CacheControl::changedLocks()[0], cacheLock);
}

TEST_F(ObjectLogTest, ClearDeletesAnObjectThatOnlyTheLogStillHeld) {
    bool deleted = false;
    auto* object = new Stored_proxy("unheld", &order, &deleted);
    ObjectLog::logChanged(object);
    ObjectLog::committed();
    EXPECT_FALSE(deleted);
    ObjectLog::clear();
    EXPECT_TRUE(deleted);
}

}  // namespace

}  // namespace object_log_test
