// The program stratmig (tests/convert/app/StratmigRun.h runs it) where a run cannot go on and
// its messages must say what to do: two 6.1 projects whose names become one once cleaned
// are named both, beside 112092; a repository path that holds a backslash is refused before
// anything is done; too few file descriptors (prlimit --nofile) are named as the reason, by the
// database client and by the message catalogue.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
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

// The path is checked as it was given: a backslash at its end, which the separators stripped
// from a directory's end would take off, is refused too, and the directory the stripped path
// names (here a sample of its own beside it) is not converted in its place.
TEST_F(StratmigTest, ARepositoryPathWithABackslashIsRefusedAtTheStart) {
    const std::string parent = dir.file("dumps\\2024");
    fs::create_directory(parent);
    const struct {
        const char* name;
        std::string path;
    } cases[] = {{"in a folder above", parent + "/acme"}, {"at the end of its own name", repository() + "\\"}};
    writeSample();
    const auto beside = testsupport::treeOf(repository());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SampleManifest manifest;
        std::string error;
        ASSERT_TRUE(sample::writeSampleRepository(c.path, SampleOptions(), &manifest, error)) << error;
        const auto before = testsupport::treeOf(c.path);
        const std::string database = "slash" + std::to_string(&c - cases);

        const ProgramResult run = convert(database, c.path);

        EXPECT_EQ(run.status, 1) << run.output << run.errors;
        EXPECT_TRUE(hasLine(run.errors, "ERROR [195110]: The repository directory '" + c.path +
                                            "' holds a backslash ('\\'), which this program reads as a separator "
                                            "between directories, as in the paths of 6.1 repositories written on "
                                            "Windows: it would look for directories that are not there. Rename the "
                                            "directory whose name holds the backslash, or move the repository to a "
                                            "path without one, and run again."))
            << run.errors;
        EXPECT_EQ(run.errors.find("195005"), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(databaseFile(database)));
        EXPECT_TRUE(testsupport::treeOf(c.path) == before);
        EXPECT_TRUE(testsupport::treeOf(repository()) == beside);
        EXPECT_TRUE(endsWithEndBanner(run.output)) << run.output;
    }
}

// The descriptors above standard error that a program started by this process inherits.
int inheritedDescriptors() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        const int flags = fcntl(fd, F_GETFD);
        if (fd > STDERR_FILENO && flags >= 0 && (flags & FD_CLOEXEC) == 0) ++count;
    }
    return count;
}

class StratmigDescriptorsTest : public StratmigTest {
protected:
    // The conversion with at most limit descriptors of its own (those it inherits come on
    // top). The sanitizers' check of dynamic types probes memory through a pipe, which fails
    // at such a limit: that check is left out.
    ProgramResult convertWithin(int limit, const std::string& databaseName) {
        const std::string suppressions = dir.file("ubsan.supp");
        std::ofstream(suppressions) << "vptr:*\n";
        std::vector<std::string> command = {"prlimit", "--nofile=" + std::to_string(limit + inheritedDescriptors()),
                                            "--"};
        for (const std::string& word : conversion(databaseName, repository())) command.push_back(word);
        return testsupport::runProgram(command, {"UBSAN_OPTIONS=suppressions=" + suppressions}, {"UBSAN_OPTIONS"});
    }
};

// From the fewest descriptors with which the run starts to some more (the database's open
// runs out at about 10, a catalogue file's at about 12): whichever open runs out, the run ends
// with status 1 saying why, the database client with SQLCODE -87 at the database's open, the
// catalogue with 1006 at a catalogue file, any other open with its system error; never a
// wrong reason or a message without text. Both of the first two are met on the way.
TEST_F(StratmigDescriptorsTest, AnOpenWithoutADescriptorLeftSaysSo) {
    const std::string catalogue = "' cannot be opened: the process has no file descriptor left (its limit of open files, ";
    bool sawDatabase = false;
    bool sawCatalogue = false;
    for (int limit = 8; limit <= 13; ++limit) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const std::string name = "few" + std::to_string(limit);
        fs::remove_all(repository());
        writeSample();
        const ProgramResult run = convertWithin(limit, name);
        EXPECT_EQ(run.status, 1) << run.output << run.errors;
        const bool database = hasLine(run.errors, "ERROR [000087]: No file descriptor left to open '" + databaseFile(name) +
                                                      "': the process has used up its limit of open files (raise it "
                                                      "with ulimit -n)");
        bool atCatalogue = false;
        for (const std::string& line : linesOf(run.errors)) {
            EXPECT_EQ(line.find("(Message not available)"), std::string::npos) << line;
            atCatalogue = atCatalogue || (line.rfind("ERROR [001006]: The message file '", 0) == 0 &&
                                          line.find(catalogue) != std::string::npos);
        }
        EXPECT_EQ(run.errors.find("is not a database of this engine"), std::string::npos) << run.errors;
        EXPECT_TRUE(database || atCatalogue || run.errors.find("Too many open files") != std::string::npos)
            << run.errors;
        sawDatabase = sawDatabase || database;
        sawCatalogue = sawCatalogue || atCatalogue;
    }
    EXPECT_TRUE(sawDatabase);
    EXPECT_TRUE(sawCatalogue);
}

}  // namespace

}  // namespace stratmig_next_step_test
