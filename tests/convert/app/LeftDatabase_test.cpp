// Tests of the line that names the database file a failed run leaves, at an end that passes by
// the driver's exit (a lower layer that ends the process at once) and at the driver's own end of
// a failure: once the database exists, ERROR 195140 while the conversion is not complete and
// 195141 once it is, naming the file under the folder as given (a link there not resolved), the
// last line said; nothing at an end the driver's exit took without a failure, nor before the
// database was made. Each end is that of a child process, whose standard error goes to a file of
// the test's own directory.
#include "convert/app/LeftDatabase.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/String.h"
#include "convert/app/RunSignals.h"
#include "database/Database.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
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
    bool failed;         // the driver's exit was that of a failure
    const char* number;  // the line expected on standard error, or none
};

// The line that names file and the eraser under number, as the error stack prints it.
std::string lineOf(const char* number, const std::string& file) {
    const int numeral = std::atoi(number + 1);
    Message line(ERROR, numeral);
    line << String(file.c_str()) << LeftDatabase::eraser();
    return "ERROR " + std::string(number) + ": " + line.text().chars();
}

// The database folder is given through a link ("db" -> "data"), as an administrator's /srv/db
// may lead elsewhere: the line names the file under the folder as given, never as resolved.
// The driver's own end of a failure puts the line at the bottom of the stack it prints.
TEST(LeftDatabaseTest, AnEndThatPassesByTheDriversExitNamesTheFileAsTheRunLeftIt) {
    const ImmediateEnd cases[] = {
        {"before the conversion was complete", true, false, false, false, "[195140]"},
        {"after it", true, true, false, false, "[195141]"},
        {"through the driver's exit", true, true, true, false, nullptr},
        {"before the database was made", false, false, false, false, nullptr},
        {"a failure through the driver's exit, before the conversion was complete", true, false, true, true, "[195140]"},
        {"a failure through the driver's exit, after it", true, true, true, true, "[195141]"},
        {"a failure through the driver's exit before the database was made", false, false, true, true, nullptr},
    };
    for (const ImmediateEnd& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string errors = dir.file("stderr");
        ASSERT_TRUE(std::filesystem::create_directory(dir.file("data")));
        std::filesystem::create_directory_symlink(dir.file("data"), dir.file("db"));
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(2);
            theDatabase().setDirectory(String(dir.file("db").c_str()));
            theDatabase().setDatabaseName(String("acme"));
            if (c.made) LeftDatabase::setRestored();
            LeftDatabase::watchImmediateEnds();
            if (c.converted) RunSignals::setConverted();
            if (c.exitTaken) {
                ExceptionHandler& stack = ExceptionHandler::instance();
                stack.clear();
                stack.add(ERROR, 195092);
                LeftDatabase::nameAtExit(c.failed, c.converted);
                stack.printTo(std::cerr);
                std::cerr.flush();
            }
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
        EXPECT_EQ(said.find(dir.file("data")), std::string::npos) << said;
        if (c.number == nullptr) continue;
        // The line is the last one said, below what the stack held.
        const std::string line = lineOf(c.number, dir.file("db/acme.db"));
        ASSERT_GE(said.size(), line.size() + 1) << said;
        EXPECT_EQ(said.substr(said.size() - line.size() - 1), line + "\n") << said;
        EXPECT_EQ(said.find("[195092]") != std::string::npos, c.exitTaken) << said;
    }
}

}  // namespace

}  // namespace left_database_test
