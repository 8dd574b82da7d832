// Tests of the line a run prints at an end that passes by the driver's exit (a lower layer that
// ends the process at once): once the database exists, ERROR 195140 while the conversion is not
// complete and 195141 once it is; nothing when the driver's exit took the end, nor before the
// database was made. Each end is that of a child process, whose standard error goes to a file of
// the test's own directory.
#include "convert/app/LeftDatabase.h"

#include "base/String.h"
#include "convert/app/RunSignals.h"
#include "database/Database.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace left_database_test {

namespace {

// The status a child ends with after the run's failure.
constexpr int kFailureStatus = 1;

struct ImmediateEnd {
    const char* name;
    bool made;           // the corporate was restored: the database exists
    bool converted;      // the run had said the conversion was complete
    bool exitTaken;      // the driver's exit took the end before the process ended
    const char* number;  // the line expected on standard error, or none
};

TEST(LeftDatabaseTest, AnEndThatPassesByTheDriversExitNamesTheFileAsTheRunLeftIt) {
    const ImmediateEnd cases[] = {
        {"before the conversion was complete", true, false, false, "[195140]"},
        {"after it", true, true, false, "[195141]"},
        {"through the driver's exit", true, true, true, nullptr},
        {"before the database was made", false, false, false, nullptr},
    };
    for (const ImmediateEnd& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string errors = dir.file("stderr");
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(2);
            theDatabase().setDirectory(String(dir.path().c_str()));
            theDatabase().setDatabaseName(String("acme"));
            if (c.made) LeftDatabase::setRestored();
            LeftDatabase::watchImmediateEnds();
            if (c.converted) RunSignals::setConverted();
            if (c.exitTaken) LeftDatabase::nameAtExit(false, c.converted);
            std::exit(kFailureStatus);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        ASSERT_EQ(WEXITSTATUS(status), kFailureStatus);
        const std::string said = testsupport::TempDir::read(errors);
        for (const char* number : {"[195140]", "[195141]"}) {
            const bool expected = c.number != nullptr && std::string(c.number) == number;
            EXPECT_EQ(said.find(number) != std::string::npos, expected) << number << "\n" << said;
        }
        if (c.number != nullptr) {
            EXPECT_NE(said.find(dir.file("acme.db")), std::string::npos) << said;
        }
    }
}

}  // namespace

}  // namespace left_database_test
