// Groups: their columns and row kind, a new group in its project's tables, creation with its
// version list, a dumped table restored and read back, the numbering of new versions per
// configuration, the versions of one configuration, the version a configuration version
// selects, the saved group made once and dropped again, and removal (refused while versions
// are left, the saved group still linked then), over the real database.
#include "tests/repository/files/GroupRecordFixture.h"

#include "repository/core/RoleRight_proxy.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

namespace grouprecordtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_proxy_test {
namespace {

// Groups are driven through their handles against real tables, and the outcome is compared in up
// to three places: the handle or status returned, the rows read back with SQL, and the errors
// raised. Tests start either from createdGroup, whose group is already stored with its version
// list, or from a bare Group_proxy that has no row yet. Versions come from createVersion where the
// numbering matters and from listedVersion where a test needs a number of its own choosing. Raised
// errors accumulate, so a test that expects an exact list may have to clear the handler after its
// preparation.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

TEST(GroupColumns, TheControlledObjectColumnsThenSystemNameListAndSavedGroup) {
    // The vectors are compared element by element, so the order of the columns counts as much as
    // their names and numbers.
    EXPECT_EQ(layoutOf(&Group_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_system 1", "c_name 5", "c_versionl 1", "c_svdgrp 1"}));
    EXPECT_STREQ(Group_proxy::tableBaseName(), "group");
    EXPECT_TRUE(RowKinds::find("Group").isSet());
    EXPECT_EQ(Group_proxy::makeFullName(String("g")).text(), String("Group 'g'"));
}

class GroupProxyTest : public GroupRecordTest {
protected:
    // A version of owner in config numbered number, created by the owner and entered in the
    // owner's version list.
    GroupVersion listedVersion(const Group& owner, const Config& config, const char* number) {
        // The number is the caller's and is not worked out from a base, so a test can start from
        // one that createVersion would reach only after many calls.
        const GroupVersion made(new TestGroupVersion(owner, GroupVersion(), config, VersionNumber(number)));
        // EXPECT is used because the ASSERT macros need a function returning void; after a failure
        // the handle is still returned and the test goes on.
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        EXPECT_EQ(owner.get()->groupVersionList().get()->add(made), 0) << raisedText();
        return made;
    }

    // The selection tables linking the version to configuration version configVersion.
    void link(const GroupVersion& version, const ConfigVersion& configVersion) {
        // The path runs from configuration version to phase version to system version to group
        // version. The two middle ids appear in link rows only: the selection joins the link
        // tables with groupv3 and never reads a phase or system version.
        const OBID phaseVersion = newId("PhaseVersion");
        const OBID systemVersion = newId("SystemVersion");
        run("INSERT INTO cnfphlink3 VALUES ('" + idText(newId("ConfigPhaseLink")) + "', '" + idText(configVersion) +
            "', '" + idText(phaseVersion) + "')");
        run("INSERT INTO phsyslink3 VALUES ('" + idText(newId("PhaseSystemLink")) + "', '" + idText(phaseVersion) +
            "', '" + idText(systemVersion) + "')");
        // With the columns named, this insert does not depend on their order in the table. The
        // group is filled in beside its version because the selection filters on c_group.
        run("INSERT INTO sysgrlink3 (c_id, c_systemv, c_group, c_groupv) VALUES ('" + idText(newId("SystemGroupLink")) +
            "', '" + idText(systemVersion) + "', '" + idText(version.get()->group()) + "', '" + idText(version) + "')");
    }
};

TEST_F(GroupProxyTest, ANewGroupLivesInItsProjectsTablesUnderItsNameAsGiven) {
    // The system gets a list in memory only, without creating it, which is enough for ownerList to
    // have something to return.
    systemProxy->groups = GroupList(new GroupList_proxy(ControlledObject(systemProxy)));
    // The blanks before, inside and after the name are the point: name, key and full name must all
    // show them untrimmed.
    const Group made(new Group_proxy(groupSystem, String(" g 1 ")));
    Group_proxy* g = made.get();
    EXPECT_STREQ(g->id().className.chars(), "Group");
    EXPECT_EQ(g->id().extra, kTableId);
    // The table name is the base name followed by the table id, here "group" and 3.
    EXPECT_EQ(g->tableName(), String("group3"));
    EXPECT_EQ(g->tableOwner()->tableId(), static_cast<int>(kTableId));
    EXPECT_EQ(g->name(), String(" g 1 "));
    EXPECT_EQ(Group_proxy::nameKey(made)->value(), String(" g 1 "));
    EXPECT_EQ(g->fullName(), String("Group ' g 1 '"));
    EXPECT_EQ(g->system(), groupSystem);
    EXPECT_EQ(g->project(), groupProject);
    EXPECT_EQ(g->corporate(), corp);
    EXPECT_EQ(g->securityLevel().get(), level.get());
    EXPECT_EQ(g->ownerList().get(), static_cast<ControlledList_proxy*>(systemProxy->groups.get()));
    // Before create there is neither a version list nor a saved group, and asking for the versions
    // gives an empty sequence without raising anything.
    EXPECT_TRUE(g->groupVersionList().isNull());
    EXPECT_TRUE(g->savedGroup().isNull());
    EXPECT_EQ(g->groupVersions().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GroupProxyTest, CreatingStoresTheVersionListAndThenTheGroup) {
    const Group made = createdGroup("g1");
    const GroupVersionList list = made.get()->groupVersionList();
    ASSERT_FALSE(list.isNull());
    EXPECT_EQ(list.get()->group(), made);
    EXPECT_EQ(made.get()->versionList().get(), static_cast<VersionList_proxy*>(list.get()));
    // The two rows refer to each other: the list's c_owner holds the group's id, and the group's
    // c_versionl holds the list's id.
    EXPECT_EQ(rows("c_owner", "groupvl3 WHERE c_id = '" + idText(list) + "'"), idText(made) + "\n");
    // The final 0 is how a nil reference is stored, here for the saved group that does not exist
    // yet.
    EXPECT_EQ(rows("c_system, c_name, c_versionl, c_svdgrp", "group3"),
              idText(groupSystem) + "|g1|" + idText(list) + "|0\n");
}

TEST_F(GroupProxyTest, AVersionListThatCannotBeCreatedStopsTheGroup) {
    // The right is withdrawn on the record of the version lists, not on that of the groups, so the
    // failure comes from the list the group needs.
    ASSERT_EQ(groupListRecord.get()->modifyPermission(String("owner"), 0, Controlled::Create, 0), 0) << raisedText();
    const Group made(new Group_proxy(groupSystem, String("g1")));
    EXPECT_EQ(made.get()->create(), -1);
    // Only the last entry is compared: it is the group's own message, and whatever the refused
    // list raised on the way is left open.
    EXPECT_EQ(raisedLines().back(), "112133 200") << raisedText();
    EXPECT_NE(raised().back().text.find("Group 'g1' could not be created."), std::string::npos) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "group3"), "0\n");
}

TEST_F(GroupProxyTest, ADumpedTableRestoresAndReadsBackWithoutSavedGroup) {
    const OBID list = newId("GroupVersionList");
    const OBID saved = newId("SavedGroup");
    int tableId = 5;
    // The first pass restores group5 with a nil saved group, the second group6 with a saved group
    // set; a table per pass keeps the two restores apart.
    for (const OBID& savedGroup : {OBID::nil(), saved}) {
        const std::string table = "group" + std::to_string(tableId);
        run(testsupport::DescribedRow::createTable(table, &Group_proxy::describeColumns));
        // The dumped ids carry another implemId than this run's, so the restore has to translate
        // them. References in the record are treated the same way, except a nil saved group, which
        // is written as it is.
        const OBID dumped = otherRun(OBID::create("Group", kRunImplemId, static_cast<uint32_t>(tableId)));
        dumpwriter::DumpFile dump;
        dump.record(testsupport::DescribedRow(&Group_proxy::describeColumns)
                        .set("c_id", dumped)
                        .set("c_system", otherRun(groupSystem.get()->id()))
                        .set("c_name", "g1")
                        .set("c_versionl", otherRun(list))
                        .set("c_svdgrp", savedGroup.isNil() ? savedGroup : otherRun(savedGroup))
                        .dumpRecord());
        const Group read = restoredObject<Group_proxy>(dump, table, tableId);
        ASSERT_FALSE(read.isNull());
        // The expected id is the dumped one with only implemId replaced by this run's; the
        // remaining parts must survive the restore.
        OBID id = dumped;
        id.implemId = kRunImplemId;
        EXPECT_EQ(read.get()->id(), id);
        EXPECT_EQ(read.get()->tableName(), String(table.c_str()));
        EXPECT_EQ(read.get()->name(), String("g1"));
        EXPECT_EQ(read.get()->system(), groupSystem);
        // No list or saved group was stored for these ids, so the references are compared as ids.
        EXPECT_EQ(handleId(read.get()->groupVersionList()), list);
        EXPECT_EQ(handleId(read.get()->savedGroup()), savedGroup);
        EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
        ++tableId;
    }
}

TEST_F(GroupProxyTest, ANilMandatoryReferenceInAStoredRowEndsTheProcess) {
    // The saved group is not among these columns, because a nil c_svdgrp is an ordinary state.
    for (const char* column : {"c_system", "c_versionl"}) {
        const OBID id = newId("Group");
        run(testsupport::DescribedRow(&Group_proxy::describeColumns)
                .set("c_id", id)
                .set("c_system", handleId(groupSystem))
                .set("c_name", "g")
                .set("c_versionl", newId("GroupVersionList"))
                .insert("group3"));
        // A complete row is written first and then one column is overwritten with 0, the stored
        // form of nil, so that column is the only thing wrong with it.
        run(std::string("UPDATE group3 SET ") + column + " = '0' WHERE c_id = '" + idText(id) + "'");
        const Group group(id);
        // The handle was made from the id alone, so the row is read inside the death statement.
        // Asking for the name is enough although another column is nil. The statement runs in a
        // child process, which lets the loop go on to the next column.
        EXPECT_DEATH(group.get()->name(), std::string("FATAL \\[110028\\]: .*'") + column + "'") << column;
    }
}

TEST_F(GroupProxyTest, UnloadingForgetsTheHandlesKeepsTheNameAndReadsTheRowAgain) {
    const Group made = createdGroup("g1");
    const GroupVersionList list = made.get()->groupVersionList();
    run("COMMIT WORK");
    made.get()->clearCache();
    // The object goes from kNotFetched to kPresent between the two state checks without an
    // explicit fetch: the accessors read the row when they need it.
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(Group_proxy::nameKey(made)->value(), String("g1"));
    EXPECT_EQ(made.get()->groupVersionList(), list);
    EXPECT_EQ(made.get()->system(), groupSystem);
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kPresent);
}

TEST_F(GroupProxyTest, TheFirstVersionOfEachConfigurationIsOneAndABaseWithASuccessorBranches) {
    const Group made = createdGroup("g1");
    // Without a base the first version in a configuration gets number 1.
    const GroupVersion first = made.get()->createVersion(release);
    ASSERT_FALSE(first.isNull()) << raisedText();
    EXPECT_EQ(first.get()->versionNumber().text(), String("1"));
    EXPECT_EQ(first.get()->config(), release);
    EXPECT_EQ(first.get()->group(), made);
    EXPECT_EQ(rows("c_object, c_versionnr, c_config", "groupv3"), idText(made) + "|1|" + idText(release) + "\n");
    // Versions of another configuration do not count.
    EXPECT_EQ(made.get()->createVersion(other).get()->versionNumber().text(), String("1"));
    // Version 1 has no successor yet, so its next number, 2, is free and is taken.
    const GroupVersion second = made.get()->createVersion(release, first);
    EXPECT_EQ(second.get()->versionNumber().text(), String("2"));
    // The same base is used again, but 2 is occupied now, so the new version becomes the branch
    // 1.1.
    const GroupVersion branch = made.get()->createVersion(release, first);
    EXPECT_EQ(branch.get()->versionNumber().text(), String("1.1"));
    EXPECT_EQ(branch.get()->baseGroupVersion(), first);
    EXPECT_EQ(numbers(made.get()->groupVersions(release)), (std::vector<std::string>{"1", "1.1", "2"}));
    EXPECT_EQ(numbers(made.get()->groupVersions(other)), (std::vector<std::string>{"1"}));
    // Without a configuration all versions count: three in release and one in other.
    EXPECT_EQ(made.get()->groupVersions().length, 4);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GroupProxyTest, TheVersionsOfAConfigurationWithoutVersionsAreNone) {
    const Group made = createdGroup("g1");
    // The group does have a version, so the empty results below come from the configuration asked
    // for and not from an empty list.
    listedVersion(made, release, "1");
    EXPECT_EQ(made.get()->groupVersions(other).length, 0);
    EXPECT_EQ(made.get()->groupVersions(Config()).length, 0);
    // Exactly one entry for two calls: a configuration without versions is silent, and only the
    // null configuration raises an error.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0"})) << raisedText();
    EXPECT_NE(raised().back().text.find("Config no longer exists"), std::string::npos) << raisedText();
}

TEST_F(GroupProxyTest, AVersionThatCannotBeNumberedOrMadeIsNotCreated) {
    const Group made = createdGroup("g1");
    // Numbers are at most 20 characters long: a base of that length has one successor only.
    const GroupVersion base = listedVersion(made, release, "1.1.1.1.1.1.1.1.1.12");
    // This takes the one successor. The next try would have to branch to a number ending in .12.1,
    // which has 22 characters against the limit of 20.
    listedVersion(made, release, "1.1.1.1.1.1.1.1.1.13");
    ExceptionHandler::instance().clear();
    // The count is taken after the two prepared versions, so an equal count later means that no
    // row was added.
    const std::string before = rows("COUNT(*)", "groupv3");
    struct Case {
        const char* name;
        Config config;
        GroupVersion base;
        std::vector<std::string> lines;
    } cases[] = {
        {"no free number", release, base, {"112144 320", "112133 335"}},
        {"no configuration", Config(), GroupVersion(), {"112173 0", "112133 330"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(made.get()->createVersion(c.config, c.base).isNull()) << c.name;
        // The cause comes first and the group's message that the version could not be created
        // comes last. That message shows "?" for the version in both cases.
        EXPECT_EQ(raisedLines(), c.lines) << c.name << "\n" << raisedText();
        EXPECT_NE(raised().back().text.find("Version ? of Group 'g1' could not be created."), std::string::npos)
            << raisedText();
        EXPECT_EQ(rows("COUNT(*)", "groupv3"), before) << c.name;
        ExceptionHandler::instance().clear();
    }
    // The list must not have kept an entry for a failed version either: only the two prepared ones
    // are left.
    EXPECT_EQ(made.get()->groupVersions(release).length, 2);
}

TEST_F(GroupProxyTest, AVersionTheListRefusesIsReported) {
    const Group made = createdGroup("g1");
    // Insert is withdrawn after the group and its list exist, so the refusal concerns entering the
    // new version in the list.
    ASSERT_EQ(groupListRecord.get()->modifyPermission(String("owner"), 0, Controlled::Insert, 0), 0) << raisedText();
    EXPECT_TRUE(made.get()->createVersion(release).isNull());
    EXPECT_EQ(raisedLines().back(), "112133 345") << raisedText();
    EXPECT_EQ(made.get()->groupVersions(release).length, 0);
}

TEST_F(GroupProxyTest, TheSelectedVersionIsTheOneTheConfigurationVersionsSystemVersionsLink) {
    const Group made = createdGroup("g1");
    const GroupVersion first = made.get()->createVersion(release);
    const GroupVersion second = made.get()->createVersion(release, first);
    const ConfigVersion context(new ContextD());
    // Only the second of two versions is linked, so a selection that ignored the links could
    // answer with the first.
    link(second, context);
    run("COMMIT WORK");
    // The trace position is noted first, so that only text written by this selection is searched.
    const std::size_t traced = trace().size();
    EXPECT_EQ(made.get()->selectedVersion(context), second) << raisedText();
    // The database layer names the aliases with a prefix of its own.
    const std::string statement = traceSince(traced);
    // The search is for a substring starting at FROM, so the selected columns are not fixed here,
    // but the double blanks after some equals signs belong to the expected text.
    for (const std::string& literal :
         {"FROM groupv3 v_sel,cnfphlink3 v_cpl,phsyslink3 v_psl,sysgrlink3 v_sgl WHERE v_sgl.c_group =  '" +
              idText(made) + "' and v_cpl.c_configv =  '" + idText(context) +
              "' and v_sel.c_id = v_sgl.c_groupv and v_sgl.c_systemv = v_psl.c_systemv and v_psl.c_phasev = "
              "v_cpl.c_phasev"}) {
        EXPECT_NE(statement.find(literal), std::string::npos) << literal << "\n" << statement;
    }
    // Without links, and for no configuration version, nothing is selected and nothing said.
    EXPECT_TRUE(made.get()->selectedVersion(ConfigVersion(new ContextD())).isNull());
    EXPECT_TRUE(made.get()->selectedVersion(ConfigVersion()).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GroupProxyTest, AFailingSelectionIsReportedWithTheGroupAndTheConfigurationVersion) {
    const Group made = createdGroup("g1");
    // A missing table makes the statement itself fail. That must be told apart from a selection
    // that runs and finds no row, which raises nothing.
    run("DROP TABLE sysgrlink3");
    EXPECT_TRUE(made.get()->selectedVersion(ConfigVersion(new ContextD())).isNull());
    EXPECT_EQ(raisedLines().back(), "112160 280") << raisedText();
    EXPECT_NE(raised().back().text.find("Group 'g1'"), std::string::npos) << raisedText();
}

TEST_F(GroupProxyTest, TheSavedGroupIsMadeOnceWithTheGroupsNameAndSystem) {
    const Group made = createdGroup("g1");
    const SavedGroup saved = made.get()->findCreateSavedGroup();
    ASSERT_FALSE(saved.isNull()) << raisedText();
    EXPECT_EQ(saved.get()->savedGroupName(), String("g1"));
    EXPECT_EQ(saved.get()->system(), groupSystem);
    EXPECT_EQ(saved.get()->group(), made);
    // The second call finds the saved group linked by the first, so svdgrp3 still holds one row.
    EXPECT_EQ(made.get()->findCreateSavedGroup(), saved);
    EXPECT_EQ(rows("COUNT(*)", "svdgrp3"), "1\n");
    // The link is stored on both sides: the group's row names the saved group, and the saved
    // group's row names the group.
    EXPECT_EQ(rows("c_svdgrp", "group3"), idText(saved) + "\n");
    EXPECT_EQ(rows("c_group", "svdgrp3"), idText(made) + "\n");
    // Clearing the cache makes the next answer come from the stored row and not from a handle kept
    // in memory.
    made.get()->clearCache();
    EXPECT_EQ(made.get()->savedGroup(), saved);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GroupProxyTest, UnlinkingTheSavedGroupNeedsTheModifyRight) {
    const Group made = createdGroup("g1");
    // The saved group is made while the right is still there, because making it also writes
    // c_svdgrp in the group's row.
    const SavedGroup saved = made.get()->findCreateSavedGroup();
    ASSERT_EQ(groupRecord.get()->modifyPermission(String("owner"), 0, Controlled::Modify, 0), 0) << raisedText();
    EXPECT_EQ(made.get()->unlinkSavedGroup(), -1);
    EXPECT_FALSE(raised().empty());
    // A refused unlinking must leave memory and row in agreement, both still naming the saved
    // group.
    EXPECT_EQ(made.get()->savedGroup(), saved);
    EXPECT_EQ(rows("c_svdgrp", "group3"), idText(saved) + "\n");
}

TEST_F(GroupProxyTest, UnlinkingTheSavedGroupStoresTheGroupWithoutIt) {
    const Group made = createdGroup("g1");
    const SavedGroup saved = made.get()->findCreateSavedGroup();
    EXPECT_EQ(made.get()->unlinkSavedGroup(), 0) << raisedText();
    EXPECT_TRUE(made.get()->savedGroup().isNull());
    EXPECT_EQ(rows("c_svdgrp", "group3"), "0\n");
    // The saved group itself is not changed: its own unlinking is its own.
    EXPECT_EQ(rows("c_group", "svdgrp3"), idText(made) + "\n");
}

TEST_F(GroupProxyTest, ADestroyedSavedGroupIsForgottenByItsGroup) {
    const Group made = createdGroup("g1");
    const SavedGroup saved = made.get()->findCreateSavedGroup();
    // Here the removal starts from the saved group, and the group's side of the link must be
    // cleared in memory and in its row without a call to unlinkSavedGroup by the test.
    ASSERT_EQ(saved.get()->destroy(), 0) << raisedText();
    EXPECT_TRUE(made.get()->savedGroup().isNull());
    EXPECT_EQ(rows("c_svdgrp", "group3"), "0\n");
    EXPECT_EQ(rows("COUNT(*)", "svdgrp3"), "0\n");
}

TEST_F(GroupProxyTest, AGroupWithAVersionIsNotRemovedAndKeepsItsSavedGroup) {
    systemProxy->groups = GroupList(new GroupList_proxy(ControlledObject(systemProxy)));
    ASSERT_EQ(systemProxy->groups.get()->create(), 0) << raisedText();
    const Group made = createdGroup("g1");
    // The group is entered in the system's list so that the end of the test can show that a
    // refused removal leaves it there.
    ASSERT_EQ(systemProxy->groups.get()->add(made), 0) << raisedText();
    made.get()->createVersion(release);
    const SavedGroup saved = made.get()->findCreateSavedGroup();
    run("COMMIT WORK");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(made.get()->destroy(), -1);
    // The order matters: the causes are raised first, and the last entry is the group's own.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112206, 112157, 112140})) << raisedText();
    EXPECT_EQ(raisedLines().back(), "112140 220");
    // The saved group's link is checked in memory and in its row, since a refused removal may
    // change neither.
    EXPECT_EQ(saved.get()->group(), made);
    EXPECT_EQ(rows("c_group", "svdgrp3"), idText(made) + "\n");
    EXPECT_EQ(rows("COUNT(*)", "group3"), "1\n");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(systemProxy->groups.get()->find(String("g1")), made);
}

TEST_F(GroupProxyTest, AGroupWithoutVersionsLeavesItsListAndDropsItsSavedGroupsLink) {
    systemProxy->groups = GroupList(new GroupList_proxy(ControlledObject(systemProxy)));
    ASSERT_EQ(systemProxy->groups.get()->create(), 0) << raisedText();
    const Group made = createdGroup("g1");
    ASSERT_EQ(systemProxy->groups.get()->add(made), 0) << raisedText();
    // The list's id is noted before the removal, because afterwards the group can no longer be
    // asked for it.
    const std::string list = idText(made.get()->groupVersionList());
    const SavedGroup saved = made.get()->findCreateSavedGroup();
    EXPECT_EQ(made.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "group3"), "0\n");
    EXPECT_EQ(rows("COUNT(*)", "groupvl3 WHERE c_id = '" + list + "'"), "0\n");
    // One line with 0 means that the saved group's row is still there and only its reference to
    // the group is gone.
    EXPECT_EQ(rows("c_group", "svdgrp3"), "0\n");
    EXPECT_TRUE(saved.get()->group().isNull());
    EXPECT_TRUE(systemProxy->groups.get()->find(String("g1")).isNull());
}

TEST_F(GroupProxyTest, RightsPassToTheVersionListFirst) {
    const Group made = createdGroup("g1");
    const GroupVersionList list = made.get()->groupVersionList();
    const Controlled_proxy::RightsIndex rights(&RoleRight_proxy::roleKey, 0, 1);
    EXPECT_EQ(made.get()->copyRights(rights), 0) << raisedText();
    const Group unlisted(new Group_proxy(groupSystem, String("g2")));
    EXPECT_EQ(unlisted.get()->copyRights(rights), -1);
    // The single entry belongs to the second call; copying for the stored group raised nothing.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112125 240"})) << raisedText();
}

}  // namespace
}  // namespace group_proxy_test
}  // namespace grouprecordtest
