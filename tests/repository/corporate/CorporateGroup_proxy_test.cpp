// Corporate groups: their row, identity and owners, version numbering, publishing a version,
// listing, removing and destroying versions with the messages and lines of each refusal, over
// the real database and the doubles of the corporate fixture.
#include "tests/support/SourceSelection.h"
#include "CorporateFixture.h"
#include "RowLayout.h"

#include "templates/AutoIndex.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>

namespace corporatetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace corporate_group_proxy_test {
namespace {

// Takes corporate groups through storing, numbering, publishing, listing, removing and destroying,
// and checks the rows, the log of the doubles and the raised messages together. The log shows
// which steps ran and in which order, while the rows show what was kept after a commit or a
// roll-back, so a failed operation can have log entries and unchanged rows. Many refusals raise
// the cause first and a closing message after it, and the order of the expected texts matters. The
// later tests build on publish(), which leaves a group with numbered versions and an empty log and
// message list.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using CorporateGroupTest = CorporateTest;

TEST_F(CorporateGroupTest, ItsRowIsTheControlledColumnsThenCorporateProjectSavedGroupAndName) {
    EXPECT_EQ(layout(&CorporateGroup_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_corporate 1", "c_project 1", "c_svdgrp 1",
                                        "c_name 5"}));
    EXPECT_STREQ(CorporateGroup_proxy::tableBaseName(), "crpgrp");
}

TEST_F(CorporateGroupTest, ANewGroupLivesInTheCorporateTablesWhileItsOwnerIsTheProject) {
    const CorporateGroup group = newGroup("Shared");
    CorporateGroup_proxy* g = group.get();
    EXPECT_STREQ(g->id().className.chars(), "CorporateGroup");
    // As with the versions, the 0 of the id goes with the table crpgrp0, while owner and rights
    // belong to project 7.
    EXPECT_EQ(g->id().extra, 0u);
    EXPECT_EQ(g->tableName(), String("crpgrp0"));
    EXPECT_EQ(g->ownerId(), kProjectId);
    EXPECT_EQ(g->tableOwner(), projectProxy->tableOwner());
    EXPECT_EQ(g->securityLevel(), level);
    EXPECT_EQ(g->corporate(), groupCorp);
    EXPECT_EQ(g->fullName(), String("Corporate group 'Shared'"));
    EXPECT_EQ(CorporateGroup_proxy::fullName(String("Other")), String("Corporate group 'Other'"));
    // The rights of the group are the project's: the creator's right went to "roleright7".
    EXPECT_EQ(rows("count(*)", "roleright7"), "1\n");
    EXPECT_EQ(rows("c_corporate, c_project, c_svdgrp, c_name", "crpgrp0"),
              idText(groupCorp.get()->id()) + "|" + idText(project.get()->id()) + "|" +
                  idText(savedGroup.get()->id()) + "|Shared\n");
}

TEST_F(CorporateGroupTest, AStoredGroupReadsBackFromItsRowAndByFromRow) {
    const OBID id = newGroup("Shared").get()->id();
    const CorporateGroup again(id);
    ASSERT_FALSE(again.isNull());
    // Without the unload the getters could answer from the object that newGroup() has just filled;
    // now they must read the row.
    again.get()->unload();
    EXPECT_EQ(again.get()->groupName(), String("Shared"));
    EXPECT_EQ(again.get()->corporate(), groupCorp);
    EXPECT_EQ(again.get()->project(), project);
    EXPECT_EQ(again.get()->savedGroup(), savedGroup);
    EXPECT_EQ(CorporateGroup_proxy::nameKey(again)->value(), String("Shared"));

    DatabaseObject row;
    CorporateGroup_proxy::describeColumns(row);
    Database& db = theDatabase();
    // Runs the select by hand, the way a caller listing groups would, to get a filled row for
    // fromRow().
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from("crpgrp0");
    db.where("c_id = ", id);
    ASSERT_EQ(db.fetch(query), 0) << raisedText();
    db.dropQuery(query);
    // After the fetch the row has to stand at its first column again before fromRow() reads it.
    row.rewind();
    // The row leads to the same group as the handle made from the id, not to a second one.
    EXPECT_EQ(CorporateGroup_proxy::fromRow(row), again);
}

TEST_F(CorporateGroupTest, AnIndexByNameKeyFollowsTheNameReadAgain) {
    const CorporateGroup group = newGroup("Shared");
    AutoIndex<CorporateGroup, String> byName(&CorporateGroup_proxy::nameKey);
    ASSERT_EQ(byName.add(group), 0) << raisedText();
    EXPECT_EQ(byName.find(String("Shared")), group);
    // Changes the name behind the proxy's back. Only the unload and the next read can bring it to
    // the group and to the index.
    run("UPDATE crpgrp0 SET c_name = 'Renamed' WHERE c_id = '" + idText(group.get()->id()) + "'");
    group.get()->unload();
    // Asks for something other than the name first: any getter that finds the group unloaded reads
    // the row.
    EXPECT_EQ(group.get()->corporate(), groupCorp);
    EXPECT_EQ(group.get()->groupName(), String("Renamed"));
    // The index was not told of the change, yet it finds the group under the new name, and the old
    // name no longer leads anywhere.
    EXPECT_EQ(byName.find(String("Renamed")), group);
    EXPECT_TRUE(byName.find(String("Shared")).isNull());
}

TEST_F(CorporateGroupTest, ANilProjectOrSavedGroupReadsAsANullHandle) {
    const OBID id = OBID::create("CorporateGroup", kRunImplemId, 0);
    // Project and saved group may be nil in a stored group and read as null handles. The corporate
    // may not, as the next test shows.
    insert("crpgrp0", {{"c_id", idText(id)}, {"c_hasacl", "0"}, {"c_corporate", idText(groupCorp.get()->id())},
                       {"c_project", idText(OBID::nil())}, {"c_svdgrp", idText(OBID::nil())}, {"c_name", "Loose"}});
    const CorporateGroup group(id);
    EXPECT_EQ(group.get()->groupName(), String("Loose"));
    EXPECT_TRUE(group.get()->project().isNull());
    EXPECT_TRUE(group.get()->savedGroup().isNull());
    // Without a project the owner answers are empty, and none of them raises a message.
    EXPECT_EQ(group.get()->ownerId(), 0);
    EXPECT_EQ(group.get()->tableOwner(), nullptr);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CorporateGroupTest, ANilCorporateInTheRowEndsTheProcess) {
    const OBID id = OBID::create("CorporateGroup", kRunImplemId, 0);
    insert("crpgrp0", {{"c_id", idText(id)}, {"c_hasacl", "0"}, {"c_corporate", idText(OBID::nil())},
                       {"c_project", idText(project.get()->id())}, {"c_svdgrp", idText(OBID::nil())},
                       {"c_name", "Orphan"}});
    const CorporateGroup group(id);
    // The handle is made without reading, so the process ends at the first getter and not at the
    // constructor. The check runs in a child process.
    EXPECT_DEATH(group.get()->groupName(), "FATAL \\[110028\\]: .*'c_corporate'");
}

TEST_F(CorporateGroupTest, AGroupWhoseRowIsGoneAnswersEmptyValues) {
    const CorporateGroup group(OBID::create("CorporateGroup", kRunImplemId, 0));
    // A handle made from an id is not null even when no row stands behind it, so a null test does
    // not tell whether the group exists.
    ASSERT_FALSE(group.isNull());
    EXPECT_EQ(group.get()->groupName(), String());
    EXPECT_TRUE(group.get()->corporate().isNull());
    EXPECT_TRUE(group.get()->project().isNull());
    EXPECT_TRUE(group.get()->savedGroup().isNull());
    EXPECT_EQ(group.get()->ownerId(), 0);
    EXPECT_TRUE(group.get()->securityLevel().isNull());
    // Removes what the getters above may have raised, so that the messages searched below come
    // from the two operations that follow.
    ExceptionHandler::instance().clear();
    // The operations that need the corporate say what is missing.
    EXPECT_EQ(group.get()->nextVersionNumber(), -1);
    EXPECT_EQ(group.get()->corporateGroupVersions().length, 0);
    std::vector<std::string> lines = raisedLines();
    // Searched for, not compared as a whole list, because the failed reading of the row can add
    // messages around these two.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "112173 240"), lines.end()) << raisedText();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "112173 405"), lines.end()) << raisedText();
}

// The version numbers already stored, in the order of writing, and the number the group must give
// next.
struct NumberCase {
    std::vector<int> stored;
    int next;
};

TEST_F(CorporateGroupTest, TheNextNumberFollowsTheHighestOfTheGroupsOwnVersions) {
    // An empty group starts at 1. {1, 2, 5} gives 6, so gaps are not filled, and {3, 1} gives 4,
    // so the highest number counts and not the one written last.
    const NumberCase cases[] = {{{}, 1}, {{1}, 2}, {{1, 2, 5}, 6}, {{3, 1}, 4}};
    int n = 0;
    for (const NumberCase& c : cases) {
        const CorporateGroup group = newGroup(("G" + std::to_string(++n)).c_str());
        const CorporateGroup other = newGroup(("H" + std::to_string(n)).c_str());
        for (int number : c.stored) insertVersionRow(group, number, OBID::create("SavedGroupVersion", kRunImplemId, 7));
        // A version of a different group with a high number. If the query did not keep to its own
        // group, each case would answer 41.
        insertVersionRow(other, 40, OBID::create("SavedGroupVersion", kRunImplemId, 7));
        EXPECT_EQ(group.get()->nextVersionNumber(), c.next) << n;
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CorporateGroupTest, TheNextNumberIsOneSelectOfTheCountAndTheMaximum) {
    const CorporateGroup group = newGroup("Shared");
    const std::size_t start = trace().size();
    EXPECT_EQ(group.get()->nextVersionNumber(), 1);
    const std::string statements = traceSince(start);
    // In SQL max() over no rows is null, so the count in the same select is what can tell an empty
    // group from one with versions.
    EXPECT_NE(statements.find("SELECT count(*),max(c_versionnr) FROM crpgrpv0 WHERE c_object =  '" +
                              idText(group.get()->id()) + "'"),
              std::string::npos)
        << statements;
    EXPECT_EQ(statementsNaming("crpgrpv0", start), 1);
    run("DROP TABLE crpgrpv0");
    // A failed read must not look like an empty group: answering 1 here could give a number that
    // is already taken.
    EXPECT_EQ(group.get()->nextVersionNumber(), -1);
}

TEST_F(CorporateGroupTest, APublishedVersionIsNumberedStampedNowAndMarksWhatItOffers) {
    const CorporateGroup group = newGroup("Shared");
    const FileVersion first = fileVersion("a");
    const FileVersion second = fileVersion("b");
    const SavedGroupVersion published = savedGroupVersion("sgv", {first, second});
    // A version numbered 4 is already there, so the published one must become 5.
    insertVersionRow(group, 4, published.get()->id());
    // The creation time cannot be known exactly, so it is held between two readings of the clock.
    const int before = Date::now();
    const CorporateGroupVersion version = group.get()->createVersion(published, String("first release"));
    const int after = Date::now();
    ASSERT_FALSE(version.isNull()) << raisedText();
    CorporateGroupVersion_proxy* v = version.get();
    EXPECT_EQ(v->versionNumber(), 5);
    EXPECT_EQ(v->comments(), String("first release"));
    EXPECT_EQ(v->savedGroupVersion(), published);
    EXPECT_EQ(v->corporateGroup(), group);
    EXPECT_GE(v->createTime().seconds(), before);
    EXPECT_LE(v->createTime().seconds(), after);
    // The marks are set in the order in which the saved-group version offers its file versions.
    EXPECT_EQ(log, (Log{"incorporate a", "incorporate b"}));
    // The level committed: the row and both marks are in the file.
    EXPECT_EQ(rows("c_versionnr, c_comments", "crpgrpv0"), "4|written\n5|first release\n");
    EXPECT_EQ(rows("c_incorporate", "filev7"), "1\n1\n");
}

TEST_F(CorporateGroupTest, AFailedCreationRaises112133WithTheVersionsNameAndRollsTheMarksBack) {
    const CorporateGroup group = newGroup("Shared");
    const FileVersion first = fileVersion("a");
    const FileVersion second = fileVersion("b");
    // The second of two marks fails, so there is a first one that has to be undone.
    dynamic_cast<FileVersionD*>(second.get())->incorporateAnswer = -1;
    const SavedGroupVersion published = savedGroupVersion("sgv", {first, second});
    // Commits the file versions and the group, so the roll-back of the failed publishing leaves
    // them in place to be looked at.
    run("COMMIT WORK");
    EXPECT_TRUE(group.get()->createVersion(published, String("c")).isNull());
    ASSERT_EQ(raisedLines(), (std::vector<std::string>{"112133 275"}));
    EXPECT_NE(raised().back().text.find("Version 1 of Corporate group 'Shared' could not be created."),
              std::string::npos)
        << raisedText();
    EXPECT_EQ(log, (Log{"incorporate a", "incorporate b"}));
    // The first mark was set before the second failed; both read 0, which shows that the roll-back
    // took the first one along.
    EXPECT_EQ(rows("c_incorporate", "filev7"), "0\n0\n");
    EXPECT_EQ(rows("count(*)", "crpgrpv0"), "0\n");
}

TEST_F(CorporateGroupTest, AVersionWithoutItsClassRecordIsNotCreated) {
    // Takes away the class record of the versions. The creation then fails although the group and
    // the saved-group version are in order.
    levelProxy->records.erase("CorporateGroupVersion");
    const CorporateGroup group = newGroup("Shared");
    const SavedGroupVersion published = savedGroupVersion("sgv", {});
    EXPECT_TRUE(group.get()->createVersion(published, String("c")).isNull());
    // Messages about the missing record may come first; the closing one must be last.
    std::vector<std::string> lines = raisedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "112133 275") << raisedText();
    EXPECT_EQ(rows("count(*)", "crpgrpv0"), "0\n");
}

TEST_F(CorporateGroupTest, ANullSavedGroupVersionIsRefusedBeforeAnythingIsRead) {
    const CorporateGroup group = newGroup("Shared");
    const std::size_t start = trace().size();
    EXPECT_TRUE(group.get()->createVersion(SavedGroupVersion(), String("c")).isNull());
    // The cause comes first and the closing message second. No number had been worked out at that
    // point, which is why the text says "Version ?".
    ASSERT_EQ(raisedLines(), (std::vector<std::string>{"112173 266", "112133 267"}));
    EXPECT_NE(raised()[0].text.find("SavedGroupVersion no longer exists"), std::string::npos) << raisedText();
    EXPECT_NE(raised()[1].text.find("Version ? of Corporate group 'Shared'"), std::string::npos) << raisedText();
    // The refusal comes before the next number is asked for, so the version table is not touched.
    EXPECT_EQ(statementsNaming("crpgrpv0", start), 0);
}

TEST_F(CorporateGroupTest, TheVersionsComeInFetchOrderOrNotAtAll) {
    const CorporateGroup group = newGroup("Shared");
    const CorporateGroup other = newGroup("Other");
    const SavedGroupVersion published = savedGroupVersion("sgv", {});
    // Number 2 is written before number 1, and the list below comes back in that order. Callers
    // that need the versions by number must sort them.
    const OBID second = insertVersionRow(group, 2, published.get()->id());
    insertVersionRow(other, 1, published.get()->id());
    const OBID first = insertVersionRow(group, 1, published.get()->id());
    const ORB_Sequence<CorporateGroupVersion> versions = group.get()->corporateGroupVersions();
    ASSERT_EQ(versions.length, 2) << raisedText();
    EXPECT_EQ(versions[0].get()->id().compare(second), 0);
    EXPECT_EQ(versions[1].get()->id().compare(first), 0);
    EXPECT_EQ(versions[1].get()->versionNumber(), 1);
    EXPECT_EQ(versions[1].get()->corporateGroup(), group);

    run("DROP TABLE crpgrpv0");
    // An empty list is also what a failed read gives. Only the message tells it from a group
    // without versions, and destroy() has to make that difference.
    EXPECT_EQ(group.get()->corporateGroupVersions().length, 0);
    std::vector<std::string> lines = raisedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "112159 415") << raisedText();
    EXPECT_NE(raised().back().text.find(idText(group.get()->id())), std::string::npos) << raisedText();
}

// A group with versions published from saved-group versions of their own, the version
// handles in number order.
struct Published {
    CorporateGroup group;
    std::vector<CorporateGroupVersion> versions;
};

class PublishedGroupTest : public CorporateGroupTest {
protected:
    Published publish(const char* name, int count, const SavedGroup& origin) {
        Published made{newGroup(name, origin), {}};
        // Starts at 1 so that names and numbers agree: versions[0] has the number 1 and comes from
        // "Shared1", the name that shows up in the log.
        for (int i = 1; i <= count; ++i) {
            const SavedGroupVersion source = savedGroupVersion(std::string(name) + std::to_string(i), {});
            made.versions.push_back(made.group.get()->createVersion(source, String("v")));
            EXPECT_FALSE(made.versions.back().isNull()) << raisedText();
            // As the saved-group version records what was made from it.
            run("UPDATE svdgrpv7 SET c_crpgrpv = '" + idText(made.versions.back().get()->id()) + "' WHERE c_id = '" +
                idText(source.get()->id()) + "'");
        }
        // Drops the calls and messages of the publishing, so the tests below can compare whole
        // lists.
        log.clear();
        ExceptionHandler::instance().clear();
        return made;
    }
    Published publish(const char* name, int count) { return publish(name, count, savedGroup); }

    // The rows of the groups and of their versions.
    std::string groupRows() { return rows("c_name", "crpgrp0"); }
    std::string versionRows() { return rows("c_versionnr", "crpgrpv0"); }
};

TEST_F(PublishedGroupTest, RemovingOneOfTwoVersionsLeavesTheGroup) {
    const Published shared = publish("Shared", 2);
    EXPECT_EQ(shared.group.get()->removeVersion(shared.versions[0]), 0) << raisedText();
    // Just the version's own link is cleared. The corporate is not called, because the group still
    // has a version.
    EXPECT_EQ(log, (Log{"clearCorporateGroupVersion Shared1"}));
    EXPECT_EQ(versionRows(), "2\n");
    EXPECT_EQ(groupRows(), "Shared\n");
}

TEST_F(PublishedGroupTest, RemovingTheOnlyVersionRemovesTheGroupFromItsCorporate) {
    const Published shared = publish("Shared", 1);
    EXPECT_EQ(shared.group.get()->removeVersion(shared.versions[0]), 0) << raisedText();
    // Once the last version is gone, the group asks its corporate to remove it, and that leads to
    // the group's own destruction, which clears the link of the saved group.
    EXPECT_EQ(log, (Log{"clearCorporateGroupVersion Shared1", "removeCorporateGroup Shared", "clearCorporateGroup"}));
    EXPECT_EQ(versionRows(), "");
    EXPECT_EQ(groupRows(), "");
}

TEST_F(PublishedGroupTest, AGroupTheCorporateCannotRemoveKeepsItsLastVersion) {
    const Published shared = publish("Shared", 1);
    // Makes the very last link in that chain fail, after the version has already been destroyed.
    savedGroupProxy->clearAnswer = -1;
    EXPECT_EQ(shared.group.get()->removeVersion(shared.versions[0]), -1);
    EXPECT_EQ(log, (Log{"clearCorporateGroupVersion Shared1", "removeCorporateGroup Shared", "clearCorporateGroup"}));
    // The saved group said nothing: the group's closing message rolls the level back.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112140 229"}));
    EXPECT_EQ(versionRows(), "1\n");
    EXPECT_EQ(groupRows(), "Shared\n");
}

TEST_F(PublishedGroupTest, ACorporateThatFailsSilentlyStillGetsTheVersionBack) {
    const Published shared = publish("Shared", 1);
    // The corporate refuses without raising a message. removeVersion() must then raise one itself,
    // and the version already destroyed must come back.
    groupCorpProxy->refuseRemoval = 1;
    EXPECT_EQ(shared.group.get()->removeVersion(shared.versions[0]), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112155 467"}));
    EXPECT_EQ(versionRows(), "1\n");
    EXPECT_EQ(groupRows(), "Shared\n");
}

TEST_F(PublishedGroupTest, AVersionOfAnotherGroupIsRefusedWith112210Then112155) {
    const Published shared = publish("Shared", 1);
    const Published other = publish("Other", 1);
    EXPECT_EQ(shared.group.get()->removeVersion(other.versions[0]), -1);
    // 112210 gives the reason and 112155 closes. The closing text names the version by the group
    // it belongs to and this group by its id, so both sides can be told apart.
    ASSERT_EQ(raisedLines(), (std::vector<std::string>{"112210 456", "112155 457"}));
    EXPECT_NE(raised()[1].text.find("Version 1 of Corporate group 'Other' could not be removed from " +
                                    idText(shared.group.get()->id())),
              std::string::npos)
        << raisedText();
    // The check of the version's group comes before any step of the destruction.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(versionRows(), "1\n1\n");
}

TEST_F(PublishedGroupTest, AGroupTheClientMayNotModifyKeepsItsVersions) {
    const Published shared = publish("Shared", 1);
    // Modifying is allowed to role B only, which the client does not hold.
    ASSERT_FALSE(shared.group.get()->createRight(role("B"), 1, 0x10, 0).isNull()) << raisedText();
    // Commits the right together with the published rows, so the refused removal cannot take them
    // back.
    run("COMMIT WORK");
    EXPECT_EQ(shared.group.get()->removeVersion(shared.versions[0]), -1);
    std::vector<std::string> lines = raisedLines();
    ASSERT_FALSE(lines.empty());
    // The check of the right may raise messages of its own first, so only the closing one is
    // fixed.
    EXPECT_EQ(lines.back(), "112155 452") << raisedText();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(versionRows(), "1\n");
}

TEST_F(PublishedGroupTest, ANullVersionIsRefusedWith112173Then112155) {
    const Published shared = publish("Shared", 1);
    EXPECT_EQ(shared.group.get()->removeVersion(CorporateGroupVersion()), -1);
    // Without a version there is no name to report, so the first message says what kind of object
    // is missing and the second that the removal failed.
    ASSERT_EQ(raisedLines(), (std::vector<std::string>{"112173 447", "112155 448"}));
    EXPECT_NE(raised()[0].text.find("CorporateGroupVersion no longer exists"), std::string::npos) << raisedText();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(versionRows(), "1\n");
}

TEST_F(PublishedGroupTest, AVersionThatCannotBeDestroyedIsNotRemoved) {
    const Published shared = publish("Shared", 2);
    const SystemVersion user(new SystemVersionD());
    // A single link from a system version of project 7 is enough to hold the first version.
    reuse(kProjectId, user.get()->id(), shared.versions[0].get()->id());
    EXPECT_EQ(shared.group.get()->removeVersion(shared.versions[0]), -1);
    // The reason comes from the version's own check, the closing message from the group. With two
    // versions in the group, the question of removing the group is not reached.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112248 253", "112155 462"}));
    EXPECT_EQ(versionRows(), "1\n2\n");
}

TEST_F(PublishedGroupTest, DestroyingTriesEveryVersionAndRollsBackWhenOneFails) {
    const Published shared = publish("Shared", 3);
    const SystemVersion user(new SystemVersionD());
    // The middle one of three is held, so the test can see whether the loop goes on after a
    // refusal.
    reuse(kProjectId, user.get()->id(), shared.versions[1].get()->id());
    // The reuse link must outlast the roll-back that follows, so it is committed with the rest.
    run("COMMIT WORK");
    EXPECT_EQ(shared.group.get()->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112248 253", "112140 224"}));
    // The first and the third were destroyed, the second refused: no unlink of the saved group.
    EXPECT_EQ(log, (Log{"clearCorporateGroupVersion Shared1", "clearCorporateGroupVersion Shared3"}));
    EXPECT_EQ(versionRows(), "1\n2\n3\n");
    EXPECT_EQ(groupRows(), "Shared\n");
    // The second argument is put behind FROM as it stands and may carry a condition. Two of the
    // three links had been cleared, and the roll-back brought them back.
    EXPECT_EQ(rows("count(*)", "svdgrpv7 WHERE c_crpgrpv != '0'"), "3\n");
}

TEST_F(PublishedGroupTest, DestroyingTakesTheVersionsTheSavedGroupsLinkTheRightsAndTheRow) {
    const Published shared = publish("Shared", 2);
    EXPECT_EQ(shared.group.get()->destroy(), 0) << raisedText();
    // The versions go in number order and before the saved group's link. There is no
    // "removeCorporateGroup" here: destroy() does not tell the corporate, whereas removing the
    // last version goes through it.
    EXPECT_EQ(log, (Log{"clearCorporateGroupVersion Shared1", "clearCorporateGroupVersion Shared2",
                        "clearCorporateGroup"}));
    EXPECT_EQ(versionRows(), "");
    EXPECT_EQ(groupRows(), "");
    // The creator's right was stored with the project's rights when the group was made, so it has
    // to be taken away separately from the group's row.
    EXPECT_EQ(rows("count(*)", "roleright7"), "0\n");
    EXPECT_EQ(shared.group.get()->stateWord(), ORB_proxy::kDeleted);
}

TEST_F(PublishedGroupTest, AGroupWithoutSavedGroupIsDestroyedWithoutUnlink) {
    const Published loose = publish("Loose", 1, SavedGroup());
    EXPECT_EQ(loose.group.get()->destroy(), 0) << raisedText();
    // With a null saved group there is no link to clear, and that step is left out instead of
    // failing.
    EXPECT_EQ(log, (Log{"clearCorporateGroupVersion Loose1"}));
    EXPECT_EQ(groupRows(), "");
}

TEST_F(PublishedGroupTest, ASavedGroupThatKeepsItsLinkKeepsTheGroup) {
    const Published shared = publish("Shared", 1);
    // The saved group's answer comes after the versions have been destroyed, so the version row
    // seen below is one that was restored.
    savedGroupProxy->clearAnswer = -1;
    EXPECT_EQ(shared.group.get()->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112140 229"}));
    EXPECT_EQ(versionRows(), "1\n");
    EXPECT_EQ(groupRows(), "Shared\n");
}

TEST_F(PublishedGroupTest, AClassRecordThatSupportsDestroyMustAllowIt) {
    const Published shared = publish("Shared", 1);
    // With the 0x4 action in its class record the group asks for the right to destroy. The other
    // tests destroy without any such right being set up.
    const ControlledClass strict = makeRecord("CorporateGroup", kDefaultActions | 0x4);
    // Destroying is allowed to role B only, which the client does not hold.
    ASSERT_FALSE(strict.get()->createRight(role("B"), 1, 0x4, 0).isNull()) << raisedText();
    run("COMMIT WORK");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(shared.group.get()->destroy(), -1);
    std::vector<std::string> lines = raisedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "112140 201") << raisedText();
    // The right is checked before the first version is touched.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(versionRows(), "1\n");

    // The client holding B may.
    client.hold(level, role("B"));
    ExceptionHandler::instance().clear();
    // The same handle is used again: a refused destruction leaves the group in a state in which it
    // can still be destroyed.
    EXPECT_EQ(shared.group.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(groupRows(), "");
}

TEST_F(PublishedGroupTest, VersionsThatCannotBeReadStopTheDestructionAt211) {
    const Published shared = publish("Shared", 1);
    run("DROP TABLE crpgrpv0");
    // The list of versions is empty after the failed read. Taking that for a group without
    // versions would remove the group, so destroy() has to stop here.
    EXPECT_EQ(shared.group.get()->destroy(), -1);
    std::vector<std::string> lines = raisedLines();
    ASSERT_GE(lines.size(), 2u);
    // The database may report the missing table first; the last two messages are the failed list
    // and the destruction that closes on it.
    EXPECT_EQ(lines[lines.size() - 2], "112159 415") << raisedText();
    EXPECT_EQ(lines.back(), "112140 211") << raisedText();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(groupRows(), "Shared\n");
}

}  // namespace
}  // namespace corporate_group_proxy_test
}  // namespace corporatetest
