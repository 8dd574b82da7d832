// System corporate link lists: the columns of their table, a dumped table restored and read
// back with its links, a second version of a reused group refused by the name index, the name
// look-ups through the name check, a group that cannot be loaded, the refused removal, a stored
// duplicate and a failed selection, and the read right.
#include "tests/repository/corporate/CorporateFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/core/HandleAccess.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "repository/version/SystemCorporateLink_proxy.h"
#include "support/DumpWriter.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>

namespace corporatetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_corporate_link_list_proxy_test {
namespace {

// Drives a system version's list of corporate links against database tables and judges it by the
// handles it answers, the rows left behind and the message numbers raised. Each test starts from a
// committed list without links. A link first gets its row and then enters the list through insert,
// or stays outside so that the list meets it only at its next reading. Clearing the cache forces
// that reading, and changing the client's role brings on the refusals. Messages pile up in one
// shared ExceptionHandler, so tests that compare them exactly clear it between steps.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using List = SystemCorporateLinkList_proxy;

// The corporate fixture with project 7's reuse tables, the class records of the links and the
// list, a system version of project 7 with its stored list, and two versions of the corporate
// groups "Shared" and "Other".
class SystemCorporateLinkListTest : public CorporateTest {
protected:
    // The base fixture goes first because level, project and groupCorp are used here. The class
    // records are in place before the first create(), and the final commit and clear() keep the
    // preparation's messages out of the tests' comparisons.
    void SetUp() override {
        CorporateTest::SetUp();
        // The fixture's own syscplink7 gives way to one built from the proxy's column description,
        // so that the rows create() writes fit the table.
        run("DROP TABLE syscplink7");
        run(testsupport::DescribedRow::createTable("syscplink7", &SystemCorporateLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("syscplinkl7", &SystemCorporateLinkList_proxy::describeColumns));
        linkRecord = makeRecord("SystemCorporateLink", kAllActions);
        listRecord = makeRecord("SystemCorporateLinkList", kAllActions);
        system = System(new SystemDouble(level));
        systemVersion = SystemVersion(new SystemVersionDouble(project, system, groupCorp, level));
        shared = newGroup("Shared");
        other = newGroup("Other");
        for (const char* name : {"first", "second"}) versions.push_back(newVersion(shared, name));
        otherVersion = newVersion(other, "third");
        // listProxy and list refer to the same object; the raw pointer serves the calls that
        // change it, such as create, insert, remove and clearCache.
        listProxy = new List(systemVersion);
        list = SystemCorporateLinkList(listProxy);
        EXPECT_EQ(listProxy->create(), 0) << raisedText();
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    // Handles are emptied from the list back towards the system, dependent objects before those
    // they were built from, and all of them before the base TearDown runs.
    void TearDown() override {
        list = SystemCorporateLinkList();
        versions.clear();
        otherVersion = CorporateGroupVersion();
        shared = other = CorporateGroup();
        systemVersion = SystemVersion();
        system = System();
        linkRecord = listRecord = ControlledClass();
        CorporateTest::TearDown();
    }

    CorporateGroupVersion newVersion(const CorporateGroup& group, const char* name) {
        const CorporateGroupVersion made = group.get()->createVersion(savedGroupVersion(name, {}), String(name));
        // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns
        // a value; after a failure the caller goes on with a null handle.
        EXPECT_FALSE(made.isNull()) << raisedText();
        return made;
    }
    // A new link of the system version reusing version, created.
    SystemCorporateLink storedLink(const CorporateGroupVersion& version) {
        const SystemCorporateLink made(new SystemCorporateLink_proxy(systemVersion, version));
        // Only the row is written and the list is not told, which lets a test offer the link to
        // insert later or leave it for the next reading to find.
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        return made;
    }
    // A stored link inserted into the list.
    SystemCorporateLink reused(const CorporateGroupVersion& version) {
        const SystemCorporateLink made = storedLink(version);
        EXPECT_EQ(listProxy->insert(made), 0) << raisedText();
        return made;
    }
    // Returns the same list, not a new one. With its cache cleared, the next reader has to go to
    // the tables; otherwise links inserted earlier would be answered from memory.
    List* fresh() {
        run("COMMIT WORK");
        listProxy->clearCache();
        return listProxy;
    }
    // Roles held so far are dropped first, so a refusal can be put down to the one role named
    // here.
    void actAs(const char* roleName) {
        client.clear();
        client.hold(level, role(roleName));
    }
    // Compares whole lines, number and second figure together, as in "112156 170". Other messages
    // may stand before or after the one looked for.
    static bool raisedLine(const char* line) {
        const std::vector<std::string> lines = raisedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    ControlledClass linkRecord;
    ControlledClass listRecord;
    System system;
    SystemVersion systemVersion;
    CorporateGroup shared;
    CorporateGroup other;
    // Both versions belong to shared, so their links agree in the group name and differ only in
    // the version; the duplicate tests rest on that.
    std::vector<CorporateGroupVersion> versions;
    CorporateGroupVersion otherVersion;
    List* listProxy = nullptr;
    SystemCorporateLinkList list;
};

TEST_F(SystemCorporateLinkListTest, ANewListIsARowOfItsSystemVersionsProjectWithTheControlledListColumns) {
    EXPECT_EQ(layout(&List::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(List::tableBaseName(), "syscplinkl");
    EXPECT_EQ(listProxy->tableName(), String("syscplinkl7"));
    EXPECT_EQ(rows("c_owner", "syscplinkl7"), idText(systemVersion.get()->id()) + "\n");
    EXPECT_EQ(list->systemVersion(), systemVersion);
    EXPECT_EQ(list->system(), system);
    EXPECT_EQ(list->project(), project);
    // The expected text is put together from message 112050 and the system version's handle, so
    // the test does not depend on the wording of the message.
    FullName expected(112050);
    expected << objectHandle(systemVersion.get());
    EXPECT_EQ(listProxy->fullName(), expected.text());
}

TEST_F(SystemCorporateLinkListTest, ADumpedTableRestoresAndReadsBackWithItsLinks) {
    reused(versions[0]);
    reused(otherVersion);
    OBID dumped = OBID::create("SystemCorporateLinkList", kRunImplemId, kProjectId);
    // The dumped ids carry an implemId that is not this run's. Restoring has to replace it by
    // kRunImplemId, both in the row's own id and in its owner, or the look-ups at the end would
    // miss.
    dumped.implemId = 0x00050001u;
    OBID owner = systemVersion.get()->id();
    owner.implemId = 0x00050001u;
    dumpwriter::DumpFile dump;
    dump.record(testsupport::DescribedRow(&SystemCorporateLinkList_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_owner", owner)
                    .set("c_hasncacl", 1)
                    .dumpRecord());
    ASSERT_TRUE(dump.writeTo(dir.file("syscplinkl7.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<SystemCorporateLinkList_proxy> restorer(kProjectId);
        restored = restorer.restore(String(dir.path().c_str()));
    }
    // The capture ends before restored is asserted, since a failing ASSERT leaves the test at once
    // and stdout would stay redirected.
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(output, "Restoring table syscplinkl7 ...\n");
    OBID id = dumped;
    id.implemId = kRunImplemId;
    // Made from the id alone, the handle refers to the restored row, and what follows is read from
    // the database.
    const SystemCorporateLinkList again(id);
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.get()->systemVersion(), systemVersion) << raisedText();
    EXPECT_EQ(again.get()->hasNewChildAcl(), 1);
    // The dump holds only the list's row. The two links come from the rows stored at the start,
    // found because the restored list has the same system version as owner.
    EXPECT_EQ(again.get()->corporateGroupVersions().length, 2) << raisedText();
    EXPECT_FALSE(again.get()->find(String("Other")).isNull());
}

TEST_F(SystemCorporateLinkListTest, ASecondVersionOfAReusedGroupIsRefusedByTheNameIndex) {
    const SystemCorporateLink first = reused(versions[0]);
    const SystemCorporateLink second = storedLink(versions[1]);
    // The two versions differ, so looking up by version would not clash; the shared group name
    // does. The index raises 112092 first, then the list closes with 112147.
    EXPECT_EQ(listProxy->insert(second), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112092 0", "112147 150"})) << raisedText();
    ExceptionHandler::instance().clear();
    // Shows that the refused link is not left behind in the version index, while the first link
    // keeps its place.
    EXPECT_TRUE(list->find(versions[1]).isNull());
    EXPECT_EQ(list->find(versions[0]), first);
    EXPECT_EQ(list->links().length, 1);
    // A null link is refused as well, with 112173 in place of the index's message.
    EXPECT_EQ(listProxy->insert(SystemCorporateLink()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112147}));
}

TEST_F(SystemCorporateLinkListTest, NamesGoThroughTheNameCheck) {
    const SystemCorporateLink held = reused(versions[0]);
    // White space is dropped wherever it stands, so " Sha red " is looked up as "Shared".
    EXPECT_EQ(list->find(String(" Sha red ")), held);
    EXPECT_EQ(list->find(shared), held);
    // A group that is simply not linked is no error: the answer is null and no message is raised.
    EXPECT_TRUE(list->find(other).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    struct Case {
        const char* name;
        int message;
    };
    // A name the check refuses finds nothing and raises one message of its own; "a/b" gives
    // 112220. Clearing in each pass keeps the comparison to that single number.
    for (const Case& c : {Case{"", 112219}, Case{"a/b", 112220}}) {
        ExceptionHandler::instance().clear();
        EXPECT_TRUE(list->find(String(c.name)).isNull()) << c.name;
        EXPECT_EQ(raisedNumbers(), std::vector<int>{c.message}) << c.name;
    }
}

TEST_F(SystemCorporateLinkListTest, AGroupThatCannotBeLoadedFindsNothing) {
    reused(versions[0]);
    // The id is newly made and has no row, so the handle is not null but loading the group fails.
    const CorporateGroup gone(OBID::create("CorporateGroup", kRunImplemId, 0));
    EXPECT_TRUE(list->find(gone).isNull());
    const std::vector<int> numbers = raisedNumbers();
    // The number is searched for among all those raised, because the failed load may add messages
    // of its own.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 112219), numbers.end()) << raisedText();
}

TEST_F(SystemCorporateLinkListTest, RemovingNeedsTheModifyRightAndKeepsTheLinkInBothIndexesWhenRefused) {
    const SystemCorporateLink held = reused(versions[0]);
    ASSERT_FALSE(list->createRight(role("B"), 1, 0, 0x40).isNull()) << raisedText();
    actAs("B");
    EXPECT_EQ(listProxy->remove(held), -1);
    EXPECT_TRUE(raisedLine("112156 170")) << raisedText();
    // The owner's role has to be back before the look-ups, so that they test the indexes and not
    // the rights of "B".
    actAs("owner");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list->find(versions[0]), held);
    EXPECT_EQ(list->find(String("Shared")), held);
    EXPECT_EQ(listProxy->remove(held), 0) << raisedText();
    EXPECT_TRUE(list->find(String("Shared")).isNull());
    // Removing takes the link out of the list only; its row stays in syscplink7.
    EXPECT_EQ(rows("c_crpgrpv", "syscplink7"), idText(versions[0].get()->id()) + "\n");
}

TEST_F(SystemCorporateLinkListTest, AStoredDuplicateEndsTheReadingWithTheIndexMessageOnly) {
    reused(versions[0]);
    // Stored without insert, so the clash with the first link arises only when the list reads its
    // rows.
    storedLink(versions[1]);
    fresh();
    // The duplicate gives up the whole reading, so even the first link is not answered.
    EXPECT_EQ(list->links().length, 0);
    const std::vector<int> numbers = raisedNumbers();
    ASSERT_FALSE(numbers.empty());
    // Every number raised must be 112092. The check for an empty list above is needed, as zero
    // matches out of zero would pass here.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 112092), static_cast<long>(numbers.size())) << raisedText();
    // A list whose reading failed must not count as loaded.
    EXPECT_NE(listProxy->stateWord(), ORB_proxy::kPresent);
}

TEST_F(SystemCorporateLinkListTest, AFailedSelectionClosesWithTheList) {
    reused(versions[0]);
    run("ALTER TABLE syscplink7 RENAME TO kept");
    // The cache has to be cleared after the table is renamed, or the list could answer from memory
    // without sending the SELECT.
    EXPECT_EQ(fresh()->links().length, 0);
    EXPECT_TRUE(raisedLine("112159 130")) << raisedText();
}

TEST_F(SystemCorporateLinkListTest, WithoutTheReadRightReadersAnswerEmpty) {
    reused(versions[0]);
    ASSERT_FALSE(list->createRight(role("B"), 1, 0, 0x08).isNull()) << raisedText();
    // The cache is cleared while the owner still acts, so the readers below start with nothing
    // loaded.
    fresh();
    actAs("B");
    EXPECT_EQ(list->links().length, 0);
    EXPECT_EQ(list->members().length, 0);
    EXPECT_EQ(list->corporateGroupVersions().length, 0);
    EXPECT_TRUE(list->find(versions[0]).isNull());
    EXPECT_TRUE(list->find(String("Shared")).isNull());
    // One 112105 for each of the five readers: every call checks the right again and adds nothing
    // further.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112105, 112105, 112105, 112105, 112105}));
}

}  // namespace
}  // namespace system_corporate_link_list_proxy_test
}  // namespace corporatetest
