// The program stratmig's own paths (tests/convert/app/StratmigRun.h runs it): the server
// definition under the repository directory's own name, made fresh and acknowledged, or taken
// over from an earlier run and changed for the new database only once every pass succeeded;
// and a table of the small cases that end early, after a pass or after a whole run, each with
// its status, its last line, its console streams, its database, its definition and the 6.1
// files it leaves.
#include "tests/convert/app/StratmigRun.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_program_test {

namespace {

using namespace stratmigtest;

SampleOptions withoutProjects() {
    SampleOptions options;
    options.withoutProjects = true;
    return options;
}

SampleOptions orphanValue(SampleOptions::OrphanGroupValue where) {
    SampleOptions options;
    options.orphanGroupValue = where;
    return options;
}

TEST_F(StratmigTest, ARepositoryWhoseServerIsDefinedKeepsItsImplementationId) {
    const SampleManifest manifest = writeSample(withoutProjects());
    const ProgramResult first = convert("first", repository() + "//");
    ASSERT_EQ(first.status, 0) << first.output << first.errors;
    EXPECT_EQ(removedFiles(first.errors), manifest.obsoleteFiles) << first.errors;
    ServerRecord made;
    ASSERT_TRUE(definition(made));
    EXPECT_TRUE(namesDatabase(made, "first")) << made.cmdln();
    EXPECT_EQ(corporateImplemId("first"), made.implemId());
    EXPECT_NE(made.implemId(), 0u);

    // The same repository written again, converted into another database: the definition is
    // the same one, changed for the new database at the end.
    fs::remove_all(repository());
    writeSample(withoutProjects());
    const ProgramResult second = convert("second", repository());
    ASSERT_EQ(second.status, 0) << second.output << second.errors;
    ServerRecord taken;
    ASSERT_TRUE(definition(taken));
    EXPECT_EQ(taken.implemId(), made.implemId());
    EXPECT_EQ(corporateImplemId("second"), made.implemId());
    EXPECT_TRUE(namesDatabase(taken, "second")) << taken.cmdln();
}

// A run that ends early or after one pass.
struct SmallCase {
    const char* name;
    bool dumps;                // the sample written (else an empty repository directory)
    SampleOptions options;
    bool help;                 // "-help" alone
    int status;
    const char* message;       // the line before the end banner, or ""
    int projects;              // "Converting project '" lines
    bool converted;            // the success line and the files deleted
    bool databaseMade;
    bool definitionKept;
    const char* table;         // a table whose rows were committed, or null
    int tableRows;
};

const SmallCase kSmallCases[] = {
    // Told before the password is asked, as a refused target.
    {"no DBDUMP", false, SampleOptions(), false, 1, "Repository not converted.", 0, false, false, false, nullptr, 0},
    {"a corporate without projects", true, withoutProjects(), false, 0, "", 0, true, true, true, "project0", 0},
    // A property value on a corporate group without row: in project one's dump the run ends
    // after that project, its tables committed (the value among them); in the corporate dump
    // the final pass leaves the fetch's messages, after it moved the other values.
    {"an orphan value in a project dump", true, orphanValue(SampleOptions::OrphanGroupValue::InProjectDump), false, 1,
     "", 1, false, true, true, "propval1", 7},
    {"an orphan value in the corporate dump", true, orphanValue(SampleOptions::OrphanGroupValue::InCorporateDump),
     false, 1, "", 2, false, true, true, "propval1", 9},
    {"-help", true, SampleOptions(), true, 1, "", 0, false, false, false, nullptr, 0},
};

TEST_F(StratmigTest, SmallCases) {
    for (const SmallCase& c : kSmallCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(repository());
        SampleManifest manifest;
        if (c.dumps) {
            manifest = writeSample(c.options);
        } else {
            fs::create_directory(repository());
        }
        const std::string database = "db" + std::to_string(&c - kSmallCases);
        const int reports = exitReports(c.status);
        const ProgramResult run = c.help ? testsupport::runProgram({stratmig(), services.brokerPortArgument(), "-help"})
                                         : convert(database, repository());
        EXPECT_EQ(run.status, c.status) << run.output << run.errors;
        EXPECT_TRUE(endsWithEndBanner(run.output, c.message)) << run.output;
        EXPECT_TRUE(awaitExitReports(c.status, reports + 1)) << services.errors();

        int projects = 0;
        for (const std::string& line : linesOf(run.errors)) projects += line.rfind("Converting project '", 0) == 0;
        EXPECT_EQ(projects, c.projects) << run.errors;
        EXPECT_EQ(emptyLines(run.output), kBannerEmptyLines + c.projects) << run.output;
        EXPECT_EQ(hasLine(run.errors, "Converting projects ..."), c.databaseMade) << run.errors;
        EXPECT_EQ(hasLine(run.errors, kSuccessLine), c.converted) << run.errors;
        EXPECT_EQ(removedFiles(run.errors), c.converted ? manifest.obsoleteFiles : std::vector<std::string>());
        for (const std::string& path : manifest.obsoleteFiles) EXPECT_EQ(fs::exists(path), !c.converted) << path;
        EXPECT_EQ(fs::exists(databaseFile(database)), c.databaseMade);
        ServerRecord record;
        EXPECT_EQ(definition(record), c.definitionKept);
        if (c.table != nullptr) {
            EXPECT_EQ(rows(database, c.table), c.tableRows) << c.table;
        }
        if (c.help) {
            EXPECT_NE(run.errors.find("databaseName repositoryDir"), std::string::npos) << run.errors;
        }
        // The next case defines the name afresh.
        if (definition(record)) {
            EXPECT_EQ(nameServerHandle()->removeServerDefinition(record.implemId()), 0);
        }
    }
}

}  // namespace

}  // namespace stratmig_program_test
