// Tests of a phase version's selection of system versions: the look-ups, creating a version
// of a system the phase already has one of, selecting again, a version of another phase, the
// copy of a system version within the phase and across phases (a failed contents copy leaves
// what was committed before it, the notice on standard output), the copy of a whole phase
// version, the enclosing level version and the rename check; and a system's selected version
// after a configuration version selects another version of the phase.
#include "ConfigVersionFixture.h"

#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_version_systems_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// The identifier as text, the form in which it is compared with columns and put into queries. The
// handle must not be null.
template <class Handle>
std::string idOf(const Handle& handle) {
    return handle.get()->id().asString().chars();
}

// A configuration version that has chosen one version of the fixture's phase. The tests fill that
// phase version with system versions and pass the configuration version as the context of the
// calls that need one.
class SystemSelectionTest : public ConfigVersionTest {
protected:
    void SetUp() override {
        ConfigVersionTest::SetUp();
        context = newConfigVersion();
        version = versionOf(phase);
        ASSERT_FALSE(version.isNull()) << raisedText();
        ASSERT_EQ(choose(context, version), 0) << raisedText();
        // Messages raised while setting up are dropped, so that the tests can compare the complete
        // list of raised places.
        ExceptionHandler::instance().clear();
    }
    // The handles go before the base class clears up what they refer to.
    void TearDown() override {
        context = ConfigVersion();
        version = PhaseVersion();
        ConfigVersionTest::TearDown();
    }

    // A stored version of a new system of a new item of that name, in the phase (the
    // fixture's unless given).
    SystemVersion newSystemVersion(const char* name, const Phase& of = Phase(), int status = Version_proxy::kWorking) {
        // Each call stores a new item and a new system. Two calls with the name "S" in different
        // phases therefore give two systems that agree only in name and type, which the copies
        // across phases rely on.
        return storedSystemVersion(storedSystem(storedItem(name), "DFD", of), status);
    }

    // Counts the rows in the link table, not the links in memory. The result of a query ends with
    // a line break, so one link reads "1\n".
    std::string linksOfVersion(const PhaseVersion& of) {
        return query("SELECT count(*) FROM phsyslink7 WHERE c_phasev = '" + idOf(of) + "'");
    }

    ConfigVersion context;
    PhaseVersion version;
};

TEST_F(SystemSelectionTest, TheLookUpsGoThroughTheLinkList) {
    const SystemVersion selected = newSystemVersion("S");
    const System system = selected.get()->system();
    // Status 2 is given here so that the second selection below, with status 1, can show whether
    // the link was changed.
    ASSERT_EQ(inTransaction([&] { return version.get()->select(selected, LinkObject::LinkStatus(2)); }), 0)
        << raisedText();
    const PhaseSystemLink link = version.get()->findSystemVersionLink(selected);
    ASSERT_FALSE(link.isNull());
    EXPECT_EQ(static_cast<int>(link.get()->status()), 2);
    // The system, its name with the type, and its item with the type are three ways to the same
    // entry; each must give the same object for the version and for the link.
    EXPECT_EQ(version.get()->findSystemVersion(system).get(), selected.get());
    EXPECT_EQ(version.get()->findSystemVersion(String("S"), SystemType("DFD")).get(), selected.get());
    EXPECT_EQ(version.get()->findSystemVersion(system.get()->item(), SystemType("DFD")).get(), selected.get());
    EXPECT_EQ(version.get()->findSystemVersionLink(system).get(), link.get());
    EXPECT_EQ(version.get()->findSystemVersionLink(String("S"), SystemType("DFD")).get(), link.get());
    EXPECT_EQ(version.get()->findSystemVersionLink(system.get()->item(), SystemType("DFD")).get(), link.get());
    // The name alone is not enough: the same name with another type finds nothing, and raises
    // nothing.
    EXPECT_TRUE(version.get()->findSystemVersion(String("S"), SystemType("ERD")).isNull());
    // Selecting it again keeps the link and its status.
    EXPECT_EQ(inTransaction([&] { return version.get()->select(selected, LinkObject::LinkStatus(1)); }), 0);
    EXPECT_EQ(static_cast<int>(version.get()->findSystemVersionLink(selected).get()->status()), 2);
    // The second selection succeeded without writing a second row.
    EXPECT_EQ(linksOfVersion(version), "1\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemSelectionTest, AVersionOfAnotherPhaseIsNeitherSelectedNorDerived) {
    const Phase b = newPhase("B");
    const SystemVersion foreign = newSystemVersion("S", b);
    // The system belongs to phase B while the version belongs to the fixture's phase, and that
    // alone makes the selection fail.
    EXPECT_EQ(inTransaction([&] { return version.get()->select(foreign, LinkObject::LinkStatus(1)); }), -1);
    // The cause is raised first and the failed operation second, both by the same module.
    EXPECT_EQ(raisedSitesOf("phasev"),
              (std::vector<std::string>{"112190 \"phasev\", line 509", "112163 \"phasev\", line 510"}))
        << raisedText();
    // Cleared between the two attempts, or the second comparison would also see the messages of
    // the first.
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(version.get()->derive(foreign, context).isNull());
    EXPECT_EQ(raisedSitesOf("phasev"),
              (std::vector<std::string>{"112190 \"phasev\", line 435", "112137 \"phasev\", line 436"}))
        << raisedText();
    EXPECT_EQ(linksOfVersion(version), "0\n");
}

TEST_F(SystemSelectionTest, ASystemWithASelectedVersionGetsNoOtherMadeHere) {
    const SystemVersion selected = newSystemVersion("S");
    ASSERT_EQ(inTransaction([&] { return version.get()->select(selected, LinkObject::LinkStatus(1)); }), 0);
    const Item item = selected.get()->system().get()->item();
    // The item and type lead to a system that already has a version selected here, so the creation
    // is refused and answers null.
    EXPECT_TRUE(version.get()->createSystemVersion(item, SystemType("DFD"), context, 1).isNull());
    EXPECT_EQ(raisedSitesOf("phasev"),
              (std::vector<std::string>{"112172 \"phasev\", line 404", "112133 \"phasev\", line 405"}))
        << raisedText();
    // The one row is the version selected before; the refusal came without storing another.
    EXPECT_EQ(query("SELECT count(*) FROM systemv7"), "1\n");
}

TEST_F(SystemSelectionTest, ACopyWithinThePhaseSelectsTheVersionItself) {
    // The source is frozen but not yet selected, and its system is in the fixture's own phase.
    const SystemVersion source = newSystemVersion("S", Phase(), Version_proxy::kFrozen);
    testing::internal::CaptureStdout();
    // No copy is made within one phase: the answer is the source object itself, now selected.
    EXPECT_EQ(version.get()->copy(source, context).get(), source.get()) << raisedText();
    // The notice that a copy across phases prints does not appear here.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(version.get()->findSystemVersion(source.get()->system()).get(), source.get());
    EXPECT_EQ(query("SELECT count(*) FROM systemv7"), "1\n");
}

TEST_F(SystemSelectionTest, ACopyAcrossPhasesWhoseContentsFailLeavesTheNewVersionAndItsLinkCommitted) {
    const Phase b = newPhase("B");
    const SystemVersion source = newSystemVersion("S", b, Version_proxy::kFrozen);
    // Makes the copy of the contents fail. The new system and its version come before that step,
    // so they already exist when it does.
    configMakers.copyAnswer = -1;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(version.get()->copy(source, context).isNull());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<std::string> at = raisedSitesOf("phasev");
    ASSERT_FALSE(at.empty()) << raisedText();
    // Only the last message is compared, as the failure passes through several steps before the
    // copy itself reports it.
    EXPECT_EQ(at.back(), "112132 \"phasev\", line 475") << raisedText();
    // Exactly one system was made in the target phase, and below it exactly one version; that
    // version is reached through the maker because the copy answered null.
    ASSERT_EQ(configMakers.systems.size(), 1u);
    auto* made = dynamic_cast<MadeSystemD*>(configMakers.systems[0].get());
    ASSERT_EQ(made->versions.size(), 1u);
    const SystemVersion copy = made->versions[0];
    // The contents copy was tried once, and with the right source, before it failed.
    EXPECT_EQ(dynamic_cast<CopyingSystemVersionD*>(copy.get())->copiedFrom, std::vector<std::string>{idOf(source)});
    // The notice names the new version; without a client it goes to standard output.
    FullName notice(112089);
    notice << objectHandle(copy.get());
    EXPECT_EQ(out, std::string(notice.text().chars()) + "\n");
    // The new system, its version and the link were committed before the contents copy.
    EXPECT_EQ(query("SELECT count(*) FROM system7 WHERE c_id = '" + idText(made->id()) + "'"), "1\n");
    EXPECT_EQ(query("SELECT count(*) FROM systemv7 WHERE c_id = '" + idOf(copy) + "'"), "1\n");
    EXPECT_EQ(linksOfVersion(version), "1\n");
}

TEST_F(SystemSelectionTest, ACopyAcrossPhasesReplacesTheSameNamedSystemsVersion) {
    const Phase b = newPhase("B");
    // This system is in phase B; the next one has the same name and type but is an object of its
    // own in the fixture's phase.
    const SystemVersion source = newSystemVersion("S", b, Version_proxy::kFrozen);
    // The phase's own system of that name and type, selected here.
    const SystemVersion own = newSystemVersion("S", Phase(), Version_proxy::kFrozen);
    ASSERT_EQ(inTransaction([&] { return version.get()->select(own, LinkObject::LinkStatus(1)); }), 0);
    // The output is captured only to keep the notice out of the test's own output; its text is
    // checked in the test before.
    testing::internal::CaptureStdout();
    const SystemVersion copy = version.get()->copy(source, context);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(copy.isNull()) << raisedText();
    // The old version's link is gone and name and type now lead to the copy. One row in the link
    // table shows that the link was replaced and not added to.
    EXPECT_TRUE(version.get()->findSystemVersionLink(own).isNull());
    EXPECT_EQ(version.get()->findSystemVersion(String("S"), SystemType("DFD")).get(), copy.get());
    EXPECT_EQ(linksOfVersion(version), "1\n");
}

TEST_F(SystemSelectionTest, CopyingAWholeVersionOfAnotherPhaseCopiesNothing) {
    const Phase b = newPhase("B");
    const PhaseVersion other = versionOf(b);
    // The other version does select something, so the count of 0 at the end means a refusal and
    // not an empty source.
    ASSERT_FALSE(select(other, newSystemVersion("S", b)).isNull()) << raisedText();
    // The whole copy is refused because the two versions belong to different phases, before any
    // system version is linked.
    EXPECT_EQ(inTransaction([&] { return version.get()->copy(other); }), -1);
    EXPECT_EQ(raisedSitesOf("phasev"),
              (std::vector<std::string>{"112188 \"phasev\", line 610", "112132 \"phasev\", line 611"}))
        << raisedText();
    EXPECT_EQ(linksOfVersion(version), "0\n");
}

TEST_F(SystemSelectionTest, CopyingAWholeVersionOfThePhaseSelectsItsSystemVersions) {
    // A second version of the same phase is the source here; two selected systems show that the
    // copy goes on after the first.
    const PhaseVersion other = versionOf(phase);
    const SystemVersion first = newSystemVersion("S", Phase(), Version_proxy::kFrozen);
    const SystemVersion second = newSystemVersion("T", Phase(), Version_proxy::kFrozen);
    ASSERT_FALSE(select(other, first).isNull()) << raisedText();
    ASSERT_FALSE(select(other, second).isNull()) << raisedText();
    EXPECT_EQ(inTransaction([&] { return version.get()->copy(other); }), 0) << raisedText();
    // The target selects the very same system versions; within a phase nothing is duplicated.
    EXPECT_EQ(version.get()->findSystemVersion(first.get()->system()).get(), first.get());
    EXPECT_EQ(version.get()->findSystemVersion(second.get()->system()).get(), second.get());
}

TEST_F(SystemSelectionTest, TheEnclosingLevelVersionIsTheContextAndRenamesAreNoConcern) {
    // The context itself is the answer. Its pointer is converted to the base class first, so that
    // both sides of the comparison have the same type.
    EXPECT_EQ(version.get()->enclosingLevelVersion(context).get(),
              static_cast<CustomLevelVersion_proxy*>(context.get()));
    EXPECT_TRUE(raised().empty()) << raisedText();
    // A null context gives null and a single message that says what was missing.
    EXPECT_TRUE(version.get()->enclosingLevelVersion(ConfigVersion()).isNull());
    const std::vector<std::string> at = raisedSitesOf("phasev");
    ASSERT_EQ(at.size(), 1u) << raisedText();
    EXPECT_NE(at[0].find("\"phasev\", line 630"), std::string::npos) << raisedText();
    EXPECT_NE(raisedText().find("ConfigVersion not supplied for "), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    // Even a null system and a null item are accepted with 0, so a rename is not held up by a
    // phase version.
    EXPECT_EQ(version.get()->checkSystemRename(System(), Item()), 0);
}

// ---- a system's selected version ----

TEST_F(SystemSelectionTest, ASystemAnswersTheVersionOfTheNewlySelectedPhaseVersion) {
    // One system with two versions, each selected by a different version of the phase. What the
    // system answers depends only on which phase version the context has chosen.
    const System system = storedSystem(storedItem("S"));
    const SystemVersion ofA = storedSystemVersion(system, Version_proxy::kFrozen);
    const SystemVersion ofB = storedSystemVersion(system, Version_proxy::kFrozen);
    const PhaseVersion other = versionOf(phase);
    ASSERT_FALSE(select(version, ofA).isNull()) << raisedText();
    ASSERT_FALSE(select(other, ofB).isNull()) << raisedText();
    EXPECT_EQ(system.get()->selectedVersion(context).get(), ofA.get()) << raisedText();
    // The same context now chooses the other phase version. An answer remembered from the first
    // call would still give ofA here.
    ASSERT_EQ(choose(context, other), 0) << raisedText();
    EXPECT_EQ(system.get()->selectedVersion(context).get(), ofB.get()) << raisedText();
    // Choosing the first again must bring back its system version, so the change works in both
    // directions.
    ASSERT_EQ(choose(context, version), 0) << raisedText();
    EXPECT_EQ(system.get()->selectedVersion(context).get(), ofA.get()) << raisedText();
}

}  // namespace
}  // namespace phase_version_systems_test
}  // namespace phasetest
