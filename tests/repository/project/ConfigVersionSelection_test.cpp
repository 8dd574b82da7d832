// Tests of a configuration version's selection of phase versions: selecting again keeps the
// link's status, a second version of a phase replaces the first, a working version selected
// elsewhere and a version of another project are refused, a deactivated version is activated,
// a frozen configuration version changes nothing, deselecting, removing with no, one and two
// selecting versions, creating phase versions (and phases) in the chain, deriving a phase
// version and the whole configuration version, and copying another's selection.
#include "ConfigVersionFixture.h"

#include "repository/core/FullName.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace config_version_selection_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// The sites of this class's messages and of the modify check.
std::vector<std::string> ownSites() {
    // Keeps the sites of module "configv" and those whose text begins with 112185; messages other
    // modules raise on the way are dropped, so the tests do not depend on them. The closing quote
    // belongs to the search: a site of "configvl" does not match. The order of raising is kept,
    // which lets the tests check that the cause comes before the summary.
    std::vector<std::string> own;
    for (const std::string& site : raisedSites()) {
        if (site.find("\"configv\"") != std::string::npos || site.rfind("112185", 0) == 0) own.push_back(site);
    }
    return own;
}

// The modify check's refusal of a version that is not working.
constexpr char kNotChangeable[] = "112185 \"repositobj\", line 275";

// A configuration version of another project: only its project is asked.
class ForeignConfigVersionD : public ConfigVersionD {
public:
    // Nothing but the project is set. Copying from such a version must therefore be refused by the
    // project check, before anything else is asked of it.
    explicit ForeignConfigVersionD(const Project& other) : other_(other) {}
    Project project() override { return other_; }

private:
    Project other_;
};

// A test starts with one working configuration version that selects nothing and with no message
// raised. The test adds the phase versions it needs, since their status decides most of the
// outcomes.
class SelectionTest : public ConfigVersionTest {
protected:
    void SetUp() override {
        ConfigVersionTest::SetUp();
        version = newConfigVersion();
        ASSERT_FALSE(version.isNull()) << raisedText();
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        version = ConfigVersion();
        ConfigVersionTest::TearDown();
    }

    // A version of the phase, frozen.
    PhaseVersion frozenVersionOf(const Phase& of) {
        // Several configuration versions may select a frozen phase version, while a working one is
        // refused to a second, so tests that share a version take it from here. A failed freeze is
        // reported but does not stop the test.
        const PhaseVersion made = versionOf(of);
        EXPECT_EQ(inTransaction([&] { return made.get()->freeze(String("done")); }), 0) << raisedText();
        return made;
    }

    // Gives -1 when there is no link, which cannot be mistaken for the statuses 1 and 2 the tests
    // give their links.
    int linkStatus(const ConfigVersion& of, const PhaseVersion& selected) {
        const ConfigPhaseLink link = linksOf(of)->find(selected);
        return link.isNull() ? -1 : static_cast<int>(link.get()->status());
    }

    // Asks the table and not the object, so it shows what was really written. The answer ends in a
    // line break: "1\n" is working, "2\n" frozen and "3\n" deactivated.
    std::string status(const PhaseVersion& of) { return storedStatus("phasev7", handleId(of)); }

    ConfigVersion version;
};

// ---- select ----

TEST_F(SelectionTest, SelectingAgainKeepsTheLinkAndItsStatus) {
    const PhaseVersion selected = versionOf(phase);
    // The link is made with status 2 and then asked for again with 1. The second call succeeds but
    // neither changes the status nor adds a row.
    ASSERT_EQ(choose(version, selected, 2), 0) << raisedText();
    EXPECT_EQ(choose(version, selected, 1), 0) << raisedText();
    EXPECT_EQ(linkStatus(version, selected), 2);
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlink7"), "1\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SelectionTest, ASecondVersionOfAPhaseReplacesTheFirstWhichIsDeactivatedUnlessSelectedElsewhere) {
    const PhaseVersion first = versionOf(phase);
    const PhaseVersion second = versionOf(phase);
    ASSERT_EQ(choose(version, first), 0) << raisedText();
    EXPECT_EQ(choose(version, second), 0) << raisedText();
    EXPECT_EQ(version.get()->findPhaseVersion(phase).get(), second.get());
    // The working first version was frozen, then deactivated.
    EXPECT_EQ(status(first), "3\n");

    // A frozen version another working configuration version selects stays active.
    const Phase b = newPhase("B");
    const PhaseVersion shared = frozenVersionOf(b);
    const ConfigVersion other = newConfigVersion();
    ASSERT_EQ(choose(version, shared), 0) << raisedText();
    ASSERT_EQ(choose(other, shared), 0) << raisedText();
    // The new working version of B takes the place of shared in this configuration version only.
    // Since other still selects shared, it keeps status 2, where first above went to 3.
    EXPECT_EQ(choose(version, versionOf(b)), 0) << raisedText();
    EXPECT_EQ(status(shared), "2\n");
    EXPECT_EQ(other.get()->findPhaseVersion(b).get(), shared.get());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SelectionTest, AWorkingVersionSelectedElsewhereIsRefusedAndNothingChanges) {
    const PhaseVersion selected = versionOf(phase);
    const ConfigVersion other = newConfigVersion();
    ASSERT_EQ(choose(other, selected), 0) << raisedText();
    const PhaseVersion mine = versionOf(phase);
    // The configuration version has a selection of its own for this phase, so the test can tell
    // whether the refusal comes before the replacement.
    ASSERT_EQ(choose(version, mine), 0) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(choose(version, selected), -1);
    EXPECT_EQ(ownSites(),
              (std::vector<std::string>{"112184 \"configv\", line 410", "112163 \"configv\", line 411"}))
        << raisedText();
    // Had the old selection been given up first, mine would have been deactivated and its status
    // would read 3. It is still selected and still working, so the check precedes any change.
    EXPECT_EQ(version.get()->findPhaseVersion(phase).get(), mine.get());
    EXPECT_EQ(other.get()->findPhaseVersion(phase).get(), selected.get());
    EXPECT_EQ(status(mine), "1\n");
}

TEST_F(SelectionTest, ADeactivatedVersionIsActivatedBeforeItIsLinked) {
    const PhaseVersion selected = frozenVersionOf(phase);
    // The version goes from frozen to deactivated. Selecting it brings it back to frozen, status
    // 2, and not to working.
    ASSERT_EQ(inTransaction([&] { return selected.get()->deactivate(); }), 0) << raisedText();
    EXPECT_EQ(choose(version, selected), 0) << raisedText();
    EXPECT_EQ(status(selected), "2\n");
    EXPECT_EQ(version.get()->findPhaseVersion(phase).get(), selected.get());
}

TEST_F(SelectionTest, AVersionOfAnotherProjectIsRefused) {
    // The other project has number 8, the fixture's has 7. The project, phase and version are made
    // in memory and not stored, since the refusal needs no row of theirs.
    const Project elsewhere(new Project_proxy(Corporate(), 8, String("Elsewhere")));
    const Phase foreignPhase(new Phase_proxy(elsewhere, String("X"), String("T")));
    const PhaseVersion foreign(new PhaseVersion_proxy(foreignPhase, PhaseVersion(), cfg, VersionNumber("1")));
    EXPECT_EQ(choose(version, foreign), -1);
    EXPECT_EQ(ownSites(),
              (std::vector<std::string>{"112189 \"configv\", line 405", "112163 \"configv\", line 406"}))
        << raisedText();
    ExceptionHandler::instance().clear();
    // A null result is turned into -1, so that the transaction helper sees a failure. Deriving
    // gives the same cause as selecting, 112189, but closes with its own summary, 112137 in place
    // of 112163.
    EXPECT_TRUE(inTransaction([&] { return version.get()->derive(foreign).isNull() ? -1 : 0; }) == -1);
    EXPECT_EQ(ownSites(),
              (std::vector<std::string>{"112189 \"configv\", line 540", "112137 \"configv\", line 541"}))
        << raisedText();
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlink7"), "0\n");
}

TEST_F(SelectionTest, AFrozenConfigurationVersionChangesNothing) {
    const PhaseVersion selected = frozenVersionOf(phase);
    ASSERT_EQ(choose(version, selected), 0) << raisedText();
    ASSERT_EQ(version.get()->freeze(String("release")), 0) << raisedText();
    // The second phase version is made and frozen before the messages are cleared, so that what is
    // compared below comes from the refused calls alone.
    const PhaseVersion other = frozenVersionOf(newPhase("B"));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(choose(version, other), -1);
    EXPECT_EQ(ownSites(), (std::vector<std::string>{kNotChangeable, "112163 \"configv\", line 400"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(version.get()->deselect(selected), -1);
    EXPECT_EQ(ownSites(), (std::vector<std::string>{kNotChangeable, "112139 \"configv\", line 440"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(inTransaction([&] { return version.get()->remove(selected); }), -1);
    // Unlike select and deselect, remove adds no summary of this class: the modify check's message
    // stands alone.
    EXPECT_EQ(ownSites(), (std::vector<std::string>{kNotChangeable})) << raisedText();
    EXPECT_EQ(version.get()->findPhaseVersion(phase).get(), selected.get());
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlink7"), "1\n");
}

// ---- deselect ----

TEST_F(SelectionTest, DeselectingAVersionNotSelectedHereIsRefused) {
    // The phase version exists but has no link here. The lookup that finds nothing is reported
    // with 112173, the number a null argument gets as well.
    const PhaseVersion selected = versionOf(phase);
    EXPECT_EQ(version.get()->deselect(selected), -1);
    EXPECT_EQ(ownSites(),
              (std::vector<std::string>{"112173 \"configv\", line 450", "112139 \"configv\", line 451"}))
        << raisedText();
    EXPECT_EQ(status(selected), "1\n");
}

TEST_F(SelectionTest, DeselectingTheLastActiveSelectionDeactivatesTheVersion) {
    const PhaseVersion selected = versionOf(phase);
    ASSERT_EQ(choose(version, selected), 0) << raisedText();
    // The link's row goes, the phase version's row stays: with its last selection ended the
    // working version is left deactivated, status 3. Taking the version itself away is the work of
    // remove.
    EXPECT_EQ(version.get()->deselect(selected), 0) << raisedText();
    EXPECT_TRUE(version.get()->findPhaseVersion(phase).isNull());
    EXPECT_EQ(status(selected), "3\n");
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlink7"), "0\n");
}

// ---- remove ----

TEST_F(SelectionTest, RemovingAVersionOfOneSelectionTakesTheLinkAndTheVersion) {
    const PhaseVersion selected = versionOf(phase);
    ASSERT_EQ(choose(version, selected), 0) << raisedText();
    // Removing writes a line to standard output, so it is captured both to check it and to keep it
    // out of the test's own output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(inTransaction([&] { return version.get()->remove(selected); }), 0) << raisedText();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Removing Version C:1 of A\n");
    EXPECT_TRUE(version.get()->findPhaseVersion(phase).isNull());
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlink7"), "0\n");
    EXPECT_EQ(query("SELECT count(*) FROM phasev7"), "0\n");
    // The phase keeps its place.
    EXPECT_EQ(query("SELECT count(*) FROM phase7"), "1\n");
}

TEST_F(SelectionTest, RemovingAVersionNobodySelectsTakesTheVersionOnly) {
    // No configuration version selects this one. Here remove succeeds where deselect would refuse,
    // because it does not need a link in this configuration version.
    const PhaseVersion unselected = versionOf(phase);
    testing::internal::CaptureStdout();
    EXPECT_EQ(inTransaction([&] { return version.get()->remove(unselected); }), 0) << raisedText();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Removing Version C:1 of A\n");
    EXPECT_EQ(query("SELECT count(*) FROM phasev7"), "0\n");
}

TEST_F(SelectionTest, RemovingAVersionTwoSelectIsRefusedWithTheCount) {
    // The version must be frozen, as the second choose would otherwise be refused and there would
    // be one selection to count.
    const PhaseVersion shared = frozenVersionOf(phase);
    const ConfigVersion other = newConfigVersion();
    ASSERT_EQ(choose(version, shared), 0) << raisedText();
    ASSERT_EQ(choose(other, shared), 0) << raisedText();
    EXPECT_EQ(inTransaction([&] { return version.get()->remove(shared); }), -1);
    EXPECT_EQ(ownSites(),
              (std::vector<std::string>{"112182 \"configv\", line 485", "112157 \"configv\", line 486"}))
        << raisedText();
    // The count takes in the selection of the configuration version that asks: one link here and
    // one in other make 2. Both links are still there afterwards.
    EXPECT_NE(raisedText().find("is used by 2 versions"), std::string::npos) << raisedText();
    EXPECT_EQ(version.get()->findPhaseVersion(phase).get(), shared.get());
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlink7"), "2\n");
}

TEST_F(SelectionTest, RemovingAVersionWithADerivedOneIsRefused) {
    const PhaseVersion base = frozenVersionOf(phase);
    // The result is not needed, only the fact that a version based on base exists. Nobody selects
    // base, so the derived version is the one reason for the refusal.
    versionOf(phase, base);
    EXPECT_EQ(inTransaction([&] { return version.get()->remove(base); }), -1);
    EXPECT_EQ(ownSites(),
              (std::vector<std::string>{"112209 \"configv\", line 470", "112157 \"configv\", line 471"}))
        << raisedText();
}

// ---- creating phase versions ----

TEST_F(SelectionTest, CreatingAVersionOfANewPhaseMakesThePhaseAtTheEndAndSelectsTheVersion) {
    // The project's chain holds just the fixture's phase, so the new phase must have that one as
    // its previous. No link status is given, and the link gets 1.
    const PhaseVersion made = version.get()->createPhaseVersion(String("Z"), PhaseType("T"));
    ASSERT_FALSE(made.isNull()) << raisedText();
    const Phase z = made.get()->phase();
    EXPECT_EQ(z.get()->name(), String("Z"));
    EXPECT_EQ(z.get()->previous().get(), phase.get());
    EXPECT_EQ(linkStatus(version, made), 1);
    EXPECT_EQ(made.get()->status(), Version_proxy::kWorking);
    // A second one of that phase is refused; nothing is made.
    EXPECT_TRUE(version.get()->createPhaseVersion(String("Z"), PhaseType("T")).isNull());
    EXPECT_EQ(ownSites(),
              (std::vector<std::string>{"112172 \"configv\", line 505", "112133 \"configv\", line 506"}))
        << raisedText();
    // The message names the phase by its full name, which is built here from name and type without
    // a phase object.
    EXPECT_NE(raisedText().find(Phase_proxy::phaseFullName(String("Z"), PhaseType("T")).text().chars()),
              std::string::npos);
    EXPECT_EQ(query("SELECT count(*) FROM phasev7"), "1\n");
}

TEST_F(SelectionTest, CreatingBeforeOrBehindANeighbourPlacesANewPhaseAndChecksAnExistingOne) {
    // After the two calls the chain reads Y, A, X. Phase A has no version, so the selection lists
    // Y:1 and X:1 with nothing between them.
    const PhaseVersion before = version.get()->createPhaseVersionBefore(String("Y"), PhaseType("T"), phase);
    ASSERT_FALSE(before.isNull()) << raisedText();
    const Phase y = before.get()->phase();
    EXPECT_EQ(y.get()->next().get(), phase.get());
    const PhaseVersion behind = version.get()->createPhaseVersionBehind(String("X"), PhaseType("T"), phase);
    ASSERT_FALSE(behind.isNull()) << raisedText();
    EXPECT_EQ(behind.get()->phase().get()->previous().get(), phase.get());
    EXPECT_EQ(selection(version), (std::vector<std::string>{"Y:1", "X:1"}));

    // An existing phase elsewhere in the chain is refused; nothing is made.
    const ConfigVersion other = newConfigVersion();
    ExceptionHandler::instance().clear();
    // X stands behind A, so asking for it before A contradicts the chain. The existing phase is
    // not moved to fit. Below, Y behind A is the mirror case with its own number, 112180 in place
    // of 112179.
    EXPECT_TRUE(other.get()->createPhaseVersionBefore(String("X"), PhaseType("T"), phase).isNull());
    EXPECT_EQ(ownSites(),
              (std::vector<std::string>{"112179 \"configv\", line 520", "112133 \"configv\", line 521"}))
        << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(other.get()->createPhaseVersionBehind(String("Y"), PhaseType("T"), phase).isNull());
    EXPECT_EQ(ownSites(),
              (std::vector<std::string>{"112180 \"configv\", line 525", "112133 \"configv\", line 526"}))
        << raisedText();
    // The two versions are those of Y and X from the start of the test, and the three phases are
    // Y, A and X: the refused calls left no row behind.
    EXPECT_EQ(query("SELECT count(*) FROM phasev7"), "2\n");
    EXPECT_EQ(query("SELECT count(*) FROM phase7"), "3\n");
}

// ---- deriving ----

TEST_F(SelectionTest, DerivingAPhaseVersionSelectsTheNewOneInItsPlace) {
    const PhaseVersion selected = versionOf(phase);
    ASSERT_EQ(choose(version, selected), 0) << raisedText();
    const PhaseVersion made = version.get()->derive(selected);
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(made.get()->basePhaseVersion().get(), selected.get());
    EXPECT_EQ(version.get()->findPhaseVersion(phase).get(), made.get());
    // The selected version was working. Deriving freezes it with the standard comment 112114, puts
    // the new version in its place, and as no other configuration version selects it, leaves it
    // deactivated: its status goes from 1 by way of 2 to 3.
    EXPECT_EQ(selected.get()->comments(), FullName(112114).text());
    EXPECT_EQ(status(selected), "3\n");
}

TEST_F(SelectionTest, DerivingAWorkingConfigurationVersionFreezesItAndSelectsTheSame) {
    const PhaseVersion selected = versionOf(phase);
    // Link status 2 is chosen because it is not the default: that the new configuration version's
    // link has 2 as well shows it was copied.
    ASSERT_EQ(choose(version, selected, 2), 0) << raisedText();
    const ConfigVersion made = version.get()->derive();
    ASSERT_FALSE(made.isNull()) << raisedText();
    // The new version is based on the old one and is working, while the old one stays behind
    // frozen with the standard comment.
    EXPECT_EQ(made.get()->baseConfigVersion().get(), version.get());
    EXPECT_EQ(version.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(version.get()->comments(), FullName(112114).text());
    // The working phase version was frozen with it, so the new one may select it too.
    EXPECT_EQ(selected.get()->status(), Version_proxy::kFrozen);
    EXPECT_EQ(made.get()->findPhaseVersion(phase).get(), selected.get());
    EXPECT_EQ(linkStatus(made, selected), 2);
    EXPECT_EQ(made.get()->status(), Version_proxy::kWorking);
}

// ---- copy ----

TEST_F(SelectionTest, CopyingTakesTheOthersSelectionInChainOrder) {
    const Phase b = newPhase("B");
    // B is placed behind A explicitly, so the chain is known whatever place a new phase gets.
    ASSERT_EQ(inTransaction([&] { return b.get()->moveBehind(phase); }), 0) << raisedText();
    const ConfigVersion other = newConfigVersion();
    const PhaseVersion ofA = frozenVersionOf(phase);
    const PhaseVersion ofB = frozenVersionOf(b);
    // The other version selects B before A and gives the two links different statuses, 2 and the
    // default.
    ASSERT_EQ(choose(other, ofB, 2), 0) << raisedText();
    ASSERT_EQ(choose(other, ofA), 0) << raisedText();
    const PhaseVersion mine = versionOf(phase);
    // This version has its own selection for A, so copying has to replace one link and add
    // another.
    ASSERT_EQ(choose(version, mine), 0) << raisedText();
    EXPECT_EQ(inTransaction([&] { return version.get()->copy(other); }), 0) << raisedText();
    EXPECT_EQ(version.get()->findPhaseVersion(phase).get(), ofA.get());
    EXPECT_EQ(version.get()->findPhaseVersion(b).get(), ofB.get());
    EXPECT_EQ(linkStatus(version, ofB), 2);
    // The working version that was replaced ends up deactivated, as after a single select that
    // replaces it.
    EXPECT_EQ(status(mine), "3\n");
}

TEST_F(SelectionTest, CopyingAVersionOfAnotherProjectCopiesNothing) {
    const PhaseVersion mine = versionOf(phase);
    ASSERT_EQ(choose(version, mine), 0) << raisedText();
    const ConfigVersion foreign(new ForeignConfigVersionD(Project(new Project_proxy(Corporate(), 8, String("Elsewhere")))));
    // The project is compared before the present selection is given up: mine stays selected and
    // its link is still the one row in the table.
    EXPECT_EQ(inTransaction([&] { return version.get()->copy(foreign); }), -1);
    EXPECT_EQ(ownSites(),
              (std::vector<std::string>{"112187 \"configv\", line 570", "112132 \"configv\", line 571"}))
        << raisedText();
    EXPECT_EQ(version.get()->findPhaseVersion(phase).get(), mine.get());
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlink7"), "1\n");
}

}  // namespace
}  // namespace config_version_selection_test
}  // namespace phasetest
