// Level-custom-file link lists: the table and a dumped one restored and read back, the
// joined SELECT of the members with its exact pieces, links whose file version row is
// missing, duplicates on loading, a failed read, the three finds (the name and type exactly as
// given, a renamed file found under its new name), the read check, one order for the links
// and the versions, the refusals of insert by each index with its message, the contexts that
// insert gives and removal takes, and removal itself.
#include "LevelLinkFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>

namespace levellinktest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace level_custom_file_link_list_proxy_test {
namespace {

const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using corporatetest::layout;

// The fixture's list with three selections: the files "setup", "logon" and "exit" of type
// "TCL", one version each, selected by the working phase version.
class LevelCustomFileLinkListTest : public LevelLinkTest {
protected:
    void SetUp() override {
        LevelLinkTest::SetUp();
        for (const char* name : {"logon", "exit"}) files.push_back(newFile(name, "TCL"));
        files.insert(files.begin(), file);
        for (const CustomFile& each : files) {
            versions.push_back(newVersion(each));
            links.push_back(storedLink(phase, versions.back(), phaseList));
        }
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        links.clear();
        versions.clear();
        files.clear();
        LevelLinkTest::TearDown();
    }

    LevelCustomFileLinkList_proxy* list() const { return phaseList.get(); }

    // The members in order, as the identifiers of their versions.
    static std::vector<std::string> versionIds(const ORB_Sequence<CustomFileVersion>& held) {
        std::vector<std::string> ids;
        for (int32_t i = 0; i < held.length; ++i) ids.push_back(idText(held[i].get()->id()));
        return ids;
    }
    static std::vector<std::string> linkedVersionIds(const ORB_Sequence<LevelCustomFileLink>& held) {
        std::vector<std::string> ids;
        for (int32_t i = 0; i < held.length; ++i) ids.push_back(idText(held[i].get()->customFileVersion().get()->id()));
        return ids;
    }

    // A "lvlcflink3" row of the phase version written directly.
    void insertLinkRow(const OBID& customFile, const OBID& version) {
        run(testsupport::DescribedRow(&LevelCustomFileLink_proxy::describeColumns)
                .set("c_id", OBID::create("LevelCustomFileLink", kRunImplemId, kTableId))
                .set("c_levelv", phaseProxy->id())
                .set("c_customf", customFile)
                .set("c_customfv", version)
                .insert("lvlcflink3"));
    }

    // The three finds of the list agree on link: by its version, its file, and their name.
    void expectFound(const LevelCustomFileLink& link, const char* name) {
        const CustomFileVersion version = link.get()->customFileVersion();
        EXPECT_EQ(list()->find(version).get(), link.get()) << name;
        EXPECT_EQ(list()->find(link.get()->customFile()).get(), link.get()) << name;
        EXPECT_EQ(list()->find(String(name), String("TCL")).get(), link.get()) << name;
    }

    std::vector<CustomFile> files;
    std::vector<CustomFileVersion> versions;
    std::vector<LevelCustomFileLink> links;
};

TEST(LevelCustomFileLinkListColumns, ItsRowIsTheControlledListsColumns) {
    EXPECT_EQ(layout(&LevelCustomFileLinkList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(LevelCustomFileLinkList_proxy::tableBaseName(), "lvlcflinkl");
}

TEST_F(LevelCustomFileLinkListTest, ANewListLivesInItsLevelVersionsTablesAndNamesIt) {
    EXPECT_EQ(list()->id().extra, kTableId);
    EXPECT_EQ(list()->tableName(), String("lvlcflinkl3"));
    EXPECT_EQ(list()->tableOwner()->tableId(), static_cast<int>(kTableId));
    EXPECT_EQ(list()->customLevelVersion(), phase);
    EXPECT_EQ(list()->fullName(), String("The custom file selections of Phase version P"));
    EXPECT_EQ(rows("c_owner", "lvlcflinkl3"), idText(phaseProxy->id()) + "\n");
}

TEST_F(LevelCustomFileLinkListTest, ADumpedTableRestoresAndReadsBackWithItsMembers) {
    const OBID dumped = OBID::create("LevelCustomFileLinkList", 0x00050001u, kTableId);
    OBID owner = phaseProxy->id();
    owner.implemId = 0x00050001u;
    run("DELETE FROM lvlcflinkl3");
    dumpwriter::DumpFile dump;
    dump.record(testsupport::DescribedRow(&LevelCustomFileLinkList_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_owner", owner)
                    .dumpRecord());
    ASSERT_TRUE(dump.writeTo(dir.file("lvlcflinkl3.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<LevelCustomFileLinkList_proxy> restorer(static_cast<int>(kTableId));
        restored = restorer.restore(String(dir.path().c_str()));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(output, "Restoring table lvlcflinkl3 ...\n");
    OBID id = dumped;
    id.implemId = kRunImplemId;
    const LevelCustomFileLinkList again(id);
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.get()->customLevelVersion(), phase) << raisedText();
    // Reading the row read the phase version's links too.
    EXPECT_EQ(linkedVersionIds(again.get()->links()), versionIds(list()->customFileVersions()));
    EXPECT_EQ(again.get()->links().length, 3);
}

TEST_F(LevelCustomFileLinkListTest, TheMembersAreReadInOneSelectJoinedWithTheirFilesAndVersions) {
    const std::size_t before = trace().size();
    EXPECT_EQ(fresh(phaseList)->links().length, 3) << raisedText();
    const std::string statements = traceSince(before);
    // The client sends each alias with its prefix "v_".
    for (const std::string& piece :
         {std::string("SELECT v_link.c_id,v_link.c_hasacl,v_link.c_levelv,v_link.c_customf,v_link.c_customfv,"
                      "v_file.c_id,v_file.c_hasacl,v_file.c_level,v_file.c_name,v_file.c_type,v_file.c_versionl,"
                      "v_filev.c_id,v_filev.c_hasacl,v_filev.c_object,"),
          std::string("FROM lvlcflink3 v_link,customf3 v_file,customfv3 v_filev WHERE     v_link.c_levelv =  '" +
                      idText(phaseProxy->id()) + "' and v_file.c_id     = v_link.c_customf and v_filev.c_id    = "
                      "v_link.c_customfv\n")}) {
        EXPECT_NE(statements.find(piece), std::string::npos) << piece << "\n" << statements;
    }
    // The links, files and versions came from the joined rows: no statement of their own.
    EXPECT_EQ(statements.find("FROM lvlcflink3 WHERE"), std::string::npos) << statements;
    for (int i = 0; i < 3; ++i) expectFound(links[static_cast<std::size_t>(i)], i == 0 ? "setup" : i == 1 ? "logon" : "exit");
}

TEST_F(LevelCustomFileLinkListTest, ALinkWhoseVersionRowIsMissingIsNotLoadedAndRaisesNothing) {
    insertLinkRow(files[0].get()->id(), OBID::create("CustomFileVersion", kRunImplemId, kTableId));
    insertLinkRow(OBID::create("CustomFile", kRunImplemId, kTableId), versions[1].get()->id());
    EXPECT_EQ(linkedVersionIds(fresh(phaseList)->links()), versionIds(list()->customFileVersions()));
    EXPECT_EQ(list()->links().length, 3);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(LevelCustomFileLinkListTest, ASecondStoredLinkOfOneVersionStaysOutAndLoadingGoesOn) {
    insertLinkRow(files[1].get()->id(), versions[1].get()->id());
    EXPECT_EQ(fresh(phaseList)->links().length, 3);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112092}) << raisedText();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(list()->find(versions[static_cast<std::size_t>(i)]).isNull());
}

TEST_F(LevelCustomFileLinkListTest, AFailedReadIsReportedAndFindsNothing) {
    run("DROP TABLE lvlcflink3");
    run("COMMIT WORK");
    EXPECT_EQ(fresh(phaseList)->links().length, 0);
    const std::vector<std::string> lines = raisedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "112159 171"), lines.end()) << raisedText();
    EXPECT_NE(raisedText().find("The custom file selections of Phase version P"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(list()->find(versions[0]).isNull());
}

TEST_F(LevelCustomFileLinkListTest, TheNameAndTypeAreFoundExactlyAsGiven) {
    struct Case {
        const char* name;
        const char* type;
        bool found;
    };
    for (const Case& c : {Case{"setup", "TCL", true}, Case{" setup", "TCL", false}, Case{"set up", "TCL", false},
                          Case{"setup", "tcl", false}, Case{"setup", "TCL ", false}, Case{"Setup", "TCL", false}}) {
        const LevelCustomFileLink found = list()->find(String(c.name), String(c.type));
        EXPECT_EQ(found.get(), c.found ? links[0].get() : nullptr) << "'" << c.name << "' '" << c.type << "'";
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(LevelCustomFileLinkListTest, ARenamedFileIsFoundUnderItsNewNameWithoutAReload) {
    EXPECT_FALSE(list()->find(String("setup"), String("TCL")).isNull());
    run("UPDATE customf3 SET c_name = 'startup' WHERE c_id = '" + idText(file.get()->id()) + "'");
    run("COMMIT WORK");
    file.get()->unload();
    EXPECT_EQ(file.get()->name(), String("startup"));
    const std::size_t before = trace().size();
    EXPECT_EQ(list()->find(String("startup"), String("TCL")).get(), links[0].get());
    EXPECT_TRUE(list()->find(String("setup"), String("TCL")).isNull());
    EXPECT_EQ(traceSince(before).find("lvlcflink3"), std::string::npos);
}

TEST_F(LevelCustomFileLinkListTest, ReadingNeedsTheReadRight) {
    prohibit(list(), Controlled::Read);
    EXPECT_EQ(list()->links().length, 0);
    EXPECT_EQ(list()->members().length, 0);
    EXPECT_EQ(list()->customFileVersions().length, 0);
    EXPECT_TRUE(list()->find(versions[0]).isNull());
    EXPECT_TRUE(list()->find(files[0]).isNull());
    EXPECT_TRUE(list()->find(String("setup"), String("TCL")).isNull());
    EXPECT_FALSE(raised().empty());
}

TEST_F(LevelCustomFileLinkListTest, LinksMembersAndVersionsListOneOrder) {
    const ORB_Sequence<LevelCustomFileLink> held = list()->links();
    const ORB_Sequence<ControlledObject> members = list()->members();
    ASSERT_EQ(held.length, 3);
    ASSERT_EQ(members.length, 3);
    for (int32_t i = 0; i < held.length; ++i) {
        EXPECT_EQ(static_cast<ORB_proxy*>(members[i].get()), static_cast<ORB_proxy*>(held[i].get()));
    }
    EXPECT_EQ(linkedVersionIds(held), versionIds(list()->customFileVersions()));
    // The same after the list is read again.
    EXPECT_EQ(linkedVersionIds(fresh(phaseList)->links()), versionIds(list()->customFileVersions()));
}

// ---- insert ----

// The indexes as they were: three members, each found by its version, file and name.
#define EXPECT_INDEXES_UNCHANGED()                                                   \
    do {                                                                             \
        EXPECT_EQ(list()->links().length, 3);                                        \
        expectFound(links[0], "setup");                                              \
        expectFound(links[1], "logon");                                              \
        expectFound(links[2], "exit");                                               \
    } while (0)

TEST_F(LevelCustomFileLinkListTest, ASecondVersionOfASelectedFileIsRefusedByTheFileIndex) {
    const CustomFileVersion second = newVersion(file, versions[0]);
    const LevelCustomFileLink made(new LevelCustomFileLink_proxy(phase, second));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->insert(made), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112092 0", "112147 189"})) << raisedText();
    EXPECT_TRUE(list()->find(second).isNull());
    EXPECT_INDEXES_UNCHANGED();
}

TEST_F(LevelCustomFileLinkListTest, TheSameVersionTwiceIsRefusedByTheVersionIndex) {
    const LevelCustomFileLink made(new LevelCustomFileLink_proxy(phase, versions[1]));
    EXPECT_EQ(list()->insert(made), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112092 0", "112147 189"})) << raisedText();
    EXPECT_INDEXES_UNCHANGED();
}

TEST_F(LevelCustomFileLinkListTest, AnotherFileOfASelectedNameAndTypeIsRefusedByTheNameIndex) {
    const CustomFile twin = newFile("twin", "TCL");
    const CustomFileVersion version = newVersion(twin);
    // The twin takes the name "logon" in its row and reads it again.
    run("UPDATE customf3 SET c_name = 'logon' WHERE c_id = '" + idText(twin.get()->id()) + "'");
    run("COMMIT WORK");
    twin.get()->unload();
    EXPECT_EQ(twin.get()->name(), String("logon"));
    const LevelCustomFileLink made(new LevelCustomFileLink_proxy(phase, version));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->insert(made), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112093 0", "112147 189"})) << raisedText();
    EXPECT_TRUE(list()->find(version).isNull());
    EXPECT_TRUE(list()->find(twin).isNull());
    EXPECT_INDEXES_UNCHANGED();
}

TEST_F(LevelCustomFileLinkListTest, InsertAndRemovalNeedTheirRights) {
    const CustomFile other = newFile("other", "TCL");
    const LevelCustomFileLink made(new LevelCustomFileLink_proxy(phase, newVersion(other)));
    prohibit(list(), 0x20 | 0x40);
    EXPECT_EQ(list()->insert(made), -1);
    EXPECT_EQ(raisedLines().back(), "112147 189") << raisedText();
    EXPECT_TRUE(list()->find(other).isNull());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->removeMember(ControlledObject(links[0].get())), -1);
    EXPECT_EQ(raisedLines().back(), "112156 212") << raisedText();
    EXPECT_FALSE(list()->find(files[0]).isNull());
}

TEST_F(LevelCustomFileLinkListTest, NullOrForeignMembersAreRefused) {
    EXPECT_EQ(list()->insert(LevelCustomFileLink()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112147})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->removeMember(ControlledObject()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112156})) << raisedText();
    ExceptionHandler::instance().clear();
    // A link of the list taken out once is no member any more.
    ASSERT_EQ(list()->removeMember(ControlledObject(links[2].get())), 0) << raisedText();
    EXPECT_EQ(list()->removeMember(ControlledObject(links[2].get())), -1);
    EXPECT_EQ(raisedLines().back(), "112156 212") << raisedText();
    EXPECT_EQ(list()->links().length, 2);
}

// ---- contexts ----

// A new file with one version, and a link of the level version selecting it (not inserted).
struct Selection {
    CustomFileVersion version;
    LevelCustomFileLink link;
};

class LevelCustomFileLinkContext : public LevelLinkTest {
protected:
    void SetUp() override {
        LevelLinkTest::SetUp();
        first = ConfigVersion(new ContextD());
        second = ConfigVersion(new ContextD());
        phaseProxy->context = first;
    }
    void TearDown() override {
        phaseProxy->context = ConfigVersion();
        first = ConfigVersion();
        second = ConfigVersion();
        LevelLinkTest::TearDown();
    }

    // A version of the fixture's file selected by owner (its link created), not yet in a list.
    Selection selection(const CustomLevelVersion& owner) {
        Selection made;
        made.version = newVersion(file);
        made.link = storedLink(owner, made.version);
        return made;
    }

    ConfigVersion first;
    ConfigVersion second;
};

// Once the level version is seen in another context, a version that took the first keeps it,
// while one that took none works its context out afresh.
TEST_F(LevelCustomFileLinkContext, AWorkingVersionInsertedIntoAWorkingVersionsListTakesItsContext) {
    const Selection s = selection(phase);
    ASSERT_EQ(phaseList.get()->insert(s.link), 0) << raisedText();
    phaseProxy->context = second;
    EXPECT_EQ(s.version.get()->currentContext(), first);
}

TEST_F(LevelCustomFileLinkContext, AFrozenVersionTakesNoContext) {
    const Selection s = selection(phase);
    setStatus(s.version, Version_proxy::kFrozen);
    ASSERT_EQ(phaseList.get()->insert(s.link), 0) << raisedText();
    EXPECT_TRUE(s.version.get()->currentContext().isNull());
    // Back to working in memory, it finds the context its selector is seen in now.
    phaseProxy->context = second;
    ASSERT_EQ(s.version.get()->setStatus(Version_proxy::kWorking), 0) << raisedText();
    EXPECT_EQ(s.version.get()->currentContext(), second);
}

TEST_F(LevelCustomFileLinkContext, AProjectsListLeavesTheContextAsItWas) {
    auto* projectProxy = new ProjectLevelD(level, corp);
    const CustomLevelVersion project(projectProxy);
    const LevelCustomFileLinkList projectList = newList(project);
    const Selection s = selection(project);
    s.version.get()->setCurrentContext(second);
    ASSERT_EQ(projectList.get()->insert(s.link), 0) << raisedText();
    EXPECT_EQ(s.version.get()->currentContext(), second);
    EXPECT_EQ(projectList.get()->find(s.version).get(), s.link.get());
}

TEST_F(LevelCustomFileLinkContext, RemovalClearsTheContextAndKeepsTheLink) {
    const Selection s = selection(phase);
    ASSERT_EQ(phaseList.get()->insert(s.link), 0) << raisedText();
    phaseProxy->context = second;
    ASSERT_EQ(phaseList.get()->removeMember(ControlledObject(s.link.get())), 0) << raisedText();
    // The cleared context is worked out afresh from the selecting level version.
    EXPECT_EQ(s.version.get()->currentContext(), second);
    EXPECT_TRUE(phaseList.get()->find(s.version).isNull());
    EXPECT_EQ(linkRows(), linkRow(file, s.version));
}

TEST_F(LevelCustomFileLinkContext, RemovalOfAFrozenVersionsLinkSucceedsAndLeavesNoContext) {
    const Selection s = selection(phase);
    ASSERT_EQ(phaseList.get()->insert(s.link), 0) << raisedText();
    setStatus(s.version, Version_proxy::kFrozen);
    ASSERT_EQ(phaseList.get()->removeMember(ControlledObject(s.link.get())), 0) << raisedText();
    EXPECT_TRUE(s.version.get()->currentContext().isNull());
    EXPECT_TRUE(phaseList.get()->find(file).isNull());
}

}  // namespace
}  // namespace level_custom_file_link_list_proxy_test
}  // namespace levellinktest
