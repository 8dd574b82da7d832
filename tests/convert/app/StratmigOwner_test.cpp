// The tree's owner kept: root converting a tree that another account owns leaves every file
// and folder it makes there with the owner and group of the file it replaces, or else of the
// folder it is made in, with no set-id, sticky or world-writable bit; an account that cannot
// give them (not root) is told so by one warning naming the tree as given and its owner, and
// the run converts, what it writes then keeping the modes of the files it replaces. Whether the
// owners are given goes by the account the run acts as, not by its real one.
#include "tests/convert/app/StratmigRun.h"
#include "tests/convert/app/UnprivilegedAccount.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_owner_test {

namespace {

using namespace stratmigtest;

// The tree's owner and group: ids that no account has, as a tree restored from elsewhere may
// carry; and another pair for one file of it, whose replacement must take that file's.
constexpr uid_t kTreeOwner = 12345;
constexpr gid_t kTreeGroup = 12345;
constexpr uid_t kFileOwner = 12346;
constexpr gid_t kFileGroup = 12347;
// The bits an entry given an owner never keeps.
constexpr mode_t kNeverKept = S_ISUID | S_ISGID | S_ISVTX | S_IWOTH;
// What the folders of the tree allow: everyone writes, new folders take their group (set-gid).
constexpr mode_t kOpenFolderMode = 02777;
constexpr mode_t kOpenFileMode = 0666;

struct Entry {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

// Every entry under directory (itself not included), by path, not following links.
std::map<std::string, Entry> entriesUnder(const std::string& directory) {
    std::map<std::string, Entry> entries;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        struct stat status;
        if (::lstat(entry.path().c_str(), &status) != 0) continue;
        entries[entry.path().string()] = Entry{status.st_uid, status.st_gid, status.st_mode};
    }
    return entries;
}

// Gives the tree at directory (itself included) to owner and group, the folders and files the
// modes given; false when the system refuses.
bool giveTree(const std::string& directory, uid_t owner, gid_t group, mode_t folderMode, mode_t fileMode) {
    std::vector<fs::path> paths = {directory};
    for (const auto& entry : fs::recursive_directory_iterator(directory)) paths.push_back(entry.path());
    for (const fs::path& path : paths) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || ::lchown(path.c_str(), owner, group) != 0) return false;
        if (S_ISLNK(status.st_mode)) continue;
        // chmod after chown: giving a file away clears its set-id bits.
        if (::chmod(path.c_str(), S_ISDIR(status.st_mode) ? folderMode : fileMode) != 0) return false;
    }
    return true;
}

class StratmigOwnerTest : public StratmigTest {};

TEST_F(StratmigOwnerTest, RootConvertingAnotherAccountsTreeGivesWhatItMakesTheTreesOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the test's tree to another account";
    const SampleManifest manifest = writeSample();
    const std::string repo = repository();
    const std::string phases = corporatePhasesFile(manifest, repo);
    ASSERT_FALSE(phases.empty());
    ASSERT_TRUE(giveTree(repo, kTreeOwner, kTreeGroup, kOpenFolderMode, kOpenFileMode));
    // The file the run rewrites has owners of its own, which its replacement must keep.
    ASSERT_EQ(::chown(phases.c_str(), kFileOwner, kFileGroup), 0);
    const std::map<std::string, Entry> before = entriesUnder(repo);

    const ProgramResult run = convert("owned", repo);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.errors.find("[195147]"), std::string::npos) << run.errors;

    int made = 0;
    for (const auto& [path, entry] : entriesUnder(repo)) {
        SCOPED_TRACE(path);
        const auto old = before.find(path);
        if (old != before.end()) {
            EXPECT_EQ(entry.owner, old->second.owner);
            EXPECT_EQ(entry.group, old->second.group);
            continue;
        }
        ++made;
        // A new entry takes its folder's owners: the tree's, everywhere.
        EXPECT_EQ(entry.owner, kTreeOwner);
        EXPECT_EQ(entry.group, kTreeGroup);
        EXPECT_EQ(entry.mode & kNeverKept, 0u) << std::oct << entry.mode;
    }
    // The run made the compressed histories, their maps and version files, and their folders.
    EXPECT_GT(made, 0);
    struct stat replaced;
    ASSERT_EQ(::lstat(phases.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & kNeverKept, 0u) << std::oct << replaced.st_mode;
}

TEST_F(StratmigOwnerTest, AnAccountThatCannotGiveTheTreesOwnersIsToldOnceAndTheRunConverts) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the test's tree to an account that is not the run's";
    const SampleManifest manifest = writeSample();
    const std::string repo = repository();
    const std::string phases = corporatePhasesFile(manifest, repo);
    ASSERT_FALSE(phases.empty());
    Unprivileged account;
    const std::string unusable = account.prepare(dir.path(), repo);
    if (!unusable.empty()) GTEST_SKIP() << unusable;
    // The account writes the database into the test's directory.
    const passwd* runner = ::getpwnam(account.name().c_str());
    ASSERT_NE(runner, nullptr);
    ASSERT_EQ(::lchown(dir.path().c_str(), runner->pw_uid, runner->pw_gid), 0);
    // A tree that another account owns and lets everyone write.
    ASSERT_TRUE(giveTree(repo, kTreeOwner, kTreeGroup, kOpenFolderMode & 0777, kOpenFileMode));

    // The tree given through a link: the warning names it as given.
    const std::string given = dir.file("through-a-link");
    fs::create_symlink(repo, given);
    std::vector<std::string> words = account.through();
    for (const std::string& word : conversion("notgiven", given)) words.push_back(word);
    const ProgramResult run = testsupport::runProgram(words);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;

    Message warning(WARNING, 195147);
    warning << String(given.c_str()) << String(account.name().c_str())
            << String(("uid " + std::to_string(kTreeOwner)).c_str());
    const std::string line = std::string("WARNING [195147]: ") + warning.text().chars();
    int told = 0;
    for (const std::string& each : linesOf(run.errors)) told += each.find("[195147]") != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1) << run.errors;
    EXPECT_TRUE(hasLine(run.errors, line)) << line << "\n" << run.errors;
    // Once the system refused an owner, what the run writes is its account's, with the mode of
    // the file it replaces: nothing masked as for an owner given.
    struct stat replaced;
    ASSERT_EQ(::lstat(phases.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, kOpenFileMode) << std::oct << replaced.st_mode;
}

// The owner is kept by the account the run acts as, not by the one that started it: root
// acting for another real account (as a set-uid install or a switch of the effective account
// leaves it) still gives the tree's owners to what it makes, though the real account is the
// tree's owner.
TEST_F(StratmigOwnerTest, TheAccountTheRunActsAsDecidesWhetherTheTreesOwnersAreGiven) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act for another real account";
    const std::string setpriv = onPath("setpriv");
    if (setpriv.empty()) GTEST_SKIP() << "no setpriv";
    // The edit-history program checks its storage folders with the real account's rights: it
    // must reach the tree through the test's directory.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    writeSample();
    const std::string repo = repository();
    ASSERT_TRUE(giveTree(repo, kTreeOwner, kTreeGroup, kOpenFolderMode, kOpenFileMode));
    const std::map<std::string, Entry> before = entriesUnder(repo);

    std::vector<std::string> words{setpriv, "--ruid=" + std::to_string(kTreeOwner)};
    for (const std::string& word : conversion("actsas", repo)) words.push_back(word);
    const ProgramResult run = testsupport::runProgram(words);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;

    int made = 0;
    for (const auto& [path, entry] : entriesUnder(repo)) {
        if (before.count(path) != 0) continue;
        SCOPED_TRACE(path);
        ++made;
        EXPECT_EQ(entry.owner, kTreeOwner);
        EXPECT_EQ(entry.group, kTreeGroup);
    }
    EXPECT_GT(made, 0);
}

}  // namespace

}  // namespace stratmig_owner_test
