// Tests of the guard of what a conversion writes: folders judged by their real paths against
// the repository directory's, the folder on the way out named, a symbolic link at a file's name
// refused with its target, and the syncs of what was written; the folders reached from the
// repository directory's descriptor by the kernel's walk and the tree's own, from absolute and
// relative texts, by an account that may only search them, with no descriptor kept by a
// program started and descriptor 0 served as any other; the owner of the tree given or not,
// and the account named when it cannot be given.
#include "convert/app/RepositoryTree.h"

#include "tests/database/HandlerTestSupport.h"
#include "tests/repository/files/VersionStoreFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FolderSwap.h"
#include "tests/support/StandardInputClosed.h"
#include "tests/support/TempDir.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <iterator>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace repository_tree_test {

namespace {

namespace fs = std::filesystem;
using storetest::joined;
using storetest::pushedSince;
using storetest::str;

class RepositoryTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExceptionHandler::instance().clear();
        // The catalogue read before any message is looked at.
        Message load(ERROR, 195080);
        fs::create_directories(root() + "/proj/BACKUP");
        fs::create_directories(outside() + "/elsewhere/BACKUP");
        RepositoryTree::setRoot(String(root().c_str()));
    }
    void TearDown() override {
        TreeDoor::setBeforeChange(nullptr);
        RepositoryTree::reset();
        ExceptionHandler::instance().clear();
    }

    std::string root() const { return dir.file("acme"); }
    std::string outside() const { return dir.file("outside"); }
    static int check(const std::string& folder) { return RepositoryTree::checkFolder(String(folder.c_str())); }
    static std::string lastText() {
        ExceptionHandler& errors = ExceptionHandler::instance();
        return errors.count() == 0 ? "" : str(errors.at(errors.count() - 1).text());
    }
    static void link(const std::string& target, const std::string& at) { fs::create_symlink(target, at); }
    // Reaches "<repository>/proj" into proj and makes the file "new" there: "" once it is made,
    // else what failed (for a child's answer).
    static std::string makeNewInProject(const std::string& repository, TreeFolder& proj) {
        if (RepositoryTree::reach(String((repository + "/proj").c_str()), proj) != RepositoryTree::Reach::kReached) {
            return "not reached";
        }
        const TreeDoor::Made made = proj.entry("new").make(0644);
        if (made.descriptor < 0) return "not made";
        ::close(made.descriptor);
        return "";
    }

    testsupport::TempDir dir;
};

TEST_F(RepositoryTreeTest, FoldersInsideTheRepositoryDirectoryAreAcceptedMadeOrNot) {
    for (const std::string& folder : {root(), root() + "/", root() + "/proj", root() + "/proj/BACKUP",
                                      root() + "/proj/BACKUP/hist", root() + "/new/items/BACKUP"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(check(folder), 0);
    }
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// A link on the way that stays inside the tree leads nowhere else: it is written through as
// any folder is.
TEST_F(RepositoryTreeTest, ALinkThatStaysInsideTheTreeIsAccepted) {
    link(root() + "/proj", root() + "/alias");
    link("proj/BACKUP", root() + "/backup");
    EXPECT_EQ(check(root() + "/alias/BACKUP"), 0);
    EXPECT_EQ(check(root() + "/backup"), 0);
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// The repository directory given through a link is the directory the link names.
TEST_F(RepositoryTreeTest, ARepositoryDirectoryGivenThroughALinkIsTheDirectoryItNames) {
    link(root(), dir.file("acme-link"));
    RepositoryTree::setRoot(String(dir.file("acme-link").c_str()));
    EXPECT_EQ(check(dir.file("acme-link") + "/proj/BACKUP"), 0);
    EXPECT_EQ(check(root() + "/proj"), 0);
    EXPECT_EQ(joined(pushedSince(0)), "");
    // A folder through the link that leads out is refused naming the repository directory as
    // it was given, not by its real path.
    link(outside() + "/elsewhere", root() + "/moved");
    EXPECT_EQ(check(dir.file("acme-link") + "/moved/BACKUP"), -1);
    ASSERT_EQ(joined(pushedSince(0)), "195080");
    EXPECT_NE(lastText().find("repository directory '" + dir.file("acme-link") + "'"), std::string::npos) << lastText();
    ExceptionHandler::instance().clear();
    // A loop of links below it, named through the link, is a loop (the system error), not a way
    // out: the folder is the tree's by the text it was given.
    link(root() + "/loop-b", root() + "/loop-a");
    link(root() + "/loop-a", root() + "/loop-b");
    EXPECT_EQ(check(dir.file("acme-link") + "/loop-a/BACKUP"), -1);
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195085");
    EXPECT_EQ(ExceptionHandler::instance().at(0).number(), ELOOP);
}

// The message names the folder on the way that leads out (not the deepest folder asked for),
// the repository directory, and the real path it leads to.
TEST_F(RepositoryTreeTest, AFolderLeadingOutsideIsRefusedNamingTheFolderOnTheWayOut) {
    const struct {
        const char* what;
        std::string linkAt;     // the link made, to outside/elsewhere
        std::string asked;      // the folder judged
    } cases[] = {
        {"a project directory", root() + "/moved", root() + "/moved/sys/BACKUP"},
        {"a history directory", root() + "/proj/BACKUP/hist", root() + "/proj/BACKUP/hist"},
        {"a history folder below a link", root() + "/proj/items", root() + "/proj/items/BACKUP/hist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExceptionHandler::instance().clear();
        link(outside() + "/elsewhere", c.linkAt);
        EXPECT_EQ(check(c.asked), -1);
        ASSERT_EQ(joined(pushedSince(0)), "195080");
        EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), ERROR);
        const std::string text = lastText();
        // The folder first, then the repository directory, then where the folder leads.
        EXPECT_EQ(text.rfind("The folder '" + c.linkAt + "' leads outside the repository directory '" + root() +
                                 "', to '" + fs::canonical(outside() + "/elsewhere").string() + "'",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find("'" + c.linkAt + "'"), std::string::npos) << text;
        EXPECT_NE(text.find("'" + root() + "'"), std::string::npos) << text;
        EXPECT_NE(text.find(fs::canonical(outside() + "/elsewhere").string()), std::string::npos) << text;
        fs::remove(c.linkAt);
    }
}

// The run could not write through a link that leads nowhere either; it is named as any link
// that leads out.
TEST_F(RepositoryTreeTest, ALinkOnTheWayThatLeadsNowhereIsRefused) {
    link(outside() + "/gone", root() + "/moved");
    EXPECT_EQ(check(root() + "/moved/BACKUP"), -1);
    ASSERT_EQ(joined(pushedSince(0)), "195080");
    EXPECT_NE(lastText().find("'" + root() + "/moved'"), std::string::npos) << lastText();
    EXPECT_NE(lastText().find("'" + outside() + "/gone'"), std::string::npos) << lastText();
}

TEST_F(RepositoryTreeTest, AFolderElsewhereOrOneThatClimbsOutIsRefused) {
    for (const std::string& folder :
         {outside() + "/elsewhere", root() + "/../outside", root() + "/missing/../../outside/new", std::string("/")}) {
        SCOPED_TRACE(folder);
        ExceptionHandler::instance().clear();
        RepositoryTree::setRoot(String(root().c_str()));
        EXPECT_EQ(check(folder), -1);
        EXPECT_EQ(joined(pushedSince(0)), "195080");
    }
}

// A folder whose name begins with the repository directory's (its sibling "acme2") lies outside
// it: a link to it, absolute or relative, is refused as the way out, the folder asked for
// itself too, and nothing is made there.
TEST_F(RepositoryTreeTest, ASiblingWhoseNameExtendsTheRepositoryDirectorysLiesOutside) {
    const std::string sibling = root() + "2";
    fs::create_directories(sibling + "/proj/BACKUP");
    const struct {
        const char* what;
        std::string target;
        std::string at;
    } cases[] = {
        {"absolute", sibling + "/proj", root() + "/absolute"},
        {"absolute by the real path", fs::canonical(sibling).string() + "/proj", root() + "/real"},
        {"relative", "../acme2/proj", root() + "/relative"},
    };
    for (const auto& c : cases) link(c.target, c.at);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExceptionHandler::instance().clear();
        TreeFolder folder;
        const RepositoryTree::Reach reached = RepositoryTree::reach(String((c.at + "/BACKUP").c_str()), folder);
        if (reached == RepositoryTree::Reach::kReached) ::close(folder.entry("map").make(0644).descriptor);
        EXPECT_EQ(reached, RepositoryTree::Reach::kRefused);
        ASSERT_EQ(joined(pushedSince(0)), "195080");
        EXPECT_NE(lastText().find("'" + c.at + "' "), std::string::npos) << lastText();
        EXPECT_EQ(check(c.at + "/BACKUP/hist"), -1);
    }
    ExceptionHandler::instance().clear();
    EXPECT_EQ(check(sibling + "/proj/BACKUP"), -1);
    EXPECT_EQ(joined(pushedSince(0)), "195080");
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(sibling), fs::recursive_directory_iterator()), 2)
        << "only proj and its BACKUP";
}

// A folder whose missing part climbs out is named up to the ".." that leaves the tree.
TEST_F(RepositoryTreeTest, AFolderThatClimbsOutThroughAMissingPartIsNamedUpToItsWayOut) {
    EXPECT_EQ(check(root() + "/missing/../../outside/new"), -1);
    ASSERT_EQ(joined(pushedSince(0)), "195080");
    EXPECT_NE(lastText().find("The folder '" + root() + "/missing/..' leads outside"), std::string::npos)
        << lastText();
}

// The entries of an accepted folder are taken on one look each; a link among them is still
// judged as any folder is.
TEST_F(RepositoryTreeTest, AnEntryOfAnAcceptedFolderThatIsALinkIsStillJudged) {
    ASSERT_EQ(check(root() + "/proj/BACKUP"), 0);
    fs::create_directories(root() + "/proj/BACKUP/plain");
    link(outside() + "/elsewhere", root() + "/proj/BACKUP/linked");
    EXPECT_EQ(check(root() + "/proj/BACKUP/plain"), 0);
    EXPECT_EQ(check(root() + "/proj/BACKUP/missing"), 0);
    EXPECT_EQ(joined(pushedSince(0)), "");
    EXPECT_EQ(check(root() + "/proj/BACKUP/linked"), -1);
    EXPECT_EQ(joined(pushedSince(0)), "195080");
    EXPECT_NE(lastText().find("'" + root() + "/proj/BACKUP/linked'"), std::string::npos) << lastText();
}

TEST_F(RepositoryTreeTest, AFolderIsJudgedOnceAndARefusalStands) {
    link(outside(), root() + "/moved");
    EXPECT_EQ(check(root() + "/moved"), -1);
    EXPECT_EQ(check(root() + "/moved"), -1);
    EXPECT_EQ(joined(pushedSince(0)), "195080");
}

// Judged again, a folder swapped for a link since is refused, and then stays refused.
TEST_F(RepositoryTreeTest, AFolderJudgedAgainIsJudgedAsItIsNow) {
    const std::string folder = root() + "/proj/BACKUP";
    ASSERT_EQ(check(folder), 0);
    fs::remove_all(folder);
    link(outside() + "/elsewhere", folder);
    EXPECT_EQ(check(folder), 0) << "the first judgement is kept";
    EXPECT_EQ(RepositoryTree::checkFolderAgain(String(folder.c_str())), -1);
    EXPECT_EQ(check(folder), -1);
    EXPECT_EQ(joined(pushedSince(0)), "195080");
}

// Makes count folders "<root>/objects/<prefix><i>" and has each accepted, in turn.
void acceptNewFolders(const std::string& root, const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string folder = root + "/objects/" + prefix + std::to_string(i);
        fs::create_directories(folder);
        ASSERT_EQ(RepositoryTree::checkFolder(String(folder.c_str())), 0) << folder;
    }
}

// What is kept does not grow with the folders judged: after 256 accepted folders more, the
// first is judged again as it is now, while a refusal still stands without a second message,
// one given when an accepted folder was judged again as well.
TEST_F(RepositoryTreeTest, OnlyTheFoldersAcceptedLastAreKept) {
    link(outside(), root() + "/moved");
    ASSERT_EQ(check(root() + "/moved"), -1);
    const std::string first = root() + "/objects/first";
    fs::create_directories(first);
    ASSERT_EQ(check(first), 0);
    // Accepted, then refused when judged again: the refusal stands once the folder has aged out
    // of the accepted ones, though a folder of the tree is back at its name by then.
    const std::string refusedAgain = root() + "/objects/again";
    fs::create_directories(refusedAgain);
    ASSERT_EQ(check(refusedAgain), 0);
    fs::remove_all(refusedAgain);
    link(outside() + "/elsewhere", refusedAgain);
    ASSERT_EQ(RepositoryTree::checkFolderAgain(String(refusedAgain.c_str())), -1);
    fs::remove(refusedAgain);
    fs::create_directories(refusedAgain);
    ASSERT_NO_FATAL_FAILURE(acceptNewFolders(root(), "o", 256));
    fs::remove_all(first);
    link(outside() + "/elsewhere", first);
    // The oldest of the 256 kept still stands on its verdict, swapped or not.
    const std::string oldestKept = root() + "/objects/o0";
    fs::remove_all(oldestKept);
    link(outside() + "/elsewhere", oldestKept);
    EXPECT_EQ(check(oldestKept), 0) << "256 accepted folders are kept, not 255";
    EXPECT_EQ(check(first), -1);
    EXPECT_EQ(check(root() + "/moved"), -1);
    EXPECT_EQ(check(refusedAgain), -1);
    EXPECT_EQ(check(root() + "/objects/o255"), 0);
    EXPECT_EQ(joined(pushedSince(0)), "195080 195080 195080");
    // A folder accepted again while it is kept takes no second place among the 256: it is still
    // kept once 255 others were accepted after it, a link that leads out at its name by then.
    const std::string acceptedTwice = root() + "/objects/twice";
    fs::create_directories(acceptedTwice);
    ASSERT_EQ(check(acceptedTwice), 0);
    ASSERT_EQ(RepositoryTree::checkFolderAgain(String(acceptedTwice.c_str())), 0);
    ASSERT_NO_FATAL_FAILURE(acceptNewFolders(root(), "p", 255));
    fs::remove_all(acceptedTwice);
    link(outside() + "/elsewhere", acceptedTwice);
    EXPECT_EQ(check(acceptedTwice), 0) << "a folder accepted twice was kept as two of the 256";
    EXPECT_EQ(joined(pushedSince(0)), "195080 195080 195080");
}

TEST_F(RepositoryTreeTest, AFolderThatCannotBeResolvedIsRefusedWithTheSystemError) {
    // A loop of links: realpath fails with ELOOP, not for a missing component.
    link(root() + "/loop-b", root() + "/loop-a");
    link(root() + "/loop-a", root() + "/loop-b");
    EXPECT_EQ(check(root() + "/loop-a/BACKUP"), -1);
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195085");
    EXPECT_EQ(ExceptionHandler::instance().at(0).number(), ELOOP);
    EXPECT_NE(lastText().find(root() + "/loop-a/BACKUP"), std::string::npos) << lastText();
}

// A folder whose look fails for another reason than a missing part is refused with the system
// error, not taken as missing, by either walk: a name longer than the system takes, and a
// folder the account may not search (as root, whom no mode stops, the look is made by nobody).
TEST_F(RepositoryTreeTest, AFolderThatCannotBeLookedAtIsRefusedNotMissing) {
    constexpr mode_t kNotSearched = 0600;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod((root() + "/proj").c_str(), kNotSearched), 0);
    const std::string root = this->root();
    const std::vector<std::pair<std::string, int>> cases = {
        {root + "/" + std::string(NAME_MAX + 1, 'n') + "/BACKUP", ENAMETOOLONG},
        {root + "/proj/BACKUP", EACCES},
    };
    const std::string told = testsupport::runUnprivileged([&] {
        std::string result;
        for (const bool kernels : {true, false}) {
            for (const auto& [folder, error] : cases) {
                RepositoryTree::setRoot(String(root.c_str()));
                if (!kernels) RepositoryTree::setBeneathCallMissingForTests();
                ExceptionHandler::instance().clear();
                TreeFolder reached;
                const RepositoryTree::Reach how = RepositoryTree::reach(String(folder.c_str()), reached);
                const ExceptionHandler& errors = ExceptionHandler::instance();
                const bool told = how == RepositoryTree::Reach::kRefused && joined(pushedSince(0)) == "SYSERR 195085" &&
                                  errors.at(0).number() == error && lastText().find(folder) != std::string::npos;
                if (!told) {
                    result += (kernels ? "kernel's walk, " : "tree's walk, ") + std::to_string(error) + ": " +
                              std::to_string(static_cast<int>(how)) + " " + joined(pushedSince(0)) + "; ";
                }
            }
        }
        return result;
    });
    ASSERT_EQ(::chmod((root + "/proj").c_str(), 0755), 0);
    EXPECT_EQ(told, "") << "not refused with the system error";
}

// A folder whose last part cannot be looked at is not taken as missing either: here the look
// at "new" in "proj" fails for want of a descriptor (EMFILE), every descriptor but one taken,
// in a child so that the limit lowered stays there.
TEST_F(RepositoryTreeTest, AFolderWhoseLastPartCannotBeLookedAtIsRefusedNotMissing) {
    // Descriptors enough for the test program, and the limit the child lowers to.
    constexpr rlim_t kLimit = 256;
    const std::string root = this->root();
    const std::string told = testsupport::runInChild([&] {
        if (RepositoryTree::openRoot() != 0) return std::string("not opened");
        const struct rlimit lowered = {kLimit, kLimit};
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return std::string("no limit");
        std::vector<int> taken;
        for (int descriptor; (descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(descriptor);
        if (errno != EMFILE || taken.empty()) return std::string("not all taken");
        ::close(taken.back());
        taken.pop_back();
        TreeFolder folder;
        const RepositoryTree::Reach how = RepositoryTree::reach(String((root + "/proj/new").c_str()), folder);
        for (const int descriptor : taken) ::close(descriptor);
        const ExceptionHandler& errors = ExceptionHandler::instance();
        return std::to_string(static_cast<int>(how)) + " " + joined(pushedSince(0)) + " " +
               std::to_string(errors.count() == 0 ? 0 : errors.at(0).number());
    });
    EXPECT_EQ(told, std::to_string(static_cast<int>(RepositoryTree::Reach::kRefused)) + " SYSERR 195085 " +
                        std::to_string(EMFILE));
}

TEST_F(RepositoryTreeTest, WithoutARepositoryDirectoryEveryFolderIsAccepted) {
    RepositoryTree::reset();
    EXPECT_EQ(check(outside() + "/elsewhere"), 0);
    EXPECT_EQ(check("/"), 0);
    EXPECT_EQ(RepositoryTree::syncWritten(), 0);
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// Without a repository directory a folder is reached by its path: one that is not there, or a
// file, is missing; one the system cannot resolve is refused with its reason, named as asked.
TEST_F(RepositoryTreeTest, WithoutARepositoryDirectoryAFolderIsReachedByItsPath) {
    RepositoryTree::reset();
    const std::string file = dir.write("outside/file", "x");
    link(outside() + "/loop-b", outside() + "/loop-a");
    link(outside() + "/loop-a", outside() + "/loop-b");
    TreeFolder folder;
    ASSERT_EQ(RepositoryTree::reach(String((outside() + "/elsewhere").c_str()), folder),
              RepositoryTree::Reach::kReached);
    EXPECT_FALSE(folder.reached());
    EXPECT_EQ(std::string(folder.path().chars()), outside() + "/elsewhere");
    for (const std::string& missing : {outside() + "/none", file, file + "/x"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(RepositoryTree::reach(String(missing.c_str()), folder), RepositoryTree::Reach::kMissing);
    }
    EXPECT_EQ(joined(pushedSince(0)), "");
    const std::string loop = outside() + "/loop-a/BACKUP";
    EXPECT_EQ(RepositoryTree::reach(String(loop.c_str()), folder), RepositoryTree::Reach::kRefused);
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195085");
    EXPECT_EQ(ExceptionHandler::instance().at(0).number(), ELOOP);
    EXPECT_EQ(lastText().rfind("The folder '" + loop + "' cannot be resolved", 0), 0u) << lastText();
}

TEST_F(RepositoryTreeTest, ALinkAtAFilesNameIsRefusedWithItsTarget) {
    const std::string target = dir.write("outside/victim", "kept\n");
    for (const std::string& linkTarget : {target, std::string("no/such/file")}) {
        SCOPED_TRACE(linkTarget);
        ExceptionHandler::instance().clear();
        const std::string at = root() + "/proj/working";
        link(linkTarget, at);
        EXPECT_EQ(RepositoryTree::refuseLink(PathName(at.c_str())), -1);
        ASSERT_EQ(joined(pushedSince(0)), "195081");
        EXPECT_NE(lastText().find("'" + at + "'"), std::string::npos) << lastText();
        EXPECT_NE(lastText().find("'" + linkTarget + "'"), std::string::npos) << lastText();
        EXPECT_TRUE(fs::is_symlink(at));
        fs::remove(at);
    }
    EXPECT_EQ(testsupport::TempDir::read(target), "kept\n");
}

TEST_F(RepositoryTreeTest, AFileOrNothingAtTheNameIsNoLink) {
    const std::string file = dir.write("acme/proj/working", "x");
    EXPECT_EQ(RepositoryTree::refuseLink(PathName(file.c_str())), 0);
    EXPECT_EQ(RepositoryTree::refuseLink(PathName((root() + "/proj/none").c_str())), 0);
    EXPECT_EQ(RepositoryTree::refuseLink(PathName((root() + "/proj").c_str())), 0);
    EXPECT_EQ(joined(pushedSince(0)), "");
}

TEST_F(RepositoryTreeTest, TheFileSystemsWrittenToAreSynced) {
    ASSERT_EQ(check(root() + "/proj/BACKUP"), 0);
    EXPECT_EQ(RepositoryTree::syncWritten(), 0);
    // Before any folder was judged too: the repository directory's own file system.
    RepositoryTree::setRoot(String(root().c_str()));
    EXPECT_EQ(RepositoryTree::syncWritten(), 0);
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// The descriptors the seam below was asked to put on disk; each fails with EIO.
std::vector<int>& syncsAsked() {
    static std::vector<int> asked;
    return asked;
}

int failingSync(int descriptor) {
    syncsAsked().push_back(descriptor);
    errno = EIO;
    return -1;
}

// A file system that cannot be synced does not keep the others from being synced, and each
// one that fails is named. Without a repository directory, folders on two file systems are
// reached: the test's own and /proc.
TEST_F(RepositoryTreeTest, EveryFileSystemIsSyncedThoughAnotherFailed) {
    RepositoryTree::reset();
    struct stat ours;
    struct stat other;
    ASSERT_EQ(::stat(root().c_str(), &ours), 0);
    ASSERT_EQ(::stat("/proc", &other), 0);
    ASSERT_NE(ours.st_dev, other.st_dev);
    for (const std::string& folder : {root(), std::string("/proc")}) {
        TreeFolder reached;
        ASSERT_EQ(RepositoryTree::reach(String(folder.c_str()), reached), RepositoryTree::Reach::kReached) << folder;
    }
    syncsAsked().clear();
    RepositoryTree::setFileSystemSyncForTests(&failingSync);
    EXPECT_EQ(RepositoryTree::syncWritten(), -1);
    EXPECT_EQ(syncsAsked().size(), 2u);
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195082 SYSERR 195082");
    std::string texts;
    for (int i = 0; i < ExceptionHandler::instance().count(); ++i) texts += str(ExceptionHandler::instance().at(i).text()) + "\n";
    for (const std::string& folder : {root(), std::string("/proc")}) {
        EXPECT_NE(texts.find("the file system of '" + folder + "'"), std::string::npos) << texts;
    }
    EXPECT_NE(texts.find(std::strerror(EIO)), std::string::npos) << texts;
}

TEST_F(RepositoryTreeTest, ARepositoryDirectoryThatCannotBeResolvedFailsTheChecksAndTheSync) {
    RepositoryTree::setRoot(String(dir.file("gone").c_str()));
    EXPECT_EQ(check(root()), -1);
    EXPECT_EQ(joined(pushedSince(0)), "SYSERR 195085");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(RepositoryTree::syncWritten(), -1);
    EXPECT_EQ(joined(pushedSince(0)), "SYSERR 195085");
}

// A repository directory that resolves but cannot be opened as one (a link to a file) is named
// as it was given, not by where it leads.
TEST_F(RepositoryTreeTest, ARepositoryDirectoryThatIsNoFolderIsNamedAsGiven) {
    const std::string given = dir.file("given");
    link(dir.write("plain", "no folder\n"), given);
    RepositoryTree::setRoot(String(given.c_str()));
    EXPECT_EQ(RepositoryTree::openRoot(), -1);
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195085");
    EXPECT_EQ(ExceptionHandler::instance().at(0).number(), ENOTDIR);
    EXPECT_EQ(lastText().rfind("The folder '" + given + "' cannot be resolved", 0), 0u) << lastText();
}

// A repository directory given through a link that may be searched but not read (its file
// system cannot be opened to be synced) is named as it was given too, not by its real path. As
// root (whom no mode stops) the look is made by nobody.
TEST_F(RepositoryTreeTest, ARepositoryDirectoryThatCannotBeReadIsNamedAsGiven) {
    const uid_t account = ::geteuid() == 0 ? testsupport::unprivilegedUser() : ::geteuid();
    const std::string given = dir.file("given");
    link(root(), given);
    constexpr mode_t kSearchedOnly = 0311;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(root().c_str(), kSearchedOnly), 0);
    const std::string told = testsupport::runInChild([&] {
        if (account != ::geteuid() && ::seteuid(account) != 0) return std::string("not unprivileged");
        RepositoryTree::setRoot(String(given.c_str()));
        const int opened = RepositoryTree::openRoot();
        ExceptionHandler& errors = ExceptionHandler::instance();
        const int error = errors.count() == 0 ? 0 : errors.at(0).number();
        return std::to_string(opened) + " " + joined(pushedSince(0)) + " " + std::to_string(error) + "\n" + lastText();
    });
    ASSERT_EQ(::chmod(root().c_str(), 0755), 0);
    EXPECT_EQ(told.substr(0, told.find('\n')), "-1 SYSERR 195085 " + std::to_string(EACCES));
    EXPECT_NE(told.find("\nThe folder '" + given + "' cannot be resolved"), std::string::npos) << told;
}

TEST_F(RepositoryTreeTest, ADirectoryIsSyncedAndAMissingOneIsReported) {
    EXPECT_EQ(RepositoryTree::syncDirectory(String(root().c_str())), 0);
    EXPECT_EQ(joined(pushedSince(0)), "");
    EXPECT_EQ(RepositoryTree::syncDirectory(String((root() + "/none").c_str())), -1);
    EXPECT_EQ(joined(pushedSince(0)), "SYSERR 195083");
    EXPECT_NE(lastText().find(root() + "/none"), std::string::npos) << lastText();
    // A directory that leads out by now is refused, and so is not synced.
    ExceptionHandler::instance().clear();
    link(outside() + "/elsewhere", root() + "/moved");
    EXPECT_EQ(RepositoryTree::syncDirectory(String((root() + "/moved").c_str())), -1);
    EXPECT_EQ(joined(pushedSince(0)), "195080");
}

// ---- the folders reached from the repository directory's descriptor ----

// The inode of the folder reached, to tell which folder it is.
ino_t inodeOf(const TreeFolder& folder) {
    struct stat status;
    return ::fstat(folder.descriptor(), &status) == 0 ? status.st_ino : 0;
}

ino_t inodeOf(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A link on the way that stays inside is followed, whether its target is relative, absolute by
// the repository directory's text or by its real path, or climbs out and back in.
TEST_F(RepositoryTreeTest, AFolderIsReachedThroughTheLinksThatStayInside) {
    const struct {
        const char* what;
        std::string target;
        std::string at;
    } cases[] = {
        {"relative", "proj", root() + "/relative"},
        {"absolute", root() + "/proj", root() + "/absolute"},
        {"absolute by the real path", fs::canonical(root()).string() + "/proj", root() + "/real"},
        {"climbing out and back in", "../acme/proj", root() + "/back"},
        {"to a link", "absolute", root() + "/chained"},
    };
    for (const auto& c : cases) link(c.target, c.at);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TreeFolder folder;
        ASSERT_EQ(RepositoryTree::reach(String((c.at + "/BACKUP").c_str()), folder), RepositoryTree::Reach::kReached);
        EXPECT_TRUE(folder.reached());
        EXPECT_EQ(inodeOf(folder), inodeOf(root() + "/proj/BACKUP"));
        EXPECT_EQ(std::string(folder.path().chars()), c.at + "/BACKUP");
    }
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// A folder whose way ends at the repository directory itself, by a walk (an absolute link to it,
// a climb out and back in): the folder reached is a descriptor of its own, and the repository
// directory's stays open when that folder goes.
TEST_F(RepositoryTreeTest, AFolderReachedAsTheRepositoryDirectoryItselfLeavesItsDescriptorOpen) {
    link(root(), root() + "/top");
    for (const std::string& asked : {root() + "/top", root() + "/../acme", root() + "/top/proj/.."}) {
        SCOPED_TRACE(asked);
        for (int time = 0; time < 2; ++time) {
            TreeFolder folder;
            ASSERT_EQ(RepositoryTree::reach(String(asked.c_str()), folder), RepositoryTree::Reach::kReached);
            EXPECT_EQ(inodeOf(folder), inodeOf(root()));
        }
        TreeFolder below;
        ASSERT_EQ(RepositoryTree::reach(String((root() + "/proj").c_str()), below), RepositoryTree::Reach::kReached);
        EXPECT_EQ(inodeOf(below), inodeOf(root() + "/proj"));
    }
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// The descriptors of this process.
long openDescriptors() {
    long count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) count += entry.is_symlink() ? 1 : 0;
    return count;
}

// The same folders reached by the kernel's walk beneath the repository directory and, on a
// kernel without it, by the tree's own walk, folder by folder: each reached where its way leads
// (through relative and absolute links, "..", a link outside the tree that leads into it), each
// missing one missing with its reason, each way out refused and named; no descriptor left open.
TEST_F(RepositoryTreeTest, TheTreesOwnWalkReachesWhatTheKernelsWalkReaches) {
    dir.write("acme/file", "x");
    link("proj", root() + "/relative");
    link(root() + "/proj", root() + "/absolute");
    link("../acme/proj", root() + "/back");
    link("relative/BACKUP", root() + "/chained");
    link(root(), dir.file("alias"));
    link(dir.file("alias") + "/proj", root() + "/via");
    link(root() + "/proj", root() + "/proj/BACKUP/up");
    link(outside() + "/elsewhere", root() + "/out");
    link("../outside/elsewhere", root() + "/relative-out");
    // A loop of links outside, which cannot be resolved, named by an absolute link inside.
    link(outside() + "/loop-b", outside() + "/loop-a");
    link(outside() + "/loop-a", outside() + "/loop-b");
    link(outside() + "/loop-a", root() + "/loop-out");
    link("..", root() + "/up");
    const std::string backup = root() + "/proj/BACKUP";
    enum Outcome { kAt, kMissingFor, kOut, kFailedWith };
    // A name longer than any the system takes.
    const std::string tooLong(NAME_MAX + 1, 'x');
    const struct {
        std::string asked;
        Outcome outcome;
        std::string at;  // kAt: the folder reached; kOut: the folder named as the way out
        int error;       // kMissingFor: errno; kFailedWith: the system error said
    } cases[] = {
        {backup, kAt, backup, 0},
        {root() + "/relative/BACKUP", kAt, backup, 0},
        {root() + "/absolute/BACKUP", kAt, backup, 0},
        {root() + "/back/BACKUP", kAt, backup, 0},
        {root() + "/chained", kAt, backup, 0},
        {root() + "/proj/BACKUP/../BACKUP", kAt, backup, 0},
        {root() + "/relative/../proj", kAt, root() + "/proj", 0},
        {root() + "/absolute/../absolute/BACKUP", kAt, backup, 0},
        {dir.file("alias") + "/proj/BACKUP", kAt, backup, 0},
        {root() + "/via/BACKUP", kAt, backup, 0},
        {backup + "/up/BACKUP", kAt, backup, 0},
        {backup + "/new", kMissingFor, "", ENOENT},
        {root() + "/relative/new/deeper", kMissingFor, "", ENOENT},
        {root() + "/absolute/new", kMissingFor, "", ENOENT},
        {dir.file("alias") + "/new", kMissingFor, "", ENOENT},
        {root() + "/file/x", kMissingFor, "", ENOTDIR},
        {root() + "/../acme/new", kMissingFor, "", ENOENT},
        {root() + "/out/BACKUP", kOut, root() + "/out", 0},
        {root() + "/relative-out/BACKUP", kOut, root() + "/relative-out", 0},
        {root() + "/absolute/../../outside", kOut, root() + "/absolute/../..", 0},
        {root() + "/missing/..", kOut, root() + "/missing/..", 0},
        {root() + "/loop-out/BACKUP", kOut, root() + "/loop-out/BACKUP", 0},
        {root() + "/up/outside/elsewhere", kOut, root() + "/up", 0},
        {root() + "//proj/./BACKUP/", kAt, backup, 0},
        {root() + "/proj/" + tooLong + "/BACKUP", kFailedWith, "", ENAMETOOLONG},
    };
    for (const bool kernels : {true, false}) {
        RepositoryTree::setRoot(String(root().c_str()));
        if (!kernels) RepositoryTree::setBeneathCallMissingForTests();
        ASSERT_EQ(RepositoryTree::openRoot(), 0);
        const long descriptors = openDescriptors();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kernels ? "the kernel's walk: " : "the tree's walk: ") + c.asked);
            ExceptionHandler::instance().clear();
            TreeFolder folder;
            errno = 0;
            const RepositoryTree::Reach reached = RepositoryTree::reach(String(c.asked.c_str()), folder);
            const int error = errno;
            switch (c.outcome) {
                case kAt:
                    ASSERT_EQ(reached, RepositoryTree::Reach::kReached);
                    EXPECT_EQ(inodeOf(folder), inodeOf(c.at));
                    EXPECT_EQ(std::string(folder.path().chars()), c.asked);
                    EXPECT_EQ(joined(pushedSince(0)), "");
                    break;
                case kMissingFor:
                    EXPECT_EQ(reached, RepositoryTree::Reach::kMissing);
                    EXPECT_EQ(error, c.error);
                    EXPECT_EQ(joined(pushedSince(0)), "");
                    break;
                case kOut:
                    EXPECT_EQ(reached, RepositoryTree::Reach::kRefused);
                    EXPECT_EQ(joined(pushedSince(0)), "195080");
                    EXPECT_EQ(lastText().rfind("The folder '" + c.at + "' leads outside the repository directory '" +
                                                   root() + "'",
                                               0),
                              0u)
                        << lastText();
                    break;
                case kFailedWith:
                    EXPECT_EQ(reached, RepositoryTree::Reach::kRefused);
                    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195085");
                    EXPECT_EQ(ExceptionHandler::instance().at(0).number(), c.error);
                    break;
            }
        }
        EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor was left open";
    }
}

// A chain of links is followed as far as the system follows one (40 links), and no further: the
// link after fails as the system's own walk fails (ELOOP).
TEST_F(RepositoryTreeTest, AChainOfLinksIsFollowedAsFarAsTheSystemFollowsOne) {
    constexpr int kMostFollowed = 40;
    const auto chain = [this](int at) { return root() + "/chain" + std::to_string(at); };
    // The last link of the chain is absolute, which the kernel's walk beneath the root does not
    // take: the chain is walked link by link.
    link(root() + "/proj", chain(0));
    for (int at = 1; at <= kMostFollowed; ++at) link("chain" + std::to_string(at - 1), chain(at));
    TreeFolder folder;
    ASSERT_EQ(RepositoryTree::reach(String((chain(kMostFollowed - 1) + "/BACKUP").c_str()), folder),
              RepositoryTree::Reach::kReached);
    EXPECT_EQ(inodeOf(folder), inodeOf(root() + "/proj/BACKUP"));
    EXPECT_EQ(joined(pushedSince(0)), "");
    EXPECT_EQ(RepositoryTree::reach(String((chain(kMostFollowed) + "/BACKUP").c_str()), folder),
              RepositoryTree::Reach::kRefused);
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195085");
    EXPECT_EQ(ExceptionHandler::instance().at(0).number(), ELOOP);
}

// A folder not there yet is missing, also behind a link that stays inside, and so is a file where
// the folder would be; one behind a link that leads nowhere, or that link itself, is refused, as
// the run would make it where the link leads.
TEST_F(RepositoryTreeTest, AFolderNotThereIsMissingAndOneBehindALinkToNowhereIsRefused) {
    dir.write("acme/file", "x");
    link("nowhere", root() + "/dangling");
    link("../acme/proj", root() + "/back");
    TreeFolder folder;
    for (const std::string& missing : {root() + "/proj/BACKUP/new", root() + "/new/deeper", root() + "/back/new",
                                       root() + "/file/x", root() + "/file"}) {
        SCOPED_TRACE(missing);
        errno = 0;
        EXPECT_EQ(RepositoryTree::reach(String(missing.c_str()), folder), RepositoryTree::Reach::kMissing);
        EXPECT_EQ(errno, missing.rfind(root() + "/file", 0) == 0 ? ENOTDIR : ENOENT);
    }
    EXPECT_EQ(joined(pushedSince(0)), "");
    for (const std::string& behind : {root() + "/dangling/x", root() + "/dangling"}) {
        SCOPED_TRACE(behind);
        ExceptionHandler::instance().clear();
        EXPECT_EQ(RepositoryTree::reach(String(behind.c_str()), folder), RepositoryTree::Reach::kRefused);
        EXPECT_EQ(joined(pushedSince(0)), "195080");
        EXPECT_NE(lastText().find("'" + root() + "/dangling'"), std::string::npos) << lastText();
    }
}

// A reset closes what the tree opened: the repository directory's descriptor and the one on
// each file system written to.
TEST_F(RepositoryTreeTest, AResetClosesEveryDescriptorTheTreeOpened) {
    RepositoryTree::reset();
    const long before = openDescriptors();
    RepositoryTree::setRoot(String(root().c_str()));
    ASSERT_EQ(check(root() + "/proj/BACKUP"), 0);
    EXPECT_GE(openDescriptors(), before + 2);
    RepositoryTree::reset();
    EXPECT_EQ(openDescriptors(), before);
}

// The repository directory opened at the start is the one written in: its path swapped for a
// link to elsewhere later changes nothing.
TEST_F(RepositoryTreeTest, TheRepositoryDirectoryIsTheOneOpenedAtTheStart) {
    ASSERT_EQ(RepositoryTree::openRoot(), 0);
    fs::rename(root(), dir.file("acme.moved"));
    link(outside(), root());
    TreeFolder folder;
    ASSERT_EQ(RepositoryTree::reach(String((root() + "/proj").c_str()), folder), RepositoryTree::Reach::kReached);
    EXPECT_EQ(inodeOf(folder), inodeOf(dir.file("acme.moved/proj")));
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// What the seam below swaps: a folder moved aside inside the tree, a link to the outside put
// in its place, just before the first change through a door.
testsupport::FolderSwap& folderSwap() {
    static testsupport::FolderSwap swap;
    return swap;
}

void swapTheFolderOnce(const TreeDoor&) { folderSwap().once(); }

// The folder swapped for a link between its reach and the writes in it: they land in the folder
// reached, nothing outside; the next reach of the folder refuses it.
TEST_F(RepositoryTreeTest, AFolderSwappedForALinkAfterItsReachTakesNoWriteOutside) {
    const std::string history = root() + "/proj/BACKUP";
    folderSwap() = testsupport::FolderSwap{history, outside() + "/elsewhere"};
    TreeFolder folder;
    ASSERT_EQ(RepositoryTree::reach(String(history.c_str()), folder), RepositoryTree::Reach::kReached);
    TreeDoor::setBeforeChange(&swapTheFolderOnce);
    const TreeDoor made = folder.entry("hist");
    EXPECT_EQ(made.makeDirectory(), 0);
    TreeFolder inside;
    ASSERT_EQ(made.enter(inside), 0);
    const TreeDoor::Made file = inside.entry("map").make(0644);
    TreeDoor::setBeforeChange(nullptr);
    ASSERT_GE(file.descriptor, 0);
    ::close(file.descriptor);
    EXPECT_TRUE(folderSwap().done);
    EXPECT_TRUE(fs::exists(history + ".swapped/hist/map"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outside() + "/elsewhere"), fs::directory_iterator()), 1)
        << "only its own BACKUP";
    EXPECT_FALSE(fs::exists(outside() + "/elsewhere/hist"));
    EXPECT_EQ(joined(pushedSince(0)), "");
    EXPECT_EQ(RepositoryTree::reach(String(history.c_str()), folder), RepositoryTree::Reach::kRefused);
    EXPECT_EQ(joined(pushedSince(0)), "195080");
    EXPECT_NE(lastText().find("'" + history + "'"), std::string::npos) << lastText();
}

// A file made through a door of the tree, with or without a repository directory: a link at its
// name is refused with its target and stays.
TEST_F(RepositoryTreeTest, AFileMadeInTheTreeRefusesALinkAtItsName) {
    const std::string target = dir.write("outside/victim", "kept\n");
    const std::string at = root() + "/proj/waiting";
    link(target, at);
    for (const bool rooted : {true, false}) {
        SCOPED_TRACE(rooted ? "a repository directory" : "none");
        ExceptionHandler::instance().clear();
        if (!rooted) RepositoryTree::reset();
        TreeFolder folder;
        ASSERT_EQ(RepositoryTree::reach(String((root() + "/proj").c_str()), folder), RepositoryTree::Reach::kReached);
        EXPECT_EQ(folder.reached(), rooted);
        const TreeDoor::Made made = folder.entry("waiting").make(0600);
        EXPECT_EQ(made.failure, TreeDoor::Made::kRefused);
        ASSERT_EQ(joined(pushedSince(0)), "195081");
        // The whole text, the link's name first and then its target.
        Message expected(ERROR, 195081);
        expected << String(at.c_str()) << String(target.c_str());
        EXPECT_EQ(lastText(), str(expected.text()));
        EXPECT_TRUE(fs::is_symlink(at));
    }
    EXPECT_EQ(testsupport::TempDir::read(target), "kept\n");
}

// The numbers of the descriptors this process holds open (not the one that lists them).
std::vector<int> descriptorNumbers() {
    std::vector<int> listed;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        listed.push_back(std::stoi(entry.path().filename().string()));
    }
    std::vector<int> open;
    for (const int descriptor : listed) {
        if (::fcntl(descriptor, F_GETFD) != -1) open.push_back(descriptor);
    }
    return open;
}

// Every descriptor the tree holds or hands out is the run's own alone: a program the run starts
// (a database tool) inherits none, whichever walk reached the folder, and by path.
TEST_F(RepositoryTreeTest, NoDescriptorOfTheTreeIsKeptByAProgramStarted) {
    link(root(), root() + "/top");
    link(root() + "/proj", root() + "/absolute");
    const std::vector<int> before = descriptorNumbers();
    const auto expectAllClosedOnExec = [&before] {
        for (const int descriptor : descriptorNumbers()) {
            const int flags = ::fcntl(descriptor, F_GETFD);
            if (flags == -1 || std::find(before.begin(), before.end(), descriptor) != before.end()) continue;
            EXPECT_NE(flags & FD_CLOEXEC, 0) << "descriptor " << descriptor << " is kept by a program started";
        }
    };
    for (const bool kernels : {true, false}) {
        SCOPED_TRACE(kernels ? "the kernel's walk" : "the tree's walk");
        RepositoryTree::setRoot(String(root().c_str()));
        if (!kernels) RepositoryTree::setBeneathCallMissingForTests();
        std::vector<TreeFolder> held;
        for (const std::string& asked : {root() + "/proj/BACKUP", root() + "/absolute/BACKUP", root() + "/top"}) {
            SCOPED_TRACE(asked);
            TreeFolder folder;
            ASSERT_EQ(RepositoryTree::reach(String(asked.c_str()), folder), RepositoryTree::Reach::kReached);
            held.push_back(folder);
        }
        expectAllClosedOnExec();
    }
    RepositoryTree::reset();
    TreeFolder byPath;
    ASSERT_EQ(RepositoryTree::reach(String((root() + "/proj").c_str()), byPath), RepositoryTree::Reach::kReached);
    expectAllClosedOnExec();
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// The outcomes of the reaches a child acting as nobody makes below, as its exit status.
enum SearchOnlyOutcome { kAllReached, kNotOpened, kNotReachedBelow, kNotReachedSearchOnly, kNotReachedAsTheRoot,
                         kNotReachedByPath, kOpenedUnread, kTestsFoldersUnreachable };

// A folder that the run's account may search but not read is reached all the same, as a path
// through it needs no read permission, by both walks and by path (on a file system noted
// already: the sync needs a folder there that may be read); so is the repository
// directory itself at the end of a walk, once it may only be searched. A repository directory
// that may not be read from the start is not opened.
TEST_F(RepositoryTreeTest, AFolderThatMayBeSearchedButNotReadIsReached) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as nobody";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
    link(root(), root() + "/top");
    // The account owns the repository directory, so that it may take its read permission away.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
        ASSERT_EQ(::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    ASSERT_EQ(::lchown(root().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    constexpr mode_t kSearchOnly = 0111;
    constexpr mode_t kOpen = 0755;
    ASSERT_EQ(::chmod((root() + "/proj").c_str(), kSearchOnly), 0);
    const std::string root = this->root();
    const auto reached = [](const std::string& folder) {
        TreeFolder reachedFolder;
        return RepositoryTree::reach(String(folder.c_str()), reachedFolder) == RepositoryTree::Reach::kReached;
    };
    const std::string status = testsupport::runUnprivileged([&] {
        if (::faccessat(AT_FDCWD, root.c_str(), X_OK, AT_EACCESS) != 0) return std::to_string(kTestsFoldersUnreachable);
        // A repository directory that may not be read is not opened: its file system could not
        // be synced.
        RepositoryTree::setRoot(String(root.c_str()));
        if (::chmod(root.c_str(), kSearchOnly) != 0 || RepositoryTree::openRoot() == 0) return std::to_string(kOpenedUnread);
        if (::chmod(root.c_str(), kOpen) != 0) return std::to_string(kNotOpened);
        for (const bool kernels : {true, false}) {
            RepositoryTree::setRoot(String(root.c_str()));
            if (!kernels) RepositoryTree::setBeneathCallMissingForTests();
            if (RepositoryTree::openRoot() != 0 || ::chmod(root.c_str(), kSearchOnly) != 0) return std::to_string(kNotOpened);
            if (!reached(root + "/proj/BACKUP")) return std::to_string(kNotReachedBelow);
            if (!reached(root + "/proj")) return std::to_string(kNotReachedSearchOnly);
            if (!reached(root + "/top")) return std::to_string(kNotReachedAsTheRoot);
            if (::chmod(root.c_str(), kOpen) != 0) return std::to_string(kNotOpened);
        }
        // By path, once its file system is noted through a folder that may be read.
        RepositoryTree::reset();
        return std::to_string(reached(root + "/proj/BACKUP") && reached(root + "/proj") ? kAllReached : kNotReachedByPath);
    });
    if (status == std::to_string(kTestsFoldersUnreachable)) GTEST_SKIP() << "nobody cannot reach the test's folders";
    EXPECT_EQ(status, std::to_string(kAllReached));
    ASSERT_EQ(::chmod((root + "/proj").c_str(), kOpen), 0);
}

// A run started with its standard input closed opens the repository directory on descriptor 0,
// or a folder it reaches there: a descriptor as any other, kept or closed as its use asks, by
// both walks and by path. (errno is set to ENOENT before each call: a descriptor 0 taken for a
// failure would be judged by it.)
TEST_F(RepositoryTreeTest, DescriptorZeroIsADescriptorAsAnyOther) {
    link(root(), root() + "/top");
    link(root() + "/proj", root() + "/absolute");
    const std::string backup = root() + "/proj/BACKUP";
    {
        RepositoryTree::reset();
        const testsupport::StandardInputClosed closed;
        RepositoryTree::setRoot(String(root().c_str()));
        errno = ENOENT;
        ASSERT_EQ(RepositoryTree::openRoot(), 0);
        EXPECT_TRUE(testsupport::StandardInputClosed::zeroOpen());
        const long descriptors = openDescriptors();
        EXPECT_EQ(RepositoryTree::openRoot(), 0);
        EXPECT_EQ(check(backup), 0);
        EXPECT_EQ(openDescriptors(), descriptors) << "the repository directory was opened again";
        RepositoryTree::reset();
        EXPECT_FALSE(testsupport::StandardInputClosed::zeroOpen()) << "the reset left the repository directory open";
    }
    const struct {
        std::string asked;
        RepositoryTree::Reach reach;
        std::string at;  // kReached: the folder reached
    } cases[] = {
        {backup, RepositoryTree::Reach::kReached, backup},
        {root() + "/absolute/BACKUP", RepositoryTree::Reach::kReached, backup},
        {root() + "/top", RepositoryTree::Reach::kReached, root()},
        {backup + "/new", RepositoryTree::Reach::kMissing, ""},
    };
    for (const bool kernels : {true, false}) {
        RepositoryTree::setRoot(String(root().c_str()));
        if (!kernels) RepositoryTree::setBeneathCallMissingForTests();
        ASSERT_EQ(RepositoryTree::openRoot(), 0);
        const testsupport::StandardInputClosed closed;
        const long descriptors = openDescriptors();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kernels ? "the kernel's walk: " : "the tree's walk: ") + c.asked);
            TreeFolder folder;
            errno = ENOENT;
            ASSERT_EQ(RepositoryTree::reach(String(c.asked.c_str()), folder), c.reach);
            if (c.reach == RepositoryTree::Reach::kReached) {
                EXPECT_EQ(inodeOf(folder), inodeOf(c.at));
            }
        }
        EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor was left open";
        EXPECT_FALSE(testsupport::StandardInputClosed::zeroOpen());
    }
    RepositoryTree::reset();
    const testsupport::StandardInputClosed closed;
    TreeFolder byPath;
    errno = ENOENT;
    EXPECT_EQ(RepositoryTree::reach(String(backup.c_str()), byPath), RepositoryTree::Reach::kReached);
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// The repository directory and its folders given relative to the current directory, as a run
// is given them: reached, missing and refused as their absolute texts are, by both walks.
TEST_F(RepositoryTreeTest, TextsRelativeToTheCurrentDirectoryAreJudgedAsTheirAbsoluteOnes) {
    const handlertest::CurrentDirectory current(dir.path());
    ASSERT_TRUE(current.entered());
    const std::string backup = root() + "/proj/BACKUP";
    link(root() + "/loop-b", root() + "/loop-a");
    link(root() + "/loop-a", root() + "/loop-b");
    for (const bool kernels : {true, false}) {
        SCOPED_TRACE(kernels ? "the kernel's walk" : "the tree's walk");
        RepositoryTree::setRoot(String("acme"));
        if (!kernels) RepositoryTree::setBeneathCallMissingForTests();
        for (const std::string& asked : {std::string("acme/proj/BACKUP"), std::string("./acme//proj/BACKUP")}) {
            SCOPED_TRACE(asked);
            TreeFolder folder;
            ASSERT_EQ(RepositoryTree::reach(String(asked.c_str()), folder), RepositoryTree::Reach::kReached);
            EXPECT_EQ(inodeOf(folder), inodeOf(backup));
            EXPECT_EQ(std::string(folder.path().chars()), asked);
        }
        TreeFolder folder;
        EXPECT_EQ(RepositoryTree::reach(String("acme/proj/new"), folder), RepositoryTree::Reach::kMissing);
        EXPECT_EQ(RepositoryTree::reach(String(backup.c_str()), folder), RepositoryTree::Reach::kReached);
        EXPECT_EQ(joined(pushedSince(0)), "");
        EXPECT_EQ(RepositoryTree::reach(String("acme/../outside/elsewhere"), folder), RepositoryTree::Reach::kRefused);
        EXPECT_EQ(joined(pushedSince(0)), "195080");
        ExceptionHandler::instance().clear();
        // Given by its absolute text, a folder of the tree given relative is still the tree's: a
        // loop of links on its way is a loop, not a way out.
        EXPECT_EQ(RepositoryTree::reach(String((root() + "/loop-a/BACKUP").c_str()), folder),
                  RepositoryTree::Reach::kRefused);
        ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195085");
        EXPECT_EQ(ExceptionHandler::instance().at(0).number(), ELOOP);
        ExceptionHandler::instance().clear();
    }
    // The repository directory given by its absolute text, the folders relative: the same.
    RepositoryTree::setRoot(String(root().c_str()));
    TreeFolder folder;
    ASSERT_EQ(RepositoryTree::reach(String("acme/proj/BACKUP"), folder), RepositoryTree::Reach::kReached);
    EXPECT_EQ(inodeOf(folder), inodeOf(backup));
    EXPECT_EQ(RepositoryTree::reach(String("acme/loop-a/BACKUP"), folder), RepositoryTree::Reach::kRefused);
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195085");
    EXPECT_EQ(ExceptionHandler::instance().at(0).number(), ELOOP);
}

// A tree of the run's own account: what the run makes stays its own, whoever owns the file it
// replaces or the folder it is made in; in a tree of another account's, it gets theirs.
TEST_F(RepositoryTreeTest, WhatIsMadeInATreeOfTheRunsOwnAccountStaysItsOwn) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file of the tree to another account";
    constexpr uid_t kOther = 12346;
    const std::string kept = dir.write("acme/proj/kept", "6.1 bytes\n");
    ASSERT_EQ(::chown(kept.c_str(), kOther, kOther), 0);
    ASSERT_EQ(::chown((root() + "/proj/BACKUP").c_str(), kOther, kOther), 0);
    TreeFolder proj;
    ASSERT_EQ(RepositoryTree::reach(String((root() + "/proj").c_str()), proj), RepositoryTree::Reach::kReached);
    const TreeDoor::Made made = proj.entry("kept.tmp").make(0644, TreeDoor::Replacing::kLeftover, String("kept"));
    ASSERT_GE(made.descriptor, 0);
    ::close(made.descriptor);
    TreeFolder backup;
    ASSERT_EQ(proj.entry("BACKUP").enter(backup), 0);
    EXPECT_EQ(backup.entry("hist").makeDirectory(), 0);
    for (const std::string& entry : {root() + "/proj/kept.tmp", root() + "/proj/BACKUP/hist"}) {
        struct stat status;
        ASSERT_EQ(::lstat(entry.c_str(), &status), 0) << entry;
        EXPECT_EQ(status.st_uid, ::geteuid()) << entry;
        EXPECT_EQ(status.st_gid, ::getegid()) << entry;
    }
    constexpr uid_t kTreeOwner = 12345;
    ASSERT_EQ(::chown(root().c_str(), kTreeOwner, kTreeOwner), 0);
    ASSERT_EQ(::chown((root() + "/proj").c_str(), kTreeOwner, kTreeOwner), 0);
    RepositoryTree::setRoot(String(root().c_str()));
    ASSERT_EQ(RepositoryTree::reach(String((root() + "/proj").c_str()), proj), RepositoryTree::Reach::kReached);
    const TreeDoor::Made given = proj.entry("new").make(0644);
    ASSERT_GE(given.descriptor, 0);
    ::close(given.descriptor);
    struct stat status;
    ASSERT_EQ(::lstat((root() + "/proj/new").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kTreeOwner);
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// An account that cannot give the tree's owner is named in the warning as the account the run
// acts as, whose owner the system refused: here nobody, for a process whose real account is
// root. The warning is printed, not pushed.
TEST_F(RepositoryTreeTest, TheOwnerNotGivenIsToldOfTheAccountTheRunActsAs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as nobody for another real account";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
    // An id that no account has, as a tree restored from elsewhere may carry.
    constexpr uid_t kTreeOwner = 12345;
    // Its group another id, so that the owner named is told from the group.
    constexpr gid_t kTreeGroup = 12346;
    constexpr mode_t kEveryoneWrites = 0777;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    for (const std::string& folder : {root(), root() + "/proj"}) {
        ASSERT_EQ(::chown(folder.c_str(), kTreeOwner, kTreeGroup), 0);
        ASSERT_EQ(::chmod(folder.c_str(), kEveryoneWrites), 0);
    }
    const std::string root = this->root();
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // The repository directory is named as it was given: by its path, or through a link.
    const std::string linked = dir.file("given");
    link(root, linked);
    for (const std::string& given : {root, linked}) {
        SCOPED_TRACE(given);
        const std::string told = testsupport::runInChild([&] {
            std::ostringstream printed;
            std::clog.rdbuf(printed.rdbuf());
            if (::setegid(gid) != 0 || ::seteuid(uid) != 0) return std::string("not nobody");
            RepositoryTree::setRoot(String(given.c_str()));
            TreeFolder proj;
            const std::string failed = makeNewInProject(given, proj);
            if (!failed.empty()) return failed;
            return printed.str() + "pushed: " + joined(pushedSince(0));
        });
        Message warning(WARNING, 195147);
        warning << String(given.c_str()) << String(nobody->pw_name) << String("uid 12345");
        EXPECT_EQ(told, std::string("WARNING [195147]: ") + warning.text().chars() + "\npushed: ");
    }
}

// The tree's owner is told apart from the account the run acts as, not from its real account:
// a run acting as root whose real account owns the tree gives the file and the folder it makes
// the tree's owner and group.
TEST_F(RepositoryTreeTest, WhatIsMadeGetsTheTreesOwnerWhenOnlyTheRealAccountIsTheOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as root for another real account";
    // An id that no account has, as a tree restored from elsewhere may carry.
    constexpr uid_t kTreeOwner = 12345;
    for (const std::string& folder : {root(), root() + "/proj"}) {
        ASSERT_EQ(::chown(folder.c_str(), kTreeOwner, kTreeOwner), 0);
    }
    const std::string root = this->root();
    const std::string told = testsupport::runInChild([&] {
        if (::setresuid(kTreeOwner, 0, 0) != 0) return std::string("not apart");
        RepositoryTree::setRoot(String(root.c_str()));
        TreeFolder proj;
        const std::string failed = makeNewInProject(root, proj);
        if (!failed.empty()) return failed;
        if (proj.entry("sub").makeDirectory() != 0) return std::string("no folder made");
        std::string owners;
        for (const char* entry : {"new", "sub"}) {
            struct stat status;
            if (::lstat((root + "/proj/" + entry).c_str(), &status) != 0) return std::string("gone");
            owners += std::string(entry) + " " + std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) + ", ";
        }
        return owners + "pushed: " + joined(pushedSince(0));
    });
    EXPECT_EQ(told, "new 12345:12345, sub 12345:12345, pushed: ");
}

// An account is named by its login name, or by its number when the system knows no name for it.
TEST_F(RepositoryTreeTest, AnAccountIsNamedByItsLoginNameOrItsNumber) {
    const passwd* self = ::getpwuid(::geteuid());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(RepositoryTree::accountName(::geteuid()), self->pw_name);
    // An id that no account has, as a tree restored from elsewhere may carry.
    constexpr uid_t kNoAccount = 12345;
    if (::getpwuid(kNoAccount) != nullptr) GTEST_SKIP() << "the system has an account " << kNoAccount;
    EXPECT_EQ(RepositoryTree::accountName(kNoAccount), "uid 12345");
}

}  // namespace

}  // namespace repository_tree_test
