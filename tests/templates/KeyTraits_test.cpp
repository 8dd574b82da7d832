// compareKeys and sameKey: text keys by byte equality and collation order, version numbers
// as texts, handles by identity and address.
#include "templates/KeyTraits.h"

#include "tests/templates/IndexTestItems.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>

// The file's names apart from those of the other files compiled in one unit with it.
namespace key_traits_test {

namespace {

using indextest::Item;
using indextest::ItemRef;

class KeyTraitsTest : public indextest::IndexTest {};

TEST_F(KeyTraitsTest, TextsInDifferentBuffersAreEqual) {
    // Concatenating at run time gives `built` a buffer of its own, so equality below has to come
    // from the bytes. The ASSERT_NE guards that precondition: with a shared buffer the test would
    // prove nothing.
    const String built = String("alp") + "ha";
    const String literal("alpha");
    ASSERT_NE(built.buffer(), literal.buffer());
    EXPECT_TRUE(sameKey(built, literal));
    EXPECT_EQ(compareKeys(built, literal, 1), 0);
    EXPECT_EQ(compareKeys(built, literal, 0), 0);
}

TEST_F(KeyTraitsTest, TextOrderFollowsTheCollationBothWays) {
    struct Case {
        const char* node;
        const char* key;
        int ascending;
    };
    const Case cases[] = {
        {"alpha", "beta", -1}, {"beta", "alpha", 1}, {"Zeta", "alpha", -1},
        {"", "a", -1},         {"ab", "a", 1},       {"a", "ab", -1},
    };
    // The result places the first argument relative to the second, and a last argument of 0 turns
    // the sign. "Zeta" sorts before "alpha" because 'Z' (90) is below 'a' (97), and a prefix such
    // as "a" sorts before "ab".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " vs " + c.key);
        EXPECT_EQ(compareKeys(String(c.node), String(c.key), 1), c.ascending);
        EXPECT_EQ(compareKeys(String(c.node), String(c.key), 0), -c.ascending);
        EXPECT_FALSE(sameKey(String(c.node), String(c.key)));
    }
}

TEST_F(KeyTraitsTest, VersionTextTenSortsBeforeNineInTheCLocale) {
    EXPECT_EQ(compareKeys(VersionNumber("10"), VersionNumber("9"), 1), -1);
    EXPECT_EQ(compareKeys(VersionNumber("9"), VersionNumber("10"), 1), 1);
    // The texts agree up to "1.", then '1' is below '9'. That is -1 ascending, so 1 with the order
    // turned.
    EXPECT_EQ(compareKeys(VersionNumber("1.10"), VersionNumber("1.9"), 0), 1);
    EXPECT_TRUE(sameKey(VersionNumber(String("1.") + "2"), VersionNumber("1.2")));
    EXPECT_FALSE(sameKey(VersionNumber("1.2"), VersionNumber("1.20")));
}

TEST_F(KeyTraitsTest, HandlesCompareByIdentityThenAddress) {
    ItemRef first = Item::make("a");
    ItemRef second = Item::make("b");
    ItemRef copyOfFirst = first;
    EXPECT_TRUE(sameKey(first, copyOfFirst));
    EXPECT_EQ(compareKeys(first, copyOfFirst, 1), 0);
    EXPECT_FALSE(sameKey(first, second));

    // Which object gets the lower address varies from run to run, so the expected sign is worked
    // out here. The cast to integers gives a defined order, which `<` on pointers to unrelated
    // objects does not.
    const bool firstLower = reinterpret_cast<std::uintptr_t>(first.get()) <
                            reinterpret_cast<std::uintptr_t>(second.get());
    const int expected = firstLower ? -1 : 1;
    EXPECT_EQ(compareKeys(first, second, 1), expected);
    EXPECT_EQ(compareKeys(second, first, 1), -expected);
    EXPECT_EQ(compareKeys(first, second, 0), -expected);
}

TEST_F(KeyTraitsTest, NullHandleIsBelowEveryOtherAndEqualToNull) {
    ItemRef item = Item::make("a");
    EXPECT_EQ(compareKeys(ItemRef(), ItemRef(), 1), 0);
    EXPECT_TRUE(sameKey(ItemRef(), ItemRef()));
    // Null takes part in the order like a lowest address, so turning the order puts it last.
    EXPECT_EQ(compareKeys(ItemRef(), item, 1), -1);
    EXPECT_EQ(compareKeys(ItemRef(), item, 0), 1);
    EXPECT_EQ(compareKeys(item, ItemRef(), 1), 1);
}

TEST_F(KeyTraitsTest, KeyTextsRenderTheValue) {
    EXPECT_STREQ(KeyTraits<String>::keyText(String("name")).chars(), "name");
    EXPECT_STREQ(KeyTraits<VersionNumber>::keyText(VersionNumber("1.2")).chars(), "1.2");
    // A null handle has no object to supply a text, hence the placeholder.
    EXPECT_STREQ(KeyTraits<ItemRef>::keyText(ItemRef()).chars(), "?");
    EXPECT_STREQ(KeyTraits<ItemRef>::keyText(Item::make("linked")).chars(), "linked");
}

}  // namespace

}  // namespace key_traits_test
