// The program stratmig (tests/convert/app/StratmigRun.h runs it) whose database creation is
// interrupted: dbinit killed at its first write ends the run with status 1 and ERROR 110015,
// and leaves no file under the database's name, so the same command run again converts the
// repository (the README's "When a run fails").
#include "tests/convert/app/StratmigRun.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_database_creation_test {

namespace {

using namespace stratmigtest;

class StratmigDatabaseCreationTest : public StratmigTest {
protected:
    // The conversion with the first write of any of its processes (dbinit's, the first the run
    // makes) answered by SIGKILL.
    ProgramResult convertKillingTheFirstWrite(const std::string& databaseName) {
        std::vector<std::string> command = {"strace", "-f", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                                            "inject=pwrite64:signal=KILL"};
        for (const std::string& word : conversion(databaseName, repository())) command.push_back(word);
        return testsupport::runProgram(command, {"ASAN_OPTIONS=detect_leaks=0"}, {"ASAN_OPTIONS"});
    }
};

TEST_F(StratmigDatabaseCreationTest, ARunWhoseDbinitIsKilledLeavesNoDatabaseAndRunsAgain) {
    writeSample();
    const ProgramResult killed = convertKillingTheFirstWrite("acme");
    EXPECT_EQ(killed.status, 1) << killed.output << killed.errors;
    EXPECT_NE(killed.errors.find("ERROR [110015]: The database file '" + databaseFile("acme") + "' could not be created"),
              std::string::npos)
        << killed.errors;
    EXPECT_TRUE(endsWithEndBanner(killed.output, "Repository not converted.")) << killed.output;
    EXPECT_FALSE(fs::exists(databaseFile("acme")));
    // With no file under the name, the run names none to erase.
    EXPECT_EQ(killed.errors.find("[195140]"), std::string::npos) << killed.errors;

    const ProgramResult again = convert("acme", repository());
    ASSERT_EQ(again.status, 0) << again.output << again.errors;
    EXPECT_EQ(rows("acme", "project0"), 2);
    EXPECT_FALSE(fs::exists(databaseFile("acme") + ".dbinit"));
}

}  // namespace

}  // namespace stratmig_database_creation_test
