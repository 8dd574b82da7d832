// File property references: their row, its restore by the table engine and its mandatory
// file, the version referred to in each context, status changes and fixing a version with
// their checks and stores, changing the file, the referred properties and update time, the
// counts and selections of the references to a file or a file version, null arguments, and
// the file kind of the property reference lists, over the real database and the doubles of
// the property reference fixture.
#include "FilePropRefFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "support/DumpWriter.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

#include <functional>

namespace filestest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace file_property_reference_proxy_test {
namespace {

// Initialising a namespace-scope constant is what makes the call: it runs before main, so the
// environment is registered by the time the tests start. The bool itself carries no further
// meaning.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The file kind's column list installed when the program started, before any fixture ran.
void (*startingFileColumns)(DatabaseObject&) = nullptr;
// The fixture's SetUp calls joinPropertyReferenceLists() itself, so a check made inside a test
// could not tell whether the kind was already joined at program start. An environment is set up
// ahead of the first test, and what it finds is kept for the last test of the file to compare.
class KindsAtStart : public ::testing::Environment {
public:
    void SetUp() override { startingFileColumns = PropertyReferenceList_proxy::fileMemberKind().describeColumns; }
};
const bool kKinds = testsupport::addFileEnvironment(__FILE__, new KindsAtStart);

using Status = FilePropertyReference::FilePropRefStatus;
using FilePropertyReferenceTest = FilePropRefTest;

// The column names and types of the row layout, "name type" each.
std::vector<std::string> referenceLayout() {
    // describeColumns fills the empty row with one field per column, so the layout is taken from
    // the class itself and no table is read.
    DatabaseObject row;
    FilePropertyReference_proxy::describeColumns(row);
    std::vector<std::string> columns;
    for (int i = 0; i < row.count(); ++i) {
        columns.push_back(std::string(row.field(i).name()) + " " + std::to_string(row.field(i).type()));
    }
    return columns;
}

// The comparison is of an ordered list: moving a column fails the test just as renaming it or
// changing its type does.
TEST_F(FilePropertyReferenceTest, ItsRowIsThePropertyReferenceColumnsThenStatusFileAndVersion) {
    EXPECT_EQ(referenceLayout(), (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_name 5", "c_type 5",
                                                           "c_systemv 1", "c_status 11", "c_reffile 1",
                                                           "c_reffilev 1"}));
    // The base name carries no number. The number of the project's tables is appended to it, which
    // gives "fipropref3" for the fixture's project and "fipropref5" in the restore test.
    EXPECT_STREQ(FilePropertyReference_proxy::tableBaseName(), "fipropref");
}

TEST_F(FilePropertyReferenceTest, ANewReferenceLivesInItsProjectsTablesFollowingTheFile) {
    const FilePropertyReference ref = storedReference("r");
    FilePropertyReference_proxy* r = ref.get();
    EXPECT_STREQ(r->id().className.chars(), "FilePropertyReference");
    EXPECT_EQ(r->id().extra, kTableId);
    EXPECT_EQ(r->tableName(), String("fipropref3"));
    EXPECT_EQ(r->tableOwner(), project.get()->tableOwner());
    EXPECT_EQ(r->status(), FilePropertyReference::FollowsFile);
    EXPECT_EQ(r->file(), file);
    EXPECT_EQ(r->fullName(), String("File property reference to a in System version"));
    // A new reference stores status 0, which is FollowsFile, and the null handle's identifier as
    // its version. The version is therefore not written down while the reference follows its file;
    // it is worked out anew for each context.
    EXPECT_EQ(rows("c_hasacl, c_name, c_type, c_systemv, c_status, c_reffile, c_reffilev", "fipropref3"),
              "1|r|t|" + idText(systemVersion) + "|0|" + idText(file) + "|" + idText(FileVersion()) + "\n");
}

TEST_F(FilePropertyReferenceTest, AReferenceReadsBackFromItsRow) {
    const FilePropertyReference ref = storedReference("r");
    client.hold(level, role("owner"));
    // Fixing a version first gives the row a status and a version that differ from those of a new
    // reference, so the checks after clearCache() cannot pass on default values.
    ASSERT_EQ(ref.get()->fixate(secondVersion), 0) << raisedText();
    ref.get()->clearCache();
    // clearCache() only marks the reference as not fetched. The status() call on the next line is
    // what loads the row again, so the state word has to be looked at before any getter is called.
    EXPECT_EQ(ref.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(ref.get()->status(), FilePropertyReference::FixedVersion);
    EXPECT_EQ(ref.get()->file(), file);
    // The context "first" selects firstVersion, yet secondVersion is expected: a fixed reference
    // answers from its stored version and does not follow the context's selection.
    EXPECT_EQ(ref.get()->referredFileVersion(first), secondVersion);
    EXPECT_EQ(ref.get()->name(), String("r"));
    EXPECT_EQ(ref.get()->systemVersion(), systemVersion);

    // A reference read from its row by another proxy of the class.
    DatabaseObject row;
    // This row exists in memory only and its fields follow the order of the column layout. Its
    // values ("s", "u", firstVersion) differ from those of the stored reference, so nothing can be
    // answered from the other object by mistake.
    row.add("c_id", OBID::create("FilePropertyReference", kRunImplemId, kTableId));
    row.add("c_hasacl", 0);
    row.add("c_name", "s");
    row.add("c_type", "u");
    row.add("c_systemv", systemVersion.get()->id());
    row.add("c_status", 1);
    row.add("c_reffile", file.get()->id());
    row.add("c_reffilev", firstVersion.get()->id());
    // Adding the fields leaves the row positioned behind them; it is set back to the start before
    // the constructor reads it.
    row.rewind();
    const FilePropertyReference read(new FilePropertyReference_proxy(row, 1));
    EXPECT_EQ(read.get()->status(), FilePropertyReference::FixedVersion);
    EXPECT_EQ(read.get()->referredFileVersion(first), firstVersion);
    EXPECT_EQ(read.get()->type(), String("u"));
}

TEST_F(FilePropertyReferenceTest, ADumpedTableRestoresAndReadsBack) {
    createReferenceTable("fipropref5");
    // The dump holds the identifiers of the other run; the restore gives them this run's
    // implementation id, under which the fixture's objects live.
    const auto otherRun = [](const OBID& id) {
        OBID dumped = id;
        dumped.implemId = 0x00050001u;
        return dumped;
    };
    // The 5 has to agree in four places: the identifier, the created table, the dump file's name
    // and the restorer's argument. It differs from the fixture's own table number, so the restored
    // row lands in a table that holds nothing else.
    const OBID dumped = otherRun(OBID::create("FilePropertyReference", kRunImplemId, 5));
    dumpwriter::DumpFile dump;
    dump.record(testsupport::DescribedRow(&FilePropertyReference_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_name", "from the dump")
                    .set("c_type", "kind")
                    .set("c_systemv", otherRun(systemVersion.get()->id()))
                    .set("c_status", 1)
                    .set("c_reffile", otherRun(file.get()->id()))
                    .set("c_reffilev", otherRun(secondVersion.get()->id()))
                    .dumpRecord());
    ASSERT_TRUE(dump.writeTo(dir.file("fipropref5.tbl")));
    // Ends the transaction the preceding statements ran in, so that the new table is committed
    // before the restore opens a transaction of its own.
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        // The transaction object lives only within this block, so it has ended before the output
        // and the restored row are checked.
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<FilePropertyReference_proxy> restorer(5);
        restored = restorer.restore(String(dir.path().c_str()));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(output, "Restoring table fipropref5 ...\n");

    // The handle is made from the identifier alone, with this run's implementation id in place of
    // the dumped one. The reference is then found only if the restore changed c_id in the same
    // way, and the getters below show the same for the system version, the file and the fixed
    // version.
    OBID id = dumped;
    id.implemId = kRunImplemId;
    const FilePropertyReference ref(id);
    ASSERT_FALSE(ref.isNull());
    EXPECT_EQ(ref.get()->name(), String("from the dump")) << raisedText();
    EXPECT_EQ(ref.get()->tableName(), String("fipropref5"));
    EXPECT_EQ(ref.get()->type(), String("kind"));
    EXPECT_EQ(ref.get()->status(), FilePropertyReference::FixedVersion);
    EXPECT_EQ(ref.get()->systemVersion(), systemVersion);
    EXPECT_EQ(ref.get()->file(), file);
    EXPECT_EQ(ref.get()->referredFileVersion(first), secondVersion);
}

TEST_F(FilePropertyReferenceTest, ANilFileInTheRowEndsTheProcess) {
    const OBID id = OBID::create("FilePropertyReference", kRunImplemId, kTableId);
    // The row is written straight into the table, past the class's own create(), because it has to
    // hold the null handle's identifier in c_reffile.
    run(testsupport::DescribedRow(&FilePropertyReference_proxy::describeColumns)
            .set("c_id", id)
            .set("c_name", "r")
            .set("c_type", "t")
            .set("c_systemv", handleId(systemVersion))
            .set("c_reffile", handleId(File()))
            .set("c_reffilev", handleId(FileVersion()))
            .insert("fipropref3"));
    const FilePropertyReference ref(id);
    // The death check runs the call in a child process, so the test program itself goes on. Making
    // the handle reads nothing; the row is loaded within status(), and the expected message has to
    // name the offending column.
    EXPECT_DEATH(ref.get()->status(), "FATAL \\[110028\\]: .*'c_reffile'");
}

TEST_F(FilePropertyReferenceTest, AReferenceThatCannotBeLoadedAnswersUnknownAndNull) {
    // The identifier is well formed but no row has it, so the load fails. Unlike a row with a nil
    // file, which ends the process, this leaves each getter with an answer the caller can test
    // for.
    const FilePropertyReference gone(OBID::create("FilePropertyReference", kRunImplemId, kTableId));
    EXPECT_EQ(gone.get()->status(), FilePropertyReference::UnknownStatus);
    EXPECT_TRUE(gone.get()->file().isNull());
    EXPECT_TRUE(gone.get()->referredFileVersion(first).isNull());
}

TEST_F(FilePropertyReferenceTest, AFollowingReferenceRefersToWhatEachContextSelects) {
    const FilePropertyReference ref = storedReference();
    EXPECT_EQ(ref.get()->referredFileVersion(first), firstVersion);
    EXPECT_EQ(ref.get()->referredFileVersion(second), secondVersion);
    // The reference is already loaded when the file's selection changes. Its next answer is the
    // new selection, so a following reference must not keep the version it worked out earlier.
    fileProxy->selected[second.get()] = firstVersion;
    EXPECT_EQ(ref.get()->referredFileVersion(second), firstVersion);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FilePropertyReferenceTest, LeavingStatusZeroFixesWhatTheContextSelectsAndStatusZeroDropsIt) {
    const FilePropertyReference ref = storedReference();
    FilePropertyReference_proxy* r = ref.get();
    client.hold(level, role("owner"));
    // The context given here decides which version is fixed: "first" selects firstVersion, so the
    // row becomes status 1 with that version. The next check asks in "second", which selects
    // secondVersion, and still gets firstVersion.
    ASSERT_EQ(r->status(FilePropertyReference::FixedVersion, first), 0) << raisedText();
    EXPECT_EQ(r->status(), FilePropertyReference::FixedVersion);
    EXPECT_EQ(r->referredFileVersion(second), firstVersion);
    EXPECT_EQ(rows("c_status, c_reffilev", "fipropref3"), "1|" + idText(firstVersion) + "\n");

    // Asked again in the other context, nothing changes and nothing is written.
    const std::string before = trace();
    ASSERT_EQ(r->status(FilePropertyReference::FixedVersion, second), 0) << raisedText();
    EXPECT_EQ(r->referredFileVersion(second), firstVersion);
    // The trace keeps growing through the test. Cutting off as many characters as it had before
    // the call leaves just the statements of this call, among which no UPDATE may appear.
    EXPECT_EQ(trace().substr(before.size()).find("UPDATE"), std::string::npos);

    // A change between two other values keeps the stored version.
    ASSERT_EQ(r->status(FilePropertyReference::UnknownStatus, second), 0) << raisedText();
    EXPECT_EQ(r->referredFileVersion(second), firstVersion);

    // Returning to status 0 also clears c_reffilev. The answer in "second" changes from the fixed
    // firstVersion back to secondVersion, which that context selects.
    ASSERT_EQ(r->status(FilePropertyReference::FollowsFile, second), 0) << raisedText();
    EXPECT_EQ(r->referredFileVersion(second), secondVersion);
    EXPECT_EQ(rows("c_status, c_reffilev", "fipropref3"), "0|" + idText(FileVersion()) + "\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FilePropertyReferenceTest, AStatusChangeNeedsTheStatusChangeAndTheModifyRight) {
    // Both rights are needed, so each case prohibits one of them for role "A" and leaves the other
    // alone. Either refusal raises the same single line, which is why the text in "what" is added
    // to the failure output.
    struct Case {
        const char* what;
        std::function<void(const FilePropertyReference&)> refuse;
        std::vector<std::string> lines;
    } cases[] = {
        {"status-change right prohibited",
         [this](const FilePropertyReference& ref) {
             insertRight(Controlled(static_cast<Controlled_proxy*>(ref.get())), "A", 0, 0x200);
         },
         {"112105 492"}},
        {"modify right prohibited",
         [this](const FilePropertyReference& ref) {
             insertRight(Controlled(static_cast<Controlled_proxy*>(ref.get())), "A", 0, 0x10);
         },
         {"112105 492"}},
    };
    for (const Case& c : cases) {
        const FilePropertyReference ref = storedReference();
        c.refuse(ref);
        // The right was inserted after the reference had been created and loaded. Dropping the
        // loaded state makes the refused call start from what is now stored.
        ref.get()->clearCache();
        client.hold(level, role("A"));
        EXPECT_EQ(ref.get()->status(FilePropertyReference::FixedVersion, first), -1) << c.what;
        EXPECT_EQ(raisedLines(), c.lines) << c.what << "\n" << raisedText();
        ExceptionHandler::instance().clear();
        EXPECT_EQ(ref.get()->status(), FilePropertyReference::FollowsFile) << c.what;
        EXPECT_EQ(rows("c_status", "fipropref3"), "0\n") << c.what;
        client.clear();
        // The queries on the table have no condition, so the expected "0\n" holds only while there
        // is one row. Each case therefore removes its reference before the next one stores its
        // own.
        run("DELETE FROM fipropref3");
    }
}

TEST_F(FilePropertyReferenceTest, AFailedStatusStoreIsRolledBackAndTheReferenceReadAgain) {
    const FilePropertyReference ref = storedReference();
    // refuseUpdates() commits after making the trigger, which also commits the reference just
    // stored. The rollback that follows the failed UPDATE then undoes neither the trigger nor the
    // row that the test reads back.
    refuseUpdates();
    client.hold(level, role("owner"));
    EXPECT_EQ(ref.get()->status(FilePropertyReference::FixedVersion, first), -1);
    // Only the last message is compared, the one status() adds itself; what is raised ahead of it
    // for the failed statement is left open.
    EXPECT_EQ(raisedLines().back(), "112164 273") << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(ref.get()->status(), FilePropertyReference::FollowsFile);
    // "second" is asked on purpose. Had the attempted change survived in memory, the reference
    // would be fixed to firstVersion, the selection of "first", and would give that here as well.
    EXPECT_EQ(ref.get()->referredFileVersion(second), secondVersion);
    EXPECT_EQ(rows("c_status, c_reffilev", "fipropref3"), "0|" + idText(FileVersion()) + "\n");
}

TEST_F(FilePropertyReferenceTest, AVersionOfAnotherFileIsNotFixed) {
    const FilePropertyReference ref = storedReference();
    client.hold(level, role("owner"));
    // otherVersion belongs to the file "b" while the reference names "a". The version is rejected
    // before anything is changed, so status, answer and row are those of a new reference without
    // any reading again.
    EXPECT_EQ(ref.get()->fixate(otherVersion), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112204 344"}) << raisedText();
    EXPECT_EQ(ref.get()->status(), FilePropertyReference::FollowsFile);
    EXPECT_EQ(ref.get()->referredFileVersion(first), firstVersion);
    EXPECT_EQ(rows("c_status, c_reffilev", "fipropref3"), "0|" + idText(FileVersion()) + "\n");
}

TEST_F(FilePropertyReferenceTest, FixingAVersionNeedsAChangeableSystemVersion) {
    const FilePropertyReference ref = storedReference();
    // secondVersion is a version of the right file and the owner holds the rights, so the frozen
    // system version is the one ground left for refusing.
    systemVersionProxy->frozen = true;
    client.hold(level, role("owner"));
    EXPECT_EQ(ref.get()->fixate(secondVersion), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112185 275"}) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(ref.get()->status(), FilePropertyReference::FollowsFile);
    EXPECT_EQ(rows("c_status, c_reffilev", "fipropref3"), "0|" + idText(FileVersion()) + "\n");
}

// Each change opens its own level when none is open, so it is committed when it succeeds.
TEST_F(FilePropertyReferenceTest, AChangeOutsideAnyLevelIsStoredAndCommitted) {
    // Each case gives the change, the row it must leave, the status afterwards and the version
    // then referred to in "first". The status case fixes what "second" selects, so "first" gets
    // secondVersion too. After setRefFile the reference follows the file "b", which selects
    // nothing in any context, hence the null version.
    struct Case {
        const char* what;
        std::function<int(FilePropertyReference_proxy*)> change;
        std::function<std::string()> row;
        Status status;
        FileVersion referred;
    } cases[] = {
        {"fixate", [this](FilePropertyReference_proxy* r) { return r->fixate(secondVersion); },
         [this] { return "1|" + idText(file) + "|" + idText(secondVersion); }, FilePropertyReference::FixedVersion,
         secondVersion},
        {"status",
         [this](FilePropertyReference_proxy* r) { return r->status(FilePropertyReference::FixedVersion, second); },
         [this] { return "1|" + idText(file) + "|" + idText(secondVersion); }, FilePropertyReference::FixedVersion,
         secondVersion},
        {"setRefFile", [this](FilePropertyReference_proxy* r) { return r->setRefFile(other); },
         [this] { return "0|" + idText(other) + "|" + idText(FileVersion()); }, FilePropertyReference::FollowsFile,
         FileVersion()},
    };
    for (const Case& c : cases) {
        const FilePropertyReference ref = storedReference();
        // Commits the creation of the reference, so that no transaction is open when the change
        // begins and the change has to open and commit its own.
        run("COMMIT WORK");
        client.hold(level, role("owner"));
        ASSERT_EQ(c.change(ref.get()), 0) << c.what << "\n" << raisedText();
        EXPECT_EQ(ref.get()->status(), c.status) << c.what;
        EXPECT_EQ(ref.get()->referredFileVersion(first), c.referred) << c.what;
        // A second connection sees the row without this one committing anything more.
        const testsupport::ProgramResult seen =
            testsupport::runProgram({"sqlite3", dir.file(std::string(kDatabaseName) + ".db"),
                                     "SELECT c_status, c_reffile, c_reffilev FROM fipropref3"});
        // The error output is joined to the normal output, so a query that fails in the other
        // program shows up in the comparison and is not mistaken for a missing row.
        EXPECT_EQ(seen.output + seen.errors, c.row() + "\n") << c.what;
        client.clear();
        // The deletion is committed as well, because the next case is again read through another
        // connection, which must find one row only.
        run("DELETE FROM fipropref3");
        run("COMMIT WORK");
    }
}

TEST_F(FilePropertyReferenceTest, AFailedStoreOfAFixedVersionIsRolledBackAndTheReferenceReadAgain) {
    const FilePropertyReference ref = storedReference();
    refuseUpdates();
    client.hold(level, role("owner"));
    EXPECT_EQ(ref.get()->fixate(secondVersion), -1);
    EXPECT_EQ(raisedLines().back(), "112124 359") << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(ref.get()->status(), FilePropertyReference::FollowsFile);
    // "first" selects firstVersion, whereas the attempted fixing was to secondVersion. The two
    // differ, so this answer shows that the version was dropped from memory along with the status.
    EXPECT_EQ(ref.get()->referredFileVersion(first), firstVersion);
    EXPECT_EQ(rows("c_status, c_reffilev", "fipropref3"), "0|" + idText(FileVersion()) + "\n");
}

TEST_F(FilePropertyReferenceTest, TheReferredFileChangesWithItsChecks) {
    const FilePropertyReference ref = storedReference();
    client.hold(level, role("owner"));
    ASSERT_EQ(ref.get()->setRefFile(other), 0) << raisedText();
    EXPECT_EQ(ref.get()->file(), other);
    EXPECT_EQ(rows("c_reffile", "fipropref3"), idText(other) + "\n");

    // Freezing comes after the first, successful change, so the row already names "b". The refused
    // change back to "a" must leave it there, which tells a refusal apart from a change that was
    // never stored.
    systemVersionProxy->frozen = true;
    EXPECT_EQ(ref.get()->setRefFile(file), -1);
    // Two lines are expected here, where fixate() raises one for the same frozen system version:
    // setRefFile() adds its own message behind that of the failed check.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112185 275", "112124 402"})) << raisedText();
    EXPECT_EQ(rows("c_reffile", "fipropref3"), idText(other) + "\n");
}

TEST_F(FilePropertyReferenceTest, AFailedStoreOfTheFileIsRolledBackAndTheReferenceReadAgain) {
    const FilePropertyReference ref = storedReference();
    refuseUpdates();
    client.hold(level, role("owner"));
    EXPECT_EQ(ref.get()->setRefFile(other), -1);
    EXPECT_EQ(raisedLines().back(), "112124 402") << raisedText();
    ExceptionHandler::instance().clear();
    // The change to "b" was made in memory before the store failed. Getting "a" back means that
    // the reference was read again from its row, which the rollback left unchanged.
    EXPECT_EQ(ref.get()->file(), file);
    EXPECT_EQ(rows("c_reffile", "fipropref3"), idText(file) + "\n");
}

TEST_F(FilePropertyReferenceTest, TheUpdateTimeIsThatOfTheReferredVersion) {
    const FilePropertyReference ref = storedReference();
    EXPECT_EQ(ref.get()->referredUpdateTime(first), Date(kFirstUpdated));
    EXPECT_EQ(ref.get()->referredUpdateTime(second), Date(kSecondUpdated));
    // No entry is made for this context in the file's selections, so the file answers with a null
    // version. The update time is then 0, and a message names the reference, "r", to tell this
    // apart from a real time.
    const ConfigVersion selectsNothing(new ContextD());
    EXPECT_EQ(ref.get()->referredUpdateTime(selectsNothing), Date(0));
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112269 324"});
    EXPECT_NE(raised().back().text.find(": r refers to no object in this context."), std::string::npos)
        << raisedText();
}

TEST_F(FilePropertyReferenceTest, TheReferredPropertiesAreThoseOfTheReferredVersionThatPass) {
    const FilePropertyReference ref = storedReference();
    // The value "a b" lists the names that may pass. In "first" the version has a and c, of which
    // a passes and c is dropped; b is on the list but that version lacks it. In "second" the
    // version has just b, which passes.
    insertValue(ref.get()->id(), "refProperties", "a b");
    insertValue(firstVersion.get()->id(), "a", "1");
    insertValue(firstVersion.get()->id(), "c", "3");
    insertValue(secondVersion.get()->id(), "b", "2");
    client.hold(level, role("owner"));
    EXPECT_EQ(namesOf(ref.get()->referredProperties(first)), std::vector<std::string>{"a"}) << raisedText();
    EXPECT_EQ(namesOf(ref.get()->referredProperties(second)), std::vector<std::string>{"b"}) << raisedText();
    EXPECT_EQ(ref.get()->referredObject(second).get(), static_cast<PropertyObject_proxy*>(secondVersion.get()));
}

TEST_F(FilePropertyReferenceTest, TheCountsAndSelectionsTellFollowingFromFixedReferences) {
    const FilePropertyReference following = storedReference("following");
    const FilePropertyReference fixed = storedReference("fixed");
    const FilePropertyReference elsewhere = storedReference("elsewhere", other);
    client.hold(level, role("owner"));
    // Fixing moves this reference from one count to the other. Two references name the file "a",
    // yet countFileRefs() gives 1, because it counts those that follow the file. The following one
    // leads to firstVersion in "first" but is not counted for that version, since only a stored
    // version counts.
    ASSERT_EQ(fixed.get()->fixate(firstVersion), 0) << raisedText();
    EXPECT_EQ(FilePropertyReference_proxy::countFileRefs(file), 1);
    EXPECT_EQ(FilePropertyReference_proxy::countVersionRefs(firstVersion), 1);
    EXPECT_EQ(FilePropertyReference_proxy::countVersionRefs(secondVersion), 0);
    EXPECT_EQ(FilePropertyReference_proxy::countFileRefs(other), 1);
    const ORB_Sequence<FilePropertyReference> toFile = FilePropertyReference_proxy::referencesToFile(file);
    ASSERT_EQ(toFile.length, 1);
    EXPECT_EQ(toFile[0], following);
    const ORB_Sequence<FilePropertyReference> toVersion = FilePropertyReference_proxy::referencesToVersion(firstVersion);
    ASSERT_EQ(toVersion.length, 1);
    EXPECT_EQ(toVersion[0], fixed);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FilePropertyReferenceTest, ASelectionReadsReferencesNotYetFetchedFromTheirRows) {
    const FilePropertyReference stored = storedReference("r");
    const OBID id = stored.get()->id();
    // Inserting the row directly leaves it without an object that has been loaded, while the
    // reference stored above is already in memory. The selection thus meets both sorts in one
    // result.
    run(testsupport::DescribedRow(&FilePropertyReference_proxy::describeColumns)
            .set("c_id", OBID::create("FilePropertyReference", kRunImplemId, kTableId))
            .set("c_name", "unread")
            .set("c_type", "t")
            .set("c_systemv", handleId(systemVersion))
            .set("c_reffile", handleId(file))
            .set("c_reffilev", handleId(FileVersion()))
            .insert("fipropref3"));
    const ORB_Sequence<FilePropertyReference> found = FilePropertyReference_proxy::referencesToFile(file);
    ASSERT_EQ(found.length, 2) << raisedText();
    EXPECT_EQ(found[0].get()->id().compare(id), 0);
    // The state is checked before name() is called, since a getter could load the row itself.
    // Being present at this point means that the selection filled the reference from the row it
    // had read.
    EXPECT_EQ(found[1].get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(found[1].get()->name(), String("unread"));
}

TEST_F(FilePropertyReferenceTest, AFailedQueryNamesWhatItLookedFor) {
    // A project whose reference table does not exist.
    const Project elsewhere(new ProjectDouble(9));
    const File lost(new FileD("lost", elsewhere));
    const FileVersion lostVersion(new FileVersionD("lost 1", lost, elsewhere, 0));
    // The counts report a failure as -1. The selections give an empty sequence, the same as when
    // there are no references, so for them the raised message is the only sign that the query
    // failed.
    struct Case {
        const char* what;
        std::function<int()> query;
        int failure;
        const char* line;
        const char* text;
    } cases[] = {
        {"count by file", [&] { return FilePropertyReference_proxy::countFileRefs(lost); }, -1, "112159 423",
         "The number of file property references by file could not be read from the database."},
        {"count by version", [&] { return FilePropertyReference_proxy::countVersionRefs(lostVersion); }, -1,
         "112159 445", "The number of file property references by file version could not be read from the database."},
        {"select by file", [&] { return FilePropertyReference_proxy::referencesToFile(lost).length; }, 0,
         "112159 475", "The file property references by file could not be read from the database."},
        {"select by version", [&] { return FilePropertyReference_proxy::referencesToVersion(lostVersion).length; }, 0,
         "112159 505", "The file property references by file version could not be read from the database."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.query(), c.failure) << c.what;
        // This has to stop the test when nothing was raised, because back() must not be called on
        // an empty list.
        ASSERT_FALSE(raised().empty()) << c.what;
        EXPECT_EQ(raisedLines().back(), c.line) << c.what << "\n" << raisedText();
        EXPECT_NE(raised().back().text.find(std::string(": ") + c.text), std::string::npos)
            << c.what << "\n" << raisedText();
        ExceptionHandler::instance().clear();
    }
}

TEST_F(FilePropertyReferenceTest, ANullArgumentChangesNothing) {
    const FilePropertyReference ref = storedReference();
    FilePropertyReference_proxy* r = ref.get();
    client.hold(level, role("owner"));
    // The first line in each case is the refusal of the null handle, whose text names the missing
    // class. Where a second line follows, it is the called method's own. referredFileVersion()
    // adds none, and its -1 is made by the lambda from the null result, while referredUpdateTime()
    // adds the message for a reference that leads to no object.
    struct Case {
        const char* what;
        std::function<int()> call;
        int failure;
        std::vector<std::string> lines;
        const char* missing;
    } cases[] = {
        {"referredFileVersion", [r] { return r->referredFileVersion(ConfigVersion()).isNull() ? -1 : 0; }, -1,
         {"112173 0"}, "ConfigVersion"},
        {"referredUpdateTime", [r] { return static_cast<int>(r->referredUpdateTime(ConfigVersion()).seconds()); }, 0,
         {"112173 0", "112269 324"}, "ConfigVersion"},
        {"status", [r] { return r->status(FilePropertyReference::FixedVersion, ConfigVersion()); }, -1,
         {"112173 0", "112164 273"}, "ConfigVersion"},
        {"fixate", [r] { return r->fixate(FileVersion()); }, -1, {"112173 0", "112124 359"}, "FileVersion"},
        {"setRefFile", [r] { return r->setRefFile(File()); }, -1, {"112173 0", "112124 402"}, "File"},
        {"countFileRefs", [] { return FilePropertyReference_proxy::countFileRefs(File()); }, -1,
         {"112173 0", "112159 423"}, "File"},
        {"countVersionRefs", [] { return FilePropertyReference_proxy::countVersionRefs(FileVersion()); }, -1,
         {"112173 0", "112159 445"}, "FileVersion"},
        {"referencesToFile", [] { return FilePropertyReference_proxy::referencesToFile(File()).length; }, 0,
         {"112173 0", "112159 475"}, "File"},
        {"referencesToVersion", [] { return FilePropertyReference_proxy::referencesToVersion(FileVersion()).length; },
         0, {"112173 0", "112159 505"}, "FileVersion"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.failure) << c.what;
        EXPECT_EQ(raisedLines(), c.lines) << c.what << "\n" << raisedText();
        EXPECT_EQ(raised().front().text, std::string(c.missing) + " no longer exists in the database.")
            << c.what << "\n" << raisedText();
        // The expected lines are compared as a whole list, so messages left from one case would
        // fail the next.
        ExceptionHandler::instance().clear();
    }
    // Checked once behind all the cases, since none of the refused calls may have touched the
    // reference, either in memory or in its row.
    EXPECT_EQ(r->status(), FilePropertyReference::FollowsFile);
    EXPECT_EQ(r->file(), file);
    EXPECT_EQ(rows("c_status, c_reffile, c_reffilev", "fipropref3"),
              "0|" + idText(file) + "|" + idText(FileVersion()) + "\n");
}

TEST_F(FilePropertyReferenceTest, TheListsReadFileReferencesAsThisClassAndKeepTheirItemKind) {
    // The pointer was taken before the first fixture joined the kind, so equality shows that the
    // program installs this class's columns without help from a test.
    EXPECT_EQ(startingFileColumns, &FilePropertyReference_proxy::describeColumns);
    const FilePropertyReference ref = storedReference("f");
    run(testsupport::DescribedRow(&PropertyReference_proxy::describeColumns)
            .set("c_id", OBID::create("Ref", kRunImplemId, kTableId))
            .set("c_name", "i")
            .set("c_type", "t")
            .set("c_systemv", handleId(systemVersion))
            .insert("itpropref3"));
    const PropertyReferenceList list(new PropertyReferenceList_proxy(systemVersion));
    client.hold(level, role("owner"));
    ASSERT_EQ(list.get()->create(), 0) << raisedText();
    run("COMMIT WORK");
    // Dropping the list's state after the commit makes loadWithMembers() build the members from
    // the rows of both reference tables.
    list.get()->clearCache();
    ASSERT_EQ(list.get()->loadWithMembers(), 0) << raisedText();
    client.hold(level, role("A"));
    const ORB_Sequence<PropertyReference> members = list.get()->propertyReferences();
    ASSERT_EQ(members.length, 2) << raisedText();
    // The member must be the very object made above, not a second one for the same row. The cast
    // gives the address of its base part, which is what the list's handles hold.
    EXPECT_EQ(members[0].get(), static_cast<PropertyReference_proxy*>(ref.get()));
    // The other member still comes out as the item kind the fixture set up, so joining the file
    // kind has not replaced it.
    EXPECT_NE(refOf(members[1]), nullptr);
    EXPECT_EQ(members[1].get()->name(), String("i"));
}

}  // namespace
}  // namespace file_property_reference_proxy_test
}  // namespace filestest
