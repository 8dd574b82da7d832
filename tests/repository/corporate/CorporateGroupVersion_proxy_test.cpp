// Corporate group versions: their row and its restore by the table engine, identity and
// owners, the operable test, the system versions that reuse a version, destruction with its
// reuse check and the marks it takes back, and the file look-up, over the real database and
// the doubles of the corporate fixture.
#include "tests/support/SourceSelection.h"
#include "CorporateFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/core/HandleAccess.h"
#include "support/DumpWriter.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

namespace corporatetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace corporate_group_version_proxy_test {
namespace {

// Checks published versions of a corporate group by writing rows, reading them back through the
// proxies, and destroying versions while links in other tables hold them. The fixture keeps one
// group, and publish() gives it a version together with the link from its saved-group version,
// which the destruction tests depend on. The doubles write each call to a shared log, and refusals
// leave messages in the ExceptionHandler. Both pile up until cleared, so a test that compares
// exact lists must start from empty ones. In an expected text such as "112173 232" the second
// number tells apart places that raise the same message.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The column names and types of the row layout, "name type" each.
std::vector<std::string> versionLayout() {
    // Filling an empty row description is enough to learn the layout, so this needs no fetched
    // row.
    DatabaseObject row;
    CorporateGroupVersion_proxy::describeColumns(row);
    std::vector<std::string> columns;
    for (int i = 0; i < row.count(); ++i) {
        columns.push_back(std::string(row.field(i).name()) + " " + std::to_string(row.field(i).type()));
    }
    return columns;
}

// A group of the corporate with one version published from a saved-group version of
// project 7 that offers the file versions.
class CorporateGroupVersionTest : public CorporateTest {
protected:
    void SetUp() override {
        CorporateTest::SetUp();
        group = newGroup("Shared");
    }
    void TearDown() override {
        // Lets go of the group handle while the fixture it was made from still stands; the base
        // teardown comes after.
        group = CorporateGroup();
        CorporateTest::TearDown();
    }

    // A version published from a new saved-group version offering offered; the saved-group
    // version's row records it, as publishing does.
    CorporateGroupVersion publish(const std::string& name, const std::vector<FileVersion>& offered) {
        // The name given here is the one the log shows later, as in "clearCorporateGroupVersion
        // sgv".
        const SavedGroupVersion source = savedGroupVersion(name, offered);
        const CorporateGroupVersion made = group.get()->createVersion(source, String("c"));
        EXPECT_FALSE(made.isNull()) << raisedText();
        // The destruction looks for other saved-group versions whose c_crpgrpv is not '0'. Without
        // this update none would count as published, and a mark shared with another version would
        // be taken back too early.
        run("UPDATE svdgrpv7 SET c_crpgrpv = '" + idText(made.get()->id()) + "' WHERE c_id = '" +
            idText(source.get()->id()) + "'");
        // Commits the setup, so that a destruction that rolls back undoes its own steps and not
        // these rows.
        run("COMMIT WORK");
        // Publishing has logged an "incorporate" for each offered file version; the tests compare
        // the whole log and want just what they cause themselves.
        log.clear();
        ExceptionHandler::instance().clear();
        return made;
    }

    // The projects of the corporate, in order.
    void setProjects(const std::vector<Project>& projects) {
        // Starts from a new sequence, so the call replaces the earlier projects, and
        // setProjects({}) leaves the corporate with none.
        groupCorpProxy->projectSequence = ORB_Sequence<Project>();
        for (const Project& each : projects) append(groupCorpProxy->projectSequence, each);
    }

    CorporateGroup group;
};

TEST_F(CorporateGroupVersionTest, ItsRowIsTheControlledColumnsThenGroupNumberSavedGroupVersionCommentsAndTime) {
    // The comparison covers order as well as content. c_object holds the id of the group and
    // c_svdgrpv that of the saved-group version.
    EXPECT_EQ(versionLayout(), (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_object 1", "c_versionnr 11",
                                                         "c_svdgrpv 1", "c_comments 5", "c_createtime 12"}));
    EXPECT_STREQ(CorporateGroupVersion_proxy::tableBaseName(), "crpgrpv");
}

TEST_F(CorporateGroupVersionTest, ANewVersionLivesInTheCorporateTablesWhileItsOwnerIsTheGroupsProject) {
    const CorporateGroupVersion version = publish("sgv", {});
    CorporateGroupVersion_proxy* v = version.get();
    EXPECT_STREQ(v->id().className.chars(), "CorporateGroupVersion");
    // The extra part of the id is 0 and matches the end of the table name, crpgrpv0. The owner is
    // still project 7, so table and owner must not be derived from each other.
    EXPECT_EQ(v->id().extra, 0u);
    EXPECT_EQ(v->tableName(), String("crpgrpv0"));
    EXPECT_EQ(v->ownerId(), kProjectId);
    EXPECT_EQ(v->tableOwner(), projectProxy->tableOwner());
    EXPECT_EQ(v->project(), project);
    EXPECT_EQ(v->corporate(), groupCorp);
    EXPECT_EQ(v->securityLevel(), level);
    EXPECT_EQ(v->fullName(), String("Version 1 of Corporate group 'Shared'"));
    // The static form needs just a group and a number, so a name can be had for a version that
    // does not exist.
    EXPECT_EQ(CorporateGroupVersion_proxy::fullName(group, 12), String("Version 12 of Corporate group 'Shared'"));
}

TEST_F(CorporateGroupVersionTest, AVersionReadsBackFromItsRow) {
    const FileVersion offered = fileVersion("a");
    const CorporateGroupVersion version = publish("sgv", {offered});
    // The stamp is the moment of creation, so it has to be kept before the unload to have
    // something to compare the row with.
    const int stamped = version.get()->createTime().seconds();
    // Drops the loaded values; the getters below must then go to the row. Without this they would
    // only show what the constructor was given.
    version.get()->unload();
    EXPECT_EQ(version.get()->versionNumber(), 1);
    EXPECT_EQ(version.get()->comments(), String("c"));
    EXPECT_EQ(version.get()->createTime().seconds(), stamped);
    EXPECT_EQ(version.get()->corporateGroup(), group);
    ASSERT_FALSE(version.get()->savedGroupVersion().isNull());
    const ORB_Sequence<FileVersion> files = version.get()->fileVersions();
    ASSERT_EQ(files.length, 1);
    EXPECT_EQ(files[0], offered);
}

TEST_F(CorporateGroupVersionTest, ADumpedTableRestoresAndReadsBack) {
    // The three ids carry an implementation id other than this run's, so the test can see that the
    // restore replaces it in the key column and in both references.
    const OBID dumpedGroup = OBID::create("CorporateGroup", 0x00050001u, 0);
    const OBID dumpedVersion = OBID::create("CorporateGroupVersion", 0x00050001u, 0);
    const OBID dumpedSource = OBID::create("SavedGroupVersion", 0x00050001u, kProjectId);
    dumpwriter::DumpFile file;
    file.record(testsupport::DescribedRow(&CorporateGroupVersion_proxy::describeColumns)
                    .set("c_id", dumpedVersion)
                    .set("c_hasacl", 1)
                    .set("c_object", dumpedGroup)
                    .set("c_versionnr", 3)
                    .set("c_svdgrpv", dumpedSource)
                    .set("c_comments", "from the dump")
                    .set("c_createtime", 1234567)
                    .dumpRecord());
    ASSERT_TRUE(file.writeTo(dir.file("crpgrpv0.tbl")));
    // Ends the work the setup left open before the restore runs in a transaction of its own.
    run("COMMIT WORK");
    // The restore reports its progress on standard output. The text is compared whole further
    // down, so nothing else may print until the capture ends.
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        // The inner block ends the transaction before the restored row is looked at.
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<CorporateGroupVersion_proxy> dump(0);
        restored = dump.restore(String(dir.path().c_str()));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(output, "Restoring table crpgrpv0 ...\n");

    // The restore gives every identifier this run's implementation id.
    OBID versionId = dumpedVersion;
    versionId.implemId = kRunImplemId;
    OBID groupId = dumpedGroup;
    groupId.implemId = kRunImplemId;
    OBID sourceId = dumpedSource;
    sourceId.implemId = kRunImplemId;
    // This double carries the restored id, so the handle that the version finds through c_svdgrpv
    // can be compared with it.
    const SavedGroupVersion source(new SavedGroupVersionD(log, "dumped", project, sourceId));
    const CorporateGroupVersion version(versionId);
    ASSERT_FALSE(version.isNull());
    EXPECT_EQ(version.get()->versionNumber(), 3) << raisedText();
    EXPECT_EQ(version.get()->comments(), String("from the dump"));
    EXPECT_EQ(version.get()->createTime().seconds(), 1234567);
    // No row was written for this group. The check gets by with the id, which a handle knows
    // without reading.
    EXPECT_EQ(version.get()->corporateGroup().get()->id().compare(groupId), 0);
    EXPECT_EQ(version.get()->savedGroupVersion(), source);
}

TEST_F(CorporateGroupVersionTest, ANilGroupOrSavedGroupVersionInTheRowEndsTheProcess) {
    const OBID source = OBID::create("SavedGroupVersion", kRunImplemId, kProjectId);
    struct Case {
        const char* column;
        std::string group;
        std::string savedGroupVersion;
    } cases[] = {{"c_object", idText(OBID::nil()), idText(source)},
                 {"c_svdgrpv", idText(group.get()->id()), idText(OBID::nil())}};
    for (const Case& c : cases) {
        const OBID id = OBID::create("CorporateGroupVersion", kRunImplemId, 0);
        insert("crpgrpv0", {{"c_id", idText(id)}, {"c_hasacl", "0"}, {"c_object", c.group}, {"c_versionnr", "1"},
                            {"c_svdgrpv", c.savedGroupVersion}, {"c_comments", "x"}, {"c_createtime", "0"}});
        // Making the handle reads nothing yet. The row is read by the first getter, which is why
        // the getter stands inside the death check; that runs in a child process, and the loop
        // goes on to the next case.
        const CorporateGroupVersion version(id);
        EXPECT_DEATH(version.get()->versionNumber(), std::string("FATAL \\[110028\\]: .*'") + c.column + "'")
            << c.column;
    }
}

TEST_F(CorporateGroupVersionTest, WithoutItsSavedGroupVersionsRowAVersionOffersNothing) {
    // A saved-group version whose row is gone: the program makes it, and it cannot be read.
    const OBID gone = OBID::create("SavedGroupVersion", kRunImplemId, kProjectId);
    const CorporateGroupVersion version(insertVersionRow(group, 1, gone));
    // A handle can be had from the id alone, without a message. The missing row shows only when
    // the file versions are asked for: the answer is then empty and 112173 is raised.
    EXPECT_EQ(handleId(version.get()->savedGroupVersion()), gone);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(version.get()->fileVersions().length, 0);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173}));
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(version.get()->findFileVersion(String("dir/a"), String("DFD")).isNull());
}

TEST_F(CorporateGroupVersionTest, AVersionIsOperableWhileItsProjectIsOnLine) {
    const CorporateGroupVersion version = publish("sgv", {});
    const struct {
        int status;
        int operable;
    } cases[] = {{0, 1}, {1, 1}, {4, 1}, {kOffLine, 0}, {kOffLine | 1, 0}, {kOffLine | 4, 0}, {0x7fff, 0}, {0x7ffd, 1}};
    for (const auto& c : cases) {
        // The status changes under a version that is already loaded, so isOperable() has to ask
        // the project at each call and may not keep an earlier answer.
        projectProxy->status = c.status;
        EXPECT_EQ(version.get()->isOperable(), c.operable) << c.status;
    }
}

TEST_F(CorporateGroupVersionTest, AVersionIsNotOperableWithoutAProjectThatCanTell) {
    // A project whose row is gone cannot tell whether it is on line.
    const Project plain(new ProjectDouble(kProjectId));
    // Marked deleted, the project still exists as a handle but can no longer answer from a row.
    // The version must then count as not operable.
    plain.get()->markDeleted();
    const CorporateGroup plainGroup(new CorporateGroup_proxy(groupCorp, plain, savedGroup, String("Plain")));
    ASSERT_EQ(plainGroup.get()->create(), 0) << raisedText();
    const OBID source = OBID::create("SavedGroupVersion", kRunImplemId, kProjectId);
    const CorporateGroupVersion ofPlain(insertVersionRow(plainGroup, 1, source));
    EXPECT_EQ(ofPlain.get()->isOperable(), 0);

    // This group is not stored and has no project at all. The questions passed on to the project
    // then give 0 or a null pointer instead of failing.
    const CorporateGroup loose(new CorporateGroup_proxy(groupCorp, Project(), savedGroup, String("Loose")));
    const CorporateGroupVersion ofLoose(insertVersionRow(loose, 1, source));
    EXPECT_EQ(ofLoose.get()->isOperable(), 0);
    EXPECT_EQ(ofLoose.get()->ownerId(), 0);
    EXPECT_EQ(ofLoose.get()->tableOwner(), nullptr);
}

TEST_F(CorporateGroupVersionTest, NobodyReusesAFreshVersion) {
    const CorporateGroupVersion version = publish("sgv", {});
    EXPECT_EQ(version.get()->reusedIn().length, 0);
    // A corporate without projects leaves no link table to search. That is an ordinary empty
    // answer and raises nothing, unlike a missing corporate.
    setProjects({});
    EXPECT_EQ(version.get()->reusedIn().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CorporateGroupVersionTest, TheReusingSystemVersionsComeByProjectInFetchOrderWithDuplicates) {
    makeProjectTables(5);
    const Project fifth(new ProjectD(5));
    // The order here decides the order of the result: project 7 comes before project 5, although
    // the link in project 5 is written first below.
    setProjects({project, fifth});
    const CorporateGroupVersion version = publish("sgv", {});
    const CorporateGroupVersion other = publish("other", {});
    const SystemVersion a(new SystemVersionD(5));
    const SystemVersion b(new SystemVersionD());
    const SystemVersion c(new SystemVersionD());
    reuse(5, a.get()->id(), version.get()->id());
    reuse(kProjectId, b.get()->id(), version.get()->id());
    reuse(kProjectId, c.get()->id(), other.get()->id());
    reuse(kProjectId, b.get()->id(), version.get()->id());
    // Project 7 holds the links b, c and b again. The one of c points to the other version and
    // drops out, which leaves b, b; project 5 then adds a. A system version with two links is
    // listed twice, so callers must expect duplicates.
    const ORB_Sequence<SystemVersion> users = version.get()->reusedIn();
    ASSERT_EQ(users.length, 3) << raisedText();
    EXPECT_EQ(users[0], b);
    EXPECT_EQ(users[1], b);
    EXPECT_EQ(users[2], a);
}

TEST_F(CorporateGroupVersionTest, AFailedReadOfTheReuseLinksGivesNothing) {
    makeProjectTables(5);
    const Project fifth(new ProjectD(5));
    setProjects({fifth, project});
    const CorporateGroupVersion version = publish("sgv", {});
    const SystemVersion a(new SystemVersionD(5));
    reuse(5, a.get()->id(), version.get()->id());
    // Project 5 comes first and has a link to give, then the read for project 7 fails. The result
    // must be empty, not the part already found.
    run("DROP TABLE syscplink7");
    EXPECT_EQ(version.get()->reusedIn().length, 0);
    // The database layer may put messages of its own in front, so just the last one is compared.
    std::vector<std::string> lines = raisedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "112159 500") << raisedText();
    EXPECT_NE(raised().back().text.find(idText(version.get()->id())), std::string::npos) << raisedText();
}

TEST_F(CorporateGroupVersionTest, AVersionReusedInTheSecondOfThreeProjectsIsNotDestroyed) {
    makeProjectTables(5);
    const Project fifth(new ProjectD(5));
    const Project ninth(new ProjectD(9));
    setProjects({fifth, project, ninth});
    const FileVersion offered = fileVersion("a");
    const CorporateGroupVersion version = publish("sgv", {offered});
    const SystemVersion user(new SystemVersionD());
    reuse(kProjectId, user.get()->id(), version.get()->id());
    run("COMMIT WORK");
    // Remembers the length of the trace, so that the statements counted below are those of the
    // destruction.
    const std::size_t start = trace().size();
    EXPECT_EQ(version.get()->destroy(), -1);
    ASSERT_EQ(raisedLines(), (std::vector<std::string>{"112248 253"}));
    EXPECT_NE(raised()[0].text.find(idText(version.get()->id())), std::string::npos) << raisedText();
    // The reuse check goes through the projects in their order and stops at the first link found:
    // 5 is asked, 7 is asked and answers, 9 is left alone.
    EXPECT_EQ(statementsNaming("syscplink5", start), 1);
    EXPECT_EQ(statementsNaming("syscplink7", start), 1);
    EXPECT_EQ(statementsNaming("syscplink9", start), 0);
    // The reuse check comes before any change, so neither a mark nor the saved-group version's
    // link has been touched.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(rows("c_incorporate", "filev7"), "1\n");
    EXPECT_EQ(rows("count(*)", "crpgrpv0"), "1\n");
}

TEST_F(CorporateGroupVersionTest, DestroyingTakesBackTheMarksNoOtherPublishedVersionNeeds) {
    const FileVersion shared = fileVersion("shared");
    const FileVersion own = fileVersion("own");
    const FileVersion draft = fileVersion("draft");
    const CorporateGroupVersion version = publish("sgv", {shared, own, draft});
    // Another published saved-group version offers "shared"; an unpublished one offers "draft".
    const CorporateGroupVersion other = publish("other", {shared});
    savedGroupVersion("unpublished", {draft});
    run("COMMIT WORK");
    EXPECT_EQ(version.get()->destroy(), 0) << raisedText();
    // Marks go first, in the order of offering, and the link of the saved-group version last.
    // "shared" is kept for the other published version; "draft" is not, because the saved-group
    // version that also offers it has no corporate group version.
    EXPECT_EQ(log, (Log{"unincorporate own", "unincorporate draft", "clearCorporateGroupVersion sgv"}));
    EXPECT_EQ(rows("c_incorporate", "filev7"), "1\n0\n0\n");
    EXPECT_EQ(rows("c_versionnr", "crpgrpv0"), "2\n");
    EXPECT_EQ(version.get()->stateWord(), ORB_proxy::kDeleted);

    // Once the other is destroyed as well, nothing needs the shared mark.
    log.clear();
    // The first destruction cleared the link of "sgv", so that one no longer counts as published
    // although it still offers "shared".
    EXPECT_EQ(other.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(log, (Log{"unincorporate shared", "clearCorporateGroupVersion other"}));
    EXPECT_EQ(rows("c_incorporate", "filev7"), "0\n0\n0\n");
}

TEST_F(CorporateGroupVersionTest, TheMarkQueryJoinsTheProjectsSavedGroupVersionsAndTheirFileLinks) {
    const FileVersion offered = fileVersion("a");
    const CorporateGroupVersion version = publish("sgv", {offered});
    // Has to be taken before destroy(), while the version can still lead to its saved-group
    // version.
    const std::string source = idText(version.get()->savedGroupVersion().get()->id());
    const std::size_t start = trace().size();
    EXPECT_EQ(version.get()->destroy(), 0) << raisedText();
    const std::string statements = traceSince(start);
    // The text is matched to the letter, double blanks included. The condition on c_id leaves out
    // the version's own source, which would otherwise keep every mark alive.
    EXPECT_NE(statements.find("SELECT v_sgrfilink.c_id FROM svdgrpv7 v_svdgrpv,sgrfilink7 v_sgrfilink WHERE "
                              "v_svdgrpv.c_crpgrpv !=  '0' and v_svdgrpv.c_id !=  '" + source + "'"),
              std::string::npos)
        << statements;
    EXPECT_NE(statements.find("and v_sgrfilink.c_svdgrpv = v_svdgrpv.c_id and v_sgrfilink.c_filev =  '" +
                              idText(offered.get()->id()) + "'"),
              std::string::npos)
        << statements;
}

TEST_F(CorporateGroupVersionTest, AFailedStepOfTheDestructionUndoesTheEarlierOnes) {
    const FileVersion offered = fileVersion("a");
    const CorporateGroupVersion version = publish("sgv", {offered});
    // Makes the last step before the row's removal fail, after the mark has been taken back.
    dynamic_cast<SavedGroupVersionD*>(version.get()->savedGroupVersion().get())->clearAnswer = -1;
    EXPECT_EQ(version.get()->destroy(), -1);
    // The saved-group version failed without a message: the closing one rolls the level back.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112140 255"}));
    // Both steps did run, as the log shows; the mark reads 1 again below because the roll-back
    // restored it.
    EXPECT_EQ(log, (Log{"unincorporate a", "clearCorporateGroupVersion sgv"}));
    EXPECT_EQ(rows("c_incorporate", "filev7"), "1\n");
    EXPECT_EQ(rows("count(*)", "crpgrpv0"), "1\n");
}

TEST_F(CorporateGroupVersionTest, TheFileLookUpComparesNameAndTypeExactly) {
    const FileVersion a = fileVersion("a");
    const FileVersion b = fileVersion("b");
    const CorporateGroupVersion version = publish("sgv", {a, b});
    const struct {
        const char* name;
        const char* type;
        // Each of the four misses differs from "dir/b" of type "DFD" in one respect: the case of
        // the directory, the case of the type, the missing directory, or the separator.
        const FileVersion* found;
    } cases[] = {{"dir/b", "DFD", &b}, {"dir/a", "DFD", &a}, {"DIR/b", "DFD", nullptr},
                 {"dir/b", "dfd", nullptr}, {"b", "DFD", nullptr}, {"dir\\b", "DFD", nullptr}};
    for (const auto& c : cases) {
        const FileVersion found = version.get()->findFileVersion(String(c.name), String(c.type));
        EXPECT_EQ(found, c.found == nullptr ? FileVersion() : *c.found) << c.name << " " << c.type;
    }
    // Finding nothing is a normal answer and leaves no message.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CorporateGroupVersionTest, AFileVersionWithoutItsFileStopsTheLookUp) {
    const FileVersion bare(new FileVersionD(log, "bare", File()));
    const FileVersion a = fileVersion("a");
    // Published with no offers; the two file versions are added to the double afterwards, so the
    // one without a file does not pass through the publishing.
    const CorporateGroupVersion version = publish("sgv", {});
    append(dynamic_cast<SavedGroupVersionD*>(version.get()->savedGroupVersion().get())->offered, bare);
    append(dynamic_cast<SavedGroupVersionD*>(version.get()->savedGroupVersion().get())->offered, a);
    // "a" would match, but the file version without a file stands before it. The look-up ends
    // there with a message and does not skip it.
    EXPECT_TRUE(version.get()->findFileVersion(String("dir/a"), String("DFD")).isNull());
    ASSERT_EQ(raisedLines(), (std::vector<std::string>{"112173 530"}));
    EXPECT_NE(raised()[0].text.find("File no longer exists"), std::string::npos) << raisedText();
}

TEST_F(CorporateGroupVersionTest, AVersionWithoutCorporateFailsWhatNeedsTheCorporate) {
    const CorporateGroup loose(new CorporateGroup_proxy(Corporate(), project, savedGroup, String("Loose")));
    const SavedGroupVersion source = savedGroupVersion("sgv", {});
    const CorporateGroupVersion version(new CorporateGroupVersion_proxy(loose, 1, source, String("c")));
    // The plain getters answer null without a message; just the operations that must go through
    // the corporate's projects complain.
    EXPECT_TRUE(version.get()->corporate().isNull());
    EXPECT_TRUE(version.get()->securityLevel().isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
    // The empty result looks the same as that of an unused version, so the message is what tells a
    // caller that the search did not take place.
    EXPECT_EQ(version.get()->reusedIn().length, 0);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 486"}));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(version.get()->destroy(), -1);
    ASSERT_EQ(raisedLines(), (std::vector<std::string>{"112173 232"}));
    EXPECT_NE(raised()[0].text.find("Corporate no longer exists"), std::string::npos) << raisedText();
}

}  // namespace
}  // namespace corporate_group_version_proxy_test
}  // namespace corporatetest
