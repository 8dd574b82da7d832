// Tests of the dump-on file as the configuration names it: the locator answers the file
// named by ZQ_debug_dumponfile only when it exists, leaves the error stack as it was, and
// once installed makes a listed message abort the process at its push.
#include "base/DumpOnException.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/ZQEnvironment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace dumponfile_test {

namespace {

class DumpOnFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list loads at a process's first push: each death test runs in a fresh process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        setVariable("");
        setDumpOnFileLocator(nullptr);
        ExceptionHandler::instance().clear();
    }
    static void setVariable(const std::string& value) {
        ZQUBEnvironment::instance()->set(dumpOnFileVariable, value.c_str(), ZQVar::PW);
    }
    testsupport::TempDir dir_;
};

TEST_F(DumpOnFileTest, LocatesAnExistingFile) {
    const std::string file = dir_.write("dumpon.txt", "11027\n");
    setVariable(file);
    EXPECT_EQ(std::string(locateDumpOnFile().chars()), file);
}

TEST_F(DumpOnFileTest, NoFileWhenUnsetOrMissing) {
    setVariable("");
    EXPECT_EQ(locateDumpOnFile().length(), 0u);
    setVariable(dir_.file("missing.txt"));
    EXPECT_EQ(locateDumpOnFile().length(), 0u);
    setVariable(std::string(5000, 'n'));  // unreadable status: reported, then taken back
    EXPECT_EQ(locateDumpOnFile().length(), 0u);
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(DumpOnFileTest, AListedMessageAbortsAtItsPush) {
    const std::string file = dir_.write("dumpon.txt", "# file errors\n11027\n");
    setVariable(file);
    installDumpOnFileLocator();
    EXPECT_EXIT(
        {
            removeFile(PathName(dir_.file("none").c_str()), 1, 0, 0);  // ignored: no push
            removeFile(PathName(dir_.file("none").c_str()));           // SYSERR, then 11027
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

TEST_F(DumpOnFileTest, AnUnlistedMessageDoesNotAbort) {
    const std::string file = dir_.write("dumpon.txt", "11026\n");
    setVariable(file);
    installDumpOnFileLocator();
    EXPECT_EXIT(
        {
            removeFile(PathName(dir_.file("none").c_str()));
            std::exit(ExceptionHandler::instance().count() == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace dumponfile_test
