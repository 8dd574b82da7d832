// Group lists: the column list, a new list of its system, a dumped table restored and read
// back, finding a group by its name without white space, a second group of one name refused,
// the order of the groups, loading the groups of the system in a level of its own (a duplicate
// name left out, the load still succeeding; a failed load leaving nothing behind), the read
// right, and removing members with each refusal, over the real database.
#include "tests/repository/files/GroupRecordFixture.h"

#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

namespace grouprecordtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_list_proxy_test {
namespace {

// Exercises the list of a system's groups, which finds its members by name and can fill itself
// from "group3". Set-up creates the list and hangs it on the system double; tests then store
// groups, add them and ask by name or for the ordered sequence. Clearing the list drops its
// members, and the next question loads them again from the rows of that system. Many checks
// compare the complete list of raised messages, so expected ones are cleared before the next step.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// A plain test without fixture: the column list is static and needs neither a database nor a list
// object.
TEST(GroupListColumns, ItsRowIsTheControlledListColumns) {
    EXPECT_EQ(layoutOf(&GroupList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(GroupList_proxy::tableBaseName(), "groupl");
}

// Sets the collation of the process for one test and restores the one before.
class CollationLocale {
public:
    // A null name only asks for the current setting. The answer is copied into a string because a
    // later setlocale call may overwrite the buffer it points to.
    CollationLocale() : saved_(std::setlocale(LC_COLLATE, nullptr)) {}
    // As a destructor it also runs when a test returns early through a failed ASSERT or a skip, so
    // the collation does not leak into later tests.
    ~CollationLocale() { std::setlocale(LC_COLLATE, saved_.c_str()); }
    // When the name is unknown, setlocale returns null and leaves the collation as it was, so
    // several names can be tried in turn.
    bool use(const char* name) { return std::setlocale(LC_COLLATE, name) != nullptr; }

private:
    std::string saved_;
};

class GroupListTest : public GroupRecordTest {
protected:
    void SetUp() override {
        GroupRecordTest::SetUp();
        // listProxy is a bare pointer for calling the list directly; the handles in list and in
        // the system double hold the object. It must not be used after TearDown has dropped them.
        listProxy = new GroupList_proxy(ControlledObject(systemProxy));
        list = GroupList(listProxy);
        systemProxy->groups = list;
        ASSERT_EQ(listProxy->create(), 0) << raisedText();
        run("COMMIT WORK");
    }
    void TearDown() override {
        // The system holds the list and the list has the system as its owner, so this handle is
        // dropped explicitly while the system double still exists.
        systemProxy->groups = GroupList();
        list = GroupList();
        GroupRecordTest::TearDown();
    }

    // A new group of the system named name, created and added to the list.
    Group added(const char* name) {
        // Two separate steps: createdGroup makes the group, add puts it into the list. Tests of a
        // refused add call the first one alone.
        const Group made = createdGroup(name);
        EXPECT_EQ(listProxy->add(made), 0) << raisedText();
        return made;
    }

    // Keeps the order of the sequence, which the collation test depends on.
    static std::vector<std::string> names(const ORB_Sequence<Group>& groups) {
        std::vector<std::string> found;
        for (int32_t i = 0; i < groups.length; ++i) found.emplace_back(groups[i].get()->name().chars());
        return found;
    }

    GroupList_proxy* listProxy = nullptr;
    GroupList list;
};

TEST_F(GroupListTest, ANewListBelongsToItsSystemAndIsNamedAfterIt) {
    EXPECT_STREQ(listProxy->id().className.chars(), "GroupList");
    EXPECT_EQ(listProxy->id().extra, kTableId);
    EXPECT_EQ(listProxy->tableName(), String("groupl3"));
    EXPECT_EQ(listProxy->system(), groupSystem);
    EXPECT_EQ(listProxy->project(), groupProject);
    EXPECT_EQ(listProxy->fullName(), String("The groups of System"));
    EXPECT_EQ(rows("c_owner", "groupl3"), idText(groupSystem) + "\n");
}

TEST_F(GroupListTest, ADumpedTableRestoresAndReadsBack) {
    run(testsupport::DescribedRow::createTable("groupl5", &GroupList_proxy::describeColumns));
    const OBID dumped = otherRun(OBID::create("GroupList", kRunImplemId, 5));
    dumpwriter::DumpFile dump;
    // "c_hasacl" is left unset and "c_hasncacl" is 1, the value read back at the end as
    // hasNewChildAcl.
    dump.record(testsupport::DescribedRow(&GroupList_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_owner", otherRun(groupSystem.get()->id()))
                    .set("c_hasncacl", 1)
                    .dumpRecord());
    const GroupList read = restoredObject<GroupList_proxy>(dump, "groupl5", 5);
    ASSERT_FALSE(read.isNull());
    // The expected identifier is the dumped one with only the implementation id changed to this
    // run's; class, table id 5 and the rest must survive the restore.
    OBID id = dumped;
    id.implemId = kRunImplemId;
    EXPECT_EQ(read.get()->id(), id);
    EXPECT_EQ(read.get()->tableName(), String("groupl5"));
    EXPECT_EQ(read.get()->system(), groupSystem);
    EXPECT_EQ(read.get()->hasNewChildAcl(), 1);
}

TEST_F(GroupListTest, ANameIsFoundWithoutItsWhiteSpaceAndCutTo80Characters) {
    const Group g1 = added("g1");
    // Exactly at the limit. The look-up below passes 82 characters, which are cut to these 80 and
    // so find the group.
    const std::string long80(80, 'n');
    const Group longGroup = added(long80.c_str());
    // White space inside the name goes as well as that around it: " g 1 " becomes "g1".
    EXPECT_EQ(listProxy->find(String(" g 1 ")), g1);
    EXPECT_EQ(listProxy->find(String("\tg1\n")), g1);
    EXPECT_EQ(listProxy->find(String((long80 + "xx").c_str())), longGroup);
    // The look-up is exact otherwise.
    EXPECT_TRUE(listProxy->find(String("G1")).isNull());
    // A name that is not found is an ordinary null answer, not an error.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GroupListTest, ASecondGroupOfOneNameIsRefused) {
    const Group first = added("g1");
    // Creating a second "g1" succeeds; the name is checked only when the group is added to the
    // list.
    const Group again = createdGroup("g1");
    EXPECT_EQ(listProxy->add(again), -1);
    // Two messages for one refusal: first the cause from the index, then the list's own, which
    // names the group and the list.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112092 0", "112147 154"})) << raisedText();
    EXPECT_NE(raised().back().text.find("Group 'g1' could not be inserted into The groups of System"),
              std::string::npos)
        << raisedText();
    ExceptionHandler::instance().clear();
    ASSERT_EQ(listProxy->groups().length, 1);
    EXPECT_EQ(listProxy->groups()[0], first);
    // A null group ends in the same outer message with another cause below it, so the outer number
    // alone does not tell the two refusals apart.
    EXPECT_EQ(listProxy->add(Group()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112147 154"})) << raisedText();
}

TEST_F(GroupListTest, GroupsAreListedInTheCollationOrderOfTheirNames) {
    // Declared first so that its destructor puts the old collation back on whichever way the test
    // ends.
    CollationLocale locale;
    ASSERT_TRUE(locale.use("C"));
    for (const char* name : {"b", "B", "a", "C"}) added(name);
    // "C" compares byte values: B is 66, C is 67, a is 97 and b is 98, so capitals come first.
    EXPECT_EQ(names(listProxy->groups()), (std::vector<std::string>{"B", "C", "a", "b"}));
    EXPECT_EQ(listProxy->members().length, 4);
    if (!locale.use("en_US.UTF-8") && !locale.use("de_DE.UTF-8")) {
        // The part under "C" has been checked by now; the skip leaves out only the dictionary
        // order.
        GTEST_SKIP() << "no locale with a dictionary collation is installed";
    }
    // The index sorts again by the collation in force when it is read afresh.
    listProxy->clearCache();
    // A dictionary collation compares the letters first and uses case only to break a tie, hence b
    // directly before B.
    EXPECT_EQ(names(listProxy->groups()), (std::vector<std::string>{"a", "b", "B", "C"}));
}

TEST_F(GroupListTest, TheListReadsTheGroupsOfItsSystemInALevelAndSkipsADuplicateName) {
    const Group first = added("g1");
    added("g2");
    const std::string id = idText(first);
    // Written in SQL because add would refuse it: a copy of the row of "g1" under a new
    // identifier, so the table holds the name twice for one system.
    run("INSERT INTO group3 SELECT '" + idText(newId("Group")) +
        "', c_hasacl, c_system, c_name, c_versionl, c_svdgrp FROM group3 WHERE c_id = '" + id + "'");
    // The second extra row carries a free name but another system's identifier, so it must be kept
    // out by the select's condition and not by the name check.
    run("INSERT INTO group3 SELECT '" + idText(newId("Group")) + "', c_hasacl, '" + idText(newId("System")) +
        "', 'g3', c_versionl, c_svdgrp FROM group3 WHERE c_id = '" + id + "'");
    run("COMMIT WORK");
    listProxy->clearCache();
    ExceptionHandler::instance().clear();
    const std::size_t traced = trace().size();
    // Loading is asked for by itself, so the messages and the trace checked next stem from the
    // load and not from a later query.
    EXPECT_EQ(listProxy->ensureLoaded(), 0);
    // The duplicate is reported, yet the load answers 0: callers that want to know about skipped
    // groups have to look at the messages.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112092}) << raisedText();
    EXPECT_NE(traceSince(traced).find("FROM group3 WHERE c_system =  '" + idText(groupSystem)), std::string::npos)
        << traceSince(traced);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(names(listProxy->groups()), (std::vector<std::string>{"g1", "g2"}));
    // Of the two rows named "g1", the group stored first is the one that stays in the list.
    EXPECT_EQ(listProxy->find(String("g1")), first);
}

TEST_F(GroupListTest, AFailedLoadLeavesNoMemberBehind) {
    added("g1");
    // With its table gone, the select of the next load must fail.
    run("DROP TABLE group3");
    run("COMMIT WORK");
    EXPECT_EQ(listProxy->loadMembers(), -1);
    // The list's own message comes last, after those of the failed statement.
    EXPECT_EQ(raisedLines().back(), "112159 136") << raisedText();
    EXPECT_NE(raised().back().text.find("The groups of System"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    // "g1" was in the list before the attempt. It is gone too: a failed load leaves an empty list,
    // not the former or a partial one.
    EXPECT_EQ(listProxy->groups().length, 0);
}

TEST_F(GroupListTest, ReadingNeedsTheReadRight) {
    added("g1");
    // The right for reading is created while the client can still do so; only afterwards is the
    // client cleared and given role "B" at the level.
    ASSERT_FALSE(listProxy->createRight(role("B"), 1, 0, Controlled::Read).isNull()) << raisedText();
    client.clear();
    client.hold(level, role("B"));
    // Refusal looks like absence: find answers null here, and groups and members answer empty
    // sequences below. Only the raised messages tell a refused reader from an empty list.
    EXPECT_TRUE(listProxy->find(String("g1")).isNull());
    EXPECT_FALSE(raised().empty());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(listProxy->groups().length, 0);
    EXPECT_FALSE(raised().empty());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(listProxy->members().length, 0);
    const std::vector<int> numbers = raisedNumbers();
    ASSERT_FALSE(numbers.empty());
    // Only the refusal is reported: the queries add nothing of their own.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 112159), 0) << raisedText();
}

TEST_F(GroupListTest, AMemberIsRemovedAsAControlledObjectAndOtherClassesAreRefused) {
    const Group g1 = added("g1");
    const Group g2 = added("g2");
    const File file(new FileD("doc", "text"));
    // removeMember takes any controlled object, so the class has to be checked at run time; a file
    // is turned away and the list stays as it was.
    EXPECT_EQ(listProxy->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(file.get()))), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112156 188"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(names(listProxy->groups()), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(listProxy->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(g1.get()))), 0)
        << raisedText();
    EXPECT_EQ(names(listProxy->groups()), (std::vector<std::string>{"g2"}));
    // "g1" has just left the list. Removing it again raises the same number as the wrong class,
    // 112156, but with 171 in place of 188 behind it.
    EXPECT_EQ(listProxy->remove(g1), -1);
    EXPECT_EQ(raisedLines().back(), "112156 171") << raisedText();
}

TEST_F(GroupListTest, ClearingEmptiesTheListUntilItIsReadAgain) {
    const Group g1 = added("g1");
    run("COMMIT WORK");
    listProxy->clearCache();
    // Checked before the look-up, because find loads the list again by itself, without a call of
    // ensureLoaded.
    EXPECT_EQ(listProxy->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(listProxy->find(String("g1")), g1) << raisedText();
}

}  // namespace
}  // namespace group_list_proxy_test
}  // namespace grouprecordtest
