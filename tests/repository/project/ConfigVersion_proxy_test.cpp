// Tests of the configuration versions: the column list, a "configv7" row as the conversion writes
// it loaded by identifier, the class's factory, the creation with the link list first and its
// refusal, destroy, the answers to the version machinery, the first and last phase versions along
// the chain and a chain that comes back to a phase, the configuration's version list read with no
// row kind set, the derived versions from the list and from the table, the status changes with
// their refusals, and the project letting the links of its working configuration versions follow a
// new version.
#include "ConfigVersionFixture.h"
#include "repository/project/ConfigVersionList_proxy.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DynamicType.h"

#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace config_version_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// The implementation number that dump records carry. It differs from kRunImplemId, so a test can
// tell whether loading replaced it.
constexpr implemId_t kDumpImplemId = 0x00050001u;

// The identifier is taken by value, so changing the number here leaves the caller's identifier as
// it was.
OBID asDumped(OBID id) {
    id.implemId = kDumpImplemId;
    return id;
}

template <class Handle>
std::string idOf(const Handle& handle) {
    return handle.get()->id().asString().chars();
}

TEST(ConfigVersionRow, TheColumnListInOrder) {
    // The order matters beyond this test: a dump record holds bare values without column names.
    // The record in the next test writes fourteen values in just this order.
    EXPECT_EQ(corporatetest::layout(&ConfigVersion_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_customfvlinkl 1", "c_object 1", "c_basev 1",
                                        "c_versionnr 5", "c_status 10", "c_comments 5", "c_creator 5", "c_updator 5",
                                        "c_createtime 12", "c_updatetime 12", "c_freezetime 12",
                                        "c_phasevlinkl 1"}));
    EXPECT_STREQ(ConfigVersion_proxy::tableBaseName(), "configv");
}

using ConfigVersionTestF = ConfigVersionTest;

TEST_F(ConfigVersionTestF, ARowAsTheConversionWritesItIsLoadedByIdentifier) {
    // No configuration version is created here. The identifiers are made up for the dump, so what
    // the object answers later can only come from the restored row.
    OBID dumped = OBID::create("ConfigVersion", kDumpImplemId, kProjectTable);
    const OBID list = OBID::create("ConfigPhaseLinkList", kDumpImplemId, kProjectTable);
    dumpwriter::DumpRecord record;
    // The values go by position: identifier, 0, no custom link list, the configuration as owner,
    // no base version, then number "2", status 2, comments, creator and updator, three times, and
    // the link list. The status 2 is what reads as frozen further down.
    record.obid(dumped).integer(0).obid(OBID::nil()).obid(asDumped(handleId(cfg))).obid(OBID::nil());
    record.string("2").integer(2).string("done").string("ann").string("bob");
    record.integer(100).integer(200).integer(300).obid(list);
    dumpwriter::DumpFile file;
    file.record(record);
    ASSERT_TRUE(file.writeTo(dir.file("configv7.tbl")));
    // Ends the transaction in which the fixture's rows were written, before the restore opens its
    // own.
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    {
        // The block closes the dump and its transaction before the output is compared and the row
        // is read.
        DbTransaction pass(theDatabase());
        TableDump<ConfigVersion_proxy> dump(kProjectTable);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table configv7 ...\n");
    // The restored row is asked for under the run's number, not the one the record was written
    // with.
    dumped.implemId = kRunImplemId;
    const ConfigVersion read(dumped);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(testsupport::dynamicType(*read.get()), typeid(ConfigVersion_proxy));
    // Making the object from its identifier reads nothing yet. The call to config below is the
    // first that needs the row, which is why the state is checked before it.
    EXPECT_EQ(read.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(read.get()->config().get(), cfg.get()) << raisedText();
    EXPECT_EQ(read.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(read.get()->versionNumber().text(), String("2"));
    EXPECT_EQ(read.get()->comments(), String("done"));
    EXPECT_TRUE(read.get()->baseConfigVersion().isNull());
    // The link list's identifier in the last column was changed to the run's number too. The list
    // has no row here, so its identifier is compared and nothing is read from it.
    OBID runList = list;
    runList.implemId = kRunImplemId;
    EXPECT_EQ(handleId(read.get()->phaseVersionLinkList()), runList);
    EXPECT_EQ(read.get()->project().get(), projectProxy);
    // The casts turn the expected pointers into the base types that the handles give, so that both
    // sides compare as the same type. The configuration answers as the custom level, the project
    // as the enclosing level version.
    EXPECT_EQ(read.get()->customLevel().get(), static_cast<CustomLevel_proxy*>(cfg.get()));
    EXPECT_EQ(read.get()->enclosingLevelVersion(ConfigVersion()).get(),
              static_cast<CustomLevelVersion_proxy*>(projectProxy));
    EXPECT_EQ(read.get()->tableName(), String("configv7"));
}

TEST_F(ConfigVersionTestF, TheFactoriesMakeVersionsAndListsNotYetFetched) {
    // The class name in the identifier decides which factory makes the object. There is no row for
    // either identifier, and none is needed, as the objects remain not fetched.
    const ConfigVersion version(OBID::create("ConfigVersion", kRunImplemId, kProjectTable));
    const ConfigPhaseLinkList list(OBID::create("ConfigPhaseLinkList", kRunImplemId, kProjectTable));
    ASSERT_FALSE(version.isNull());
    ASSERT_FALSE(list.isNull());
    EXPECT_EQ(testsupport::dynamicType(*version.get()), typeid(ConfigVersion_proxy));
    EXPECT_EQ(testsupport::dynamicType(*list.get()), typeid(ConfigPhaseLinkList_proxy));
    EXPECT_EQ(version.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(list.get()->stateWord(), ORB_proxy::kNotFetched);
}

TEST_F(ConfigVersionTestF, CreateStoresTheLinkListBeforeTheVersionsRow) {
    const ConfigVersion version = newConfigVersion();
    ASSERT_FALSE(version.isNull()) << raisedText();
    const ConfigPhaseLinkList list = version.get()->phaseVersionLinkList();
    ASSERT_FALSE(list.isNull());
    // The two rows refer to each other: the list names the version as its owner and the version
    // names the list in c_phasevlinkl. The version's identifier must thus be settled before the
    // list's row is written.
    EXPECT_EQ(query("SELECT c_owner FROM cnfphlinkl7"), idOf(version) + "\n");
    EXPECT_EQ(query("SELECT c_object, c_status, c_phasevlinkl, c_versionnr FROM configv7"),
              idOf(cfg) + "|1|" + idOf(list) + "|1\n");
    EXPECT_EQ(list.get()->configVersion().get(), version.get());
    EXPECT_EQ(testsupport::dynamicType(*version.get()), typeid(ConfigVersion_proxy));
    // An empty selection gives an empty sequence and null first and last versions. None of these
    // counts as an error, as the last check shows.
    EXPECT_TRUE(version.get()->phaseVersions().length == 0);
    EXPECT_TRUE(version.get()->firstPhaseVersion().isNull());
    EXPECT_TRUE(version.get()->lastPhaseVersion().isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ConfigVersionTestF, ARefusedLinkListLeavesNoRowOfTheVersion) {
    // The link list's creation is made to fail. As it comes before the version's own row, the
    // failure leaves nothing in either table that would have to be undone.
    refuseCreation("ConfigPhaseLinkList");
    EXPECT_TRUE(newConfigVersion().isNull());
    const std::vector<std::string> at = raisedSitesOf("configv");
    EXPECT_EQ(at, (std::vector<std::string>{"112133 \"configv\", line 100"})) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM configv7"), "0\n");
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlinkl7"), "0\n");
}

TEST_F(ConfigVersionTestF, DestroyTakesTheLinkListWithItsLinksAndTheRow) {
    const ConfigVersion version = newConfigVersion();
    // The phase version selected here is working and has this one selection, so destroying the
    // configuration version removes it too and the line is printed.
    ASSERT_EQ(choose(version, versionOf(phase)), 0) << raisedText();
    // The list removes the version it selected.
    testing::internal::CaptureStdout();
    EXPECT_EQ(inTransaction([&] { return version.get()->destroy(); }), 0) << raisedText();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Removing Version C:1 of A\n");
    EXPECT_EQ(query("SELECT count(*) FROM configv7"), "0\n");
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlinkl7"), "0\n");
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlink7"), "0\n");
}

TEST_F(ConfigVersionTestF, AVersionWithADerivedOneIsNoLeafAndStays) {
    const ConfigVersion base = newConfigVersion();
    const ConfigVersion derived = newConfigVersion(cfg, base);
    ASSERT_FALSE(derived.isNull()) << raisedText();
    // The sequence holds the one version made with base as its base version, as the same object.
    const ORB_Sequence<ConfigVersion> found = base.get()->derivedConfigVersions();
    ASSERT_EQ(found.length, 1) << raisedText();
    EXPECT_EQ(found[0].get(), derived.get());
    EXPECT_EQ(base.get()->isRemovable(), 0);
    EXPECT_EQ(derived.get()->isRemovable(), 1);
    // Destroy refuses for the same reason for which isRemovable answers 0. Number 112209 is also
    // what refuses to remove a phase version with a derived one. Both rows remain.
    EXPECT_EQ(inTransaction([&] { return base.get()->destroy(); }), -1);
    EXPECT_TRUE(ExceptionHandler::instance().contains(112209)) << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM configv7"), "2\n");
}

// A configuration that hides its version list once told to, so that its versions read their
// derived versions from the table.
class ListlessConfigD : public Config_proxy {
public:
    // The constructor initialises RepositoryObject_proxy itself because it is a virtual base: C++
    // leaves that to the most derived class, and the initialiser inside Config_proxy is passed
    // over for an object of this class.
    ListlessConfigD(const Project& project, const char* name)
        : RepositoryObject_proxy(Config_classInfo, static_cast<uint32_t>(kProjectTable)),
          Config_proxy(project, String(name)) {}
    // Reports this class's own type, since the inherited answer would name another class than the
    // object really has.
    const std::type_info& typeId() const override { return typeid(ListlessConfigD); }
    ConfigVersionList configVersionList() override {
        return hideList ? ConfigVersionList() : Config_proxy::configVersionList();
    }
    // Starts as false so that the configuration and its versions can be created and entered in the
    // list in the usual way; the test sets it later.
    bool hideList = false;
};

TEST_F(ConfigVersionTestF, TheConfigurationsVersionListReadsItsVersionsWhenNoRowKindWasSet) {
    const ConfigVersion base = newConfigVersion();
    // The configuration handle is null here and only the base is given, yet the new version is
    // read from cfg's list below, next to its base.
    const ConfigVersion derived = newConfigVersion(Config(), base);
    ASSERT_FALSE(derived.isNull()) << raisedText();
    // As in a program that links the list without the configuration versions' static
    // initialiser.
    RowKinds::setTable({});
    // Emptying the whole table leaves no entry for the class. That is not the same as an entry set
    // to an empty row kind, with which the version list reads nothing.
    ConfigVersionList_proxy* list = cfg.get()->configVersionList().get();
    ASSERT_NE(list, nullptr);
    // Makes the list go to its rows again; with the versions still cached the missing row kind
    // would not be noticed.
    list->clearCache();
    const ORB_Sequence<ConfigVersion> read = list->configVersions();
    ASSERT_EQ(read.length, 2) << raisedText();
    EXPECT_EQ(read[0].get(), base.get());
    EXPECT_EQ(read[1].get(), derived.get());
    // The list has entered the row kind itself, with the function that makes configuration
    // versions from rows.
    EXPECT_EQ(RowKinds::find("ConfigVersion").fromRow, &objectFromRow<ConfigVersion_proxy>);
}

TEST_F(ConfigVersionTestF, TheTableGivesTheSameDerivedVersionsAsTheList) {
    // The plain pointer is kept beside the handle to reach hideList, which the handle's class does
    // not know.
    auto* proxy = new ListlessConfigD(project, "L");
    const Config listless(proxy);
    ASSERT_EQ(inTransaction([&] { return listless.get()->create() != 0 ? -1 : configListProxy->add(listless); }), 0)
        << raisedText();
    configs.push_back(listless);
    const ConfigVersion base = newConfigVersion(listless);
    const ConfigVersion derived = newConfigVersion(listless, base);
    // A third version derived from the second makes a line of three. The answer for base must be
    // the one directly derived from it, so both ways have to give a length of 1 and not 2.
    newConfigVersion(listless, derived);
    ASSERT_FALSE(derived.isNull()) << raisedText();
    const ORB_Sequence<ConfigVersion> fromList = base.get()->derivedConfigVersions();
    proxy->hideList = true;
    // The trace behind this mark must name configv7. Without that check the second answer could
    // come from the list again, and the comparison would prove nothing.
    const std::size_t mark = trace().size();
    const ORB_Sequence<ConfigVersion> fromTable = base.get()->derivedConfigVersions();
    EXPECT_NE(traceSince(mark).find("configv7"), std::string::npos);
    ASSERT_EQ(fromList.length, 1) << raisedText();
    ASSERT_EQ(fromTable.length, 1) << raisedText();
    EXPECT_EQ(fromList[0].get(), derived.get());
    EXPECT_EQ(fromTable[0].get(), derived.get());
    // An unreadable table: the configuration's name in the message.
    run("DROP TABLE configv7");
    // A failed read gives an empty sequence, just as a version with nothing derived would; the
    // raised message makes the difference.
    EXPECT_EQ(base.get()->derivedConfigVersions().length, 0);
    EXPECT_EQ(raisedSitesOf("configv"), (std::vector<std::string>{"112159 \"configv\", line 200"})) << raisedText();
    // When the derived versions cannot be read, the version counts as not removable, so an
    // unreadable table does not open the way to destroying a base version.
    EXPECT_EQ(base.get()->isRemovable(), 0);
}

TEST_F(ConfigVersionTestF, NoVersionSelectsAConfigurationVersionItIsItsOwnContext) {
    const ConfigVersion version = newConfigVersion();
    EXPECT_TRUE(version.get()->referrer().isNull());
    EXPECT_TRUE(version.get()->frozenReferrer().isNull());
    // The count is 1 with either argument although there is no referrer: the version stands for
    // itself, as it does when asked for its context.
    EXPECT_EQ(version.get()->referrerCount(0), 1);
    EXPECT_EQ(version.get()->referrerCount(1), 1);
    EXPECT_EQ(version.get()->findContext().get(), version.get());
    EXPECT_EQ(version.get()->currentContext().get(), version.get());
    EXPECT_EQ(version.get()->isChangeable(), 1);
    ASSERT_EQ(version.get()->freeze(String("done")), 0) << raisedText();
    // Freezing ends the current context, since that has to be a version one can still change,
    // while findContext goes on giving the version itself.
    EXPECT_TRUE(version.get()->currentContext().isNull());
    EXPECT_EQ(version.get()->findContext().get(), version.get());
    EXPECT_EQ(version.get()->isChangeable(), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// ---- the phase chain ----

class ConfigChainTest : public ConfigVersionTest {
protected:
    // Each phase is moved behind the one before it, so the chain does not depend on the place a
    // new phase gets. The version is made last and selects nothing.
    void SetUp() override {
        ConfigVersionTest::SetUp();
        // The chain A (the fixture's), B, C, D.
        b = newPhase("B");
        c = newPhase("C");
        d = newPhase("D");
        ASSERT_EQ(inTransaction([&] { return b.get()->moveBehind(phase); }), 0) << raisedText();
        ASSERT_EQ(inTransaction([&] { return c.get()->moveBehind(b); }), 0) << raisedText();
        ASSERT_EQ(inTransaction([&] { return d.get()->moveBehind(c); }), 0) << raisedText();
        version = newConfigVersion();
        ASSERT_FALSE(version.isNull()) << raisedText();
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        version = ConfigVersion();
        // The phases and the version are let go before the base fixture is taken down.
        b = c = d = Phase();
        ConfigVersionTest::TearDown();
    }

    // The stored next (or previous) phase of from becomes to; from reads its row again.
    void relink(const Phase& from, const char* column, const Phase& to) {
        // Writes one direction of one link straight to the table and leaves the neighbour's
        // opposite column alone. This gives chains that contradict themselves. A null phase for to
        // clears the link.
        run("UPDATE phase7 SET " + std::string(column) + " = '" + idText(handleId(to)) + "' WHERE c_id = '" +
            idText(handleId(from)) + "'");
        // The change is committed and the phase unloaded, so that its next use reads the altered
        // row and not the old values.
        run("COMMIT WORK");
        from.get()->unload();
    }

    Phase b;
    Phase c;
    Phase d;
    ConfigVersion version;
};

TEST_F(ConfigChainTest, TheFirstAndLastPhaseVersionsSkipThePhasesWithoutOne) {
    const PhaseVersion ofB = versionOf(b);
    const PhaseVersion ofC = versionOf(c);
    // C is chosen before B on purpose: the first version must follow the chain and not the order
    // of selecting. A at the front and D at the end have no version and are passed over.
    ASSERT_EQ(choose(version, ofC), 0) << raisedText();
    ASSERT_EQ(choose(version, ofB), 0) << raisedText();
    EXPECT_EQ(version.get()->firstPhaseVersion().get(), ofB.get());
    EXPECT_EQ(version.get()->lastPhaseVersion().get(), ofC.get());
    EXPECT_EQ(selection(version), (std::vector<std::string>{"B:1", "C:1"}));
    // Asked within this configuration version, the successor of B's version is the version of C.
    EXPECT_EQ(ofB.get()->next(version).get(), ofC.get());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ConfigChainTest, AChainComingBackToAPhaseStopsTheWalkWithThePhaseListsMessage) {
    // D's next is B again; the walk from A meets B a second time.
    relink(d, "c_next", b);
    // Nothing is selected, so the walk finds no version at which to stop early: it goes A, B, C, D
    // and then B again. It ends there with a null result and a message instead of going round for
    // good.
    EXPECT_TRUE(version.get()->firstPhaseVersion().isNull());
    EXPECT_EQ(raisedSitesOf("configv"), (std::vector<std::string>{"112404 \"configv\", line 210"})) << raisedText();
    EXPECT_NE(raisedText().find("comes back to"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    // The first ring is undone before the second is made, so that the backward walk D, C, B, A, C
    // meets one fault only.
    relink(d, "c_next", Phase());
    // A's previous is C; the walk back from D meets C a second time.
    relink(phase, "c_previous", c);
    EXPECT_TRUE(version.get()->lastPhaseVersion().isNull());
    EXPECT_EQ(raisedSitesOf("configv"), (std::vector<std::string>{"112404 \"configv\", line 211"})) << raisedText();
}

// ---- status changes ----

class ConfigStatusTest : public ConfigVersionTest {
protected:
    // Starts from a working configuration version that selects one working phase version, the pair
    // whose statuses must change together.
    void SetUp() override {
        ConfigVersionTest::SetUp();
        version = newConfigVersion();
        selected = versionOf(phase);
        ASSERT_EQ(choose(version, selected), 0) << raisedText();
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        version = ConfigVersion();
        selected = PhaseVersion();
        ConfigVersionTest::TearDown();
    }

    // The stored status of the configuration version forced to status; it reads its row
    // again.
    void forceStatus(const ConfigVersion& of, int status) {
        // Bypasses the status methods and their checks, so a configuration version can be
        // deactivated or frozen while the phase version it selects is still working. The methods
        // themselves would change the phase version along with it.
        run("UPDATE configv7 SET c_status = " + std::to_string(status) + " WHERE c_id = '" + idOf(of) + "'");
        run("COMMIT WORK");
        // Without this the object would go on answering with the status it had read before the
        // update.
        of.get()->unload();
    }

    ConfigVersion version;
    PhaseVersion selected;
};

TEST_F(ConfigStatusTest, FreezingFreezesTheWorkingPhaseVersionsWithTheSameComments) {
    const Phase other = newPhase("B");
    const PhaseVersion frozen = versionOf(other);
    // One selected version is frozen already and has its own comments, the other is still working,
    // so the test shows how freezing treats the two.
    ASSERT_EQ(inTransaction([&] { return frozen.get()->freeze(String("earlier")); }), 0) << raisedText();
    ASSERT_EQ(choose(version, frozen), 0) << raisedText();
    EXPECT_EQ(version.get()->freeze(String("release")), 0) << raisedText();
    EXPECT_EQ(version.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(selected.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(selected.get()->comments(), String("release"));
    // A phase version that was frozen before is passed over: its comments stay "earlier" and are
    // not replaced by "release".
    EXPECT_EQ(frozen.get()->comments(), String("earlier"));
    EXPECT_EQ(storedStatus("configv7", handleId(version)), "2\n");
    EXPECT_EQ(storedStatus("phasev7", handleId(selected)), "2\n");
}

TEST_F(ConfigStatusTest, FreezingAFrozenVersionOutsideAnyLevelLeavesItsPhaseVersionsWorking) {
    forceStatus(version, Version_proxy::kFrozen);
    // The refusal must come before the walk over the phase versions. Otherwise selected would be
    // frozen by a call that failed.
    EXPECT_EQ(version.get()->freeze(String("again")), -1);
    EXPECT_TRUE(ExceptionHandler::instance().contains(112175)) << raisedText();
    EXPECT_EQ(storedStatus("phasev7", handleId(selected)), "1\n");
    EXPECT_EQ(selected.get()->status(), Version_proxy::kWorking);
    EXPECT_EQ(storedStatus("configv7", handleId(version)), "2\n");
}

TEST_F(ConfigStatusTest, TheRefusedStatusChangesChangeNothing) {
    // A case names the status to start from, the method to call and the messages expected. The two
    // ways to be refused a deactivation have different causes, 112176 and 112177, under one
    // summary; activation has one cause for both of its cases.
    struct Case {
        const char* name;
        int status;
        bool activate;
        std::vector<std::string> lines;
    } cases[] = {
        {"deactivate a working version", Version_proxy::kWorking, false,
         {"112176 \"configv\", line 312", "112136 \"configv\", line 313"}},
        {"deactivate a deactivated version", Version_proxy::kDeactivated, false,
         {"112177 \"configv\", line 310", "112136 \"configv\", line 311"}},
        {"activate a working version", Version_proxy::kWorking, true,
         {"112178 \"configv\", line 320", "112121 \"configv\", line 321"}},
        {"activate a frozen version", Version_proxy::kFrozen, true,
         {"112178 \"configv\", line 320", "112121 \"configv\", line 321"}},
    };
    for (const Case& c : cases) {
        // The status is forced anew for each case, so the cases share one version without
        // depending on their order.
        forceStatus(version, c.status);
        ExceptionHandler::instance().clear();
        EXPECT_EQ(c.activate ? version.get()->activate() : version.get()->deactivate(), -1) << c.name;
        EXPECT_EQ(raisedSitesOf("configv"), c.lines) << c.name << "\n" << raisedText();
        EXPECT_EQ(storedStatus("configv7", handleId(version)), std::to_string(c.status) + "\n") << c.name;
        // The selected version stays working throughout: a refused change does not reach the phase
        // versions.
        EXPECT_EQ(storedStatus("phasev7", handleId(selected)), "1\n") << c.name;
    }
}

TEST_F(ConfigStatusTest, WithoutTheStatusChangeRightNeitherDeactivationNorActivation) {
    // The version is frozen first because deactivating a working one would be refused for its
    // status, and the missing right would not be reached.
    ASSERT_EQ(version.get()->freeze(String("release")), 0) << raisedText();
    prohibit(version.get(), 0x200);
    EXPECT_EQ(version.get()->deactivate(), -1);
    // There is a summary and no cause from this class, which sets the missing right apart from a
    // wrong status. The same holds for the activation below.
    EXPECT_EQ(raisedSitesOf("configv"), (std::vector<std::string>{"112136 \"configv\", line 314"})) << raisedText();
    EXPECT_EQ(storedStatus("configv7", handleId(version)), "2\n");
    // The version cannot be deactivated by its own method without the right, so the status is
    // written to the table.
    forceStatus(version, Version_proxy::kDeactivated);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(version.get()->activate(), -1);
    EXPECT_EQ(raisedSitesOf("configv"), (std::vector<std::string>{"112121 \"configv\", line 322"})) << raisedText();
    EXPECT_EQ(storedStatus("configv7", handleId(version)), "3\n");
}

TEST_F(ConfigStatusTest, DeactivationKeepsWhatAnotherActiveVersionSelectsAndActivationBringsAllBack) {
    // shared is frozen and selected by the fixture's version and by other, which works on.
    const Phase b = newPhase("B");
    const PhaseVersion shared = versionOf(b);
    // The version has to be frozen, or the second configuration version could not select it.
    ASSERT_EQ(inTransaction([&] { return shared.get()->freeze(String("earlier")); }), 0) << raisedText();
    const ConfigVersion other = newConfigVersion();
    ASSERT_EQ(choose(version, shared), 0) << raisedText();
    ASSERT_EQ(choose(other, shared), 0) << raisedText();
    ASSERT_EQ(version.get()->freeze(String("release")), 0) << raisedText();

    EXPECT_EQ(version.get()->deactivate(), 0) << raisedText();
    EXPECT_EQ(storedStatus("configv7", handleId(version)), "3\n");
    // The version was the one configuration version selecting selected, so that is deactivated
    // with it. The next check shows the contrast: shared has a working selector left and stays at
    // 2.
    EXPECT_EQ(storedStatus("phasev7", handleId(selected)), "3\n");
    EXPECT_EQ(storedStatus("phasev7", handleId(shared)), "2\n");

    EXPECT_EQ(version.get()->activate(), 0) << raisedText();
    EXPECT_EQ(storedStatus("configv7", handleId(version)), "2\n");
    EXPECT_EQ(storedStatus("phasev7", handleId(selected)), "2\n");
    EXPECT_EQ(storedStatus("phasev7", handleId(shared)), "2\n");

    // Once other is deactivated too, the last active selection of shared ends with this one's.
    ASSERT_EQ(other.get()->freeze(String("release")), 0) << raisedText();
    ASSERT_EQ(other.get()->deactivate(), 0) << raisedText();
    // Deactivating other leaves shared alone because version was activated again above and still
    // selects it.
    EXPECT_EQ(storedStatus("phasev7", handleId(shared)), "2\n");
    EXPECT_EQ(version.get()->deactivate(), 0) << raisedText();
    EXPECT_EQ(storedStatus("phasev7", handleId(shared)), "3\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// ---- following a new version ----

class FollowingTest : public ConfigStatusTest {
protected:
    void SetUp() override {
        ConfigStatusTest::SetUp();
        // selected, frozen, is selected by the working version and by a frozen one.
        ASSERT_EQ(inTransaction([&] { return selected.get()->freeze(String("done")); }), 0) << raisedText();
        frozenOne = newConfigVersion();
        ASSERT_EQ(choose(frozenOne, selected), 0) << raisedText();
        ASSERT_EQ(frozenOne.get()->freeze(String("release")), 0) << raisedText();
        // The version to follow is derived from selected and still working; no configuration
        // version selects it yet.
        next = versionOf(phase, selected);
        ASSERT_FALSE(next.isNull()) << raisedText();
        // The counter is set back so that the tests count the queries of their own calls and not
        // those of the preparation.
        chainProject->configVersionQueries = 0;
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        frozenOne = ConfigVersion();
        next = PhaseVersion();
        ConfigStatusTest::TearDown();
    }

    // The project's own walk over its configuration versions, in a transaction.
    int follow(const PhaseVersion& newVersion, int status = 1) {
        return inTransaction([&] {
            // The qualified name calls Project_proxy's own function even where the class of
            // chainProject overrides it. The default status of 1 is the one the fixture's links
            // have.
            return chainProject->Project_proxy::checkConfigVersions(Version(newVersion.get()), status);
        });
    }

    PhaseVersion selectedBy(const ConfigVersion& of) { return of.get()->findPhaseVersion(phase); }

    ConfigVersion frozenOne;
    PhaseVersion next;
};

TEST_F(FollowingTest, TheWorkingVersionsLinksFollowTheFrozenVersionsKeepTheirs) {
    EXPECT_EQ(follow(next), 0) << raisedText();
    // The project asks for its configuration versions once in a walk, and not once for each link.
    EXPECT_EQ(chainProject->configVersionQueries, 1);
    EXPECT_EQ(selectedBy(version).get(), next.get());
    EXPECT_EQ(selectedBy(frozenOne).get(), selected.get());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FollowingTest, OnlyLinksOfTheStatusFollow) {
    // The fixture's links have status 1 and the call asks for 2. That nothing matches is no error:
    // the walk returns 0 and the old selection stays.
    EXPECT_EQ(follow(next, 2), 0) << raisedText();
    EXPECT_EQ(selectedBy(version).get(), selected.get());
}

TEST_F(FollowingTest, ADeactivatedVersionAsksNoConfigurationVersion) {
    ASSERT_EQ(inTransaction([&] {
                  // The version reaches deactivated by way of frozen, and a failed freeze ends the
                  // lambda with -1 before deactivate is tried.
                  if (next.get()->freeze(String("done")) != 0) return -1;
                  return next.get()->deactivate();
              }),
              0)
        << raisedText();
    // Set back again, so that nothing the freeze above may have asked is counted.
    chainProject->configVersionQueries = 0;
    EXPECT_EQ(follow(next), 0) << raisedText();
    // The version's status is looked at before the project asks for any configuration version, so
    // a deactivated version costs no query and returns 0.
    EXPECT_EQ(chainProject->configVersionQueries, 0);
    EXPECT_EQ(selectedBy(version).get(), selected.get());
}

TEST_F(FollowingTest, AWorkingVersionThatCannotFollowFailsTheWalkAndTheFreeze) {
    // The working version's link to selected follows (status 2) and cannot be replaced: the
    // new link is refused.
    run("UPDATE cnfphlink7 SET c_status = 2 WHERE c_configv = '" + idText(version.get()->id()) + "'");
    const ConfigPhaseLink link = linksOf(version)->find(phase);
    ASSERT_FALSE(link.isNull());
    // The link object was read before and would otherwise answer with its old status of 1.
    link.get()->unload();
    // The trigger refuses new rows in the link table while reading and deleting still work, so the
    // walk fails just where the link to next would be stored.
    run("CREATE TRIGGER refuseLinks BEFORE INSERT ON cnfphlink7 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    run("COMMIT WORK");
    // With this set, the freeze below reaches the project's walk, as the count of one query shows.
    chainProject->walkConfigVersions = true;
    EXPECT_EQ(next.get()->freeze(String("done")), -1);
    EXPECT_EQ(chainProject->configVersionQueries, 1);
    EXPECT_TRUE(ExceptionHandler::instance().contains(112168)) << raisedText();
    // The failure reaches back to the caller: the new version is still working in the table, and
    // the configuration version keeps its link to the old one.
    EXPECT_EQ(storedStatus("phasev7", handleId(next)), "1\n");
    EXPECT_EQ(selectedBy(version).get(), selected.get());
}

TEST_F(FollowingTest, AnInoperableProjectOrANullVersionFollowsNothing) {
    projectProxy->setStatus(Project_proxy::kOffline);
    // An offline project refuses before it asks for its configuration versions, so the counter
    // stays at 0.
    EXPECT_EQ(follow(next), -1);
    EXPECT_TRUE(ExceptionHandler::instance().contains(118010)) << raisedText();
    EXPECT_EQ(chainProject->configVersionQueries, 0);
    // The project is made operable again, so that the next refusal can only be due to the null
    // version. That one raises a single message.
    projectProxy->setStatus(Project_proxy::kOperable);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(inTransaction([&] { return chainProject->Project_proxy::checkConfigVersions(Version(), 1); }), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173}));
    EXPECT_EQ(selectedBy(version).get(), selected.get());
}

}  // namespace
}  // namespace config_version_proxy_test
}  // namespace phasetest
