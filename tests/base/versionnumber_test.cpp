// VersionNumber: storing a text without white space and at most 20 characters, and the
// derivation of a free number from a base and the numbers already in use.
#include "base/VersionNumber.h"

#include "base/SList.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace versionnumber_test {

namespace {

// Owns the version numbers it lists.
class UsedNumbers {
public:
    UsedNumbers(std::initializer_list<const char*> texts) {
        for (const char* text : texts) list_.append(new VersionNumber(text));
    }
    ~UsedNumbers() { list_.clearAndDestroy(); }
    const SList<VersionNumber>& list() const { return list_; }

private:
    SList<VersionNumber> list_;
};

std::string nextFree(const char* base, std::initializer_list<const char*> used) {
    UsedNumbers numbers(used);
    return VersionNumber::nextFree(VersionNumber(base), numbers.list()).text().chars();
}

}  // namespace

TEST(VersionNumber, SetRemovesWhiteSpaceAndCutsToTwentyCharacters) {
    EXPECT_EQ(std::string(VersionNumber(" 1 .\t2 \n").text().chars()), "1.2");
    EXPECT_EQ(std::string(VersionNumber("abcdefghijklmnopqrstuvwxy").text().chars()),
              "abcdefghijklmnopqrst");
    EXPECT_EQ(std::string(VersionNumber("a b c d e f g h i j k l m n o p q r s t u v").text().chars()),
              "abcdefghijklmnopqrst") << "white space goes before the cut";
    VersionNumber copy;
    copy = VersionNumber("7");
    EXPECT_EQ(copy, VersionNumber("7"));
    EXPECT_TRUE(VersionNumber().empty());
}

TEST(VersionNumber, LevelOneIncrementsTheLastPart) {
    struct Case {
        const char* base;
        const char* candidate;
    } cases[] = {{"1.9", "1.10"}, {"7", "8"}, {"", "1"}, {"2.0.4", "2.0.5"}, {"1.007", "1.8"}};
    for (const Case& c : cases)
        EXPECT_EQ(std::string(VersionNumber::candidate(c.base, 1).chars()), c.candidate) << c.base;
}

TEST(VersionNumber, BranchLevelsAppendZerosThenOne) {
    EXPECT_EQ(std::string(VersionNumber::candidate("1.2", 2).chars()), "1.2.1");
    EXPECT_EQ(std::string(VersionNumber::candidate("1.2", 4).chars()), "1.2.0.0.1");
    EXPECT_EQ(std::string(VersionNumber::candidate("", 2).chars()), "0.1");
    EXPECT_EQ(std::string(VersionNumber::candidate("1.2", 9).chars()), "1.2.0.0.0.0.0.0.0.1");
    EXPECT_TRUE(VersionNumber::candidate("1.2", 10).isEmpty()) << "21 characters count as empty";
    EXPECT_TRUE(VersionNumber::candidate("99999999999999999999", 1).isEmpty());
}

TEST(VersionNumber, NextFreeTakesTheIncrementWhenItIsFree) {
    EXPECT_EQ(nextFree("1.2", {"1.2"}), "1.3");
    EXPECT_EQ(nextFree("1.2", {}), "1.3");
}

TEST(VersionNumber, NextFreeBranchesWhenTheIncrementIsTaken) {
    EXPECT_EQ(nextFree("1.2", {"1.2", "1.3"}), "1.2.1");
    EXPECT_EQ(nextFree("1.2", {"1.2", "1.3", "1.2.1"}), "1.2.0.1");
    // A used number that merely begins with the candidate's text clashes too.
    EXPECT_EQ(nextFree("1.2", {"1.3", "1.2.10"}), "1.2.0.1");
}

TEST(VersionNumber, NextFreeIsEmptyWhenTheLongestBranchClashes) {
    EXPECT_EQ(nextFree("1.2", {"1.2.0.0.0.0.0.0.0.1"}), "");
}

}  // namespace versionnumber_test
