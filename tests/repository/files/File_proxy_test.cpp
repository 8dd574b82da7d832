// Files: the columns of their table, a new file in its project's table, a dumped table
// restored and read back, a file fetched from its identifier, a nil mandatory reference, the
// file classes, and unloading with its keys kept.
#include "tests/repository/core/PropRefFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/repository/files/TestFile.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/core/HandleAccess.h"
#include "repository/files/FileVersionList_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "support/DumpWriter.h"
#include "repository/files/File_proxy.h"
#include "tests/support/DescribedRow.h"

#include <string>
#include <vector>

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace file_proxy_test {
namespace {

// The table id travels inside the identifier as its extra part. That is how a file can name its
// table, "file3", even when its row cannot be loaded.
OBID newId(const char* className) {
    return OBID::create(className, kRunImplemId, kTableId);
}

// The fixture's system, of its project and corporate.
class FileSystemD : public SystemDouble {
public:
    // ORB_proxy is a virtual base and is therefore initialised here, by the most derived class,
    // and not by SystemDouble.
    FileSystemD(const SecurityLevel& level, const Project& project, const Corporate& corp)
        : ORB_proxy(newId("System"), kPresent), SystemDouble(level), project_(project), corp_(corp) {
        // The system shares its project's table owner, so files made in it go to the project's
        // tables: table id 3 gives "file3".
        tables = project.get()->tableOwner();
    }
    Project project() override { return project_; }
    Corporate corporate() override { return corp_; }

private:
    Project project_;
    Corporate corp_;
};

class FileTest : public PropRefTest {
protected:
    // The base fixture comes first, as it supplies the database, level, project and corporate used
    // here. The factory in force is remembered while the test's own is installed, so that TearDown
    // can put it back.
    void SetUp() override {
        PropRefTest::SetUp();
        programFactory = useTestFiles();
        fileRecord = makeRecord("File", kAllActions);
        run(testsupport::DescribedRow::createTable("file3", &File_proxy::describeColumns));
        fileSystem = System(new FileSystemD(level, project, corp));
        outer = Item(new Item_proxy(newId("Item"), project, Item(), String("outer"), ItemType("package")));
        // Nested in the outer item, so that the qualified names in these tests have two parts, as
        // in "outer/inner".
        inner = Item(new Item_proxy(newId("Item"), project, outer, String("inner"), ItemType("class")));
    }
    void TearDown() override {
        // Assigns from right to left, so the outer handle is emptied first and the inner one then
        // takes the empty value. The objects go before the system, record and factory that they
        // were made with.
        inner = outer = Item();
        fileSystem = System();
        fileRecord = ControlledClass();
        // The factory is held by the process-wide ORB_admin, so without this step later tests in
        // the same program would go on getting this test's file class.
        ORB_admin::instance()->setFactory(File_classInfo, programFactory);
        PropRefTest::TearDown();
    }

    // The class is taken as a plain number so that a test can also pass values outside the known
    // classes, such as 0 and 5.
    File newFile(int fileClass, int scope = 3) {
        return File(new TestFile(fileSystem, inner, FileType("text"), scope, static_cast<File::FileClass>(fileClass)));
    }

    // A "file3" row written directly, and its identifier.
    OBID insertFileRow(const OBID& system, const OBID& item, const OBID& list, int fileClass = 3) {
        // Writing the row without a File object lets a test store what it likes, nil references
        // included. The identifier returned has no object yet, so a handle made from it has to
        // read the row.
        const OBID id = newId("File");
        DatabaseObject row;
        // The columns are added in the order that describeColumns gives them. The fixed scope of 1
        // differs from newFile's default of 3, so an answer of 1 shows that the row was read.
        row.add("c_id", id);
        row.add("c_hasacl", 0);
        row.add("c_system", system);
        row.add("c_item", item);
        row.add("c_type", String("text"));
        row.add("c_class", static_cast<short>(fileClass));
        row.add("c_versionl", list);
        row.add("c_iscope", static_cast<short>(1));
        theDatabase().newInsert();
        theDatabase().insertInto("file3");
        theDatabase().insertRow(row);
        EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
        return id;
    }

    ORB_Factory programFactory = nullptr;
    ControlledClass fileRecord;
    System fileSystem;
    Item outer;
    Item inner;
    // No list is stored under this identifier. It serves as a reference that is not nil, and the
    // tests compare the identifier without asking the list for anything.
    const OBID listId = newId("FileVersionList");
};

TEST(FileColumns, TheControlledObjectColumnsThenSystemItemTypeClassListAndScope) {
    EXPECT_EQ(corporatetest::layout(&File_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_system 1", "c_item 1", "c_type 5", "c_class 10",
                                        "c_versionl 1", "c_iscope 10"}));
    EXPECT_STREQ(File_proxy::tableBaseName(), "file");
    EXPECT_TRUE(RowKinds::find("File").isSet());
}

TEST_F(FileTest, ANewFileLivesInItsProjectsTableAndIsNamedByItsItemsQualifiedName) {
    const File made = newFile(File_proxy::kExternalBinary, 1);
    File_proxy* file = made.get();
    EXPECT_STREQ(file->id().className.chars(), "File");
    EXPECT_EQ(file->id().extra, kTableId);
    EXPECT_EQ(file->tableName(), String("file3"));
    EXPECT_EQ(file->tableOwner()->tableId(), static_cast<int>(kTableId));
    EXPECT_EQ(file->name(), String("inner"));
    EXPECT_EQ(file->qualifiedName(':'), String("outer:inner"));
    // The key joins the item names with '/', whatever separator a caller passes to
    // qualifiedName(), which was ':' just above.
    EXPECT_EQ(File_proxy::nameKey(made)->value(), String("outer/inner"));
    EXPECT_EQ(File_proxy::itemKey(made)->value(), inner);
    EXPECT_EQ(File_proxy::typeKey(made)->value(), String("text"));
    EXPECT_EQ(file->fullName(), String("File 'outer/inner' of type 'text'"));
    EXPECT_EQ(static_cast<int>(file->fileClass()), 4);
    EXPECT_EQ(file->initialScope(), 1);
    EXPECT_EQ(file->system(), fileSystem);
    EXPECT_EQ(file->project(), project);
    EXPECT_EQ(file->corporate(), corp);
    // The file's security level is the project itself. The cast picks the project's
    // SecurityLevel_proxy part, so that the two addresses compared are of the same type.
    EXPECT_EQ(file->securityLevel().get(), static_cast<SecurityLevel_proxy*>(project.get()));
    // A new file has no version list yet. Asking for its versions then gives an empty sequence and
    // raises nothing, as the last check confirms.
    EXPECT_TRUE(file->fileVersionList().isNull());
    EXPECT_EQ(file->fileVersions().length, 0u);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FileTest, AFileWithoutItemHasAnEmptyNameButKeepsItsType) {
    const File made(new TestFile(fileSystem, Item(), FileType("text"), 3, static_cast<File::FileClass>(3)));
    EXPECT_EQ(made.get()->name(), String(""));
    EXPECT_EQ(made.get()->qualifiedName('/'), String(""));
    EXPECT_EQ(made.get()->type(), String("text"));
    EXPECT_EQ(made.get()->fullName(), String("File '' of type 'text'"));
}

TEST_F(FileTest, TheFileClassesTellDiagramsFromExternalFiles) {
    // Each row gives a class and the two expected answers. Classes 1 and 2 are diagrams, 3 and 4
    // external; 0 and 5, on either side of the range, are neither, so the one answer is not simply
    // the opposite of the other.
    struct Case {
        int fileClass;
        int diagram;
        int external;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 1}, {4, 0, 1}, {5, 0, 0}};
    for (const Case& c : cases) {
        const File made = newFile(c.fileClass);
        EXPECT_EQ(made.get()->isDiagram(), c.diagram) << c.fileClass;
        EXPECT_EQ(made.get()->isExternal(), c.external) << c.fileClass;
    }
}

TEST_F(FileTest, ADumpedTableRestoresUnchangedAndReadsBackThroughFromRow) {
    const OBID dumped[] = {newId("File"), newId("File")};
    dumpwriter::DumpFile dump;
    // The two records differ in access mark, item, type, class and scope, so swapped or mixed-up
    // rows would be noticed: the first reads back as "0|text|3|3", the second as "1|matrix|1|1".
    for (int i = 0; i < 2; ++i) {
        dump.record(testsupport::DescribedRow(&File_proxy::describeColumns)
                        .set("c_id", dumped[i])
                        .set("c_hasacl", i)
                        .set("c_system", fileSystem.get()->id())
                        .set("c_item", (i == 0 ? inner : outer).get()->id())
                        .set("c_type", i == 0 ? "text" : "matrix")
                        .set("c_class", i == 0 ? 3 : 1)
                        .set("c_versionl", listId)
                        .set("c_iscope", i == 0 ? 3 : 1)
                        .dumpRecord());
    }
    ASSERT_TRUE(dump.writeTo(dir.file("file3.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<File_proxy> restorer(static_cast<int>(kTableId));
        restored = restorer.restore(String(dir.path().c_str()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table file3 ...\n");
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(rows("c_hasacl, c_type, c_class, c_iscope", "file3"), "0|text|3|3\n1|matrix|1|1\n");
    DatabaseObject row;
    File_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from("file3");
    std::vector<File> read;
    // One row object receives each fetched record in turn, and the rewind sends reading back to
    // its first column before fromRow takes the values. A result other than 0 ends the loop, for
    // an error as for the end, so the count is checked next.
    while (db.fetch(query) == 0) {
        row.rewind();
        read.push_back(File_proxy::fromRow(row));
    }
    ASSERT_EQ(read.size(), 2u) << raisedText();
    EXPECT_EQ(read[0].get()->id().compare(dumped[0]), 0);
    EXPECT_EQ(static_cast<int>(read[0].get()->fileClass()), 3);
    EXPECT_EQ(read[0].get()->system(), fileSystem);
    EXPECT_EQ(File_proxy::nameKey(read[0])->value(), String("outer/inner"));
    EXPECT_EQ(handleId(read[0].get()->fileVersionList()).compare(listId), 0);
    EXPECT_EQ(read[1].get()->isDiagram(), 1);
    EXPECT_EQ(read[1].get()->name(), String("outer"));
    EXPECT_EQ(read[1].get()->initialScope(), 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FileTest, AFileFetchedFromItsIdentifierAnswersItsSystemAndClass) {
    // The handle is made from the identifier alone. Class 4 and scope 1 stand in the row and
    // nowhere in the test's objects, so the answers below have to come from the table.
    const File fetched(insertFileRow(fileSystem.get()->id(), inner.get()->id(), listId, 4));
    ASSERT_FALSE(fetched.isNull());
    EXPECT_EQ(fetched.get()->system(), fileSystem);
    EXPECT_EQ(static_cast<int>(fetched.get()->fileClass()), 4);
    EXPECT_EQ(fetched.get()->type(), String("text"));
    EXPECT_EQ(fetched.get()->item(), inner);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FileTest, AFileThatCannotBeLoadedAnswersEmptyValues) {
    // No row exists for this identifier, and yet the handle is not null: the failure appears at
    // the first question that needs the row. From then on the answers are empty values, with class
    // 0, which is neither diagram nor external.
    const File gone(newId("File"));
    ASSERT_FALSE(gone.isNull());
    EXPECT_TRUE(gone.get()->system().isNull());
    EXPECT_FALSE(raised().empty());
    EXPECT_EQ(static_cast<int>(gone.get()->fileClass()), 0);
    EXPECT_EQ(gone.get()->type(), String(""));
    EXPECT_TRUE(gone.get()->item().isNull());
    EXPECT_TRUE(gone.get()->fileVersionList().isNull());
    EXPECT_EQ(gone.get()->tableName(), String("file3"));
}

TEST_F(FileTest, ANilReferenceInAStoredRowEndsTheProcess) {
    // Each case leaves one reference nil and keeps the other two valid, so the column named in the
    // fatal message can be traced to that one.
    struct Case {
        const char* column;
        OBID system;
        OBID item;
        OBID list;
    } cases[] = {
        {"c_system", OBID::nil(), inner.get()->id(), listId},
        {"c_item", fileSystem.get()->id(), OBID::nil(), listId},
        {"c_versionl", fileSystem.get()->id(), inner.get()->id(), OBID::nil()},
    };
    for (const Case& c : cases) {
        const File file(insertFileRow(c.system, c.item, c.list));
        // The class itself is valid in these rows. Asking for it is enough because it loads the
        // whole row, where the nil reference is met. The statement runs in a child process, so the
        // loop goes on to the next case.
        EXPECT_DEATH(file.get()->fileClass(), std::string("FATAL \\[110028\\]: .*'") + c.column + "'") << c.column;
    }
}

TEST_F(FileTest, UnloadingDropsTheReadValuesKeepsTheKeysAndReadsTheRowAgain) {
    const File fetched(insertFileRow(fileSystem.get()->id(), inner.get()->id(), listId, 3));
    // This question loads the row, so that clearCache() has values to drop. The three keys are
    // checked before fileClass() and system(), which need the row again.
    ASSERT_EQ(fetched.get()->initialScope(), 1);
    fetched.get()->clearCache();
    EXPECT_EQ(File_proxy::nameKey(fetched)->value(), String("outer/inner"));
    EXPECT_EQ(File_proxy::itemKey(fetched)->value(), inner);
    EXPECT_EQ(File_proxy::typeKey(fetched)->value(), String("text"));
    EXPECT_EQ(static_cast<int>(fetched.get()->fileClass()), 3);
    EXPECT_EQ(fetched.get()->system(), fileSystem);
}

}  // namespace
}  // namespace file_proxy_test
}  // namespace coretest
