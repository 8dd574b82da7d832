// Tests of the item converter: the rename rule of item properties, items files copied record by
// record into the compressed store with their properties renamed (item references kept), and
// the items files that must fail rather than become incomplete versions.
#include "convert/app/ItemConverter.h"

#include "convert/app/OldFiles.h"
#include "tests/convert/app/ConversionFixture.h"
#include "tests/convert/app/ItemsFileText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace item_converter_test {

namespace {

using namespace conversiontest;
// Not the namespace of ConversionListing.h, which another file of the unit may include.
using conversiontest::listing;
using historywriter::EditHistory;

// ---- the rename rule ----

struct RenameCase {
    const char* name;
    const char* value;
    const char* newName;
    const char* newValue;
    // The expected return of renameProperty: 1 where a rule changed the pair, 0 where the name and
    // value come back untouched.
    int applied;
};

class RenamePropertyTest : public ::testing::TestWithParam<RenameCase> {};

// renameProperty works in place, so the case's constants are first copied into strings that it may
// change. The return value and both strings are checked, since a rule may change the name, the
// value or neither.
TEST_P(RenamePropertyTest, TheFirstFittingRuleApplies) {
    String name(GetParam().name);
    String value(GetParam().value);
    EXPECT_EQ(ItemConverter::renameProperty(name, value), GetParam().applied);
    EXPECT_EQ(str(name), GetParam().newName);
    EXPECT_EQ(str(value), GetParam().newValue);
}

// A pair gets at most one rule per call: "attribAccess" with "public" stops at "attrib_access",
// although that pair given as input would become "attrib_visibility". The value decides for
// "attrib_access", where an empty value or "read-only" stops the rename, while
// "attrib_manipulator" is renamed even with an empty value. Matching is by case, so
// "Attrib_Access" and "external" stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Rules, RenamePropertyTest,
    ::testing::Values(RenameCase{"attrib_access", "public", "attrib_visibility", "public", 1},
                      RenameCase{"attrib_access", "not shared", "attrib_visibility", "not shared", 1},
                      RenameCase{"attrib_access", "", "attrib_access", "", 0},
                      RenameCase{"attrib_access", "read-only", "attrib_access", "read-only", 0},
                      RenameCase{"attrib_manipulator", "get-set", "attrib_access", "get-set", 1},
                      RenameCase{"attrib_manipulator", "", "attrib_access", "", 1},
                      RenameCase{"attribAccess", "public", "attrib_access", "public", 1},
                      RenameCase{"class_interface", "External", "class_interface", "External Class", 1},
                      RenameCase{"class_interface", "external", "class_interface", "external", 0},
                      RenameCase{"class_interface", "External Class", "class_interface", "External Class", 0},
                      RenameCase{"Attrib_Access", "public", "Attrib_Access", "public", 0},
                      RenameCase{"stereotype", "External", "stereotype", "External", 0}));

// ---- items files ----

std::string withCrLf(const std::string& text) {
    std::string converted;
    // Both branches are made strings because one character may become two: "a\nb" gives "a\r\nb".
    // The input must have plain line feeds, as an existing "\r\n" would become "\r\r\n".
    for (char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return converted;
}

class ItemConverterTest : public ConversionTest {
protected:
    void SetUp() override {
        ConversionTest::SetUp();
        // Taken after the base set-up, so that queuedNow() counts only the files that the test
        // itself adds to the list.
        queuedBefore = obsoleteFiles().count();
    }

    // Converts the version whose edit holds the items file text.
    int convert(const std::string& text) {
        // The version's edit is found by its label, "v" and the version's name; the empty edit
        // before it makes the history hold more than the one wanted.
        writeHistory(system, EditHistory().edit("").edit(text, "v" + nameOf(version)));
        ItemConverter converter(String(objectDir().c_str()), system, version);
        return converter.convert();
    }
    // The path of the working file in the object directory. The converter's new file has the same
    // path with ".new" added, which the tests below rely on.
    std::string working() const { return inObject(nameOf(version)); }
    int queuedNow() const { return obsoleteFiles().count() - queuedBefore; }

    const OBID system = newId("System");
    const OBID version = newId("SystemVersion");
    int queuedBefore = 0;
};

// Runs a whole conversion with three work items, the middle one without a property block, so that
// the converter must not expect a block after each item. Renamed and untouched properties are
// mixed, to show that their order holds.
TEST_F(ItemConverterTest, PropertiesAreRenamedInOrderAndEverythingElseIsCopied) {
    const std::string first = workItem(1);
    const std::string reference = workItem(2);
    const std::string third = workItem(3);
    const std::string ref = itemRef("Class", 0, 8);
    const std::string before =
        "@(#)ITEMS 1.1\n3\n" + first +
        block({{"attrib_access", "public", {}}, {"stereotype", "boundary", {}}, {"attrib_manipulator", "x", {}},
               {"class_interface", "External", {ref}}}) +
        reference + third + block({{"attrib_access", "read-only", {}}, {"attribAccess", "", {}}});
    // Only names and values differ from the input: "attrib_manipulator" becomes "attrib_access"
    // and is not taken further, "External" gains " Class" while its item reference stays, and
    // "attribAccess" is renamed despite its empty value.
    const std::string after =
        "@(#)ITEMS 1.1\n3\n" + first +
        block({{"attrib_visibility", "public", {}}, {"stereotype", "boundary", {}}, {"attrib_access", "x", {}},
               {"class_interface", "External Class", {ref}}}) +
        reference + third + block({{"attrib_access", "read-only", {}}, {"attrib_access", "", {}}});
    ASSERT_EQ(convert(before), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(system, version), after);
    EXPECT_FALSE(pathExists(working()));
    EXPECT_FALSE(pathExists(working() + ".new"));
    // The two files of the old history, ending in ".s" and ".e"; the test of an earlier run below
    // removes the ".e" file and expects one.
    EXPECT_EQ(queuedNow(), 2);
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// No rule fits "note", yet the version must still be stored, byte for byte. The value holds a
// single backslash, which must come through neither doubled nor dropped.
TEST_F(ItemConverterTest, AFileUnchangedByTheRulesIsStoredAsItWas) {
    const std::string text = "@(#)ITEMS 1.1\n2\n" + workItem(2) + workItem(4) +
                             block({{"note", "with a\\backslash", {itemRef("Note", 7, 9)}}});
    ASSERT_EQ(convert(text), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(system, version), text);
}

// The property has to be renamed as well, so a carriage return left at the end of a name would
// keep the rule from fitting and show here.
TEST_F(ItemConverterTest, ACrLfFileConvertsToLineFeeds) {
    const std::string item = workItem(1);
    const std::string lf = "@(#)ITEMS 1.1\n1\n" + item + block({{"attribAccess", "public", {}}});
    const std::string expected = "@(#)ITEMS 1.1\n1\n" + item + block({{"attrib_access", "public", {}}});
    ASSERT_EQ(convert(withCrLf(lf)), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(system, version), expected);
}

// The shortest file accepted: a header and a count of 0. A file with no bytes at all fails
// instead, as the broken cases show.
TEST_F(ItemConverterTest, AnEmptyFileOfNoWorkItemsConverts) {
    ASSERT_EQ(convert("@(#)ITEMS 1.1\n0\n"), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(system, version), "@(#)ITEMS 1.1\n0\n");
}

struct BrokenCase {
    // Becomes the test's name through the generator below, so it must be unique and hold only
    // letters, digits and underscores.
    const char* what;
    std::string text;
    // The numbers of the messages expected, in order and separated by spaces.
    const char* pushed;
};

// Takes only the parameter interface, because the fixture already derives from ::testing::Test and
// TestWithParam would bring in that base a second time.
class BrokenItemsTest : public ItemConverterTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenItemsTest, FailsWithItsMessagesAndStoresNothing) {
    EXPECT_EQ(convert(GetParam().text), -1);
    EXPECT_EQ(joined(pushedSince(0)), GetParam().pushed);
    EXPECT_EQ(stored(system, version), "<none>");
    // Nothing may be queued on failure: the old history is still the only source of a version that
    // did not reach the store.
    EXPECT_EQ(queuedNow(), 0);
    // Neither the working file nor the new file stays behind.
    EXPECT_EQ(listing(objectDir()), (std::set<std::string>{"BACKUP"}));
}

// The first two cases sit on either side of the line limit: 80 characters are read and rejected as
// a wrong header, with two messages, while 81 fail as unreadable, with one. The later cases break
// off inside the records: three items announced and two given, or a block announcing two
// properties and holding one.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenItemsTest,
    ::testing::Values(
        BrokenCase{"AFirstLineOf81Characters", std::string(81, 'x') + "\n0\n", "112212"},
        BrokenCase{"AnotherHeaderOf80Characters", std::string(80, 'x') + "\n0\n", "112214 112213"},
        BrokenCase{"ANewerHeader", "@(#)ITEMS 1.2\n0\n", "112214 112213"},
        BrokenCase{"AnEmptyFile", "", "112212"},
        BrokenCase{"NoCount", "@(#)ITEMS 1.1\nmany\n", "112212"},
        BrokenCase{"FewerWorkItemsThanAnnounced",
                   "@(#)ITEMS 1.1\n3\n" + workItem(2) + workItem(1) + block({{"a", "b", {}}}), "112212"},
        BrokenCase{"APropertyBlockCutShort",
                   "@(#)ITEMS 1.1\n1\n" + workItem(1) + "2\nattribAccess\n1\npublic\n0\n", "112212"},
        BrokenCase{"AWorkItemOfBadNumbers", "@(#)ITEMS 1.1\n1\n" + workItem(2).substr(0, 60) + "\nseven\n",
                   "112212"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.what); });

// The warning comes first and names the header expected; the error after it names the line
// actually read.
TEST_F(ItemConverterTest, TheMessagesNameTheHeaderAndTheLineRead) {
    ASSERT_EQ(convert("@(#)ITEMS 1.2\n0\n"), -1);
    ExceptionHandler& errors = ExceptionHandler::instance();
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.at(0).severity(), WARNING);
    EXPECT_NE(str(errors.at(0).text()).find("@(#)ITEMS 1.1"), std::string::npos) << str(errors.at(0).text());
    EXPECT_EQ(errors.at(1).severity(), ERROR);
    EXPECT_NE(str(errors.at(1).text()).find("@(#)ITEMS 1.2"), std::string::npos) << str(errors.at(1).text());
}

TEST_F(ItemConverterTest, AFailedRetrievalFailsTheConversionWithItsOwnMessages) {
    // The label "vother" does not match the version, so retrieval fails before any items are read.
    writeHistory(system, EditHistory().edit("").edit("@(#)ITEMS 1.1\n0\n", "vother"));
    ItemConverter converter(String(objectDir().c_str()), system, version);
    EXPECT_EQ(converter.convert(), -1);
    ExceptionHandler& errors = ExceptionHandler::instance();
    ASSERT_GT(errors.count(), 0);
    // The number used for a malformed items file must be absent, so that a failed retrieval is not
    // mistaken for bad contents.
    EXPECT_FALSE(errors.contains(112212));
    EXPECT_NE(str(errors.at(errors.count() - 1).text()),
              "Could not retrieve contents of background version from file system");
    EXPECT_EQ(stored(system, version), "<none>");
    EXPECT_EQ(queuedNow(), 0);
}

// An earlier run converted the version and deleted the history file before it was cut short:
// the stored items are the converted ones, and renaming them again would change
// "attrib_access" into "attrib_visibility".
TEST_F(ItemConverterTest, AVersionStoredByAnEarlierRunIsKeptAsItIs) {
    const std::string converted = "@(#)ITEMS 1.1\n1\n" + workItem(1) + block({{"attrib_access", "public", {}}});
    // The old history holds different items, none at all, so converting it again would show in the
    // stored text.
    writeHistory(system, EditHistory().edit("").edit("@(#)ITEMS 1.1\n0\n", "v" + nameOf(version)));
    const std::string source = dir.write("source", converted);
    ASSERT_EQ(createHistory(String(historyDir().c_str()), FSName(system)), 0);
    // The store must already have the history created above, and it names the version with a
    // capital "V", unlike the small "v" of the old edit's label.
    ASSERT_EQ(storeVersion(String(historyDir().c_str()), FSName(system), String("V") + FSName(version),
                           PathName(source.c_str())),
              0);
    const std::string history = historyDir() + "/" + nameOf(system);
    // Removing only the ".e" file leaves the state of a deletion cut short: the ".s" file remains
    // and is the one that must still be queued.
    ASSERT_EQ(::unlink((history + ".e").c_str()), 0);
    ItemConverter converter(String(objectDir().c_str()), system, version);
    ASSERT_EQ(converter.convert(), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(system, version), converted);
    EXPECT_EQ(queuedNow(), 1);
    EXPECT_EQ(obsoleteFiles().path(obsoleteFiles().count() - 1), history + ".s");
    EXPECT_EQ(listing(objectDir()), (std::set<std::string>{"BACKUP"}));
}


// ---- the new file: never written through a link, made afresh ----

TEST_F(ItemConverterTest, ALinkAtTheNewFilesNameIsRefusedAndItsTargetKept) {
    testsupport::TempDir elsewhere;
    const std::string victim = elsewhere.write("victim", "precious\n");
    // The link is placed before convert() writes the history, so the directories are made here
    // first.
    makeHistoryDir();
    ASSERT_EQ(::symlink(victim.c_str(), (working() + ".new").c_str()), 0);
    EXPECT_EQ(convert("@(#)ITEMS 1.1\n0\n"), -1);
    // Asserted rather than expected, since the next line reads the first message. That message
    // must name both the link and its target.
    ASSERT_EQ(joined(pushedSince(0)), "195081");
    const std::string text = str(ExceptionHandler::instance().at(0).text());
    EXPECT_NE(text.find(working() + ".new"), std::string::npos) << text;
    EXPECT_NE(text.find(victim), std::string::npos) << text;
    EXPECT_EQ(testsupport::TempDir::read(victim), "precious\n");
    EXPECT_EQ(stored(system, version), "<none>");
    EXPECT_EQ(queuedNow(), 0);
    EXPECT_FALSE(pathExists(working()));
}

// A new file that an interrupted run left, sharing its bytes with another name: the new file
// is made afresh, and the other name keeps what it held.
TEST_F(ItemConverterTest, ANewFileLeftBehindIsReplacedNotWrittenInto) {
    makeHistoryDir();
    const std::string other = dir.write("other", "kept\n");
    // A hard link gives one file two names, so opening the ".new" name and truncating it would
    // also empty "other". Its text being kept shows that the converter wrote to a different file.
    ASSERT_EQ(::link(other.c_str(), (working() + ".new").c_str()), 0);
    ASSERT_EQ(convert("@(#)ITEMS 1.1\n0\n"), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(system, version), "@(#)ITEMS 1.1\n0\n");
    EXPECT_EQ(testsupport::TempDir::read(other), "kept\n");
    EXPECT_FALSE(pathExists(working() + ".new"));
}

}  // namespace

}  // namespace item_converter_test
