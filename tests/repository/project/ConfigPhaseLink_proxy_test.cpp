// Tests of the configuration-phase links: the column list, a restored "cnfphlink7" row read
// into the link, an index over the phase-version key following a re-read row, clearing the
// cache, the link's versions and full name, a new link's identifier, and a nil reference
// stopping the reader.
#include "PhaseFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "support/DumpWriter.h"
#include "templates/AutoIndex.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace config_phase_link_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// A configuration version of the fixture's project, present and never stored.
class ProjectConfigVersionD : public ConfigVersionD {
public:
    // ORB_proxy is a virtual base, so this class has to initialise it itself. kPresent marks the
    // object as loaded, so no row is looked for; there is none.
    explicit ProjectConfigVersionD(const Project& project)
        : ORB_proxy(OBID::create("ConfigVersion", kRunImplemId, kProjectTable), kPresent), project_(project) {}
    Project project() override { return project_; }
    SecurityLevel securityLevel() override { return project_.get()->securityLevel(); }
    Corporate corporate() override { return project_.get()->corporate(); }
    // The full-name test looks for this text inside the link's name.
    String fullName() override { return String("Config version"); }

private:
    Project project_;
};

// The implementation id of the dumped repository, which the restore replaces by the run's.
constexpr implemId_t kDumpImplemId = 0x00050001u;

// The changed identifier is a copy; its implementation id alone differs from the live object's.
OBID asDumped(OBID id) {
    id.implemId = kDumpImplemId;
    return id;
}

using PhaseVersionIndex = AutoIndex<ConfigPhaseLink, PhaseVersion>;

// rowWith and the dump record below list their values in this order and have to change with it.
TEST(ConfigPhaseLinkRow, TheColumnListInOrder) {
    EXPECT_EQ(corporatetest::layout(&ConfigPhaseLink_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_status 11", "c_configv 1", "c_phase 1",
                                        "c_phasev 1"}));
    EXPECT_STREQ(ConfigPhaseLink_proxy::tableBaseName(), "cnfphlink");
}

// Both versions belong to one phase, so a test can exchange the phase version of a link while its
// phase stays right. The configuration version exists in memory alone; link rows refer to it by
// identifier.
class LinkTest : public PhaseTest {
protected:
    void SetUp() override {
        PhaseTest::SetUp();
        records.push_back(makeRecord("ConfigPhaseLink", kAllActions));
        phase = newPhase("A");
        configVersion = ConfigVersion(new ProjectConfigVersionD(project));
        first = newVersion(phase, Config(new ConfigD()));
        second = newVersion(phase, Config(new ConfigD()));
        ASSERT_FALSE(first.isNull());
        ASSERT_FALSE(second.isNull());
    }
    void TearDown() override {
        configVersion = ConfigVersion();
        first = PhaseVersion();
        second = PhaseVersion();
        phase = Phase();
        PhaseTest::TearDown();
    }

    // A link of the configuration version to version, stored in a committed transaction.
    ConfigPhaseLink stored(const PhaseVersion& version) {
        const ConfigPhaseLink link(new ConfigPhaseLink_proxy(configVersion, version, LinkObject::LinkStatus(1)));
        // An EXPECT, since a fatal ASSERT cannot be used in a function that returns a value; after
        // a failure the link is returned all the same.
        EXPECT_EQ(inTransaction([&] { return link.get()->create(); }), 0) << raisedText();
        return link;
    }

    // The row of link as the table holds it, the phase version replaced by version.
    DatabaseObject rowWith(const ConfigPhaseLink& link, const PhaseVersion& version) {
        DatabaseObject row;
        row.add("c_id", link.get()->id());
        row.add("c_hasacl", 0);
        row.add("c_status", 1);
        row.add("c_configv", handleId(configVersion));
        row.add("c_phase", handleId(phase));
        row.add("c_phasev", handleId(version));
        // Rewound so that the reader starts at c_id and not behind the last column added.
        row.rewind();
        return row;
    }

    Phase phase;
    ConfigVersion configVersion;
    PhaseVersion first;
    PhaseVersion second;
};

// The constructor is given no phase and no project: the phase comes from the phase version, and
// the project's table id ends up in the identifier's extra field and in the table name,
// "cnfphlink" and 7 making "cnfphlink7".
TEST_F(LinkTest, ANewLinkTakesThePhaseOfItsVersionAndTheProjectsTableId) {
    const ConfigPhaseLink link(new ConfigPhaseLink_proxy(configVersion, first, LinkObject::LinkStatus(1)));
    EXPECT_EQ(link.get()->id().extra, static_cast<uint32_t>(kProjectTable));
    EXPECT_EQ(link.get()->tableName(), String("cnfphlink7"));
    EXPECT_EQ(link.get()->phase().get(), phase.get());
    EXPECT_EQ(link.get()->phaseVersion().get(), first.get());
    EXPECT_EQ(link.get()->configVersion().get(), configVersion.get());
    EXPECT_EQ(link.get()->project().get(), projectProxy);
    EXPECT_EQ(link.get()->tableOwner()->tableId(), kProjectTable);
    EXPECT_EQ(link.get()->ownerVersion().get(), static_cast<Version_proxy*>(configVersion.get()));
    EXPECT_EQ(link.get()->linkedVersion().get(), static_cast<Version_proxy*>(first.get()));
    // Nothing is written until the link is created.
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlink7"), "0\n");
    EXPECT_EQ(link.get()->fullName(),
              ConfigPhaseLink_proxy::linkFullName(configVersion, first).text());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(LinkTest, ANullPhaseVersionIsAQuestionMarkInTheFullName) {
    const std::string text = ConfigPhaseLink_proxy::linkFullName(configVersion, PhaseVersion()).text().chars();
    EXPECT_NE(text.find("?"), std::string::npos) << text;
    EXPECT_NE(text.find("Config version"), std::string::npos) << text;
}

TEST_F(LinkTest, ARestoredRowIsReadIntoTheLink) {
    OBID dumped = OBID::create("ConfigPhaseLink", kDumpImplemId, kProjectTable);
    dumpwriter::DumpRecord record;
    // Status 2 differs from the 1 that stored() gives its links, so the value read at the end must
    // come from this row. The references are written with the dump's implementation id and must be
    // converted like the link's own for the same objects to be found.
    record.obid(dumped).integer(0).integer(2).obid(asDumped(handleId(configVersion))).obid(asDumped(handleId(phase)));
    record.obid(asDumped(handleId(second)));
    dumpwriter::DumpFile file;
    file.record(record);
    ASSERT_TRUE(file.writeTo(dir.file("cnfphlink7.tbl")));
    testing::internal::CaptureStdout();
    {
        DbTransaction pass(theDatabase());
        TableDump<ConfigPhaseLink_proxy> dump(kProjectTable);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table cnfphlink7 ...\n");
    dumped.implemId = kRunImplemId;
    const ConfigPhaseLink read(dumped);
    ASSERT_FALSE(read.isNull()) << raisedText();
    // Nothing has been read yet; phaseVersion() below loads the row.
    EXPECT_EQ(read.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(read.get()->phaseVersion().get(), second.get()) << raisedText();
    EXPECT_EQ(read.get()->phase().get(), phase.get());
    EXPECT_EQ(read.get()->configVersion().get(), configVersion.get()) << raisedText();
    EXPECT_EQ(int(read.get()->status()), 2);
}

TEST_F(LinkTest, AReReadRowMovesTheLinkInAnIndexOnlyWhenItsPhaseVersionChanged) {
    const ConfigPhaseLink link = stored(first);
    PhaseVersionIndex index(&ConfigPhaseLink_proxy::phaseVersionKey);
    ASSERT_EQ(index.addAll(link), 0) << raisedText();
    // readRow overwrites the values of a loaded link. This row has the same phase version, so the
    // entry under first must survive; the next one moves the link from first to second, and the
    // old key has to go, or the index would find the link under both.
    link.get()->readRow(rowWith(link, first));
    EXPECT_EQ(index.find(first).get(), link.get());
    link.get()->readRow(rowWith(link, second));
    EXPECT_EQ(index.find(second).get(), link.get());
    EXPECT_TRUE(index.find(first).isNull());
    EXPECT_EQ(link.get()->phaseVersion().get(), second.get());
    // Taken out while link and index both still exist.
    index.removeAll(link);
}

TEST_F(LinkTest, AfterClearingTheCacheTheIndexRegeneratesAndTheConfigurationVersionStays) {
    const ConfigPhaseLink link = stored(first);
    PhaseVersionIndex index(&ConfigPhaseLink_proxy::phaseVersionKey);
    ASSERT_EQ(index.addAll(link), 0) << raisedText();
    // No WHERE is needed, as the table holds this one link. The link in memory does not learn of
    // the change until its cache is cleared.
    run("UPDATE cnfphlink7 SET c_phasev = '" + idText(handleId(second)) + "'");
    run("COMMIT WORK");
    link.get()->clearCache();
    EXPECT_EQ(int(link.get()->status()), 1) << "read again from the row";
    // The configuration version was never stored, so this same object cannot have come from a
    // table.
    EXPECT_EQ(link.get()->configVersion().get(), configVersion.get());
    // The index is asked by the new key and finds the link without having been told of the change.
    EXPECT_EQ(index.find(second).get(), link.get()) << raisedText();
    EXPECT_TRUE(index.find(first).isNull());
    index.removeAll(link);
}

TEST_F(LinkTest, APresentLinkKeepsItsValuesWhenGivenARow) {
    const ConfigPhaseLink link = stored(first);
    ConfigPhaseLink_proxy* proxy = link.get();
    // Unlike readRow, handleFromRow leaves a loaded link alone: the row names second, the link
    // keeps first, and the handle is to the same proxy.
    const ConfigPhaseLink again = ConfigPhaseLink_proxy::handleFromRow(proxy, rowWith(link, second));
    EXPECT_EQ(again.get(), proxy);
    EXPECT_EQ(proxy->phaseVersion().get(), first.get());
}

TEST_F(LinkTest, ANilPhaseVersionIsFatalForTheReader) {
    const ConfigPhaseLink link = stored(first);
    run("UPDATE cnfphlink7 SET c_phasev = '0'");
    run("COMMIT WORK");
    // A loaded link would not read its row again, so it is unloaded first. EXPECT_DEATH runs the
    // call in a child process, which lets the test program go on, and looks for 110028 in what the
    // child wrote to its error stream.
    link.get()->unload();
    EXPECT_DEATH(link.get()->ensureLoaded(), "110028");
}

}  // namespace
}  // namespace config_phase_link_proxy_test
}  // namespace phasetest
