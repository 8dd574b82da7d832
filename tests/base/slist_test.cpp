// Tests of SList<T>: the destroying operations, observed through elements that count their
// destructions, and that copying, assigning and destroying a list delete nothing.
#include "base/SList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace slist_test {

namespace {

class Counted {
public:
    Counted(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    virtual ~Counted() { log_->push_back(name_); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

std::vector<std::string> names(const SList<Counted>& list) {
    std::vector<std::string> out;
    SListIter<Counted> it(list);
    while (Counted* c = it.next()) out.push_back(c->name());
    return out;
}

class SListTest : public ::testing::Test {
protected:
    Counted* make(const std::string& name) { return new Counted(name, &deleted); }
    std::vector<std::string> deleted;
};

TEST_F(SListTest, ClearAndDestroyStopsAtTheFirstNullElement) {
    SList<Counted> list;
    list.append(make("a"));
    list.append(nullptr);
    std::unique_ptr<Counted> behind(make("c"));
    list.append(behind.get());
    list.clearAndDestroy();
    EXPECT_EQ(deleted, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(list.isEmpty());  // every link is gone, also the one behind the null
}

TEST_F(SListTest, DestroyDeletesAPointerNotInTheList) {
    SList<Counted> list;
    list.append(make("a"));
    list.append(nullptr);
    list.append(nullptr);
    list.destroy(make("x"));
    EXPECT_EQ(deleted, (std::vector<std::string>{"x"}));
    list.destroy(nullptr);  // removes the first null link only, deletes nothing
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(deleted.size(), 1u);
    list.destroy(list.first());
    EXPECT_EQ(deleted, (std::vector<std::string>{"x", "a"}));
    EXPECT_EQ(list.count(), 1);
}

TEST_F(SListTest, DestroyCurrentOfTheFirstContinuesWithTheFollowingElement) {
    SList<Counted> list;
    for (const char* n : {"a", "b", "c"}) list.append(make(n));
    SListIter<Counted> it(list);
    ASSERT_EQ(it.next()->name(), "a");
    list.destroyCurrent(it);
    EXPECT_EQ(deleted, (std::vector<std::string>{"a"}));
    EXPECT_EQ(it.current(), nullptr);
    EXPECT_EQ(it.next()->name(), "b");
    list.destroyCurrent(it);
    EXPECT_EQ(it.next()->name(), "c");
    EXPECT_EQ(names(list), (std::vector<std::string>{"c"}));
    list.clearAndDestroy();
}

TEST_F(SListTest, ClearAndDestroyOnACopyDeletesTheSharedElements) {
    SList<Counted> list;
    for (const char* n : {"a", "b"}) list.append(make(n));
    SList<Counted> copy(list);
    copy.clearAndDestroy();
    EXPECT_EQ(deleted, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list.count(), 2);  // the first list still has its (now dangling) links
    list.clear();
}

TEST_F(SListTest, DestroyingOrAssigningAListDeletesNothing) {
    std::unique_ptr<Counted> a(make("a"));
    std::unique_ptr<Counted> b(make("b"));
    {
        SList<Counted> list;
        list.append(a.get());
        SList<Counted> other;
        other.append(b.get());
        other = list;
        EXPECT_EQ(names(other), (std::vector<std::string>{"a"}));
    }
    EXPECT_TRUE(deleted.empty());
}

}  // namespace

}  // namespace slist_test
