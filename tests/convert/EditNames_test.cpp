// Tests of edit specifiers and edit names.
#include "convert/EditNames.h"

#include "convert/EditHistory.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace edit_names_test {

namespace {

using fsctest::FscTest;
using fsctest::HistoryFixture;

// Edits 2 to 6 (edit 1 pruned): v5 names edits 3 and 5, so v5 means 5; edit 6 is also
// named rel and latest.
HistoryFixture namedHistory() {
    // The fixture starts at edit 2, so 2 is the oldest edit and 6 the latest; the ranges in the
    // expected messages follow from these two ends. The records carry no changes, since specifiers
    // depend on numbers and names alone.
    HistoryFixture history(2);
    history.edit({"B 2", HistoryFixture::id(), "E 2 0 0"});
    history.edit({"B 3", HistoryFixture::id(), "E 3 0 0"}, "v5 old");
    history.edit({"B 4", HistoryFixture::id(), "E 4 0 0"});
    history.edit({"B 5", HistoryFixture::id(), "E 5 0 0"}, "v5");
    history.edit(fsctest::latestEditLines(6), "rel latest");
    return history;
}

// A case with edit 0 expects a failure; 0 is free for this because the history's edits run from 2
// to 6.
struct SpecCase {
    const char* spec;  // null: no specifier
    long edit;         // 0: the resolution fails with message
    const char* message;
};

class EditSpecTest : public FscTest, public ::testing::WithParamInterface<SpecCase> {
protected:
    testsupport::TempDir dir_;
};

TEST_P(EditSpecTest, ResolvesToAnEditOrFails) {
    dir_.write("m.e", namedHistory().bytes());
    long edit = 0;
    // A fatal error in the lambda makes inModule answer 1 instead of 0, and edit then keeps its 0.
    int result = inModule(dir_.path(), "m", [&] {
        // The header must be read first: a specifier such as -2 counts back from the latest edit,
        // which is known from the history.
        readHistoryHeader(0);
        edit = resolveEditSpec(GetParam().spec);
    });
    if (GetParam().edit != 0) {
        EXPECT_EQ(result, 0) << (fsctest::errorTexts().empty() ? "" : fsctest::errorTexts().back());
        EXPECT_EQ(edit, GetParam().edit);
        EXPECT_TRUE(fsctest::errorTexts().empty());
    } else {
        EXPECT_EQ(result, 1);
        // Comparing the whole vector also proves that exactly one message was given.
        EXPECT_EQ(fsctest::errorTexts(), std::vector<std::string>{GetParam().message});
    }
}

// Offsets count from the named edit, or from the latest when a minus stands alone: -2 is 6 - 2 = 4
// and v5-3 is 5 - 3 = 2, while +3 is plain edit 3. The range message shows the computed number, so
// -5 reports 1 and v5+2 reports 7. A name must match in full, so v does not find v5. The last
// value is refused as a bad name, not as out of range, although it is made of digits alone.
INSTANTIATE_TEST_SUITE_P(
    Specifiers, EditSpecTest,
    ::testing::Values(
        SpecCase{nullptr, 6, ""}, SpecCase{"0", 6, ""}, SpecCase{"-0", 6, ""}, SpecCase{"-2", 4, ""},
        SpecCase{"4", 4, ""}, SpecCase{"+3", 3, ""}, SpecCase{"oldest", 2, ""}, SpecCase{"oldest+1", 3, ""},
        SpecCase{"newest", 6, ""}, SpecCase{"newest-4", 2, ""}, SpecCase{"v5", 5, ""}, SpecCase{"v5+1", 6, ""},
        SpecCase{"v5-3", 2, ""}, SpecCase{"old", 3, ""}, SpecCase{"latest", 6, ""}, SpecCase{"rel-1", 5, ""},
        SpecCase{"1", 0, "Edit number 1 for module \"m\" is not in the range 2 to 6"},
        SpecCase{"7", 0, "Edit number 7 for module \"m\" is not in the range 2 to 6"},
        SpecCase{"-5", 0, "Edit number 1 for module \"m\" is not in the range 2 to 6"},
        SpecCase{"newest+1", 0, "Edit number 7 for module \"m\" is not in the range 2 to 6"},
        SpecCase{"v5+2", 0, "Edit number 7 for module \"m\" is not in the range 2 to 6"},
        SpecCase{"v9", 0, "Edit name \"v9\" does not exist for module \"m\""},
        SpecCase{"v", 0, "Edit name \"v\" does not exist for module \"m\""},
        SpecCase{"3x", 0, "Bad edit name \"3x\" given for module \"m\""},
        SpecCase{"v5+", 0, "Bad edit name \"v5+\" given for module \"m\""},
        SpecCase{"v5+1x", 0, "Bad edit name \"v5+1x\" given for module \"m\""},
        SpecCase{"-", 0, "Bad edit name \"-\" given for module \"m\""},
        SpecCase{"", 0, "Bad edit name \"\" given for module \"m\""},
        SpecCase{"99999999999", 0, "Bad edit name \"99999999999\" given for module \"m\""}));

class EditSpecTableTest : public FscTest {
protected:
    testsupport::TempDir dir_;
};

TEST_F(EditSpecTableTest, ANameSearchReadsThePositionTableAndReportsABrokenLine) {
    HistoryFixture history = namedHistory();
    // A hand-made table follows the header and body. It lists edit 6 first, whose name rel is not
    // the one sought, then edit 4 where edit 5 is due, so the search for v5 breaks at the second
    // line.
    dir_.write("m.e", history.header() + history.body() + "P 6 1 rel\nP 4 1\n");
    EXPECT_EQ(inModule(dir_.path(), "m", [] {
        fsc().verbosity = 2;
        readHistoryHeader(0);
        resolveEditSpec("v5");
    }), 1);
    EXPECT_EQ(output(), "[Searching for edit name \"v5\"]\n");
    EXPECT_EQ(fsctest::errorTexts(), std::vector<std::string>{"Bad position line for edit 5"});
}

TEST_F(EditSpecTableTest, AShortTableIsASystemError) {
    HistoryFixture history = namedHistory();
    // The table ends after edit 6, so the read of edit 5's line finds nothing.
    dir_.write("m.e", history.header() + history.body() + "P 6 1\n");
    EXPECT_EQ(inModule(dir_.path(), "m", [] {
        readHistoryHeader(0);
        resolveEditSpec("v5");
    }), 1);
    std::vector<std::string> texts = fsctest::errorTexts();
    // The system error is stored first and the message about the position line second; the count
    // is asserted because both are indexed next.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
    EXPECT_EQ(texts[1], "Cannot read position line for edit 5");
}

struct NameCase {
    const char* name;
    const char* checked;  // the name as stored, or null when refused with message
    const char* message;
};

class EditNameTest : public FscTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(EditNameTest, NamesAreLowerCasedAndChecked) {
    // The check lower-cases the name in place, so it gets a writable copy rather than the literal.
    // For the empty name, &name[0] is the terminating null and so still a valid C string.
    std::string name = GetParam().name;
    int result = fscModuleScope([&] { validateEditName(&name[0]); });
    if (GetParam().checked) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(name, GetParam().checked);
    } else {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(fsctest::errorTexts(), std::vector<std::string>{GetParam().message});
    }
}

// Lower-casing comes before the checks, so Oldest is reported as oldest. A digit is refused at the
// start but not later, as v12 and release_2.0 show.
INSTANTIATE_TEST_SUITE_P(
    Names, EditNameTest,
    ::testing::Values(NameCase{"V12", "v12", ""}, NameCase{"Release_2.0", "release_2.0", ""},
                      NameCase{"Oldest", nullptr, "Edit name \"oldest\" is reserved"},
                      NameCase{"NEWEST", nullptr, "Edit name \"newest\" is reserved"},
                      NameCase{"3x", nullptr, "Edit name \"3x\" cannot begin with a digit"},
                      NameCase{"a-b", nullptr, "Edit name \"a-b\" cannot contain plus or minus signs"},
                      NameCase{"a+", nullptr, "Edit name \"a+\" cannot contain plus or minus signs"},
                      NameCase{"a\nb", nullptr, "Edit name \"a\nb\" cannot contain blanks or control characters"},
                      NameCase{"", nullptr, "No edit name supplied"}));

}  // namespace

}  // namespace edit_names_test
