// Group file selectors: their row, its restore by the table engine and its mandatory group
// version, the refusals before a row is written, the file types stored as a Tcl list, the
// full names, unloading and the index by item type, over the real database and the doubles of
// the group fixture.
#include "GroupFixture.h"

#include "repository/files/GroupFileSelector_proxy.h"
#include "templates/AutoIndex.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

namespace groupstest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_file_selector_proxy_test {
namespace {

// The constant matters only for its initializer, which runs during static initialization and so
// registers the environment, together with this file's path, before the first test starts.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Each text goes to the slot at index all.length, one past the last element, so the sequence grows
// by one per turn and keeps the order of the vector.
ORB_Sequence<String> strings(const std::vector<std::string>& texts) {
    ORB_Sequence<String> all;
    for (const std::string& text : texts) *all.at(all.length, 1) = String(text.c_str());
    return all;
}

// The way back from strings(), so that a sequence can be compared with, and printed as, a plain
// vector.
std::vector<std::string> texts(const ORB_Sequence<String>& strings) {
    std::vector<std::string> all;
    for (int32_t i = 0; i < strings.length; ++i) all.push_back(strings[i].chars());
    return all;
}

// Adds to the group fixture a selector table and one group version, which owns the selectors the
// tests make. Tests either build a selector in memory with newSelector() and store it with
// insertRow(), or write a row with insertSelectorRow() and read it through a handle made from its
// id.
class GroupFileSelectorTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        createSelectorTable("grpfisel3");
        config = Config(new ConfigD());
        version = newVersion(group, config, "1", false);
    }
    void TearDown() override {
        // The handles are dropped in reverse order of their creation and before the base class
        // tears down, so that neither outlives what GroupTest::SetUp() prepared.
        version = GroupVersion();
        config = Config();
        GroupTest::TearDown();
    }

    void createSelectorTable(const std::string& table) {
        // The columns come from the description the class itself uses, so the table follows a
        // change of the row without an edit here.
        run(testsupport::DescribedRow::createTable(table, &GroupFileSelector_proxy::describeColumns));
    }

    // A new selector of the fixture's group version, not yet stored.
    GroupFileSelector newSelector(const char* itemType, int flags, const std::vector<std::string>& fileTypes) {
        // The flags come as a plain int and are cast, which lets a test pass combinations such as
        // 0 or 3 that insertRow() has to refuse.
        return GroupFileSelector(new GroupFileSelector_proxy(version, ItemType(itemType),
                                                             static_cast<Item::DecompositionFlags>(flags),
                                                             strings(fileTypes)));
    }

    // A "grpfisel3" row written directly, its file types as the text given.
    void insertSelectorRow(const OBID& id, const OBID& owner, const char* itemType, int flags, const char* types) {
        // This goes past insertRow() and its checks, so a test can store what a selector would not
        // write itself: a broken list or a nil owner.
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_groupv", owner);
        row.add("c_itemtype", itemType);
        row.add("c_decompflags", flags);
        row.add("c_filetypes", LongText(String(types)));
        theDatabase().newInsert();
        theDatabase().insertInto("grpfisel3");
        theDatabase().insertRow(row);
        // A failed ASSERT leaves only this helper, which must return void for it; the calling test
        // carries on.
        ASSERT_EQ(theDatabase().execute(), 0) << raisedText();
    }

    Config config;
    GroupVersion version;
};

TEST_F(GroupFileSelectorTest, ItsRowIsTheGroupVersionTheItemTypeTheFlagsAndTheFileTypes) {
    // Each entry is a column name and its type number. The vectors are compared in order, so a
    // column that is moved, renamed or retyped fails the test.
    EXPECT_EQ(layoutOf(&GroupFileSelector_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_groupv 1", "c_itemtype 5", "c_decompflags 11", "c_filetypes 6"}));
    // The base name lacks the table number: "grpfisel" with 3 appended gives the "grpfisel3" used
    // here.
    EXPECT_STREQ(GroupFileSelector_proxy::tableBaseName(), "grpfisel");
}

TEST_F(GroupFileSelectorTest, OnlyRowsFollowingADecompositionOtherThanSystemsIntoSomeFileTypeAreStored) {
    // Flag 1 stands for the systems and 2 for the files. The value 3 is both, and it is refused
    // although 2 alone is stored below: the systems bit rules out a row whatever is combined with
    // it. The last case has valid flags, so only its empty type list can cause the refusal.
    const struct {
        const char* what;
        int flags;
        std::vector<std::string> types;
    } refused[] = {
        {"the systems alone", 1, {"cd"}},
        {"no decomposition", 0, {"cd"}},
        {"the systems with the files", 3, {"cd"}},
        {"no file type", 2, {}},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(newSelector("class", c.flags, c.types).get()->insertRow(), -1) << c.what;
        // The refusal is silent: the result -1 is its only sign, and no message is raised.
        EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << c.what << "\n" << raisedText();
    }
    EXPECT_EQ(rows("c_id", "grpfisel3"), "");

    const GroupFileSelector stored = newSelector("class", 2, {"cd"});
    ASSERT_EQ(stored.get()->insertRow(), 0) << raisedText();
    EXPECT_EQ(rows("c_groupv, c_itemtype, c_decompflags", "grpfisel3"),
              std::string(version.get()->id().asString().chars()) + "|class|2\n");
}

TEST_F(GroupFileSelectorTest, FileTypesRoundTripInOrderEachOneType) {
    // The stored text follows Tcl list quoting. A blank puts the element in braces, so "a b"
    // becomes {a b}; the lone brace in x{y cannot be braced and takes a backslash instead; an
    // empty element is written {} so that it still counts as one.
    const struct {
        std::vector<std::string> types;
        std::string stored;
    } cases[] = {
        {{"cd", "std"}, "cd std"},
        {{"a b", "x{y"}, "{a b} x\\{y"},
        {{"q\"uote", "back\\slash"}, "q\\\"uote {back\\slash}"},
        {{"", "x"}, "{} x"},
    };
    for (const auto& c : cases) {
        const GroupFileSelector made = newSelector("class", 0x2 | 0x10, c.types);
        ASSERT_EQ(made.get()->insertRow(), 0) << raisedText();
        const OBID id = made.get()->id();
        EXPECT_EQ(rows("c_filetypes_s", "grpfisel3 WHERE c_id = '" + std::string(id.asString().chars()) + "'"),
                  c.stored + "\n");
        // Without the unload, the next check would only see the list given to the constructor. Now
        // it has to be parsed from the stored text.
        made.get()->unload();
        EXPECT_EQ(texts(made->fileTypes()), c.types) << c.stored;
        EXPECT_EQ(made.get()->decompFlagBits(), 0x2 | 0x10);
    }
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

TEST_F(GroupFileSelectorTest, AMalformedListReadsAsNoFileTypeUnreported) {
    const OBID id = OBID::create("GroupFileSelector", kRunImplemId, kTableId);
    // The brace before std is never closed. The whole list is then dropped, including the
    // well-formed "cd" before it, while the other columns of the row are still read.
    insertSelectorRow(id, version.get()->id(), "class", 2, "cd {std");
    const GroupFileSelector read(id);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read->fileTypes().length, 0);
    EXPECT_EQ(read.get()->itemType(), String("class"));
    EXPECT_EQ(read.get()->groupVersion(), version);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

TEST_F(GroupFileSelectorTest, TheNameShowsTheGroupVersionAndTheFileTypesJoinedWithBlanks) {
    const GroupFileSelector made = newSelector("class", 0x2 | 0x8, {"a b", "cd"});
    // The types are joined as they are, without list quoting: the two types "a b" and "cd" show as
    // 'a b cd', just as three types would.
    EXPECT_EQ(made.get()->fullName(), String("File selector Version 1 of g: items of type 'class', decompositions "
                                             "'decompFiles decompParents', file types 'a b cd'"));
    // The static form needs no selector: it takes the parts as arguments, the decompositions
    // already as text.
    EXPECT_EQ(GroupFileSelector_proxy::fullName(version, ItemType("class"), String("decompFiles"), strings({"cd"})),
              String("File selector Version 1 of g: items of type 'class', decompositions 'decompFiles', "
                     "file types 'cd'"));

    // A selector whose row is missing has no name.
    const GroupFileSelector missing(OBID::create("GroupFileSelector", kRunImplemId, kTableId));
    // A handle made from an id is not null even when no row has that id; the lack shows only once
    // values are asked for.
    ASSERT_FALSE(missing.isNull());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(missing.get()->fullName(), String());
    EXPECT_TRUE(missing.get()->groupVersion().isNull());
    EXPECT_TRUE(missing.get()->project().isNull());
}

TEST_F(GroupFileSelectorTest, UnloadingForgetsAllButTheItemTypeAndTheIndexFollowsTheRow) {
    const GroupFileSelector classes = newSelector("class", 2, {"cd"});
    const GroupFileSelector modules = newSelector("module", 4, {"std"});
    ASSERT_EQ(classes.get()->insertRow(), 0) << raisedText();
    ASSERT_EQ(modules.get()->insertRow(), 0) << raisedText();
    AutoIndex<GroupFileSelector, String> index(&GroupFileSelector_proxy::itemTypeKey);
    ASSERT_EQ(index.add(classes), 0);
    ASSERT_EQ(index.add(modules), 0);

    classes.get()->unload();
    // The raw pointer is used on purpose: these calls leave the row unread, whereas operator-> on
    // the handle, used further down, reads it again.
    GroupFileSelector_proxy* s = classes.get();
    EXPECT_EQ(s->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(s->decompFlagBits(), 0);
    EXPECT_EQ(s->joinedFileTypes(), String());
    // The item type outlives the unload; it is the key under which the index still files this
    // selector.
    EXPECT_EQ(s->itemType(), String("class"));

    // Another program changed the row: read again, the selector is filed under its new key.
    run(std::string("UPDATE grpfisel3 SET c_itemtype = 'package' WHERE c_id = '") + s->id().asString().chars() +
        "'");
    // This call fetches the changed row and thereby moves the selector in the index, so the
    // lookups have to come after it.
    EXPECT_EQ(classes->itemType(), String("package"));
    EXPECT_EQ(index.find(String("package")), classes);
    EXPECT_TRUE(index.find(String("class")).isNull());
    EXPECT_EQ(index.find(String("module")), modules);
    EXPECT_EQ(s->decompFlagBits(), 2);
    // A null handle gives a null key instead of being dereferenced.
    EXPECT_EQ(GroupFileSelector_proxy::itemTypeKey(GroupFileSelector()), nullptr);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

TEST_F(GroupFileSelectorTest, ARowWithoutGroupVersionIsFatal) {
    // In this style the child process runs the test again from its start, so it sets up the
    // fixture and inserts its own row before it dies.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const OBID id = OBID::create("GroupFileSelector", kRunImplemId, kTableId);
    insertSelectorRow(id, OBID::nil(), "class", 2, "cd");
    // Creating the handle is harmless; the first read of the row ends the process, with a message
    // naming the empty column.
    EXPECT_DEATH(GroupFileSelector(id)->itemType(), "FATAL \\[110028\\]: .*'c_groupv'");
}

TEST_F(GroupFileSelectorTest, ADumpedTableRestoresAndReadsBack) {
    createSelectorTable("grpfisel5");
    // The ids in the dump are those of another run, yet the group version read back equals the
    // fixture's. The restore therefore has to translate ids, the owner's as well as the row's own.
    const OBID dumped = otherRun(OBID::create("GroupFileSelector", kRunImplemId, 5));
    dumpwriter::DumpFile dump;
    dump.record(testsupport::DescribedRow(&GroupFileSelector_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_groupv", otherRun(version.get()->id()))
                    .set("c_itemtype", "class")
                    .set("c_decompflags", 0x2 | 0x4)
                    .set("c_filetypes", "cd std")
                    .dumpRecord());
    const GroupFileSelector read = restoredObject<GroupFileSelector_proxy>(dump, "grpfisel5", 5);
    ASSERT_FALSE(read.isNull());
    // The table follows the number 5 given to the id, not the table made in SetUp().
    EXPECT_EQ(read.get()->tableName(), String("grpfisel5"));
    EXPECT_EQ(read.get()->groupVersion(), version);
    EXPECT_EQ(read.get()->itemType(), String("class"));
    EXPECT_EQ(read.get()->decompFlags(), String("decompFiles decompComponents"));
    EXPECT_EQ(texts(read.get()->fileTypes()), (std::vector<std::string>{"cd", "std"}));
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

}  // namespace
}  // namespace group_file_selector_proxy_test
}  // namespace groupstest
