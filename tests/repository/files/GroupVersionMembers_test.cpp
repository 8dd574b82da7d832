// Group versions, their members: explicit files added (a namesake standing for another system's
// file) and removed, explicit subgroups only removed, the link rows and the linking system
// versions, the look-ups of an explicit member's version, and the members resolved in a
// system version (the subgroup walk ending on a cycle, duplicates merged, marked versions left
// out), with the access checks and the mended removals, over the real database.
#include "tests/repository/files/GroupMembersFixture.h"

#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

#include <functional>

namespace grouprecordtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_version_members_test {
namespace {

// Drives one group version through its member calls and checks each outcome twice: through the
// version's own lists, and by SQL on the link tables. The fixture supplies the version, its group
// owner and the system version sv, while svProxy scripts what sv holds and systemProxy which files
// the system knows. Errors gather in the shared ExceptionHandler, so a test clears it before it
// compares the whole list again. Rows that the version's own calls refuse to write are put in by
// subgroupRow and filterRow. Resolving members goes from links and filters to the versions held by
// sv, then on through the subgroups.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using GroupVersionMembersTest = GroupMembersTest;

// A second add of the same file must return -1, raise one error and leave a single link row. The
// order of the list is part of the check: doc is added first and aux second, yet aux is expected
// at index 0, so callers can't rely on the order of adding.
TEST_F(GroupVersionMembersTest, AnExplicitFileIsStoredOnceAndListed) {
    const File doc = storedFile("doc");
    const File aux = storedFile("aux");
    EXPECT_EQ(version.get()->addExplicitFile(doc), 0) << raisedText();
    EXPECT_EQ(version.get()->addExplicitFile(aux), 0) << raisedText();
    EXPECT_EQ(version.get()->addExplicitFile(doc), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112172 250"})) << raisedText();
    // Counting in the table shows that the refused add wrote nothing, which the member list alone
    // could not prove. The rows helper ends each row with a line break, hence "1\n".
    EXPECT_EQ(rows("COUNT(*)", "grpfilink3 WHERE c_file = '" + idText(doc) + "'"), "1\n");
    EXPECT_EQ(idsOf(version.get()->explicitFiles()), idsOf({aux, doc}));
    EXPECT_EQ(version.get()->explicitFiles()[0], aux);
    // Read afresh from the links.
    version.get()->clearCache();
    EXPECT_EQ(idsOf(version.get()->explicitFiles()), idsOf({aux, doc}));
    // Each link must lead back to its version and carry the class name and table id of its own
    // kind, since links read from the table are rebuilt as objects of their own.
    const ORB_Sequence<GroupFileLink> links = version.get()->fileLinks();
    ASSERT_EQ(links.length, 2);
    for (int32_t i = 0; i < links.length; ++i) {
        EXPECT_STREQ(links[i].get()->id().className.chars(), "GroupFileLink");
        EXPECT_EQ(links[i].get()->id().extra, kTableId);
        EXPECT_EQ(links[i].get()->groupVersion(), version);
    }
}

// Membership is decided by name and type within the version's own system. The file doc of type
// text from elsewhere is swapped for the local namesake, found under the key "doc|text", and the
// link row stores the namesake's id. The file lonely has no such entry, so nothing joins.
TEST_F(GroupVersionMembersTest, AFileOfAnotherSystemJoinsAsItsNamesakeOrNotAtAll) {
    const File namesake = storedFile("doc");
    const System elsewhere(new GroupSystemD(level, groupProject, corp));
    const File foreign = storedFile("doc", "text", elsewhere);
    const File lonely = storedFile("lonely", "text", elsewhere);
    systemProxy->files[std::string("doc|text")] = namesake;
    // A return of 0 is no proof of membership: with no namesake the add succeeds, raises nothing
    // that is checked here and leaves the list empty. Code that needs to know must look at the
    // member list.
    EXPECT_EQ(version.get()->addExplicitFile(lonely), 0) << raisedText();
    EXPECT_EQ(version.get()->explicitFiles().length, 0);
    EXPECT_EQ(version.get()->addExplicitFile(foreign), 0) << raisedText();
    EXPECT_EQ(idsOf(version.get()->explicitFiles()), idsOf({namesake}));
    EXPECT_EQ(rows("c_file", "grpfilink3"), idText(namesake) + "\n");
    // The namesake of a member is no member itself (mend): it is refused, the member kept.
    EXPECT_EQ(version.get()->removeExplicitFile(foreign), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 260"})) << raisedText();
    EXPECT_EQ(idsOf(version.get()->explicitFiles()), idsOf({namesake}));
    EXPECT_EQ(rows("COUNT(*)", "grpfilink3"), "1\n");
}

// Two refusals come before the one valid removal, so the member has to survive both. A stored file
// that is no member and a null file raise the same error number but differ in the second figure,
// 260 against 0. The valid removal must empty both the list in memory and the link table.
TEST_F(GroupVersionMembersTest, AMemberFileIsRemovedWithItsLinkAndANonMemberIsRefused) {
    const File doc = storedFile("doc");
    ASSERT_EQ(version.get()->addExplicitFile(doc), 0) << raisedText();
    EXPECT_EQ(version.get()->removeExplicitFile(storedFile("other")), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 260"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(version.get()->removeExplicitFile(File()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(version.get()->removeExplicitFile(doc), 0) << raisedText();
    EXPECT_EQ(version.get()->explicitFiles().length, 0);
    EXPECT_EQ(rows("COUNT(*)", "grpfilink3"), "0\n");
}

// Once the version is frozen, the calls that change its members, filters or selectors must fail
// with the same single error and leave the rows as they were. The file is added first because the
// add would be refused afterwards.
TEST_F(GroupVersionMembersTest, AFrozenVersionTakesNoChange) {
    const File doc = storedFile("doc");
    ASSERT_EQ(version.get()->addExplicitFile(doc), 0) << raisedText();
    // The status is changed behind the version's back by SQL, so its cache has to be cleared
    // below. Otherwise it could go on working from the state it read before the update.
    run("UPDATE groupv3 SET c_status = 2 WHERE c_id = '" + idText(version) + "'");
    run("COMMIT WORK");
    version.get()->clearCache();
    // The frozen state must be tested before the arguments are looked at. The group owner is no
    // subgroup here and no selector exists for module, yet both calls raise 112185 and not the
    // answer for an unknown member. The errors are cleared after each call because the comparison
    // takes the whole list.
    for (const auto& change : std::vector<std::function<int()>>{
             [&] { return version.get()->addExplicitFile(storedFile("aux")); },
             [&] { return version.get()->removeExplicitFile(doc); },
             [&] { return version.get()->removeExplicitSubgroup(owner); },
             [&] { return version.get()->removeFileSelector(ItemType("module")); }}) {
        EXPECT_EQ(change(), -1);
        EXPECT_EQ(raisedNumbers(), std::vector<int>{112185}) << raisedText();
        ExceptionHandler::instance().clear();
    }
    // Kept out of the loop because addFilter answers with a filter and not a status; a refusal
    // shows as a null handle.
    EXPECT_TRUE(version.get()->addFilter(GroupFilter::GroupFilterType(1), String("*"), String(""), String(""), String(""))
                    .isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112185}) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "grpfilink3"), "1\n");
    EXPECT_EQ(rows("COUNT(*)", "grpfilter3"), "0\n");
}

// The refusal does not depend on the argument: a stored group and a null one give the same error,
// and no row is written. Tests that need a subgroup therefore enter the link with subgroupRow.
TEST_F(GroupVersionMembersTest, SubgroupsAreNeverAddedHere) {
    EXPECT_EQ(version.get()->addExplicitSubgroup(createdGroup("sub")), -1);
    EXPECT_EQ(version.get()->addExplicitSubgroup(Group()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112334 220", "112334 220"})) << raisedText();
    EXPECT_EQ(rows("COUNT(*)", "grpgrlink3"), "0\n");
}

// Listing and resolving differ. Both linked groups are listed, but a version is found only for
// sub, because heldGroupVersion gives sv a version of it while createdGroup makes just the group.
// A removal then takes the link row of other and leaves that of sub.
TEST_F(GroupVersionMembersTest, ARestoredSubgroupIsListedResolvedAndRemoved) {
    const GroupVersion sub = heldGroupVersion("sub");
    const Group other = createdGroup("other");
    subgroupRow(version, sub.get()->group());
    subgroupRow(version, other);
    EXPECT_EQ(idsOf(version.get()->explicitSubgroups()), idsOf({other, sub.get()->group()}));
    ASSERT_EQ(version.get()->subgroupLinks().length, 2);
    // Only the subgroup the system version holds a version of is resolved.
    EXPECT_EQ(idsOf(version.get()->explicitSubgroupVersions(sv)), idsOf({sub}));
    // Look-up by name and by group must lead to the same version. Names are compared with case, so
    // "Sub" finds nothing, and a linked group without a version in sv gives null too.
    EXPECT_EQ(version.get()->findExplicitSubgroupVersion(sv, String("sub")), sub);
    EXPECT_EQ(version.get()->findExplicitSubgroupVersion(sv, sub.get()->group()), sub);
    EXPECT_TRUE(version.get()->findExplicitSubgroupVersion(sv, String("Sub")).isNull());
    EXPECT_TRUE(version.get()->findExplicitSubgroupVersion(sv, other).isNull());
    EXPECT_EQ(version.get()->removeExplicitSubgroup(other), 0) << raisedText();
    EXPECT_EQ(idsOf(version.get()->explicitSubgroups()), idsOf({sub.get()->group()}));
    EXPECT_EQ(rows("COUNT(*)", "grpgrlink3"), "1\n");
    // The group has left the list by now, so a second removal is refused like that of any
    // non-member.
    EXPECT_EQ(version.get()->removeExplicitSubgroup(other), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 230"})) << raisedText();
}

// Membership is judged by the list already read, not by the row. The link is deleted by SQL after
// the list was loaded, so the removal finds a listed group without a row; it must still succeed,
// drop the group from the list and raise nothing.
TEST_F(GroupVersionMembersTest, ASubgroupWhoseLinkIsGoneLeavesTheListing) {
    const Group sub = createdGroup("sub");
    const OBID link = subgroupRow(version, sub);
    // This call is more than a check: it loads the list while the row still exists. Without it the
    // version would read the table after the delete and find no such subgroup to remove.
    ASSERT_EQ(version.get()->explicitSubgroups().length, 1);
    run("DELETE FROM grpgrlink3 WHERE c_id = '" + idText(link) + "'");
    EXPECT_EQ(version.get()->removeExplicitSubgroup(sub), 0) << raisedText();
    EXPECT_EQ(version.get()->explicitSubgroups().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// With the link table dropped, a failed query must be reported and not taken for an empty result.
// The removal returns -1 and its last error names the version and group whose link was sought.
TEST_F(GroupVersionMembersTest, AFailingLinkQueryIsReported) {
    const File doc = storedFile("doc");
    ASSERT_EQ(version.get()->addExplicitFile(doc), 0) << raisedText();
    run("DROP TABLE grpfilink3");
    EXPECT_EQ(version.get()->removeExplicitFile(doc), -1);
    EXPECT_EQ(raisedLines().back(), "112159 235") << raisedText();
    EXPECT_NE(raised().back().text.find("Link of Version Release.1 of Group 'g1' to "), std::string::npos)
        << raisedText();
    ExceptionHandler::instance().clear();
    // The empty sequence looks the same as having no links; only the raised error tells the two
    // apart.
    EXPECT_EQ(version.get()->fileLinks().length, 0);
    EXPECT_EQ(raisedLines().back(), "112159 200") << raisedText();
    // The table is gone, so this answer can only come from memory. It shows that the failed
    // removal did not drop doc from the list before the query had succeeded.
    EXPECT_EQ(idsOf(version.get()->explicitFiles()), idsOf({doc}));
}

// The reverse links, from system versions to this one, must stay readable when the read right on
// the version is gone, while the member lists are refused. The link row is written straight into
// sysgrlink3, with columns taken from the proxy's own description.
TEST_F(GroupVersionMembersTest, TheLinkingSystemVersionsAreReadWithoutAnyRight) {
    const OBID systemVersion = newId("SystemVersion");
    run(testsupport::DescribedRow(&SystemGroupLink_proxy::describeColumns)
            .set("c_id", newId("SystemGroupLink"))
            .set("c_status", 1)
            .set("c_systemv", systemVersion)
            .set("c_group", handleId(owner))
            .set("c_groupv", handleId(version))
            .insert("sysgrlink3"));
    ASSERT_EQ(versionRecord.get()->modifyPermission(String("owner"), 0, Controlled::Read, 0), 0) << raisedText();
    // Remembers how long the trace is, so that traceSince gives only the statements of the two
    // calls below.
    const std::size_t traced = trace().size();
    const ORB_Sequence<SystemGroupLink> links = version.get()->systemVersionLinks();
    EXPECT_EQ(links.length, 1) << raisedText();
    // The result is dropped on purpose, as only the statement is checked. The linked id was just
    // made up and this test stores no systemv3 row for it, so the join is looked for in the trace.
    version.get()->systemVersions();
    const std::string statements = traceSince(traced);
    // The SQL is matched to the letter, including the two blanks after the equals sign, so a
    // change in how the statement is put together breaks this check even when the query means the
    // same.
    EXPECT_NE(statements.find("FROM sysgrlink3 v_link WHERE c_groupv =  '" + idText(version) + "'"), std::string::npos)
        << statements;
    EXPECT_NE(statements.find("FROM sysgrlink3 v_link,systemv3 v_systemv WHERE v_link.c_groupv =  '" + idText(version) +
                              "' and v_link.c_systemv = v_systemv.c_id"),
              std::string::npos)
        << statements;
    // The read right is asked by the member lists.
    EXPECT_EQ(version.get()->explicitFiles().length, 0);
    EXPECT_FALSE(raised().empty());
    ExceptionHandler::instance().clear();
    run("DROP TABLE sysgrlink3");
    EXPECT_EQ(version.get()->systemVersionLinks().length, 0);
    EXPECT_EQ(raisedLines().back(), "112159 215") << raisedText();
    EXPECT_NE(raised().back().text.find("The level versions selecting Version Release.1"), std::string::npos)
        << raisedText();
}

// The look-up goes through the member file to the version held by sv, and must agree whether it
// starts from the file or from name and type. A wrong case or another type is a plain miss without
// an error; a null system version is an error. The silent misses are therefore checked before the
// null call.
TEST_F(GroupVersionMembersTest, AnExplicitFilesVersionIsFoundByItsExactNameAndType) {
    const File doc = storedFile("doc");
    ASSERT_EQ(version.get()->addExplicitFile(doc), 0) << raisedText();
    const FileVersion held = heldVersion(doc);
    EXPECT_EQ(version.get()->findExplicitFileVersion(sv, doc), held);
    EXPECT_EQ(version.get()->findExplicitFileVersion(sv, String("doc"), FileType("text")), held);
    EXPECT_TRUE(version.get()->findExplicitFileVersion(sv, String("Doc"), FileType("text")).isNull());
    EXPECT_TRUE(version.get()->findExplicitFileVersion(sv, String("doc"), FileType("binary")).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_TRUE(version.get()->findExplicitFileVersion(SystemVersion(), doc).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173}) << raisedText();
}

// The version links sub, and sub links owner, the version's own group. The walk must stop there
// and leave out the version it started from: it gives sub when started from version, and version
// when started from sub.
TEST_F(GroupVersionMembersTest, TwoVersionsThatAreEachOthersSubgroupEndTheWalk) {
    // The system version must hold this version too. Otherwise the link from sub back to owner
    // would resolve to nothing and the cycle would never be closed.
    svProxy->hold(version);
    const GroupVersion sub = heldGroupVersion("sub");
    subgroupRow(version, sub.get()->group());
    subgroupRow(sub, owner);
    EXPECT_EQ(idsOf(version.get()->subgroupVersions(sv)), idsOf({sub}));
    EXPECT_EQ(idsOf(sub.get()->subgroupVersions(sv)), idsOf({version}));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The group is named g1, so its own filter "g*" matches g1, ga and gb. The version must drop
// itself and keep the other two, both in the filter's direct result and in the whole walk. The row
// is entered by filterRow, since addFilter refuses subgroup filters.
TEST_F(GroupVersionMembersTest, ASubgroupFilterMatchingTheVersionItselfMakesItNoSubgroupOfItself) {
    svProxy->hold(version);
    const GroupVersion a = heldGroupVersion("ga");
    const GroupVersion b = heldGroupVersion("gb");
    filterRow(version, 0, "g*");
    EXPECT_EQ(idsOf(version.get()->filterSubgroupVersions(sv)), idsOf({a, b}));
    EXPECT_EQ(idsOf(version.get()->subgroupVersions(sv)), idsOf({a, b}));
    // A subgroup's own filter leads on: b reaches c, which the version reaches through it.
    const GroupVersion c = heldGroupVersion("hc");
    filterRow(b, 0, "h*");
    EXPECT_EQ(idsOf(version.get()->subgroupVersions(sv)), idsOf({a, b, c}));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Three explicit files show the three outcomes. A version of doc is held and listed, marked has a
// held version that the full list leaves out, and missing has no held version at all. The file doc
// is reached both directly and by the filter of sub, and must come out once.
TEST_F(GroupVersionMembersTest, AFileReachedTwiceIsListedOnceAndMarkedOrMissingVersionsAreLeftOut) {
    svProxy->hold(version);
    const GroupVersion sub = heldGroupVersion("sub");
    subgroupRow(version, sub.get()->group());
    const File doc = storedFile("doc");
    const File marked = storedFile("marked");
    const File missing = storedFile("missing");
    for (const File& file : {doc, marked, missing}) ASSERT_EQ(version.get()->addExplicitFile(file), 0) << raisedText();
    const FileVersion docVersion = heldVersion(doc);
    const FileVersion markedVersion = heldVersion(marked, 4);
    // The subgroup reaches doc again through its file filter.
    filterRow(sub, 1, "do*");
    EXPECT_EQ(idsOf(sub.get()->filterFileVersions(sv)), idsOf({docVersion}));
    EXPECT_EQ(idsOf(version.get()->fileVersions(sv)), idsOf({docVersion}));
    // Marked versions are dropped only in the merged list. This narrower query still returns the
    // marked one, so its callers have to expect it; missing is absent because sv has no version of
    // it.
    EXPECT_EQ(idsOf(version.get()->explicitFileVersions(sv)), idsOf({docVersion, markedVersion}));
    EXPECT_EQ(idsOf(version.get()->subgroupFileVersions(sv)), idsOf({docVersion}));
    // Without a filter of its own the version's filter files are none, whatever sv holds.
    EXPECT_EQ(version.get()->filterFileVersions(sv).length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Without filters no item belongs to the version, although sv defines three. Then "a*" gives alpha
// and the subgroup's "[ab]*" gives alpha and beta. The merged list holds alpha and beta with alpha
// once, and gamma matches neither pattern.
TEST_F(GroupVersionMembersTest, ItemsComeFromTheItemFiltersOfTheVersionAndItsSubgroups) {
    svProxy->hold(version);
    const GroupVersion sub = heldGroupVersion("sub");
    subgroupRow(version, sub.get()->group());
    const WorkItem alpha = workItem("alpha");
    const WorkItem beta = workItem("beta");
    const WorkItem gamma = workItem("gamma");
    svProxy->itemsDefined = sequenceOf({alpha, beta, gamma});
    EXPECT_EQ(version.get()->items(sv).length, 0);
    filterRow(version, 2, "a*");
    filterRow(sub, 2, "[ab]*");
    EXPECT_EQ(idsOf(version.get()->filterItems(sv)), idsOf({alpha}));
    EXPECT_EQ(idsOf(version.get()->subgroupItems(sv)), idsOf({alpha, beta}));
    EXPECT_EQ(idsOf(version.get()->items(sv)), idsOf({alpha, beta}));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Both failures return an empty sequence, so each check pairs the length with a raised error. The
// file is added while the rights are still whole, which makes sure that an empty explicit list
// below comes from the refusal and not from a lack of members.
TEST_F(GroupVersionMembersTest, TheResolvedMembersNeedTheReadRightAndASystemVersion) {
    ASSERT_EQ(version.get()->addExplicitFile(storedFile("doc")), 0) << raisedText();
    EXPECT_EQ(version.get()->fileVersions(SystemVersion()).length, 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173}) << raisedText();
    ExceptionHandler::instance().clear();
    ASSERT_EQ(versionRecord.get()->modifyPermission(String("owner"), 0, Controlled::Read, 0), 0) << raisedText();
    // The queries are wrapped to return their lengths because their sequences have different
    // element types.
    for (const auto& query : std::vector<std::function<int32_t()>>{
             [&] { return version.get()->fileVersions(sv).length; },
             [&] { return version.get()->subgroupVersions(sv).length; },
             [&] { return version.get()->items(sv).length; },
             [&] { return version.get()->explicitFiles().length; }}) {
        EXPECT_EQ(query(), 0);
        EXPECT_FALSE(raised().empty());
        ExceptionHandler::instance().clear();
    }
}

// Renaming the table makes each read of the filters fail while keeping its rows, so the test can
// bring them back and count them. A failed read must stop what builds on it, both the resolving of
// members and the removal of the version.
TEST_F(GroupVersionMembersTest, AnUnreadableFilterTableFailsTheFiltersAndStopsTheRemoval) {
    const File doc = storedFile("doc");
    ASSERT_EQ(version.get()->addExplicitFile(doc), 0) << raisedText();
    filterRow(version, 1, "*");
    run("COMMIT WORK");
    run("ALTER TABLE grpfilter3 RENAME TO grpfilter3_away");
    run("COMMIT WORK");
    EXPECT_EQ(version.get()->filters().length, 0);
    EXPECT_EQ(raisedLines().back(), "112159 300") << raisedText();
    ExceptionHandler::instance().clear();
    // The resolved members fail instead of leaving the filter members out.
    svProxy->hold(heldVersion(doc));
    // The explicit member doc has a held version and could be listed without any filter. A partial
    // list would hide the failure, so none is given.
    EXPECT_EQ(version.get()->fileVersions(sv).length, 0);
    EXPECT_FALSE(raised().empty());
    ExceptionHandler::instance().clear();
    // The removal must give up before it deletes anything. The table gets its name back below so
    // that the counts can show the link, the filter and the version row all still there.
    EXPECT_EQ(version.get()->destroy(), -1);
    EXPECT_EQ(raisedLines().back(), "112159 300") << raisedText();
    run("ALTER TABLE grpfilter3_away RENAME TO grpfilter3");
    EXPECT_EQ(rows("COUNT(*)", "grpfilink3"), "1\n");
    EXPECT_EQ(rows("COUNT(*)", "grpfilter3"), "1\n");
    EXPECT_EQ(rows("COUNT(*)", "groupv3 WHERE c_id = '" + idText(version) + "'"), "1\n");
}

}  // namespace
}  // namespace group_version_members_test
}  // namespace grouprecordtest
