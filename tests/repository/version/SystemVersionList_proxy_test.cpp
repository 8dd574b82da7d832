// System version lists: the columns of their table, a dumped table restored and its system's
// versions read, reading the table again after the cache is cleared, the index by
// configuration and number with its refusals, removal, a row that gives no system version,
// and the read right.
#include "SystemContentFixture.h"

#include "repository/version/SystemVersionList_proxy.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>
#include <string>
#include <vector>

namespace systemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_list_proxy_test {
namespace {

using List = SystemVersionList_proxy;

// A new system version without lists of its own, which takes the list's new-child rights
// without passing them on.
class NewSystemVersion : public TestSystemVersion {
public:
    // Base version null and number "1" fixed: two objects made with the same system and
    // configuration share the key the list indexes by, which is how the refusal test gets its
    // twin.
    NewSystemVersion(const System& system, const Config& config)
        : TestSystemVersion(system, SystemVersion(), config, VersionNumber("1"), Item::PhaseScope) {}
    int copyRights(const RightsIndex&) override { return 0; }
};

// Order counts here as well as content. The fixture's table and its dumped row are built from the
// same describeColumns, so a change of columns reaches the restoring tests too.
TEST(SystemVersionListColumns, TheControlledListColumns) {
    EXPECT_EQ(layout(&List::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    // The base name lacks the final 3 of the stored table; tableName() of a restored list gives
    // "systemvl3".
    EXPECT_STREQ(List::tableBaseName(), "systemvl");
}

// A test stores its version rows and commits, calls restored() for a list known by its identifier,
// and then puts its questions to the proxy. Tests that add versions themselves start from a list
// whose system has no version rows.
class SystemVersionListTest : public SystemContentTest {
protected:
    // The base set-up comes first, since the statements and the system double used below rely on
    // it. The project given to the double is the one the list is later expected to answer from
    // project().
    void SetUp() override {
        SystemContentTest::SetUp();
        run(testsupport::DescribedRow::createTable("systemvl3", &SystemVersionList_proxy::describeColumns));
        records.push_back(makeRecord("SystemVersionList", kAllActions));
        systemProxy()->inProject = project;
        run("COMMIT WORK");
    }
    // The list handle and the double's project are let go while the system is still there; after
    // the base tear-down systemProxy() could no longer be relied on.
    void TearDown() override {
        list = SystemVersionList();
        systemProxy()->inProject = Project();
        SystemContentTest::TearDown();
    }

    // The list of the system restored by the table engine from a dump of one row (rights 0,
    // new-child rights 1), then looked up by its identifier, not yet fetched.
    List* restored() {
        // Ties three steps together: a one-row dump is written to the test directory, the table
        // engine loads it into systemvl3, and a proxy is made from the same identifier, so that
        // its later fetch finds the restored row. The checks are EXPECT because the function
        // returns a value, where a fatal ASSERT would not compile.
        const OBID dumped = newId("SystemVersionList");
        dumpwriter::DumpFile dump;
        // c_hasacl is left unset and comes back from the table as 0, as the first restoring test
        // reads: 0, the system's identifier, 1.
        dump.record(testsupport::DescribedRow(&List::describeColumns)
                        .set("c_id", dumped)
                        .set("c_owner", system.get()->id())
                        .set("c_hasncacl", 1)
                        .dumpRecord());
        // The restorer is given the directory and no file name, so the dump has to bear the
        // table's name with the ending .tbl.
        EXPECT_TRUE(dump.writeTo(dir.file("systemvl3.tbl")));
        // Capturing has to be ended by GetCapturedStdout before another can start, so nothing
        // between the two may leave the function.
        testing::internal::CaptureStdout();
        int result = -1;
        {
            // The block ends the transaction before the output and result are checked. The
            // restorer, declared later, is destroyed before the transaction it works in.
            DbTransaction pass(theDatabase());
            EXPECT_EQ(pass.status(), 0) << raisedText();
            TableDump<List> restorer(static_cast<int>(kTableId));
            result = restorer.restore(String(dir.path().c_str()));
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table systemvl3 ...\n");
        EXPECT_EQ(result, 0) << raisedText();
        // The fixture's handle takes the new proxy, and the raw pointer returned is meant for use
        // while that handle holds it. A second call in one test would replace the handle.
        List* proxy = new List(dumped);
        list = SystemVersionList(proxy);
        return proxy;
    }
    // Gives null if the system is not a SystemDouble; set-up and tear-down dereference the result
    // and so rely on the double being there.
    SystemDouble* systemProxy() { return dynamic_cast<SystemDouble*>(system.get()); }
    // The client holds only the role of that name at the level.
    void actAs(const char* roleName) {
        // Without clearing, a role held before, such as the owner's, would still count and a
        // refusal could not show.
        client.clear();
        client.hold(level, role(roleName));
    }
    // Finds the line at any position among those raised, for cases where the order or the
    // accompanying lines don't matter. A line is the number that raisedNumbers() gives, a blank
    // and a second number, as in "112147 149".
    bool raisedLine(const char* line) {
        const std::vector<std::string> lines = raisedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Sorting makes the comparison independent of fetch order. Repeated identifiers are kept, so a
    // version listed twice would still fail it.
    static std::vector<std::string> ids(const ORB_Sequence<SystemVersion>& versions) {
        std::vector<std::string> all;
        for (int32_t i = 0; i < versions.length; ++i) all.push_back(idText(versions[i]));
        std::sort(all.begin(), all.end());
        return all;
    }
    // Works on its own copy of the argument. Expected identifiers need the same text order as
    // ids() produces, whatever order the rows were inserted in.
    static std::vector<std::string> sorted(std::vector<std::string> all) {
        std::sort(all.begin(), all.end());
        return all;
    }

    // Filled by restored() and emptied in TearDown; the rights tests also create their rights
    // through it.
    SystemVersionList list;
};

// The first query loads the versions and later ones answer from memory: a row inserted and another
// deleted stay unseen until clearCache().
TEST_F(SystemVersionListTest, ARestoredListReadsItsSystemsVersionsAndAfterClearingTheCurrentRows) {
    const OBID first = insertVersionRow(config, 3, "1");
    const OBID second = insertVersionRow(otherConfig, 3, "1");
    run("COMMIT WORK");
    List* proxy = restored();
    EXPECT_EQ(rows("c_hasacl, c_owner, c_hasncacl", "systemvl3"), "0|" + idText(system) + "|1\n");
    EXPECT_EQ(ids(proxy->systemVersions()), sorted({idText(first), idText(second)})) << raisedText();
    EXPECT_EQ(proxy->system().get(), system.get());
    EXPECT_EQ(proxy->project().get(), project.get());
    EXPECT_EQ(proxy->tableName(), String("systemvl3"));
    const OBID third = insertVersionRow(config, 3, "2");
    run("DELETE FROM systemv3 WHERE c_id = '" + idText(second) + "'");
    run("COMMIT WORK");
    EXPECT_EQ(proxy->systemVersions().length, 2);
    proxy->clearCache();
    // Before and after clearing there are two versions, so the identifiers have to tell the old
    // pair, first and second, from the new pair, first and third.
    EXPECT_EQ(ids(proxy->systemVersions()), sorted({idText(first), idText(third)})) << raisedText();
    EXPECT_EQ(proxy->versions().length, 2);
    EXPECT_EQ(proxy->members().length, 2);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Each miss changes one key and keeps the other valid: number "1" exists but under the other
// configuration, and the configuration exists but without number "3". A miss gives a null handle
// and raises nothing.
TEST_F(SystemVersionListTest, FindTakesBothKeys) {
    const OBID first = insertVersionRow(config, 3, "1");
    const OBID second = insertVersionRow(config, 3, "2");
    run("COMMIT WORK");
    List* proxy = restored();
    EXPECT_EQ(idText(proxy->find(config, VersionNumber("1"))), idText(first));
    EXPECT_EQ(idText(proxy->find(config, VersionNumber("2"))), idText(second));
    EXPECT_TRUE(proxy->find(otherConfig, VersionNumber("1")).isNull());
    EXPECT_TRUE(proxy->find(config, VersionNumber("3")).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemVersionListTest, ASecondVersionOfOneConfigurationAndNumberIsRefused) {
    List* proxy = restored();
    const SystemVersion version(
        new NewSystemVersion(system, config));
    const SystemVersion twin(
        new NewSystemVersion(system, config));
    ASSERT_EQ(proxy->add(version), 0) << raisedText();
    // The inner refusal, 112093, is raised first and the one of add, 112147, follows it. A null
    // version fails with 112147 too, but after 112173.
    EXPECT_EQ(proxy->add(twin), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112093, 112147}));
    EXPECT_TRUE(raisedLine("112147 149")) << raisedText();
    // Raised numbers pile up until cleared; without this the next comparison would see four
    // instead of two.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(proxy->add(SystemVersion()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112147}));
    ASSERT_EQ(proxy->systemVersions().length, 1);
    // The twin has neither replaced the first version nor been added beside it.
    EXPECT_EQ(proxy->find(config, VersionNumber("1")), version);
}

// Of three rows two share configuration and number, so two versions remain: one of the pair and
// the one of the other configuration. 112093 stands alone here, without the 112147 that add puts
// after it.
TEST_F(SystemVersionListTest, AStoredDuplicateStaysOutAndTheReadingGoesOn) {
    insertVersionRow(config, 3, "1");
    insertVersionRow(config, 3, "1");
    const OBID other = insertVersionRow(otherConfig, 3, "1");
    run("COMMIT WORK");
    List* proxy = restored();
    const ORB_Sequence<SystemVersion> versions = proxy->systemVersions();
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112093});
    ASSERT_EQ(versions.length, 2);
    EXPECT_EQ(idText(proxy->find(otherConfig, VersionNumber("1"))), idText(other));
    // Which of the two equal rows is kept depends on the order they are fetched in, so the check
    // asks just that one is there.
    EXPECT_FALSE(proxy->find(config, VersionNumber("1")).isNull());
}

TEST_F(SystemVersionListTest, RemovingAMemberTakesItOutOfTheIndex) {
    List* proxy = restored();
    const SystemVersion version(
        new NewSystemVersion(system, config));
    ASSERT_EQ(proxy->add(version), 0) << raisedText();
    // removeMember takes the general handle type, hence the cast up. Both handles outlive the
    // removal, so the same object can be offered again and be refused as no longer a member.
    const ControlledObject member(static_cast<ControlledObject_proxy*>(version.get()));
    EXPECT_EQ(proxy->removeMember(member), 0) << raisedText();
    EXPECT_EQ(proxy->systemVersions().length, 0);
    EXPECT_EQ(proxy->removeMember(member), -1);
    EXPECT_TRUE(raisedLine("112156 168")) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(proxy->removeMember(ControlledObject()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112156}));
}

TEST_F(SystemVersionListTest, RemovingNeedsTheModifyRight) {
    List* proxy = restored();
    const SystemVersion version(
        new NewSystemVersion(system, config));
    ASSERT_EQ(proxy->add(version), 0) << raisedText();
    // The right is created while the client still has the roles from the set-up. What 0x40 gives
    // role B is not enough to remove a member.
    ASSERT_FALSE(list->createRight(role("B"), 1, 0, 0x40).isNull()) << raisedText();
    actAs("B");
    EXPECT_EQ(proxy->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(version.get()))), -1);
    EXPECT_TRUE(raisedLine("112156 168")) << raisedText();
    // The look-up is subject to a right check of its own, so the owner's role is taken back before
    // asking whether the version is still indexed.
    actAs("owner");
    EXPECT_EQ(proxy->find(config, VersionNumber("1")), version);
}

// A factory that makes no system version from an identifier: the row gives none.
TEST_F(SystemVersionListTest, ARowGivingNoSystemVersionFailsTheReadingAndIndexesNothing) {
    insertVersionRow(config, 3, "1");
    run("COMMIT WORK");
    // Has to be in place before the first query, as the rows are turned into versions only then.
    ORB_admin::instance()->setFactory(SystemVersion_classInfo, [](const OBID&) -> ORB_proxy* { return nullptr; });
    List* proxy = restored();
    EXPECT_EQ(proxy->systemVersions().length, 0);
    EXPECT_TRUE(raisedLine("112159 131")) << raisedText();
}

TEST_F(SystemVersionListTest, WithoutTheReadRightQueriesAnswerEmpty) {
    insertVersionRow(config, 3, "1");
    run("COMMIT WORK");
    List* proxy = restored();
    // Loads the version while reading is still allowed, so the empty answers below come from the
    // right check and not from a list without members.
    ASSERT_EQ(proxy->systemVersions().length, 1) << raisedText();
    ASSERT_FALSE(list->createRight(role("B"), 1, 0, 0x08).isNull()) << raisedText();
    actAs("B");
    EXPECT_EQ(proxy->systemVersions().length, 0);
    EXPECT_EQ(proxy->versions().length, 0);
    EXPECT_EQ(proxy->members().length, 0);
    EXPECT_TRUE(proxy->find(config, VersionNumber("1")).isNull());
    // One 112105 for each of the four queries, find included; nothing is cleared between them.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112105, 112105, 112105, 112105}));
}

}  // namespace
}  // namespace system_version_list_proxy_test
}  // namespace systemtest
