// The item cache of a project: keys by name, type and qualifier object, replacement under an
// equal key, removal, and the project logged as changed by every change (into the object log
// inside a repository transaction, as a change notice outside one).
#include "ItemFixture.h"

#include "repository/core/Transaction.h"
#include "repository/files/ItemCache.h"

#include <memory>

namespace itemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_cache_test {
namespace {

// Items are put into a project's cache and looked up again by the three parts of their key, while
// the project is watched for the changes this logs. The fixture builds the cache on the project
// that the base fixture provides and drops it before that fixture is torn down. Outside a
// transaction a Recorder on the project sees the notices; inside one the project's count of stores
// shows the effect at the commit.
class ItemCacheTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        cache = std::make_unique<ItemCache>(projectProxy);
    }
    void TearDown() override {
        // A failed ASSERT leaves a test at once, possibly with its transaction still open; it is
        // ended here before the cache and the project go.
        if (Transaction::active()) Transaction::abort();
        cache.reset();
        ItemTest::TearDown();
    }

    // A present item of the project, not stored.
    Item item(const char* name, const char* type, const Item& qualifier = Item()) {
        // A new id each time makes two items with the same name, type and qualifier different
        // objects, which the tests on replacement and qualifiers rely on.
        return Item(new Item_proxy(newId("Item"), project, qualifier, String(name), ItemType(type)));
    }

    std::unique_ptr<ItemCache> cache;
};

TEST_F(ItemCacheTest, AKeyFindsTheOneCachedItemAndAMissFindsNothing) {
    const Item a = item("A", "Class");
    cache->insert(a);
    EXPECT_EQ(cache->find(String("A"), ItemType("Class"), Item()), a);
    // The repeated lookup shows that finding an item does not take it out of the cache.
    EXPECT_EQ(cache->find(String("A"), ItemType("Class"), Item()), a);
    EXPECT_TRUE(cache->find(String("A"), ItemType("class"), Item()).isNull());
    EXPECT_TRUE(cache->find(String("a"), ItemType("Class"), Item()).isNull());
    EXPECT_TRUE(cache->find(String("B"), ItemType("Class"), Item()).isNull());
}

TEST_F(ItemCacheTest, QualifiersAreTheSameObjectOrAnotherKey) {
    // Both qualifiers have the same name and type. If keys compared them by those, the second
    // insert below would replace the first.
    const Item q1 = item("Q", "Class");
    const Item q2 = item("Q", "Class");
    const Item under1 = item("A", "Attr", q1);
    const Item under2 = item("A", "Attr", q2);
    const Item unqualified = item("A", "Attr");
    cache->insert(under1);
    cache->insert(under2);
    cache->insert(unqualified);
    EXPECT_EQ(cache->find(String("A"), ItemType("Attr"), q1), under1);
    EXPECT_EQ(cache->find(String("A"), ItemType("Attr"), q2), under2);
    // Having no qualifier is a key of its own and matches neither of the qualified entries.
    EXPECT_EQ(cache->find(String("A"), ItemType("Attr"), Item()), unqualified);
}

TEST_F(ItemCacheTest, AnotherTypeIsAnotherEntryAndAnEqualKeyTakesTheNewItem) {
    const Item typed = item("A", "Class");
    const Item otherType = item("A", "Attr");
    const Item replacement = item("A", "Class");
    cache->insert(typed);
    cache->insert(otherType);
    EXPECT_EQ(cache->find(String("A"), ItemType("Class"), Item()), typed);
    EXPECT_EQ(cache->find(String("A"), ItemType("Attr"), Item()), otherType);
    // The key equals that of the first item although the object differs, so only the Class entry
    // changes hands.
    cache->insert(replacement);
    EXPECT_EQ(cache->find(String("A"), ItemType("Class"), Item()), replacement);
    EXPECT_EQ(cache->find(String("A"), ItemType("Attr"), Item()), otherType);
}

TEST_F(ItemCacheTest, ACachedItemIsHeldUntilTheCacheGoes) {
    const Item a = item("A", "Class");
    Item_proxy* proxy = a.get();
    const int32_t before = proxy->referenceCount();
    cache->insert(a);
    // The cache adds exactly one reference to the item, and dropping the cache gives it back.
    EXPECT_EQ(proxy->referenceCount(), before + 1);
    cache.reset();
    EXPECT_EQ(proxy->referenceCount(), before);
}

TEST_F(ItemCacheTest, RemovingTakesTheEntryAndAnAbsentItemGivesMinusOneLoggingNothing) {
    Recorder recorder;
    projectProxy->addObserver(&recorder);
    const Item a = item("A", "Class");
    EXPECT_EQ(cache->remove(a), -1);
    EXPECT_TRUE(recorder.events.empty());
    cache->insert(a);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"changed"});
    EXPECT_EQ(cache->remove(a), 0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"changed", "changed"}));
    EXPECT_TRUE(cache->find(String("A"), ItemType("Class"), Item()).isNull());
    EXPECT_EQ(cache->remove(a), -1);
    // The count stays at two, one notice for the insert and one for the successful removal.
    // Removing an absent item is told by -1 alone, without an error.
    EXPECT_EQ(recorder.events.size(), 2u);
    EXPECT_TRUE(raised().empty()) << raisedText();
    // The project was given the address of a local object, so the recorder must be taken off
    // before it goes out of scope.
    projectProxy->removeObserver(&recorder);
}

TEST_F(ItemCacheTest, InsideATransactionTheProjectJoinsTheObjectLogAndIsStoredAtTheCommit) {
    ASSERT_EQ(Transaction::begin(), 0) << raisedText();
    cache->insert(item("A", "Class"));
    cache->insert(item("B", "Class"));
    // Two inserts have changed the project by now, yet nothing is stored before the commit, which
    // then stores it once and not once per change.
    EXPECT_EQ(projectProxy->stores, 0);
    ASSERT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_EQ(projectProxy->stores, 1);
}

TEST(ItemCacheKeyTest, AKeyHashesByItsNameAlone) {
    const ItemCache::Key key(String("Name"), ItemType("Class"));
    const ItemCache::Key otherType(String("Name"), ItemType("Attr"));
    EXPECT_EQ(ItemCache::Key::hash(key), String("Name").hash());
    // Keys that differ in type share a hash value, so telling them apart is left to the equality
    // operator.
    EXPECT_EQ(ItemCache::Key::hash(key), ItemCache::Key::hash(otherType));
    EXPECT_FALSE(key == otherType);
    // A key made without a qualifier equals one made with a null qualifier.
    EXPECT_TRUE(key == ItemCache::Key(String("Name"), ItemType("Class"), Item()));
}

}  // namespace
}  // namespace item_cache_test
}  // namespace itemtest
