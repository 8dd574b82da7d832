// Tests of Bag<K,V>: per-key value lists in insertion order, the 1/0/-1 results of remove,
// and which removal modes delete the value objects.
#include "base/Bag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/String.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace bag_test {

namespace {

// A value writes its name to the log as it is destroyed, so a test can tell which objects a bag
// deleted, how often and in what order, without touching freed memory. The log is only borrowed
// and must outlive the values.
class Value {
public:
    Value(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    virtual ~Value() { log_->push_back(name_); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// The list is dereferenced unchecked, and lookup gives null for an absent key, so call this only
// for a key that still has values.
std::vector<std::string> names(const SList<Value>* list) {
    std::vector<std::string> out;
    SListIter<Value> it(*list);
    while (Value* v = it.next()) out.push_back(v->name());
    return out;
}

class BagTest : public ::testing::Test {
protected:
    Value* make(const std::string& name) { return new Value(name, &deleted); }
    // Declared before the bag and therefore destroyed after it, so the log still exists while the
    // bag is torn down.
    std::vector<std::string> deleted;
    Bag<String, Value> bag{&hashString};
};

TEST_F(BagTest, InsertInsertRemoveRemoveRemoveGivesOneZeroMinusOne) {
    Value* p = make("p");
    bag.insert("k", p);
    // The same pointer twice makes two entries. The first remove leaves one and gives 1, the
    // second empties the list, drops the key and gives 0, and the third finds no key and gives -1.
    bag.insert("k", p);
    EXPECT_EQ(bag.remove("k", p), 1);
    EXPECT_EQ(bag.lookup("k")->count(), 1);
    EXPECT_EQ(bag.remove("k", p), 0);
    EXPECT_EQ(bag.lookup("k"), nullptr);
    EXPECT_EQ(bag.count(), 0u);
    EXPECT_EQ(bag.remove("k", p), -1);
    EXPECT_TRUE(deleted.empty());  // the value survives its key
    delete p;
}

TEST_F(BagTest, RemovingAPointerNotInTheListChangesNothing) {
    Value* p = make("p");
    Value* q = make("q");
    bag.insert("k", p);
    // A result of 1 says only that the key still has values, not that something was removed.
    EXPECT_EQ(bag.remove("k", q), 1);
    EXPECT_EQ(names(bag.lookup("k")), (std::vector<std::string>{"p"}));
    delete p;
    delete q;
}

TEST_F(BagTest, ValuesKeepInsertionOrderPerKey) {
    bag.insert("a", make("a1"));
    bag.insert("b", make("b1"));
    bag.insert("a", make("a2"));
    EXPECT_EQ(bag.count(), 2u);
    EXPECT_EQ(names(bag.lookup("a")), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(names(bag.lookup("b")), (std::vector<std::string>{"b1"}));
    bag.clear(kDeleteValuesMode);
    EXPECT_EQ(deleted.size(), 3u);
}

TEST_F(BagTest, DestructionAndModeOneDeleteNoValue) {
    Value* p = make("p");
    {
        Bag<String, Value> local(&hashString);
        local.insert("x", p);
        // This entry stays in the bag, so the destructor has a value to leave alone as well.
        local.insert("y", p);
        EXPECT_EQ(local.removeKey("x", kDeleteEntriesMode), 1);
    }
    EXPECT_TRUE(deleted.empty());
    bag.insert("z", p);
    // Here the bag deletes p, so the test must not delete it again.
    bag.removeKey("z", kDeleteValuesMode);
    EXPECT_EQ(deleted, (std::vector<std::string>{"p"}));
}

TEST_F(BagTest, CopiesHaveTheirOwnListsOfTheSameValues) {
    Value* p = make("p");
    bag.insert("k", p);
    Bag<String, Value> copy(bag);
    copy.insert("k", p);
    EXPECT_EQ(bag.lookup("k")->count(), 1);
    EXPECT_EQ(copy.lookup("k")->count(), 2);
    BagIter<String, Value> it(copy);
    ASSERT_NE(it.first(), nullptr);
    EXPECT_EQ(it.current()->key, String("k"));
    EXPECT_EQ(it.next(), nullptr);
    // Both bags still hold p, three entries in all, but it is one object: one delete is enough,
    // because destroying a bag leaves its values alone.
    delete p;
}

}  // namespace

}  // namespace bag_test
