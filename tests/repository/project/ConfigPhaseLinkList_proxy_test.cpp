// Tests of the configuration versions' phase link lists: the column list and a restored
// "cnfphlinkl7" row loaded with its links, the refusals of the phase and name indexes, the
// phase's selected version and the phase version's context after a link joins or leaves, the
// order of the phase chain, the finders, and what createLink and findLink answer for versions
// of other classes.
#include "ConfigVersionFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace config_phase_link_list_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// The restore test writes its identifiers with this id and later looks the list up under
// kRunImplemId, which shows that the restore converted them.
constexpr implemId_t kDumpImplemId = 0x00050001u;

// Works on a copy, so the caller's identifier is unchanged. The other parts stay as they are,
// which lets a dumped reference lead back to the live object once the restore has put in the run's
// id.
OBID asDumped(OBID id) {
    id.implemId = kDumpImplemId;
    return id;
}

// Counts each place where text begins, overlapping ones included, because the search resumes one
// character past the last hit: "aa" in "aaa" gives 2. A statement naming a table twice counts
// twice. "cnfphlink7" does not match the list table "cnfphlinkl7", so statements on that table
// leave the counts below alone.
int occurrences(const std::string& trace, const std::string& text) {
    int found = 0;
    for (std::size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1)) ++found;
    return found;
}

Version asVersion(Version_proxy* proxy) {
    return Version(proxy);
}

TEST(ConfigPhaseLinkListRow, TheColumnListInOrder) {
    // The restore test writes its dump record field by field in this order, so a moved column has
    // to be moved there too.
    EXPECT_EQ(corporatetest::layout(&ConfigPhaseLinkList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(ConfigPhaseLinkList_proxy::tableBaseName(), "cnfphlinkl");
}

// Gives each test a configuration version whose link list starts empty. Links are made through
// link(), or by select through choose(), and looked at through list().
class ConfigPhaseLinkListTest : public ConfigVersionTest {
protected:
    void SetUp() override {
        ConfigVersionTest::SetUp();
        version = newConfigVersion();
        ASSERT_FALSE(version.isNull()) << raisedText();
        // Several tests end by expecting no raised message, so whatever the set-up raised is
        // dropped here.
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        version = ConfigVersion();
        ConfigVersionTest::TearDown();
    }

    ConfigPhaseLinkList_proxy* list() { return linksOf(version); }

    // A link of version to phaseVersion made through the list in a committed transaction;
    // null when it was refused.
    LinkObject link(const PhaseVersion& phaseVersion, const ConfigVersion& of = ConfigVersion()) {
        const ConfigVersion owner = of.isNull() ? version : of;
        LinkObject made;
        // The transaction's own answer is dropped: callers judge by the returned handle and the
        // raised messages. The -1 tells inTransaction that the work failed.
        inTransaction([&] {
            made = linksOf(owner)->createLink(asVersion(owner.get()), asVersion(phaseVersion.get()),
                                              LinkObject::LinkStatus(1));
            return made.isNull() ? -1 : 0;
        });
        return made;
    }

    // Asks the table and not the list, which shows whether a refused link left a row behind.
    std::string linkRows() {
        return query("SELECT count(*) FROM cnfphlink7 WHERE c_configv = '" + idText(handleId(version)) + "'");
    }

    ConfigVersion version;
};

// The dumped list gets a new identifier but names the same owner. The link row written by choose
// stays in "cnfphlink7" and refers to the configuration version, not to a list, so the restored
// list can find it through its owner.
TEST_F(ConfigPhaseLinkListTest, ARestoredListRowIsLoadedWithItsLinks) {
    const PhaseVersion selected = versionOf(phase);
    ASSERT_EQ(choose(version, selected), 0) << raisedText();
    const OBID stored = handleId(version.get()->phaseVersionLinkList());
    // The dump holds a list of the version as the program wrote it; the version's own row
    // is taken away first.
    OBID dumped = asDumped(OBID::create("ConfigPhaseLinkList", kDumpImplemId, kProjectTable));
    dumpwriter::DumpRecord record;
    record.obid(dumped).integer(0).obid(asDumped(handleId(version))).integer(0);
    dumpwriter::DumpFile file;
    file.record(record);
    ASSERT_TRUE(file.writeTo(dir.file("cnfphlinkl7.tbl")));
    run("DELETE FROM cnfphlinkl7 WHERE c_id = '" + idText(stored) + "'");
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    {
        DbTransaction pass(theDatabase());
        TableDump<ConfigPhaseLinkList_proxy> dump(kProjectTable);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table cnfphlinkl7 ...\n");
    // The restored row carries the run's implementation id, so the handle must be made from the
    // identifier in that form.
    dumped.implemId = kRunImplemId;
    const ConfigPhaseLinkList read(dumped);
    ASSERT_FALSE(read.isNull());
    // Making the handle reads nothing; configVersion() below is the first question that needs the
    // row.
    EXPECT_EQ(read.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(read.get()->configVersion().get(), version.get()) << raisedText();
    const ORB_Sequence<PhaseVersion> versions = read.get()->phaseVersions();
    ASSERT_EQ(versions.length, 1) << raisedText();
    EXPECT_EQ(versions[0].get(), selected.get());
    EXPECT_EQ(read.get()->project().get(), projectProxy);
    EXPECT_EQ(read.get()->fullName(), ConfigPhaseLinkList_proxy::listFullName(version).text());
    // The line before compares two results of the same class's code; this one pins the wording
    // itself.
    EXPECT_NE(std::string(read.get()->fullName().chars()).find("The phase versions selected by "), std::string::npos);
}

// Both attempts hit the same phase: second is another version of it, first is the version already
// linked. The name and type are taken as well, yet 112092 is raised and not the name index's
// 112093, so the phase index refuses first.
TEST_F(ConfigPhaseLinkListTest, ASecondLinkOfAPhaseOrOfAPhaseVersionIsRefusedByThePhaseIndex) {
    const PhaseVersion first = versionOf(phase);
    const PhaseVersion second = versionOf(phase);
    const LinkObject held = link(first);
    ASSERT_FALSE(held.isNull()) << raisedText();
    ExceptionHandler::instance().clear();
    for (const PhaseVersion& again : {second, first}) {
        EXPECT_TRUE(link(again).isNull());
        const std::vector<std::string> at = raisedSites();
        ASSERT_GE(at.size(), 2u) << raisedText();
        EXPECT_EQ(at[0], "112092");
        EXPECT_EQ(at[1], "112147 \"cnfphlinkl\", line 244");
        ExceptionHandler::instance().clear();
        // The indexes hold the first link alone.
        EXPECT_EQ(list()->find(phase).get(), static_cast<ORB_proxy*>(held.get()));
        // find with a phase version wants that very version, so second gives null although its
        // phase has a link; findLink would answer held for it.
        EXPECT_EQ(list()->find(first).get(), static_cast<ORB_proxy*>(held.get()));
        EXPECT_TRUE(list()->find(second).isNull());
        EXPECT_EQ(list()->links().length, 1);
    }
    EXPECT_EQ(linkRows(), "1\n");
}

// The namesake is a phase of its own, so the phase index has no entry that stops it; its name "A"
// and type "T" are taken, and the name index refuses with 112093.
TEST_F(ConfigPhaseLinkListTest, APhaseOfATakenNameAndTypeIsRefusedByTheNameIndex) {
    const LinkObject held = link(versionOf(phase));
    ASSERT_FALSE(held.isNull()) << raisedText();
    // A namesake of the phase, made outside the phase list (which would refuse it).
    const Phase namesake(new Phase_proxy(project, String("A"), String("T")));
    ASSERT_EQ(inTransaction([&] { return namesake.get()->create(); }), 0) << raisedText();
    phases.push_back(namesake);
    const PhaseVersion other = versionOf(namesake);
    ASSERT_FALSE(other.isNull()) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(link(other).isNull());
    const std::vector<std::string> at = raisedSites();
    ASSERT_GE(at.size(), 2u) << raisedText();
    EXPECT_EQ(at[0], "112093");
    EXPECT_EQ(at[1], "112147 \"cnfphlinkl\", line 244");
    // The refusal must leave no entry for the namesake in the phase index, which had no objection
    // to it.
    EXPECT_TRUE(list()->find(namesake).isNull());
    EXPECT_EQ(list()->find(String(" A "), PhaseType("T")).get(), static_cast<ORB_proxy*>(held.get()));
    EXPECT_EQ(list()->links().length, 1);
}

// Follows two effects of a link joining or leaving: the phase forgets the selected versions it
// remembered, seen by counting statements on "cnfphlink7", and the phase version's context is set
// or cleared.
TEST_F(ConfigPhaseLinkListTest, AJoiningOrLeavingLinkMakesThePhaseAskAgainAndSetsTheContext) {
    const PhaseVersion working = versionOf(phase);
    const PhaseVersion sibling = versionOf(phase);
    const Phase other = newPhase("B");
    const PhaseVersion frozen = versionOf(other);
    // A frozen version can be linked but gets no context, unlike the working one.
    ASSERT_EQ(inTransaction([&] { return frozen.get()->freeze(String("done")); }), 0) << raisedText();
    ASSERT_FALSE(link(working).isNull()) << raisedText();
    ASSERT_FALSE(link(frozen).isNull()) << raisedText();
    EXPECT_EQ(working.get()->currentContext().get(), version.get());
    EXPECT_TRUE(frozen.get()->currentContext().isNull());
    // The phase remembers its answer: a second question asks no statement.
    EXPECT_EQ(phase.get()->selectedVersion(version).get(), working.get());
    std::size_t mark = trace().size();
    EXPECT_EQ(phase.get()->selectedVersion(version).get(), working.get());
    EXPECT_EQ(occurrences(traceSince(mark), "cnfphlink7"), 0);

    // The link leaves (and goes): the phase asks again, the version has no context.
    const ConfigPhaseLink held = list()->find(working);
    // The link leaves the list first and is destroyed after that, both in one transaction; a
    // failed removal stops before destroy.
    ASSERT_EQ(inTransaction([&] {
                  if (list()->removeLink(LinkObject(held.get())) != 0) return -1;
                  return held.get()->destroy();
              }),
              0)
        << raisedText();
    EXPECT_TRUE(list()->find(phase).isNull());
    EXPECT_TRUE(working.get()->currentContext().isNull());
    mark = trace().size();
    // The phase had remembered working for this version; one new statement shows that it asked the
    // table again instead of answering from memory.
    EXPECT_TRUE(phase.get()->selectedVersion(version).isNull());
    EXPECT_EQ(occurrences(traceSince(mark), "cnfphlink7"), 1);

    // A link joining another configuration version's list: the memo of this one's answer is
    // forgotten as well.
    const ConfigVersion second = newConfigVersion();
    ASSERT_FALSE(link(sibling, second).isNull()) << raisedText();
    EXPECT_EQ(phase.get()->selectedVersion(second).get(), sibling.get());
    // The phase is free in this list since its link was removed above. The new link concerns
    // version, not second, yet the next question about second costs one statement although its
    // answer is still sibling.
    ASSERT_FALSE(link(working).isNull()) << raisedText();
    mark = trace().size();
    EXPECT_EQ(phase.get()->selectedVersion(second).get(), sibling.get());
    EXPECT_EQ(occurrences(traceSince(mark), "cnfphlink7"), 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ConfigPhaseLinkListTest, TheLinksOfTheChainComeInItsOrderTheOthersInTheIndexes) {
    // The chain C, A, B: C before the fixture's phase, B behind it.
    const Phase b = newPhase("B");
    ASSERT_EQ(inTransaction([&] { return b.get()->moveBehind(phase); }), 0) << raisedText();
    const Phase c = newPhase("C");
    ASSERT_EQ(inTransaction([&] { return c.get()->moveBefore(phase); }), 0) << raisedText();
    // The links are made in the order B, A, C, so the expected C, A, B cannot come from the order
    // of making.
    const LinkObject toB = link(versionOf(b));
    const LinkObject toA = link(versionOf(phase));
    const LinkObject toC = link(versionOf(c));
    const ORB_Sequence<ConfigPhaseLink> ordered = list()->phaseVersionLinks();
    ASSERT_EQ(ordered.length, 3) << raisedText();
    EXPECT_EQ(ordered[0].get(), static_cast<ORB_proxy*>(toC.get()));
    EXPECT_EQ(ordered[1].get(), static_cast<ORB_proxy*>(toA.get()));
    EXPECT_EQ(ordered[2].get(), static_cast<ORB_proxy*>(toB.get()));
    EXPECT_EQ(selection(version), (std::vector<std::string>{"C:1", "A:1", "B:1"}));
    // These three are compared by length alone: their order is that of the indexes, not of the
    // chain.
    EXPECT_EQ(list()->phaseVersions().length, 3);
    EXPECT_EQ(list()->members().length, 3);
    EXPECT_EQ(list()->links().length, 3);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The sibling is not linked itself; the answer is the link held for its phase. A system version or
// a null version gives null without a message.
TEST_F(ConfigPhaseLinkListTest, FindLinkGoesByThePhaseOfAPhaseVersionOnly) {
    const PhaseVersion selected = versionOf(phase);
    const PhaseVersion sibling = versionOf(phase);
    const LinkObject held = link(selected);
    EXPECT_EQ(list()->findLink(asVersion(sibling.get())).get(), held.get());
    const SystemVersion systemVersion = storedSystemVersion(storedSystem(storedItem("S")));
    EXPECT_TRUE(list()->findLink(asVersion(systemVersion.get())).isNull());
    EXPECT_TRUE(list()->findLink(Version()).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Three wrong pairs: a phase version as owner, a system version as the linked one, and a null
// owner. Unlike a refusal by an index, they give null without a raised message.
TEST_F(ConfigPhaseLinkListTest, CreateLinkOfVersionsOfOtherClassesCreatesNothing) {
    const SystemVersion systemVersion = storedSystemVersion(storedSystem(storedItem("S")));
    const PhaseVersion selected = versionOf(phase);
    EXPECT_TRUE(list()->createLink(asVersion(selected.get()), asVersion(selected.get()), LinkObject::LinkStatus(1)).isNull());
    EXPECT_TRUE(
        list()->createLink(asVersion(version.get()), asVersion(systemVersion.get()), LinkObject::LinkStatus(1)).isNull());
    EXPECT_TRUE(list()->createLink(Version(), asVersion(selected.get()), LinkObject::LinkStatus(1)).isNull());
    EXPECT_EQ(query("SELECT count(*) FROM cnfphlink7"), "0\n");
    EXPECT_EQ(list()->links().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ConfigPhaseLinkListTest, TheFindsTakeNamesWithoutWhiteSpaceAndTheTypeExactly) {
    const LinkObject held = link(versionOf(phase));
    // Blanks and tabs around the name are dropped, while the type must match to the character:
    // neither "T " nor "t" finds "T".
    EXPECT_EQ(list()->find(String(" A\t"), PhaseType("T")).get(), static_cast<ORB_proxy*>(held.get()));
    EXPECT_TRUE(list()->find(String("A"), PhaseType("T ")).isNull());
    EXPECT_TRUE(list()->find(String("A"), PhaseType("t")).isNull());
    EXPECT_EQ(version.get()->findPhaseVersion(String("A "), PhaseType("T")).get(),
              loadedProxy(list()->find(phase))->phaseVersion().get());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ConfigPhaseLinkListTest, AListAfterItsCacheReadsItsLinksAgainInOneSelect) {
    const PhaseVersion selected = versionOf(phase);
    ASSERT_FALSE(link(selected).isNull()) << raisedText();
    // Drops the cached links; the mark is taken afterwards so that the count covers the new
    // reading alone.
    list()->unload();
    const std::size_t before = trace().size();
    EXPECT_EQ(list()->phaseVersions().length, 1) << raisedText();
    EXPECT_EQ(occurrences(traceSince(before), "cnfphlink7"), 1);
    EXPECT_EQ(list()->find(selected).get()->phaseVersion().get(), selected.get());
}

}  // namespace
}  // namespace config_phase_link_list_proxy_test
}  // namespace phasetest
