// Tests of the checks before the password that only a seam can cue: a project directory of the
// repository directory, seen to be a folder when the entries were read and swapped for a link
// before it is opened, is not followed, so that a folder elsewhere is never judged as one the
// run writes into.
#include "convert/app/RunTargets.h"

#include "base/Message.h"
#include "database/Database.h"
#include "tests/support/FolderSwap.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

}  // namespace

}  // namespace run_targets_test
