// The process environment: case-insensitive look-ups over the C library's block, changes
// that reach getenv, and subscribers that hear only of real changes.
#include "base/Environ.h"

#include "base/String.h"
#include "tests/base/EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace environ_test {

namespace {

// Records every notification as "set NAME" or "unset NAME".
class RecordingSubscriber : public EnvironSubscriber {
public:
    // The name is copied into a string at once, so the record does not depend on how long the
    // passed pointer stays valid.
    void variableSet(const char* name) override { heard.push_back(std::string("set ") + name); }
    void variableUnset(const char* name) override {
        heard.push_back(std::string("unset ") + name);
    }
    std::vector<std::string> heard;
};

class EnvironTest : public ::testing::Test {
protected:
    // Both spellings are cleared because they are separate variables to the C library, and a
    // leftover of either would change what a look-up finds.
    void SetUp() override {
        for (const char* name : {"STRATMIG_T_ABC", "stratmig_t_abc", "STRATMIG_T_LOWER",
                                 "stratmig_t_lower", "STRATMIG_T_PUT"}) {
            guard.unset(name);
        }
        // Subscribing comes after the clearing, so the record starts empty whatever the clearing
        // does.
        Environ::subscribe(&subscriber);
    }
    // Environ is given a pointer to a member of the fixture, so it must be taken back before the
    // fixture is destroyed.
    void TearDown() override { Environ::unsubscribe(&subscriber); }

    testsupport::EnvironmentGuard guard;
    RecordingSubscriber subscriber;
};

TEST_F(EnvironTest, SetStoresTheUpperCaseNameAndAnyCaseFindsIt) {
    Environ::set("stratmig_t_abc", "one");

    ASSERT_NE(std::getenv("STRATMIG_T_ABC"), nullptr);
    EXPECT_STREQ(std::getenv("STRATMIG_T_ABC"), "one");
    // getenv compares exactly, which proves that the block holds the upper-case name alone.
    EXPECT_EQ(std::getenv("stratmig_t_abc"), nullptr);
    for (const char* query : {"stratmig_t_abc", "Stratmig_T_Abc", "STRATMIG_T_ABC"}) {
        ASSERT_NE(Environ::get(query), nullptr) << query;
        EXPECT_STREQ(Environ::get(query), "one") << query;
    }
    // Subscribers are told the name as stored, not as the caller spelled it.
    EXPECT_EQ(subscriber.heard, std::vector<std::string>{"set STRATMIG_T_ABC"});
}

// Environ keeps no copy of its own: a variable the C library holds at the first look-up,
// as one inherited from the parent process is, is read from the same block.
TEST_F(EnvironTest, InheritedLowerCaseNameIsFoundByItsExactNameAndChangedInPlace) {
    // Set through the guard and not through Environ, so the name keeps its lower case and the
    // subscriber hears nothing of it.
    guard.set("stratmig_t_lower", "inherited");

    ASSERT_NE(Environ::get("stratmig_t_lower"), nullptr);
    EXPECT_STREQ(Environ::get("stratmig_t_lower"), "inherited");
    // The tolerance works one way: a query in any case finds an upper-case variable, but an
    // upper-case query does not find a lower-case one.
    EXPECT_EQ(Environ::get("STRATMIG_T_LOWER"), nullptr);

    // An existing variable of exactly this name takes precedence over upper-casing. Otherwise this
    // call would create STRATMIG_T_LOWER beside it, and the old value would live on.
    Environ::set("stratmig_t_lower", "changed");
    EXPECT_STREQ(std::getenv("stratmig_t_lower"), "changed");
    EXPECT_EQ(std::getenv("STRATMIG_T_LOWER"), nullptr);
    EXPECT_STREQ(Environ::get("stratmig_t_lower"), "changed");

    Environ::unset("stratmig_t_lower");
    EXPECT_EQ(std::getenv("stratmig_t_lower"), nullptr);
    EXPECT_EQ(subscriber.heard,
              (std::vector<std::string>{"set stratmig_t_lower", "unset stratmig_t_lower"}));
}

TEST_F(EnvironTest, SettingTheCurrentValueTellsNoSubscriber) {
    Environ::set("STRATMIG_T_ABC", "same");
    // The same variable in another spelling with the value it already has, so of the three calls
    // only the first and the third are heard.
    Environ::set("stratmig_t_abc", "same");
    Environ::set("STRATMIG_T_ABC", "other");

    EXPECT_EQ(subscriber.heard,
              (std::vector<std::string>{"set STRATMIG_T_ABC", "set STRATMIG_T_ABC"}));
    EXPECT_STREQ(std::getenv("STRATMIG_T_ABC"), "other");
}

TEST_F(EnvironTest, UnsetOfAnAbsentVariableTellsNoSubscriber) {
    Environ::unset("STRATMIG_T_ABC");
    EXPECT_TRUE(subscriber.heard.empty());

    Environ::set("STRATMIG_T_ABC", "x");
    // unset() finds the variable in any case too, and reports the stored name.
    Environ::unset("Stratmig_t_abc");
    EXPECT_EQ(std::getenv("STRATMIG_T_ABC"), nullptr);
    EXPECT_EQ(subscriber.heard,
              (std::vector<std::string>{"set STRATMIG_T_ABC", "unset STRATMIG_T_ABC"}));
}

TEST_F(EnvironTest, AnEmptyValueIsAVariable) {
    Environ::set("STRATMIG_T_ABC", "");
    // Null means absent, so callers can tell an empty value from no variable at all.
    ASSERT_NE(Environ::get("STRATMIG_T_ABC"), nullptr);
    EXPECT_STREQ(Environ::get("STRATMIG_T_ABC"), "");
}

TEST_F(EnvironTest, PutSplitsAtTheFirstEquals) {
    // Only the first equals sign separates: the name is upper-cased as in set(), and the rest,
    // "a=b", is the value.
    EXPECT_EQ(Environ::put("stratmig_t_put=a=b"), 0);
    EXPECT_STREQ(std::getenv("STRATMIG_T_PUT"), "a=b");
}

TEST_F(EnvironTest, PutWithoutANameChangesNothing) {
    EXPECT_EQ(Environ::put("STRATMIG_T_PUT"), -1);
    // Text without an equals sign and text with nothing before it are both refused with -1, and no
    // subscriber is told.
    EXPECT_EQ(Environ::put("=value"), -1);
    EXPECT_EQ(std::getenv("STRATMIG_T_PUT"), nullptr);
    EXPECT_TRUE(subscriber.heard.empty());
}

TEST_F(EnvironTest, NamesTheLibraryCannotHoldChangeNothing) {
    Environ::set("", "x");
    // Written to the block unchecked, this would read "STRATMIG_T_ABC=X=y", that is, the variable
    // STRATMIG_T_ABC with the value "X=y"; the getenv check below rules that out.
    Environ::set("STRATMIG_T_ABC=X", "y");
    EXPECT_EQ(Environ::get("STRATMIG_T_ABC=X"), nullptr);
    EXPECT_EQ(std::getenv("STRATMIG_T_ABC"), nullptr);
    EXPECT_TRUE(subscriber.heard.empty());
}

TEST_F(EnvironTest, UnsubscribedObserversHearNothing) {
    RecordingSubscriber other;
    Environ::subscribe(&other);
    Environ::set("STRATMIG_T_ABC", "1");
    // Must happen before the local subscriber goes out of scope, as later changes would otherwise
    // call a destroyed object.
    Environ::unsubscribe(&other);
    Environ::set("STRATMIG_T_ABC", "2");

    EXPECT_EQ(other.heard, std::vector<std::string>{"set STRATMIG_T_ABC"});
    EXPECT_EQ(subscriber.heard.size(), 2u);
}

TEST_F(EnvironTest, IterWalksEveryEntryOfTheBlock) {
    Environ::set("STRATMIG_T_ABC", "walked");
    int entries = 0;
    int found = 0;
    EnvironIter walk;
    for (const char* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        ++entries;
        // The walk yields whole "NAME=value" entries, not names.
        if (std::string(entry) == "STRATMIG_T_ABC=walked") ++found;
    }
    // The block ends with a null pointer, so counting up to it gives a number independent of the
    // iterator.
    int expected = 0;
    while (environ[expected] != nullptr) ++expected;

    EXPECT_EQ(found, 1);
    EXPECT_EQ(entries, expected);
    // Asking again after the end keeps answering null.
    EXPECT_EQ(walk.next(), nullptr);
}

}  // namespace

}  // namespace environ_test
