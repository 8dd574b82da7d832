// System file links: the columns of their table, a new link in its project's table taking
// its file from its file version, a dumped table restored and read back, a row read only into
// a link not yet fetched or stale, the keys of the file link list, moving a link to another
// file, and a nil mandatory reference.
#include "SystemContentFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "support/DumpWriter.h"
#include "templates/AutoIndex.h"
#include "tests/support/DescribedRow.h"

namespace systemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_file_link_proxy_test {
namespace {

// Drives file links both through their proxy and through their table, and compares the two. A link
// comes either from storedLink(), which builds and creates it and so leaves a present object, or
// from insertLinkRow(), which leaves only a row that a link made from the identifier must still
// fetch. A test then calls the proxy and holds the text of linkRows() against that of linkRow().
// The fixture's documentVersion is shared by the links of a test, and its double counts the link
// changes reported to it. Statements sent are read from the trace, starting at a size noted just
// before the call.
class SystemFileLinkTest : public SystemContentTest {
protected:
    // A new link of the document version holding version, created.
    SystemFileLink storedLink(const FileVersion& version, int status = LinkObject_proxy::kFixedLink) {
        // The cast checks no range, so the number a test passes is the number that lands in
        // c_status. The default kFixedLink is stored as 1, which is the 1 the changeFile tests
        // expect in linkRow().
        const SystemFileLink made(
            new SystemFileLink_proxy(documentVersion, version, static_cast<LinkObject::LinkStatus>(status)));
        // EXPECT and not ASSERT: the fatal assertions of the test library return without a value
        // and do not compile in a function that returns a handle.
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        return made;
    }

    // A "sysfilink3" row written directly, and its identifier.
    OBID insertLinkRow(const OBID& systemVersion, const OBID& referred, const OBID& version, int status = 1) {
        // The row goes past the proxy, so no object holds its values, and OBID::nil() can be
        // stored for any of the three references. The nil test at the end relies on that.
        const OBID id = newId("SystemFileLink");
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_hasacl", 0);
        row.add("c_status", status);
        row.add("c_systemv", systemVersion);
        row.add("c_file", referred);
        row.add("c_filev", version);
        insert("sysfilink3", row);
        return id;
    }

    // "status|system version|file|file version" per stored link row.
    std::string linkRows() { return rows("c_status, c_systemv, c_file, c_filev", "sysfilink3"); }
    // The text ends in a newline like a row from rows(), so the expected text of two rows is
    // simply linkRow(...) + linkRow(...), and that of an empty table is "".
    std::string linkRow(int status, const SystemVersion& systemVersion, const File& referred,
                        const FileVersion& version) {
        return std::to_string(status) + "|" + idText(systemVersion) + "|" + idText(referred) + "|" + idText(version) +
               "\n";
    }
};

TEST(SystemFileLinkColumns, TheLinkObjectColumnsThenTheSystemVersionTheFileAndTheFileVersion) {
    // The comparison is by position, so a column moved to another place fails as surely as one
    // missing. The identifier columns carry 1, c_hasacl and c_status carry 11.
    EXPECT_EQ(layout(&SystemFileLink_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_status 11", "c_systemv 1", "c_file 1",
                                        "c_filev 1"}));
    EXPECT_STREQ(SystemFileLink_proxy::tableBaseName(), "sysfilink");
}

TEST_F(SystemFileLinkTest, ANewLinkTakesItsFileFromItsVersionAndLivesInItsProjectsTable) {
    // Status 2 differs from the default of storedLink(), so the 2 found in the row can only come
    // from the argument.
    const SystemFileLink made(
        new SystemFileLink_proxy(documentVersion, secondVersion, static_cast<LinkObject::LinkStatus>(2)));
    SystemFileLink_proxy* link = made.get();
    EXPECT_STREQ(link->id().className.chars(), "SystemFileLink");
    EXPECT_EQ(link->id().extra, kTableId);
    EXPECT_EQ(link->tableName(), String("sysfilink3"));
    // No file was passed: the constructor got only the two versions, and the file is the one
    // secondVersion belongs to. It is known before anything is stored.
    EXPECT_EQ(link->file(), file);
    EXPECT_EQ(link->fileVersion(), secondVersion);
    // Building the object writes no row; create() does.
    EXPECT_EQ(linkRows(), "");
    ASSERT_EQ(link->create(), 0) << raisedText();
    EXPECT_EQ(linkRows(), linkRow(2, documentVersion, file, secondVersion));
    EXPECT_EQ(link->systemVersion(), documentVersion);
    // The row has no column for these. Its only ways out are the system version, the file and the
    // file version, so system, project, corporate and level have to be reached through them.
    EXPECT_EQ(link->system(), system);
    EXPECT_EQ(link->project(), project);
    EXPECT_EQ(link->corporate(), corp);
    EXPECT_EQ(link->securityLevel(), level);
    EXPECT_EQ(link->tableOwner()->tableId(), static_cast<int>(kTableId));
    // The link answers its two ends as plain versions. Casting the fixture's pointers to the same
    // base makes the addresses comparable, and equal addresses mean the very same object and not a
    // copy.
    EXPECT_EQ(link->ownerVersion().get(), static_cast<Version_proxy*>(documentVersion.get()));
    EXPECT_EQ(link->linkedVersion().get(), static_cast<Version_proxy*>(secondVersion.get()));
    EXPECT_EQ(link->fullName(), String("Link of System version to a 2"));
    // The static form needs no link, only the two ends, and must not drift from the name a link
    // gives itself.
    EXPECT_EQ(SystemFileLink_proxy::fullName(documentVersion, secondVersion).text(), link->fullName());
}

TEST_F(SystemFileLinkTest, ADumpedTableRestoresUnchangedAndReadsBackThroughFromRow) {
    OBID dumped[] = {newId("SystemFileLink"), newId("SystemFileLink")};
    // The two arrays run in parallel: files[i] is the file that versions[i] belongs to.
    const FileVersion versions[] = {firstVersion, otherVersion};
    const File files[] = {file, other};
    dumpwriter::DumpFile dump;
    // The records differ in each column but c_systemv: c_hasacl is 0 then 1, c_status 1 then 2. A
    // value that slipped from one record to the other would show.
    for (int i = 0; i < 2; ++i) {
        dump.record(testsupport::DescribedRow(&SystemFileLink_proxy::describeColumns)
                        .set("c_id", dumped[i])
                        .set("c_hasacl", i)
                        .set("c_status", i + 1)
                        .set("c_systemv", documentVersion.get()->id())
                        .set("c_file", files[i].get()->id())
                        .set("c_filev", versions[i].get()->id())
                        .dumpRecord());
    }
    // restore() below is given only the directory and the table id, so the file has to bear the
    // table's name.
    ASSERT_TRUE(dump.writeTo(dir.file("sysfilink3.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    // Declared outside the block because it is checked after the DbTransaction has ended with it;
    // -1 stands until restore() has answered.
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<SystemFileLink_proxy> restorer(static_cast<int>(kTableId));
        restored = restorer.restore(String(dir.path().c_str()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table sysfilink3 ...\n");
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(linkRows(), linkRow(1, documentVersion, file, firstVersion) + linkRow(2, documentVersion, other, otherVersion));
    EXPECT_EQ(rows("c_hasacl", "sysfilink3"), "0\n1\n");
    // Described but still without values: the select takes its columns from this row, and each
    // fetch fills the same row anew. The links must therefore take their values before the next
    // fetch.
    DatabaseObject row;
    SystemFileLink_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from("sysfilink3");
    std::vector<SystemFileLink> read;
    while (db.fetch(query) == 0) {
        // Reading a row moves its position on. Without the rewind fromRow() would start where the
        // description or the previous link stopped, not at c_id.
        row.rewind();
        read.push_back(SystemFileLink_proxy::fromRow(row));
    }
    ASSERT_EQ(read.size(), 2u) << raisedText();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read[i].get()->id().compare(dumped[i]), 0);
        EXPECT_EQ(read[i].get()->status(), static_cast<LinkObject::LinkStatus>(i + 1));
        EXPECT_EQ(read[i].get()->file(), files[i]);
        EXPECT_EQ(read[i].get()->fileVersion(), versions[i]);
        EXPECT_EQ(read[i].get()->systemVersion(), documentVersion);
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// A present link ignores the row; a stale one takes it.
TEST_F(SystemFileLinkTest, ARowIsReadOnlyIntoALinkNotYetFetchedOrStale) {
    const SystemFileLink made = storedLink(firstVersion);
    // Changed behind the object's back: the link still holds file and firstVersion, the row now
    // says other and otherVersion, so the answer tells which of the two was used.
    run("UPDATE sysfilink3 SET c_file = '" + idText(other) + "', c_filev = '" + idText(otherVersion) + "'");
    run("COMMIT WORK");
    DatabaseObject row;
    SystemFileLink_proxy::describeColumns(row);
    Database& db = theDatabase();
    db.newSelect();
    db.selectRow(row);
    db.from("sysfilink3");
    ASSERT_EQ(db.execute(), 0) << raisedText();
    row.rewind();
    // The handle of the link comes back although nothing was taken from the row; firstVersion on
    // the next line shows that.
    EXPECT_EQ(SystemFileLink_proxy::handleFromRow(made.get(), row), made);
    EXPECT_EQ(made.get()->fileVersion(), firstVersion);
    // Only the state word changes, so the state alone explains why the same row is now taken.
    made.get()->setStateWord(ORB_proxy::kStale);
    row.rewind();
    // fromRow() is given no link, yet the values turn up in made: the row went into the object
    // already in memory for that identifier, not into a second one.
    EXPECT_EQ(SystemFileLink_proxy::fromRow(row), made);
    EXPECT_EQ(made.get()->fileVersion(), otherVersion);
    EXPECT_EQ(made.get()->file(), other);
}

// Forgetting the link suspends the indexes over its keys; the keys keep their values.
TEST_F(SystemFileLinkTest, UnloadingMarksTheEntriesOfBothKeysAndKeepsTheirValues) {
    const SystemFileLink made = storedLink(firstVersion);
    AutoIndex<SystemFileLink, FileVersion> byVersion(&SystemFileLink_proxy::fileVersionKey);
    AutoIndex<SystemFileLink, File> byFile(&SystemFileLink_proxy::fileKey);
    ASSERT_EQ(byVersion.add(made), 0);
    ASSERT_EQ(byFile.add(made), 0);
    made.get()->unload();
    EXPECT_EQ(byVersion.isSuspended(), 1);
    EXPECT_EQ(byFile.isSuspended(), 1);
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kNotFetched);
    // Asked through the key and not through file(), which would fetch the link again and hide a
    // value lost in the unloading.
    EXPECT_EQ(SystemFileLink_proxy::fileKey(made)->value(), file);
    EXPECT_EQ(byVersion.find(firstVersion), made);
    EXPECT_EQ(byFile.find(file), made);
    // A null link has no key to point to and must give a null pointer, not be followed.
    EXPECT_EQ(SystemFileLink_proxy::fileVersionKey(SystemFileLink()), nullptr);
}

// The file key moves at once; the system version learns that a file link changed (its list
// forgets its links); the row is written, also for the file the link holds.
TEST_F(SystemFileLinkTest, ChangingTheFileMovesTheKeyTellsTheSystemVersionAndWritesTheRow) {
    const SystemFileLink link = storedLink(firstVersion);
    AutoIndex<SystemFileLink, File> byFile(&SystemFileLink_proxy::fileKey);
    ASSERT_EQ(byFile.add(link), 0) << raisedText();
    run("COMMIT WORK");

    // Notes how much has been sent so far, so that traceSince() shows only the statements of the
    // call that follows.
    std::size_t before = trace().size();
    // There is no short cut for an unchanged file: the update is sent and the count goes from 0 to
    // 1.
    link.get()->changeFile(file);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_NE(traceSince(before).find("UPDATE sysfilink3"), std::string::npos) << traceSince(before);
    EXPECT_EQ(documentVersionProxy->fileLinkChanges, 1);
    EXPECT_EQ(byFile.find(file), link);

    before = trace().size();
    link.get()->changeFile(other);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_NE(traceSince(before).find("UPDATE sysfilink3"), std::string::npos);
    EXPECT_EQ(documentVersionProxy->fileLinkChanges, 2);
    EXPECT_EQ(byFile.find(other), link);
    // The entry has moved, not been doubled: the old file finds nothing any more.
    EXPECT_TRUE(byFile.find(file).isNull());
    // Only c_file differs from the row as created; c_filev still names firstVersion.
    EXPECT_EQ(linkRows(), linkRow(1, documentVersion, other, firstVersion));
}

// A link read from its row first: the new file is not overwritten by the stored one.
TEST_F(SystemFileLinkTest, ALinkNotYetFetchedIsReadBeforeItsFileChanges) {
    const SystemFileLink link(insertLinkRow(documentVersion.get()->id(), file.get()->id(), firstVersion.get()->id()));
    run("COMMIT WORK");
    // Guards the premise: had making the handle fetched the link, the rest would prove nothing
    // about reading first.
    EXPECT_EQ(link.get()->stateWord(), ORB_proxy::kNotFetched);
    link.get()->changeFile(other);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(link.get()->file(), other);
    // Status and file version were never given to this object, so their right values in the row
    // can only come from reading it before the change.
    EXPECT_EQ(linkRows(), linkRow(1, documentVersion, other, firstVersion));
}

TEST_F(SystemFileLinkTest, ANullFileChangesNothing) {
    const SystemFileLink link = storedLink(firstVersion);
    run("COMMIT WORK");
    const std::size_t before = trace().size();
    link.get()->changeFile(File());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173});
    EXPECT_NE(raised().at(0).text.find("File no longer exists"), std::string::npos) << raisedText();
    // The null file is refused before any statement is sent and before the system version is told.
    EXPECT_EQ(traceSince(before), "");
    EXPECT_EQ(documentVersionProxy->fileLinkChanges, 0);
    EXPECT_EQ(link.get()->file(), file);
}

TEST_F(SystemFileLinkTest, ANilReferenceInAStoredRowEndsTheProcess) {
    // Each case makes one reference nil and keeps the other two good, so the column named in the
    // message can only be the nil one.
    struct Case {
        const char* column;
        OBID systemVersion;
        OBID referred;
        OBID version;
    } cases[] = {
        {"c_systemv", OBID::nil(), file.get()->id(), firstVersion.get()->id()},
        {"c_file", documentVersion.get()->id(), OBID::nil(), firstVersion.get()->id()},
        {"c_filev", documentVersion.get()->id(), file.get()->id(), OBID::nil()},
    };
    for (const Case& c : cases) {
        const SystemFileLink link(insertLinkRow(c.systemVersion, c.referred, c.version));
        // The first accessor reads the whole row, so file() ends the process even when the nil
        // column is c_filev. The statement runs in a child process, which lets the loop go on to
        // the next case. The doubled backslashes reach the pattern as single ones and make the
        // brackets literal.
        EXPECT_DEATH(link.get()->file(), std::string("FATAL \\[110028\\]: .*'") + c.column + "'") << c.column;
    }
}

TEST_F(SystemFileLinkTest, ALinkThatCannotBeLoadedAnswersNullHandles) {
    // The identifier has no row. The handle is not null all the same, since it needs only an
    // identifier; the failure comes with the first use.
    const SystemFileLink gone(newId("SystemFileLink"));
    ASSERT_FALSE(gone.isNull());
    EXPECT_TRUE(gone.get()->file().isNull());
    EXPECT_FALSE(raised().empty());
    EXPECT_TRUE(gone.get()->fileVersion().isNull());
    EXPECT_TRUE(gone.get()->systemVersion().isNull());
    EXPECT_TRUE(gone.get()->system().isNull());
    EXPECT_TRUE(gone.get()->project().isNull());
    EXPECT_TRUE(gone.get()->corporate().isNull());
    EXPECT_EQ(gone.get()->tableOwner(), nullptr);
    // The name is still there although the table's owner is not: it needs the identifier and the
    // base name, not the row.
    EXPECT_EQ(gone.get()->tableName(), String("sysfilink3"));
}

}  // namespace
}  // namespace system_file_link_proxy_test
}  // namespace systemtest
