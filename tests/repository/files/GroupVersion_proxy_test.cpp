// Group versions, the record: the columns, a new version in its group's tables and its name, the
// program's version made from an identifier, a dumped table restored and read back, a fetched
// proxy not read again, a nil configuration, the group's version list read with no row kind set,
// the four member indexes (empty without a statement after create, read again after readRow,
// retried after a failed statement, a duplicate left out), and removal (every member row
// obtained and both refusals made before anything is deleted), over the real database.
#include "tests/repository/files/GroupRecordFixture.h"

#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

namespace grouprecordtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace group_version_proxy_test {
namespace {

// The tests store group versions in a real database, change the rows behind the objects with plain
// SQL, and check what the objects then answer, which statements the trace shows and which errors
// were raised. The fixture gives every test a fresh group and item. created() makes a bare version
// and linkedVersion() one with a member row of each kind. A version goes on answering from memory
// until clearCache() or refresh(), so a test that changes rows must call one of them before it
// expects new values. Errors and trace build up, so tests clear the errors or note the trace's
// size just before the step they examine.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

TEST(GroupVersionColumns, TheControlledObjectAndVersionColumnsThenTheConfiguration) {
    // The vectors are compared element by element, so the order of the columns counts as well as
    // their names and numbers: a column put anywhere else in the description fails here.
    EXPECT_EQ(layoutOf(&GroupVersion_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_object 1", "c_basev 1", "c_versionnr 5",
                                        "c_status 10", "c_comments 5", "c_creator 5", "c_updator 5",
                                        "c_createtime 12", "c_updatetime 12", "c_freezetime 12", "c_config 1"}));
    EXPECT_STREQ(GroupVersion_proxy::tableBaseName(), "groupv");
    // Other classes read group version rows through the program's entry.
    const RowKinds::Kind kind = RowKinds::find("GroupVersion");
    // The function pointers themselves are compared, so the entry must hold exactly these
    // functions; another function with the same effect would not pass.
    EXPECT_EQ(kind.describeColumns, &GroupVersion_proxy::describeColumns);
    EXPECT_EQ(kind.fromRow, &objectFromRow<GroupVersion_proxy>);
}

// A version whose links and filters are the test's (the rows that read them come with the
// member operations), and whose filter query can fail.
class LinkedVersion : public TestGroupVersion {
public:
    // The second argument is a null base version, so a linked version is derived from no other.
    LinkedVersion(const Group& group, const Config& config, const char* number)
        : TestGroupVersion(group, GroupVersion(), config, VersionNumber(number)) {}
    // Only links and filters are replaced by the test's sequences. The two kinds of selectors are
    // not overridden here, so a removal still has to read those from their tables.
    ORB_Sequence<GroupGroupLink> subgroupLinks() override { return subgroupRows; }
    ORB_Sequence<GroupFileLink> fileLinks() override { return fileRows; }
    // On failure the error is raised but the rows are returned all the same, so a caller can
    // notice it only by the raised error, not by the result. The number and the last argument show
    // up in raisedLines() as "112159 1".
    ORB_Sequence<GroupFilter> filters() override {
        if (filtersFail) raiseServerError(112159, "testgroupv", 1) << objectHandle(this);
        return filterRows;
    }

    ORB_Sequence<GroupGroupLink> subgroupRows;
    ORB_Sequence<GroupFileLink> fileRows;
    ORB_Sequence<GroupFilter> filterRows;
    bool filtersFail = false;
};

class GroupVersionRecordTest : public GroupRecordTest {
protected:
    // The base set-up goes first, because the group and the item are built on what it prepares,
    // such as the project.
    void SetUp() override {
        GroupRecordTest::SetUp();
        owner = createdGroup("g1");
        item = Item(new Item_proxy(newId("Item"), groupProject, Item(), String("doc"), ItemType("class")));
    }
    // The handles are let go before the base class takes down what their objects were built on,
    // the reverse of SetUp().
    void TearDown() override {
        item = Item();
        owner = Group();
        GroupRecordTest::TearDown();
    }

    // Gives null if the version is not a TestGroupVersion, as the cast is checked at run time. The
    // pointer does not keep the object alive, so the caller must hold on to its handle.
    TestGroupVersion* proxyOf(const GroupVersion& version) { return dynamic_cast<TestGroupVersion*>(version.get()); }

    // A new version of the group in Release, created.
    GroupVersion created(const char* number) {
        const GroupVersion made(new TestGroupVersion(owner, GroupVersion(), release, VersionNumber(number)));
        // EXPECT and not ASSERT, because a fatal assertion can stand only in a function returning
        // void. After a failed create() the test therefore goes on with the version it gets back.
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        return made;
    }

    // A file of the system with its "file3" row (the identifier only).
    File storedFile(const char* type) {
        // The file takes its name from the fixture's item, "doc", so a file of type "text" is
        // later found in the index under ("doc", "text"). Two files of the same type would share
        // that key.
        const File made(new TestFile(groupSystem, item, FileType(type), 3, static_cast<File::FileClass>(3)));
        // The member statement joins the link's c_file with c_id of this table, so without this
        // row a link to the file would give no member.
        run("INSERT INTO file3 (c_id) VALUES ('" + idText(made) + "')");
        return made;
    }

    // A "grpfilink3" row linking the version to file, and its identifier.
    OBID fileLinkRow(const GroupVersion& version, const File& file) {
        // Each call takes a new identifier, so two calls with the same version and file store two
        // separate rows. The version is not told of them: an index it already has stays as it was
        // until the members are read again.
        const OBID id = newId("GroupFileLink");
        run(testsupport::DescribedRow(&GroupFileLink_proxy::describeColumns)
                .set("c_id", id)
                .set("c_groupv", handleId(version))
                .set("c_file", handleId(file))
                .insert("grpfilink3"));
        return id;
    }

    // The version's row read from "groupv3", given to the version as a refresh.
    void refresh(const GroupVersion& version) {
        // Hands the stored row straight to readRow(), without clearCache(), so the tests can see
        // that reading a row is by itself enough to make the member indexes stale.
        DatabaseObject row;
        GroupVersion_proxy::describeColumns(row);
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.selectRow(row);
        db.from("groupv3");
        db.where("c_id = ", handleId(version));
        // A failure here leaves only this helper, not the calling test, which then goes on with a
        // version that was not refreshed.
        ASSERT_EQ(db.execute(query), 0) << raisedText();
        row.rewind();
        version.get()->readRow(row);
    }

    // The number of rows of each member table naming the version.
    std::string memberRows(const GroupVersion& version) {
        // The result is one line per table in the order of the list: file links, subgroup links,
        // filters, file selectors, item selectors. A version with one row of each gives
        // "1\n1\n1\n1\n1\n".
        std::string counts;
        for (const char* table : {"grpfilink3", "grpgrlink3", "grpfilter3", "grpfisel3", "grpitsel3"}) {
            counts += rows("COUNT(*)", std::string(table) + " WHERE c_groupv = '" + idText(version) + "'");
        }
        return counts;
    }

    // A version with one member row of each kind, stored and read afresh.
    LinkedVersion* linkedVersion(GroupVersion& made) {
        // The caller's handle is set before anything else, since the links, the filter and the
        // selectors are all built with it. It also keeps the returned pointer valid, so the caller
        // must not let it go while using the pointer.
        auto* version = new LinkedVersion(owner, release, "1");
        made = GroupVersion(version);
        EXPECT_EQ(version->create(), 0) << raisedText();
        const File file = storedFile("text");
        const Group subgroup = createdGroup("sub");
        *version->fileRows.at(0, 1) = GroupFileLink(new GroupFileLink_proxy(made, file));
        *version->subgroupRows.at(0, 1) = GroupGroupLink(new GroupGroupLink_proxy(made, subgroup));
        *version->filterRows.at(0, 1) = GroupFilter(new GroupFilter_proxy(
            made, static_cast<GroupFilter::GroupFilterType>(1), String("*"), String(""), String(""), String("")));
        // These three objects stay in the version's sequences, so a removal is given the same
        // objects whose rows are stored here.
        EXPECT_EQ(version->fileRows[0].get()->insertRow(), 0) << raisedText();
        EXPECT_EQ(version->subgroupRows[0].get()->insertRow(), 0) << raisedText();
        EXPECT_EQ(version->filterRows[0].get()->insertRow(), 0) << raisedText();
        ORB_Sequence<String> types;
        *types.at(0, 1) = String("text");
        // The selectors are held only by local handles and are gone when the helper returns; what
        // remains of them is their rows.
        const GroupFileSelector fileSelector(
            new GroupFileSelector_proxy(made, ItemType("module"), Item::decompFiles, types));
        EXPECT_EQ(fileSelector.get()->insertRow(), 0) << raisedText();
        const GroupItemSelector itemSelector(new GroupItemSelector_proxy(
            made, FileType("text"), ItemType("module"), static_cast<ItemSelector::QualifiedType>(1)));
        EXPECT_EQ(itemSelector.get()->insertRow(), 0) << raisedText();
        // Once committed, the rows cannot be taken back by a rollback later in the test.
        run("COMMIT WORK");
        // A newly created version takes its member indexes as empty without asking the database,
        // so without this a removal would miss the selector rows inserted above.
        version->clearCache();
        return version;
    }

    Group owner;
    Item item;
};

TEST_F(GroupVersionRecordTest, ANewVersionLivesInItsGroupsTablesAndIsNamedAfterItsConfiguration) {
    const GroupVersion first = owner.get()->createVersion(release);
    // The second version is given the first as its base and gets the next number, 2, which
    // together with the configuration's name makes "Release.2".
    const GroupVersion second = owner.get()->createVersion(release, first);
    ASSERT_FALSE(second.isNull()) << raisedText();
    GroupVersion_proxy* v = second.get();
    EXPECT_STREQ(v->id().className.chars(), "GroupVersion");
    EXPECT_EQ(v->id().extra, kTableId);
    EXPECT_EQ(v->tableName(), String("groupv3"));
    EXPECT_EQ(v->tableOwner()->tableId(), static_cast<int>(kTableId));
    EXPECT_EQ(v->versionName(), String("Release.2"));
    EXPECT_EQ(v->fullName(), String("Version Release.2 of Group 'g1'"));
    EXPECT_EQ(v->config(), release);
    EXPECT_EQ(v->group(), owner);
    EXPECT_EQ(v->system(), groupSystem);
    EXPECT_EQ(v->project(), groupProject);
    EXPECT_EQ(v->baseGroupVersion(), first);
    EXPECT_TRUE(first.get()->baseGroupVersion().isNull());
    EXPECT_EQ(v->status(), Version_proxy::kWorking);
    EXPECT_EQ(v->isChangeable(), 1);
    EXPECT_EQ(GroupVersion_proxy::configKey(second)->value(), release);
    EXPECT_EQ(GroupVersion_proxy::versionNumberKey(second)->value().text(), String("2"));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GroupVersionRecordTest, TheProgramMakesAGroupVersionNotYetFetchedFromAnIdentifier) {
    auto* proxy = dynamic_cast<GroupVersion_proxy*>(programFactory(newId("GroupVersion")));
    ASSERT_NE(proxy, nullptr);
    const GroupVersion made(proxy);
    // The cast above would also accept a derived class; comparing the types shows that the factory
    // made exactly this one.
    EXPECT_EQ(typeid(*proxy), typeid(GroupVersion_proxy));
    // No row was stored for this identifier, so the object can be made only if the factory does
    // not try to read it.
    EXPECT_EQ(proxy->stateWord(), ORB_proxy::kNotFetched);
}

TEST_F(GroupVersionRecordTest, ADumpedTableRestoresAndReadsBackThroughFromRow) {
    run(testsupport::DescribedRow::createTable("groupv5", &GroupVersion_proxy::describeColumns));
    // The identifier is one of another run and carries table number 5, matching the "groupv5"
    // table made above and the number given to the restore.
    const OBID dumped = otherRun(OBID::create("GroupVersion", kRunImplemId, 5));
    dumpwriter::DumpFile dump;
    dump.record(testsupport::DescribedRow(&GroupVersion_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_object", otherRun(owner.get()->id()))
                    .set("c_versionnr", "2")
                    .set("c_status", 2)
                    .set("c_comments", "frozen")
                    .set("c_creator", "owner")
                    .set("c_updator", "owner")
                    .set("c_createtime", 1000)
                    .set("c_updatetime", 2000)
                    .set("c_freezetime", 3000)
                    .set("c_config", otherRun(release.get()->id()))
                    .dumpRecord());
    const GroupVersion read = restoredObject<GroupVersion_proxy>(dump, "groupv5", 5);
    ASSERT_FALSE(read.isNull());
    // Restoring is expected to change only the run part of the identifier: the dumped one with
    // this run's implemId put in must equal the one read back. The group and configuration are
    // checked the same way, by comparing them with this run's objects.
    OBID id = dumped;
    id.implemId = kRunImplemId;
    EXPECT_EQ(read.get()->id(), id);
    EXPECT_EQ(read.get()->tableName(), String("groupv5"));
    EXPECT_EQ(read.get()->group(), owner);
    EXPECT_EQ(read.get()->config(), release);
    EXPECT_EQ(read.get()->versionNumber().text(), String("2"));
    EXPECT_EQ(read.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(read.get()->comments(), String("frozen"));
    EXPECT_EQ(read.get()->isChangeable(), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
}

TEST_F(GroupVersionRecordTest, FromRowLeavesAFetchedVersionAsItIs) {
    const GroupVersion made = created("1");
    // The row now says 7 while the object still says 1, so the number shows which of the two an
    // answer came from.
    run("UPDATE groupv3 SET c_versionnr = '7' WHERE c_id = '" + idText(made) + "'");
    DatabaseObject row;
    GroupVersion_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    // No condition is needed, as the test has stored a single version.
    db.from("groupv3");
    ASSERT_EQ(db.execute(query), 0) << raisedText();
    row.rewind();
    // The row's identifier leads back to the object already in memory, not to a second one, and
    // that object keeps its number 1.
    EXPECT_EQ(GroupVersion_proxy::fromRow(row), made);
    EXPECT_EQ(made.get()->versionNumber().text(), String("1"));
    // A version not yet fetched takes the row.
    made.get()->clearCache();
    // The first fromRow() has already used the row, so it is set back to its start before it is
    // read again.
    row.rewind();
    EXPECT_EQ(GroupVersion_proxy::fromRow(row), made);
    EXPECT_EQ(made.get()->versionNumber().text(), String("7"));
    EXPECT_EQ(made.get()->config(), release);
}

TEST_F(GroupVersionRecordTest, ANilConfigurationInAStoredRowEndsTheProcess) {
    const GroupVersion made = created("1");
    run("UPDATE groupv3 SET c_config = '0'");
    run("COMMIT WORK");
    // Without this the version would answer with the configuration it has in memory and never meet
    // the nil one in the row.
    made.get()->clearCache();
    // The statement runs in a child process, so the end of that process leaves this one and the
    // tests after it running.
    EXPECT_DEATH(made.get()->config(), "FATAL \\[110028\\]: .*'c_config'");
}

TEST_F(GroupVersionRecordTest, TheGroupsVersionListReadsItsVersionsWhenNoRowKindWasSet) {
    created("1");
    created("2");
    run("COMMIT WORK");
    // As in a program that links the list without this class's static initialiser.
    RowKinds::setTable({});
    GroupVersionList_proxy* list = owner.get()->groupVersionList().get();
    ASSERT_NE(list, nullptr);
    // The list has to forget the versions it knows, or it could answer without turning any row
    // into an object.
    list->clearCache();
    EXPECT_EQ(numbers(list->groupVersions()), (std::vector<std::string>{"1", "2"})) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    // The table of row kinds was emptied above, yet the entry is there again.
    EXPECT_EQ(RowKinds::find("GroupVersion").fromRow, &objectFromRow<GroupVersion_proxy>);
}

TEST_F(GroupVersionRecordTest, ANewVersionLooksItsMembersUpWithoutAStatement) {
    const GroupVersion made = created("1");
    TestGroupVersion* v = proxyOf(made);
    const std::size_t traced = trace().size();
    // A null index stands for a failed statement and an empty one for no members, so both the
    // pointer and the count are checked.
    ASSERT_NE(v->explicitFileIndex(), nullptr);
    ASSERT_NE(v->explicitSubgroupIndex(), nullptr);
    ASSERT_NE(v->fileSelectorIndex(), nullptr);
    ASSERT_NE(v->itemSelectorIndex(), nullptr);
    EXPECT_EQ(v->explicitFileIndex()->count(), 0);
    EXPECT_EQ(v->explicitSubgroupIndex()->count(), 0);
    EXPECT_EQ(traceSince(traced).find("SELECT"), std::string::npos) << traceSince(traced);
}

TEST_F(GroupVersionRecordTest, AfterARefreshTheMembersAreReadAgain) {
    const GroupVersion made = created("1");
    TestGroupVersion* v = proxyOf(made);
    const File file = storedFile("text");
    fileLinkRow(made, file);
    const Group subgroup = createdGroup("sub");
    run(testsupport::DescribedRow(&GroupGroupLink_proxy::describeColumns)
            .set("c_id", newId("GroupGroupLink"))
            .set("c_groupv", handleId(made))
            .set("c_subgroup", handleId(subgroup))
            .insert("grpgrlink3"));
    // The two rows are already stored, but a new version takes its members as empty, so the count
    // is still 0. This look-up also makes the index that the refresh must then discard.
    ASSERT_EQ(v->explicitFileIndex()->count(), 0);
    refresh(made);
    // Noted after the refresh, so that the refresh's own select is not among the statements
    // searched below.
    const std::size_t traced = trace().size();
    ASSERT_NE(v->explicitFileIndex(), nullptr) << raisedText();
    EXPECT_EQ(v->explicitFileIndex()->find(String("doc"), String("text")), file);
    ASSERT_NE(v->explicitSubgroupIndex(), nullptr) << raisedText();
    EXPECT_EQ(v->explicitSubgroupIndex()->find(String("sub")), subgroup);
    EXPECT_EQ(v->fileSelectorIndex()->count(), 0);
    EXPECT_EQ(v->itemSelectorIndex()->count(), 0);
    // The database layer names the aliases with a prefix of its own.
    const std::string statements = traceSince(traced);
    const std::string version = idText(made);
    // The parts must match the traced text character by character, including the two spaces after
    // the equals sign before a value.
    for (const std::string& part :
         {"FROM file3 v_file,grpfilink3 v_link WHERE v_link.c_groupv =  '" + version +
              "' and v_file.c_id = v_link.c_file",
          "FROM group3 v_grp,grpgrlink3 v_link WHERE v_link.c_groupv =  '" + version +
              "' and v_grp.c_id = v_link.c_subgroup",
          "FROM grpfisel3 WHERE c_groupv =  '" + version + "'", "FROM grpitsel3 WHERE c_groupv =  '" + version + "'"}) {
        EXPECT_NE(statements.find(part), std::string::npos) << part << "\n" << statements;
    }
    // Read once: a second look-up runs no statement.
    const std::size_t again = trace().size();
    // The results are left unused on purpose: only the trace of the two calls matters.
    v->explicitFileIndex();
    v->explicitSubgroupIndex();
    EXPECT_EQ(traceSince(again).find("SELECT"), std::string::npos);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GroupVersionRecordTest, AFailedMemberStatementLeavesTheIndexUnreadUntilTheNextCall) {
    const GroupVersion made = created("1");
    TestGroupVersion* v = proxyOf(made);
    run("DROP TABLE grpfisel3");
    // Without this the version would still count as new, give an empty index and never touch the
    // dropped table.
    made.get()->clearCache();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(v->fileSelectorIndex(), nullptr);
    EXPECT_EQ(raisedLines().back(), "112159 150") << raisedText();
    EXPECT_NE(raised().back().text.find("Version Release.1 of Group 'g1' could not be read"), std::string::npos)
        << raisedText();
    ExceptionHandler::instance().clear();
    run(testsupport::DescribedRow::createTable("grpfisel3", &GroupFileSelector_proxy::describeColumns));
    const std::size_t traced = trace().size();
    // There is no clearCache() since the failure: the failed reading was not remembered as an
    // empty index, so this call runs the statement again by itself.
    ASSERT_NE(v->fileSelectorIndex(), nullptr) << raisedText();
    EXPECT_NE(traceSince(traced).find("FROM grpfisel3"), std::string::npos);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GroupVersionRecordTest, TwoLinksOfOneFileGiveOneMemberAndTheDuplicateMessage) {
    const GroupVersion made = created("1");
    TestGroupVersion* v = proxyOf(made);
    const File file = storedFile("text");
    // Two rows with different identifiers but the same file, hence the same name and type as key.
    // The second is reported with 112093 and left out, and the index is still given, as a
    // duplicate does not count as a failed reading.
    fileLinkRow(made, file);
    fileLinkRow(made, file);
    made.get()->clearCache();
    ExceptionHandler::instance().clear();
    GroupVersion_proxy::FileIndex* files = v->explicitFileIndex();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->count(), 1);
    EXPECT_EQ(files->find(String("doc"), String("text")), file);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112093}) << raisedText();
}

TEST_F(GroupVersionRecordTest, RemovalDeletesEveryMemberRowThenTheVersion) {
    GroupVersion made;
    linkedVersion(made);
    // Makes sure that the rows were there, so that the zeros below come from the removal.
    ASSERT_EQ(memberRows(made), "1\n1\n1\n1\n1\n");
    EXPECT_EQ(made.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(memberRows(made), "0\n0\n0\n0\n0\n");
    EXPECT_EQ(rows("COUNT(*)", "groupv3 WHERE c_id = '" + idText(made) + "'"), "0\n");
}

TEST_F(GroupVersionRecordTest, AVersionWithADerivedVersionKeepsEveryMemberRow) {
    GroupVersion made;
    linkedVersion(made);
    // Having the first version as its base is what makes this one block the removal.
    const GroupVersion derived(new TestGroupVersion(owner, made, release, VersionNumber("2")));
    ASSERT_EQ(derived.get()->create(), 0) << raisedText();
    EXPECT_EQ(made.get()->destroy(), -1);
    // The whole list is compared, so this refusal must be the only error raised.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112209 170"})) << raisedText();
    EXPECT_EQ(memberRows(made), "1\n1\n1\n1\n1\n");
    EXPECT_EQ(rows("COUNT(*)", "groupv3 WHERE c_id = '" + idText(made) + "'"), "1\n");
}

TEST_F(GroupVersionRecordTest, ARefusedDestroyRightKeepsEveryMemberRow) {
    GroupVersion made;
    linkedVersion(made);
    // The right is taken from the user "owner" on versionRecord and not on the version itself,
    // whose row stays as it was.
    ASSERT_EQ(versionRecord.get()->modifyPermission(String("owner"), 0, Controlled::Destroy, 0), 0) << raisedText();
    EXPECT_EQ(made.get()->destroy(), -1);
    EXPECT_EQ(raisedLines().back(), "112140 175") << raisedText();
    EXPECT_EQ(memberRows(made), "1\n1\n1\n1\n1\n");
}

TEST_F(GroupVersionRecordTest, MembersThatCannotBeObtainedStopTheRemovalBeforeAnyDeletion) {
    GroupVersion made;
    LinkedVersion* version = linkedVersion(made);
    // The first of two failures: the filters raise an error although they still return their row,
    // and the removal must stop on the error alone.
    version->filtersFail = true;
    EXPECT_EQ(made.get()->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112159 1"})) << raisedText();
    EXPECT_EQ(memberRows(made), "1\n1\n1\n1\n1\n");
    ExceptionHandler::instance().clear();
    // The filters work again, so the second failure can come only from the item selectors, whose
    // table is dropped next.
    version->filtersFail = false;
    run("DROP TABLE grpitsel3");
    run("COMMIT WORK");
    // Makes the removal read the item selectors from their table instead of using an index kept
    // from the first attempt.
    made.get()->clearCache();
    EXPECT_EQ(made.get()->destroy(), -1);
    EXPECT_EQ(raisedLines().back(), "112159 150") << raisedText();
    // memberRows() cannot be used here, since one of the tables it counts is gone; the file link's
    // row stands for the others.
    EXPECT_EQ(rows("COUNT(*)", "grpfilink3"), "1\n");
}

TEST_F(GroupVersionRecordTest, UnloadingKeepsTheConfigurationAndForgetsTheMembers) {
    const GroupVersion made = created("1");
    TestGroupVersion* v = proxyOf(made);
    // The index is made before the unloading, so the test shows that an existing one is dropped,
    // not merely that a first look-up reads the table.
    ASSERT_NE(v->explicitFileIndex(), nullptr);
    run("COMMIT WORK");
    made.get()->clearCache();
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(GroupVersion_proxy::configKey(made)->value(), release);
    const std::size_t traced = trace().size();
    ASSERT_NE(v->explicitFileIndex(), nullptr) << raisedText();
    // Before the unloading the index of this new version needed no statement; now the link table
    // must appear in the trace.
    EXPECT_NE(traceSince(traced).find("grpfilink3"), std::string::npos);
}

}  // namespace
}  // namespace group_version_proxy_test
}  // namespace grouprecordtest
