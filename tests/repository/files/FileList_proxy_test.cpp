// File lists: the column list and a dumped table restored by the table engine, finding a file
// by its name without white space and cut to 80 characters and by its item, each with the
// exact type, the order of the files, loading the files of the system (a duplicate key pair
// left out, the load still succeeding), the read right, adding and removing members with each
// refusal, over the real database of the file version fixture.
#include "tests/repository/files/FileVersionFixture.h"
#include "tests/repository/corporate/RowLayout.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/files/FileList_proxy.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fileversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace file_list_proxy_test {
namespace {

TEST(FileListColumns, ItsRowIsTheControlledListColumns) {
    // The vectors are compared element by element, so the order of the columns counts as much as
    // their names.
    EXPECT_EQ(corporatetest::layout(&FileList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    // The base name carries no number. The table used by the tests below is this name followed by
    // 3, as in "filel3".
    EXPECT_STREQ(FileList_proxy::tableBaseName(), "filel");
}

// Fixture with one created, empty file list that belongs to the fixture's file system. Tests call
// it through listProxy, while list is the handle to the same object.
class FileListTest : public FileVersionTest {
protected:
    // The base class comes first because it supplies the file system and the database. The table
    // and the class record must be there before the list is created. Whatever was raised on the
    // way is cleared last, since many tests compare the complete list of raised numbers.
    void SetUp() override {
        FileVersionTest::SetUp();
        run(testsupport::DescribedRow::createTable("filel3", &FileList_proxy::describeColumns));
        records.push_back(makeRecord("FileList", kAllActions));
        run("COMMIT WORK");
        listProxy = new FileList_proxy(ControlledObject(static_cast<ControlledObject_proxy*>(fileSystem.get())));
        list = FileList(listProxy);
        ASSERT_EQ(inTransaction([&] { return listProxy->create(); }), 0) << raisedText();
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // The handle made last in SetUp is let go first, before the base class takes down what it
        // was built on.
        list = FileList();
        FileVersionTest::TearDown();
    }

    // Each call takes a new identifier, so two items can bear the same name. The test of
    // duplicates depends on this.
    Item newItem(const std::string& name) {
        return Item(new Item_proxy(newId("Item"), project, Item(), String(name.c_str()), ItemType("class")));
    }

    // A new file of the item and type, created and added to the list in one transaction; the
    // result of the add.
    int addFile(const Item& of, const char* type, File& made) {
        // The handle is set before anything can fail, so the caller has the file even when the
        // result is -1. If creating it fails, adding is not tried.
        made = File(new TestFile(fileSystem, of, FileType(type), 3, static_cast<File::FileClass>(3)));
        return inTransaction([&] { return made.get()->create() != 0 ? -1 : listProxy->add(made); });
    }

    File added(const std::string& name, const char* type) {
        File made;
        EXPECT_EQ(addFile(newItem(name), type, made), 0) << raisedText();
        return made;
    }

    static std::vector<std::string> names(const ORB_Sequence<File>& files) {
        std::vector<std::string> found;
        for (int32_t i = 0; i < files.length; ++i) {
            // Gives "name type" for each file and keeps the list's order, so that comparing the
            // vectors checks the sorting too.
            found.push_back(std::string(files[i].get()->qualifiedName('/').chars()) + " " +
                            files[i].get()->type().chars());
        }
        return found;
    }

    FileList_proxy* listProxy = nullptr;
    FileList list;
};

TEST_F(FileListTest, ANameIsFoundWithoutItsWhiteSpaceAndCutTo80Characters) {
    const File ab = added("ab", "text");
    const std::string long80(80, 'n');
    const File longFile = added(long80, "text");
    // The blank inside the name goes as well as those around it, so " a b " becomes "ab".
    EXPECT_EQ(listProxy->find(String(" a b "), FileType("text")), ab);
    // The name sought is 80 times n and 20 times x. Cut to 80 characters it equals the stored
    // name.
    EXPECT_EQ(listProxy->find(String((long80 + std::string(20, 'x')).c_str()), FileType("text")), longFile);
    // The type is compared as it is given.
    EXPECT_TRUE(listProxy->find(String("ab"), FileType(" text")).isNull());
    // Finding nothing is no error: the miss above gave a null handle and raised no number.
    EXPECT_TRUE(raisedNumbers().empty()) << raisedText();
}

TEST_F(FileListTest, OneNameTakesTwoTypesButNotTheSameTypeTwice) {
    const Item chart = newItem("chart");
    File text;
    File binary;
    ASSERT_EQ(addFile(chart, "text", text), 0) << raisedText();
    ASSERT_EQ(addFile(chart, "binary", binary), 0) << raisedText();
    EXPECT_EQ(listProxy->find(chart, FileType("text")), text);
    EXPECT_EQ(listProxy->find(chart, FileType("binary")), binary);
    EXPECT_EQ(listProxy->find(String("chart"), FileType("binary")), binary);
    File again;
    // This is another item with an identifier of its own, but the name and type are taken, and
    // these decide. The duplicate raises 112093 and the failed add 112147 after it.
    EXPECT_EQ(addFile(newItem("chart"), "text", again), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112093, 112147})) << raisedText();
    // The refused file is not listed. "binary" comes before "text" although it was added later.
    EXPECT_EQ(names(listProxy->files()), (std::vector<std::string>{"chart binary", "chart text"}));
}

TEST_F(FileListTest, FilesAreListedByNameThenType) {
    // Added in neither order: the sorted list puts alpha before beta, and among the two alphas
    // text before zeta.
    added("beta", "text");
    added("alpha", "zeta");
    added("alpha", "text");
    EXPECT_EQ(names(listProxy->files()), (std::vector<std::string>{"alpha text", "alpha zeta", "beta text"}));
    EXPECT_EQ(listProxy->members().length, 3);
}

TEST_F(FileListTest, TheListReadsTheFilesOfItsSystemAndSkipsADuplicate) {
    const File first = added("chart", "text");
    const std::string id = text(handleId(first));
    // The copied row differs from the first file in its identifier alone, so it repeats the name
    // and type within the same system.
    run("INSERT INTO file3 SELECT '" + text(newId("File")) +
        "', c_hasacl, c_system, c_item, c_type, c_class, c_versionl, c_iscope FROM file3 WHERE c_id = '" + id + "'");
    // This row belongs to another system. Its type is 'other', so it could not be taken for a
    // duplicate: if the load read it by mistake, the list would have two files.
    run("INSERT INTO file3 SELECT '" + text(newId("File")) + "', c_hasacl, '" + text(newId("System")) +
        "', c_item, 'other', c_class, c_versionl, c_iscope FROM file3 WHERE c_id = '" + id + "'");
    run("COMMIT WORK");
    // Without unloading, the list would still have the member that was added, and the test would
    // not show what is read from the table.
    listProxy->unload();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(listProxy->loadMembers(), 0);
    const std::vector<int> numbers = raisedNumbers();
    // The next line compares a count with the size, which an empty list would pass with 0 equal to
    // 0.
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 112093), static_cast<long>(numbers.size())) << raisedText();
    ASSERT_EQ(listProxy->files().length, 1);
    EXPECT_EQ(listProxy->files()[0], first);
}

TEST_F(FileListTest, AFailedLoadLeavesNoMemberBehind) {
    added("chart", "text");
    run("DROP TABLE file3");
    run("COMMIT WORK");
    // The list held a file before the table was dropped. That member must go too, so a failed load
    // does not leave the former contents standing.
    EXPECT_EQ(listProxy->loadMembers(), -1);
    // Only the last number is fixed; those raised before it come from the failed read beneath.
    EXPECT_EQ(raisedNumbers().back(), 112159) << raisedText();
    EXPECT_NE(raisedText().find("The files of"), std::string::npos) << raisedText();
    EXPECT_EQ(listProxy->files().length, 0);
}

TEST_F(FileListTest, ReadingNeedsTheReadRight) {
    const File chart = added("chart", "text");
    const Item chartItem = chart.get()->item();
    // The client holds no role at the system's level any more.
    client.clear();
    ExceptionHandler::instance().clear();
    // A refused read looks like a miss or an empty list. A caller who must tell them apart has to
    // look at what was raised.
    EXPECT_TRUE(listProxy->find(String("chart"), FileType("text")).isNull());
    EXPECT_TRUE(listProxy->find(chartItem, FileType("text")).isNull());
    EXPECT_EQ(listProxy->files().length, 0);
    EXPECT_EQ(listProxy->members().length, 0);
}

TEST_F(FileListTest, AReadRefusedByTheListsRightsLeavesTheRefusalAlone) {
    const File chart = added("chart", "text");
    const Item chartItem = chart.get()->item();
    // The list's own right of the client's role prohibits reading (action 8).
    run("UPDATE roleright3 SET c_prohibited = 8 WHERE c_object = '" + text(handleId(list)) + "'");
    run("COMMIT WORK");
    // The right was changed directly in the table, so the list is unloaded to have the next read
    // start afresh.
    listProxy->unload();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(listProxy->find(String("chart"), FileType("text")).isNull());
    const std::vector<int> refusal = raisedNumbers();
    // The refusal stands alone, without the 112159 of a failed load after it. It then serves as
    // the pattern for the two other reads, with the raised numbers cleared between them so that
    // each is seen by itself.
    ASSERT_EQ(refusal, std::vector<int>{112105}) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(listProxy->find(chartItem, FileType("text")).isNull());
    EXPECT_EQ(raisedNumbers(), refusal) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(listProxy->files().length, 0);
    EXPECT_EQ(raisedNumbers(), refusal) << raisedText();
}

TEST_F(FileListTest, AMemberIsRemovedAsAControlledObjectAndOtherClassesAreRefused) {
    const File chart = added("chart", "text");
    added("other", "text");
    // The file system is a controlled object, so the call compiles, but it is not a file. The
    // refusal leaves both members in place.
    EXPECT_EQ(listProxy->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(fileSystem.get()))), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112156}) << raisedText();
    EXPECT_EQ(names(listProxy->files()), (std::vector<std::string>{"chart text", "other text"}));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(listProxy->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(chart.get()))), 0)
        << raisedText();
    EXPECT_EQ(names(listProxy->files()), std::vector<std::string>{"other text"});
    // Removing a file that is no longer a member ends with the same number as an object of the
    // wrong class.
    EXPECT_EQ(listProxy->remove(chart), -1);
    EXPECT_EQ(raisedNumbers().back(), 112156) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(listProxy->add(File()), -1);
    // The null handle raises its own number first; 112147 closes a failed add here just as it does
    // for a duplicate.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112147})) << raisedText();
}

TEST_F(FileListTest, TheListIsNamedAfterItsSystemAndClearingEmptiesIt) {
    added("chart", "text");
    EXPECT_EQ(listProxy->system(), fileSystem);
    EXPECT_EQ(listProxy->project(), project);
    EXPECT_EQ(std::string(listProxy->tableName().chars()), "filel3");
    // Searching backwards from position 0 can match at the very start alone, so this tests the
    // prefix.
    EXPECT_EQ(std::string(listProxy->fullName().chars()).rfind("The files of ", 0), 0u);
    // Cleared, the list reads its members afresh: a file whose row is gone is not held.
    run("DELETE FROM file3");
    run("COMMIT WORK");
    listProxy->clearCache();
    listProxy->unload();
    EXPECT_EQ(listProxy->files().length, 0) << raisedText();
}

TEST_F(FileListTest, ADumpedTableRestoresAndReadsBackThroughFromRow) {
    // SetUp created a row for the fixture's list. With it gone, the restored row is the single
    // one, and the select below needs no condition.
    run("DELETE FROM filel3");
    const OBID dumped = newId("FileList");
    dumpwriter::DumpFile dump;
    // The column c_hasacl is left unset on purpose; it shows up as 0 after the restore.
    dump.record(testsupport::DescribedRow(&FileList_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_owner", handleId(fileSystem))
                    .set("c_hasncacl", 1)
                    .dumpRecord());
    ASSERT_TRUE(dump.writeTo(dir.file("filel3.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        // The inner block ends this transaction object before the table is read again.
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<FileList_proxy> restorer(static_cast<int>(kTableId));
        restored = restorer.restore(String(dir.path().c_str()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table filel3 ...\n");
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(rows("c_hasacl, c_hasncacl", "filel3"), "0|1\n");
    DatabaseObject row;
    // The row must have its columns described before selectRow takes it, for they say what is
    // fetched. After execute it holds the values that fromRow builds the list from.
    FileList_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from("filel3");
    ASSERT_EQ(db.execute(query), 0) << raisedText();
    const FileList read = FileList_proxy::fromRow(row);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.get()->id().compare(dumped), 0);
    // The system is found again from the identifier in c_owner, the one value in the dump that
    // links the list to it.
    EXPECT_EQ(read.get()->system(), fileSystem);
    EXPECT_EQ(read.get()->tableName(), String("filel3"));
}

}  // namespace
}  // namespace file_list_proxy_test
}  // namespace fileversiontest
