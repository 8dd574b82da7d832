// The system version's questions to the database: the phase versions linking it (the first,
// the first not working, their number), the configuration version it is used in, the phase
// versions and their links in fetch order, and the versions based on it with and without its
// system's version list in memory; each with the statement texts it sends.
#include "SystemVersionFixture.h"

#include "repository/version/SystemVersionList_proxy.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_queries_test {
namespace {

// The tests build rows by hand that lead from a system version over phase links and phase versions
// to configuration versions, then ask the proxy and compare both its answers and the statements in
// the trace. Objects made known under a name let a test see in which order rows were turned into
// objects.
class SystemVersionQueryTest : public SystemVersionTest {
protected:
    void SetUp() override {
        SystemVersionTest::SetUp();
        version = newSystemVersion();
        // A plain pointer into the object that version holds; TearDown clears it before letting
        // the handle go.
        proxy = version.get();
    }
    void TearDown() override {
        proxy = nullptr;
        version = SystemVersion();
        SystemVersionTest::TearDown();
    }

    // A phase version known to the row kinds, with a "phasev3" row of the status, and a
    // "phsyslink3" row linking it to the version; the phase version.
    PhaseVersion linkingPhaseVersion(const std::string& name, int status) {
        // The given status goes into the phase version's row, which is what the queries filter by;
        // the link's own status is 1 in each case. The link is known as the name followed by "
        // link", so "first" gives the "first link" expected in the fetch order test.
        const PhaseVersion made(knownAs(new PhaseVersionD(), name));
        run("INSERT INTO phasev3 VALUES ('" + idText(made) + "', " + std::to_string(status) + ")");
        const OBID link = knownAs(new PhaseLinkD(), name + " link")->id();
        held.push_back(RepositoryObject(link));
        run(testsupport::DescribedRow(&PhaseSystemLink_proxy::describeColumns)
                .set("c_id", link)
                .set("c_status", 1)
                .set("c_phasev", handleId(made))
                .set("c_system", handleId(fileSystem))
                .set("c_systemv", handleId(version))
                .insert("phsyslink3"));
        run("COMMIT WORK");
        return made;
    }
    // A configuration version known to the row kinds, with a "configv3" row, holding the
    // phase version through a "cnfphlink3" row.
    ConfigVersion holdingContext(const std::string& name, const PhaseVersion& phaseVersion) {
        const ConfigVersion made(knownAs(new ContextD(config), name));
        run("INSERT INTO configv3 VALUES ('" + idText(made) + "')");
        // The row shares its phase version with the phsyslink3 row made by linkingPhaseVersion,
        // and the context query joins the two tables on that column. The link needs no object
        // known to the row kinds, since the query selects just the configuration version's
        // identifier.
        run(testsupport::DescribedRow(&ConfigPhaseLink_proxy::describeColumns)
                .set("c_id", newId("ConfigPhaseLink"))
                .set("c_status", 1)
                .set("c_configv", handleId(made))
                .set("c_phase", phaseProxy->id())
                .set("c_phasev", handleId(phaseVersion))
                .insert("cnfphlink3"));
        run("COMMIT WORK");
        return made;
    }

    SystemVersion version;
    // Valid as long as version holds its object.
    SystemVersion_proxy* proxy = nullptr;
};

// The argument decides whether status 3 is left out. With one phase version of status 1 both
// counts are 1; adding one of status 3 gives 2 for argument 0 and 1 for argument 1.
TEST_F(SystemVersionQueryTest, TheLinkCountLeavesOutDeactivatedPhaseVersionsOnlyWhenAsked) {
    // Marks the end of the trace, so that the statement checks below see just what these queries
    // send.
    const std::size_t before = trace().size();
    EXPECT_EQ(proxy->referrerCount(0), 0);
    EXPECT_EQ(proxy->referrerCount(1), 0);
    linkingPhaseVersion("working", 1);
    EXPECT_EQ(proxy->referrerCount(0), 1);
    EXPECT_EQ(proxy->referrerCount(1), 1);
    linkingPhaseVersion("deactivated", 3);
    EXPECT_EQ(proxy->referrerCount(0), 2);
    EXPECT_EQ(proxy->referrerCount(1), 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    const std::string statements = traceSince(before);
    // The fragments are compared character by character, double blanks included, so a change of
    // spacing in the statement fails here.
    EXPECT_NE(statements.find("v_link.c_systemv =  '" + idText(version) + "'"), std::string::npos) << statements;
    EXPECT_NE(statements.find("and v_phasev.c_id      = v_link.c_phasev"), std::string::npos) << statements;
    EXPECT_NE(statements.find("and v_phasev.c_status !=  3"), std::string::npos) << statements;
}

// referrer() is asked while a single phase version links the system version, so its answer is
// definite. With just the status 1 row there, frozenReferrer() finds none; once a status 2 row is
// added it answers that one.
TEST_F(SystemVersionQueryTest, TheFirstLinkingVersionIsAnyTheFirstNotWorkingSkipsWorkingOnes) {
    EXPECT_TRUE(proxy->referrer().isNull());
    EXPECT_TRUE(proxy->frozenReferrer().isNull());
    const PhaseVersion working = linkingPhaseVersion("working", 1);
    EXPECT_EQ(handleId(proxy->referrer()), handleId(working));
    EXPECT_TRUE(proxy->frozenReferrer().isNull());
    const PhaseVersion frozen = linkingPhaseVersion("frozen", 2);
    EXPECT_EQ(handleId(proxy->frozenReferrer()), handleId(frozen));
    EXPECT_TRUE(raised().empty()) << raisedText();
    const std::string statements = trace();
    // The first query reads the link table alone; the second needs the phase version's status and
    // so names its columns through aliases.
    EXPECT_NE(statements.find("FROM phsyslink3 WHERE c_systemv =  '" + idText(version) + "'"), std::string::npos);
    EXPECT_NE(statements.find("v_link.c_systemv   =  '" + idText(version) + "'"), std::string::npos) << statements;
    EXPECT_NE(statements.find("and v_phasev.c_status !=  1"), std::string::npos) << statements;
}

TEST_F(SystemVersionQueryTest, AFailingLinkQueryRaises112127) {
    run("DROP TABLE phsyslink3");
    run("COMMIT WORK");
    proxy->clearCurrentContext();
    // Drops whatever was raised so far, so that the three lines below come from the three queries
    // alone.
    ExceptionHandler::instance().clear();
    // A failed count gives -1, which can't be mistaken for 0 links. The other two answer null just
    // as when nothing links the version, so there the raised line is what tells a failure.
    EXPECT_EQ(proxy->referrerCount(1), -1);
    EXPECT_TRUE(proxy->referrer().isNull());
    EXPECT_TRUE(proxy->frozenReferrer().isNull());
    EXPECT_EQ(repositoryLines(), (std::vector<std::string>{"112127 940", "112127 930", "112127 935"})) << raisedText();
}

// Held by no configuration version: none, silently; by one: that one; by two: 112211.
TEST_F(SystemVersionQueryTest, TheContextIsTheOneConfigurationVersionHoldingTheVersion) {
    proxy->clearCurrentContext();
    EXPECT_TRUE(proxy->findContext().isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
    const PhaseVersion phaseVersion = linkingPhaseVersion("phase version", 1);
    const ConfigVersion first = holdingContext("first", phaseVersion);
    // Reached in two steps: phsyslink3 leads from the version to its phase version, and cnfphlink3
    // from there to the configuration version.
    EXPECT_EQ(proxy->findContext(), first);
    EXPECT_EQ(proxy->currentContext(), first);
    EXPECT_TRUE(raised().empty()) << raisedText();
    // A second holder makes the answer ambiguous, so findContext() gives none and raises 112211
    // instead of picking one.
    holdingContext("second", phaseVersion);
    EXPECT_TRUE(proxy->findContext().isNull());
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112211 955"}) << raisedText();
    // The working version keeps the context it computed until its cache is cleared.
    EXPECT_EQ(proxy->currentContext(), first);
    const std::string statements = trace();
    // DISTINCT makes a configuration version that is reached through several phase versions count
    // once, so it does not look like two holders.
    EXPECT_NE(statements.find("SELECT DISTINCT v_cnfv.c_id FROM phsyslink3 v_psl,cnfphlink3 v_cpl,configv3 v_cnfv"), std::string::npos) << statements;
    EXPECT_NE(statements.find("v_psl.c_systemv =  '" + idText(version) + "'"), std::string::npos) << statements;
    EXPECT_NE(statements.find("and v_psl.c_phasev  = v_cpl.c_phasev"), std::string::npos) << statements;
    EXPECT_NE(statements.find("and v_cpl.c_configv = v_cnfv.c_id"), std::string::npos) << statements;
}

// A configuration version does hold the version here, so the null answers come from its status 2
// and not from absent rows.
TEST_F(SystemVersionQueryTest, AVersionThatIsNotWorkingHasNoContext) {
    const PhaseVersion phaseVersion = linkingPhaseVersion("phase version", 2);
    holdingContext("held", phaseVersion);
    setStoredStatus("systemv3", version, 2);
    const std::size_t before = trace().size();
    // currentContext() answers null without raising a line or reading cnfphlink3, whereas
    // findContext() below raises 112175 for the same version.
    EXPECT_TRUE(proxy->currentContext().isNull());
    EXPECT_EQ(traceSince(before).find("cnfphlink3"), std::string::npos);
    EXPECT_TRUE(proxy->findContext().isNull());
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112175 950"}) << raisedText();
}

// The configuration versions are read through their row kind: without it no statement runs.
TEST_F(SystemVersionQueryTest, WithoutTheConfigurationVersionsRowKindTheContextCannotBeRead) {
    // An empty kind takes the place of the registered one, and the query stops with 112159 before
    // it sends a statement.
    RowKinds::set(kConfigVersionKind, RowKinds::Kind());
    const std::size_t before = trace().size();
    EXPECT_TRUE(proxy->findContext().isNull());
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112159 960"}) << raisedText();
    EXPECT_EQ(traceSince(before).find("cnfphlink3"), std::string::npos);
}

// Each row makes its phase version known before its link.
TEST_F(SystemVersionQueryTest, ThePhaseVersionLinksComeInFetchOrderEachAfterItsPhaseVersion) {
    const PhaseVersion first = linkingPhaseVersion("first", 1);
    const PhaseVersion second = linkingPhaseVersion("second", 2);
    // Forgets what the preparation made, so the log holds just the objects made by the next query.
    known().made.clear();
    const std::size_t before = trace().size();
    const ORB_Sequence<PhaseSystemLink> links = proxy->phaseVersionLinks();
    ASSERT_EQ(links.length, 2) << raisedText();
    // The order shows that one row is finished before the next begins: its phase version first,
    // then its link. Phase versions of status 1 and 2 both appear, as this query does not filter
    // by status.
    EXPECT_EQ(known().made, (std::vector<std::string>{"PhaseVersion first", "PhaseSystemLink first link",
                                                      "PhaseVersion second", "PhaseSystemLink second link"}));
    known().made.clear();
    const ORB_Sequence<PhaseVersion> versions = proxy->phaseVersions();
    ASSERT_EQ(versions.length, 2) << raisedText();
    EXPECT_EQ(versions[0], first);
    EXPECT_EQ(versions[1], second);
    // Asking for the phase versions alone makes no link objects.
    EXPECT_EQ(known().made, (std::vector<std::string>{"PhaseVersion first", "PhaseVersion second"}));
    EXPECT_TRUE(raised().empty()) << raisedText();
    const std::string statements = traceSince(before);
    EXPECT_NE(statements.find("FROM phsyslink3 v_link,phasev3 v_phasev"), std::string::npos) << statements;
    EXPECT_NE(statements.find("v_link.c_systemv =  '" + idText(version) + "'"), std::string::npos) << statements;
    EXPECT_NE(statements.find("and v_link.c_phasev  = v_phasev.c_id"), std::string::npos) << statements;
}

// Two causes give the same empty answer with 112159: links whose row kind is empty, and phase
// versions whose table is gone. The second number, 740 or 745, tells the two queries apart.
TEST_F(SystemVersionQueryTest, UnreadablePhaseVersionsGiveNoneAfter112159) {
    linkingPhaseVersion("first", 1);
    RowKinds::set(kPhaseLinkKind, RowKinds::Kind());
    EXPECT_EQ(proxy->phaseVersionLinks().length, 0);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112159 740"}) << raisedText();
    ExceptionHandler::instance().clear();
    run("DROP TABLE phasev3");
    run("COMMIT WORK");
    EXPECT_EQ(proxy->phaseVersions().length, 0);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112159 745"}) << raisedText();
    // The text of the last line raised has to hold the identifier of the version that was asked.
    EXPECT_NE(raised().back().text.find(idText(version)), std::string::npos) << raisedText();
}

// The same versions whether the system's version list is in memory (a walk of its index, no
// statement) or not (their rows, in fetch order).
TEST_F(SystemVersionQueryTest, TheDerivedVersionsAreTheSameWithAndWithoutTheVersionListInMemory) {
    const SystemVersion first = newSystemVersion(1, version, "1.1");
    const SystemVersion second = newSystemVersion(1, version, "1.2");
    // Based on first and not on version, so it must not be among the answers: two are expected,
    // the direct descendants.
    newSystemVersion(1, first, "1.1.1");
    const std::size_t before = trace().size();
    const ORB_Sequence<SystemVersion> read = proxy->derivedSystemVersions();
    EXPECT_NE(traceSince(before).find("FROM systemv3 WHERE c_basev =  '" + idText(version) + "'"), std::string::npos) << traceSince(before);
    ASSERT_EQ(read.length, 2) << raisedText();

    // Handing a list to the system double is what switches derivedSystemVersions() from reading
    // rows to walking the list.
    auto* list = new SystemVersionList_proxy(fileSystem);
    systemProxy->versionList = SystemVersionList(list);
    // version is a member of the list as well, so the walk has to leave it out and pick by base
    // version.
    for (const SystemVersion& member : {version, first, second}) ASSERT_EQ(list->add(member), 0) << raisedText();
    // Taken after the additions, so that the empty trace speaks for the walk alone.
    const std::size_t walked = trace().size();
    const ORB_Sequence<SystemVersion> listed = proxy->derivedSystemVersions();
    EXPECT_EQ(traceSince(walked), "");
    ASSERT_EQ(listed.length, 2) << raisedText();
    // The walk and the rows may come in different orders, so the proxies are sorted before
    // comparing. Equal pointers mean that both ways answer the same objects, not just equal ones.
    std::vector<SystemVersion_proxy*> fromRows{read[0].get(), read[1].get()};
    std::vector<SystemVersion_proxy*> fromList{listed[0].get(), listed[1].get()};
    std::sort(fromRows.begin(), fromRows.end());
    std::sort(fromList.begin(), fromList.end());
    EXPECT_EQ(fromRows, fromList);
    EXPECT_NE(std::find(fromRows.begin(), fromRows.end(), second.get()), fromRows.end());
    EXPECT_EQ(proxy->derivedVersions().length, 2);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

}  // namespace
}  // namespace system_version_queries_test
}  // namespace systemversiontest
