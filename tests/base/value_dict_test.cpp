// Tests of ValueDict<K,V>: values are held by copy, a present key keeps its first key copy
// while its value is overwritten, and every release deletes the entry's copies.
#include "base/ValueDict.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/String.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace value_dict_test {

namespace {

// A key equal by id alone, carrying a tag that tells copies of different inserts apart;
// counts the live key objects.
struct TaggedKey {
    TaggedKey(int i, std::string t) : id(i), tag(std::move(t)) { ++live; }
    TaggedKey(const TaggedKey& other) : id(other.id), tag(other.tag) { ++live; }
    ~TaggedKey() { --live; }
    bool operator==(const TaggedKey& other) const { return id == other.id; }

    int id;
    std::string tag;
    static int live;
};
int TaggedKey::live = 0;

uint32_t hashTagged(const TaggedKey& k) { return uint32_t(k.id); }

TEST(ValueDict, APresentKeyKeepsItsFirstCopyAndTakesTheNewValue) {
    {
        ValueDict<TaggedKey, String> table(&hashTagged);
        table.insert(TaggedKey(1, "first"), "one");
        table.insert(TaggedKey(1, "second"), "uno");
        EXPECT_EQ(table.count(), 1u);
        ValueAssoc<TaggedKey, String>* entry = table.entry(TaggedKey(1, "probe"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->key.tag, "first");
        EXPECT_EQ(entry->value, String("uno"));
        EXPECT_EQ(TaggedKey::live, 1);
    }
    EXPECT_EQ(TaggedKey::live, 0);
}

TEST(ValueDict, ValuesAreCopies) {
    ValueDict<String, String> table(&hashString);
    String value("v");
    table.insert("k", value);
    value += "changed";
    EXPECT_EQ(*table.lookup("k"), String("v"));
    *table.lookup("k") = "w";
    EXPECT_EQ(*table.lookup("k"), String("w"));
    EXPECT_EQ(table.lookup("absent"), nullptr);
}

TEST(ValueDict, RemovalReleasesKeyAndValue) {
    ValueDict<TaggedKey, int> table(&hashTagged);
    for (int i = 0; i < 10; ++i) table.insert(TaggedKey(i, "t"), i * i);
    EXPECT_EQ(TaggedKey::live, 10);
    EXPECT_EQ(table.removeKey(TaggedKey(3, "x")), 1);
    EXPECT_EQ(table.removeKey(TaggedKey(3, "x")), 0);
    EXPECT_EQ(TaggedKey::live, 9);
    for (int i = 0; i < 10; ++i) {
        int* v = table.lookup(TaggedKey(i, "x"));
        if (i == 3) {
            EXPECT_EQ(v, nullptr);
        } else {
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(*v, i * i);
        }
    }
    table.clear(kDeleteEntriesMode);
    EXPECT_EQ(TaggedKey::live, 0);
}

TEST(ValueDict, CopiesAreIndependent) {
    ValueDict<String, String> table(&hashString);
    table.insert("a", "1");
    ValueDict<String, String> copy(table);
    copy.insert("a", "2");
    copy.insert("b", "3");
    EXPECT_EQ(*table.lookup("a"), String("1"));
    EXPECT_EQ(table.lookup("b"), nullptr);
    table = copy;
    EXPECT_EQ(*table.lookup("a"), String("2"));
    std::set<std::string> keys;
    ValueDictIter<String, String> it(table);
    for (ValueAssoc<String, String>* e = it.first(); e != nullptr; e = it.next()) keys.insert(e->key.chars());
    EXPECT_EQ(keys, (std::set<std::string>{"a", "b"}));
}

}  // namespace

}  // namespace value_dict_test
