// File version lists: the columns and a dumped table, the index by configuration and number
// with its refusal, the three sequences, find, and reading the members again.
#include "tests/repository/files/FileVersionFixture.h"
#include "tests/repository/corporate/RowLayout.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fileversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace file_version_list_proxy_test {
namespace {

// The vector comparison covers order as well as content, so adding, dropping or reordering a
// column fails here.
TEST(FileVersionListColumns, TheControlledListColumns) {
    EXPECT_EQ(corporatetest::layout(&FileVersionList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(FileVersionList_proxy::tableBaseName(), "filevl");
}

// Adds nothing to the fixture; it only gives the list tests a suite name of their own.
class FileVersionListTest : public FileVersionTest {};

// Takes one row the whole way round: written as a dump record, restored into the table by
// TableDump, selected into a described row and turned into a list object by fromRow.
TEST_F(FileVersionListTest, ADumpedTableRestoresAndReadsBackThroughFromRow) {
    const File file = newFile(File_proxy::kExternalText);
    // The table is emptied so that the restored row is the only one; the checks below select from
    // filevl3 without a condition.
    run("DELETE FROM filevl3");
    const OBID dumped = newId("FileVersionList");
    dumpwriter::DumpFile dump;
    // c_hasacl is left unset on purpose: the restored row must show 0 for it beside the 1 given
    // for c_hasncacl, which the check on "0|1" confirms.
    dump.record(testsupport::DescribedRow(&FileVersionList_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_owner", file.get()->id())
                    .set("c_hasncacl", 1)
                    .dumpRecord());
    ASSERT_TRUE(dump.writeTo(dir.file("filevl3.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    // Starts at a failure value, so the later check for 0 can pass only on what restore itself
    // returned.
    int restored = -1;
    {
        // The block ends the transaction object's life before the printed line is compared and the
        // table is read.
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<FileVersionList_proxy> restorer(static_cast<int>(kTableId));
        // The restorer is given the directory, not the dump file, so the dump has to lie there
        // under the table's name, filevl3.tbl.
        restored = restorer.restore(String(dir.path().c_str()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table filevl3 ...\n");
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(rows("c_hasacl, c_hasncacl", "filevl3"), "0|1\n");
    DatabaseObject row;
    // The columns must be described before the select, because selectRow takes its column list
    // from this row and fromRow later reads the fetched values out of it.
    FileVersionList_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from("filevl3");
    ASSERT_EQ(db.execute(query), 0) << raisedText();
    const FileVersionList read = FileVersionList_proxy::fromRow(row);
    ASSERT_FALSE(read.isNull());
    // The id and the owner came only from the dump record, so equality here shows that both
    // survived the restore and the reading.
    EXPECT_EQ(read.get()->id().compare(dumped), 0);
    EXPECT_EQ(read.get()->file(), file);
    EXPECT_EQ(read.get()->tableName(), String("filevl3"));
}

// Three versions in two configurations, two of them in the same one, are enough to show both sort
// keys: configuration first, then number.
TEST_F(FileVersionListTest, TheSequencesAgreeInIndexOrderAndFindTakesBothKeys) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion first = newVersion(file, config);
    const FileVersion other = newVersion(file, otherConfig);
    const FileVersion second = newVersion(file, config, first);
    FileVersionList_proxy* list = file.get()->fileVersionList().get();
    const ORB_Sequence<FileVersion> versions = list->fileVersions();
    const ORB_Sequence<Version> asVersions = list->versions();
    const ORB_Sequence<ControlledObject> members = list->members();
    ASSERT_EQ(versions.length, 3u);
    ASSERT_EQ(asVersions.length, 3u);
    ASSERT_EQ(members.length, 3u);
    for (int32_t i = 0; i < versions.length; ++i) {
        // The three sequences hold handles of different types, so each pointer is converted to the
        // common base ORB_proxy before comparing; this tests for the same object, not for equal
        // content.
        EXPECT_EQ(static_cast<ORB_proxy*>(asVersions[i].get()), static_cast<ORB_proxy*>(versions[i].get()));
        EXPECT_EQ(static_cast<ORB_proxy*>(members[i].get()), static_cast<ORB_proxy*>(versions[i].get()));
    }
    // The index orders configurations by their objects' identity, their addresses.
    const bool configFirst = compareKeys(config, otherConfig, 1) < 0;
    // With config first the order is first, second, other at 0, 1, 2; with otherConfig first it is
    // other, first, second. The versions of one configuration stay adjacent either way, and only
    // the block as a whole shifts.
    EXPECT_EQ(versions[configFirst ? 0 : 1], first);
    EXPECT_EQ(versions[configFirst ? 1 : 2], second);
    EXPECT_EQ(versions[configFirst ? 2 : 0], other);
    EXPECT_EQ(list->find(config, second.get()->versionNumber()), second);
    EXPECT_EQ(list->find(otherConfig, VersionNumber("1")), other);
    // The number exists in the list, but only under config. A find that ignored the configuration
    // would return second here; the right answer is a null handle, and the last check shows that
    // nothing is raised for it.
    EXPECT_TRUE(list->find(otherConfig, second.get()->versionNumber()).isNull());
    // The file's versions of one configuration, in the same order.
    const ORB_Sequence<FileVersion> inConfig = file.get()->fileVersions(config);
    ASSERT_EQ(inConfig.length, 2u);
    EXPECT_EQ(inConfig[0], first);
    EXPECT_EQ(inConfig[1], second);
    // A configuration without versions gives an empty sequence and is not an error.
    EXPECT_EQ(file.get()->fileVersions(Config(new ConfigD("Empty"))).length, 0u);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FileVersionListTest, ASecondVersionOfOneConfigurationAndNumberIsRefused) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion first = newVersion(file, config);
    // Built directly rather than through newVersion, which would choose a free number; this one
    // repeats the configuration and number "1" that first already holds.
    const FileVersion twin(new TestVersion(file, FileVersion(), config, VersionNumber("1"), 3));
    FileVersionList_proxy* list = file.get()->fileVersionList().get();
    EXPECT_EQ(list->add(twin), -1);
    // The first number tells the cause and the second, 112147, is common to both refusals of add:
    // a taken key gives 112093, a null version 112173.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112093, 112147}));
    // Without clearing, the numbers of the first refusal would still stand in front of those
    // expected from the second.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list->add(FileVersion()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112147}));
    EXPECT_EQ(list->fileVersions().length, 1u);
}

// The table holds three versions, two of this file and one of another, so a reading that did not
// restrict itself to the owner would return three.
TEST_F(FileVersionListTest, ReadAgainTheListHoldsOnlyItsFilesVersions) {
    const File file = newFile(File_proxy::kExternalText);
    const File otherFile = newFile(File_proxy::kExternalText);
    newVersion(file, config);
    newVersion(file, config);
    newVersion(otherFile, config);
    FileVersionList_proxy* list = file.get()->fileVersionList().get();
    // Dropping the cached members forces the next call to read them from the database; otherwise
    // the test would only see what newVersion had put in the list.
    list->clearCache();
    EXPECT_EQ(list->fileVersions().length, 2u) << raisedText();
    // With the table gone the next reading must fail: the result is an empty sequence with an
    // error raised, which callers can tell from an empty list only by the error. Only the last
    // number is compared, leaving any raised before it open.
    run("DROP TABLE filev3");
    run("COMMIT WORK");
    list->clearCache();
    EXPECT_EQ(list->fileVersions().length, 0u);
    EXPECT_EQ(raisedNumbers().back(), 112159);
}

TEST_F(FileVersionListTest, RemovingAMemberTakesItOutOfTheIndex) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    FileVersionList_proxy* list = file.get()->fileVersionList().get();
    const ControlledObject member(static_cast<ControlledObject_proxy*>(version.get()));
    EXPECT_EQ(list->removeMember(member), 0) << raisedText();
    EXPECT_EQ(list->fileVersions().length, 0u);
    // The same handle is passed again, so the refusal comes from the member no longer being in the
    // index and not from a different object.
    EXPECT_EQ(list->removeMember(member), -1);
    EXPECT_EQ(raisedNumbers().back(), 112156);
}

class FileOperationsTest : public FileVersionTest {};

TEST_F(FileOperationsTest, CreatingAFileMakesAHistoryOnlyForExternalFiles) {
    const struct {
        int fileClass;
        bool history;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {5, false}};
    // Classes 3 and 4 are the ones expected to get a directory under BACKUP, while a version list
    // is expected for each of the six, including class 0. Hence the six rows in both tables at the
    // end.
    for (const auto& c : cases) {
        const File file = newFile(c.fileClass);
        const std::string history = repo() + "/BACKUP/" + FSName(file).chars();
        struct stat info {};
        EXPECT_EQ(::stat(history.c_str(), &info) == 0, c.history) << c.fileClass;
        EXPECT_FALSE(file.get()->fileVersionList().isNull());
    }
    EXPECT_EQ(rows("count(*)", "filevl3"), "6\n");
    EXPECT_EQ(rows("count(*)", "file3"), "6\n");
}

TEST_F(FileOperationsTest, OutsideATransactionTheHistoryIsMadeAtOnce) {
    const File file(new TestFile(fileSystem, item, FileType("text"), 3, static_cast<File::FileClass>(4)));
    const std::string history = repo() + "/BACKUP/" + FSName(file).chars();
    ASSERT_EQ(inTransaction([&] {
                  if (file.get()->create() != 0) return -1;
                  struct stat info {};
                  // Inside the transaction the directory must not exist yet although create has
                  // succeeded; it appears once the transaction has ended, as the stat after it
                  // shows.
                  EXPECT_NE(::stat(history.c_str(), &info), 0);
                  return 0;
              }),
              0)
        << raisedText();
    struct stat info {};
    EXPECT_EQ(::stat(history.c_str(), &info), 0);
    // Another type with the same item keeps this file distinct from the first. Its create runs
    // with no transaction open, so the directory must be there as soon as the call returns.
    const File atOnce(new TestFile(fileSystem, item, FileType("other"), 3, static_cast<File::FileClass>(3)));
    ASSERT_EQ(atOnce.get()->create(), 0) << raisedText();
    EXPECT_EQ(::stat((repo() + "/BACKUP/" + FSName(atOnce).chars()).c_str(), &info), 0);
}

TEST_F(FileOperationsTest, NewVersionsAreNumberedAndTakeTheirScope) {
    const File file = newFile(File_proxy::kExternalText, 3);
    const FileVersion first = newVersion(file, config);
    EXPECT_EQ(first.get()->versionNumber().text(), String("1"));
    EXPECT_EQ(static_cast<int>(first.get()->initialScope()), 3);
    // Asking for the next number makes no version: the table ends with three rows, for first,
    // phaseVersion and derived.
    EXPECT_EQ(file.get()->nextVersionNumber(first, config).text(), String("2"));
    const File phaseFile = newFile(File_proxy::kExternalText, 1);
    const FileVersion phaseVersion = newVersion(phaseFile, config);
    // The base's scope wins over the file's; its number is the base's next one.
    const FileVersion derived = newVersion(file, otherConfig, phaseVersion);
    ASSERT_FALSE(derived.isNull());
    EXPECT_EQ(static_cast<int>(derived.get()->initialScope()), 1);
    EXPECT_EQ(derived.get()->versionNumber().text(), String("2"));
    // One scope per version: 3 from the first file, 1 from the phase file, and 1 for the derived
    // version, although its own file has 3.
    EXPECT_EQ(rows("c_iscope", "filev3"), "3\n1\n1\n");
}

TEST_F(FileOperationsTest, AFileOfClassZeroOrABaseOfAnotherClassGetsNoVersion) {
    const File none = newFile(0);
    EXPECT_TRUE(none.get()->newVersion(config).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112133});
    EXPECT_NE(raisedText().find("?"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    const File text = newFile(File_proxy::kExternalText);
    const File binary = newFile(File_proxy::kExternalBinary);
    const FileVersion base = newVersion(binary, config);
    EXPECT_TRUE(text.get()->newVersion(config, base).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112133});
    // The single row is the binary base, so neither refused call left a version behind.
    EXPECT_EQ(rows("count(*)", "filev3"), "1\n");
}

TEST_F(FileOperationsTest, TheSelectedVersionIsTheOneTheContextsSystemVersionLinks) {
    const File file = newFile(File_proxy::kExternalText);
    const FileVersion version = newVersion(file, config);
    // Before any link exists the answer is null with nothing raised; at the end of the test a
    // failed query also gives null, but with 112160.
    EXPECT_TRUE(file.get()->selectedVersion(context).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
    const OBID systemVersion = linkSystemVersion(version, 1);
    // Only an id is needed, since the two link rows meet in it: context to phase version in
    // cnfphlink3, phase version to system version in phsyslink3, and from there the system
    // version's link leads to the file version.
    const OBID phaseVersion = newId("PhaseVersion");
    run(testsupport::DescribedRow(&PhaseSystemLink_proxy::describeColumns)
            .set("c_id", newId("PhaseSystemLink"))
            .set("c_status", 2)
            .set("c_phasev", phaseVersion)
            .set("c_systemv", systemVersion)
            .insert("phsyslink3"));
    run(testsupport::DescribedRow(&ConfigPhaseLink_proxy::describeColumns)
            .set("c_id", newId("ConfigPhaseLink"))
            .set("c_status", 2)
            .set("c_configv", context.get()->id())
            .set("c_phasev", phaseVersion)
            .insert("cnfphlink3"));
    run("COMMIT WORK");
    EXPECT_EQ(file.get()->selectedVersion(context), version) << raisedText();
    run("DROP TABLE cnfphlink3");
    run("COMMIT WORK");
    EXPECT_TRUE(file.get()->selectedVersion(context).isNull());
    EXPECT_EQ(raisedNumbers().back(), 112160);
}

TEST_F(FileOperationsTest, TheKeysAreTheFilesOwnAttributes) {
    const File file = newFile(File_proxy::kExternalText);
    FileKeyCalls* keys = callsOf<FileKeyCalls>(file);
    ASSERT_NE(keys, nullptr);
    // Addresses are compared, not values: the calls must hand out the file's own key attributes,
    // and a copy with an equal value would fail.
    EXPECT_EQ(&keys->nameKey(), File_proxy::nameKey(file));
    EXPECT_EQ(&keys->typeKey(), File_proxy::typeKey(file));
    EXPECT_EQ(&keys->itemKey(), File_proxy::itemKey(file));
    EXPECT_EQ(keys->nameKey().value(), String("chart"));
}

TEST_F(FileOperationsTest, AFileWithVersionsIsNotDestroyed) {
    const File file = newFile(File_proxy::kExternalText);
    newVersion(file, config);
    // One version is enough to refuse the destruction, and the row in file3 must still be there
    // afterwards.
    EXPECT_EQ(file.get()->destroy(), -1);
    EXPECT_EQ(raisedNumbers().back(), 112140);
    EXPECT_EQ(rows("count(*)", "file3"), "1\n");
}

}  // namespace
}  // namespace file_version_list_proxy_test
}  // namespace fileversiontest
