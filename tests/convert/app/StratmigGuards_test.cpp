// The program stratmig (tests/convert/app/StratmigRun.h runs it) on runs that must not end as
// a success with part of the repository left behind: an account whose "SuperUser" link is
// kept for activation on request converts every project and the link keeps its use; a project
// row that the corporate's list does not yield stops the run before any project pass; a dump
// row holding more than its layout fails the run; and a second run on a repository directory
// that a run holds ends at once while the first converts.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

#include "base/ZQHost.h"

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_guards_test {

namespace {

using namespace stratmigtest;

// How long the first of two runs may take to lock the repository directory.
constexpr int kLockPatienceSeconds = 60;

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

int projectLines(const std::string& errors) {
    int count = 0;
    for (const std::string& line : linesOf(errors)) count += line.rfind("Converting project '", 0) == 0;
    return count;
}

// Whether process pid holds a flock lock on the file-system entry of path, as the kernel's
// lock table shows it: "<n>: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF".
bool holdsLock(pid_t pid, const std::string& path) {
    struct stat entry {};
    if (stat(path.c_str(), &entry) != 0) return false;
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(entry.st_ino);
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, holder, device;
        fields >> number >> kind >> mode >> access >> holder >> device;
        if (kind != "FLOCK" || holder != std::to_string(pid) || device.size() < inode.size()) continue;
        if (device.compare(device.size() - inode.size(), inode.size(), inode) == 0) return true;
    }
    return false;
}

TEST_F(StratmigTest, AnAccountWhoseSuperUserLinkIsActivatedOnRequestConvertsEveryProject) {
    SampleOptions options;
    options.convertingUser = ZQ_Host::userName();
    options.convertingUserLinkUse = 1;
    ASSERT_FALSE(options.convertingUser.empty());
    const SampleManifest manifest = writeSample(options);
    const ProgramResult run = convert("converted", repository());
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    for (const char* line : {"Converting project 'A_b'", "Converting project 'Plain'", kSuccessLine}) {
        EXPECT_TRUE(hasLine(run.errors, line)) << line << "\n" << run.errors;
    }
    EXPECT_EQ(removedFiles(run.errors), manifest.obsoleteFiles) << run.errors;
    EXPECT_EQ(sql("converted", "SELECT c_name, c_tableid FROM project0 ORDER BY c_tableid"), "A_b|1\nPlain|2\n");
    EXPECT_EQ(rows("converted", "propval1"), 9);
    EXPECT_EQ(rows("converted", "filev1"), 7);
    // The administrator's choice stays: one link to "SuperUser", of use 1.
    EXPECT_EQ(sql("converted", "SELECT l.c_linkuse FROM usrolink0 l, user0 u, role0 r WHERE l.c_user = u.c_id AND "
                               "l.c_role = r.c_id AND r.c_name = 'SuperUser' AND u.c_name = '" +
                                   options.convertingUser + "'"),
              "1\n");
}

TEST_F(StratmigTest, AProjectRowTheCorporatesListDoesNotYieldStopsTheRunBeforeAnyProject) {
    SampleOptions options;
    options.foreignProjectRow = true;
    const SampleManifest manifest = writeSample(options);
    const auto before = testsupport::treeOf(repository());
    const ProgramResult run = convert("converted", repository());
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_TRUE(endsWithEndBanner(run.output, "Repository not converted.")) << run.output;
    EXPECT_TRUE(hasLine(run.errors, "Converting projects ...")) << run.errors;
    EXPECT_EQ(projectLines(run.errors), 0) << run.errors;
    EXPECT_EQ(emptyLines(run.output), kBannerEmptyLines) << run.output;
    EXPECT_EQ(countOf(run.errors, "ERROR [195042]: "), 1) << run.errors;
    EXPECT_NE(run.errors.find("ERROR [195042]: The project 'Plain' (Project:"), std::string::npos) << run.errors;
    EXPECT_FALSE(hasLine(run.errors, kSuccessLine));
    // No project's tables were made, no file was touched.
    EXPECT_EQ(sql("converted", "SELECT count(*) FROM sqlite_master WHERE name IN ('propval1', 'propval2')"), "0\n");
    EXPECT_EQ(rows("converted", "project0"), 2);
    EXPECT_TRUE(testsupport::treeOf(repository()) == before) << "the 6.1 tree changed";
}

// A final-pass dump written with another layout: the run fails on it instead of dropping the
// surplus field.
TEST_F(StratmigTest, ADumpRowHoldingMoreThanItsLayoutFailsTheRun) {
    SampleOptions options;
    options.surplusFieldDump = "roleright0";
    const SampleManifest manifest = writeSample(options);
    const ProgramResult run = convert("converted", repository());
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_EQ(projectLines(run.errors), 2) << run.errors;
    EXPECT_NE(run.errors.find("ERROR [110035]: "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("ERROR [195010]: The dump file '" + repository() + "/DBDUMP/roleright0.tbl'"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("SYSERR"), std::string::npos) << run.errors;
    EXPECT_FALSE(hasLine(run.errors, kSuccessLine));
    EXPECT_TRUE(removedFiles(run.errors).empty()) << run.errors;
    for (const std::string& path : manifest.obsoleteFiles) EXPECT_TRUE(fs::exists(path)) << path;
}

// The first run is held still while it holds the directory, so that the second surely meets
// its lock; it converts once it goes on.
TEST_F(StratmigTest, ASecondRunOnTheRepositoryEndsAtOnceAndTheFirstConverts) {
    const SampleManifest manifest = writeSample();
    testsupport::RunningProgram first(conversion("first", repository()));
    ASSERT_GT(first.pid(), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLockPatienceSeconds);
    bool held = holdsLock(first.pid(), repository());
    while (!held && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held = holdsLock(first.pid(), repository());
    }
    ASSERT_TRUE(held) << "the first run never held the repository directory";
    ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
    const ProgramResult second = convert("second", repository());
    ASSERT_EQ(kill(first.pid(), SIGCONT), 0);

    EXPECT_EQ(second.status, 1) << second.output << second.errors;
    EXPECT_NE(second.errors.find("ERROR [195040]: The repository directory '" + repository() + "'"),
              std::string::npos)
        << second.errors;
    EXPECT_FALSE(hasLine(second.errors, "Converting projects ...")) << second.errors;
    // The repository is being converted, by the first run: the second does not say it was not.
    EXPECT_FALSE(hasLine(second.output, "Repository not converted.")) << second.output;
    EXPECT_TRUE(removedFiles(second.errors).empty()) << second.errors;
    EXPECT_FALSE(fs::exists(databaseFile("second")));

    const ProgramResult converted = first.finish();
    ASSERT_EQ(converted.status, 0) << converted.output << converted.errors;
    EXPECT_EQ(removedFiles(converted.errors), manifest.obsoleteFiles) << converted.errors;
    EXPECT_EQ(sql("first", "SELECT c_name, c_tableid FROM project0 ORDER BY c_tableid"), "A_b|1\nPlain|2\n");
    ServerRecord record;
    ASSERT_TRUE(definition(record));
    EXPECT_TRUE(namesDatabase(record, "first")) << record.cmdln();
}

}  // namespace

}  // namespace stratmig_guards_test
