// Tests of the phase versions: the column list and a "phasev7" row restored and loaded, a new
// version and its creation with its link list, clearing the cache, the phase's version list read
// with no row kind set, a nil configuration, the version name, the selecting configuration
// versions, the referrers and the context, the neighbours along the phase chain, the derived
// versions from the table and from the list, freezing, activating and deactivating with the system
// versions, and deriving.
#include "PhaseVersionFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "orb/ORB_admin.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "support/DumpWriter.h"
#include "templates/AutoIndex.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DynamicType.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_version_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// The implementation id of the dumped repository, which the restore replaces by the run's.
constexpr implemId_t kDumpImplemId = 0x00050001u;

// The identifier comes in by value, so the caller's own keeps the implementation id of the run.
OBID asDumped(OBID id) {
    id.implemId = kDumpImplemId;
    return id;
}

// The identifiers as a set, for results whose order is not fixed. A set also hides duplicates, so
// a test that cares about them has to check the number separately.
template <class Handle>
std::set<std::string> idsOf(const ORB_Sequence<Handle>& handles) {
    std::set<std::string> ids;
    for (int32_t i = 0; i < handles.length; ++i) ids.insert(handles[i].get()->id().asString().chars());
    return ids;
}

// The identifier as text, ready for comparison with a query's result; the handle must not be null.
template <class Handle>
std::string idOf(const Handle& handle) {
    return handle.get()->id().asString().chars();
}

// The identifiers of the system versions a phase version selects, in its list's order.
std::vector<std::string> selectedIds(const PhaseVersion& version) {
    // A vector and not a set: two versions count as selecting the same only if the order agrees as
    // well.
    std::vector<std::string> ids;
    const ORB_Sequence<SystemVersion> selected = version.get()->systemVersions();
    for (int32_t i = 0; i < selected.length; ++i) ids.push_back(idOf(selected[i]));
    return ids;
}

// Every number is followed by a blank, the last one too, so two messages 112211 read "112211
// 112211 ".
std::string messageNumbers() {
    std::string all;
    for (const int number : raisedNumbers()) all += std::to_string(number) + " ";
    return all;
}

// The order is part of the format: a dumped row carries its fields without names, and the restore
// test below writes them in just this order. A column moved here has to be moved there too.
TEST(PhaseVersionRow, TheColumnListInOrder) {
    EXPECT_EQ(corporatetest::layout(&PhaseVersion_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_customfvlinkl 1", "c_object 1", "c_basev 1",
                                        "c_versionnr 5", "c_status 10", "c_comments 5", "c_creator 5", "c_updator 5",
                                        "c_createtime 12", "c_updatetime 12", "c_freezetime 12", "c_config 1",
                                        "c_systemvlinkl 1"}));
    EXPECT_STREQ(PhaseVersion_proxy::tableBaseName(), "phasev");
}

using PhaseVersionTestF = PhaseVersionTest;

// The object is made by its constructor alone, without create. It must already know its phase,
// configuration, project and table, while neither the version's table nor the link list's has a
// row.
TEST_F(PhaseVersionTestF, ANewVersionTakesThePhasesTablesAndWritesNothing) {
    const PhaseVersion version(new PhaseVersion_proxy(phase, PhaseVersion(), config, VersionNumber("1")));
    // The identifier carries the number of the phase's tables; the table name is the base name
    // "phasev" with that number behind it.
    EXPECT_EQ(version.get()->id().extra, static_cast<uint32_t>(kProjectTable));
    EXPECT_EQ(version.get()->tableName(), String("phasev7"));
    EXPECT_EQ(version.get()->tableOwner()->tableId(), kProjectTable);
    EXPECT_EQ(version.get()->phase().get(), phase.get());
    EXPECT_EQ(version.get()->config().get(), config.get());
    EXPECT_EQ(version.get()->project().get(), projectProxy);
    // The link list comes with create, so a version that was only constructed has none.
    EXPECT_TRUE(version.get()->systemVersionLinkList().isNull());
    EXPECT_TRUE(version.get()->basePhaseVersion().isNull());
    EXPECT_EQ(query("SELECT count(*) FROM phasev7"), "0\n");
    EXPECT_EQ(query("SELECT count(*) FROM phsyslinkl7"), "0\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseVersionTestF, CreateStoresTheLinkListBeforeTheVersionsRow) {
    const PhaseVersion version = phaseVersion(phase);
    ASSERT_FALSE(version.isNull()) << raisedText();
    const PhaseSystemLinkList list = version.get()->systemVersionLinkList();
    ASSERT_FALSE(list.isNull());
    // The list's row names the version as its owner, and the version's row below names the list,
    // so each can be found from the other.
    EXPECT_EQ(query("SELECT c_owner FROM phsyslinkl7"), idOf(version) + "\n");
    // Read in the order of the columns: the phase, status 1 for a working version, the
    // configuration, the link list and the version number 1.
    EXPECT_EQ(query("SELECT c_object, c_status, c_config, c_systemvlinkl, c_versionnr FROM phasev7"),
              idOf(phase) + "|1|" + idOf(config) + "|" + idOf(list) + "|1\n");
    // The link from list to version holds in memory too, not only in the rows.
    EXPECT_EQ(list.get()->phaseVersion().get(), version.get());
    EXPECT_EQ(version.get()->status(), Version_proxy::kWorking);
}


TEST_F(PhaseVersionTestF, ARefusedLinkListLeavesNoRowOfTheVersion) {
    // Creation of the link list is made to fail, which is the step before the version's own row is
    // written.
    refuseCreation("PhaseSystemLinkList");
    EXPECT_TRUE(phaseVersion(phase).isNull());
    const std::vector<std::string> at = raisedSites();
    // Other messages may stand around this one, so it is searched for and not compared as a whole
    // list.
    EXPECT_NE(std::find(at.begin(), at.end(), "112133 \"phasev\", line 100"), at.end()) << raisedText();
    // Neither half remains: a version without its list could not be used, and a list without its
    // version would have no owner.
    EXPECT_EQ(query("SELECT count(*) FROM phasev7"), "0\n");
    EXPECT_EQ(query("SELECT count(*) FROM phsyslinkl7"), "0\n");
}

TEST_F(PhaseVersionTestF, DestroyTakesTheLinkListAndTheRow) {
    const PhaseVersion version = phaseVersion(phase);
    ASSERT_FALSE(version.isNull()) << raisedText();
    // The link list belongs to the version, so one call has to remove both rows.
    EXPECT_EQ(inTransaction([&] { return version.get()->destroy(); }), 0) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM phasev7"), "0\n");
    EXPECT_EQ(query("SELECT count(*) FROM phsyslinkl7"), "0\n");
}

TEST_F(PhaseVersionTestF, ARestoredRowIsLoadedByIdentifier) {
    // A second phase, not the fixture's, so that the phase found after loading can only have come
    // from the row.
    const Phase other = newPhase("B");
    OBID dumped = OBID::create("PhaseVersion", kDumpImplemId, kProjectTable);
    const OBID list = OBID::create("PhaseSystemLinkList", kDumpImplemId, kProjectTable);
    dumpwriter::DumpRecord record;
    // The fields follow the column list above: identifier, 0 for c_hasacl, nil for
    // c_customfvlinkl, the phase, and nil for the base version.
    record.obid(dumped).integer(0).obid(OBID::nil()).obid(asDumped(handleId(other))).obid(OBID::nil());
    // Number "3", status 2, then the comment, creator and updator.
    record.string("3").integer(2).string("done").string("ann").string("bob");
    // The three times, then the configuration and the link list. The list's identifier needs no
    // conversion, as it was made with the dump's implementation id.
    record.integer(100).integer(200).integer(300).obid(asDumped(handleId(config))).obid(list);
    dumpwriter::DumpFile file;
    file.record(record);
    ASSERT_TRUE(file.writeTo(dir.file("phasev7.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    {
        // The block ends the transaction and the dump object before the restored row is loaded.
        DbTransaction pass(theDatabase());
        TableDump<PhaseVersion_proxy> dump(kProjectTable);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table phasev7 ...\n");
    // After the restore the row is known under the run's implementation id, so the identifier to
    // look for has to be changed the same way.
    dumped.implemId = kRunImplemId;
    const PhaseVersion read(dumped);
    ASSERT_FALSE(read.isNull());
    // The handle made from the identifier has not read anything yet; the call for the phase below
    // brings the row in.
    EXPECT_EQ(read.get()->stateWord(), ORB_proxy::kNotFetched);
    // The phase and the configuration come out as the objects already in memory, which shows that
    // the identifiers inside the row were converted too.
    EXPECT_EQ(read.get()->phase().get(), other.get()) << raisedText();
    EXPECT_EQ(read.get()->config().get(), config.get());
    EXPECT_EQ(read.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(read.get()->versionNumber().text(), String("3"));
    EXPECT_EQ(read.get()->comments(), String("done"));
    OBID runList = list;
    runList.implemId = kRunImplemId;
    EXPECT_EQ(handleId(read.get()->systemVersionLinkList()), runList);
    // The object must be of exactly this class, not of one derived from it.
    EXPECT_EQ(testsupport::dynamicType(*read.get()), typeid(PhaseVersion_proxy));
}

TEST_F(PhaseVersionTestF, AfterClearingTheCacheTheConfigurationIndexRegenerates) {
    const PhaseVersion version = phaseVersion(phase);
    ASSERT_FALSE(version.isNull()) << raisedText();
    const Config other(new ConfigD());
    // The index is keyed by configuration, and the version goes in under the fixture's one.
    AutoIndex<PhaseVersion, Config> index(&PhaseVersion_proxy::configKey);
    ASSERT_EQ(index.addAll(version), 0) << raisedText();
    // The row is changed behind the object's back, so object and index still hold the old
    // configuration until the cache is cleared.
    run("UPDATE phasev7 SET c_config = '" + idText(handleId(other)) + "'");
    run("COMMIT WORK");
    // Clearing drops the loaded state, and the next access reads the row again.
    version.get()->clearCache();
    EXPECT_EQ(version.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(version.get()->config().get(), other.get()) << "read again from the row";
    // The index has moved the version from the old key to the new one by itself; nobody removed
    // and added it again.
    EXPECT_EQ(index.find(other).get(), version.get()) << raisedText();
    EXPECT_TRUE(index.find(config).isNull());
    // The phase and the link list are still reached after the clearing, as the row names them.
    EXPECT_EQ(version.get()->phase().get(), phase.get());
    EXPECT_FALSE(version.get()->systemVersionLinkList().isNull());
    index.removeAll(version);
}

TEST_F(PhaseVersionTestF, ANilConfigurationIsFatalForTheReader) {
    const PhaseVersion version = phaseVersion(phase);
    ASSERT_FALSE(version.isNull()) << raisedText();
    // Writes "0" as the configuration's identifier, which the reader takes as nil.
    run("UPDATE phasev7 SET c_config = '0'");
    run("COMMIT WORK");
    // Without unloading, the version would still have its configuration in memory and never see
    // the changed row.
    version.get()->unload();
    // The reader ends the process, so the call runs in a child process of the test framework; the
    // number must appear in what that process writes to standard error.
    EXPECT_DEATH(version.get()->ensureLoaded(), "110028");
}

TEST_F(PhaseVersionTestF, TheVersionNameIsTheConfigurationsNameAndTheNumber) {
    // This configuration has a real name, which becomes the part before the colon; the number "1"
    // follows it.
    const Config named(new Config_proxy(project, String("Main")));
    const PhaseVersion version = phaseVersion(phase, PhaseVersion(), named);
    ASSERT_FALSE(version.isNull()) << raisedText();
    EXPECT_EQ(version.get()->versionName(), String("Main:1"));
    // An identifier that has no row still gives a handle that is not null; only the loading fails,
    // and the name is then empty.
    const PhaseVersion unloadable(OBID::create("PhaseVersion", kRunImplemId, kProjectTable));
    ASSERT_FALSE(unloadable.isNull());
    EXPECT_EQ(unloadable.get()->versionName(), String());
}

TEST_F(PhaseVersionTestF, TheSelectingConfigurationVersionsAndTheirLinksComeFromOneJoinedQuery) {
    const PhaseVersion version = phaseVersion(phase);
    const PhaseVersion other = phaseVersion(phase);
    const ConfigVersion first = configVersion();
    const ConfigVersion second = configVersion(Version_proxy::kFrozen);
    const OBID firstLink = selects(first, version);
    const OBID secondLink = selects(second, version);
    // The first configuration version selects a second phase version as well. That link must not
    // appear among the links of the version asked.
    selects(first, other);
    // The record of made rows is emptied, so that the count below covers only the two calls that
    // follow.
    knownRows().made.clear();
    EXPECT_EQ(idsOf(version.get()->configVersions()), (std::set<std::string>{idOf(first), idOf(second)}));
    const ORB_Sequence<ConfigPhaseLink> links = version.get()->configVersionLinks();
    EXPECT_EQ(idsOf(links), (std::set<std::string>{idText(firstLink), idText(secondLink)}));
    // The links arrive already loaded, so reading them needs no further query for each.
    for (int32_t i = 0; i < links.length; ++i) EXPECT_EQ(links[i].get()->stateWord(), ORB_proxy::kPresent);
    // Two selecting configuration versions and two calls make four rows; the link to the other
    // phase version has added none.
    EXPECT_EQ(knownRows().made.size(), 4u);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseVersionTestF, UnreadableConfigurationVersionsAreReported) {
    const PhaseVersion version = phaseVersion(phase);
    selects(configVersion(), version);
    // With an empty entry no configuration version can be made from a row.
    RowKinds::set(kConfigVersionKind, {});
    EXPECT_EQ(version.get()->configVersions().length, 0);
    EXPECT_EQ(version.get()->configVersionLinks().length, 0);
    // Both calls answer with an empty sequence, and each reports the failure from its own place.
    // The message is what tells this from a version nobody selects.
    EXPECT_EQ(raisedSites(), (std::vector<std::string>{"112159 \"phasev\", line 200", "112159 \"phasev\", line 205"}));
}

TEST_F(PhaseVersionTestF, ReferrersCountDeactivatedSelectorsOnlyWhenAsked) {
    const PhaseVersion version = phaseVersion(phase);
    // With nobody selecting the version, both counts are 0 and both look-ups null, without a
    // message.
    EXPECT_EQ(version.get()->referrerCount(0), 0);
    EXPECT_EQ(version.get()->referrerCount(1), 0);
    EXPECT_TRUE(version.get()->referrer().isNull());
    EXPECT_TRUE(version.get()->frozenReferrer().isNull());
    const ConfigVersion deactivated = configVersion(Version_proxy::kDeactivated);
    selects(deactivated, version);
    // Argument 0 counts all selecting versions, argument 1 leaves the deactivated ones out: here 1
    // and 0.
    EXPECT_EQ(version.get()->referrerCount(0), 1);
    EXPECT_EQ(version.get()->referrerCount(1), 0);
    EXPECT_EQ(version.get()->activeReferrerCount(), 0);
    EXPECT_EQ(handleId(version.get()->referrer()), handleId(deactivated));
    // A deactivated configuration version also answers as the frozen referrer.
    EXPECT_EQ(handleId(version.get()->frozenReferrer()), handleId(deactivated));
    selects(configVersion(), version);
    // A working configuration version now selects it too, so the counts become 2 and 1.
    EXPECT_EQ(version.get()->referrerCount(0), 2);
    EXPECT_EQ(version.get()->referrerCount(1), 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseVersionTestF, UncountableReferrersAreReported) {
    const PhaseVersion version = phaseVersion(phase);
    run("DROP TABLE configv7");
    // A count that cannot be made is -1 and never 0, since 0 would say that nobody uses the
    // version.
    EXPECT_EQ(version.get()->referrerCount(1), -1);
    EXPECT_TRUE(version.get()->frozenReferrer().isNull());
    // The places follow the order of the calls: first the count, then the look-up of the frozen
    // referrer.
    EXPECT_EQ(raisedSitesOf("phasev"), (std::vector<std::string>{"112127 \"phasev\", line 250", "112127 \"phasev\", line 245"}));
    // The table is put back with its identifier and status columns, since the test dropped it from
    // the fixture's database.
    run("CREATE TABLE configv7 (c_id VARCHAR(80) PRIMARY KEY, c_status SMALLINT)");
}

TEST_F(PhaseVersionTestF, EachFailedReferrerQueryNamesTheVersionByItsIdentifier) {
    const PhaseVersion version = phaseVersion(phase);
    // The link table is what all three queries need, so each of them fails and reports at its own
    // place.
    run("DROP TABLE cnfphlink7");
    EXPECT_TRUE(version.get()->referrer().isNull());
    EXPECT_TRUE(version.get()->frozenReferrer().isNull());
    EXPECT_EQ(version.get()->referrerCount(0), -1);
    EXPECT_EQ(raisedSitesOf("phasev"), (std::vector<std::string>{"112127 \"phasev\", line 240",
                                                                 "112127 \"phasev\", line 245",
                                                                 "112127 \"phasev\", line 250"}));
    const std::string named = "Persistent object " + idText(handleId(version));
    for (const Raised& entry : raised()) {
        // The failed statements may leave messages of other numbers, which need not name the
        // version; only those of the phase version are held to it.
        if (entry.number == 112127) {
            EXPECT_NE(entry.text.find(named), std::string::npos) << entry.text;
        }
    }
}

TEST_F(PhaseVersionTestF, TheContextIsTheOneSelectingConfigurationVersion) {
    const PhaseVersion version = phaseVersion(phase);
    // No selecting version is an ordinary answer: null, and no message.
    EXPECT_TRUE(version.get()->findContext().isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
    const ConfigVersion first = configVersion();
    selects(first, version);
    EXPECT_EQ(version.get()->findContext().get(), first.get());
    // With exactly one selecting configuration version, both calls give that object.
    EXPECT_EQ(version.get()->currentContext().get(), first.get());
    selects(configVersion(), version);
    // Two selecting versions leave no single context. The answer is null as in the first case, but
    // this time a message is raised.
    EXPECT_TRUE(version.get()->findContext().isNull());
    EXPECT_EQ(raisedSites(), (std::vector<std::string>{"112211 \"phasev\", line 255"}));
}

TEST_F(PhaseVersionTestF, TheContextQueryLeavesAnOuterQueryCurrent) {
    const PhaseVersion version = phaseVersion(phase);
    selects(configVersion(), version);
    selects(configVersion(), version);
    Database& db = theDatabase();
    OBID id;
    // The outer query is kept by its pointer, because the select and from calls below apply to the
    // database's current query.
    Query* outer = db.newSelect();
    db.select("c_id", &id);
    db.from("cnfphlink7");
    int rows = 0;
    // Fetching answers 0 for every row. Within the loop the context look-up runs a query of its
    // own on the same database.
    while (db.fetch(outer) == 0) {
        ++rows;
        EXPECT_TRUE(version.get()->findContext().isNull());
    }
    // Both link rows were reached, so the inner query neither ended nor replaced the outer one.
    // Each row gave one message, hence two of the same number.
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(messageNumbers(), "112211 112211 ");
}

// Four phases in the chain A, B, C, D, each with one stored version at the same index. The
// configuration version used as context holds versions of A, B and D, so C is the gap that a walk
// along the chain has to pass over.
class PhaseChainTest : public PhaseVersionTest {
protected:
    void SetUp() override {
        PhaseVersionTest::SetUp();
        const Phase b = newPhase("B");
        const Phase c = newPhase("C");
        const Phase d = newPhase("D");
        chain = {phase, b, c, d};
        // Starts at 1, as A is the head; each later phase is moved behind the one before it.
        for (std::size_t i = 1; i < chain.size(); ++i) {
            ASSERT_EQ(inTransaction([&] { return chain[i].get()->moveBehind(chain[i - 1]); }), 0) << raisedText();
        }
        for (const Phase& p : chain) versions.push_back(phaseVersion(p));
        context = configVersion();
        // The configuration version holds versions of A, B and D, not of C.
        for (const std::size_t i : {0u, 1u, 3u}) configVersionProxy(context)->held[chain[i].get()] = versions[i];
        // The tests compare the raised messages, so those of the setting up are dropped.
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // The versions are let go before their phases, and all of them before the base class
        // clears up.
        versions.clear();
        chain.clear();
        context = ConfigVersion();
        PhaseVersionTest::TearDown();
    }

    std::vector<Phase> chain;
    std::vector<PhaseVersion> versions;
    ConfigVersion context;
};

TEST_F(PhaseChainTest, TheNeighboursSkipPhasesWithoutVersionAndEndAtTheChainsEnds) {
    EXPECT_TRUE(versions[0].get()->previous(context).isNull());
    EXPECT_EQ(versions[0].get()->next(context).get(), versions[1].get());
    // From B the walk passes C, for which the context holds no version, and ends at D; the
    // previous version of D goes back over C in the same way.
    EXPECT_EQ(versions[1].get()->next(context).get(), versions[3].get());
    EXPECT_EQ(versions[3].get()->previous(context).get(), versions[1].get());
    // The version of C is not held by the context, yet it can still be asked: the walk starts from
    // its phase, not from the context's choice.
    EXPECT_EQ(versions[2].get()->previous(context).get(), versions[1].get());
    EXPECT_TRUE(versions[3].get()->next(context).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseChainTest, ANullConfigurationVersionFindsNothing) {
    // Without a context no neighbour can be looked up, so the result is null with one message.
    EXPECT_TRUE(versions[1].get()->next(ConfigVersion()).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173}));
}

TEST_F(PhaseChainTest, AStoredChainThatComesBackStopsTheWalk) {
    // D leads back to B: the walk from B meets B again instead of going round for ever.
    run("UPDATE phase7 SET c_next = '" + idText(handleId(chain[1])) + "' WHERE c_id = '" + idText(handleId(chain[3])) +
        "'");
    run("COMMIT WORK");
    // D still has its old end of chain in memory and must read the changed row.
    chain[3].get()->unload();
    // With nothing held, no phase on the way can end the walk; only meeting the start again can.
    configVersionProxy(context)->held.clear();
    EXPECT_TRUE(versions[1].get()->next(context).isNull());
    EXPECT_EQ(raisedSites(), (std::vector<std::string>{"112404 \"phasev\", line 261"}));
    // C and D were looked up, then B came round again and the walk stopped without asking for it.
    EXPECT_EQ(configVersionProxy(context)->lookUps, 2);
}

TEST_F(PhaseVersionTestF, ThePhasesVersionListReadsItsVersionsWhenNoRowKindWasSet) {
    const PhaseVersion first = phaseVersion(phase);
    const PhaseVersion second = phaseVersion(phase, first);
    ASSERT_FALSE(second.isNull()) << raisedText();
    run("COMMIT WORK");
    // As in a program that links the list without the phase versions' static initialiser.
    RowKinds::setTable({});
    PhaseVersionList_proxy* list = phase.get()->phaseVersionList().get();
    ASSERT_NE(list, nullptr);
    // The list has to forget its versions, or it would answer from memory and never need the row
    // kind.
    list->clearCache();
    EXPECT_EQ(idsOf(list->phaseVersions()), (std::set<std::string>{idOf(first), idOf(second)})) << raisedText();
    // The reading has entered the missing row kind itself, with the function that makes plain
    // phase versions from rows.
    EXPECT_EQ(RowKinds::find("PhaseVersion").fromRow, &objectFromRow<PhaseVersion_proxy>);
}

TEST_F(PhaseVersionTestF, TheDerivedVersionsAreTheSameFromTheListAndFromTheTable) {
    const PhaseVersion base = phaseVersion(phase);
    const PhaseVersion first = phaseVersion(phase, base);
    // The second derived version has another configuration, which must not keep it out of the
    // result.
    const PhaseVersion second = phaseVersion(phase, base, Config(new ConfigD()));
    // A version derived from first is only indirectly based on base, so it is missing from the
    // expected set.
    phaseVersion(phase, first);
    const std::set<std::string> expected{idOf(first), idOf(second)};
    EXPECT_EQ(idsOf(base.get()->derivedPhaseVersions()), expected) << raisedText();
    EXPECT_EQ(idsOf(base.get()->derivedVersions()), expected);
    // Without the list in memory the table answers: the phase names a list the process has
    // not made, and the list class makes none.
    const ORB_Factory listFactory = ORB_admin::instance()->setFactory(
        PhaseVersionList_classInfo, [](const OBID&) -> ORB_proxy* { return nullptr; });
    // A new identifier that belongs to no object in memory and to no row.
    const OBID absent = OBID::create("PhaseVersionList", kRunImplemId, kProjectTable);
    run("UPDATE phase7 SET c_versionl = '" + idText(absent) + "' WHERE c_id = '" + idText(handleId(phase)) + "'");
    run("COMMIT WORK");
    // The phase has to read its changed row, or it would still lead to the list it already holds.
    phase.get()->unload();
    ASSERT_EQ(ORB_admin::findProxy(absent), nullptr);
    EXPECT_EQ(idsOf(base.get()->derivedPhaseVersions()), expected) << raisedText();
    // Restored before the last check, so that list objects can be made again after this test.
    ORB_admin::instance()->setFactory(PhaseVersionList_classInfo, listFactory);
    // Only the ORB's note that it made no list for the phase's identifier.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{120043})) << raisedText();
}

// One phase version that selects two system versions, one working and one frozen. The tests change
// the status of the phase version and read in the notes of the two system versions which of them
// were touched, and in which order.
class PhaseVersionStatusTest : public PhaseVersionTest {
protected:
    void SetUp() override {
        PhaseVersionTest::SetUp();
        // The caller holds a read lock on every object: a derived version saves the copied
        // properties.
        locks.held = {LockClientDouble::kFirstLock};
        version = phaseVersion(phase);
        ASSERT_FALSE(version.isNull()) << raisedText();
        working = storedSystemVersion(storedSystem(storedItem("S1")));
        frozen = storedSystemVersion(storedSystem(storedItem("S2")), Version_proxy::kFrozen);
        // Both are selected through the fixture's helper, whose links have status 1; the test of
        // following new versions depends on that.
        ASSERT_FALSE(select(version, working).isNull()) << raisedText();
        ASSERT_FALSE(select(version, frozen).isNull()) << raisedText();
        ExceptionHandler::instance().clear();
    }
    // The three handles go before the base class clears up, as in the other fixtures.
    void TearDown() override {
        version = PhaseVersion();
        working = SystemVersion();
        frozen = SystemVersion();
        PhaseVersionTest::TearDown();
    }

    PhaseVersion version;
    SystemVersion working;
    SystemVersion frozen;
};

TEST_F(PhaseVersionStatusTest, FreezingFreezesTheWorkingSystemVersionsOnlyAndTheConfigurationVersionsFollow) {
    EXPECT_EQ(version.get()->freeze(String("release")), 0) << raisedText();
    // The notes record the calls a system version received. The comment is handed on to the
    // working one, while the frozen one is not called at all.
    EXPECT_EQ(systemVersionProxy(working)->notes, (std::vector<std::string>{"freeze release"}));
    EXPECT_TRUE(systemVersionProxy(frozen)->notes.empty());
    EXPECT_EQ(version.get()->status(), Version_proxy::kFrozen);
    // The project is told the version's identifier and its new status, 2 for frozen, so that the
    // configuration versions can follow.
    EXPECT_EQ(projectProxy->followed, (std::vector<std::string>{idOf(version) + " 2"}));
    EXPECT_EQ(query("SELECT c_status, c_comments FROM phasev7"), "2|release\n");
}

TEST_F(PhaseVersionStatusTest, AFailedSystemVersionFreezeUndoesTheFreeze) {
    // The system version refuses, so the freeze fails at its first part.
    systemVersionProxy(working)->freezeAnswer = -1;
    EXPECT_EQ(version.get()->freeze(String("release")), -1);
    EXPECT_EQ(raisedSites(), (std::vector<std::string>{"112145 \"phasev\", line 300"}));
    // The configuration versions come after the system versions and are therefore never asked; the
    // row keeps status 1.
    EXPECT_TRUE(projectProxy->followed.empty());
    EXPECT_EQ(query("SELECT c_status FROM phasev7"), "1\n");
}

TEST_F(PhaseVersionStatusTest, ConfigurationVersionsThatCannotFollowFailTheFreeze) {
    // Here the system versions freeze without trouble and the failure comes one step later, from
    // the project.
    projectProxy->followAnswer = -1;
    EXPECT_EQ(version.get()->freeze(String("release")), -1);
    EXPECT_EQ(raisedSites(), (std::vector<std::string>{"112145 \"phasev\", line 305"}));
    // The status is back at 1 in the table, although the failure came late.
    EXPECT_EQ(query("SELECT c_status FROM phasev7"), "1\n");
}

TEST_F(PhaseVersionStatusTest, DeactivatingTakesTheSystemVersionsNoActivePhaseVersionSelects) {
    // As if another active phase version still selected the frozen system version, so it has to be
    // left alone.
    systemVersionProxy(frozen)->activeReferrers = 1;
    EXPECT_EQ(inTransaction([&] { return version.get()->deactivate(); }), 0) << raisedText();
    EXPECT_EQ(version.get()->status(), Version_proxy::kDeactivated);
    const std::string deactivationComment = FullName(112112).text().chars();
    // A working system version cannot go straight to deactivated: it is frozen first, with the
    // standard comment as its text, and deactivated after that.
    EXPECT_EQ(systemVersionProxy(working)->notes,
              (std::vector<std::string>{"freeze " + deactivationComment, "deactivate"}));
    EXPECT_TRUE(systemVersionProxy(frozen)->notes.empty());
    // Emptied so that the notes below hold only what the activation does.
    systemVersionProxy(working)->notes.clear();
    EXPECT_EQ(inTransaction([&] { return version.get()->activate(); }), 0) << raisedText();
    // Activating leads back to frozen, not to working, although the version was working before it
    // was deactivated.
    EXPECT_EQ(version.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(systemVersionProxy(working)->notes, (std::vector<std::string>{"activate"}));
    // The system version that was left out of the deactivation is left out of the activation too.
    EXPECT_TRUE(systemVersionProxy(frozen)->notes.empty());
}

TEST_F(PhaseVersionStatusTest, OnlyLinksOfTheStatusFollowAndOnlyWhileTheVersionWorks) {
    const System system = systemVersionProxy(working)->system();
    // A second version of the same system: the candidate to which a link could move.
    const SystemVersion next = storedSystemVersion(system);
    const Version asVersion(static_cast<Version_proxy*>(next.get()));
    // The links were made with status 1: following links of status 2 moves none.
    EXPECT_EQ(version.get()->followNewVersion(asVersion, LinkObject::LinkStatus(2)), 0) << raisedText();
    // The call succeeded with 0, yet the link still leads to the old version; nothing to follow is
    // not a failure.
    EXPECT_EQ(listOf(version)->find(system).get()->systemVersion().get(), working.get());
    ASSERT_EQ(version.get()->freeze(String("release")), 0) << raisedText();
    // Now the status of the links does fit, but the phase version is frozen, and the link stays
    // where it was. This too answers 0 and raises nothing.
    EXPECT_EQ(version.get()->followNewVersion(asVersion, LinkObject::LinkStatus(1)), 0) << raisedText();
    EXPECT_EQ(listOf(version)->find(system).get()->systemVersion().get(), working.get());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PhaseVersionStatusTest, DerivingAWorkingVersionFreezesItAndCopiesItIntoTheNewOne) {
    // The target has a configuration of its own, so that the new version's configuration can only
    // come from it and not from the base.
    const ConfigVersion target = configVersion(Version_proxy::kWorking, Config(new ConfigD()));
    const PhaseVersion made = version.get()->derive(target);
    ASSERT_FALSE(made.isNull()) << raisedText();
    // The new version remembers the one it was derived from and selects the same system versions
    // in the same order.
    EXPECT_EQ(made.get()->basePhaseVersion().get(), version.get());
    EXPECT_EQ(made.get()->config().get(), configVersionProxy(target)->config().get());
    EXPECT_EQ(selectedIds(made), selectedIds(version));
    // The base was working and is frozen on the way, with a standard text as its comment; the new
    // version is the one that stays open for work.
    EXPECT_EQ(version.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(version.get()->comments(), FullName(112114).text());
    EXPECT_EQ(made.get()->status(), Version_proxy::kWorking);
}

TEST_F(PhaseVersionStatusTest, DerivingAFrozenVersionFreezesNothing) {
    ASSERT_EQ(version.get()->freeze(String("release")), 0) << raisedText();
    // The notes and the project's record still hold the traces of the freeze above, and are
    // emptied to show that deriving adds none.
    systemVersionProxy(working)->notes.clear();
    projectProxy->followed.clear();
    const PhaseVersion made = version.get()->derive(configVersion());
    ASSERT_FALSE(made.isNull()) << raisedText();
    // The comment given at the freeze is kept; a second freeze would have replaced it with the
    // standard text.
    EXPECT_EQ(version.get()->comments(), String("release"));
    EXPECT_TRUE(projectProxy->followed.empty());
    EXPECT_TRUE(systemVersionProxy(working)->notes.empty());
    EXPECT_EQ(selectedIds(made), selectedIds(version));
}

TEST_F(PhaseVersionStatusTest, AFailedDerivationIsReported) {
    // First failure: no configuration version is given. The missing argument is raised first, then
    // the failed derivation.
    EXPECT_TRUE(version.get()->derive(ConfigVersion()).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112138}));
    ExceptionHandler::instance().clear();
    // Second failure: the argument is good, but with no makers installed the new version cannot be
    // made. The first message differs, while the last is the same 112138.
    PhaseMakers::install(nullptr);
    EXPECT_TRUE(version.get()->derive(configVersion()).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112133, 112138}));
}

}  // namespace
}  // namespace phase_version_proxy_test
}  // namespace phasetest
