// External links: the columns of their table, a new link in its project's table, a dumped
// table restored and read back, the accessors of a link that cannot be loaded, reading the row
// again after the cache is cleared, and the path and name changes: refused while the system
// version may not change, a failed write, a rename re-filing the link in its list, a rename
// with the current name, a name kept with its blanks, and a rename onto another link refused.
#include "ExternalLinkFixture.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"

#include <functional>

namespace versiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace external_link_proxy_test {
namespace {

// The constant exists for its initializer, which registers the message environment for this source
// file during static initialization, before the tests run.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using ExternalLinkProxyTest = ExternalLinkTest;

TEST_F(ExternalLinkProxyTest, TheTableHoldsTheNameTypeSystemVersionAndPathAfterTheControlledColumns) {
    DatabaseObject row;
    ExternalLink_proxy::describeColumns(row);
    // The pairs are a column name and the number of its field type, in table order. The loop
    // compares by index, so a column moved within describeColumns() fails here even if its name
    // and type stay the same.
    const std::vector<std::pair<std::string, int>> expected = {{"c_id", 1},   {"c_hasacl", 11}, {"c_name", 5},
                                                               {"c_type", 5}, {"c_systemv", 1}, {"c_path", 5}};
    // A fatal check, because the loop below runs to row.count() and would read past the end of
    // expected if the row had more columns.
    ASSERT_EQ(row.count(), static_cast<int>(expected.size()));
    for (int i = 0; i < row.count(); ++i) {
        EXPECT_EQ(row.field(i).name(), expected[i].first);
        EXPECT_EQ(static_cast<int>(row.field(i).type()), expected[i].second) << expected[i].first;
    }
    EXPECT_STREQ(ExternalLink_proxy::tableBaseName(), "extlink");
}

TEST_F(ExternalLinkProxyTest, ANewLinkLivesInItsProjectsTableAndIsWrittenOnlyByCreate) {
    const ExternalLink made(new ExternalLink_proxy(version, String("spec"), String("doc"), PathName("/outside/a.txt")));
    // The identifier's extra part carries the table id, and the table name is the base name
    // followed by that number: "extlink" and 7 give "extlink7".
    EXPECT_EQ(made->id().extra, static_cast<uint32_t>(kVersionTableId));
    EXPECT_EQ(made->tableName(), String("extlink7"));
    EXPECT_EQ(made->tableOwner()->tableId(), kVersionTableId);
    // Construction has already settled the identifier and the table, yet no row exists. This empty
    // result and the single row after create() together show which call does the writing.
    EXPECT_EQ(linkRows(), "");
    ASSERT_EQ(made->create(), 0) << raisedText();
    EXPECT_EQ(linkRows(), "spec|doc|/outside/a.txt\n");
    EXPECT_EQ(rows("c_systemv", "extlink7"), idText(version->id()) + "\n");
    EXPECT_EQ(made->linkName(), String("spec"));
    EXPECT_EQ(made->linkType(), String("doc"));
    // None of these four objects has a column in the link's table. Comparing pointers demands the
    // very proxies the fixture holds, not others with an equal identifier.
    EXPECT_EQ(made->system().get(), system.get());
    EXPECT_EQ(made->project().get(), project.get());
    EXPECT_EQ(made->corporate().get(), corp.get());
    EXPECT_EQ(made->securityLevel().get(), level.get());
    EXPECT_EQ(made->fullName(), String("External link /outside/a.txt of System version"));
}

TEST_F(ExternalLinkProxyTest, ADumpedTableRestoresAndReadsBackThroughFromRow) {
    // The dump holds the identifiers of the other run; the restore gives them this run's
    // implementation id, under which the fixture's objects live.
    const auto otherRun = [](const OBID& id) {
        // Only the implementation id is replaced in the copy. The rest of the identifier stays as
        // generated, so putting kRunImplemId back later gives the identifier the restored row must
        // have.
        OBID dumped = id;
        dumped.implemId = 0x00050001u;
        return dumped;
    };
    const OBID dumped = otherRun(newId("ExternalLink"));
    dumpwriter::DumpFile dump;
    dump.record(testsupport::DescribedRow(&ExternalLink_proxy::describeColumns)
                    .set("c_id", dumped)
                    .set("c_name", "manual")
                    .set("c_type", "pdf")
                    .set("c_systemv", otherRun(version->id()))
                    .set("c_path", "/docs/manual.pdf")
                    .dumpRecord());
    // The restorer is handed just the table id and the directory, so the file has to be named
    // after the table, "extlink7", with the ending ".tbl".
    ASSERT_TRUE(dump.writeTo(dir.file("extlink7.tbl")));
    // Ends the work done so far, so that the restore runs under the DbTransaction opened below.
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    // Starts at -1 so that only a real result of restore() can satisfy the check for 0 further
    // down.
    int restored = -1;
    {
        // The inner block limits the life of the transaction object: it is gone before the output
        // is collected and before the restored row is read.
        DbTransaction pass(theDatabase());
        ASSERT_EQ(pass.status(), 0) << raisedText();
        TableDump<ExternalLink_proxy> restorer(kVersionTableId);
        restored = restorer.restore(String(dir.path().c_str()));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(restored, 0) << raisedText();
    EXPECT_EQ(output, "Restoring table extlink7 ...\n");

    // Rebuilds the identifier the restore is expected to have written: the dumped one with this
    // run's implementation id in place of the other run's.
    OBID id = dumped;
    id.implemId = kRunImplemId;
    const DatabaseObject row = storedRow(&ExternalLink_proxy::describeColumns, "extlink7", id);
    const ExternalLink read = ExternalLink_proxy::fromRow(row);
    ASSERT_FALSE(read.isNull());
    // A link built from a row is present at once, because the row already supplied its values.
    EXPECT_EQ(read.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(read->linkName(), String("manual"));
    EXPECT_EQ(read->linkType(), String("pdf"));
    // The system version was dumped under the other run's implementation id. Reaching the
    // fixture's own proxy shows that the restore converted the reference column as well as c_id.
    EXPECT_EQ(read->systemVersion().get(), version.get());
    EXPECT_EQ(std::string(read->path().fullName()), "/docs/manual.pdf");
    // The proxy the ORB holds is answered again, not read a second time.
    EXPECT_EQ(ExternalLink_proxy::fromRow(row).get(), read.get());
}

TEST_F(ExternalLinkProxyTest, ALinkThatCannotBeLoadedAnswersDefaultsAndRefusesChanges) {
    // The identifier is new and no row was written for it, so the proxy exists but loading it
    // fails.
    const ExternalLink gone(new ExternalLink_proxy(newId("ExternalLink")));
    EXPECT_EQ(std::string(gone->path().fullName()), std::string(PathName(String("")).fullName()));
    EXPECT_EQ(gone->linkName(), String());
    EXPECT_EQ(gone->linkType(), String());
    EXPECT_TRUE(gone->systemVersion().isNull());
    EXPECT_TRUE(gone->system().isNull());
    EXPECT_TRUE(gone->project().isNull());
    EXPECT_TRUE(gone->corporate().isNull());
    EXPECT_TRUE(gone->securityLevel().isNull());
    // Drops whatever the accessors above raised, so that the final list holds the messages of the
    // two refused changes alone.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(gone->path(PathName("/x/y.z")), -1);
    EXPECT_EQ(gone->name(String("n")), -1);
    // The persistent part's message alone, each time: the object is known deleted by now.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{120064, 120064}));
}

TEST_F(ExternalLinkProxyTest, AfterClearCacheTheSystemVersionIsReadFromTheRowAgain) {
    const ExternalLink made = storedLink("spec");
    // The plain pointer is kept for the comparison at the end, while the handle made from it on
    // the next line keeps the object in use.
    auto* other = new LinkSystemVersion(project, system, corp, level);
    const SystemVersion otherVersion(other);
    // Changes the row behind the proxy's back. No WHERE clause is needed, since the table holds a
    // single link.
    run("UPDATE extlink7 SET c_systemv = '" + idText(otherVersion->id()) + "', c_name = 'renamed'");
    // The proxy still answers from memory, so the changed row has no effect until the cache is
    // cleared.
    EXPECT_EQ(made->systemVersion().get(), version.get());
    made->clearCache();
    // Clearing the cache reads nothing by itself. It sets the state back to not fetched, and the
    // next accessor loads the row.
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(made->systemVersion().get(), other);
    EXPECT_EQ(made->linkName(), String("renamed"));
}

TEST_F(ExternalLinkProxyTest, ANewPathIsWritten) {
    const ExternalLink made = storedLink("spec");
    // With an argument path() is the setter: it returns 0 on success and writes the row itself,
    // with no further call needed. The link's name and type stay as they were.
    EXPECT_EQ(made->path(PathName("/elsewhere/b.doc")), 0) << raisedText();
    EXPECT_EQ(linkRows(), "spec|t|/elsewhere/b.doc\n");
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ExternalLinkProxyTest, AChangeIsRefusedWhileTheSystemVersionMayNotChange) {
    // Each case puts the system version into a refusing state and lists the messages expected from
    // path() and name(). The first message is the same for both, as it gives the cause; the last
    // one belongs to the operation, 112124 for a path and 112276 for a name.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> pathLines;
        std::vector<std::string> nameLines;
    } cases[] = {
        {"frozen", [this] { versionProxy->statusValue = 2; }, {"112185 275", "112124 306"},
         {"112185 275", "112276 332"}},
        {"deactivated", [this] { versionProxy->statusValue = 3; }, {"112185 275", "112124 306"},
         {"112185 275", "112276 332"}},
        {"no modify right on the system version",
         [this] { versionProxy->refused = 0x10; }, {"112105 1", "112124 306"}, {"112105 1", "112276 332"}},
    };
    for (const Case& c : cases) {
        // The link is stored and its row noted before arrange() runs, while the system version
        // still permits changes.
        const ExternalLink made = storedLink(c.name);
        const std::string before = linkRows();
        c.arrange();
        EXPECT_EQ(made->path(PathName("/elsewhere/b.doc")), -1) << c.name;
        EXPECT_EQ(raisedLines(), c.pathLines) << c.name << "\n" << raisedText();
        ExceptionHandler::instance().clear();
        EXPECT_EQ(made->name(String("other")), -1) << c.name;
        EXPECT_EQ(raisedLines(), c.nameLines) << c.name << "\n" << raisedText();
        // The rename names the link and the new name.
        EXPECT_NE(raised().back().text.find("could not be renamed to 'other'"), std::string::npos) << raisedText();
        ExceptionHandler::instance().clear();
        // A refusal comes before anything is altered, so memory and row both keep the old values.
        // A write that fails later behaves differently and leaves the new path in memory.
        EXPECT_EQ(std::string(made->path().fullName()), "/outside/a.txt") << c.name;
        EXPECT_EQ(made->linkName(), String(c.name));
        EXPECT_EQ(linkRows(), before) << c.name;
        // Puts the system version back and empties the table for the next case. Otherwise its link
        // would be stored under a refusing version, next to the row of the case before.
        versionProxy->statusValue = 1;
        versionProxy->refused = 0;
        run("DELETE FROM extlink7");
    }
}

TEST_F(ExternalLinkProxyTest, AnActivatingSystemVersionAllowsChanges) {
    const ExternalLink made = storedLink("spec");
    // Status 5 passes the check that turns away 2 and 3 in the cases above, and no right is
    // withdrawn here.
    versionProxy->statusValue = 5;
    EXPECT_EQ(made->path(PathName("/b/c.d")), 0) << raisedText();
    EXPECT_EQ(made->name(String("specs")), 0) << raisedText();
    EXPECT_EQ(linkRows(), "specs|t|/b/c.d\n");
}

TEST_F(ExternalLinkProxyTest, AFailedWriteClosesWithTheLinkAndKeepsTheNewPathInMemory) {
    const ExternalLink made = storedLink("spec");
    // The trigger aborts each UPDATE of the table. The link's row was inserted before, and the
    // system version allows changes, so the failure happens in the write itself.
    run("CREATE TRIGGER refused BEFORE UPDATE ON extlink7 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(made->path(PathName("/elsewhere/b.doc")), -1);
    ASSERT_FALSE(raisedLines().empty());
    EXPECT_EQ(raisedLines().back(), "112124 313");
    // The message already names the link by its new path, because the path is set in memory before
    // the row is written.
    EXPECT_NE(raised().back().text.find("External link /elsewhere/b.doc of System version"), std::string::npos)
        << raisedText();
    EXPECT_EQ(std::string(made->path().fullName()), "/elsewhere/b.doc");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(made->name(String("specs")), -1);
    ASSERT_FALSE(raisedLines().empty());
    // A rename refused by the system version closes with "112276 332", a failed write with "112276
    // 339". The second number therefore tells at which step the rename stopped.
    EXPECT_EQ(raisedLines().back(), "112276 339");
    ExceptionHandler::instance().clear();
    // After the rollback the row shows the old name and path, although the proxy went on answering
    // with the new path.
    run("ROLLBACK WORK");
    EXPECT_EQ(linkRows(), "spec|t|/outside/a.txt\n");
}

TEST_F(ExternalLinkProxyTest, ARenameReFilesTheLinkInItsList) {
    const ExternalLink made = storedLink("spec");
    // A second link with the same name but another type. The list files links by the pair of name
    // and type, so renaming the first must leave this one where it is.
    storedLink("spec", "other type");
    EXPECT_EQ(made->name(String("manual")), 0) << raisedText();
    EXPECT_EQ(list->find(String("manual"), String("t")).get(), made.get());
    EXPECT_TRUE(list->find(String("spec"), String("t")).isNull());
    EXPECT_EQ(pairs(list->externalLinks()), (std::vector<std::string>{"manual/t", "spec/other type"}));
    EXPECT_EQ(rows("c_name", "extlink7"), "manual\nspec\n");
}

TEST_F(ExternalLinkProxyTest, ARenameWithTheCurrentNameMovesNothingAndWritesTheRow) {
    const ExternalLink made = storedLink("spec");
    storedLink("b");
    // Makes the row differ from the proxy's memory. If the rename skipped the write because the
    // name is unchanged, this path would survive; the old path coming back proves that the row was
    // written from memory.
    run("UPDATE extlink7 SET c_path = '/changed/behind.it' WHERE c_name = 'spec'");
    EXPECT_EQ(made->name(String("spec")), 0) << raisedText();
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(rows("c_name, c_path", "extlink7"), "spec|/outside/a.txt\nb|/outside/a.txt\n");
    // The link "b" comes first here although "spec" was stored first, as the rows above show. Each
    // link appears once, so the rename did not file it twice.
    EXPECT_EQ(pairs(list->externalLinks()), (std::vector<std::string>{"b/t", "spec/t"}));
    EXPECT_EQ(list->find(String("spec"), String("t")).get(), made.get());
}

TEST_F(ExternalLinkProxyTest, ANameWithBlanksIsStoredAsGivenAndNeverFound) {
    const ExternalLink made = storedLink("spec");
    EXPECT_EQ(made->name(String(" my spec ")), 0) << raisedText();
    EXPECT_EQ(rows("c_name", "extlink7"), " my spec \n");
    EXPECT_EQ(made->linkName(), String(" my spec "));
    // The lookup misses under the stored spelling as well as under the one without blanks, yet
    // externalLinks() still lists the link. Such a link can be reached through the list but not by
    // its name.
    EXPECT_TRUE(list->find(String(" my spec "), String("t")).isNull());
    EXPECT_TRUE(list->find(String("myspec"), String("t")).isNull());
    EXPECT_EQ(pairs(list->externalLinks()), std::vector<std::string>{" my spec /t"});
}

TEST_F(ExternalLinkProxyTest, ARenameOntoAnotherLinkOfTheListIsRefusedAndChangesNothing) {
    const ExternalLink made = storedLink("spec");
    const ExternalLink taken = storedLink("manual");
    EXPECT_EQ(made->name(String("manual")), -1);
    // The first message reports the pair already in use, the second closes the rename with the
    // same numbers as a refusal by the system version.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112172 330", "112276 332"}));
    EXPECT_NE(raised().back().text.find("of System version could not be renamed to 'manual'"), std::string::npos)
        << raisedText();
    ExceptionHandler::instance().clear();
    // The refusal has to hold in three places: the proxy's name, the list's lookup for both links,
    // and the rows.
    EXPECT_EQ(made->linkName(), String("spec"));
    EXPECT_EQ(list->find(String("spec"), String("t")).get(), made.get());
    EXPECT_EQ(list->find(String("manual"), String("t")).get(), taken.get());
    EXPECT_EQ(rows("c_name", "extlink7"), "spec\nmanual\n");
    // Only the exact pair counts: the name with a blank, or in other letter case, is free.
    EXPECT_EQ(made->name(String("manual ")), 0) << raisedText();
    EXPECT_EQ(made->name(String("Manual")), 0) << raisedText();
    EXPECT_EQ(pairs(list->externalLinks()), (std::vector<std::string>{"Manual/t", "manual/t"}));
}

}  // namespace
}  // namespace external_link_proxy_test
}  // namespace versiontest
