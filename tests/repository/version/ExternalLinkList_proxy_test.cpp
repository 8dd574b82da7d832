// External link lists: a new list in its project's table, dumped tables restored and the list
// loaded from them, the cut name and exact type of find, the order of the members whatever the
// database delivers, a second stored link of one pair left out while loading goes on, a failed
// load, a repeated insert, removal without destruction, the read check on every reading
// answer, a list that cannot be loaded, and the members read again after the cache is cleared.
#include "ExternalLinkFixture.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"

#include <algorithm>

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace external_link_list_proxy_test {
namespace {

// The constant exists for its initializer: the call runs during static initialization, before any
// test body, and hands over a VerboseMessages object together with this file's name.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using ExternalLinkListProxyTest = ExternalLinkTest;

// The list under test is the one the fixture's SetUp created, so nothing is created here. The
// table name is the base name followed by the project's table number, "extlinkl" and 7 giving
// "extlinkl7", and the same number is kept in the extra part of the list's identifier.
TEST_F(ExternalLinkListProxyTest, ANewListIsARowOfItsSystemVersionsProject) {
    EXPECT_EQ(list->id().extra, static_cast<uint32_t>(kVersionTableId));
    EXPECT_EQ(list->tableName(), String("extlinkl7"));
    EXPECT_STREQ(ExternalLinkList_proxy::tableBaseName(), "extlinkl");
    EXPECT_EQ(rows("c_owner, c_hasncacl", "extlinkl7"), idText(version->id()) + "|0\n");
    EXPECT_EQ(list->systemVersion().get(), version.get());
    EXPECT_EQ(list->system().get(), system.get());
    EXPECT_EQ(list->project().get(), project.get());
    EXPECT_EQ(list->tableOwner()->tableId(), kVersionTableId);
    EXPECT_EQ(list->fullName(), String("The external links of System version"));
    DatabaseObject row;
    ExternalLinkList_proxy::describeColumns(row);
    const std::vector<std::pair<std::string, int>> expected = {
        {"c_id", 1}, {"c_hasacl", 11}, {"c_owner", 1}, {"c_hasncacl", 11}};
    // Compared by position, so the order of the described columns counts as well as their names
    // and types. The count is asserted first because the loop indexes expected with the row's own
    // count.
    ASSERT_EQ(row.count(), static_cast<int>(expected.size()));
    for (int i = 0; i < row.count(); ++i) {
        EXPECT_EQ(row.field(i).name(), expected[i].first);
        EXPECT_EQ(static_cast<int>(row.field(i).type()), expected[i].second) << expected[i].first;
    }
}

// Writes one list row and two link rows as dump files under another implementation id, restores
// both tables in one pass and reads the list through its restored identifier. All rows name the
// fixture's system version, so once the implementation id is replaced they lead back to the very
// proxy the fixture holds.
TEST_F(ExternalLinkListProxyTest, DumpedTablesRestoreAndTheListLoadsItsLinksFromThem) {
    // Identifiers of the other run; the restore gives them this run's implementation id.
    const auto otherRun = [](const OBID& id) {
        OBID dumped = id;
        // Only the implementation id changes and the rest of the identifier stays, so thisRun
        // applied to a dumped identifier gives the one the row has after the restore.
        dumped.implemId = 0x00050001u;
        return dumped;
    };
    const auto thisRun = [](const OBID& id) {
        OBID restored = id;
        restored.implemId = kRunImplemId;
        return restored;
    };
    const OBID listId = otherRun(newId("ExternalLinkList"));
    dumpwriter::DumpFile lists;
    lists.record(testsupport::DescribedRow(&ExternalLinkList_proxy::describeColumns)
                     .set("c_id", listId)
                     .set("c_owner", otherRun(version->id()))
                     .dumpRecord());
    ASSERT_TRUE(lists.writeTo(dir.file("extlinkl7.tbl")));
    dumpwriter::DumpFile links;
    // Dumped with b before a, so that the order a, b expected below has to come from the list and
    // not from the file.
    for (const char* name : {"b", "a"}) {
        links.record(testsupport::DescribedRow(&ExternalLink_proxy::describeColumns)
                         .set("c_id", otherRun(newId("ExternalLink")))
                         .set("c_name", name)
                         .set("c_type", "doc")
                         .set("c_systemv", otherRun(version->id()))
                         .set("c_path", std::string("/d/") + name + ".txt")
                         .dumpRecord());
    }
    ASSERT_TRUE(links.writeTo(dir.file("extlink7.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    int restored = -1;
    {
        // The block ends the pass before the captured output is taken and before the list is read.
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<ExternalLinkList_proxy> listRestorer(kVersionTableId);
        TableDump<ExternalLink_proxy> linkRestorer(kVersionTableId);
        restored = listRestorer.restore(String(dir.path().c_str())) + linkRestorer.restore(String(dir.path().c_str()));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(output, "Restoring table extlinkl7 ...\nRestoring table extlink7 ...\n");

    // A handle made from the identifier alone: what it answers below has to come from the restored
    // rows. It is a second list beside the fixture's own, with the same owner.
    const ExternalLinkList read(thisRun(listId));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read->systemVersion().get(), version.get()) << raisedText();
    EXPECT_EQ(pairs(read->externalLinks()), (std::vector<std::string>{"a/doc", "b/doc"})) << raisedText();
    EXPECT_EQ(std::string(read->find(String("b"), String("doc"))->path().fullName()), "/d/b.txt");
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// Blanks, tabs and newlines are dropped anywhere in the name, and what remains is cut to 80
// characters, while case counts. The type is compared as given, so a blank before or after it
// already prevents a match.
TEST_F(ExternalLinkListProxyTest, FindCutsTheNameAndComparesTheTypeExactly) {
    // Exactly the longest name that is kept: one more character is cut off and still finds this
    // link, while the 79 characters of eighty.substr(1) find nothing.
    const std::string eighty(80, 'n');
    const ExternalLink plain = storedLink("ab");
    const ExternalLink upper = storedLink("AB");
    const ExternalLink longest = storedLink(eighty.c_str());
    // The found member points to the expected link's handle, and nullptr means that no link may be
    // found. The row with blanks inside the long name fixes the order of the two steps: its 85
    // characters lose two blanks and the remaining 83 are cut to 80. Cutting first would leave
    // only 78 letters and no match.
    const struct Case {
        std::string name;
        const char* type;
        const ExternalLink* found;
    } cases[] = {
        {"ab", "t", &plain},
        {"  ab", "t", &plain},
        {"a b", "t", &plain},
        {"ab \t\n", "t", &plain},
        {" a\tb ", "t", &plain},
        {"AB", "t", &upper},
        {"Ab", "t", nullptr},
        {eighty, "t", &longest},
        {eighty + "x", "t", &longest},
        {" " + eighty.substr(0, 40) + " " + eighty.substr(40) + "xyz", "t", &longest},
        {eighty.substr(1), "t", nullptr},
        {"ab", "T", nullptr},
        {"ab", " t", nullptr},
        {"ab", "t ", nullptr},
        {"ab", "", nullptr},
        {"", "t", nullptr},
    };
    for (const Case& c : cases) {
        const ExternalLink found = list->find(String(c.name.c_str()), String(c.type));
        if (c.found == nullptr) {
            EXPECT_TRUE(found.isNull()) << "'" << c.name << "' '" << c.type << "'";
        } else {
            EXPECT_EQ(found.get(), c.found->get()) << "'" << c.name << "' '" << c.type << "'";
        }
    }
    // The lookups, with and without a match, have neither added nor removed a member.
    EXPECT_EQ(list->externalLinks().length, 3);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ExternalLinkListProxyTest, MembersComeInNameThenTypeOrderWhateverTheDatabaseOrder) {
    // Rows in an order the index must not keep; the C collation puts capitals first.
    for (const auto& [name, type] : std::vector<std::pair<const char*, const char*>>{
             {"b", "y"}, {"a", "z"}, {"b", "x"}, {"B", "z"}, {"a", "a"}, {"ab", "a"}}) {
        insertLinkRow(name, type);
    }
    // A link of another system version in the same table. It must stay out of the list, which
    // leaves six members of the seven rows.
    insertLinkRow("a", "q", "/p/x.y", newId("SystemVersion"));
    // The rows were written past the list, so it has to forget its state and load again to see
    // them.
    ExternalLinkList_proxy* read = fresh();
    const std::vector<std::string> expected = {"B/z", "a/a", "a/z", "ab/a", "b/x", "b/y"};
    EXPECT_EQ(pairs(read->externalLinks()), expected);
    const ORB_Sequence<ControlledObject> members = read->members();
    ASSERT_EQ(members.length, 6);
    // Position 4 is b/x in the expected order, counted from 0. Both sides are brought to the base
    // class pointer, since members hands out the links as controlled objects.
    EXPECT_EQ(static_cast<ControlledObject_proxy*>(read->find(String("b"), String("x")).get()), members[4].get());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ExternalLinkListProxyTest, ASecondStoredLinkOfOnePairStaysOutAndLoadingGoesOn) {
    // The identifier is kept to tell the two rows apart, as name and type are the same in both.
    const OBID first = insertLinkRow("a", "t");
    insertLinkRow("a", "t");
    insertLinkRow("c", "t");
    ExternalLinkList_proxy* read = fresh();
    EXPECT_EQ(pairs(read->externalLinks()), (std::vector<std::string>{"a/t", "c/t"}));
    // One message for the one repeated pair. That c/t is present as well shows that the refusal
    // did not end the load.
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112093 0"});
    ExceptionHandler::instance().clear();
    EXPECT_EQ(read->find(String("a"), String("t"))->id(), first);
    // No message here means that find used the loaded members: loading once more would meet the
    // repeated pair and raise 112093 again.
    EXPECT_EQ(raisedLines(), std::vector<std::string>{});
}

TEST_F(ExternalLinkListProxyTest, AFailedReadOfTheLinksClosesWithTheListAndTheNextAccessReadsAgain) {
    // Renaming the table makes the select of the links fail while the list's own row can still be
    // read. The commit in fresh covers the rename too.
    run("ALTER TABLE extlink7 RENAME TO kept");
    ExternalLinkList_proxy* read = fresh();
    EXPECT_EQ(read->externalLinks().length, 0);
    const std::vector<std::string> lines = raisedLines();
    // Searched for among the lines instead of compared with all of them, so that further messages
    // about the failed statement do not matter.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "112159 141"), lines.end()) << raisedText();
    EXPECT_NE(raisedText().find("The external links of System version could not be read"), std::string::npos)
        << raisedText();
    // The failed load must not leave the list marked as present, or the next access would answer
    // from an empty index instead of reading again.
    EXPECT_NE(read->stateWord(), ORB_proxy::kPresent);
    ExceptionHandler::instance().clear();
    // The checks above are all EXPECTs, so this line is reached and the table gets its name back
    // even when one of them fails.
    run("ALTER TABLE kept RENAME TO extlink7");
    insertLinkRow("a", "t");
    EXPECT_EQ(pairs(read->externalLinks()), std::vector<std::string>{"a/t"}) << raisedText();
}

TEST_F(ExternalLinkListProxyTest, ARepeatedInsertIsRefusedByTheIndexAndClosed) {
    const ExternalLink first = storedLink("a");
    const ExternalLink again(new ExternalLink_proxy(version, String("a"), String("t"), PathName("/q/r.s")));
    // Creating a second link of the same pair succeeds and stores its row; it is the insert into
    // the list that refuses it.
    ASSERT_EQ(again->create(), 0) << raisedText();
    EXPECT_EQ(listProxy->insert(again), -1);
    // The index's own refusal comes first, then the closing message of insert, which names the
    // list. A null link below gives the same pair of lines with 112173 in front.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112093 0", "112147 159"}));
    EXPECT_NE(raised().back().text.find("could not be inserted into The external links of System version"),
              std::string::npos)
        << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list->find(String("a"), String("t")).get(), first.get());
    EXPECT_EQ(list->externalLinks().length, 1);
    EXPECT_EQ(listProxy->insert(ExternalLink()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112147 159"}));
}

TEST_F(ExternalLinkListProxyTest, InsertingWithoutPermissionLeavesTheLinkOut) {
    ASSERT_FALSE(list->createRight(role("B"), 1, 0, 0x20).isNull()) << raisedText();
    const ExternalLink made(new ExternalLink_proxy(version, String("a"), String("t"), PathName("/q/r.s")));
    // Created before the switch to B, so that both messages below come from the insert alone.
    ASSERT_EQ(made->create(), 0) << raisedText();
    actAs("B");
    EXPECT_EQ(listProxy->insert(made), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112147 159"}));
    actAs("owner");
    ExceptionHandler::instance().clear();
    // Read as owner again, so the empty answer means that the link is not a member and not that
    // reading was refused.
    EXPECT_EQ(list->externalLinks().length, 0);
}

TEST_F(ExternalLinkListProxyTest, RemovingTakesTheLinkOutWithoutDestroyingIt) {
    const ExternalLink link = storedLink("a");
    // Stored for the same system version but never inserted, so the list, already loaded, does not
    // know it.
    const ExternalLink stranger(new ExternalLink_proxy(version, String("s"), String("t"), PathName("/q/r.s")));
    ASSERT_EQ(stranger->create(), 0) << raisedText();
    EXPECT_EQ(listProxy->removeMember(ControlledObject(link.get())), 0) << raisedText();
    EXPECT_EQ(list->externalLinks().length, 0);
    EXPECT_TRUE(list->find(String("a"), String("t")).isNull());
    // The removed link's row is still there beside the stranger's: removal changes the membership
    // only.
    EXPECT_EQ(rows("c_name", "extlink7"), "a\ns\n");
    EXPECT_EQ(listProxy->removeMember(ControlledObject(stranger.get())), -1);
    // A link that is no member gives the closing message alone; a null member or a missing
    // permission puts its own message before it.
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112156 176"});
    EXPECT_NE(raised().back().text.find("External link /q/r.s of System version could not be taken out of"),
              std::string::npos)
        << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(listProxy->removeMember(ControlledObject()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112156 176"}));
    ExceptionHandler::instance().clear();
    // Another class of member is no member either.
    EXPECT_EQ(listProxy->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(version.get()))), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112156 176"});
    ExceptionHandler::instance().clear();
    // The removed link is still usable and goes in again, which gives the refused removal below a
    // real member to fail on.
    ASSERT_EQ(listProxy->insert(link), 0) << raisedText();
    ASSERT_FALSE(list->createRight(role("B"), 1, 0, 0x40).isNull()) << raisedText();
    actAs("B");
    EXPECT_EQ(listProxy->removeMember(ControlledObject(link.get())), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112156 176"}));
    actAs("owner");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list->find(String("a"), String("t")).get(), link.get());
}

TEST_F(ExternalLinkListProxyTest, WithoutReadPermissionReadingAnswersEmptyNavigationStill) {
    storedLink("a");
    ASSERT_FALSE(list->createRight(role("B"), 1, 0, 0x08).isNull()) << raisedText();
    actAs("B");
    EXPECT_EQ(list->externalLinks().length, 0);
    EXPECT_EQ(list->members().length, 0);
    EXPECT_TRUE(list->find(String("a"), String("t")).isNull());
    // One refusal for each of the three reading calls, and no closing message after it.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112105 492", "112105 492"}));
    ExceptionHandler::instance().clear();
    // Still acting as B: the way to the owner, its system and its project needs no read permission
    // on the list.
    EXPECT_EQ(list->systemVersion().get(), version.get());
    EXPECT_EQ(list->system().get(), system.get());
    EXPECT_EQ(list->project().get(), project.get());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ExternalLinkListProxyTest, AListThatCannotBeLoadedAnswersNullHandles) {
    // The identifier is new and no row was stored under it, so each access below meets a failing
    // load and has to answer with a null handle, a null pointer or an empty sequence.
    const ExternalLinkList gone(new ExternalLinkList_proxy(newId("ExternalLinkList")));
    EXPECT_TRUE(gone->systemVersion().isNull());
    EXPECT_TRUE(gone->system().isNull());
    EXPECT_TRUE(gone->project().isNull());
    EXPECT_EQ(gone->tableOwner(), nullptr);
    EXPECT_EQ(gone->externalLinks().length, 0);
    EXPECT_TRUE(gone->find(String("a"), String("t")).isNull());
}

TEST_F(ExternalLinkListProxyTest, AfterClearCacheTheMembersAreReadAgain) {
    storedLink("a");
    // Written directly to the table, past insert, so the members already held do not include it
    // until the list is read again.
    insertLinkRow("b", "t");
    EXPECT_EQ(pairs(list->externalLinks()), std::vector<std::string>{"a/t"});
    ExternalLinkList_proxy* read = fresh();
    // Clearing reads nothing by itself; the load waits for the next access, which then finds both
    // rows.
    EXPECT_EQ(read->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(pairs(read->externalLinks()), (std::vector<std::string>{"a/t", "b/t"}));
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

}  // namespace
}  // namespace external_link_list_proxy_test
}  // namespace versiontest
