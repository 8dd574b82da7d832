// Tests of QZList<T>: typed storage, sort, shallow copies, and the destroying operations,
// observed through counting elements whose destructors record what the list holds.
#include "base/QZList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace qzlist_test {

namespace {

// The doubled backslashes escape the square brackets for the regular expression, so that they
// match literally; unescaped they would form a character class. EXPECT_DEATH looks for the pattern
// in what the dying process writes to stderr.
const char kIndexErrorPattern[] = "\\[INDEXRANGE\\] Index out of range in FlexibleArray";

// An element that records its destruction: its name and the names the observed list held
// at that moment.
class Tracked {
public:
    // Both pointers are borrowed and are used again in the destructor, so the log and the observed
    // list must outlive the element. Without an observed list the record reads "sees []", the same
    // as for an empty one.
    Tracked(std::string name, std::vector<std::string>* log, const QZList<Tracked>* observed = nullptr)
        : name_(std::move(name)), log_(log), observed_(observed) {}
    // Reads the list during deletion, so the record shows whether the element was taken out first:
    // destroying a from [a,b] must give "a sees [b]". describe() dereferences each non-null
    // element, so a list that still held an already deleted one would be read through a dangling
    // pointer.
    virtual ~Tracked() { log_->push_back(name_ + " sees [" + describe() + "]"); }
    const std::string& name() const { return name_; }

private:
    std::string describe() const {
        std::string out;
        if (observed_ == nullptr) return out;
        for (int i = 0; i < observed_->count(); ++i) {
            if (!out.empty()) out += ",";
            Tracked* t = (*observed_)[i];
            out += t == nullptr ? "null" : t->name_;
        }
        return out;
    }

    std::string name_;
    std::vector<std::string>* log_;
    const QZList<Tracked>* observed_;
};

std::vector<std::string> names(const QZList<Tracked>& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list[i] == nullptr ? "null" : list[i]->name());
    return out;
}

// The list does not delete its elements when it goes, so tests that leave elements in it end with
// clearAndDestroy(). That call must come while log is alive, because the destructors write to it.
class QZListTest : public ::testing::Test {
protected:
    Tracked* make(const std::string& name) { return new Tracked(name, &log, &list); }
    // The name "null" stands for a null slot, matching how names() and describe() print one.
    void fill(const std::vector<std::string>& names) {
        for (const std::string& n : names) list.append(n == "null" ? nullptr : make(n));
    }

    std::vector<std::string> log;
    QZList<Tracked> list;
};

TEST_F(QZListTest, DestroyRangeRemovesBeforeDeletingInIndexOrder) {
    fill({"a", "b", "c", "d"});
    // Both bounds are inclusive. That b and c both see [a,d] proves that the whole range leaves
    // the list before the first deletion; removing one element at a time would record "b sees
    // [a,c,d]".
    list.destroyRange(1, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"b sees [a,d]", "c sees [a,d]"}));
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "d"}));
    list.clearAndDestroy();
}

TEST_F(QZListTest, DestroyRangeWithABadRangeAborts) {
    fill({"a", "b"});
    // Each death check runs its statement in a child process, so the list here keeps its two
    // elements for the next check. The last valid index is 1, which makes 2 a bad upper bound.
    EXPECT_DEATH(list.destroyRange(0, 2), kIndexErrorPattern);
    EXPECT_DEATH(list.destroyRange(1, 0), kIndexErrorPattern);
    EXPECT_DEATH(list.destroyRange(-1, 0), kIndexErrorPattern);
    EXPECT_DEATH(list.destroyRange(0, -1), kIndexErrorPattern);
    QZList<Tracked> empty;
    // With no elements even index 0 is out of range, so an empty list has no valid range.
    EXPECT_DEATH(empty.destroyRange(0, 0), kIndexErrorPattern);
    list.clearAndDestroy();
}

TEST_F(QZListTest, ClearAndDestroySkipsNullElements) {
    fill({"a", "null", "b"});
    list.clearAndDestroy();
    EXPECT_EQ(log, (std::vector<std::string>{"a sees []", "b sees []"}));
    EXPECT_EQ(list.count(), 0);
    // Three appends took the capacity from 0 to 2 and then to 4.
    EXPECT_EQ(list.capacity(), 4u);  // the storage stays
    list.clearAndDestroy();           // an empty list is left alone
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(QZListTest, DestroyAtOutsideTheListDoesNothing) {
    fill({"a", "b"});
    // Index 2 equals the count, one past the last element. Unlike destroyRange(), destroyAt()
    // ignores a bad index instead of aborting.
    list.destroyAt(2);
    list.destroyAt(-1);
    EXPECT_TRUE(log.empty());
    list.destroyAt(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a sees [b]"}));
    list.clearAndDestroy();
}

TEST_F(QZListTest, DestroyLastSkipsANullElementAndIgnoresAnEmptyList) {
    fill({"a", "null"});
    list.destroyLast();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(names(list), (std::vector<std::string>{"a"}));
    list.destroyLast();
    EXPECT_EQ(log, (std::vector<std::string>{"a sees []"}));
    list.destroyLast();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(QZListTest, DestroyOfAPointerNotInTheListStillDeletesIt) {
    fill({"a", "null", "b", "null"});
    // x is not appended but observes the fixture's list, so its record also shows that the search
    // left all four slots alone.
    list.destroy(make("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"x sees [a,null,b,null]"}));
    list.destroy(nullptr);  // takes out the first null slot only
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "null"}));
    // With the first null slot gone, b has moved from index 2 to index 1.
    list.destroy(list[1]);
    EXPECT_EQ(log.back(), "b sees [a,null]");
    list.clearAndDestroy();
}

// Returns a negative, zero or positive number, as std::string::compare does. It dereferences both
// arguments, so it cannot be used on a list with null slots.
int byName(Tracked* a, Tracked* b) { return a->name().compare(b->name()); }

TEST_F(QZListTest, SortOrdersByTheComparison) {
    list.sort(&byName);  // empty: nothing happens
    fill({"c", "a", "b"});
    list.sort(&byName);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "c"}));
    list.clearAndDestroy();
}

TEST_F(QZListTest, CopiesAreShallowAndDeleteNothing) {
    fill({"a", "b"});
    {
        QZList<Tracked> copy(list);
        EXPECT_EQ(copy[0], list[0]);
        EXPECT_EQ(copy.capacity(), list.capacity());
        QZList<Tracked> assigned;
        assigned = copy;
        // A self-assignment through a const reference. The elements must survive it, which an
        // assignment that emptied its target before reading the source would not manage.
        assigned = std::as_const(assigned);
        EXPECT_EQ(names(assigned), (std::vector<std::string>{"a", "b"}));
    }
    // Both copies have gone out of scope here, and the elements they shared with list are still
    // alive.
    EXPECT_TRUE(log.empty());
    list.clearAndDestroy();
}

TEST_F(QZListTest, GrowthFromNoStorageDoubles) {
    EXPECT_EQ(list.data(), nullptr);
    std::vector<unsigned> capacities;
    for (int i = 0; i < 5; ++i) {
        list.append(nullptr);
        capacities.push_back(list.capacity());
    }
    // The first append allocates 2 slots; after that a full list doubles, at the third append to 4
    // and at the fifth to 8.
    EXPECT_EQ(capacities, (std::vector<unsigned>{2, 2, 4, 4, 8}));
}

TEST_F(QZListTest, IndexAccessOutsideTheListAborts) {
    fill({"a"});
    EXPECT_DEATH(list[1], kIndexErrorPattern);
    EXPECT_DEATH(list[-1], kIndexErrorPattern);
    list.clearAndDestroy();
}

// A second base at a non-zero offset: the typed list must convert pointers on the way in.
struct Other {
    virtual ~Other() = default;
    int tag = 7;
};
// Tracked comes first, so a Both pointer and its Other pointer differ in address. Storing the
// unconverted address would make the reads of tag and the virtual destructor call go through the
// wrong subobject.
struct Both : Tracked, Other {
    explicit Both(std::vector<std::string>* log) : Tracked("both", log) {}
};

TEST(QZListTyped, DerivedPointersAreStoredAsTheElementType) {
    std::vector<std::string> log;
    QZList<Other> list;
    Both* both = new Both(&log);
    list.append(both);
    list.insert(0, both);
    EXPECT_EQ(list[0], static_cast<Other*>(both));
    EXPECT_EQ(list[1]->tag, 7);
    EXPECT_EQ(list.indexOf(both), 0);
    // Takes out one of the two slots holding the same object without deleting it. With both left
    // in, clearAndDestroy() would meet the same object twice.
    list.remove(both);
    EXPECT_EQ(list.count(), 1);
    list.clearAndDestroy();  // deletes through Other's virtual destructor
    EXPECT_EQ(log, (std::vector<std::string>{"both sees []"}));
}

}  // namespace

}  // namespace qzlist_test
