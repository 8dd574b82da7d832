// Tests of Dictionary<K,V> with String keys and counting value objects: replacement keeps
// the old value alive, the removal modes decide what is deleted, copies copy keys and
// share values, and the destructor deletes no value.
#include "base/Dictionary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/String.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace dictionary_test {

namespace {

// Writes its name into the caller's log as it is destroyed, so a test can read there which values
// were deleted, how often and in what order. The log is not owned and must outlive every value
// that points to it.
class Value {
public:
    Value(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    ~Value() { log_->push_back(name_); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

using Table = Dictionary<String, Value>;

class DictionaryTest : public ::testing::Test {
protected:
    // The caller owns the new value unless a table is later told to delete it; whatever no table
    // deletes, the test must delete itself.
    Value* make(const std::string& name) { return new Value(name, &deleted); }
    std::vector<std::string> deleted;
};

TEST_F(DictionaryTest, InsertOnAPresentKeyReplacesThePointerAndModeTwoDeletesOnlyTheNewer) {
    Table table(&hashString);
    // Kept by the test because replacement drops the table's only pointer to this value without
    // deleting it.
    Value* older = make("older");
    table.insert("k", older);
    table.insert("k", make("newer"));
    EXPECT_EQ(table.count(), 1u);
    EXPECT_EQ(table.lookup("k")->name(), "newer");
    table.clear(kDeleteValuesMode);
    // Just "newer" is logged: neither the second insert nor clear() touched "older".
    EXPECT_EQ(deleted, (std::vector<std::string>{"newer"}));
    EXPECT_EQ(table.slotCount(), 4u);
    delete older;
}

TEST_F(DictionaryTest, LookupOfAnAbsentKeyIsNull) {
    Table table(&hashString);
    // A stored null makes lookup() ambiguous: it would answer null for "a" as it does for "b".
    // Only entry() tells a present key from an absent one.
    table.insert("a", nullptr);
    EXPECT_EQ(table.lookup("b"), nullptr);
    EXPECT_EQ(table.entry("b"), nullptr);
    ASSERT_NE(table.entry("a"), nullptr);
    EXPECT_EQ(table.entry("a")->key, String("a"));
}

TEST_F(DictionaryTest, RemovalModesDecideWhatIsDeleted) {
    Table table(&hashString);
    Value* kept = make("kept");
    table.insert("zero", kept);
    // Two keys share one value, so a mode that deleted values could be used for neither without
    // leaving the other key a dangling pointer.
    table.insert("one", kept);
    table.insert("two", make("two"));
    // Must be fetched before the removal: mode 0 unlinks the record without deleting it, and
    // afterwards the table no longer leads to it.
    Assoc<String, Value>* taken = table.entry("zero");
    EXPECT_EQ(table.removeKey("zero", 0), 1);  // only the slot: the caller holds the entry
    EXPECT_EQ(table.entry("zero"), nullptr);
    delete taken;
    EXPECT_EQ(table.removeKey("one", kDeleteEntriesMode), 1);
    EXPECT_EQ(table.removeKey("two", kDeleteValuesMode), 1);
    // The answer is the number of records removed, so a second removal of the same key gives 0.
    EXPECT_EQ(table.removeKey("two"), 0);
    EXPECT_EQ(deleted, (std::vector<std::string>{"two"}));
    EXPECT_EQ(table.count(), 0u);
    delete kept;
}

TEST_F(DictionaryTest, DestructionReleasesKeysButNoValue) {
    Value* value = make("v");
    String key("shared key text");
    {
        Table table(&hashString);
        table.insert(key, value);
        table.insert("other", value);
        EXPECT_EQ(table.entry(key)->key.buffer(), key.buffer());  // the key copy shares
        // One count is for the local key and one for the table's copy; "other" has a text of its
        // own and adds nothing.
        EXPECT_EQ(key.buffer()->refcount, 2u);
    }
    EXPECT_EQ(key.buffer()->refcount, 1u);  // the table's copy is released
    EXPECT_TRUE(deleted.empty());
    delete value;
}

TEST_F(DictionaryTest, CopiesCopyTheRecordsAndShareTheValues) {
    Value* value = make("v");
    Table table(&hashString, 8);
    table.insert("a", value);
    Table copy(table);
    // Different record addresses but the same value pointer, so a value deleted through one table
    // would dangle in the other.
    EXPECT_NE(copy.entry("a"), table.entry("a"));
    EXPECT_EQ(copy.lookup("a"), value);
    Table assigned(&hashString);
    // Assignment must replace and not merge: this key has to be gone afterwards.
    assigned.insert("gone", nullptr);
    assigned = copy;
    // Self-assignment: an operator that emptied its target before reading the source would lose
    // "a" here.
    assigned = std::as_const(assigned);
    EXPECT_EQ(assigned.count(), 1u);
    EXPECT_EQ(assigned.lookup("gone"), nullptr);
    EXPECT_EQ(assigned.lookup("a"), value);
    EXPECT_TRUE(deleted.empty());
    delete value;
}

TEST_F(DictionaryTest, IteratorYieldsEveryEntryOnce) {
    Table table(&hashString);
    DictIter<String, Value> none(table);
    EXPECT_EQ(none.first(), nullptr);
    std::set<std::string> keys;
    for (int i = 0; i < 30; ++i) table.insert(String(std::to_string(i).c_str()), nullptr);
    DictIter<String, Value> it(table);
    for (Assoc<String, Value>* a = it.first(); a != nullptr; a = it.next()) {
        // The set refuses a repeated key, so this check catches duplicates, while the size of 30
        // below catches entries that were missed.
        EXPECT_TRUE(keys.insert(a->key.chars()).second);
    }
    EXPECT_EQ(keys.size(), 30u);
}

TEST_F(DictionaryTest, KeysOfOtherTypesWithTheirStandardHashes) {
    Dictionary<unsigned long, Value> byNumber(&hashUnsignedLong);
    Value* value = make("n");
    // Multiples of 1024 agree in their low ten bits, which makes them a hard case for a hash that
    // looks at those bits alone; the last key is 99 * 1024 = 101376.
    for (unsigned long k = 0; k < 100; ++k) byNumber.insert(k * 1024, value);
    EXPECT_EQ(byNumber.count(), 100u);
    EXPECT_EQ(byNumber.lookup(99 * 1024), value);
    EXPECT_EQ(byNumber.lookup(1), nullptr);

    Dictionary<void*, Value> byAddress(&hashPointerKey);
    byAddress.insert(value, value);
    EXPECT_EQ(byAddress.lookup(value), value);
    EXPECT_EQ(byAddress.lookup(&byAddress), nullptr);
    delete value;
}

}  // namespace

}  // namespace dictionary_test
