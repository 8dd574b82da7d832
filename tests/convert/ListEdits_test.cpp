// Tests of the listing of edits: the order of the range, names and remarks, the quick form,
// the output file, and a position table that does not lead to its edit.
#include "convert/FscRun.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace list_edits_test {

namespace {

using fsctest::errorMessages;
using fsctest::FscTest;
using fsctest::HistoryFixture;
using testsupport::TempDir;

// The first two must agree with the ids given in SetUp. The third is the one that latestEditLines
// puts into its edit, so it changes with that fixture.
const char* const kFirstId = "ann   Mon Jan  3 09:00:00 1994\n";
const char* const kSecondId = "bob   Tue Feb  8 10:30:00 1994\n";
const char* const kThirdId = "tester   Sat Feb 19 10:01:02 1994\n";

class ListEditsTest : public FscTest {
protected:
    void SetUp() override {
        FscTest::SetUp();
        HistoryFixture history;
        history.edit({"B 1", HistoryFixture::id("ann", "Mon Jan  3 09:00:00 1994"), "R first remark", "C 1 0 1",
                      "E 1 0 1"});
        // The bare R is an empty remark line and must come out as a blank line between "second"
        // and "more". The last argument gives the edit two names, and either one can select it.
        history.edit({"B 2", HistoryFixture::id("bob", "Tue Feb  8 10:30:00 1994"), "R second", "R", "R more",
                      "E 2 0 0"},
                     "v2 beta");
        history.edit(fsctest::latestEditLines(3), "v3");
        fsctest::writeModule(store_, "m", history.bytes(), "B 3\nx\n");
    }

    // Puts the module before the test's arguments and the storage directory after them: {"-l",
    // "3", "1"} runs as m -l 3 1 -p and the directory.
    int run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "m");
        arguments.push_back("-p");
        arguments.push_back(store_.path());
        return fsctest::runArguments(arguments);
    }

    // These texts have no blank line at their end, as the listing puts one between edits but not
    // after the last; the tests add it where they join them.
    static std::string edit1() { return std::string("Edit 1:   ") + kFirstId + "first remark\n"; }
    static std::string edit2() { return std::string("Edit 2:   ") + kSecondId + "Named: v2 beta\nsecond\n\nmore\n"; }
    static std::string edit3() { return std::string("Edit 3:   ") + kThirdId + "Named: v3\n"; }

    TempDir store_;
    TempDir work_;
};

TEST_F(ListEditsTest, WithoutArgumentsEveryEditIsListedFromTheLatestDown) {
    EXPECT_EQ(run({"-l"}), 0) << ::testing::PrintToString(errorMessages());
    EXPECT_EQ(output(), "Module \"m\":\n" + edit3() + "\n" + edit2() + "\n" + edit1());
}

TEST_F(ListEditsTest, TheRangeIsListedInTheOrderItIsGiven) {
    struct Case {
        std::vector<std::string> arguments;
        std::string listing;
    };
    // The order of the two ends sets the direction. "beta" is the second name of edit 2, and "-1"
    // counts back from the latest edit: 3 - 1 = 2.
    const Case cases[] = {
        {{"-l", "3", "1"}, "Module \"m\":\n" + edit3() + "\n" + edit2() + "\n" + edit1()},
        {{"-l", "1", "3"}, "Module \"m\":\n" + edit1() + "\n" + edit2() + "\n" + edit3()},
        {{"-l", "beta"}, "Module \"m\":\n" + edit2()},
        {{"-l", "oldest", "-1"}, "Module \"m\":\n" + edit1() + "\n" + edit2()},
    };
    for (const Case& c : cases) {
        // The output of all runs in a test is collected, so only what this run added is compared.
        std::string before = output();
        EXPECT_EQ(run(c.arguments), 0) << ::testing::PrintToString(errorMessages());
        EXPECT_EQ(output().substr(before.size()), c.listing) << ::testing::PrintToString(c.arguments);
    }
}

TEST_F(ListEditsTest, QuickGivesNumbersAndRemarksOnly) {
    EXPECT_EQ(run({"-l", "-q"}), 0);
    // The heading, id and name lines are gone. Edit 3 has no remarks, so its number is followed
    // directly by the blank line between edits.
    EXPECT_EQ(output(), "3\n\n2\nsecond\n\nmore\n\n1\nfirst remark\n");
}

TEST_F(ListEditsTest, TheListingGoesToTheOutputFile) {
    std::string listing = work_.file("listing");
    EXPECT_EQ(run({"-l", "1", "-o", listing}), 0);
    // Not even the module heading may appear on the standard output.
    EXPECT_EQ(output(), "");
    EXPECT_EQ(TempDir::read(listing), "Module \"m\":\n" + edit1());
}

TEST_F(ListEditsTest, AnEditOutsideTheModuleIsRefused) {
    EXPECT_EQ(run({"-l", "4"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Edit number 4 for module \"m\" is not in the range 1 to 3"});
}

TEST_F(ListEditsTest, APositionEntryMustLeadToItsEdit) {
    // The entry of edit 2 points at edit 1's B line.
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id(), "E 1 0 0"});
    history.edit(fsctest::latestEditLines(2));
    std::string bytes = history.bytes();
    // editOffset counts edits from 0, so edit 2 is at index 1.
    std::string entry = "P 2 " + std::to_string(history.editOffset(1)) + "\n";
    std::string wrong = "P 2 " + std::to_string(history.editOffset(0)) + "\n";
    // With equal lengths the replacement moves no other byte of the history, and the changed
    // offset is the only damage.
    ASSERT_EQ(entry.size(), wrong.size());
    bytes.replace(bytes.find(entry), entry.size(), wrong);
    // Replaces the three-edit module that SetUp wrote under the same name.
    fsctest::writeModule(store_, "m", bytes, "B 2\n");
    // The listing starts from the latest edit, so it goes to the wrong entry first and finds the B
    // line of edit 1 where edit 2 should begin.
    EXPECT_EQ(run({"-l"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Bad number at beginning of edit 2"});
}

}  // namespace

}  // namespace list_edits_test
