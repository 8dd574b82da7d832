// The engine tools as child processes: where they are found, the argument vectors of dbinit
// and dberase and the command line messages show, exit statuses, start and wait failures, the
// environment and standard input a tool gets, and file names that a shell would have read as
// code.
#include "database/EngineTools.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "platform/esql/esql.h"
#include "tests/base/EnvironmentGuard.h"
#include "tests/database/HandlerTestSupport.h"
#include "tests/support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace engine_tools_test {

namespace {

using handlertest::fileExists;
using handlertest::stackNumbers;

// Whether the database file accepts the DBA user with password.
bool accepts(const std::string& file, const std::string& password) {
    SQLCA area;
    db_init(&area);
    std::string quoted;
    for (char c : password) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    const std::string text = "UID=DBA;PWD=\"" + quoted + "\";DBF=\"" + file + "\"";
    const bool connected = db_string_connect(&area, text.c_str()) != 0;
    db_fini(&area);
    return connected;
}

class EngineToolsTest : public ::testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    testsupport::TempDir dir;
};

TEST_F(EngineToolsTest, ToolsAreFoundBesideTheExecutableUnlessASettingNamesADirectory) {
    char executable[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    ASSERT_GT(length, 0);
    std::string own(executable, static_cast<size_t>(length));
    own.resize(own.rfind('/'));
    {
        handlertest::Setting unset(EngineTools::kToolDirectoryVariable, "");
        EXPECT_EQ(std::string(EngineTools::directory().chars()), own);
    }
    handlertest::Setting set(EngineTools::kToolDirectoryVariable, dir.path());
    EXPECT_EQ(std::string(EngineTools::directory().chars()), dir.path());
    EXPECT_EQ(EngineTools::eraseCommand("/d/x.db").front(), dir.path() + "/dberase");
}

TEST_F(EngineToolsTest, CommandsAndTheirCommandLines) {
    handlertest::Setting tools(EngineTools::kToolDirectoryVariable, "/opt/tools");
    const std::vector<std::string> init = EngineTools::initCommand("/d/my db.db", "/d/my db.log");
    EXPECT_EQ(init, (std::vector<std::string>{"/opt/tools/dbinit", "-c", "-p", "4096", "-t", "/d/my db.log",
                                              "/d/my db.db"}));
    EXPECT_EQ(std::string(EngineTools::commandLine(init).chars()),
              "/opt/tools/dbinit -c -p 4096 -t /d/my db.log /d/my db.db");
    EXPECT_EQ(EngineTools::eraseCommand("/d/x.db"),
              (std::vector<std::string>{"/opt/tools/dberase", "-y", "-q", "/d/x.db"}));
    // A relative file name never reaches a tool looking like an option.
    EXPECT_EQ(EngineTools::eraseCommand("-y/x.db").back(), "./-y/x.db");
    EXPECT_EQ(EngineTools::initCommand("-d/x.db", "-d/x.log")[5], "./-d/x.log");
}

TEST_F(EngineToolsTest, RunAnswersTheExitStatus) {
    EXPECT_EQ(EngineTools::run({"/bin/true"}, {}), 0);
    EXPECT_EQ(EngineTools::run({"/bin/false"}, {}), 1);
    EXPECT_EQ(EngineTools::run({"/bin/sh", "-c", "exit 7"}, {}), 7);
    EXPECT_TRUE(stackNumbers().empty());
    // Ended by a signal: no exit status.
    EXPECT_EQ(EngineTools::run({"/bin/sh", "-c", "kill -TERM $$"}, {}), -1);
    EXPECT_TRUE(stackNumbers().empty());
}

TEST_F(EngineToolsTest, AProgramThatCannotStartIsASystemError) {
    EXPECT_EQ(EngineTools::run({dir.file("absent")}, {}), -1);
    ASSERT_EQ(stackNumbers(), std::vector<int>{ENOENT});
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
    // No argument vector names no program to start.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(EngineTools::run({}, {}), -1);
    ASSERT_EQ(stackNumbers(), std::vector<int>{EINVAL});
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
}

// A tool that cannot be waited for (here SIGCHLD ignored for the span of the call, so that the
// system reaps it itself) answers -1 with the system's reason, as one that cannot start.
TEST_F(EngineToolsTest, AProgramThatCannotBeWaitedForIsASystemError) {
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    struct sigaction kept {};
    ASSERT_EQ(sigaction(SIGCHLD, &ignored, &kept), 0);
    const int status = EngineTools::run({"/bin/true"}, {});
    ASSERT_EQ(sigaction(SIGCHLD, &kept, nullptr), 0);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(stackNumbers(), std::vector<int>{ECHILD});
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
}

// A tool reads nothing of this process's standard input (here a pipe put there for the span of
// the call): its own is the null device.
TEST_F(EngineToolsTest, AToolsStandardInputIsTheNullDevice) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int kept = dup(STDIN_FILENO);
    ASSERT_GE(kept, 0);
    ASSERT_EQ(dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
    const int status =
        EngineTools::run({"/bin/sh", "-c", "test \"$(readlink /proc/self/fd/0)\" = /dev/null"}, {});
    ASSERT_EQ(dup2(kept, STDIN_FILENO), STDIN_FILENO);
    for (int fd : {kept, ends[0], ends[1]}) close(fd);
    EXPECT_EQ(status, 0) << "the tool's standard input is not the null device";
}

TEST_F(EngineToolsTest, ArgumentsReachTheProgramExactlyAsWritten) {
    // The shell here is the program under test's stand-in: it checks its own arguments.
    const std::string tricky = "a b;'c'\"d\"$(touch pwned)`touch pwned`|&*";
    handlertest::CurrentDirectory here(dir.path());
    ASSERT_TRUE(here.entered());
    EXPECT_EQ(EngineTools::run({"/bin/sh", "-c", "test \"$#\" = 1 && test \"$1\" = \"$0\"", tricky, tricky}, {}), 0);
    EXPECT_FALSE(fileExists(dir.file("pwned")));
}

TEST_F(EngineToolsTest, ExtraEnvironmentReplacesTheVariableInEitherCase) {
    testsupport::EnvironmentGuard environment;
    environment.set("ZQ_DBINITIALPASSWORD", "old");
    environment.set("STRATMIG_KEPT", "kept");
    const std::string check =
        "test \"$ZQ_dbinitialpassword\" = 'new;PW' && test -z \"$ZQ_DBINITIALPASSWORD\" && "
        "test \"$STRATMIG_KEPT\" = kept";
    EXPECT_EQ(EngineTools::run({"/bin/sh", "-c", check}, {"ZQ_dbinitialpassword=new;PW"}), 0);
    // This process's own environment is unchanged.
    EXPECT_STREQ(getenv("ZQ_DBINITIALPASSWORD"), "old");
}

TEST_F(EngineToolsTest, InitGetsTheInitialPasswordThroughItsEnvironmentOnly) {
    handlertest::Setting tools(EngineTools::kToolDirectoryVariable, STRATMIG_TOOL_DIR);
    handlertest::Setting initial(EngineTools::kInitialPasswordVariable, "first pw;RW",
                                 EngineTools::kDefaultInitialPassword);
    const std::string file = dir.file("new db.db");
    const std::vector<std::string> command = EngineTools::initCommand(file.c_str(), dir.file("new db.log").c_str());
    for (const std::string& argument : command) EXPECT_EQ(argument.find("first pw"), std::string::npos);
    ASSERT_EQ(EngineTools::runInit(command), 0);
    ASSERT_TRUE(fileExists(file));
    // The file accepts exactly the setting's value, a trailing ";RW" included.
    EXPECT_TRUE(accepts(file, "first pw;RW"));
    EXPECT_FALSE(accepts(file, "first pw"));
    EXPECT_FALSE(accepts(file, EngineTools::kDefaultInitialPassword));
    EXPECT_EQ(handlertest::sqlite3Output(file, "PRAGMA page_size"), "4096\n");
    ASSERT_EQ(EngineTools::run(EngineTools::eraseCommand(file.c_str()), {}), 0);
    EXPECT_FALSE(fileExists(file));
    EXPECT_NE(EngineTools::run(EngineTools::eraseCommand(file.c_str()), {}), 0);
}

}  // namespace

}  // namespace engine_tools_test
