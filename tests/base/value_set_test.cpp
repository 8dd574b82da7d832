// Tests of ValueSet<T>: heap copies of values, duplicates refused, removal and release.
#include "base/ValueSet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/String.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace value_set_test {

namespace {

TEST(ValueSet, HoldsOneCopyPerValue) {
    ValueSet<String> set(&hashString);
    String text("abc");
    EXPECT_EQ(set.insert(text), 1);
    EXPECT_EQ(set.insert(String("abc")), 0);
    EXPECT_EQ(set.count(), 1u);
    ASSERT_NE(set.lookup("abc"), nullptr);
    EXPECT_NE(set.lookup("abc"), &text);
    EXPECT_TRUE(set.contains("abc"));
    EXPECT_FALSE(set.contains("abd"));
}

TEST(ValueSet, RemoveAndClearReleaseTheCopies) {
    ValueSet<String> set(&hashString);
    String shared("shared text");
    set.insert(shared);
    EXPECT_EQ(shared.buffer()->refcount, 2u);
    EXPECT_EQ(set.remove(shared), 1);
    EXPECT_EQ(shared.buffer()->refcount, 1u);
    EXPECT_EQ(set.remove(shared), 0);
    set.insert(shared);
    set.clear(kDeleteEntriesMode);
    EXPECT_EQ(shared.buffer()->refcount, 1u);
    set.insert(shared);
    {
        ValueSet<String> copy(set);
        EXPECT_EQ(shared.buffer()->refcount, 3u);
    }
    EXPECT_EQ(shared.buffer()->refcount, 2u);
}

TEST(ValueSetIter, VisitsEveryValueOnce) {
    ValueSet<String> set(&hashString);
    for (int i = 0; i < 25; ++i) set.insert(String(std::to_string(i % 20).c_str()));
    std::set<std::string> seen;
    ValueSetIter<String> it(set);
    for (String* s = it.first(); s != nullptr; s = it.next()) EXPECT_TRUE(seen.insert(s->chars()).second);
    EXPECT_EQ(seen.size(), 20u);
}

}  // namespace

}  // namespace value_set_test
