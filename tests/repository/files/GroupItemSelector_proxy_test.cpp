// Group item selectors: their row, its restore by the table engine and its mandatory group
// version, the qualified type read as a signed short, unloading and the index by file type
// and item type that follows the row, and the full names, over the real database and the
// doubles of the group fixture.
#include "GroupFixture.h"

#include "repository/files/GroupItemSelector_proxy.h"
#include "templates/AutoIndex2.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

namespace groupstest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_item_selector_proxy_test {
namespace {

// Checks group item selectors against a real "grpitsel3" table, with one group version as the
// owner of the selectors. A test makes a selector through its constructor and stores it, or writes
// a raw row and opens a handle from the identifier, then compares the answers with the row. The
// way of access matters: get() reaches the object as it stands, while the arrow of a handle first
// fetches an unloaded one. Raised messages collect in a shared list, so a test clears the ones it
// expected before it checks that nothing else was raised.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using QualifiedType = ItemSelector::QualifiedType;

class GroupItemSelectorTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        createSelectorTable("grpitsel3");
        config = Config(new ConfigD());
        // The false keeps the version out of "groupv3": it is known to the tests' loader and held
        // here, but no row of it exists, so no selector test can depend on reading one.
        version = newVersion(group, config, "1", false);
    }
    // The handles of this class go first, because the base then clears the known versions and lets
    // go of the group they were made from.
    void TearDown() override {
        version = GroupVersion();
        config = Config();
        GroupTest::TearDown();
    }

    void createSelectorTable(const std::string& table) {
        // The columns are spelled out in the order the proxy describes them. SMALLINT is signed,
        // which lets the tests store a qualification of -1. The table name is a parameter because
        // the restore test needs a second table beside "grpitsel3".
        run("CREATE TABLE " + table +
            " (c_id VARCHAR(80) PRIMARY KEY, c_groupv VARCHAR(80), c_filetype VARCHAR(254), "
            "c_itemtype VARCHAR(254), c_qualified SMALLINT)");
    }

    // A new selector of the fixture's group version, not yet stored.
    GroupItemSelector newSelector(const char* fileType, const char* itemType, int qualified) {
        return GroupItemSelector(new GroupItemSelector_proxy(version, FileType(fileType), ItemType(itemType),
                                                             static_cast<QualifiedType>(qualified)));
    }

    // A new selector of the fixture's group version, stored.
    GroupItemSelector storedSelector(const char* fileType, const char* itemType, int qualified) {
        const GroupItemSelector made = newSelector(fileType, itemType, qualified);
        // An EXPECT, not an ASSERT, since a helper that returns a value cannot use the latter;
        // after a failed insert the test goes on with the unstored selector.
        EXPECT_EQ(made.get()->insertRow(), 0) << raisedText();
        return made;
    }

    // A "grpitsel3" row written directly.
    void insertSelectorRow(const OBID& id, const OBID& owner, const char* fileType, const char* itemType,
                           short qualified) {
        // Going round the proxy allows rows that its constructor would not be asked for here, such
        // as one with a nil group version.
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_groupv", owner);
        row.add("c_filetype", fileType);
        row.add("c_itemtype", itemType);
        row.add("c_qualified", qualified);
        theDatabase().newInsert();
        theDatabase().insertInto("grpitsel3");
        theDatabase().insertRow(row);
        // The ASSERT leaves only this helper: after a failed insert the calling test still runs
        // on.
        ASSERT_EQ(theDatabase().execute(), 0) << raisedText();
    }

    Config config;
    GroupVersion version;
};

TEST_F(GroupItemSelectorTest, ItsRowIsTheGroupVersionTheTwoTypesAndTheQualification) {
    // layoutOf walks the columns by index, so a changed order fails here as well as a changed name
    // or type.
    EXPECT_EQ(layoutOf(&GroupItemSelector_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_groupv 1", "c_filetype 5", "c_itemtype 5", "c_qualified 10"}));
    EXPECT_STREQ(GroupItemSelector_proxy::tableBaseName(), "grpitsel");
}

TEST_F(GroupItemSelectorTest, ANewSelectorIsStoredInItsGroupVersionsTablesAndReadBack) {
    const GroupItemSelector selector = newSelector("cd", "class", 0);
    GroupItemSelector_proxy* s = selector.get();
    EXPECT_STREQ(s->id().className.chars(), "GroupItemSelector");
    // No table id is passed to the constructor, yet the new identifier carries the fixture's; with
    // the base name "grpitsel" it gives "grpitsel3".
    EXPECT_EQ(s->id().extra, kTableId);
    EXPECT_EQ(s->tableName(), String("grpitsel3"));
    EXPECT_EQ(s->project(), project);
    EXPECT_EQ(s->tableOwner(), project.get()->tableOwner());
    ASSERT_EQ(s->insertRow(), 0) << raisedText();
    EXPECT_EQ(rows("c_groupv, c_filetype, c_itemtype, c_qualified", "grpitsel3"),
              std::string(version.get()->id().asString().chars()) + "|cd|class|0\n");

    // Unloading forgets the group version and the qualification, not the texts.
    s->unload();
    EXPECT_EQ(s->stateWord(), ORB_proxy::kNotFetched);
    // Asked through the bare pointer, the qualification is not fetched: the answer is the "any"
    // value although the row holds 0. Code that may meet an unloaded selector has to go through
    // the handle.
    EXPECT_EQ(static_cast<int>(s->qualifiedType()), ItemSelector_proxy::kAnyQualification);
    EXPECT_EQ(s->fileType(), String("cd"));
    EXPECT_EQ(s->itemType(), String("class"));
    // The full name reads the row again: its qualification is the stored one.
    EXPECT_EQ(s->fullName(), String("Item selector Version 1 of g: items of type 'class' in the diagrams of files of "
                                    "type 'cd', qualified: yes"));
    // Building the full name has loaded the row, so the same bare-pointer call that gave the "any"
    // value above now gives the stored 0, the value the name words as "qualified: yes".
    EXPECT_EQ(s->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(static_cast<int>(s->qualifiedType()), 0);
    EXPECT_EQ(s->groupVersion(), version);

    EXPECT_EQ(s->deleteRow(), 0) << raisedText();
    EXPECT_EQ(rows("c_id", "grpitsel3"), "");
}

TEST_F(GroupItemSelectorTest, AHandleFetchesTheUnloadedSelectorBeforeItAnswers) {
    const GroupItemSelector selector = storedSelector("cd", "class", 0);
    selector.get()->unload();
    // The arrow makes the difference: get()->qualifiedType() would answer the "any" value at this
    // point, as the test before shows.
    EXPECT_EQ(static_cast<int>(selector->qualifiedType()), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

TEST_F(GroupItemSelectorTest, AnIndexByFileTypeThenItemTypeFollowsTheRowReadAfterUnloading) {
    // The index takes its two keys from static functions of the proxy; the qualification is not
    // part of the key.
    AutoIndex2<GroupItemSelector, String, String> index(&GroupItemSelector_proxy::fileTypeKey,
                                                        &GroupItemSelector_proxy::itemTypeKey);
    const GroupItemSelector classes = storedSelector("cd", "class", 1);
    const GroupItemSelector modules = storedSelector("cd", "module", 1);
    ASSERT_EQ(index.add(classes), 0) << raisedText();
    ASSERT_EQ(index.add(modules), 0) << raisedText();
    // Same pair ("cd", "class") as the first selector, so it is refused even though its
    // qualification is 0 and not 1.
    EXPECT_NE(index.add(newSelector("cd", "class", 0)), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112093});
    ExceptionHandler::instance().clear();

    // Another program changed the row: unloaded and read again, the selector is filed under its
    // new key.
    run(std::string("UPDATE grpitsel3 SET c_filetype = 'ad' WHERE c_id = '") +
        classes.get()->id().asString().chars() + "'");
    classes.get()->unload();
    // This read through the handle must come before the look-ups: unloading alone does not bring
    // in the changed column, and the fetch is what moves the entry from ("cd", "class") to ("ad",
    // "class").
    EXPECT_EQ(classes->fileType(), String("ad"));
    EXPECT_EQ(index.find(String("ad"), String("class")), classes);
    EXPECT_TRUE(index.find(String("cd"), String("class")).isNull());
    // The neighbour under the same old file type keeps its place.
    EXPECT_EQ(index.find(String("cd"), String("module")), modules);
    // The key functions accept a null handle and answer a null pointer without raising anything,
    // as the last check confirms.
    EXPECT_EQ(GroupItemSelector_proxy::fileTypeKey(GroupItemSelector()), nullptr);
    EXPECT_EQ(GroupItemSelector_proxy::itemTypeKey(GroupItemSelector()), nullptr);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

TEST_F(GroupItemSelectorTest, ANegativeQualificationReadsBackWithItsSign) {
    const OBID id = OBID::create("GroupItemSelector", kRunImplemId, kTableId);
    insertSelectorRow(id, version.get()->id(), "cd", "class", -1);
    // A handle made from an identifier alone is not null, although nothing has been read yet; the
    // row comes in with the first arrow below, and the later get() calls rely on that.
    const GroupItemSelector read(id);
    ASSERT_FALSE(read.isNull());
    // Read as an unsigned 16-bit number, the stored -1 would come out as 65535.
    EXPECT_EQ(static_cast<int>(read->qualifiedType()), -1);
    EXPECT_EQ(read.get()->fileType(), String("cd"));
    EXPECT_EQ(read.get()->groupVersion(), version);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

TEST_F(GroupItemSelectorTest, ARowWithoutGroupVersionIsFatal) {
    // In this style the child process runs the test again from its start, so set-up and the insert
    // below happen there too before the fatal read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const OBID id = OBID::create("GroupItemSelector", kRunImplemId, kTableId);
    insertSelectorRow(id, OBID::nil(), "cd", "class", 0);
    // The nil owner is accepted by the table and noticed only when the row is read. Asking for the
    // file type is enough to end the program, with a message naming "c_groupv".
    EXPECT_DEATH(GroupItemSelector(id)->fileType(), "FATAL \\[110028\\]: .*'c_groupv'");
}

TEST_F(GroupItemSelectorTest, ADumpedTableRestoresAndReadsBack) {
    createSelectorTable("grpitsel5");
    // Table id 5, not the fixture's 3, shows that the restored selector takes its table from its
    // identifier. Both identifiers in the dump carry another run's implementation id, which the
    // restore has to replace before the owner can match the living version.
    const OBID dumped = otherRun(OBID::create("GroupItemSelector", kRunImplemId, 5));
    dumpwriter::DumpFile dump;
    dump.record(testsupport::DescribedRow(&GroupItemSelector_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_groupv", otherRun(version.get()->id()))
                    .set("c_filetype", "std")
                    .set("c_itemtype", "module")
                    .set("c_qualified", -1)
                    .dumpRecord());
    const GroupItemSelector read = restoredObject<GroupItemSelector_proxy>(dump, "grpitsel5", 5);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.get()->tableName(), String("grpitsel5"));
    EXPECT_EQ(read.get()->groupVersion(), version);
    EXPECT_EQ(read.get()->fileType(), String("std"));
    EXPECT_EQ(read.get()->itemType(), String("module"));
    EXPECT_EQ(static_cast<int>(read.get()->qualifiedType()), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

}  // namespace
}  // namespace group_item_selector_proxy_test
}  // namespace groupstest
