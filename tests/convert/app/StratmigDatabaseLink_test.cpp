// The program stratmig (tests/convert/app/StratmigRun.h runs it) with -d naming a database
// folder behind a symbolic link, the folder itself a link or a folder above it, as an
// administrator's /srv/db leading to /data/db: the run converts into the real folder, and the
// server definition and the messages keep the -d text as it was given.
#include "tests/convert/app/StratmigRun.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_database_link_test {

namespace {

using namespace stratmigtest;

TEST_F(StratmigTest, ADatabaseFolderBehindALinkConvertsAndIsNamedAsGiven) {
    fs::create_directories(dir.file("data/db"));
    fs::create_directory_symlink(dir.file("data/db"), dir.file("db"));
    fs::create_directory_symlink(dir.file("data"), dir.file("up"));
    const struct {
        const char* folder;  // the -d text, under the test's directory
        const char* database;
    } cases[] = {{"db", "linked"}, {"up/db", "above"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        fs::remove_all(repository());
        writeSample();
        const std::string folder = dir.file(c.folder);
        const std::vector<std::string> arguments = {stratmig(), services.brokerPortArgument(), kOrbTimeout, "-d", folder,
                                                    "-P", kPassword, c.database, repository()};
        const ProgramResult run = testsupport::runProgram(arguments);
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        const std::string real = dir.file(std::string("data/db/") + c.database + ".db");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(real)));
        EXPECT_EQ(testsupport::sqlite3Output(real, "SELECT count(*) FROM project0"), "2\n");
        ServerRecord record;
        ASSERT_TRUE(definition(record));
        EXPECT_NE(std::string(record.cmdln().chars()).find(" -d " + folder + " "), std::string::npos)
            << record.cmdln().chars();
        EXPECT_TRUE(namesDatabase(record, c.database)) << record.cmdln().chars();

        // The same command again is refused before the password, naming the file as given.
        const ProgramResult again = testsupport::runProgram(arguments);
        EXPECT_EQ(again.status, 1);
        const std::string file = folder + "/" + c.database + ".db";
        EXPECT_NE(again.errors.find("ERROR [195123]: The database file '" + file + "' exists already"),
                  std::string::npos)
            << again.errors;
        EXPECT_EQ(again.errors.find(real), std::string::npos) << again.errors;
    }
}

}  // namespace

}  // namespace stratmig_database_link_test
