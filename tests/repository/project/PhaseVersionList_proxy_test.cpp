// Tests of the phase version lists: versions kept by configuration and number, found exactly
// and given next to each other per configuration, a second version of one configuration and
// number refused, the rows read again with the list, and reading without the phase version
// class.
#include "PhaseFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace phase_version_list_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// The message numbers raised so far, in the order the messages came; the tests compare the whole
// sequence, so an extra message fails them as well as a missing one.
std::vector<int> numbers() { return coretest::raisedNumbers(); }

// Every test here starts with a stored phase "A" and its version list. The list member is a plain
// pointer taken from a temporary handle, so it holds no reference of its own and is used only
// while the phase is held.
class VersionListTest : public PhaseTest {
protected:
    void SetUp() override {
        PhaseTest::SetUp();
        phase = newPhase("A");
        list = phase.get()->phaseVersionList().get();
    }
    // The phase handle is let go before the base class takes the environment down, so no handle of
    // this test outlives it.
    void TearDown() override {
        phase = Phase();
        PhaseTest::TearDown();
    }

    // A version of the phase in config numbered number, stored and in the list.
    PhaseVersion stored(const Config& config, const char* number) {
        // The plain pointer is kept beside the handle because create is called on the class
        // itself; version is what holds the object.
        auto* made = new PhaseVersionD(phase, config, VersionNumber(number));
        const PhaseVersion version(made);
        // Registered under its identifier before it is stored; a later reading of the row is
        // expected to give this same object, not a second one.
        knownVersions()[made->id().asString().chars()] = version;
        // A failed create answers -1 and the insert is left out, so the list never gets a version
        // without a row. The check does not stop the test: the handle is returned either way.
        EXPECT_EQ(inTransaction([&] { return made->create() != 0 ? -1 : list->insert(version); }), 0) << raisedText();
        return version;
    }

    Phase phase;
    PhaseVersionList_proxy* list = nullptr;
};

// The versions go in as one/1.1, two/1.1, one/1.2, so the two of the first configuration are not
// inserted one after the other. Their standing together must come from the list's own order.
TEST_F(VersionListTest, VersionsOfOneConfigurationAreFoundAndAdjacent) {
    const Config one(new ConfigD());
    const Config two(new ConfigD());
    const PhaseVersion first = stored(one, "1.1");
    const PhaseVersion other = stored(two, "1.1");
    const PhaseVersion second = stored(one, "1.2");
    EXPECT_EQ(list->find(one, VersionNumber("1.1")).get(), first.get());
    EXPECT_EQ(list->find(one, VersionNumber("1.2")).get(), second.get());
    EXPECT_EQ(list->find(two, VersionNumber("1.1")).get(), other.get());
    // A configuration without that number: null, though another has it.
    EXPECT_TRUE(list->find(two, VersionNumber("1.2")).isNull());
    EXPECT_TRUE(list->find(Config(new ConfigD()), VersionNumber("1.1")).isNull());
    const ORB_Sequence<PhaseVersion> all = list->phaseVersions();
    ASSERT_EQ(all.length, 3);
    int firstAt = -1;
    int secondAt = -1;
    for (int32_t i = 0; i < all.length; ++i) {
        if (all[i].get() == first.get()) firstAt = i;
        if (all[i].get() == second.get()) secondAt = i;
    }
    // The first version stands directly before the second, at 0 and 1 or at 1 and 2; the other
    // configuration's version may come before or after the pair.
    EXPECT_EQ(secondAt - firstAt, 1);
    EXPECT_EQ(list->versions().length, 3);
    EXPECT_EQ(list->members().length, 3);
    EXPECT_EQ(list->phase().get(), phase.get());
    EXPECT_EQ(list->project().get(), projectProxy);
    EXPECT_EQ(list->tableName(), String("phasevl7"));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(VersionListTest, ASecondVersionOfOneConfigurationAndNumberIsRefused) {
    const Config one(new ConfigD());
    stored(one, "1.1");
    // The twin is neither stored nor registered: the refusal depends on configuration and number
    // alone, though it is a different object with its own identifier.
    const PhaseVersion twin(new PhaseVersionD(phase, one, VersionNumber("1.1")));
    EXPECT_EQ(list->insert(twin), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{112093, 112147})) << raisedText();
    EXPECT_NE(raisedText().find("phasevl\", line 150"), std::string::npos) << raisedText();
    EXPECT_EQ(list->phaseVersions().length, 1);
}

TEST_F(VersionListTest, TheRowsAreReadAgainWithTheList) {
    const Config one(new ConfigD());
    const PhaseVersion first = stored(one, "1.1");
    const PhaseVersion second = stored(one, "1.2");
    run("COMMIT WORK");
    // The list forgets what it holds, so the next call has to go to the committed rows.
    list->unload();
    const ORB_Sequence<PhaseVersion> all = list->phaseVersions();
    ASSERT_EQ(all.length, 2) << raisedText();
    // The same objects in the order 1.1, 1.2: reading again makes no second object for a row.
    EXPECT_EQ(all[0].get(), first.get());
    EXPECT_EQ(all[1].get(), second.get());
    EXPECT_EQ(phase.get()->phaseVersions(one).length, 2);
}

TEST_F(VersionListTest, WithoutThePhaseVersionClassNothingIsRead) {
    stored(Config(new ConfigD()), "1.1");
    run("COMMIT WORK");
    // An empty entry takes away the means of making phase versions from rows.
    RowKinds::set("PhaseVersion", {});
    list->unload();
    // Only statements traced after this point count, since storing the version has itself used the
    // table.
    const std::size_t mark = trace().size();
    EXPECT_EQ(list->phaseVersions().length, 0);
    EXPECT_NE(std::find(numbers().begin(), numbers().end(), 112159), numbers().end()) << raisedText();
    EXPECT_NE(raisedText().find("phasevl\", line 132"), std::string::npos) << raisedText();
    // The list gives up before it asks the database, so no select on the version table is traced.
    EXPECT_EQ(traceSince(mark).find("FROM phasev7"), std::string::npos);
}

TEST_F(VersionListTest, ALeavingVersionMustBeAPhaseVersion) {
    const PhaseVersion version = stored(Config(new ConfigD()), "1.1");
    // A phase is a controlled object too and so passes the parameter type; the list has to find
    // out at run time that it is no phase version.
    EXPECT_EQ(list->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(phase.get()))), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{112173, 112156})) << raisedText();
    EXPECT_NE(raisedText().find("line 169"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(inTransaction([&] {
                  return list->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(version.get())));
              }),
              0)
        << raisedText();
    EXPECT_EQ(list->phaseVersions().length, 0);
}

TEST_F(PhaseTest, ARestoredPhaseVersionListIsItsPhases) {
    const Phase a = newPhase("A");
    const OBID listId = handleId(a.get()->phaseVersionList());
    // The dump carries another implementation id than the run. The restore has to replace it in
    // the row's own identifier and in the owner's.
    OBID dumped = listId;
    dumped.implemId = 0x00050001u;
    OBID owner = a.get()->id();
    owner.implemId = 0x00050001u;
    dumpwriter::DumpRecord record;
    record.obid(dumped).integer(0).obid(owner).integer(0);
    dumpwriter::DumpFile file;
    file.record(record);
    ASSERT_TRUE(file.writeTo(dir.file("phasevl7.tbl")));
    // The phase's creation has already written this row; without the delete the query at the end
    // could be answered by the old one.
    run("DELETE FROM phasevl7");
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    {
        // The transaction lives only in this block, so it has ended before the result is queried.
        DbTransaction pass(theDatabase());
        TableDump<PhaseVersionList_proxy> dump(kProjectTable);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table phasevl7 ...\n");
    EXPECT_EQ(query("SELECT c_id, c_owner FROM phasevl7"), idText(listId) + "|" + idText(a.get()->id()) + "\n");
}

}  // namespace
}  // namespace phase_version_list_proxy_test
}  // namespace phasetest
