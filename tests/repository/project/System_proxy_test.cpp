// Tests of the systems: the column list and rows, a restored row and its directory, the names
// of systems with and without items, creation and removal with their lists and directory,
// files, groups, the selected version and its memo, and the versions of a configuration.
#include "SystemFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/SystemKeyCalls.h"
#include "repository/files/RowKinds.h"
#include "support/DumpWriter.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/SourceSelection.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/repository/version/TestSystemVersion.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace systemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

using coretest::raisedLines;
using corporatetest::layout;

// True for files and directories alike; each failure of stat, not only a missing path, counts as
// absent.
bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The search resumes one character after the last match, so overlapping matches count: "aa" occurs
// twice in "aaa". The text must not be empty, since an empty one matches at each position.
int occurrences(const std::string& trace, const std::string& text) {
    int found = 0;
    for (std::size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1)) ++found;
    return found;
}

constexpr File::FileClass kPlainFile = static_cast<File::FileClass>(0);

// A new system version that is not stored: its creation and the rights it takes from its list
// succeed without rows.
class NewVersionD : public TestSystemVersion {
public:
    // The configuration and scope are kept in members of this class as well, because the overrides
    // of config and initialScope answer from them.
    NewVersionD(const System& system, const SystemVersion& base, const Config& config, const VersionNumber& number,
                Item::Scope scope)
        : TestSystemVersion(system, base, config, number, scope), config_(config), scope_(scope) {}
    int create() override { return 0; }
    int copyRights(const RightsIndex&) override { return 0; }
    Config config() override { return config_; }
    Item::Scope initialScope() override { return scope_; }
    // One link to a corporate group version when the test says so.
    ORB_Sequence<SystemCorporateLink> corporateGroupVersionLinks() override {
        // The link is added without being filled in, so callers can use the length of the sequence
        // but not the contents of the link.
        ORB_Sequence<SystemCorporateLink> links;
        if (reusing) links.at(links.length, 1);
        return links;
    }

    // Public and read at each call, so a test can switch it after the version has been put into a
    // list.
    bool reusing = false;

private:
    Config config_;
    Item::Scope scope_;
};

TEST(SystemRows, TheColumnListsInOrder) {
    // Each entry is a column name with a number for its type. Comparing whole vectors checks the
    // order too, on which the hand-written record in systemRecord depends.
    EXPECT_EQ(layout(&System_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_customfl 1", "c_phase 1", "c_item 1", "c_type 5",
                                        "c_versionl 1", "c_filel 1", "c_groupl 1", "c_iscope 10"}));
    EXPECT_EQ(layout(&ControlledList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(System_proxy::tableBaseName(), "system");
    EXPECT_STREQ(SystemList_proxy::tableBaseName(), "systeml");
}

// ---- rows ----

TEST_F(SystemTest, ASystemRowIsWrittenAndReadBack) {
    const Item item(new NamedItemD(project, "S"));
    const System system = systemOf(item);
    ASSERT_FALSE(system.isNull()) << raisedText();
    System_proxy* s = system.get();
    // The list identifiers are taken before the unload, so that the ones read back afterwards can
    // be compared with those given at creation.
    const OBID versions = handleId(s->systemVersionList());
    const OBID files = handleId(s->fileList());
    const OBID groups = handleId(s->groupList());
    ASSERT_FALSE(versions.isNil());
    ASSERT_FALSE(files.isNil());
    ASSERT_FALSE(groups.isNil());
    // From here the values have to come from the stored row again, not from what the creation left
    // in the object.
    s->unload();
    EXPECT_EQ(s->name(), String("S"));
    EXPECT_EQ(s->type(), String("DFD"));
    EXPECT_EQ(s->item().get(), item.get());
    EXPECT_EQ(s->phase().get(), phase.get());
    EXPECT_EQ(s->project().get(), projectProxy);
    EXPECT_EQ(s->initialScope(), static_cast<int>(Item::PhaseScope));
    EXPECT_EQ(handleId(s->systemVersionList()), versions);
    EXPECT_EQ(handleId(s->fileList()), files);
    EXPECT_EQ(handleId(s->groupList()), groups);
    EXPECT_EQ(s->tableName(), String("system7"));
    EXPECT_EQ(s->tableOwner()->tableId(), kProjectTable);
    EXPECT_EQ(s->ownerList().get(), static_cast<ControlledList_proxy*>(phaseSystems()));
    // The directory is made up of the phase's directory and the system's own identifier, so
    // neither the name nor the type of the system enters the path.
    EXPECT_EQ(s->directory().path(), phase.get()->directory().path() + "/" + FSName(s->id()));
    EXPECT_TRUE(exists(s->directory().path().chars()));
    EXPECT_EQ(s->fullName(), System_proxy::fullName(String("S"), String("DFD")).text());
    EXPECT_EQ(s->fullName(), String("DFD system S"));
    // The scope is stored as a plain number, here 1 for PhaseScope. The query helper parts columns
    // with a bar and ends each row with a line break.
    EXPECT_EQ(query("SELECT c_iscope, c_type FROM system7"), "1|DFD\n");
}

TEST_F(SystemTest, TheItemScopeReadsBackAfterTheCacheIsCleared) {
    const System system = systemNamed("S");
    ASSERT_FALSE(system.isNull()) << raisedText();
    // The row is changed by plain SQL past the object, which learns of it only by reading again;
    // hence the clearCache after the commit.
    run("UPDATE system7 SET c_iscope = 3");
    run("COMMIT WORK");
    system.get()->clearCache();
    // The directory is asked before the scope, while the cache is still empty, and has to come out
    // the same as before.
    EXPECT_EQ(system.get()->directory().path(), phase.get()->directory().path() + "/" + FSName(system.get()->id()));
    EXPECT_EQ(system.get()->initialScope(), 3);
    // A negative stored scope is taken with its sign.
    run("UPDATE system7 SET c_iscope = -2");
    run("COMMIT WORK");
    system.get()->clearCache();
    EXPECT_EQ(system.get()->initialScope(), -2);
}

// A "system7" row as the conversion writes it.
dumpwriter::DumpRecord systemRecord(const OBID& id, const OBID& phase, const OBID& item, const OBID& lists) {
    // The ten values follow the column list: the identifier, 0 for c_hasacl, nil for c_customfl,
    // phase, item, type, then one identifier used for c_versionl, c_filel and c_groupl alike, and
    // 2 for c_iscope. A new or moved column has to be followed here.
    dumpwriter::DumpRecord record;
    record.obid(id).integer(0).obid(OBID::nil()).obid(phase).obid(item).string("DFD").obid(lists).obid(lists).obid(lists).integer(2);
    return record;
}

TEST_F(SystemTest, ARestoredSystemTakesItsDirectoryFromThePhase) {
    const Item item(new NamedItemD(project, "S"));
    // The dump carries an implementation number other than the running one, so the test also
    // covers its replacement during the restore.
    OBID dumped = OBID::create("System", 0x00050001u, kProjectTable);
    OBID phaseId = phase.get()->id();
    OBID itemId = item.get()->id();
    OBID lists = OBID::create("FileList", 0x00050001u, kProjectTable);
    // The phase and the item exist under the running number. Their copies get the dump's number,
    // so the restored row reaches them only if the restore changes these references as well as the
    // row's own identifier.
    phaseId.implemId = itemId.implemId = 0x00050001u;
    dumpwriter::DumpFile file;
    file.record(systemRecord(dumped, phaseId, itemId, lists));
    ASSERT_TRUE(file.writeTo(dir.file("system7.tbl")));
    // The restore prints a progress line, so the capture has to start before it; the text is
    // compared as a whole below.
    testing::internal::CaptureStdout();
    {
        // The transaction is declared before the dump and therefore ends after it. Both are gone
        // at the end of the block, before the restored row is read.
        DbTransaction pass(theDatabase());
        TableDump<System_proxy> dump(kProjectTable);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table system7 ...\n");
    // The row is now found under the running implementation number, so the identifier is changed
    // the same way before a handle is made from it.
    dumped.implemId = kRunImplemId;
    const System read(dumped);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.get()->type(), String("DFD")) << raisedText();
    EXPECT_EQ(read.get()->name(), String("S"));
    EXPECT_EQ(read.get()->initialScope(), 2);
    // The path is built from the project, the phase's running identifier and the changed system
    // identifier, so a leftover of the dump's number in the row would show here.
    const String expected = projectProxy->directory().path() + "/" + FSName(phase.get()->id()) + "/" + FSName(dumped);
    EXPECT_EQ(read.get()->directory().path(), expected);
    // The project's directory lies in the repository directory.
    EXPECT_EQ(std::string(expected.chars()).rfind(std::string(repoText().chars()) + "/", 0), 0u) << expected;
}

// ---- names ----

TEST_F(SystemTest, NamesOfSystemsWithoutItemOrRow) {
    // The system is neither created nor listed. A missing item gives a placeholder name, which
    // also goes into the full name.
    const System bare(new System_proxy(phase, Item(), SystemType("DFD"), 1));
    EXPECT_EQ(bare.get()->name(), String("<no item>"));
    EXPECT_EQ(bare.get()->fullName(), String("DFD system <no item>"));
    // A handle made from an identifier is not null even when no row exists. The missing row shows
    // only in the getters, which give empty strings, null handles and empty sequences.
    const System missing(OBID::create("System", kRunImplemId, kProjectTable));
    ASSERT_FALSE(missing.isNull());
    EXPECT_EQ(missing.get()->name(), String());
    EXPECT_EQ(missing.get()->type(), String());
    EXPECT_TRUE(missing.get()->phase().isNull());
    EXPECT_TRUE(missing.get()->project().isNull());
    EXPECT_TRUE(missing.get()->corporate().isNull());
    EXPECT_TRUE(missing.get()->ownerList().isNull());
    EXPECT_EQ(missing.get()->files().length, 0);
    EXPECT_TRUE(missing.get()->findFile(String("x"), FileType("DFD")).isNull());
    EXPECT_EQ(missing.get()->systemVersions().length, 0);
}

TEST_F(SystemTest, AQualifiedItemGivesAQualifiedNameKey) {
    const Item qualifier(new NamedItemD(project, "Q"));
    const Item item(new NamedItemD(project, "S", qualifier));
    const System system(new System_proxy(phase, item, SystemType("DFD"), 1));
    // The key holds the qualified name "Q/S" while name() gives the plain "S", so the two cannot
    // stand in for each other in a lookup. The keys are available although the system was never
    // stored or listed.
    EXPECT_EQ(System_proxy::nameKey(system)->value(), String("Q/S"));
    EXPECT_EQ(System_proxy::itemKey(system)->value().get(), item.get());
    EXPECT_EQ(System_proxy::typeKey(system)->value(), String("DFD"));
    EXPECT_EQ(system.get()->name(), String("S"));
}

// The phase version's link lists reach the same keys through the system's core interface, and
// read whole system rows through the "System" row kind.
TEST_F(SystemTest, TheLinkListsReachTheSystemsOwnKeysAndRows) {
    const System system = systemNamed("S");
    ASSERT_FALSE(system.isNull()) << raisedText();
    SystemKeyCalls* keys = callsOf<SystemKeyCalls>(system);
    ASSERT_NE(keys, nullptr);
    // The addresses are compared, not the values: both ways have to lead to the same key object.
    EXPECT_EQ(&keys->nameKey(), System_proxy::nameKey(system));
    EXPECT_EQ(&keys->itemKey(), System_proxy::itemKey(system));
    EXPECT_EQ(keys->typeKey().value(), String("DFD"));
    const RowKinds::Kind kind = RowKinds::find("System");
    ASSERT_TRUE(kind.isSet());
    // The row kind describes the columns, the select is built from that same description, and the
    // fetch fills the row. One description serves both ends, so the order of the columns agrees.
    DatabaseObject row;
    kind.describeColumns(row);
    Database& db = theDatabase();
    Query* select = db.newSelect();
    db.selectRow(row);
    db.from("system7");
    ASSERT_EQ(db.fetch(select), 0) << raisedText();
    db.dropQuery(select);
    // The row is set back to its start before the handle is read from its columns.
    row.rewind();
    // The system is already in memory, so the row has to lead to that same object and not to a
    // second one for the same identifier.
    EXPECT_EQ(handleFromRow<System>(kind, row).get(), system.get());
}

// ---- creation and removal ----

TEST_F(SystemTest, ANewSystemHasItsListsRowsAndDirectory) {
    const System system = systemNamed("S");
    ASSERT_FALSE(system.isNull()) << raisedText();
    const std::string id = idText(system.get()->id());
    // The owner column of each list row holds the system's identifier. The three counts together
    // show that creation stored one version list, one file list and one group list for this
    // system.
    EXPECT_EQ(query("SELECT count(*) FROM systemvl7 WHERE c_owner = '" + id + "'"), "1\n");
    EXPECT_EQ(query("SELECT count(*) FROM filel7 WHERE c_owner = '" + id + "'"), "1\n");
    EXPECT_EQ(query("SELECT count(*) FROM groupl7 WHERE c_owner = '" + id + "'"), "1\n");
    EXPECT_EQ(query("SELECT count(*) FROM system7 WHERE c_id = '" + id + "'"), "1\n");
    EXPECT_TRUE(exists(system.get()->directory().path().chars()));
    EXPECT_TRUE(exists(std::string(system.get()->directory().path().chars()) + "/BACKUP"));
    EXPECT_EQ(phaseSystems()->find(String("S"), SystemType("DFD")).get(), system.get());
}

TEST_F(SystemTest, CreateByNameWithoutItemMakesNothing) {
    const System made(new System_proxy(phase, Item(), SystemType("DFD"), 1));
    // The result of create is kept apart, because the -1 of inTransaction alone would not tell
    // whether create itself had failed.
    int created = 0;
    // The project finds or makes no item.
    EXPECT_EQ(inTransaction([&] { return created = made.get()->create(String("X"), ItemType("I")); }), -1);
    EXPECT_EQ(created, -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112133 366"})) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM system7"), "0\n");
    // The list rows are checked along with the system's own: a failed creation may leave neither
    // behind.
    EXPECT_EQ(query("SELECT count(*) FROM filel7"), "0\n");
    EXPECT_FALSE(exists(made.get()->directory().path().chars()));
}

TEST_F(SystemTest, CreateFileByNameWithoutItemMakesNothing) {
    const System system = systemNamed("S");
    ASSERT_FALSE(system.isNull()) << raisedText();
    // createFile answers with a handle while inTransaction takes a number, so a null handle is
    // turned into -1, which makes the transaction fail. The other creating calls in these tests do
    // the same.
    EXPECT_EQ(inTransaction([&] {
                  return system.get()->createFile(String("F"), ItemType("I"), 0, FileType("DFD"), kPlainFile).isNull()
                             ? -1
                             : 0;
              }),
              -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112133 899"})) << raisedText();
    // The message has to name the file that could not be made, although no file object exists to
    // ask for its name.
    EXPECT_NE(raisedText().find(File_proxy::makeFullName(String("F"), FileType("DFD")).text().chars()),
              std::string::npos)
        << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM file7"), "0\n");
}

TEST_F(SystemTest, DestroyRefusesWhileGroupsOrSavedGroupsAreLeft) {
    const System system = systemNamed("S");
    ASSERT_FALSE(system.isNull()) << raisedText();
    Group group;
    ASSERT_EQ(inTransaction([&] {
                  group = system.get()->createGroup(String("G"));
                  return group.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    // The saved group exists only as a row that names the system in c_system; no object is made
    // for it.
    run("INSERT INTO svdgrp7 (c_id, c_system, c_name) VALUES ('" +
        idText(OBID::create("SavedGroup", kRunImplemId, kProjectTable)) + "', '" + idText(system.get()->id()) +
        "', 'SG')");
    run("COMMIT WORK");
    // The two counts are joined into one text, such as "1\n1\n", so a single comparison afterwards
    // covers both tables.
    const std::string rowsBefore = query("SELECT count(*) FROM system7") + query("SELECT count(*) FROM systemvl7");
    int destroyed = 0;
    EXPECT_EQ(inTransaction([&] { return destroyed = system.get()->destroy(); }), -1);
    EXPECT_EQ(destroyed, -1);
    // Both obstacles are reported, the group and the saved group, before the closing 112140. The
    // check therefore goes on after the first one it meets.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112207 384", "112207 387", "112140 394"})) << raisedText();
    EXPECT_NE(raisedText().find("SavedGroupList"), std::string::npos) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM system7") + query("SELECT count(*) FROM systemvl7"), rowsBefore);
}

TEST_F(SystemTest, DestroyLeavesTheFileAndGroupListsAndTheDirectory) {
    const System system = systemNamed("S");
    ASSERT_FALSE(system.isNull()) << raisedText();
    // The path is copied as text while the system still exists, because it is needed after the row
    // is gone.
    const std::string directory = system.get()->directory().path().chars();
    EXPECT_EQ(inTransaction([&] { return system.get()->destroy(); }), 0) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM system7"), "0\n");
    // Of the three lists only the version list loses its row along with the system; the file and
    // group list rows stay, as the next two counts show.
    EXPECT_EQ(query("SELECT count(*) FROM systemvl7"), "0\n");
    EXPECT_EQ(query("SELECT count(*) FROM filel7"), "1\n");
    EXPECT_EQ(query("SELECT count(*) FROM groupl7"), "1\n");
    EXPECT_TRUE(exists(directory));
    EXPECT_TRUE(phaseSystems()->find(String("S"), SystemType("DFD")).isNull());
}

// ---- files ----

TEST_F(SystemTest, CreateFileTakesTheScopeOfThePhaseFlag) {
    const System system = systemNamed("S");
    ASSERT_FALSE(system.isNull()) << raisedText();
    // The flag counts only as zero or not zero: 0 gives scope 3, while 5 gives scope 1 and not 5.
    // That 1 is the value stored for PhaseScope.
    const struct {
        const char* item;
        int scopePhase;
        int scope;
    } cases[] = {{"F0", 0, 3}, {"F5", 5, 1}};
    for (const auto& c : cases) {
        File file;
        EXPECT_EQ(inTransaction([&] {
                      file = system.get()->createFile(Item(new NamedItemD(project, c.item)), c.scopePhase,
                                                      FileType("DFD"), kPlainFile);
                      return file.isNull() ? -1 : 0;
                  }),
                  0)
            << c.item << raisedText();
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(file.get()->initialScope(), c.scope) << c.item;
        EXPECT_EQ(system.get()->findFile(String(c.item), FileType("DFD")).get(), file.get()) << c.item;
    }
    EXPECT_EQ(query("SELECT count(*) FROM file7"), "2\n");
}

TEST_F(SystemTest, CreateFileRefusesAnItemOfAnotherProjectAndASecondFile) {
    const System system = systemNamed("S");
    ASSERT_FALSE(system.isNull()) << raisedText();
    // An item whose project is a null handle also counts as one of another project.
    const Item foreign(new NamedItemD(Project(), "X"));
    EXPECT_EQ(inTransaction([&] {
                  return system.get()->createFile(foreign, 0, FileType("DFD"), kPlainFile).isNull() ? -1 : 0;
              }),
              -1);
    // The reason comes first and the general 112133 of the failed creation follows. The other
    // refusals of createFile and createGroup have the same pair.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112186 935", "112133 936"})) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM file7"), "0\n");
    ExceptionHandler::instance().clear();
    const Item item(new NamedItemD(project, "F"));
    // The same call runs twice on one item. The first stores the file; the second has to be
    // refused and leave the count at 1.
    const auto create = [&] {
        return inTransaction(
            [&] { return system.get()->createFile(item, 0, FileType("DFD"), kPlainFile).isNull() ? -1 : 0; });
    };
    ASSERT_EQ(create(), 0) << raisedText();
    EXPECT_EQ(create(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112172 953", "112133 954"})) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM file7"), "1\n");
}

TEST_F(SystemTest, AnExistingFileOfAQualifiedItemIsFoundByItsItem) {
    const System system = systemNamed("S");
    ASSERT_FALSE(system.isNull()) << raisedText();
    const Item qualifier(new NamedItemD(project, "Q"));
    const Item qualified(new NamedItemD(project, "F", qualifier));
    const auto create = [&](const Item& item) {
        return inTransaction(
            [&] { return system.get()->createFile(item, 0, FileType("DFD"), kPlainFile).isNull() ? -1 : 0; });
    };
    ASSERT_EQ(create(qualified), 0) << raisedText();
    // The unqualified item of the same name is another file: its name key is "F", not "Q/F".
    EXPECT_EQ(create(Item(new NamedItemD(project, "F"))), 0) << raisedText();
    EXPECT_EQ(create(qualified), -1);
    // These two messages are all that is raised, so looking for the existing file of the qualified
    // item must not complain about the slash in its name key.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112172 953", "112133 954"})) << raisedText();
}

// ---- groups ----

TEST_F(SystemTest, FindGroupReducesTheNameAsItWasStored) {
    const System system = systemNamed("S");
    ASSERT_FALSE(system.isNull()) << raisedText();
    // With 81 characters the name is one over what is stored: the row below holds 80. An item name
    // of that length is refused in the list's finder, whereas a group name is cut.
    const std::string longName(81, 'g');
    Group spaced;
    Group cut;
    ASSERT_EQ(inTransaction([&] {
                  spaced = system.get()->createGroup(String("my group"));
                  cut = system.get()->createGroup(String(longName.c_str()));
                  return spaced.isNull() || cut.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    // The name is reduced in the same way on storing and on finding: "my group" and " my  group "
    // both become "mygroup". If only one side did so, the lookup would miss.
    EXPECT_EQ(system.get()->findGroup(String(" my  group ")).get(), spaced.get());
    EXPECT_EQ(system.get()->findGroup(String(longName.c_str())).get(), cut.get());
    EXPECT_EQ(query("SELECT c_name FROM group7 ORDER BY c_name"), std::string(80, 'g') + "\nmygroup\n");
    EXPECT_TRUE(system.get()->findGroup(String("none")).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
    // A second group of one name is refused.
    EXPECT_EQ(inTransaction([&] { return system.get()->createGroup(String("mygroup")).isNull() ? -1 : 0; }), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112172 1045", "112133 1046"})) << raisedText();
}

TEST_F(SystemTest, AnotherItemRenamesTheSystemAndItsRow) {
    const System system = systemNamed("S");
    ASSERT_FALSE(system.isNull()) << raisedText();
    const Item qualifier(new NamedItemD(project, "Q"));
    const Item renamed(new NamedItemD(project, "T", qualifier));
    ASSERT_EQ(inTransaction([&] { return system.get()->changeItem(renamed); }), 0) << raisedText();
    EXPECT_EQ(system.get()->name(), String("T"));
    EXPECT_EQ(System_proxy::nameKey(system)->value(), String("Q/T"));
    // The list has to find the system under its new item at once, so the change must reach the
    // list's keys as well as the row.
    EXPECT_EQ(phaseSystems()->find(renamed, SystemType("DFD")).get(), system.get());
    EXPECT_EQ(query("SELECT c_item FROM system7"), idText(renamed.get()->id()) + "\n");
    // A null item is refused with its own message.
    EXPECT_EQ(system.get()->changeItem(Item()), -1);
    EXPECT_EQ(coretest::raisedNumbers(), std::vector<int>{112173}) << raisedText();
}

// ---- the selected version ----

class SelectedSystemVersionTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        system = systemNamed("S");
        ASSERT_FALSE(system.isNull()) << raisedText();
    }
    void TearDown() override {
        // The handle is let go before the base class tears down. As a member it would otherwise
        // live on until the fixture object itself is destroyed, which comes later.
        system = System();
        SystemTest::TearDown();
    }
    // A version of the system in memory with its row, linked to context through a phase
    // version (identifiers only).
    SystemVersion linkedVersion(const ConfigVersion& context) {
        const SystemVersion version(
            new TestSystemVersion(system, SystemVersion(), Config(new ConfigD()), VersionNumber(), Item::SystemScope));
        // One phase version identifier joins the two link rows: context to phase version in
        // cnfphlink7, then phase version and system to system version in phsyslink7. Both rows are
        // needed for the selection to reach the version.
        const std::string phaseVersion = idText(OBID::create("PhaseVersion", kRunImplemId, kProjectTable));
        run("INSERT INTO systemv7 (c_id) VALUES ('" + idText(version.get()->id()) + "')");
        run("INSERT INTO cnfphlink7 (c_id, c_configv, c_phasev) VALUES ('" +
            idText(OBID::create("ConfigPhaseLink", kRunImplemId, kProjectTable)) + "', '" +
            idText(context.get()->id()) + "', '" + phaseVersion + "')");
        run("INSERT INTO phsyslink7 (c_id, c_phasev, c_system, c_systemv) VALUES ('" +
            idText(OBID::create("PhaseSystemLink", kRunImplemId, kProjectTable)) + "', '" + phaseVersion + "', '" +
            idText(system.get()->id()) + "', '" + idText(version.get()->id()) + "')");
        run("COMMIT WORK");
        return version;
    }
    // Counts how often the link table is named in the trace, which equals the number of selections
    // as long as each query names the table once.
    int queries(std::size_t since) const { return occurrences(traceSince(since), "phsyslink7"); }

    System system;
};

TEST_F(SelectedSystemVersionTest, TheMemoAnswersTheSameContextWithoutAQuery) {
    const ConfigVersion context(new ConfigVersionD());
    const ConfigVersion other(new ConfigVersionD());
    const SystemVersion version = linkedVersion(context);
    // The mark is taken after linkedVersion, whose insert names the same table and would be
    // counted too.
    std::size_t mark = trace().size();
    EXPECT_EQ(system.get()->selectedVersion(context).get(), version.get()) << raisedText();
    EXPECT_EQ(system.get()->selectedVersion(context).get(), version.get());
    EXPECT_EQ(queries(mark), 1);
    // Another context between: the first is asked again.
    EXPECT_TRUE(system.get()->selectedVersion(other).isNull());
    EXPECT_EQ(system.get()->selectedVersion(context).get(), version.get());
    // The count runs on from the same mark: one for the first pair of calls, one for the other
    // context, one for asking the first again. The memo thus holds a single context, and one
    // without a result displaces it too.
    EXPECT_EQ(queries(mark), 3);
    system.get()->forgetSelectionCache();
    EXPECT_EQ(system.get()->selectedVersion(context).get(), version.get());
    EXPECT_EQ(queries(mark), 4);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SelectedSystemVersionTest, NoLinkFindsNothingAndAsksAgain) {
    const ConfigVersion context(new ConfigVersionD());
    const std::size_t mark = trace().size();
    EXPECT_TRUE(system.get()->selectedVersion(context).isNull());
    EXPECT_TRUE(system.get()->selectedVersion(context).isNull());
    // An empty result is not remembered, so a link stored later can be found without forgetting
    // the memo first.
    EXPECT_EQ(queries(mark), 2);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SelectedSystemVersionTest, AFailedQueryIsReported) {
    const ConfigVersion context(new ConfigVersionD());
    // Without the table the query itself fails. The caller gets a null handle just as when no link
    // exists, and only the raised message tells the two apart.
    run("DROP TABLE phsyslink7");
    run("COMMIT WORK");
    EXPECT_TRUE(system.get()->selectedVersion(context).isNull());
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112159 762") << raisedText();
}

TEST_F(SelectedSystemVersionTest, TheVersionsOfAConfigurationLeaveOthersOut) {
    const Config config(new ConfigD());
    const Config other(new ConfigD());
    const SystemVersion mine(new NewVersionD(system, SystemVersion(), config, VersionNumber(), Item::SystemScope));
    const SystemVersion theirs(new NewVersionD(system, SystemVersion(), other, VersionNumber(), Item::SystemScope));
    SystemVersionList_proxy* list = system.get()->systemVersionList().get();
    // Both versions go in within one transaction, and a failure of either gives -1 and so fails
    // the whole.
    ASSERT_EQ(inTransaction([&] { return list->add(mine) == 0 && list->add(theirs) == 0 ? 0 : -1; }), 0)
        << raisedText();
    const ORB_Sequence<SystemVersion> found = system.get()->systemVersions(config);
    ASSERT_EQ(found.length, 1);
    EXPECT_EQ(found[0].get(), mine.get());
    EXPECT_EQ(system.get()->systemVersions(Config(new ConfigD())).length, 0);
    EXPECT_EQ(system.get()->reusesCorporateGroups(), 0);
}

// The system's own walk by configuration asks no right of the version list: a user whose role
// may not read the list still has its versions of the configuration found.
TEST_F(SelectedSystemVersionTest, TheVersionsOfAConfigurationAskNoReadRight) {
    const Config config(new ConfigD());
    const SystemVersion mine(new NewVersionD(system, SystemVersion(), config, VersionNumber(), Item::SystemScope));
    SystemVersionList_proxy* list = system.get()->systemVersionList().get();
    ASSERT_EQ(inTransaction([&] { return list->add(mine); }), 0) << raisedText();
    ASSERT_FALSE(list->createRight(role("B"), 1, 0, Controlled::Read).isNull()) << raisedText();
    client.clear();
    client.hold(level, role("B"));
    // The walk without a configuration comes back empty, which proves that this user really lacks
    // the read right. The handler is then cleared, so the last check judges the walk by
    // configuration alone.
    EXPECT_EQ(system.get()->systemVersions().length, 0);
    ExceptionHandler::instance().clear();
    const ORB_Sequence<SystemVersion> found = system.get()->systemVersions(config);
    ASSERT_EQ(found.length, 1);
    EXPECT_EQ(found[0].get(), mine.get());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// ---- new versions ----


SystemVersion makeVersion(const System& system, const SystemVersion& base, const Config& config,
                          const VersionNumber& number, int scope) {
    // The scope arrives as a plain number and is cast back to the enumeration; the new object
    // passes straight into the handle that is returned.
    return SystemVersion(new NewVersionD(system, base, config, number, static_cast<Item::Scope>(scope)));
}

class NewSystemVersionTest : public SelectedSystemVersionTest {
protected:
    void SetUp() override {
        SelectedSystemVersionTest::SetUp();
        // The maker is set on the class, not on one system, so it serves all systems and would
        // outlast the test. TearDown therefore puts null back.
        System_proxy::installVersionMaker(&makeVersion);
    }
    void TearDown() override {
        System_proxy::installVersionMaker(nullptr);
        SelectedSystemVersionTest::TearDown();
    }
};

TEST_F(NewSystemVersionTest, ANewVersionTakesTheScopeOfTheSystemOrOfItsBase) {
    const Config config(new ConfigD());
    SystemVersion first;
    ASSERT_EQ(inTransaction([&] {
                  first = system.get()->createVersion(config);
                  return first.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    EXPECT_EQ(first.get()->initialScope(), Item::PhaseScope);
    // The base is handed over in memory only and is never added to the version list. Its scope
    // differs from the system's, which shows where the derived version takes its own from.
    const SystemVersion base(new NewVersionD(system, SystemVersion(), config, VersionNumber(), Item::SystemScope));
    SystemVersion derived;
    ASSERT_EQ(inTransaction([&] {
                  derived = system.get()->createVersion(config, base);
                  return derived.isNull() ? -1 : 0;
              }),
              0)
        << raisedText();
    EXPECT_EQ(derived.get()->initialScope(), Item::SystemScope);
    EXPECT_NE(first.get()->versionNumber().text(), derived.get()->versionNumber().text());
    const ORB_Sequence<SystemVersion> ofConfig = system.get()->systemVersions(config);
    // Two and not three: the base has the same configuration but is not in the list.
    ASSERT_EQ(ofConfig.length, 2);
    EXPECT_EQ(system.get()->systemVersions(Config(new ConfigD())).length, 0);
    // No version reuses a corporate group version.
    EXPECT_EQ(system.get()->reusesCorporateGroups(), 0);
    EXPECT_TRUE(system.get()->findReusedFileVersion(FileVersion()).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(NewSystemVersionTest, AVersionReusingCorporateGroupsBarsNewGroups) {
    // The plain pointer is kept because the flag is not reachable through the handle's type. The
    // handle made from it on the next line has to outlive each use of the pointer.
    auto* reusing = new NewVersionD(system, SystemVersion(), Config(new ConfigD()), VersionNumber(), Item::SystemScope);
    const SystemVersion version(reusing);
    SystemVersionList_proxy* list = system.get()->systemVersionList().get();
    ASSERT_EQ(inTransaction([&] { return list->add(version); }), 0) << raisedText();
    EXPECT_EQ(system.get()->reusesCorporateGroups(), 0);
    // The flag changes after the first answer of 0, so the system has to ask its versions again
    // and may not keep that answer.
    reusing->reusing = true;
    EXPECT_EQ(system.get()->reusesCorporateGroups(), 1);
    EXPECT_EQ(inTransaction([&] { return system.get()->createGroup(String("G")).isNull() ? -1 : 0; }), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112333 1035", "112133 1036"})) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM group7"), "0\n");
}

// With no maker of its own the system makes the program's system version: in this fixture its
// creation stops at its first list, whose class has no record here, and nothing is listed.
TEST_F(NewSystemVersionTest, WithoutAnotherMakerTheSystemVersionClassIsMade) {
    // SetUp has installed the test's maker; null brings back the program's own.
    System_proxy::installVersionMaker(nullptr);
    EXPECT_EQ(inTransaction([&] { return system.get()->createVersion(Config(new ConfigD())).isNull() ? -1 : 0; }),
              -1);
    EXPECT_NE(raisedText().find("Class record 'SystemFileLinkList'"), std::string::npos) << raisedText();
    // Only the six digits of the message number are compared here, not the place that raised it.
    EXPECT_EQ(raisedLines().back().substr(0, 6), "112133") << raisedText();
    EXPECT_EQ(system.get()->systemVersions().length, 0);
    EXPECT_EQ(query("SELECT count(*) FROM systemv7"), "0\n");
}

}  // namespace
}  // namespace system_proxy_test
}  // namespace systemtest
