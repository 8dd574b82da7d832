// System-corporate links: the columns of their table, a new link in its project's table with
// the accessors reaching through the system version and the corporate group version, a
// dumped table restored and read back, creation with and without the class record, the keys
// of a link list following a re-read, and a link that cannot be loaded.
#include "tests/repository/corporate/CorporateFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/version/SystemCorporateLink_proxy.h"
#include "support/DumpWriter.h"
#include "templates/AutoIndex.h"
#include "tests/support/DescribedRow.h"

namespace corporatetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_corporate_link_proxy_test {
namespace {

const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The corporate fixture with a reuse table of four columns, the class record of the links, a
// system version of project 7 and two versions of the corporate group "Shared".
class SystemCorporateLinkTest : public CorporateTest {
protected:
    void SetUp() override {
        CorporateTest::SetUp();
        run("DROP TABLE syscplink7");
        run(testsupport::DescribedRow::createTable("syscplink7", &SystemCorporateLink_proxy::describeColumns));
        linkRecord = makeRecord("SystemCorporateLink", kAllActions);
        system = System(new SystemDouble(level));
        systemVersion = SystemVersion(new SystemVersionDouble(project, system, groupCorp, level));
        group = newGroup("Shared");
        for (const char* name : {"first", "second"}) {
            const CorporateGroupVersion made = group.get()->createVersion(savedGroupVersion(name, {}), String(name));
            EXPECT_FALSE(made.isNull()) << raisedText();
            versions.push_back(made);
        }
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        versions.clear();
        group = CorporateGroup();
        systemVersion = SystemVersion();
        system = System();
        linkRecord = ControlledClass();
        CorporateTest::TearDown();
    }

    // A new link of the system version reusing version, created.
    SystemCorporateLink storedLink(const CorporateGroupVersion& version) {
        const SystemCorporateLink made(new SystemCorporateLink_proxy(systemVersion, version));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        return made;
    }

    // "system version|corporate group version" per stored link row.
    std::string linkRows() { return rows("c_systemv, c_crpgrpv", "syscplink7"); }
    std::string linkRow(const CorporateGroupVersion& version) {
        return idText(systemVersion.get()->id()) + "|" + idText(version.get()->id()) + "\n";
    }

    ControlledClass linkRecord;
    System system;
    SystemVersion systemVersion;
    CorporateGroup group;
    std::vector<CorporateGroupVersion> versions;
};

TEST(SystemCorporateLinkColumns, ItsRowIsTheControlledColumnsThenTheSystemVersionAndTheGroupVersion) {
    EXPECT_EQ(layout(&SystemCorporateLink_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_systemv 1", "c_crpgrpv 1"}));
    EXPECT_STREQ(SystemCorporateLink_proxy::tableBaseName(), "syscplink");
}

TEST_F(SystemCorporateLinkTest, ANewLinkLivesInItsProjectsTableAndReachesThroughBothVersions) {
    const SystemCorporateLink made(new SystemCorporateLink_proxy(systemVersion, versions[0]));
    EXPECT_EQ(made.get()->id().extra, static_cast<uint32_t>(kProjectId));
    EXPECT_EQ(made.get()->tableName(), String("syscplink7"));
    EXPECT_EQ(made.get()->tableOwner()->tableId(), kProjectId);
    EXPECT_EQ(linkRows(), "");
    ASSERT_EQ(made.get()->create(), 0) << raisedText();
    EXPECT_EQ(linkRows(), linkRow(versions[0]));
    EXPECT_EQ(made.get()->systemVersion(), systemVersion);
    EXPECT_EQ(made.get()->corporateGroupVersion(), versions[0]);
    EXPECT_EQ(made.get()->corporateGroup(), group);
    EXPECT_EQ(made.get()->system(), system);
    EXPECT_EQ(made.get()->project(), project);
    EXPECT_EQ(made.get()->corporate(), groupCorp);
    EXPECT_EQ(made.get()->securityLevel(), level);
    EXPECT_EQ(made.get()->fullName(), String("Link of System version to ") + versions[0].get()->fullName());
    EXPECT_EQ(SystemCorporateLink_proxy::fullName(systemVersion, versions[0]).text(), made.get()->fullName());
}

TEST_F(SystemCorporateLinkTest, CreationNeedsTheClassRecordAndDestructionDeletesTheRow) {
    levelProxy->records.erase("SystemCorporateLink");
    const SystemCorporateLink refused(new SystemCorporateLink_proxy(systemVersion, versions[0]));
    EXPECT_EQ(refused.get()->create(), -1);
    EXPECT_EQ(raisedNumbers().back(), 112133) << raisedText();
    EXPECT_EQ(linkRows(), "");
    levelProxy->records["SystemCorporateLink"] = linkRecord;
    ExceptionHandler::instance().clear();
    const SystemCorporateLink made = storedLink(versions[1]);
    EXPECT_EQ(linkRows(), linkRow(versions[1]));
    EXPECT_EQ(made.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(linkRows(), "");
}

TEST_F(SystemCorporateLinkTest, ADumpedTableRestoresUnchangedAndReadsBackRowByRow) {
    const auto otherRun = [](const OBID& id) {
        OBID dumped = id;
        dumped.implemId = 0x00050001u;
        return dumped;
    };
    const OBID dumped[] = {otherRun(OBID::create("SystemCorporateLink", kRunImplemId, kProjectId)),
                           otherRun(OBID::create("SystemCorporateLink", kRunImplemId, kProjectId))};
    dumpwriter::DumpFile dump;
    for (int i = 0; i < 2; ++i) {
        dump.record(testsupport::DescribedRow(&SystemCorporateLink_proxy::describeColumns)
                        .set("c_id", dumped[i])
                        .set("c_hasacl", i)
                        .set("c_systemv", otherRun(systemVersion.get()->id()))
                        .set("c_crpgrpv", otherRun(versions[static_cast<std::size_t>(i)].get()->id()))
                        .dumpRecord());
    }
    ASSERT_TRUE(dump.writeTo(dir.file("syscplink7.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<SystemCorporateLink_proxy> restorer(kProjectId);
        restored = restorer.restore(String(dir.path().c_str()));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(output, "Restoring table syscplink7 ...\n");
    EXPECT_EQ(linkRows(), linkRow(versions[0]) + linkRow(versions[1]));
    EXPECT_EQ(rows("c_hasacl", "syscplink7"), "0\n1\n");
    for (std::size_t i = 0; i < 2; ++i) {
        OBID id = dumped[i];
        id.implemId = kRunImplemId;
        const SystemCorporateLink again(id);
        ASSERT_FALSE(again.isNull());
        EXPECT_EQ(again.get()->corporateGroupVersion(), versions[i]) << raisedText();
        EXPECT_EQ(again.get()->systemVersion(), systemVersion);
        EXPECT_EQ(again.get()->corporateGroup(), group);
    }
}

// A re-read that gives the key another version moves the entry; the same version leaves it.
TEST_F(SystemCorporateLinkTest, AReReadMovesTheEntryOfTheGroupVersionIndexOnlyForAnotherVersion) {
    const SystemCorporateLink made = storedLink(versions[0]);
    AutoIndex<SystemCorporateLink, CorporateGroupVersion> byVersion(&SystemCorporateLink_proxy::corporateGroupVersionKey);
    AutoIndex<SystemCorporateLink, String> byName(&SystemCorporateLink_proxy::corporateGroupNameKey);
    ASSERT_EQ(byVersion.add(made), 0);
    ASSERT_EQ(byName.add(made), 0);
    EXPECT_EQ(byName.find(String("Shared")).get(), made.get());

    made.get()->unload();
    EXPECT_EQ(made.get()->corporateGroupVersion(), versions[0]) << raisedText();
    EXPECT_EQ(byVersion.find(versions[0]).get(), made.get());
    EXPECT_EQ(byVersion.count(), 1);

    run("UPDATE syscplink7 SET c_crpgrpv = '" + idText(versions[1].get()->id()) + "'");
    run("COMMIT WORK");
    made.get()->unload();
    EXPECT_EQ(made.get()->corporateGroupVersion(), versions[1]) << raisedText();
    EXPECT_EQ(byVersion.find(versions[1]).get(), made.get());
    EXPECT_TRUE(byVersion.find(versions[0]).isNull());
    EXPECT_EQ(byVersion.count(), 1);
    EXPECT_EQ(byName.find(String("Shared")).get(), made.get());
}

// Unloading drops the system version and marks the entries under the key; the key keeps its
// value, so the index files the link under it again at its next use.
TEST_F(SystemCorporateLinkTest, UnloadingMarksTheKeysEntriesAndKeepsTheKey) {
    const SystemCorporateLink made = storedLink(versions[0]);
    AutoIndex<SystemCorporateLink, CorporateGroupVersion> byVersion(&SystemCorporateLink_proxy::corporateGroupVersionKey);
    ASSERT_EQ(byVersion.add(made), 0);
    made.get()->unload();
    EXPECT_EQ(byVersion.isSuspended(), 1);
    EXPECT_NE(made.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(SystemCorporateLink_proxy::corporateGroupVersionKey(made)->value(), versions[0]);
    EXPECT_EQ(byVersion.find(versions[0]).get(), made.get());
    EXPECT_EQ(made.get()->systemVersion(), systemVersion) << raisedText();
}

// The group of an unloadable link is null, with no message besides the failed load's.
TEST_F(SystemCorporateLinkTest, ALinkThatCannotBeLoadedAnswersNullHandles) {
    const SystemCorporateLink gone(OBID::create("SystemCorporateLink", kRunImplemId, kProjectId));
    ASSERT_FALSE(gone.isNull());
    EXPECT_TRUE(gone.get()->corporateGroupVersion().isNull());
    const std::vector<int> loading = raisedNumbers();
    ASSERT_FALSE(loading.empty());
    ExceptionHandler::instance().clear();
    // A second such link, loaded first by corporateGroup().
    const SystemCorporateLink alsoGone(OBID::create("SystemCorporateLink", kRunImplemId, kProjectId));
    EXPECT_TRUE(alsoGone.get()->corporateGroup().isNull());
    EXPECT_EQ(raisedNumbers(), loading) << raisedText();
    EXPECT_TRUE(gone.get()->systemVersion().isNull());
    EXPECT_TRUE(gone.get()->system().isNull());
    EXPECT_TRUE(gone.get()->project().isNull());
    EXPECT_TRUE(gone.get()->corporate().isNull());
    EXPECT_TRUE(gone.get()->securityLevel().isNull());
    EXPECT_EQ(SystemCorporateLink_proxy::corporateGroupNameKey(gone), nullptr);
}

}  // namespace
}  // namespace system_corporate_link_proxy_test
}  // namespace corporatetest
