// Tests of the checks before the password that only a seam can cue: a project directory of the
// repository directory, seen to be a folder when the entries were read and swapped for a link
// before it is opened, is not followed, so that a folder elsewhere is never judged as one the
// run writes into. Besides: a history folder that is a link is not judged by where it leads; a
// folder that cannot be checked, or a companion file or a repository directory that cannot be
// looked at, is named with the system's reason.
#include "convert/app/RunTargets.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/Database.h"
#include "tests/support/FolderSwap.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace run_targets_test {

namespace {

namespace fs = std::filesystem;

// The project folder the seam below swaps for a link to the target, once.
testsupport::FolderSwap& projectSwap() {
    static testsupport::FolderSwap swap;
    return swap;
}

void swapTheProjectForALink(const char* name) {
    if (fs::path(projectSwap().folder).filename() == name) projectSwap().once();
}

// The account nobody's rights on a folder elsewhere that it may not write into would refuse it:
// the project swapped for a link to it is not followed, and the checks pass. Root runs the
// checks in a child process as nobody, since root passes every mode.
TEST(RunTargetsTest, AProjectFolderSwappedForALinkBeforeItIsOpenedIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "the checks run as nobody, which only root can switch to";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    testsupport::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const char* folder : {"db", "acme", "acme/DBDUMP", "acme/proj", "acme/proj/DBDUMP"}) {
        fs::create_directories(dir.file(folder));
        ASSERT_EQ(::chown(dir.file(folder).c_str(), uid, gid), 0) << folder;
    }
    // Root's, of mode 0755: nobody may search it, not write into it.
    fs::create_directories(dir.file("elsewhere/DBDUMP"));
    // The catalogue read before any message is made.
    const Message load(ERROR, 195143);
    const Database database(String(), String(), String(dir.file("db").c_str()), String("new"), String(), String());
    projectSwap() = testsupport::FolderSwap{dir.file("acme/proj"), dir.file("elsewhere")};
    RunTargets::setBeforeProjectOpened(&swapTheProjectForALink);
    const pid_t child = ::fork();
    if (child == 0) {
        const bool asNobody = ::setegid(gid) == 0 && ::seteuid(uid) == 0;
        const int checked = RunTargets::checkFolders(database, String(dir.file("acme").c_str()));
        const bool swapped = projectSwap().done;
        ::_exit(!asNobody ? 2 : !swapped ? 3 : checked == 0 ? 0 : 1);
    }
    RunTargets::setBeforeProjectOpened(nullptr);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not run as nobody, 3: no swap, 1: the link followed";
    EXPECT_TRUE(fs::is_symlink(dir.file("acme/proj")));
}

// The numbers on the error stack, oldest first.
std::vector<int> stackNumbers() {
    std::vector<int> found;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) found.push_back(errors.at(i).number());
    return found;
}

// The checks of the folders, run in a child process as nobody: 0 when they passed, 1 when they
// refused, 2 when the child could not become nobody; -1 when the child did not end normally.
int checkFoldersAsNobody(const Database& database, const std::string& repositoryDir, uid_t uid, gid_t gid) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setegid(gid) != 0 || ::seteuid(uid) != 0) ::_exit(2);
        ::_exit(RunTargets::checkFolders(database, String(repositoryDir.c_str())) == 0 ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A history folder that is a link, the repository's or a project's, is not judged here (the
// run refuses it when it reaches it): a link to a folder nobody may not write into lets the
// checks pass.
TEST(RunTargetsTest, AHistoryFolderThatIsALinkIsNotJudgedByWhereItLeads) {
    if (::geteuid() != 0) GTEST_SKIP() << "the checks run as nobody, which only root can switch to";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
    testsupport::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const char* folder : {"db", "acme", "acme/DBDUMP", "acme/proj", "acme/proj/DBDUMP"}) {
        fs::create_directories(dir.file(folder));
        ASSERT_EQ(::chown(dir.file(folder).c_str(), nobody->pw_uid, nobody->pw_gid), 0) << folder;
    }
    // Root's, of mode 0755: nobody may search it, not write into it.
    fs::create_directories(dir.file("elsewhere"));
    const Message load(ERROR, 195143);
    const Database database(String(), String(), String(dir.file("db").c_str()), String("new"), String(), String());
    for (const char* history : {"acme/BACKUP", "acme/proj/BACKUP"}) {
        SCOPED_TRACE(history);
        fs::create_directory_symlink(dir.file("elsewhere"), dir.file(history));
        EXPECT_EQ(checkFoldersAsNobody(database, dir.file("acme"), nobody->pw_uid, nobody->pw_gid), 0)
            << "1: the link's target judged, 2: not run as nobody";
        fs::remove(dir.file(history));
    }
}

// A check that fails for another reason than the rights says the system's reason under 195145.
TEST(RunTargetsTest, AFolderThatCannotBeCheckedIsNamedUnderTheSystemsReason) {
    testsupport::TempDir dir;
    fs::create_directories(dir.file("acme/DBDUMP"));
    const Database database(String(), String(), String(dir.file("gone").c_str()), String("new"), String(), String());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(RunTargets::checkFolders(database, String(dir.file("acme").c_str())), -1);
    ASSERT_EQ(stackNumbers().size(), 2u);
    EXPECT_NE(std::string(ExceptionHandler::instance().at(0).text().chars()).find(std::strerror(ENOENT)),
              std::string::npos)
        << ExceptionHandler::instance().at(0).text().chars();
    EXPECT_EQ(stackNumbers()[1], 195145);
    ExceptionHandler::instance().clear();
}

// A file SQLite keeps beside a database whose look fails (its name one too long, while the
// database's own name fits) is a failed check with the system's reason, not a file to remove.
TEST(RunTargetsTest, ACompanionThatCannotBeLookedAtIsNoCompanionLeft) {
    testsupport::TempDir dir;
    fs::create_directories(dir.file("acme/DBDUMP"));
    // With ".db-wal" the longest name a file may have; with ".db-journal" four characters more.
    const std::string name(NAME_MAX - std::strlen(".db-wal"), 'n');
    const Database database(String(), String(), String(dir.path().c_str()), String(name.c_str()), String(), String());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(RunTargets::check(database, String(dir.file("acme").c_str())), -1);
    EXPECT_FALSE(ExceptionHandler::instance().contains(195146));
    EXPECT_FALSE(ExceptionHandler::instance().contains(195123));
    ASSERT_EQ(stackNumbers().size(), 2u);
    EXPECT_EQ(stackNumbers()[1], 11015);
    EXPECT_NE(std::string(ExceptionHandler::instance().at(0).text().chars()).find(std::strerror(ENAMETOOLONG)),
              std::string::npos)
        << ExceptionHandler::instance().at(0).text().chars();
    ExceptionHandler::instance().clear();
}

// A repository directory whose look fails (its name one too long) is named under the system's
// reason alone: the run cannot tell whether it is there, so it never says there is none.
TEST(RunTargetsTest, ARepositoryDirectoryThatCannotBeLookedAtIsNotCalledMissing) {
    testsupport::TempDir dir;
    const std::string repository = dir.file(std::string(NAME_MAX + 1, 'r'));
    const Database database(String(), String(), String(dir.path().c_str()), String("new"), String(), String());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(RunTargets::check(database, String(repository.c_str())), -1);
    EXPECT_FALSE(ExceptionHandler::instance().contains(195120));
    ASSERT_EQ(stackNumbers().size(), 2u);
    EXPECT_EQ(stackNumbers()[1], 11015);
    EXPECT_NE(std::string(ExceptionHandler::instance().at(0).text().chars()).find(std::strerror(ENAMETOOLONG)),
              std::string::npos)
        << ExceptionHandler::instance().at(0).text().chars();
    ExceptionHandler::instance().clear();
}

}  // namespace

}  // namespace run_targets_test
