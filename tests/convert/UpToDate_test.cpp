// Tests of the up-to-date checks: -check and -clean with equal and different working files,
// keyword values within and below the keyword lines, missing files and modules, and -check
// over every module of the storage directory.
#include "convert/UpToDate.h"

#include "convert/FscRun.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace up_to_date_test {

namespace {

using fsctest::errorMessages;
using fsctest::FscTest;
using testsupport::TempDir;

// Any kind of file counts, directories included, and a stat that fails for whatever reason counts
// as absent.
bool exists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

class UpToDateTest : public FscTest {
protected:
    void SetUp() override {
        FscTest::SetUp();
        addModule("m", "[# edit, date #] head\nbody [# edit #] line\nlast\n");
    }

    // The history's latest edit and the "B 4" line heading the source name the same edit, so the
    // two numbers have to change together.
    void addModule(const std::string& module, const std::string& text) {
        fsctest::writeModule(store_, module, fsctest::unchangedHistory(1, 4).bytes(), "B 4\n" + text);
    }

    // Takes its arguments by value because it appends the storage directory to them; answers the
    // exit code of the run.
    int run(std::vector<std::string> arguments) {
        arguments.push_back("-p");
        arguments.push_back(store_.path());
        return fsctest::runArguments(arguments);
    }

    TempDir store_;
    TempDir work_;
};

TEST_F(UpToDateTest, AFileWithOnlyOtherKeywordValuesInTheKeywordLinesIsUpToDate) {
    // Both keyword lines carry values that the stored text lacks, yet the file counts as equal. At
    // the default verbosity that is passed over in silence; only the run with "-v 2" says so.
    std::string file = work_.write("w", "[# edit 4, date 1-Jan-94 #] head\nbody [# edit 4 #] line\nlast\n");
    EXPECT_EQ(run({"m", "-check", "-i", file}), 0) << ::testing::PrintToString(errorMessages());
    EXPECT_EQ(output(), "");
    EXPECT_EQ(run({"m", "-check", "-i", file, "-v", "2"}), 0);
    EXPECT_NE(output().find("[File \"" + file + "\" is up to date]\n"), std::string::npos) << output();
    FscRun& state = fsc();
    // The comparison is now called directly, so the state left by the runs above is cleared and
    // the storage directory and module are set by hand.
    state.resetRun();
    state.storageDirectory = store_.path().c_str();
    state.setModule("m");
    // Starts as true so that the false expected below can only come from the comparison itself.
    bool equal = true;
    state.keywordLines = 1;
    EXPECT_EQ(fscModuleScope([&] { equal = compareWithLatest(file.c_str()); }), 0);
    EXPECT_FALSE(equal) << "line 2 lies below one keyword line";
}

TEST_F(UpToDateTest, ADifferentFileIsReportedAtEveryVerbosity) {
    // The three files differ in distinct ways: one goes on after the module's text ends, one stops
    // before it, and one has the same number of lines with a single letter changed.
    std::string longer = work_.write("longer", "[# edit, date #] head\nbody [# edit #] line\nlast\nmore\n");
    std::string shorter = work_.write("shorter", "[# edit, date #] head\nbody [# edit #] line\n");
    std::string changed = work_.write("changed", "[# edit, date #] head\nbody [# edit #] line\nLast\n");
    for (const std::string& file : {longer, shorter, changed}) {
        // The captured output accumulates over the runs of a test, so only what follows the
        // earlier length belongs to this run.
        std::string before = output();
        EXPECT_EQ(run({"m", "-check", "-i", file, "-v", "0"}), 0);
        EXPECT_EQ(output().substr(before.size()),
                  "File \"" + file + "\" differs from latest edit of module \"m\"\n");
    }
    std::string before = output();
    // With -q the report shrinks to the bare module name, and a difference still ends with exit
    // code 0.
    EXPECT_EQ(run({"m", "-check", "-i", changed, "-q"}), 0);
    EXPECT_EQ(output().substr(before.size()), "m\n");
}

TEST_F(UpToDateTest, CheckWithoutModulesChecksEveryModuleOfTheDirectory) {
    addModule("n", "other\n");
    work_.write("m", "[# edit, date #] head\nbody [# edit #] line\nlast\n");
    work_.write("n", "changed\n");
    // With a directory for -i, each module is compared with the file of its own name in it. Only
    // "n" was changed, so only "n" is listed.
    EXPECT_EQ(run({"-check", "-q", "-i", work_.path()}), 0) << ::testing::PrintToString(errorMessages());
    EXPECT_EQ(output(), "n\n");
}

TEST_F(UpToDateTest, CleanDeletesAnUpToDateFileOnly) {
    // The value "edit 3" is not the latest edit, 4, but values in keyword lines do not count, so
    // the file is deleted as up to date.
    std::string same = work_.write("same", "[# edit 3, date 2-Feb-94 #] head\nbody [# edit #] line\nlast\n");
    std::string other = work_.write("other", "something else\n");
    EXPECT_EQ(run({"m", "-clean", "-i", same}), 0) << ::testing::PrintToString(errorMessages());
    EXPECT_FALSE(exists(same));
    EXPECT_EQ(output(), "Deleted up to date file \"" + same + "\"\n");
    // A differing file is kept without making the run fail.
    EXPECT_EQ(run({"m", "-clean", "-i", other}), 0);
    EXPECT_TRUE(exists(other));
    EXPECT_EQ(output(), "Deleted up to date file \"" + same + "\"\n") << "nothing said at verbosity 1";
    EXPECT_EQ(run({"m", "-clean", "-i", other, "-v", "2"}), 0);
    EXPECT_NE(output().find("File \"" + other + "\" differs from latest edit of module \"m\"\n"), std::string::npos);
    EXPECT_TRUE(exists(other));
}

TEST_F(UpToDateTest, AMissingFileIsPassedOverAndAMissingModuleIsAnError) {
    std::string missing = work_.file("missing");
    // A file that is not there is no error: the exit code stays 0, and only verbosity 2 mentions
    // it.
    EXPECT_EQ(run({"m", "-check", "-i", missing}), 0);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(run({"m", "-clean", "-i", missing, "-v", "2"}), 0);
    EXPECT_NE(output().find("File \"" + missing + "\" does not exist for module \"m\"\n"), std::string::npos);
    // The working file is missing here as well, but the missing module decides the result: exit
    // code 1 and a single message.
    EXPECT_EQ(run({"absent", "-check", "-i", missing}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Module \"absent\" does not exist"});
}

TEST_F(UpToDateTest, AnUnreadableFileIsReported) {
    // A directory given for -i stands for the module's file in it; here that is a directory.
    ASSERT_EQ(::mkdir(work_.file("sub").c_str(), 0755), 0);
    // Named after the module, this directory is the path the check tries to read. It exists, so
    // the run does not pass over it as a missing file but fails with exit code 1.
    ASSERT_EQ(::mkdir(work_.file("sub/m").c_str(), 0755), 0);
    EXPECT_EQ(run({"m", "-check", "-i", work_.file("sub")}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Cannot read \"" + work_.file("sub/m") + "\""});
}

}  // namespace

}  // namespace up_to_date_test
