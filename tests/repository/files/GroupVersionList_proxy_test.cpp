// Group version lists: their row and its restore by the table engine, the versions read from
// the project's group versions whenever the row is fetched, ordered by configuration then
// version number, a second version of one pair refused, the read check on the three member
// answers, removal of members and of what is none, and the loading failures, over the real
// database and the doubles of the group fixture.
#include "GroupFixture.h"

#include "tests/support/SourceSelection.h"
#include "repository/files/GroupVersionList_proxy.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>

namespace groupstest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_version_list_proxy_test {
namespace {

// The constant exists for its initialiser: the call registers this file's environment during
// static initialisation, before the tests run.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Each test starts with two new configurations and one created, empty list of the fixture's group.
// No role is held at that point, so a test that reads or changes members first takes one through
// client.hold.
class GroupVersionListTest : public GroupTest {
protected:
    // The base set-up comes first because newList needs its group, client and level.
    void SetUp() override {
        GroupTest::SetUp();
        first = Config(new ConfigD());
        second = Config(new ConfigD());
        list = newList(group);
    }
    // The handles are emptied while the base fixture still stands. Left to the member destructors,
    // they would let go only after GroupTest::TearDown has run.
    void TearDown() override {
        list = GroupVersionList();
        first = second = Config();
        GroupTest::TearDown();
    }

    // A new list of owner, created by the owner.
    GroupVersionList newList(const Group& owner) {
        // The owner role is held only around create(), so rights in a test come from the roles it
        // takes itself. The check is an EXPECT because an ASSERT cannot be used in a function that
        // returns a value.
        const GroupVersionList made(new GroupVersionList_proxy(owner));
        client.hold(level, role("owner"));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        client.clear();
        return made;
    }

    // The list read afresh from its row at its next use.
    GroupVersionList_proxy* fresh() {
        // Clearing the cache puts the list back to kNotFetched, and the next access that needs the
        // row selects it and its versions again. The returned pointer is borrowed: it is good only
        // as long as the member list holds the object.
        run("COMMIT WORK");
        list.get()->clearCache();
        return list.get();
    }

    // "config number" of each version, the configuration as "first" or "second".
    std::vector<std::string> keys(const ORB_Sequence<GroupVersion>& versions) const {
        // A configuration that is neither of the two shows as "?", so a stray version appears in
        // the comparison instead of being dropped.
        std::vector<std::string> all;
        for (int32_t i = 0; i < versions.length; ++i) {
            GroupVersion_proxy* v = versions[i].get();
            const std::string config = v->config() == first ? "first" : v->config() == second ? "second" : "?";
            all.push_back(config + " " + v->versionNumber().text().chars());
        }
        return all;
    }

    // The three member answers come as handles of different types. Casting each to
    // GroupVersion_proxy gives one comparable address per object, and null for anything that is
    // not a group version.
    template <class Handle>
    static std::vector<void*> targets(const ORB_Sequence<Handle>& handles) {
        std::vector<void*> all;
        for (int32_t i = 0; i < handles.length; ++i) all.push_back(dynamic_cast<GroupVersion_proxy*>(handles[i].get()));
        return all;
    }

    Config first;
    Config second;
    GroupVersionList list;
};

// The vectors are compared position by position, so the order of the columns is fixed here as well
// as their names and numbers.
TEST_F(GroupVersionListTest, ItsRowIsTheControlledListColumns) {
    EXPECT_EQ(layoutOf(&GroupVersionList_proxy::describeColumns), (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(GroupVersionList_proxy::tableBaseName(), "groupvl");
}

// The table name is the base name followed by the table id in the identifier, here "groupvl" and
// 3. The row holds the group's identifier as owner and 0 for c_hasncacl.
TEST_F(GroupVersionListTest, ANewListIsARowOfItsGroupsTables) {
    GroupVersionList_proxy* l = list.get();
    EXPECT_STREQ(l->id().className.chars(), "GroupVersionList");
    EXPECT_EQ(l->id().extra, kTableId);
    EXPECT_EQ(l->tableName(), String("groupvl3"));
    EXPECT_EQ(rows("c_owner, c_hasncacl", "groupvl3"), std::string(group.get()->id().asString().chars()) + "|0\n");
    EXPECT_EQ(l->group(), group);
    // The cast brings the group to the base class that versionable() hands out, so that both sides
    // are pointers of the same type.
    EXPECT_EQ(l->versionable().get(), static_cast<Versionable_proxy*>(group.get()));
    EXPECT_EQ(l->system(), system);
    EXPECT_EQ(l->project(), project);
    EXPECT_EQ(l->tableOwner(), project.get()->tableOwner());
}

// The handle is made from an identifier alone, without create(). The last argument, 12, gives the
// suffix of "groupvl12", and building the handle does not fetch the row.
TEST_F(GroupVersionListTest, TheTableNameFollowsTheTableIdOfTheIdentifier) {
    const GroupVersionList other(OBID::create("GroupVersionList", kRunImplemId, 12));
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(other.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(other.get()->tableName(), String("groupvl12"));
}

// No versions is an ordinary result: the fetch ends in kPresent and raises nothing, unlike a
// failed load, which also gives empty sequences but leaves messages.
TEST_F(GroupVersionListTest, AGroupWithoutVersionsHasThreeEmptySequences) {
    GroupVersionList_proxy* read = fresh();
    client.hold(level, role("owner"));
    EXPECT_EQ(read->members().length, 0);
    EXPECT_EQ(read->versions().length, 0);
    EXPECT_EQ(read->groupVersions().length, 0);
    EXPECT_EQ(read->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

// The versions are created in an order that matches neither sort key. Numbers sort as text: "1.10"
// comes before "1.2" because at the third character '1' is less than '2'.
TEST_F(GroupVersionListTest, FetchingReadsTheGroupsVersionsByConfigurationThenNumber) {
    newVersion(group, second, "1.2");
    newVersion(group, first, "1.2");
    newVersion(group, second, "1.10");
    newVersion(group, first, "1.10");
    newVersion(group, first, "2");
    // A version of another group in the same table stays out.
    newVersion(newGroup("h"), first, "1.3");
    // The mark is taken after the versions are made, so that the statements found below belong to
    // the reload and not to the set-up.
    const std::size_t traced = trace().size();
    GroupVersionList_proxy* read = fresh();
    client.hold(level, role("owner"));
    const ORB_Sequence<GroupVersion> versions = read->groupVersions();
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
    std::vector<std::string> found = keys(versions);
    ASSERT_EQ(found.size(), 5u);
    // The configurations come in identity order, each of them with its numbers by collation.
    const std::vector<std::string> firstRun{"first 1.10", "first 1.2", "first 2"};
    const std::vector<std::string> secondRun{"second 1.10", "second 1.2"};
    std::vector<std::string> expected = firstRun;
    // Which configuration has the lower identity is not known beforehand, so the first key found
    // decides. If it is "first 1.10", the second run is appended; otherwise it goes in front,
    // giving second 1.10, second 1.2, first 1.10, first 1.2, first 2. Calling front() relies on
    // the size check above.
    expected.insert(found.front() == "first 1.10" ? expected.end() : expected.begin(), secondRun.begin(),
                    secondRun.end());
    EXPECT_EQ(found, expected);
    // All three answers must give the same objects in the same order, not merely equally many.
    EXPECT_EQ(targets(read->members()), targets(versions));
    EXPECT_EQ(targets(read->versions()), targets(versions));
    EXPECT_NE(traceSince(traced).find("groupv3"), std::string::npos);
    // The select itself is limited to the group's identifier, which is how the version of "h"
    // stays out. The two blanks after the equals sign are part of the text searched for.
    EXPECT_NE(traceSince(traced).find(std::string("FROM groupv3 WHERE c_object =  '") + group.get()->id().asString().chars()),
              std::string::npos)
        << traceSince(traced);
}

TEST_F(GroupVersionListTest, AfterClearingTheMembersAreTheRowsOfTheGroupAgain) {
    const GroupVersion kept = newVersion(group, first, "1");
    // Passing false makes a version without a row, so it can reach the list only through add().
    const GroupVersion added = newVersion(group, first, "2", false);
    client.hold(level, role("owner"));
    ASSERT_EQ(list.get()->add(added), 0) << raisedText();
    // The one member is the added version; the row of "kept" is not in the index yet. After the
    // reload it is the other way round.
    EXPECT_EQ(list.get()->groupVersions().length, 1);
    // The index of a list read before does not follow the table: the row appears on the next
    // fetch, the added version without a row goes.
    GroupVersionList_proxy* read = fresh();
    // Asking for the state does not fetch; the call to groupVersions() on the next line does.
    EXPECT_EQ(read->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(keys(read->groupVersions()), (std::vector<std::string>{"first 1"})) << raisedText();
    EXPECT_EQ(read->groupVersions()[0], kept);
}

// Repeated loading over two rows must still leave two versions and raise no message, although
// add() refuses a second equal pair. A change to the loading must keep this difference between the
// two ways in.
TEST_F(GroupVersionListTest, LoadingAgainFilesNoVersionTwice) {
    newVersion(group, first, "1");
    newVersion(group, second, "1");
    GroupVersionList_proxy* read = fresh();
    // The select of the row loads the members, and loadWithMembers loads them once more.
    EXPECT_EQ(read->loadWithMembers(), 0) << raisedText();
    EXPECT_EQ(read->loadMembers(), 0) << raisedText();
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
    client.hold(level, role("owner"));
    EXPECT_EQ(read->groupVersions().length, 2);
}

// The key is the pair of configuration and number. "1.2" is accepted once for each configuration,
// and the third version is refused because its pair (first, 1.2) is taken, even though it is a
// different object.
TEST_F(GroupVersionListTest, AddingJoinsTheIndexAndASecondEqualPairIsRefused) {
    const GroupVersion one = newVersion(group, first, "1.2", false);
    const GroupVersion other = newVersion(group, second, "1.2", false);
    const GroupVersion again = newVersion(group, first, "1.2", false);
    client.hold(level, role("owner"));
    EXPECT_EQ(list.get()->add(one), 0) << raisedText();
    EXPECT_EQ(list.get()->add(other), 0) << raisedText();
    EXPECT_EQ(list.get()->add(again), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112093 0", "112147 153"}));
    EXPECT_NE(raised().back().text.find("Version 1.2 of g could not be inserted into " +
                                        std::string(list.get()->id().asString().chars())),
              std::string::npos)
        << raisedText();
    ExceptionHandler::instance().clear();
    // Comparing addresses shows that the refused version did not take the place of the one already
    // filed under its pair.
    const std::vector<void*> held = targets(list.get()->groupVersions());
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(std::count(held.begin(), held.end(), static_cast<void*>(one.get())), 1);
    EXPECT_EQ(std::count(held.begin(), held.end(), static_cast<void*>(other.get())), 1);
}

TEST_F(GroupVersionListTest, AddingWithoutTheInsertRightLeavesTheVersionOut) {
    // The owner sets the right and is then cleared, so that the add below runs with role B alone.
    client.hold(level, role("owner"));
    ASSERT_FALSE(list.get()->createRight(role("B"), 1, 0x08, 0x20).isNull()) << raisedText();
    client.clear();
    const GroupVersion version = newVersion(group, first, "1", false);
    client.hold(level, role("B"));
    EXPECT_EQ(list.get()->add(version), -1);
    ASSERT_FALSE(raised().empty());
    // Only the last message is fixed, the one add() ends with; those raised before it are left
    // open.
    EXPECT_EQ(raisedLines().back(), "112147 153") << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list.get()->groupVersions().length, 0) << raisedText();
}

TEST_F(GroupVersionListTest, WithoutTheReadRightTheMembersAreEmptyWithOnlyThePermissionMessages) {
    newVersion(group, first, "1");
    GroupVersionList_proxy* read = fresh();
    client.hold(level, role("owner"));
    ASSERT_FALSE(read->createRight(role("B"), 1, 0, 0x08).isNull()) << raisedText();
    // The owner sees one version, which proves that the zeros below come from the missing right
    // and not from an empty list.
    ASSERT_EQ(read->groupVersions().length, 1) << raisedText();
    client.clear();
    client.hold(level, role("B"));
    EXPECT_EQ(read->members().length, 0);
    EXPECT_EQ(read->versions().length, 0);
    EXPECT_EQ(read->groupVersions().length, 0);
    // Each of the three answers makes its own check and raises its own message, hence three equal
    // lines. The list's group can still be read without any.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112105 492", "112105 492"}));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(read->group(), group);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// Refusals must leave the index untouched, so the length is checked after each one while "one" is
// still a member.
TEST_F(GroupVersionListTest, RemovingTakesAMemberOutAndRefusesWhatIsNone) {
    const GroupVersion one = newVersion(group, first, "1", false);
    const GroupVersion stranger = newVersion(group, first, "2", false);
    client.hold(level, role("owner"));
    ASSERT_EQ(list.get()->add(one), 0) << raisedText();
    const ControlledObject config(static_cast<ControlledObject_proxy*>(first.get()));
    // Each case gives the exact messages in order. A null handle raises one of its own ahead of
    // the refusal that the other two cases share.
    struct Case {
        const char* name;
        ControlledObject member;
        std::vector<std::string> lines;
    } cases[] = {
        {"not a member", ControlledObject(static_cast<ControlledObject_proxy*>(stranger.get())), {"112156 172"}},
        {"no group version", config, {"112156 172"}},
        {"no object", ControlledObject(), {"112173 0", "112156 172"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.get()->removeMember(c.member), -1) << c.name;
        EXPECT_EQ(raisedLines(), c.lines) << c.name << "\n" << raisedText();
        ExceptionHandler::instance().clear();
        EXPECT_EQ(list.get()->groupVersions().length, 1) << c.name;
    }
    EXPECT_EQ(list.get()->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(one.get()))), 0)
        << raisedText();
    EXPECT_EQ(list.get()->groupVersions().length, 0);
}

TEST_F(GroupVersionListTest, AnUnreadableVersionTableFailsTheLoading) {
    newVersion(group, first, "1");
    // Only the versions' table goes. The list's own row is in groupvl3 and can still be fetched,
    // so the failure is confined to the members.
    run("DROP TABLE groupv3");
    GroupVersionList_proxy* read = fresh();
    // The fetch reports the failure and keeps the list's row.
    client.hold(level, role("owner"));
    EXPECT_EQ(read->groupVersions().length, 0);
    ASSERT_FALSE(raised().empty());
    // The engine's messages come first.
    EXPECT_EQ(raisedLines().back(), "112159 135") << raisedText();
    EXPECT_NE(raised().back().text.find(read->id().asString().chars()), std::string::npos) << raisedText();
    // The state does not tell this failure from a group without versions, since both end in
    // kPresent with no members. The messages do, and so does the -1 from calling loadMembers()
    // directly.
    EXPECT_EQ(read->stateWord(), ORB_proxy::kPresent);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(read->loadMembers(), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112159 135") << raisedText();
}

TEST_F(GroupVersionListTest, WithoutWhatTheVersionsAreReadByNoStatementRuns) {
    newVersion(group, first, "1");
    GroupVersionList_proxy* read = fresh();
    // The list's row is loaded first, so that the calls in the loop exercise the loading of the
    // versions alone.
    ASSERT_EQ(read->ensureLoaded(), 0) << raisedText();
    ExceptionHandler::instance().clear();
    // A list made with a null group has nothing to select versions by.
    const GroupVersionList orphan(new GroupVersionList_proxy(Group()));
    struct Case {
        const char* name;
        std::function<void()> prepare;
        GroupVersionList_proxy* subject;
    } cases[] = {
        {"no row kind", [] { RowKinds::set("GroupVersion", {}); }, read},
        {"no configuration key", [] { GroupVersionList_proxy::setConfigKey(nullptr); }, read},
        {"no group", [] {}, orphan.get()},
    };
    for (const Case& c : cases) {
        c.prepare();
        // Taken after the preparation, so the trace holds only what loadMembers() itself runs. All
        // three cases must fail before a statement on groupv3 is sent.
        const std::size_t traced = trace().size();
        EXPECT_EQ(c.subject->loadMembers(), -1) << c.name;
        EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112159 135"})) << c.name << "\n" << raisedText();
        EXPECT_EQ(traceSince(traced).find("groupv3"), std::string::npos) << c.name;
        ExceptionHandler::instance().clear();
        // The row kind and the configuration key are static settings, so both are put back after
        // every case. Otherwise the next case would fail for the previous reason, and later tests
        // would inherit the gap. The checks in the loop are EXPECTs, so a failing one does not
        // skip this.
        RowKinds::set("GroupVersion", {&describeVersionColumns, &versionFromRow});
        GroupVersionList_proxy::setConfigKey(&GroupVersion_proxy::configKey);
    }
}

TEST_F(GroupVersionListTest, ADumpedTableRestoresAndReadsBack) {
    run(testsupport::DescribedRow::createTable("groupvl5", &GroupVersionList_proxy::describeColumns));
    // The dumped list and its owner carry identifiers of another run, so the restore has to
    // translate both columns.
    const OBID dumped = otherRun(OBID::create("GroupVersionList", kRunImplemId, 5));
    dumpwriter::DumpFile dump;
    dump.record(testsupport::DescribedRow(&GroupVersionList_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_owner", otherRun(group.get()->id()))
                    .set("c_hasncacl", 1)
                    .dumpRecord());
    const GroupVersionList read = restoredObject<GroupVersionList_proxy>(dump, "groupvl5", 5);
    ASSERT_FALSE(read.isNull());
    // The expected identifier is the dumped one with only implemId replaced by that of the current
    // run; the class name and the table id 5 stay.
    OBID id = dumped;
    id.implemId = kRunImplemId;
    EXPECT_EQ(read.get()->id(), id);
    EXPECT_EQ(read.get()->tableName(), String("groupvl5"));
    // This holds only if c_owner was translated too, since the record named the group by its
    // identifier from the other run.
    EXPECT_EQ(read.get()->group(), group);
    EXPECT_EQ(read.get()->hasNewChildAcl(), 1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

}  // namespace
}  // namespace group_version_list_proxy_test
}  // namespace groupstest
