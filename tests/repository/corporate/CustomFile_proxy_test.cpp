// Custom files: the row layout of "customf", the text that names a file in messages, a dumped
// table restored and read back, creating a file (its history only at the commit), destroying
// it, and numbering its versions with each refusal, over the real database of the custom
// fixture.
#include "CustomFixture.h"
#include "RowLayout.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"
#include "tests/support/SourceSelection.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "tests/support/DescribedRow.h"

#include <gtest/gtest.h>

namespace customtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace custom_file_proxy_test {

using corporatetest::layout;

namespace {

// Needed only for what its initializer does, which is to add the environment for the tests of this
// file.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Order and type numbers are part of the comparison. A dumped row is restored by the same
// description, so a change here also concerns the tables already dumped.
TEST(CustomFileColumns, ItsRowIsTheControlledColumnsThenLevelNameTypeAndVersionList) {
    EXPECT_EQ(layout(&CustomFile_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_level 1", "c_name 5", "c_type 5", "c_versionl 1"}));
    EXPECT_STREQ(CustomFile_proxy::tableBaseName(), "customf");
}

// The name comes first and the type second.
TEST(CustomFileNames, AFileIsNamedByItsNameThenItsType) {
    EXPECT_EQ(CustomFile_proxy::fullName(String("setup"), String("TCL")).text(),
              String("Custom file 'setup' of type 'TCL'"));
}

using CustomFileTest = CustomTest;

TEST_F(CustomFileTest, ADumpedTableRestoresAndReadsBack) {
    // Table 0 is made by hand for the restore, while the files created by the other tests go to
    // "customf3".
    run(testsupport::DescribedRow::createTable("customf0", &CustomFile_proxy::describeColumns));
    // The identifier carries an implementation id other than this run's, as a dump from elsewhere
    // would; the last argument places it in table 0.
    const OBID dumpedFile = OBID::create("CustomFile", 0x00050001u, 0);
    // The level is the fixture's, as the dump of an earlier run names it.
    OBID dumpedLevel = levelProxy_->id();
    // Only this part of the level's identifier is changed. If the restore puts this run's id back,
    // the row points to the fixture's level again.
    dumpedLevel.implemId = 0x00050001u;
    const OBID dumpedList = OBID::create("CustomFileVersionList", 0x00050001u, 0);
    dumpwriter::DumpFile file;
    file.record(testsupport::DescribedRow(&CustomFile_proxy::describeColumns)
                    .set("c_id", dumpedFile)
                    .set("c_level", dumpedLevel)
                    .set("c_name", "logon")
                    .set("c_type", "TCL")
                    .set("c_versionl", dumpedList)
                    .dumpRecord());
    // The restore is given just the directory, so the dump has to lie there under the name of its
    // table.
    ASSERT_TRUE(file.writeTo(dir.file("customf0.tbl")));
    // Ends the transaction left open by the statements above before the restore begins one of its
    // own.
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        // The 0 selects the table, so the restore works on "customf0".
        TableDump<CustomFile_proxy> dump(0);
        restored = dump.restore(String(dir.path().c_str()));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    // Checked after the capture has ended, so that a failure message is not swallowed with the
    // captured output.
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(output, "Restoring table customf0 ...\n");

    // The restore gives every identifier this run's implementation id.
    OBID fileId = dumpedFile;
    fileId.implemId = kRunImplemId;
    OBID listId = dumpedList;
    listId.implemId = kRunImplemId;
    // Made from the identifier alone, so the values checked below have to come from the restored
    // row.
    const CustomFile again(fileId);
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.get()->tableName(), String("customf0"));
    EXPECT_EQ(again.get()->name(), String("logon")) << raisedText();
    EXPECT_EQ(again.get()->type(), String("TCL"));
    // Equal only because the level's foreign implementation id was replaced as well, not just the
    // one of the file.
    EXPECT_EQ(again.get()->customLevel(), customLevel);
    EXPECT_EQ(again.get()->customFileVersionList().get()->id().compare(listId), 0);
}

TEST_F(CustomFileTest, AStoredFileReadsBackFromItsRow) {
    const OBID id = newFile("setup", "TCL").get()->id();
    const OBID listId = CustomFile(id).get()->customFileVersionList().get()->id();
    const CustomFile again(id);
    // Without this the name and type could still be those held since the creation, and the row
    // would not be tested.
    again.get()->unload();
    EXPECT_EQ(again.get()->name(), String("setup")) << raisedText();
    EXPECT_EQ(again.get()->type(), String("TCL"));
    EXPECT_EQ(again.get()->customLevel(), customLevel);
    EXPECT_EQ(again.get()->customFileVersionList().get()->id().compare(listId), 0);
    EXPECT_EQ(again.get()->fullName(), String("Custom file 'setup' of type 'TCL'"));
    EXPECT_EQ(again.get()->securityLevel(), level);
}

TEST_F(CustomFileTest, AFileWithoutLevelIsRefusedWithoutRow) {
    // The empty level handle is accepted when the object is made; the refusal comes only when it
    // is stored.
    const CustomFile orphan(new CustomFile_proxy(CustomLevel(), String("setup"), String("TCL")));
    EXPECT_EQ(inTransaction([&] { return orphan.get()->create(); }), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112133 203"}) << raisedText();
    EXPECT_NE(raisedText().find("Custom file 'setup' of type 'TCL'"), std::string::npos) << raisedText();
    EXPECT_EQ(count("customf3"), "0\n");
    // No row for a version list may remain either, since a stored file has one of its own.
    EXPECT_EQ(count("customfvl3"), "0\n");
}

TEST_F(CustomFileTest, TheHistoryIsMadeOnlyWhenTheTransactionCommits) {
    CustomFile made;
    std::set<std::string> before;
    EXPECT_EQ(inTransaction([&] {
                  made = customLevel.get()->createCustomFile(String("setup"), String("TCL"));
                  // Listed inside the transaction, after the file was made but before the commit,
                  // so an early history would show up here.
                  before = listing(repo() + "/BACKUP");
                  return made.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    EXPECT_TRUE(before.empty());
    const std::set<std::string> after = listing(repo() + "/BACKUP");
    ASSERT_EQ(after.size(), 1u);
    // Only the beginning of the history's name is compared, namely the file's system name, which
    // has a fixed length; what follows it is left open.
    EXPECT_EQ(after.begin()->substr(0, FSName::kLength), std::string(FSName(made.get()).chars()));
}

TEST_F(CustomFileTest, AFileWithVersionsIsNotDestroyed) {
    const CustomFile made = newFile("setup", "TCL");
    newVersion(made);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(inTransaction([&] { return made.get()->destroy(); }), -1);
    const std::vector<std::string> lines = raisedLines();
    // ASSERT, because the three entries are then read by position.
    ASSERT_EQ(lines.size(), 3u) << raisedText();
    EXPECT_EQ(lines[0].substr(0, 6), "112206");
    EXPECT_EQ(lines[1].substr(0, 6), "112157");
    // The entries run from the cause to the outermost failure. This last one is compared whole,
    // the two before it by their six-digit number only.
    EXPECT_EQ(lines[2], "112140 224");
    EXPECT_NE(raisedText().find("Custom file 'setup' of type 'TCL' could not"), std::string::npos) << raisedText();
    EXPECT_EQ(count("customf3"), "1\n");
}

TEST_F(CustomFileTest, AFileWithoutVersionsIsDestroyedAndLeavesTheLevelsList) {
    const CustomFile made = newFile("setup", "TCL");
    EXPECT_EQ(inTransaction([&] { return made.get()->destroy(); }), 0) << raisedText();
    EXPECT_EQ(count("customf3"), "0\n");
    // The row of the file's version list goes together with the file.
    EXPECT_EQ(count("customfvl3"), "0\n");
    // The level's own list has to forget the file as well, not just the table: it is found neither
    // by name and type nor in the sequence.
    EXPECT_TRUE(customLevel.get()->findCustomFile(String("setup"), String("TCL")).isNull());
    EXPECT_EQ(customLevel.get()->customFiles().length, 0);
}

TEST_F(CustomFileTest, VersionsAreNumberedAfterTheirBase) {
    const CustomFile made = newFile("setup", "TCL");
    const CustomFileVersion first = newVersion(made);
    const CustomFileVersion second = newVersion(made, first);
    // Has the same base as the second version, so the two compete for the number that follows "1".
    const CustomFileVersion third = newVersion(made, first);
    EXPECT_EQ(first.get()->versionNumber().text(), String("1"));
    EXPECT_EQ(second.get()->versionNumber().text(), String("2"));
    // "2" is taken: the next one after "1" branches.
    EXPECT_EQ(third.get()->versionNumber().text(), String("1.1"));
    EXPECT_EQ(second.get()->baseCustomFileVersion(), first);
    EXPECT_TRUE(first.get()->baseCustomFileVersion().isNull());
    const ORB_Sequence<CustomFileVersion> versions = made.get()->customFileVersions();
    ASSERT_EQ(versions.length, 3);
    EXPECT_EQ(versions[0], first);
    // Each stored row gives its number and its file, separated by a bar, and the rows appear in
    // the order of creation: 1, 2, 1.1.
    EXPECT_EQ(rows("c_versionnr, c_object", "customfv3"),
              "1|" + idText(made.get()->id()) + "\n2|" + idText(made.get()->id()) + "\n1.1|" +
                  idText(made.get()->id()) + "\n");
}

TEST_F(CustomFileTest, NoFreeNumberAfterTheBaseMakesNoVersion) {
    const CustomFile made = newFile("setup", "TCL");
    // A base of the longest number has no number after it.
    CustomFileVersion base;
    // The base is built and added by hand, because the usual way of making a version chooses the
    // number itself and would start at "1".
    ASSERT_EQ(inTransaction([&] {
                  base = CustomFileVersion(
                      new CustomFileVersion_proxy(made, CustomFileVersion(), VersionNumber("12345678901234567890")));
                  if (base.get()->create() != 0) return -1;
                  return made.get()->customFileVersionList().get()->add(base);
              }),
              0)
        << raisedText();
    // Noted after the base was stored, so an equal count later means that the refused version left
    // no row.
    const std::string stored = count("customfv3");
    EXPECT_EQ(inTransaction([&] { return made.get()->createCustomFileVersion(base).isNull() ? -1 : 0; }), -1);
    // The failed search for a number is raised first, and the failure to make the version follows
    // it.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112144 295", "112133 296"})) << raisedText();
    EXPECT_NE(raisedText().find("?"), std::string::npos) << raisedText();
    EXPECT_EQ(count("customfv3"), stored);
    EXPECT_EQ(made.get()->customFileVersions().length, 1);
}

TEST_F(CustomFileTest, UnreadableVersionsMakeNoVersion) {
    const CustomFile made = newFile("setup", "TCL");
    // Only the list loses the right 0x08; the file itself remains readable.
    prohibit(made.get()->customFileVersionList().get(), 0x08);
    // The unreadable list looks like an empty one, and in an empty list the first version gets the
    // number "1". The creation must therefore notice the refusal and not go by the length alone.
    EXPECT_TRUE(made.get()->customFileVersions().length == 0);
    // Drops whatever the read above raised, so the checks below see only what the creation raises.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(inTransaction([&] { return made.get()->createCustomFileVersion().isNull() ? -1 : 0; }), -1);
    // Makes sure that there is an entry before the last one is read.
    ASSERT_FALSE(raisedLines().empty());
    EXPECT_EQ(raisedLines().back(), "112133 286") << raisedText();
    EXPECT_EQ(count("customfv3"), "0\n");
}

}  // namespace
}  // namespace custom_file_proxy_test
}  // namespace customtest
