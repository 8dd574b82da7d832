// Saved-group file links: the row layout and its restore by the table engine, a new link in
// the tables of its saved group version's project, the accessors through the saved group
// version, the name, no rights of its own, reading rows into links, a nil reference in a
// stored row, and forgetting a link, over the real database and neutral doubles.
#include "tests/repository/core/PropRefFixture.h"
#include "tests/repository/core/PropertyFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/version/SavedGroupFileLink_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "support/DumpWriter.h"
#include "tests/support/SourceSelection.h"
#include "tests/repository/NeutralVersion.h"
#include "tests/support/DescribedRow.h"

#include <set>
#include <string>
#include <vector>

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace saved_group_file_link_proxy_test {
namespace {

using namespace coretest;

// The initialiser is wanted for its side effect: it registers the environment during static
// initialisation, before the tests run, and nothing below reads the constant.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The table id of the saved group version's project, and so of "sgrfilink7".
constexpr int kLinkTableId = 7;

// Tests compare this text with what the link table's columns hold, so it has to be the same form
// in which a row stores an identifier.
std::string idText(const OBID& id) {
    return id.asString().chars();
}

// A saved group version of a project and a system, never stored; its table owner is the
// project's.
class SavedGroupVersionD : public SavedGroupVersion_proxy {
public:
    // ORB_proxy is a virtual base, so this most derived constructor has to initialise it itself.
    // The state starts as kPresent because the fixture creates no "svdgrpv7" table from which the
    // object could be loaded.
    SavedGroupVersionD(const Project& project, const System& system)
        : ORB_proxy(OBID::create("SavedGroupVersion", kRunImplemId, kLinkTableId), kPresent),
          project_(project), system_(system) {}
    String fullName() override { return String("Saved group version 1"); }
    String tableName() override { return String("svdgrpv7"); }
    TableOwner* tableOwner() override { return project_->tableOwner(); }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    Project project() override { return project_; }
    System system() override { return system_; }

private:
    Project project_;
    System system_;
};

// A file version named by the test, never stored.
class FileVersionD : public NeutralVersion<FileVersion_proxy> {
public:
    explicit FileVersionD(std::string name)
        : ORB_proxy(OBID::create("FileVersion", kRunImplemId, kLinkTableId), kPresent), name_(std::move(name)) {}
    String fullName() override { return String(name_.c_str()); }
    String tableName() override { return String("filev7"); }
    // No owner is offered here, so a link cannot get its table owner from its file version.
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }

private:
    std::string name_;
};

// Each test starts with an empty "sgrfilink7" and one saved group version with two file versions
// that exist only in memory. The members hold these objects for the length of the test, so that a
// reference read from a row can resolve to the same object and be compared with the member.
class SavedGroupFileLinkTest : public PropertyTest {
protected:
    // The base set-up runs first because creating the table needs its database. The version copies
    // the project and system handles, so both must exist before it is built.
    void SetUp() override {
        PropertyTest::SetUp();
        createLinkTable("sgrfilink7");
        project = Project(new ProjectDouble(kLinkTableId));
        system = System(new SystemDouble(SecurityLevel()));
        version = SavedGroupVersion(new SavedGroupVersionD(project, system));
        first = FileVersion(new FileVersionD("File version a"));
        second = FileVersion(new FileVersionD("File version b"));
    }
    // Handles are dropped in reverse order of creation and before the base tears down. The version
    // holds its own copies of the project and system handles, so clearing those two members alone
    // would not let the objects go.
    void TearDown() override {
        first = second = FileVersion();
        version = SavedGroupVersion();
        system = System();
        project = Project();
        PropertyTest::TearDown();
    }

    // The columns stand in the order in which describeColumns names them. The primary key on c_id
    // makes a second row with the same link identifier fail.
    void createLinkTable(const std::string& table) {
        run("CREATE TABLE " + table + " (c_id VARCHAR(80) PRIMARY KEY, c_svdgrpv VARCHAR(80), c_filev VARCHAR(80))");
    }

    // A new link of the version holding file, its row inserted as the saved group version does.
    SavedGroupFileLink storedLink(const FileVersion& file) {
        // The link is made from the two handles alone and has no row until insertRow, which
        // answers 0 on success. A failed insert marks the test as failed, yet the link is still
        // returned.
        const SavedGroupFileLink link(new SavedGroupFileLink_proxy(version, file));
        EXPECT_EQ(link.get()->insertRow(), 0) << raisedText();
        return link;
    }

    // The rows of table in fetch order, each read into a link.
    std::vector<SavedGroupFileLink> linksOf(const char* table) {
        // One row object serves the whole query: its described columns form the select list, and
        // each fetch refills it. It must therefore be described before selectRow and turned into a
        // link before the next fetch.
        DatabaseObject row;
        SavedGroupFileLink_proxy::describeColumns(row);
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.selectRow(row);
        db.from(table);
        std::vector<SavedGroupFileLink> links;
        while (db.fetch(query) == 0) {
            // Reading moves through the fields in sequence, so the row goes back to its first
            // field, c_id, before each link is read.
            row.rewind();
            links.push_back(SavedGroupFileLink_proxy::fromRow(row));
        }
        // The loop stops on a nonzero fetch, whether the rows ran out or the fetch failed; a
        // negative status marks the failure.
        EXPECT_GE(db.status(), 0) << raisedText();
        return links;
    }

    Project project;
    System system;
    SavedGroupVersion version;
    FileVersion first;
    FileVersion second;
};

TEST_F(SavedGroupFileLinkTest, ItsRowIsTheIdentifierThenTheTwoVersions) {
    DatabaseObject row;
    SavedGroupFileLink_proxy::describeColumns(row);
    std::vector<std::string> columns;
    // Each field becomes its name, a space and its type number, so one comparison covers order,
    // names and types: field 0, with name c_id and type 1, gives "c_id 1".
    for (int i = 0; i < row.count(); ++i) {
        columns.push_back(std::string(row.field(i).name()) + " " + std::to_string(row.field(i).type()));
    }
    EXPECT_EQ(columns, (std::vector<std::string>{"c_id 1", "c_svdgrpv 1", "c_filev 1"}));
    EXPECT_STREQ(SavedGroupFileLink_proxy::tableBaseName(), "sgrfilink");
}

TEST_F(SavedGroupFileLinkTest, ANewLinkLivesInTheTablesOfItsSavedGroupVersionsProject) {
    const SavedGroupFileLink link = storedLink(first);
    SavedGroupFileLink_proxy* l = link.get();
    EXPECT_EQ(l->id().className, String("SavedGroupFileLink"));
    EXPECT_EQ(l->id().extra, static_cast<uint32_t>(kLinkTableId));
    // The base name "sgrfilink" followed by table id 7.
    EXPECT_EQ(l->tableName(), String("sgrfilink7"));
    EXPECT_EQ(l->tableOwner(), project->tableOwner());
    EXPECT_EQ(l->savedGroupVersion(), version);
    EXPECT_EQ(l->fileVersion(), first);
    // The row has no column for a system or a project; both answers come through the saved group
    // version.
    EXPECT_EQ(l->system(), system);
    EXPECT_EQ(l->project(), project);
    EXPECT_EQ(rows("c_id, c_svdgrpv, c_filev", "sgrfilink7"),
              idText(l->id()) + "|" + idText(version.get()->id()) + "|" + idText(first.get()->id()) + "\n");
}

TEST_F(SavedGroupFileLinkTest, ALinkHasNoRightsOfItsOwn) {
    const SavedGroupFileLink link = storedLink(first);
    EXPECT_TRUE(link.get()->corporate().isNull());
    // A result of 0 grants the action. It is granted although the corporate is null, and the empty
    // list below shows that no message was raised on the way.
    EXPECT_EQ(link.get()->checkPermission(RepositoryObject_proxy::kModifyAction), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(SavedGroupFileLinkTest, ALinkIsNamedByItsSavedGroupVersionThenItsFileVersion) {
    EXPECT_EQ(storedLink(first).get()->fullName(), String("Link of Saved group version 1 to File version a"));
    // The static form takes the two handles without a link, and a null handle is written as "?"
    // instead of being followed.
    EXPECT_EQ(SavedGroupFileLink_proxy::fullName(SavedGroupVersion(), second).text(),
              String("Link of ? to File version b"));
}

TEST_F(SavedGroupFileLinkTest, TwoFileVersionsOfOneSavedGroupVersionGiveTwoRows) {
    const SavedGroupFileLink a = storedLink(first);
    const SavedGroupFileLink b = storedLink(second);
    // compare answers 0 for equal identifiers. The two must differ, or the primary key would
    // refuse the second row.
    EXPECT_NE(a.get()->id().compare(b.get()->id()), 0);
    EXPECT_EQ(rows("c_svdgrpv, c_filev", "sgrfilink7"),
              idText(version.get()->id()) + "|" + idText(first.get()->id()) + "\n" + idText(version.get()->id()) + "|" +
                  idText(second.get()->id()) + "\n");
}

TEST_F(SavedGroupFileLinkTest, ADumpedTableRestoresAndReadsBackIntoLinks) {
    // Table id 5 keeps the restored rows apart from the fixture's own table, which has id 7.
    createLinkTable("sgrfilink5");
    // The dump holds the identifiers of the other run; the restore gives them this run's
    // implementation id, under which the fixture's objects live.
    const auto otherRun = [](const OBID& id) {
        // Only the implementation id changes; the rest of the identifier stays, so putting this
        // run's id back yields the original identifier again.
        OBID dumped = id;
        dumped.implemId = 0x00050001u;
        return dumped;
    };
    const OBID firstLink = otherRun(OBID::create("SavedGroupFileLink", kRunImplemId, 5));
    const OBID secondLink = otherRun(OBID::create("SavedGroupFileLink", kRunImplemId, 5));
    dumpwriter::DumpFile dump;
    for (const auto& link : {std::make_pair(firstLink, first), std::make_pair(secondLink, second)}) {
        dump.record(testsupport::DescribedRow(&SavedGroupFileLink_proxy::describeColumns)
                        .set("c_id", link.first)
                        .set("c_svdgrpv", otherRun(version.get()->id()))
                        .set("c_filev", otherRun(link.second.get()->id()))
                        .dumpRecord());
    }
    ASSERT_TRUE(dump.writeTo(dir.file("sgrfilink5.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    // Starts at -1 so that only a restore that really answered 0 passes, and stands outside the
    // block so that it outlives the transaction object.
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        // The id 5 selects both the table "sgrfilink5" and the file "sgrfilink5.tbl" in the given
        // directory.
        TableDump<SavedGroupFileLink_proxy> restorer(5);
        restored = restorer.restore(String(dir.path().c_str()));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(output, "Restoring table sgrfilink5 ...\n");

    const std::vector<SavedGroupFileLink> links = linksOf("sgrfilink5");
    ASSERT_EQ(links.size(), 2u);
    std::set<std::string> ids;
    for (const SavedGroupFileLink& link : links) {
        ASSERT_FALSE(link.isNull());
        // Reading the row is enough to make the link present; no accessor has been called yet.
        EXPECT_EQ(link.get()->stateWord(), ORB_proxy::kPresent);
        // This holds only if the restore replaced 0x00050001 in the reference columns too, since
        // the fixture's version is known under this run's id.
        EXPECT_EQ(link.get()->savedGroupVersion(), version);
        EXPECT_EQ(link.get()->tableName(), String("sgrfilink5"));
        ids.insert(idText(link.get()->id()));
    }
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(links[0].get()->fileVersion(), first);
    EXPECT_EQ(links[1].get()->fileVersion(), second);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(SavedGroupFileLinkTest, AFetchedLinkKeepsWhatItHoldsWhenItsRowIsReadAgain) {
    const SavedGroupFileLink link = storedLink(first);
    // The statement changes the table behind the link's back: the row now names second while the
    // object still holds first.
    run("UPDATE sgrfilink7 SET c_filev = '" + idText(second.get()->id()) + "'");
    const std::vector<SavedGroupFileLink> links = linksOf("sgrfilink7");
    ASSERT_EQ(links.size(), 1u);
    // Compares addresses: reading a row whose identifier belongs to a live link gives that same
    // object, and a present one is not overwritten from the row.
    EXPECT_EQ(links[0].get(), link.get());
    EXPECT_EQ(link.get()->fileVersion(), first);
}

TEST_F(SavedGroupFileLinkTest, AForgottenLinkIsNotFetchedAndReadsItsRowAgain) {
    const SavedGroupFileLink link = storedLink(first);
    link.get()->clearCache();
    EXPECT_EQ(link.get()->stateWord(), ORB_proxy::kNotFetched);
    // What the row holds now, not what the link held before.
    run("UPDATE sgrfilink7 SET c_filev = '" + idText(second.get()->id()) + "'");
    // The first accessor after clearCache loads the row, so the answer is second, and the state is
    // kPresent again afterwards.
    EXPECT_EQ(link.get()->fileVersion(), second);
    EXPECT_EQ(link.get()->savedGroupVersion(), version);
    EXPECT_EQ(link.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(SavedGroupFileLinkTest, ALinkThatCannotBeLoadedAnswersNullHandles) {
    // The identifier is new and has no row. A handle can still be made from it, because loading
    // waits for the first accessor; that load fails, raises a message and leaves the accessors
    // answering null.
    const SavedGroupFileLink gone(OBID::create("SavedGroupFileLink", kRunImplemId, kLinkTableId));
    ASSERT_FALSE(gone.isNull());
    EXPECT_TRUE(gone.get()->fileVersion().isNull());
    EXPECT_TRUE(gone.get()->savedGroupVersion().isNull());
    EXPECT_TRUE(gone.get()->system().isNull());
    EXPECT_TRUE(gone.get()->project().isNull());
    EXPECT_EQ(gone.get()->tableOwner(), nullptr);
    EXPECT_FALSE(raised().empty());
}

TEST_F(SavedGroupFileLinkTest, ANilReferenceInAStoredRowEndsTheProcess) {
    struct Case {
        const char* column;
        bool nilVersion;
    } cases[] = {{"c_svdgrpv", true}, {"c_filev", false}};
    // Each case makes one reference nil and keeps the other valid, so the message can name only
    // the column under test. Both rows stay in the table, hence a new identifier for each.
    for (const Case& c : cases) {
        const OBID id = OBID::create("SavedGroupFileLink", kRunImplemId, kLinkTableId);
        const std::string versionText = c.nilVersion ? idText(OBID::nil()) : idText(version.get()->id());
        const std::string fileText = c.nilVersion ? idText(first.get()->id()) : idText(OBID::nil());
        run(testsupport::DescribedRow(&SavedGroupFileLink_proxy::describeColumns)
                .set("c_id", id)
                .set("c_svdgrpv", versionText)
                .set("c_filev", fileText)
                .insert("sgrfilink7"));
        const SavedGroupFileLink link(id);
        // The death test runs the call in a child process, so the loop survives to the second
        // case. Asking for the file version loads the whole row, which is why a nil c_svdgrpv ends
        // the process here as well.
        EXPECT_DEATH(link.get()->fileVersion(), std::string("FATAL \\[110028\\]: .*'") + c.column + "'") << c.column;
    }
}

}  // namespace
}  // namespace saved_group_file_link_proxy_test
}  // namespace versiontest
