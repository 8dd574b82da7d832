// Saved groups: the row layout and its restore by the table engine, numbering the versions,
// listing them, making a version (links, declarations, the items file, a failure leaving
// nothing), removing a version (the last one with the saved group, a promoted one, another
// saved group's), destroying a saved group with its versions and its group's link, dropping the
// group and corporate group, and the system's three saved-group operations.
#include "tests/repository/version/SavedGroupFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/files/ItemSaver.h"
#include "repository/version/SystemSavedGroups.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

namespace savedgrouptest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace saved_group_proxy_test {
namespace {

// Registers this file's message environment through the initialiser, before main runs. The
// enclosing namespace allows the same constant to exist again in another test file of the same
// unit.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Adds short readers of the two tables as text. Comparing whole texts checks the number of rows,
// their identifiers and their order in one go.
class SavedGroupProxyTest : public SavedGroupTest {
protected:
    // Marks version as promoted in its row and lets it read the row again.
    void promote(const SavedGroupVersion& version) {
        // Sets the reference in the row alone; no corporate group version exists behind it. The
        // cache is cleared afterwards because the object would otherwise not notice the change.
        run("UPDATE svdgrpv7 SET c_crpgrpv = '" + idText(newId("CorporateGroupVersion", 0)) + "' WHERE c_id = '" +
            idText(version) + "'");
        version.get()->clearCache();
    }

    // Restricted to one saved group, since the versions of all saved groups of the project share
    // svdgrpv7.
    std::string versionRows(const SavedGroup& of) { return ids("svdgrpv7", "c_object = '" + idText(of) + "'"); }
    std::string savedGroupRows() { return ids("svdgrp7"); }
    // Builds the text that ids() gives for the same versions, one identifier to a line, so that
    // both can be compared directly.
    static std::string lines(const std::vector<SavedGroupVersion>& all) {
        std::string text;
        for (const SavedGroupVersion& version : all) text += idText(version) + "\n";
        return text;
    }
};

TEST_F(SavedGroupProxyTest, ItsRowAndItsVersionsRowInOrder) {
    // Compared as a list, so a column that is moved, added or given another kind fails the test
    // just as a renamed one does.
    EXPECT_EQ(corporatetest::layout(&SavedGroup_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_system 1", "c_name 5", "c_group 1", "c_crpgrp 1"}));
    EXPECT_EQ(corporatetest::layout(&SavedGroupVersion_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_object 1", "c_versionnr 11", "c_comments 5",
                                        "c_creator 5", "c_createtime 12", "c_crpgrpv 1"}));
    // The base name lacks the project's number; with it, the table is svdgrp7.
    EXPECT_STREQ(SavedGroup_proxy::tableBaseName(), "svdgrp");
    EXPECT_STREQ(SavedGroupVersion_proxy::tableBaseName(), "svdgrpv");
}

TEST_F(SavedGroupProxyTest, ANewSavedGroupIsStoredInItsSystemsProjectTables) {
    SavedGroup_proxy* g = savedGroup.get();
    EXPECT_EQ(g->id().className, String("SavedGroup"));
    // The project is part of the identifier, in its extra field.
    EXPECT_EQ(g->id().extra, static_cast<uint32_t>(kProjectId));
    EXPECT_EQ(g->tableName(), String("svdgrp7"));
    EXPECT_EQ(g->name(), String("G"));
    EXPECT_EQ(g->fullName(), String("Saved group 'G'"));
    EXPECT_EQ(g->system(), system);
    EXPECT_EQ(g->group(), group);
    EXPECT_EQ(g->project(), project);
    EXPECT_EQ(g->corporate(), groupCorp);
    EXPECT_TRUE(g->corporateGroup().isNull());
    // The absent corporate group is stored as 0, not as an empty value.
    EXPECT_EQ(rows("c_system, c_name, c_group, c_crpgrp", "svdgrp7"),
              idText(system) + "|G|" + idText(group) + "|0\n");
}

TEST_F(SavedGroupProxyTest, ADumpedTableRestoresAndItsSavedGroupAnswersItsSystem) {
    // The dump holds the identifiers of the other run; the restore gives them this run's.
    const auto otherRun = [](const OBID& id) {
        OBID dumped = id;
        dumped.implemId = 0x00050001u;
        return dumped;
    };
    const OBID restored = newId("SavedGroup");
    dumpwriter::DumpFile dump;
    // c_group and c_crpgrp are left out of the record. The restored saved group must then answer
    // null for both.
    dump.record(testsupport::DescribedRow(&SavedGroup_proxy::describeColumns)
                    .set("c_id", otherRun(restored))
                    .set("c_system", otherRun(systemD->id()))
                    .set("c_name", "Restored")
                    .dumpRecord());
    ASSERT_TRUE(dump.writeTo(dir.file("svdgrp7.tbl")));
    // Ends the open transaction, so that the restore can run in the one opened below.
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    // Starts as a failure, so that only a restore that really ran can turn it into 0.
    int result = -1;
    {
        // The inner block ends the transaction before the restored row is looked up. The result is
        // declared outside because it is checked after that.
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<SavedGroup_proxy> restorer(kProjectId);
        result = restorer.restore(String(dir.path().c_str()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table svdgrp7 ...\n");
    ASSERT_EQ(result, 0) << raisedText();
    // Finds the row through its system, so this also checks that c_system was translated to this
    // run's identifier.
    const SavedGroup found = SystemSavedGroups(system).findSavedGroup(String("Restored"));
    ASSERT_FALSE(found.isNull()) << raisedText();
    EXPECT_EQ(found.get()->id(), restored);
    EXPECT_EQ(found.get()->system(), system);
    EXPECT_TRUE(found.get()->group().isNull());
    EXPECT_TRUE(found.get()->corporateGroup().isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The next number is the highest stored number plus one, or 1 when there are no versions. With 1,
// 2, 3 it is 4; after removing 3 it is 3; after removing 1 as well, version 2 is the highest and
// it stays 3.
TEST_F(SavedGroupProxyTest, VersionsAreNumberedFromOneAfterTheHighest) {
    EXPECT_EQ(savedGroup.get()->nextVersionNumber(), 1);
    const SavedGroupVersion one = newVersion();
    const SavedGroupVersion two = newVersion();
    const SavedGroupVersion three = newVersion();
    ASSERT_FALSE(three.isNull()) << raisedText();
    EXPECT_EQ(one.get()->versionNumber(), 1);
    EXPECT_EQ(two.get()->versionNumber(), 2);
    EXPECT_EQ(three.get()->versionNumber(), 3);
    EXPECT_EQ(savedGroup.get()->nextVersionNumber(), 4);
    ASSERT_EQ(savedGroup.get()->removeVersion(three), 0) << raisedText();
    EXPECT_EQ(savedGroup.get()->nextVersionNumber(), 3);
    ASSERT_EQ(savedGroup.get()->removeVersion(one), 0) << raisedText();
    EXPECT_EQ(savedGroup.get()->nextVersionNumber(), 3);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Versions 2 and 3 remain, so the next number is 4. Counting the rows would give 3, a number
// already in use.
TEST_F(SavedGroupProxyTest, RemovingOnlyTheFirstOfThreeLeavesTheNextNumberAtFour) {
    const SavedGroupVersion one = newVersion();
    newVersion();
    newVersion();
    ASSERT_EQ(savedGroup.get()->removeVersion(one), 0) << raisedText();
    EXPECT_EQ(savedGroup.get()->nextVersionNumber(), 4);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SavedGroupProxyTest, TheVersionsAreListedFromTheirRowsAndNoneIsEmptyWithoutAMessage) {
    // No versions is a normal answer and must stay without a message, because a failed read gives
    // an empty list too and only the message tells them apart.
    EXPECT_EQ(savedGroup.get()->savedGroupVersions().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    const SavedGroupVersion one = newVersion();
    const SavedGroupVersion two = newVersion();
    // Another saved group's version is not among them.
    newVersion({}, {}, newSavedGroup("Other", system));
    const ORB_Sequence<SavedGroupVersion> listed = savedGroup.get()->savedGroupVersions();
    ASSERT_EQ(listed.length, 2);
    EXPECT_EQ(listed[0], one);
    EXPECT_EQ(listed[1], two);
}

TEST_F(SavedGroupProxyTest, AFailingListIsEmptyAfter112159) {
    newVersion();
    // Any later read of the versions now fails. The list comes back empty, and the last message
    // names the saved group by its identifier.
    run("DROP TABLE svdgrpv7");
    EXPECT_EQ(savedGroup.get()->savedGroupVersions().length, 0);
    EXPECT_EQ(raisedLines().back(), "112159 220");
    EXPECT_NE(raised().back().text.find(idText(savedGroup)), std::string::npos) << raisedText();
}

TEST_F(SavedGroupProxyTest, AVersionMadeOfThreeFileVersionsAnswersThemWithoutReadingThem) {
    const FileVersion a = fileVersion("a");
    const FileVersion b = fileVersion("b");
    const FileVersion c = fileVersion("c");
    // Taken before the version is made, so that reads during the making are counted as well as
    // those by fileVersions().
    const std::size_t mark = trace().size();
    const SavedGroupVersion made = newVersion({a, b, c});
    ASSERT_FALSE(made.isNull()) << raisedText();
    SavedGroupVersion_proxy* v = made.get();
    const ORB_Sequence<FileVersion> held = v->fileVersions();
    ASSERT_EQ(held.length, 3);
    EXPECT_EQ(held[0], a);
    EXPECT_EQ(held[1], b);
    EXPECT_EQ(held[2], c);
    // The file versions passed in are kept in the cache in the order given, so neither making the
    // version nor asking for them reads filev7.
    EXPECT_EQ(statements("FROM filev7", mark), 0);
    EXPECT_EQ(v->versionNumber(), 1);
    EXPECT_EQ(v->comments(), String("saved"));
    EXPECT_EQ(v->creator(), String("owner"));
    EXPECT_EQ(v->savedGroup(), savedGroup);
    EXPECT_EQ(v->versionStatus(), 4);
    EXPECT_EQ(rows("c_filev", "sgrfilink7 WHERE c_svdgrpv = '" + idText(made) + "'"),
              idText(a) + "\n" + idText(b) + "\n" + idText(c) + "\n");
    EXPECT_EQ(rows("c_object, c_versionnr, c_comments, c_creator, c_crpgrpv", "svdgrpv7"),
              idText(savedGroup) + "|1|saved|owner|0\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// An empty list is not taken for a filled cache. Each of the two calls below therefore issues its
// own statement, unlike a version with files, which answers from memory.
TEST_F(SavedGroupProxyTest, AVersionOfNothingHasNoLinkRowsAndReadsTheDatabaseEachTime) {
    const SavedGroupVersion made = newVersion();
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "sgrfilink7"), "0\n");
    const std::size_t mark = trace().size();
    EXPECT_EQ(made.get()->fileVersions().length, 0);
    EXPECT_EQ(made.get()->fileVersions().length, 0);
    EXPECT_EQ(statements("FROM filev7", mark), 2);
}

TEST_F(SavedGroupProxyTest, AFailedAdditionLeavesNothingOfTheVersion) {
    const FileVersion a = fileVersion("a");
    // The first file version is good and the second null, so the failure comes when the version
    // and its first link already exist. Both have to be taken back.
    EXPECT_TRUE(newVersion({a, FileVersion()}).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112147}));
    // The question mark stands where the null file version would have been named.
    EXPECT_NE(raised().back().text.find("? could not be inserted into " + idText(savedGroup)), std::string::npos)
        << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "svdgrpv7"), "0\n");
    EXPECT_EQ(rows("COUNT(*)", "sgrfilink7"), "0\n");
    EXPECT_EQ(rows("COUNT(*)", "wrkitem7"), "0\n");
}

TEST_F(SavedGroupProxyTest, AVersionThatCannotBeCreatedIsNamedBy112133) {
    // The fixture's own handle to the record is let go as well as the level's entry, after which
    // no version can be created.
    records[1] = ControlledClass();
    levelProxy->records.erase("SavedGroupVersion");
    EXPECT_TRUE(newVersion().isNull());
    EXPECT_EQ(raisedLines().back(), "112133 170");
    // The message has to describe a version that was never stored, from the number it would have
    // had and its saved group.
    EXPECT_NE(raised().back().text.find("Version 1 of Saved group 'G'"), std::string::npos) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "svdgrpv7"), "0\n");
}

// Follows one declaration all the way: from the source into the new version, out of the table into
// the items file, and back into the version through loadItems().
TEST_F(SavedGroupProxyTest, TheDeclarationsGoToTheItemsFileInTheSystemsItemsHistory) {
    const Item account = item("Account");
    const WorkItem declared = declaration(source, account, Item::SystemScope);
    const SavedGroupVersion made = newVersion({}, {declared});
    ASSERT_FALSE(made.isNull()) << raisedText();
    // Put away: no declaration row of the version is left.
    EXPECT_EQ(rows("COUNT(*)", "wrkitem7 WHERE c_owner = '" + idText(made) + "'"), "0\n");
    // The history is the saved group's, the stored version the version's ("V" and its name).
    const std::string history = dir.file("system/items/BACKUP/" + std::string(FSName(savedGroup).chars()));
    // The word struct is needed because stat is also the name of the function called below.
    struct stat info {};
    ASSERT_EQ(::stat(history.c_str(), &info), 0) << history;
    const std::string text = retrieved(FSName(savedGroup), FSName(made));
    // Position 0 makes this a test of how the text begins.
    EXPECT_EQ(text.rfind("@(#)ITEMS", 0), 0u) << text;
    EXPECT_NE(text.find(idText(account)), std::string::npos) << text;
    // Reading them back declares the item in the version again.
    ASSERT_EQ(made.get()->loadItems(), 0) << raisedText();
    const WorkItem back = made.get()->findWorkItem(account);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.get()->scope(), Item::SystemScope);
    workItems.push_back(back);
}

// A saved group does not outlive its last version when that version is removed through it. The
// group is told once to clear its link.
TEST_F(SavedGroupProxyTest, RemovingTheOnlyVersionRemovesTheSavedGroup) {
    const SavedGroupVersion only = newVersion();
    ASSERT_EQ(savedGroup.get()->removeVersion(only), 0) << raisedText();
    EXPECT_EQ(versionRows(savedGroup), "");
    EXPECT_EQ(savedGroupRows(), "");
    EXPECT_EQ(groupD->cleared, 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SavedGroupProxyTest, RemovingOneOfTwoVersionsKeepsTheSavedGroup) {
    const SavedGroupVersion first = newVersion();
    const SavedGroupVersion second = newVersion();
    ASSERT_EQ(savedGroup.get()->removeVersion(first), 0) << raisedText();
    EXPECT_EQ(versionRows(savedGroup), idText(second) + "\n");
    EXPECT_EQ(savedGroupRows(), idText(savedGroup) + "\n");
    // The group is not touched while the saved group remains.
    EXPECT_EQ(groupD->cleared, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SavedGroupProxyTest, APromotedVersionIsNotRemoved) {
    const SavedGroupVersion only = newVersion();
    // This is the saved group's only version, so a successful removal would take the saved group
    // too. The refusal has to leave both rows.
    promote(only);
    EXPECT_EQ(savedGroup.get()->removeVersion(only), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112251 335"}));
    EXPECT_EQ(versionRows(savedGroup), idText(only) + "\n");
    EXPECT_EQ(savedGroupRows(), idText(savedGroup) + "\n");
}

TEST_F(SavedGroupProxyTest, AnotherSavedGroupsVersionIsRefusedWithNothingDestroyed) {
    const SavedGroup other = newSavedGroup("Other", system);
    // The foreign version has a link, so a destruction that began before the ownership check would
    // show in the link count below.
    const SavedGroupVersion foreign = newVersion({fileVersion("a")}, {}, other);
    ASSERT_FALSE(foreign.isNull()) << raisedText();
    EXPECT_EQ(savedGroup.get()->removeVersion(foreign), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112210 240"}));
    // Both saved groups are named, the version's own and the one that was asked to remove it.
    EXPECT_NE(raised().back().text.find("Version 1 of Saved group 'Other' does not belong to Saved group 'G'"),
              std::string::npos)
        << raisedText();
    EXPECT_EQ(versionRows(other), idText(foreign) + "\n");
    EXPECT_EQ(rows("COUNT(*)", "sgrfilink7"), "1\n");
    EXPECT_EQ(savedGroupRows(), idText(savedGroup) + "\n" + idText(other) + "\n");
}

TEST_F(SavedGroupProxyTest, NoVersionToRemoveIsRefused) {
    EXPECT_EQ(savedGroup.get()->removeVersion(SavedGroupVersion()), -1);
    // A null version is refused under another number than a foreign one, 112173 instead of 112210.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 235"}));
    EXPECT_EQ(savedGroupRows(), idText(savedGroup) + "\n");
}

TEST_F(SavedGroupProxyTest, DestroyingTriesEveryVersionAndKeepsItsRowWhenOneFails) {
    const SavedGroupVersion first = newVersion();
    const SavedGroupVersion second = newVersion();
    const SavedGroupVersion third = newVersion();
    // The promoted version is put in the middle, so that one version is tried before the failure
    // and one after it.
    promote(second);
    const std::size_t mark = trace().size();
    EXPECT_EQ(savedGroup.get()->destroy(), -1);
    // The third was destroyed after the second failed; the level then rolled everything back.
    EXPECT_EQ(statements("DELETE FROM svdgrpv7 WHERE c_id =  '" + idText(third) + "'", mark), 1);
    // The refused version reports first, then the saved group adds that it could not be destroyed.
    // The group's link is not attempted after such a failure, as the cleared count of 0 shows.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112251 335", "112140 270"}));
    EXPECT_EQ(versionRows(savedGroup), lines({first, second, third}));
    EXPECT_EQ(savedGroupRows(), idText(savedGroup) + "\n");
    EXPECT_EQ(groupD->cleared, 0);
}

TEST_F(SavedGroupProxyTest, DestroyingRemovesTheVersionsTheGroupsLinkAndItsRow) {
    // One version with a link and one without, so that both kinds are destroyed on the way.
    newVersion({fileVersion("a")});
    newVersion();
    ASSERT_EQ(savedGroup.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(groupD->cleared, 1);
    EXPECT_EQ(rows("COUNT(*)", "svdgrpv7"), "0\n");
    EXPECT_EQ(rows("COUNT(*)", "sgrfilink7"), "0\n");
    EXPECT_EQ(savedGroupRows(), "");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SavedGroupProxyTest, ASavedGroupWithoutGroupTouchesNoGroup) {
    // Drops the reference first. destroy() must then skip the step that would tell a group to
    // clear its link.
    ASSERT_EQ(savedGroup.get()->clearGroup(), 0) << raisedText();
    EXPECT_EQ(rows("c_group", "svdgrp7"), "0\n");
    newVersion();
    ASSERT_EQ(savedGroup.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(groupD->cleared, 0);
    EXPECT_EQ(savedGroupRows(), "");
}

TEST_F(SavedGroupProxyTest, AGroupThatKeepsItsLinkKeepsEverything) {
    // Makes the group refuse, and without raising anything of its own.
    groupD->clearAnswer = -1;
    const SavedGroup doomed = newSavedGroup("D", system, group);
    newVersion({}, {}, doomed);
    // Removes whatever the preparation raised, so that the list below holds only what destroy()
    // reports.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(doomed.get()->destroy(), -1);
    // A step failing without a message must still roll the level back.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112140 275"}));
    // The versions are destroyed before the group is asked, so this row was already deleted when
    // the group refused and is there again after the rollback.
    EXPECT_EQ(rows("COUNT(*)", "svdgrpv7 WHERE c_object = '" + idText(doomed) + "'"), "1\n");
    EXPECT_EQ(rows("COUNT(*)", "svdgrp7 WHERE c_id = '" + idText(doomed) + "'"), "1\n");
}

TEST_F(SavedGroupProxyTest, ARefusedDestroyRightChangesNothing) {
    newVersion();
    ASSERT_EQ(records[0]->modifyPermission(String("owner"), 0, Controlled::Destroy, 0), 0) << raisedText();
    EXPECT_EQ(savedGroup.get()->destroy(), -1);
    // The second number tells the failing step: 260 for the refused right, 270 for a version, 275
    // for the group's link.
    EXPECT_EQ(raisedLines().back(), "112140 260");
    EXPECT_EQ(versionRows(savedGroup).empty(), false);
    EXPECT_EQ(savedGroupRows(), idText(savedGroup) + "\n");
}

TEST_F(SavedGroupProxyTest, TheGroupAndTheCorporateGroupAreDroppedAfterTheModifyCheck) {
    // Gives the saved group a reference to drop without a promotion. No condition is needed, as it
    // is the only saved group at this point.
    run("UPDATE svdgrp7 SET c_crpgrp = '" + idText(newId("CorporateGroup", 0)) + "'");
    savedGroup.get()->clearCache();
    EXPECT_FALSE(savedGroup.get()->corporateGroup().isNull());
    ASSERT_EQ(savedGroup.get()->clearCorporateGroup(), 0) << raisedText();
    ASSERT_EQ(savedGroup.get()->clearGroup(), 0) << raisedText();
    EXPECT_TRUE(savedGroup.get()->group().isNull());
    EXPECT_TRUE(savedGroup.get()->corporateGroup().isNull());
    // Both references are 0 and the name is unchanged, so dropping them does not disturb the other
    // columns.
    EXPECT_EQ(rows("c_name, c_group, c_crpgrp", "svdgrp7"), "G|0|0\n");
    // The modify right refused: nothing is written.
    run("UPDATE svdgrp7 SET c_group = '" + idText(group) + "'");
    savedGroup.get()->clearCache();
    ASSERT_EQ(records[0]->modifyPermission(String("owner"), 0, Controlled::Modify, 0), 0) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(savedGroup.get()->clearGroup(), -1);
    // Which message is raised is left open; a silent failure would not do.
    EXPECT_FALSE(raised().empty());
    EXPECT_EQ(rows("c_group", "svdgrp7"), idText(group) + "\n");
}

// ---- the system's saved groups ----

class SystemSavedGroupsTest : public SavedGroupProxyTest {
protected:
    void SetUp() override {
        SavedGroupProxyTest::SetUp();
        // The second system is in the same project, so its saved groups share svdgrp7 with those
        // of the first and only c_system separates them.
        otherSystemD = new SystemD("System t", level, project, systemDirectory());
        otherSystem = System(otherSystemD);
    }
    void TearDown() override {
        // The handle goes before the fixture that made the project and level it was built with.
        otherSystem = System();
        SavedGroupProxyTest::TearDown();
    }

    SystemD* otherSystemD = nullptr;
    System otherSystem;
};

TEST_F(SystemSavedGroupsTest, TheSystemListsItsOwnSavedGroups) {
    const SavedGroup second = newSavedGroup("H", system);
    // Must not be listed, although its row is in the same table.
    newSavedGroup("Elsewhere", otherSystem);
    const ORB_Sequence<SavedGroup> listed = SystemSavedGroups(system).savedGroups();
    ASSERT_EQ(listed.length, 2);
    EXPECT_EQ(listed[0], savedGroup);
    EXPECT_EQ(listed[1], second);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemSavedGroupsTest, AFailingListIsEmptyAfter112159NamingTheSystem) {
    run("DROP TABLE svdgrp7");
    EXPECT_EQ(SystemSavedGroups(system).savedGroups().length, 0);
    EXPECT_EQ(raisedLines().back(), "112159 1139");
    EXPECT_NE(raised().back().text.find("System s"), std::string::npos) << raisedText();
}

TEST_F(SystemSavedGroupsTest, ANameIsLookedUpWithoutItsBlanks) {
    // Three candidates: a stored name with a blank, the same name without it, and that one again
    // in the other system. Looking for " a b " becomes a search for "ab" and has to find the
    // second.
    const SavedGroup blanks = newSavedGroup("a b", system);
    const SavedGroup plain = newSavedGroup("ab", system);
    newSavedGroup("ab", otherSystem);
    const std::size_t mark = trace().size();
    EXPECT_EQ(SystemSavedGroups(system).findSavedGroup(String(" a b ")), plain);
    // The name is bound as a value.
    EXPECT_NE(traceSince(mark).find("FROM svdgrp7 WHERE c_name =  ? and c_system =  '" + idText(system) + "'"),
              std::string::npos)
        << traceSince(mark);
    // The stored name with a blank is never found.
    EXPECT_EQ(SystemSavedGroups(system).findSavedGroup(String("a b")), plain);
    EXPECT_NE(blanks, plain);
    // A name that is not found gives null without a message, in contrast to a failed read.
    EXPECT_TRUE(SystemSavedGroups(system).findSavedGroup(String("abc")).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The names contain quotes but no blanks, which the look-up would remove. Placed in the statement
// as text, the first name would read c_name = 'y'OR'a'='a' and match a row; bound as a value it
// matches none.
TEST_F(SystemSavedGroupsTest, ANameIsAValueNotSQL) {
    const SavedGroup quoted = newSavedGroup("x'OR'a'='a", system);
    EXPECT_TRUE(SystemSavedGroups(system).findSavedGroup(String("y'OR'a'='a")).isNull());
    EXPECT_EQ(SystemSavedGroups(system).findSavedGroup(String("x'OR'a'='a")), quoted);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemSavedGroupsTest, AFailingLookUpNamesTheReducedName) {
    run("DROP TABLE svdgrp7");
    EXPECT_TRUE(SystemSavedGroups(system).findSavedGroup(String(" a b ")).isNull());
    EXPECT_EQ(raisedLines().back(), "112159 1084");
    // The message shows the name that was really searched for, after the blanks were taken out.
    EXPECT_NE(raised().back().text.find("Saved group 'ab'"), std::string::npos) << raisedText();
}

TEST_F(SystemSavedGroupsTest, TheSystemRemovesItsSavedGroupWithItsVersions) {
    // Two versions make sure that removing a saved group through its system is not held up by
    // versions that still exist.
    newVersion();
    newVersion();
    ASSERT_EQ(SystemSavedGroups(system).removeSavedGroup(savedGroup), 0) << raisedText();
    EXPECT_EQ(savedGroupRows(), "");
    EXPECT_EQ(rows("COUNT(*)", "svdgrpv7"), "0\n");
}

// Each case must leave the same rows behind. The expected pairs give the cause first and then the
// system's own message, whose second number differs between an unfit argument (1164) and a system
// that may not be modified (1169).
TEST_F(SystemSavedGroupsTest, RefusedRemovalsRemoveNothing) {
    const SavedGroup elsewhere = newSavedGroup("Elsewhere", otherSystem);
    newVersion();
    struct Case {
        const char* what;
        SavedGroup removed;
        int modifiable;
        std::vector<std::string> lines;
    } cases[] = {
        {"another system's", elsewhere, 1, {"112210 1163", "112155 1164"}},
        {"none", SavedGroup(), 1, {"112173 1162", "112155 1164"}},
        {"the system may not be modified", savedGroup, 0, {"0 0", "112155 1169"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every round, so that no case depends on the one before.
        systemD->modifiable = c.modifiable;
        EXPECT_EQ(SystemSavedGroups(system).removeSavedGroup(c.removed), -1);
        EXPECT_EQ(raisedLines(), c.lines);
        EXPECT_EQ(savedGroupRows(), idText(savedGroup) + "\n" + idText(elsewhere) + "\n");
        EXPECT_EQ(rows("COUNT(*)", "svdgrpv7"), "1\n");
        // Keeps the messages of one case out of the exact comparison in the next.
        ExceptionHandler::instance().clear();
    }
}

TEST_F(SystemSavedGroupsTest, ASavedGroupThatCannotBeDestroyedIsNotRemoved) {
    const SavedGroupVersion version = newVersion();
    promote(version);
    EXPECT_EQ(SystemSavedGroups(system).removeSavedGroup(savedGroup), -1);
    // One message from each level, from the inside out: the version that is promoted, the saved
    // group that keeps it, and the system that asked for the removal.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112251 335", "112140 270", "112155 1172"}));
    EXPECT_EQ(savedGroupRows(), idText(savedGroup) + "\n");
}

}  // namespace
}  // namespace saved_group_proxy_test
}  // namespace savedgrouptest
