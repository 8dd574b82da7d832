// File versions: the columns and a dumped table read back, the working file's path and the
// history location, creation, activation and deactivation with their file-system actions,
// destruction and its refusals (the saved group versions holding a version drop their links),
// the referrers and references, lineage, copying, deriving, freezing and the incorporation and
// reuse marks.
#include "tests/repository/files/FileVersionFixture.h"
#include "tests/repository/corporate/RowLayout.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/files/RowKinds.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "support/DumpWriter.h"
#include "repository/version/WorkItem_proxy.h"
#include "tests/support/DescribedRow.h"

#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fileversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace file_version_proxy_test {
namespace {

// Answers for a directory as well as for a file. A stat that fails for another reason, such as a
// missing parent directory, also gives false, so a test that expects a file to be gone should
// first have seen it there.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The stream's destructor flushes and closes the file on return, so the contents are on disk
// before the caller's next step. An existing file is truncated. A failed open is not reported here
// and would show up in the later existence or contents check.
void writeFile(const std::string& path, const char* contents) {
    std::ofstream out(path);
    out << contents;
}

TEST(FileVersionColumns, TheControlledObjectAndVersionColumnsThenConfigurationMarkAndScope) {
    // The whole ordered list is compared, so a column that is moved, renamed, retyped or added
    // fails the test. Each string is a column's name followed by its type number.
    EXPECT_EQ(corporatetest::layout(&FileVersion_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_object 1", "c_basev 1", "c_versionnr 5",
                                        "c_status 10", "c_comments 5", "c_creator 5", "c_updator 5",
                                        "c_createtime 12", "c_updatetime 12", "c_freezetime 12", "c_config 1",
                                        "c_incorporate 10", "c_iscope 10"}));
    // The base name is completed by the project's table id: "filev" and 3 give the "filev3" that
    // the SQL in these tests addresses directly.
    EXPECT_STREQ(FileVersion_proxy::tableBaseName(), "filev");
    EXPECT_TRUE(RowKinds::find("FileVersion").isSet());
}

class FileVersionRecordTest : public FileVersionTest {};

TEST_F(FileVersionRecordTest, ANewVersionsWorkingFileIsNamedByItsIdentifierInTheSystemsDirectory) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    ASSERT_FALSE(version.isNull());
    FileVersion_proxy* proxy = version.get();
    const std::string expected = repo() + "/" + FSName(version).chars();
    EXPECT_EQ(std::string(proxy->path().fullName()), expected);
    EXPECT_EQ(FSName(version).length(), 20u);
    EXPECT_EQ(proxy->versionNumber().text(), String("1"));
    EXPECT_EQ(proxy->versionName(), String("Release.1"));
    EXPECT_EQ(proxy->status(), Version_proxy::kWorking);
    EXPECT_EQ(proxy->tableName(), String("filev3"));
    EXPECT_EQ(proxy->config(), config);
    // The order of the next checks matters. Once the cache is cleared the path has no name, and
    // path() alone does not bring it back. Asking for the status reads the row again, after which
    // the same full path is answered.
    proxy->clearCache();
    EXPECT_TRUE(proxy->path().name().isEmpty());
    EXPECT_EQ(proxy->status(), Version_proxy::kWorking);
    EXPECT_EQ(std::string(proxy->path().fullName()), expected);
    EXPECT_EQ(proxy->config(), config);
    // No file-system action of its own: the test class makes no working file.
    EXPECT_FALSE(exists(expected));
}

TEST_F(FileVersionRecordTest, TheWorkingFileIsThereExceptWhileDeactivatedOrActivating) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    // Pairs of a stored status and the expected answer. Elsewhere in these tests 2 is frozen, 3
    // deactivated and 4 marked as reused; 3 and 5 are the two without a working file.
    const struct {
        int status;
        int working;
    } cases[] = {{1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 0}};
    for (const auto& c : cases) {
        // The row is changed behind the object's back, so the change is committed and the cached
        // status dropped before the question is asked. The update needs no WHERE because the table
        // holds this one version.
        run("UPDATE filev3 SET c_status = " + std::to_string(c.status));
        run("COMMIT WORK");
        version.get()->clearCache();
        EXPECT_EQ(version.get()->hasWorkingFile(), c.working) << c.status;
    }
}

TEST_F(FileVersionRecordTest, TheHistoryIsTheFilesAndOnlyClassFourIsBinary) {
    for (int fileClass = 1; fileClass <= 4; ++fileClass) {
        const File file = newFile(fileClass);
        const FileVersion first = newVersion(file, config);
        // Two versions of one file show which part of the location is shared: the history's name
        // comes from the file's identifier, while the key inside it comes from the version's own.
        const FileVersion second = newVersion(file, config);
        FSDir dir;
        String name;
        String key;
        // Starts at a value that is neither 0 nor 1, so a location() that left the flag untouched
        // would fail the comparison in the first round.
        int binary = -1;
        ASSERT_EQ(first.get()->location(dir, name, key, binary), 1) << fileClass;
        EXPECT_EQ(std::string(dir.path().chars()), repo());
        EXPECT_EQ(name, FSName(file));
        EXPECT_EQ(key, FSName(first));
        EXPECT_EQ(binary, fileClass == 4 ? 1 : 0) << fileClass;
        String otherName;
        String otherKey;
        ASSERT_EQ(second.get()->location(dir, otherName, otherKey, binary), 1);
        EXPECT_EQ(otherName, name);
        EXPECT_NE(otherKey, key);
    }
}

TEST_F(FileVersionRecordTest, ADumpedTableRestoresAndReadsBackThroughFromRow) {
    const File file = newFile(File_proxy::kExternalText);
    const OBID dumped = newId("FileVersion");
    dumpwriter::DumpFile dump;
    // Number 2 and status 2 differ from the 1 and the working status of a newly made version, so
    // defaults cannot pass for values read back. c_hasacl and c_basev are not set here and keep
    // what DescribedRow gives them.
    dump.record(testsupport::DescribedRow(&FileVersion_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_object", file.get()->id())
                    .set("c_versionnr", "2")
                    .set("c_status", 2)
                    .set("c_comments", "frozen")
                    .set("c_creator", "owner")
                    .set("c_updator", "owner")
                    .set("c_createtime", 1000)
                    .set("c_updatetime", 2000)
                    .set("c_freezetime", 3000)
                    .set("c_config", config.get()->id())
                    .set("c_incorporate", 1)
                    .set("c_iscope", 1)
                    .dumpRecord());
    // The restorer is given a table id and a directory but no file name, so the dump has to be
    // named after the table: "filev", 3 and ".tbl".
    ASSERT_TRUE(dump.writeTo(dir.file("filev3.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        // The enclosing block bounds the transaction's life: it is over before the restored rows
        // are counted and selected below. The result is kept in a variable outside so that it can
        // be checked after the captured output.
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<FileVersion_proxy> restorer(static_cast<int>(kTableId));
        restored = restorer.restore(String(dir.path().c_str()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table filev3 ...\n");
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(rows("c_versionnr, c_status, c_incorporate, c_iscope", "filev3"), "2|2|1|1\n");
    DatabaseObject row;
    // One row object serves twice: its described columns tell selectRow what to select, and after
    // execution they hold the values that fromRow takes out. It must therefore be described before
    // the select is built.
    FileVersion_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from("filev3");
    ASSERT_EQ(db.execute(query), 0) << raisedText();
    const FileVersion read = FileVersion_proxy::fromRow(row);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.get()->id().compare(dumped), 0);
    EXPECT_EQ(read.get()->config(), config);
    EXPECT_EQ(read.get()->incorporation(), 1);
    EXPECT_EQ(static_cast<int>(read.get()->initialScope()), 1);
    EXPECT_EQ(read.get()->file(), file);
    EXPECT_EQ(std::string(read.get()->path().fullName()), repo() + "/" + FSName(dumped).chars());
    // A fetched version is not read again from another row.
    row.rewind();
    // Compared by address, not by value: the rewound row carries the same identifier, so it has to
    // lead to the object already made. The rewind is needed because the first fromRow has moved
    // through the columns.
    EXPECT_EQ(FileVersion_proxy::fromRow(row).get(), read.get());
}

TEST_F(FileVersionRecordTest, ANilConfigurationInAStoredRowEndsTheProcess) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    run("UPDATE filev3 SET c_config = '0'");
    run("COMMIT WORK");
    // The configuration was known from the creation, so it has to be dropped for config() to meet
    // the nil value in the row.
    version.get()->clearCache();
    // The statement runs in a child process, so the test process survives it. The pattern is
    // matched against the child's error output and includes the column's name, which shows that
    // this column's check ended the process and not another one.
    EXPECT_DEATH(version.get()->config(), "FATAL \\[110028\\]: .*'c_config'");
}

TEST_F(FileVersionRecordTest, TheControlledClassIsFileVersionsWhateverTheClass) {
    const File file = newFile(File_proxy::kGraphDiagram);
    const FileVersion version = newVersion(file, config);
    const ControlledClass record = version.get()->controlledClass();
    ASSERT_FALSE(record.isNull());
    // The address is compared with the fixture's second record. The file's class changes the
    // answers of isGraph() and isDiagram() below, but not the record whose permissions apply.
    EXPECT_EQ(record.get(), records[1].get());
    EXPECT_EQ(version.get()->isGraph(), 1);
    EXPECT_EQ(version.get()->isMatrix(), 0);
    EXPECT_EQ(version.get()->isDiagram(), 1);
    EXPECT_EQ(version.get()->isExternal(), 0);
}

class FileVersionStatusTest : public FileVersionTest {};

TEST_F(FileVersionStatusTest, DeactivatingStoresThenDeletesTheWorkingFileAndFreezesIt) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    const std::string working = version.get()->path().fullName();
    // Creating a version in this test class writes nothing to disk, so the test supplies the
    // contents that deactivation is to store in the history.
    writeFile(working, "contents\n");
    // The lambda runs inside the transaction and the check after the statement runs once it has
    // ended. The file exists at the first point and is gone at the second, which shows that the
    // disk actions wait for the transaction's end.
    ASSERT_EQ(inTransaction([&] {
                  if (version.get()->deactivate() != 0) return -1;
                  // Deferred: nothing happened on disk yet.
                  EXPECT_TRUE(exists(working));
                  return 0;
              }),
              0)
        << raisedText();
    EXPECT_FALSE(exists(working));
    EXPECT_EQ(version.get()->status(), Version_proxy::kDeactivated);
    // The comment is compared with the catalogue's text for the message number, so rewording the
    // message does not break the test.
    EXPECT_EQ(version.get()->comments(), FullName(112112).text());
    EXPECT_EQ(storedStatus(version), "3\n");
    // The history holds the contents: the version can be retrieved.
    ASSERT_EQ(version.get()->restore(1), 0) << raisedText();
    // The file was seen to be gone above, so what is read here can come from the history and not
    // from a working file left in place.
    EXPECT_EQ(testsupport::TempDir::read(working), "contents\n");
}

TEST_F(FileVersionStatusTest, AMarkedVersionIsNotDeactivatedAndADeactivatedOneIsRefused) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    run("UPDATE filev3 SET c_status = 4");
    run("COMMIT WORK");
    version.get()->clearCache();
    // Two different outcomes without a deactivation: a marked version answers 0 and keeps status 4
    // with no change, while one that is already deactivated answers -1 and raises an exception. A
    // caller cannot conclude from 0 that the version is now deactivated.
    EXPECT_EQ(version.get()->deactivate(), 0);
    EXPECT_EQ(storedStatus(version), "4\n");
    run("UPDATE filev3 SET c_status = 3");
    run("COMMIT WORK");
    version.get()->clearCache();
    EXPECT_EQ(version.get()->deactivate(), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112266});
}

TEST_F(FileVersionStatusTest, ActivatingRefusesAFrozenVersionAndFreezesADeactivatedOne) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    run("UPDATE filev3 SET c_status = 2");
    run("COMMIT WORK");
    version.get()->clearCache();
    EXPECT_EQ(version.get()->activate(), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112265});
    EXPECT_EQ(storedStatus(version), "2\n");
    // Raised exceptions stay listed until they are cleared, so the refusal just checked would
    // otherwise be mixed into what the next call reports.
    ExceptionHandler::instance().clear();
    run("UPDATE filev3 SET c_status = 3");
    run("COMMIT WORK");
    version.get()->clearCache();
    // Activation takes the status from 3 to 2, not back to working: a version that was deactivated
    // returns as a frozen one.
    EXPECT_EQ(inTransaction([&] { return version.get()->activateIfDeactivated(); }), 0) << raisedText();
    EXPECT_EQ(storedStatus(version), "2\n");
    // Nothing was restored: the working file is the derived class's.
    EXPECT_FALSE(exists(version.get()->path().fullName()));
}

TEST_F(FileVersionStatusTest, FreezingLetsTheProjectsConfigurationVersionsFollow) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    EXPECT_EQ(version.get()->freeze(String("done")), 0) << raisedText();
    // The fixture's project records the calls it receives. One freeze must produce exactly one
    // call, carrying this version's identifier and the new status 2.
    ASSERT_EQ(followingProxy->followed.size(), 1u);
    EXPECT_EQ(followingProxy->followed[0].compare(version.get()->id()), 0);
    EXPECT_EQ(followingProxy->statuses, std::vector<int>{2});
    EXPECT_EQ(storedStatus(version), "2\n");
    const FileVersion second = newVersion(file, config);
    // Makes the project's answer a failure. The freeze has to pass that failure on as -1 with an
    // exception of its own. A second version is used because the first is already frozen.
    followingProxy->followAnswer = -1;
    EXPECT_EQ(second.get()->freeze(String("done")), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112145});
}

TEST_F(FileVersionStatusTest, MarksRefuseWhatTheyForbid) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    FileVersion_proxy* proxy = version.get();
    // A second incorporate changes nothing; a version not incorporated cannot be given back.
    ASSERT_EQ(inTransaction([&] { return proxy->incorporate(); }), 0) << raisedText();
    // Incorporating a working version does two things: it freezes the version, with a comment
    // taken from the message catalogue, and it sets the incorporation mark. The row read below
    // shows both as "2|1".
    EXPECT_EQ(proxy->status(), Version_proxy::kFrozen);
    EXPECT_EQ(proxy->comments(), FullName(112111).text());
    EXPECT_EQ(inTransaction([&] { return proxy->incorporate(); }), 0);
    EXPECT_EQ(rows("c_status, c_incorporate", "filev3"), "2|1\n");
    EXPECT_EQ(proxy->unfreeze(), -1);
    // Exceptions are listed in the order raised: first the reason, then the one of the operation
    // that gave up because of it.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112274, 112166}));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(inTransaction([&] { return proxy->unincorporate(); }), 0) << raisedText();
    // The mark is already gone, so this is refused with -1 but raises nothing. Callers must look
    // at the return value, since an empty exception list does not mean success here.
    EXPECT_EQ(proxy->unincorporate(), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    // A frozen version is not marked; a working one is.
    EXPECT_EQ(proxy->markReused(), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    const FileVersion working = newVersion(file, config);
    ASSERT_EQ(inTransaction([&] { return working.get()->markReused(); }), 0) << raisedText();
    EXPECT_EQ(storedStatus(working), "4\n");
    EXPECT_EQ(working.get()->freeze(String("x")), -1);
    // The last number is the one a freeze also raises when its project refuses to follow. The
    // first gives the reason, here the reuse mark, and also appears when deriving from a marked
    // version is refused.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112242, 112145}));
}

class FileVersionDestroyTest : public FileVersionTest {};

TEST_F(FileVersionDestroyTest, AnIncorporatedVersionIsNotRemoved) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    const std::string working = version.get()->path().fullName();
    writeFile(working, "kept\n");
    // The mark is set in the table without calling incorporate(), which would also freeze the
    // version. The status stays as it was, so the refusal rests on the mark alone.
    run("UPDATE filev3 SET c_incorporate = 1");
    run("COMMIT WORK");
    version.get()->clearCache();
    EXPECT_EQ(version.get()->destroy(), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112242, 112140}));
    // The numbers do not tell why the version must stay, so the text is searched for the
    // catalogue's wording of the reason, which is woven into the raised message.
    EXPECT_NE(raisedText().find(FullName(112097).text().chars()), std::string::npos) << raisedText();
    EXPECT_TRUE(exists(working));
    EXPECT_EQ(rows("count(*)", "filev3"), "1\n");
}

TEST_F(FileVersionDestroyTest, AVersionWithADerivedVersionKeepsItsWorkingFileAndReferences) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion base = newVersion(file, config);
    // The returned handle is not needed: the new row, which names the first version as its base,
    // is enough to block the removal.
    newVersion(file, config, base);
    const std::string working = base.get()->path().fullName();
    writeFile(working, "kept\n");
    // A reference is stored so that the test can see it survive. The refusal has to come before
    // any part of the removal, so the reference, the working file and both version rows are still
    // there afterwards.
    referTo(base, 2, newId("SystemVersion"));
    EXPECT_EQ(base.get()->destroy(), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112209, 112140}));
    EXPECT_TRUE(exists(working));
    EXPECT_EQ(rows("count(*)", "sysfiref3"), "1\n");
    EXPECT_EQ(rows("count(*)", "filev3"), "2\n");
}

// A project of the fixture's table id that belongs to a corporate, whose user creates saved
// groups there.
class CorporateProject : public FollowingProject {
public:
    // ORB_proxy is a virtual base, so the most derived class has to initialise it. The identifier
    // given here is the one that counts, whatever FollowingProject's own constructor would pass.
    explicit CorporateProject(const Corporate& corp) : ORB_proxy(newId("Project"), kPresent), corp_(corp) {}
    Corporate corporate() override { return corp_; }

private:
    Corporate corp_;
};

// A system of that project in the fixture's directory with a saved group ("svdgrp3",
// "svdgrpv3", its declarations in "wrkitem3") whose versions hold the test's file versions.
class SavedFileVersionTest : public FileVersionDestroyTest {
protected:
    // The base fixture goes first because the tables, project and system below use its database,
    // security level and corporate. The order then follows the dependencies: the project before
    // its system, the system before its saved group, and the tables and records before the group
    // is created.
    void SetUp() override {
        FileVersionDestroyTest::SetUp();
        run(testsupport::DescribedRow::createTable("svdgrp3", &SavedGroup_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("svdgrpv3", &SavedGroupVersion_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("wrkitem3", &WorkItem_proxy::describeColumns));
        // The system's modify check precedes the removal of its emptied saved group.
        for (const char* name : {"SavedGroup", "SavedGroupVersion", "System"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        savedProject = Project(new CorporateProject(corp));
        savedSystem = System(new DirectorySystem(level, savedProject, corp, repoText()));
        savedGroup = SavedGroup(new SavedGroup_proxy(savedSystem, String("G"), Group()));
        ASSERT_EQ(savedGroup.get()->create(), 0) << raisedText();
        run("COMMIT WORK");
    }
    // Handles are released in the reverse order of their making, and before the base fixture takes
    // down what the objects behind them rely on.
    void TearDown() override {
        savedGroup = SavedGroup();
        savedSystem = System();
        savedProject = Project();
        FileVersionDestroyTest::TearDown();
    }

    // A deactivated version of a new file, whose removal deletes no working file.
    FileVersion deactivatedVersion() {
        const FileVersion made = newVersion(newFile(File_proxy::kExternalText), config);
        // Limited to one identifier because a test may make two such versions. The status is
        // written directly, so no contents are stored and no file action takes place; clearing the
        // cache then makes the object read status 3.
        run("UPDATE filev3 SET c_status = 3 WHERE c_id = '" + text(handleId(made)) + "'");
        run("COMMIT WORK");
        made.get()->clearCache();
        return made;
    }

    // A new version of the saved group holding the file versions.
    SavedGroupVersion savedVersion(const std::vector<FileVersion>& held) {
        ORB_Sequence<FileVersion> sequence;
        // Writing at the index equal to the current length appends: with two versions the first
        // goes to 0 and the second to 1, which keeps the caller's order.
        for (const FileVersion& version : held) *sequence.at(sequence.length, 1) = version;
        const SavedGroupVersion made =
            savedGroup.get()->createVersion(sequence, ORB_Sequence<WorkItem>(), String("kept"), corpProxy->user);
        // A non-fatal check, because GoogleTest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_FALSE(made.isNull()) << raisedText();
        run("COMMIT WORK");
        return made;
    }

    Project savedProject;
    System savedSystem;
    SavedGroup savedGroup;
};

TEST_F(SavedFileVersionTest, TheLastFileVersionOfASavedGroupTakesItsVersionAndTheSavedGroupWithIt) {
    const FileVersion version = deactivatedVersion();
    savedVersion({version});
    // The removal climbs upwards. Dropping the link empties the saved group's one version, which
    // is removed, and that empties the saved group, which goes too. The four counts below follow
    // this chain from the file version to the group.
    EXPECT_EQ(inTransaction([&] { return version.get()->destroy(); }), 0) << raisedText();
    EXPECT_EQ(rows("count(*)", "filev3"), "0\n");
    EXPECT_EQ(rows("count(*)", "sgrfilink3"), "0\n");
    EXPECT_EQ(rows("count(*)", "svdgrpv3"), "0\n");
    EXPECT_EQ(rows("count(*)", "svdgrp3"), "0\n");
}

TEST_F(SavedFileVersionTest, ASavedGroupVersionKeepsItsOtherFileVersions) {
    const FileVersion gone = deactivatedVersion();
    const FileVersion kept = deactivatedVersion();
    const SavedGroupVersion holder = savedVersion({gone, kept});
    EXPECT_EQ(inTransaction([&] { return gone.get()->destroy(); }), 0) << raisedText();
    EXPECT_EQ(rows("c_filev", "sgrfilink3"), text(handleId(kept)) + "\n");
    EXPECT_EQ(rows("c_id", "svdgrpv3"), text(handleId(holder)) + "\n");
    // The holder was made before the removal, so its own answer has to agree with the table: it
    // must no longer list the removed version.
    const ORB_Sequence<FileVersion> left = holder.get()->fileVersions();
    ASSERT_EQ(left.length, 1);
    EXPECT_EQ(left[0], kept);
}

TEST_F(SavedFileVersionTest, ALinkThatCannotBeRemovedKeepsTheVersion) {
    const FileVersion version = deactivatedVersion();
    savedVersion({version});
    // The version's items file went: its declarations cannot be read back.
    ASSERT_EQ(FSDir(FSDir(repoText()), String("items")).remove(1), 0) << raisedText();
    // The links have to go before the version's row does. When one cannot be removed, destroy()
    // stops, and both the row and the link are still counted afterwards.
    EXPECT_EQ(inTransaction([&] { return version.get()->destroy(); }), -1);
    ASSERT_FALSE(raised().empty());
    // The last number alone is fixed, since destroy() raises it after whatever the failing step
    // below it has raised. The list is checked for being empty first because back() on an empty
    // vector is undefined.
    EXPECT_EQ(raisedNumbers().back(), 112140);
    EXPECT_EQ(rows("count(*)", "filev3"), "1\n");
    EXPECT_EQ(rows("count(*)", "sgrfilink3"), "1\n");
}

TEST_F(FileVersionDestroyTest, AFailingReferenceQueryStopsTheRemoval) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    // Without this table the question of who refers to the version cannot be answered. A failed
    // query must not be taken for "no references", which would let the removal go ahead.
    run("DROP TABLE sysfiref3");
    run("COMMIT WORK");
    EXPECT_EQ(inTransaction([&] { return version.get()->destroy(); }), -1);
    const std::vector<int> numbers = raisedNumbers();
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), 112140);
    EXPECT_EQ(rows("count(*)", "filev3"), "1\n");
}

TEST_F(FileVersionDestroyTest, ADeactivatedVersionGoesWithoutDeletingAFile) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    run("UPDATE filev3 SET c_status = 3");
    run("COMMIT WORK");
    version.get()->clearCache();
    // Removing a missing working file at once would fail; a deactivated version has none.
    EXPECT_EQ(version.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(rows("count(*)", "filev3"), "0\n");
}

class FileVersionUseTest : public FileVersionTest {};

TEST_F(FileVersionUseTest, ReferrersOfDeactivatedSystemVersionsCountOnlyWhenAskedFor) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    EXPECT_TRUE(version.get()->referrer().isNull());
    EXPECT_EQ(version.get()->referrerCount(0), 0);
    const OBID active = linkSystemVersion(version, 2);
    linkSystemVersion(version, 3);
    // The argument decides about deactivated referrers: with 0 both system versions count, with 1
    // the one with status 3 is left out. frozenReferrer() likewise answers the one with status 2.
    EXPECT_EQ(version.get()->referrerCount(0), 2);
    EXPECT_EQ(version.get()->referrerCount(1), 1);
    EXPECT_FALSE(version.get()->referrer().isNull());
    EXPECT_EQ(handleId(version.get()->frozenReferrer()).compare(active), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FileVersionUseTest, AReferencedVersionIsNotRemovable) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    EXPECT_EQ(version.get()->isRemovable(), 1);
    const OBID deactivated = newId("SystemVersion");
    run("INSERT INTO systemv3 VALUES ('" + text(deactivated) + "', 3)");
    referTo(version, 1, deactivated);
    EXPECT_EQ(version.get()->referenceCount(0), 1);
    EXPECT_EQ(version.get()->activeReferenceCount(), 0);
    // The one reference comes from a deactivated system version, so the active count is 0, and yet
    // the version may not be removed: removability follows the full count.
    EXPECT_EQ(version.get()->isRemovable(), 0);
    run("DROP TABLE sysfiref3");
    run("COMMIT WORK");
    // A failing query answers -1, which differs from the 0 of an unreferenced version. Callers
    // have to treat a negative count as an error and not as a number.
    EXPECT_EQ(version.get()->referenceCount(0), -1);
    EXPECT_EQ(raisedNumbers().back(), 112128);
}

TEST_F(FileVersionUseTest, DerivedVersionsComeFromTheListAndFromTheTableAlike) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion base = newVersion(file, config);
    const FileVersion derived = newVersion(file, otherConfig, base);
    const FileVersion sibling = newVersion(file, config, base);
    // A version of the same file without a base. It must stay out of both answers below, which
    // therefore hold two entries although the table has four rows.
    newVersion(file, config);
    const ORB_Sequence<FileVersion> fromList = base.get()->derivedFileVersions();
    ASSERT_EQ(fromList.length, 2u) << raisedText();
    // The list's index orders by configuration identity (the objects' addresses), then number.
    const bool configFirst = compareKeys(config, otherConfig, 1) < 0;
    // The sibling has config and the derived version otherConfig. Addresses may differ between
    // runs, so the expected first entry is worked out from the key comparison instead of being
    // fixed.
    EXPECT_EQ(fromList[0], configFirst ? sibling : derived);
    EXPECT_EQ(base.get()->derivedVersions().length, 2u);
    // Without a list of the file (its row is gone), the table answers the same set.
    run("DELETE FROM file3");
    run("COMMIT WORK");
    file.get()->clearCache();
    const ORB_Sequence<FileVersion> fromTable = base.get()->derivedFileVersions();
    ASSERT_EQ(fromTable.length, 2u) << raisedText();
    // The table's answer is compared as a set, so either order is accepted, unlike the list's
    // answer above.
    EXPECT_TRUE((fromTable[0] == derived && fromTable[1] == sibling) ||
                (fromTable[0] == sibling && fromTable[1] == derived));
}

TEST_F(FileVersionUseTest, CopyingOntoAFrozenVersionIsRefusedAndFromAMarkedOneMarks) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion frozen = newVersion(file, config);
    const FileVersion source = newVersion(file, config);
    ASSERT_EQ(frozen.get()->freeze(String("done")), 0) << raisedText();
    EXPECT_EQ(frozen.get()->copy(source), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112185, 112132}));
    ExceptionHandler::instance().clear();
    // A null source is refused as well. Clearing before and after keeps its exceptions apart from
    // those of the neighbouring calls.
    EXPECT_EQ(frozen.get()->copy(FileVersion()), -1);
    ExceptionHandler::instance().clear();
    const FileVersion target = newVersion(file, config);
    ASSERT_EQ(inTransaction([&] { return source.get()->markReused(); }), 0) << raisedText();
    // The target was a plain working version. Copying from a marked source gives it the source's
    // mark, so its stored status becomes 4 without a call of markReused() on it.
    EXPECT_EQ(inTransaction([&] { return target.get()->copy(source); }), 0) << raisedText();
    EXPECT_EQ(storedStatus(target), "4\n");
}

TEST_F(FileVersionUseTest, DerivingFreezesAWorkingSourceAndRefusesAMarkedOne) {
    const File file = newFile(File_proxy::kExternalText, 3);
    const FileVersion base = newVersion(file, config);
    const ConfigVersion other(new ContextD(otherConfig));
    // Declared outside the lambda so that the derived version outlives the transaction. The lambda
    // turns a null result into -1, which makes a failed derivation fail the assertion.
    FileVersion derived;
    ASSERT_EQ(inTransaction([&] {
                  derived = base.get()->deriveVersion(other);
                  return derived.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    EXPECT_EQ(derived.get()->baseFileVersion(), base);
    EXPECT_EQ(derived.get()->config(), otherConfig);
    // Deriving changes the source too: a working base is frozen, with a catalogue text as its
    // comment, so the contents the new version starts from no longer change under it.
    EXPECT_EQ(base.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(base.get()->comments(), FullName(112114).text());
    ASSERT_EQ(inTransaction([&] { return derived.get()->markReused(); }), 0) << raisedText();
    // A refusal answers a null handle, not an error code. The row count below still shows the base
    // and the first derived version, so the refused call has left no row behind.
    EXPECT_TRUE(derived.get()->deriveVersion(context).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112242, 112138}));
    EXPECT_EQ(rows("count(*)", "filev3"), "2\n");
}

}  // namespace
}  // namespace file_version_proxy_test
}  // namespace fileversiontest
