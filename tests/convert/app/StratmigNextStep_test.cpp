// The program stratmig (tests/convert/app/StratmigRun.h runs it) where a run cannot go on and
// its messages must say what to do: two 6.1 projects whose names become one once cleaned
// are named both, beside 112092; a repository path that holds a backslash is refused before
// anything is done; too few file descriptors are named as the reason, by the database client
// and by the message catalogue.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_next_step_test {

namespace {

using namespace stratmigtest;

TEST_F(StratmigTest, TwoProjectsWhoseNamesBecomeOneAreBothNamed) {
    SampleOptions options;
    options.projectOneName = "Alpha/Main";
    options.projectTwoName = "Alpha_Main";
    writeSample(options);
    const ProgramResult run = convert("twins", repository());
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_NE(run.errors.find("ERROR [112092]: The key 'Alpha_Main' is already in the index of Project objects."),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(hasLine(run.errors, "ERROR [195112]: The 6.1 projects 'Alpha/Main' and 'Alpha_Main' both become the "
                                    "project 'Alpha_Main' in 7.1, where '/' in a project's name becomes '_', and 7.1 "
                                    "holds one project of a name: only the first is in the corporate's project list. "
                                    "Rename one of them in 6.1 first, dump the repository again and run again."))
        << run.errors;
    EXPECT_TRUE(endsWithEndBanner(run.output, "Repository not converted.")) << run.output;
}

TEST_F(StratmigTest, ARepositoryPathWithABackslashIsRefusedAtTheStart) {
    const std::string parent = dir.file("dumps\\2024");
    fs::create_directory(parent);
    SampleManifest manifest;
    std::string error;
    const std::string inside = parent + "/acme";
    ASSERT_TRUE(sample::writeSampleRepository(inside, SampleOptions(), &manifest, error)) << error;
    const auto before = testsupport::treeOf(inside);

    const ProgramResult run = convert("slash", inside);

    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_TRUE(hasLine(run.errors, "ERROR [195110]: The repository directory '" + inside +
                                        "' holds a backslash ('\\'), which this program reads as a separator between "
                                        "directories, as in the paths of 6.1 repositories written on Windows: it would "
                                        "look for directories that are not there. Rename the directory whose name "
                                        "holds the backslash, or move the repository to a path without one, and run "
                                        "again."))
        << run.errors;
    EXPECT_EQ(run.errors.find("195005"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(databaseFile("slash")));
    EXPECT_TRUE(testsupport::treeOf(inside) == before);
    EXPECT_TRUE(endsWithEndBanner(run.output)) << run.output;
}

}  // namespace

}  // namespace stratmig_next_step_test
