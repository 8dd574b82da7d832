// Tests of the phase-system links: the column list, a restored "phsyslink7" row read into the
// link, a new link's system and tables, the system-version index following a re-read row,
// the full name of an unloadable link, and a nil system version stopping the reader.
#include "PhaseVersionFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"
#include "templates/AutoIndex.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>
#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_system_link_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// Used for all identifiers in the dump record, which the restore has to turn into those of the
// running installation.
constexpr implemId_t kDumpImplemId = 0x00050001u;

// Takes the identifier by value, so the caller's own stays unchanged.
OBID asDumped(OBID id) {
    id.implemId = kDumpImplemId;
    return id;
}

// Both the dump record and rowWith() below supply their values in this order, so a change of
// columns has to be followed in both.
TEST(PhaseSystemLinkRow, TheColumnListInOrder) {
    EXPECT_EQ(corporatetest::layout(&PhaseSystemLink_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_status 11", "c_phasev 1", "c_system 1",
                                        "c_systemv 1"}));
    EXPECT_STREQ(PhaseSystemLink_proxy::tableBaseName(), "phsyslink");
}

// Holds two versions of one system, so a test can exchange a link's system version while its
// system stays the same.
class PhaseSystemLinkTest : public PhaseVersionTest {
protected:
    void SetUp() override {
        PhaseVersionTest::SetUp();
        version = phaseVersion(phase);
        ASSERT_FALSE(version.isNull()) << raisedText();
        system = storedSystem(storedItem("S"));
        first = storedSystemVersion(system);
        second = storedSystemVersion(system);
        ExceptionHandler::instance().clear();
    }
    // The handles are released before the base fixture clears its own lists of systems and
    // versions and drops the phase.
    void TearDown() override {
        version = PhaseVersion();
        system = System();
        first = SystemVersion();
        second = SystemVersion();
        PhaseVersionTest::TearDown();
    }

    // A link of the phase version to systemVersion, stored in a committed transaction.
    PhaseSystemLink stored(const SystemVersion& systemVersion) {
        // The link is created directly and not through the phase version's list, so a test can put
        // it into an index of its own.
        const PhaseSystemLink link(new PhaseSystemLink_proxy(version, systemVersion, LinkObject::LinkStatus(1)));
        EXPECT_EQ(inTransaction([&] { return link.get()->create(); }), 0) << raisedText();
        return link;
    }

    // The row of link as the table holds it, the system version replaced by systemVersion.
    DatabaseObject rowWith(const PhaseSystemLink& link, const SystemVersion& systemVersion) {
        // Built in memory, without touching the table. The columns follow the class's order, and
        // the rewind at the end lets a reader start at c_id.
        DatabaseObject row;
        row.add("c_id", link.get()->id());
        row.add("c_hasacl", 0);
        row.add("c_status", 1);
        row.add("c_phasev", handleId(version));
        row.add("c_system", handleId(system));
        row.add("c_systemv", handleId(systemVersion));
        row.rewind();
        return row;
    }

    PhaseVersion version;
    System system;
    SystemVersion first;
    SystemVersion second;
};

TEST_F(PhaseSystemLinkTest, ANewLinkTakesTheSystemOfItsVersionAndTheProjectsTables) {
    // Nothing but the constructor runs here: create() is not called, which is why the table is
    // still empty further down.
    const PhaseSystemLink link(new PhaseSystemLink_proxy(version, first, LinkObject::LinkStatus(1)));
    // The identifier carries the project's table number, the same number that ends the table name
    // "phsyslink7".
    EXPECT_EQ(link.get()->id().extra, static_cast<uint32_t>(kProjectTable));
    EXPECT_EQ(link.get()->tableName(), String("phsyslink7"));
    EXPECT_EQ(link.get()->tableOwner()->tableId(), kProjectTable);
    // The constructor was given no system; the link takes it from the system version.
    EXPECT_EQ(link.get()->system().get(), system.get());
    EXPECT_EQ(link.get()->systemVersion().get(), first.get());
    EXPECT_EQ(link.get()->phaseVersion().get(), version.get());
    EXPECT_EQ(link.get()->project().get(), projectProxy);
    EXPECT_EQ(link.get()->securityLevel().get(), level.get());
    EXPECT_EQ(link.get()->ownerVersion().get(), static_cast<Version_proxy*>(version.get()));
    EXPECT_EQ(link.get()->linkedVersion().get(), static_cast<Version_proxy*>(first.get()));
    EXPECT_EQ(query("SELECT count(*) FROM phsyslink7"), "0\n");
    EXPECT_EQ(link.get()->fullName(), PhaseSystemLink_proxy::linkFullName(version, first).text());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseSystemLinkTest, ARestoredRowIsReadIntoTheLink) {
    OBID dumped = OBID::create("PhaseSystemLink", kDumpImplemId, kProjectTable);
    dumpwriter::DumpRecord record;
    // In column order: the link, no access list flag (0), status 2, the phase version and the
    // system. The system version follows on the next line.
    record.obid(dumped).integer(0).integer(2).obid(asDumped(handleId(version))).obid(asDumped(handleId(system)));
    record.obid(asDumped(handleId(second)));
    dumpwriter::DumpFile file;
    file.record(record);
    ASSERT_TRUE(file.writeTo(dir.file("phsyslink7.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    {
        DbTransaction pass(theDatabase());
        TableDump<PhaseSystemLink_proxy> dump(kProjectTable);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table phsyslink7 ...\n");
    dumped.implemId = kRunImplemId;
    const PhaseSystemLink read(dumped);
    ASSERT_FALSE(read.isNull());
    // Must stay ahead of the other checks. A link made from an identifier has read nothing yet,
    // and the first accessor, systemVersion(), triggers the load.
    EXPECT_EQ(read.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(read.get()->systemVersion().get(), second.get()) << raisedText();
    EXPECT_EQ(read.get()->system().get(), system.get());
    EXPECT_EQ(read.get()->phaseVersion().get(), version.get());
    // Status 2 differs from the 1 used for links made in memory, so the value can only come from
    // the restored row.
    EXPECT_EQ(int(read.get()->status()), 2);
}

TEST_F(PhaseSystemLinkTest, AReReadRowMovesTheLinkInTheSystemVersionIndex) {
    const PhaseSystemLink link = stored(first);
    AutoIndex<PhaseSystemLink, SystemVersion> index(&PhaseSystemLink_proxy::systemVersionKey);
    // The index now files the link under the first system version and has to follow when that key
    // changes.
    ASSERT_EQ(index.addAll(link), 0) << raisedText();
    // Reading the row directly replaces the values even though the link is present, unlike
    // handleFromRow() in a later test.
    link.get()->readRow(rowWith(link, second));
    EXPECT_EQ(index.find(second).get(), link.get());
    EXPECT_TRUE(index.find(first).isNull());
    // The link outlives the index, which is destroyed first at the end of the scope, so it is
    // taken out beforehand.
    index.removeAll(link);
}

TEST_F(PhaseSystemLinkTest, TheSystemKeysAreTheSystemsOwn) {
    const PhaseSystemLink link = stored(first);
    auto* keys = dynamic_cast<SystemKeysD*>(system.get());
    // Addresses are compared, not values: the link hands out the system's own key objects, so an
    // index over links follows a change made in the system.
    EXPECT_EQ(PhaseSystemLink_proxy::systemNameKey(link), &keys->nameKey());
    EXPECT_EQ(PhaseSystemLink_proxy::systemTypeKey(link), &keys->typeKey());
    EXPECT_EQ(PhaseSystemLink_proxy::systemItemKey(link), &keys->itemKey());
    // A null link gives a null key instead of being dereferenced.
    EXPECT_EQ(PhaseSystemLink_proxy::systemKey(PhaseSystemLink()), nullptr);
}

TEST_F(PhaseSystemLinkTest, APresentLinkKeepsItsValuesWhenGivenARow) {
    const PhaseSystemLink link = stored(first);
    PhaseSystemLink_proxy* proxy = link.get();
    // The row names the second version, but the link is already present, so the same object comes
    // back and still holds the first.
    const PhaseSystemLink again = PhaseSystemLink_proxy::handleFromRow(proxy, rowWith(link, second));
    EXPECT_EQ(again.get(), proxy);
    EXPECT_EQ(proxy->systemVersion().get(), first.get());
}

TEST_F(PhaseSystemLinkTest, AnUnloadableLinksFullNameNamesTwoUnknownObjects) {
    // No row has this identifier. The handle is still not null, since the absence shows only when
    // something is loaded.
    const PhaseSystemLink missing(OBID::create("PhaseSystemLink", kRunImplemId, kProjectTable));
    ASSERT_FALSE(missing.isNull());
    const std::string text = missing.get()->fullName().chars();
    EXPECT_EQ(text, std::string(PhaseSystemLink_proxy::linkFullName(PhaseVersion(), SystemVersion()).text().chars()));
    // One question mark for the phase version and one for the system version, as neither could be
    // read.
    EXPECT_EQ(std::count(text.begin(), text.end(), '?'), 2) << text;
}

TEST_F(PhaseSystemLinkTest, ANilSystemVersionIsFatalForTheReader) {
    const PhaseSystemLink link = stored(first);
    // No condition is needed, since the table holds just the one link stored above.
    run("UPDATE phsyslink7 SET c_systemv = '0'");
    run("COMMIT WORK");
    // Without unloading, the link would count as present and ensureLoaded() would not read the
    // changed row.
    link.get()->unload();
    // The statement runs in a child process that is expected to end with this number in its error
    // output, so the test program itself goes on.
    EXPECT_DEATH(link.get()->ensureLoaded(), "110028");
}

}  // namespace
}  // namespace phase_system_link_proxy_test
}  // namespace phasetest
