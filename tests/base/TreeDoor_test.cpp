// Tests of the door through which the entries of a guarded tree are changed: a file made anew
// whatever file lay at its name (never written through another name of a file elsewhere), a
// symbolic link there refused by the guard and left in place (outside a guarded tree replaced,
// unless the file may replace no link), every change made in the folder reached whatever its
// path leads to by then, and the messages of the changes that fail; the owners given, and told
// to the guard where they cannot be; descriptors closed on exec, 0 served as any other, and a
// folder that may be searched but not read entered.
#include "base/TreeDoor.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/StandardInputClosed.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace tree_door_test {

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// A guard that records the links it was asked to refuse, as "link -> target".
class RecordingGuard : public TreeGuard {
public:
    void refuseLink(const TreeDoor& door) const override {
        refused.push_back(std::string(door.path().fullName()) + " -> " + door.linkText().chars());
    }
    mutable std::vector<std::string> refused;
};

std::vector<std::string> pushed() {
    std::vector<std::string> numbers;
    const ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) {
        const Message& message = errors.at(i);
        numbers.push_back(message.severity() == SYSERR ? "SYSERR" : std::to_string(message.number()));
    }
    return numbers;
}

std::set<std::string> names(const std::string& folder) {
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.insert(entry.path().filename().string());
    return entries;
}

class TreeDoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExceptionHandler::instance().clear();
        // The catalogue read before any message is looked at.
        Message load(ERROR, 11027);
        fs::create_directories(dir.file("tree"));
        outside = dir.write("outside", "precious\n");
    }
    void TearDown() override {
        TreeDoor::setBeforeChange(nullptr);
        TreeDoor::setBeforeOwnerGiven(nullptr);
        ExceptionHandler::instance().clear();
    }

    // The folder "tree", reached by a descriptor or taken by its path.
    TreeFolder tree(bool reached, const TreeGuard* guard = nullptr) const {
        const String path(dir.file("tree").c_str());
        if (!reached) return TreeFolder::byPath(path, guard);
        return TreeFolder::adopt(::open(path.chars(), O_PATH | O_DIRECTORY | O_CLOEXEC), path, guard);
    }
    std::string inTree(const std::string& name) const { return dir.file("tree/" + name); }

    // Makes a file at door and writes text into it: the failure, and errno in error.
    static TreeDoor::Made::Failure make(const TreeDoor& door, const std::string& text, int& error,
                                        TreeDoor::Replacing replacing = TreeDoor::Replacing::kLeftover) {
        const TreeDoor::Made made = door.make(0644, replacing);
        error = errno;
        if (made.descriptor >= 0) {
            EXPECT_EQ(::write(made.descriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            EXPECT_EQ(made.folder, door.folder().descriptor());
            EXPECT_NE(::fcntl(made.descriptor, F_GETFD) & FD_CLOEXEC, 0) << "a program started keeps it open";
            ::close(made.descriptor);
        }
        return made.failure;
    }

    TempDir dir;
    std::string outside;
};

TEST_F(TreeDoorTest, AFileIsMadeAnewWhateverFileLayAtItsName) {
    const struct {
        const char* what;
        std::function<void()> place;
    } cases[] = {
        {"nothing", [] {}},
        {"a leftover of a killed run", [this] { dir.write("tree/name", "left over\n"); }},
        {"another name of a file elsewhere",
         [this] { ASSERT_EQ(::link(outside.c_str(), inTree("name").c_str()), 0); }},
    };
    // In a guarded folder too, and for a file that may replace no link: a file is no link.
    const RecordingGuard guard;
    for (const bool reached : {true, false}) {
        for (const TreeGuard* guarding : {static_cast<const TreeGuard*>(nullptr), static_cast<const TreeGuard*>(&guard)}) {
            for (const TreeDoor::Replacing replacing : {TreeDoor::Replacing::kLeftover, TreeDoor::Replacing::kFile}) {
                for (const auto& c : cases) {
                    SCOPED_TRACE(std::string(reached ? "reached" : "by path") + (guarding ? ", guarded" : "") +
                                 (replacing == TreeDoor::Replacing::kFile ? ", replacing no link: " : ": ") + c.what);
                    ::unlink(inTree("name").c_str());
                    c.place();
                    int error = 0;
                    EXPECT_EQ(make(tree(reached, guarding).entry("name"), "new\n", error, replacing),
                              TreeDoor::Made::kNone);
                    EXPECT_EQ(TempDir::read(inTree("name")), "new\n");
                    struct stat made;
                    ASSERT_EQ(::lstat(inTree("name").c_str(), &made), 0);
                    EXPECT_EQ(made.st_nlink, 1u);
                    EXPECT_EQ(TempDir::read(outside), "precious\n");
                }
            }
        }
    }
    EXPECT_TRUE(guard.refused.empty());
    EXPECT_TRUE(pushed().empty());
}

// A symbolic link at the name: in a guarded folder the guard refuses it, whatever the file may
// replace, and it stays; outside a guarded tree it is a leftover, unless the file may replace
// no link.
TEST_F(TreeDoorTest, ALinkAtTheNameIsRefusedInAGuardedFolderAndStays) {
    ASSERT_EQ(::symlink(outside.c_str(), inTree("name").c_str()), 0);
    const std::string refusal = inTree("name") + " -> " + outside;
    int error = 0;
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "reached" : "by path");
        RecordingGuard guard;
        for (const TreeDoor::Replacing replacing : {TreeDoor::Replacing::kLeftover, TreeDoor::Replacing::kFile}) {
            EXPECT_EQ(make(tree(reached, &guard).entry("name"), "new\n", error, replacing), TreeDoor::Made::kRefused);
        }
        EXPECT_EQ(guard.refused, (std::vector<std::string>{refusal, refusal}));
        EXPECT_TRUE(fs::is_symlink(inTree("name")));
    }
    EXPECT_EQ(make(tree(true).entry("name"), "new\n", error, TreeDoor::Replacing::kFile), TreeDoor::Made::kNotCreated);
    EXPECT_EQ(error, EEXIST);
    EXPECT_TRUE(fs::is_symlink(inTree("name")));
    EXPECT_EQ(make(tree(true).entry("name"), "new\n", error), TreeDoor::Made::kNone);
    EXPECT_FALSE(fs::is_symlink(inTree("name")));
    EXPECT_EQ(TempDir::read(inTree("name")), "new\n");
    EXPECT_EQ(TempDir::read(outside), "precious\n");
    EXPECT_TRUE(pushed().empty());
}

// The changes through doors counted by the seam below.
int& changesSeen() {
    static int count = 0;
    return count;
}

// Takes the leftover away at the second change of a make: between its look at the leftover and
// the leftover's removal.
void removeTheLeftoverBeforeItsRemoval(const TreeDoor& door) {
    if (++changesSeen() == 2) {
        ASSERT_EQ(::unlink(door.path().fullName()), 0);
    }
}

// A leftover that another hand removed before the door did is no failure: the file is made.
TEST_F(TreeDoorTest, ALeftoverGoneBeforeItsRemovalIsNoFailure) {
    TreeDoor::setBeforeChange(&removeTheLeftoverBeforeItsRemoval);
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "reached" : "by path");
        dir.write("tree/name", "left over\n");
        changesSeen() = 0;
        int error = 0;
        EXPECT_EQ(make(tree(reached).entry("name"), "new\n", error), TreeDoor::Made::kNone) << error;
        EXPECT_EQ(changesSeen(), 3) << "the first open, the removal, the second open";
        EXPECT_EQ(TempDir::read(inTree("name")), "new\n");
    }
    EXPECT_TRUE(pushed().empty());
}

// Puts a file at the name at the third change of a make: after the leftover's removal, just
// before the file is made again.
void putAFileBeforeTheSecondOpen(const TreeDoor& door) {
    if (++changesSeen() == 3) {
        const int put = ::open(door.path().fullName(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(put, 0);
        ::close(put);
    }
}

// The file that cannot be made after the leftover went is a failure to make it, whatever made
// the second open fail.
TEST_F(TreeDoorTest, ASecondOpenThatFailsAfterTheLeftoverWentIsNoFileMade) {
    TreeDoor::setBeforeChange(&putAFileBeforeTheSecondOpen);
    dir.write("tree/name", "left over\n");
    changesSeen() = 0;
    int error = 0;
    EXPECT_EQ(make(tree(true).entry("name"), "new\n", error), TreeDoor::Made::kNotCreated);
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(changesSeen(), 3);
    EXPECT_EQ(TempDir::read(inTree("name")), "");
}

// An open that fails for another reason than a taken name (here no descriptor left) leaves what
// lies at the name as it is: only a name that is taken is looked at and cleared.
TEST_F(TreeDoorTest, AnOpenThatFailsForAnotherReasonLeavesTheFileAtTheName) {
    dir.write("tree/name", "left over\n");
    const TreeFolder reached = tree(true);
    // The door is made, and goes, outside the window without descriptors: the sanitizers' check
    // of a shared pointer's count may need a descriptor of its own (a pipe) to look at memory.
    const TreeDoor door = reached.entry("name");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;  // no descriptor can be opened
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const TreeDoor::Made made = door.make(0644);
    const int error = errno;
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(made.descriptor, -1);
    EXPECT_EQ(made.failure, TreeDoor::Made::kNotCreated);
    EXPECT_EQ(error, EMFILE);
    EXPECT_EQ(TempDir::read(inTree("name")), "left over\n");
}

TEST_F(TreeDoorTest, AFolderAtTheNameIsNoLeftover) {
    fs::create_directories(inTree("name/inside"));
    int error = 0;
    EXPECT_EQ(make(tree(true).entry("name"), "new\n", error), TreeDoor::Made::kNotRemoved);
    EXPECT_TRUE(error == EISDIR || error == EPERM) << error;
    EXPECT_TRUE(fs::is_directory(inTree("name/inside")));
}

// What the seam below swaps: the folder "tree" moved aside (within the same parent) and a
// link to "elsewhere" put in its place, before the first change through a door.
struct Swap {
    std::string folder;
    std::string movedTo;
    std::string linkTarget;
    int changes = 0;
};

Swap& swap() {
    static Swap state;
    return state;
}

void swapBeforeTheFirstChange(const TreeDoor&) {
    if (swap().changes++ != 0) return;
    ASSERT_EQ(::rename(swap().folder.c_str(), swap().movedTo.c_str()), 0);
    ASSERT_EQ(::symlink(swap().linkTarget.c_str(), swap().folder.c_str()), 0);
}

// The folder swapped for a link between its reach and the change: the file made, the folder
// made, the rename, the removal and the discard of a file not finished (read-only) all happen
// in the folder reached; nothing lands or goes where the link leads.
TEST_F(TreeDoorTest, EveryChangeIsMadeInTheFolderReachedWhereverItsPathLeadsByNow) {
    fs::create_directories(dir.file("elsewhere"));
    dir.write("tree/old", "old\n");
    dir.write("tree/gone", "gone\n");
    // A file the run could not finish, read-only, discarded; a file of its name where the link
    // leads stays.
    ASSERT_EQ(::chmod(dir.write("tree/unfinished", "half\n").c_str(), 0444), 0);
    dir.write("elsewhere/unfinished", "kept\n");
    swap() = Swap{dir.file("tree"), dir.file("tree.moved"), dir.file("elsewhere")};
    const TreeFolder reached = tree(true);
    TreeDoor::setBeforeChange(&swapBeforeTheFirstChange);
    int error = 0;
    EXPECT_EQ(make(reached.entry("made"), "new\n", error), TreeDoor::Made::kNone);
    EXPECT_EQ(reached.entry("folder").makeDirectory(), 0);
    EXPECT_EQ(reached.entry("old").renameTo(reached.entry("renamed")), 0);
    EXPECT_EQ(reached.entry("gone").removeFile(), 0);
    reached.entry("unfinished").discard();
    TreeDoor::setBeforeChange(nullptr);
    EXPECT_EQ(swap().changes, 5);
    EXPECT_TRUE(fs::is_symlink(dir.file("tree")));
    EXPECT_EQ(names(dir.file("elsewhere")), (std::set<std::string>{"unfinished"}));
    EXPECT_EQ(TempDir::read(dir.file("elsewhere/unfinished")), "kept\n");
    EXPECT_EQ(names(dir.file("tree.moved")), (std::set<std::string>{"folder", "made", "renamed"}));
    EXPECT_EQ(TempDir::read(dir.file("tree.moved/made")), "new\n");
    // The folder opened to be synced is the one reached too.
    const int reading = reached.openForReading();
    ASSERT_GE(reading, 0);
    struct stat opened;
    struct stat moved;
    EXPECT_EQ(::fstat(reading, &opened), 0);
    ::close(reading);
    ASSERT_EQ(::stat(dir.file("tree.moved").c_str(), &moved), 0);
    EXPECT_EQ(opened.st_ino, moved.st_ino);
    EXPECT_TRUE(pushed().empty());
}

// A folder entered is entered through no link; by its path, a link on the way is followed as
// the system follows it.
TEST_F(TreeDoorTest, AnEntryIsEnteredAsAFolderOnlyWhereAFolderIs) {
    fs::create_directories(inTree("sub"));
    dir.write("tree/file", "x");
    ASSERT_EQ(::symlink("sub", inTree("link").c_str()), 0);
    // The folder entered keeps the guard of the folder it was entered from: a link at the name
    // of a file made there is refused, reached or by path.
    ASSERT_EQ(::symlink("../file", inTree("sub/at").c_str()), 0);
    const RecordingGuard guard;
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "reached" : "by path");
        TreeFolder guarded;
        ASSERT_EQ(tree(reached, &guard).entry("sub").enter(guarded), 0);
        int error = 0;
        EXPECT_EQ(make(guarded.entry("at"), "new\n", error), TreeDoor::Made::kRefused);
    }
    EXPECT_EQ(guard.refused.size(), 2u);
    EXPECT_EQ(TempDir::read(inTree("file")), "x");
    ASSERT_EQ(::unlink(inTree("sub/at").c_str()), 0);
    TreeFolder entered;
    EXPECT_EQ(tree(true).entry("sub").enter(entered), 0);
    EXPECT_TRUE(entered.reached());
    EXPECT_EQ(std::string(entered.path().chars()), inTree("sub"));
    EXPECT_NE(::fcntl(entered.descriptor(), F_GETFD) & FD_CLOEXEC, 0) << "a program started keeps the folder open";
    for (const char* name : {"link", "file", "none"}) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_EQ(tree(true).entry(name).enter(entered), -1);
        EXPECT_EQ(errno, std::string(name) == "none" ? ENOENT : ENOTDIR);
    }
    EXPECT_EQ(tree(false).entry("link").enter(entered), 0);
    EXPECT_FALSE(entered.reached());
    EXPECT_EQ(std::string(entered.path().chars()), inTree("link"));
    for (const char* name : {"file", "none"}) {
        SCOPED_TRACE(std::string("by path: ") + name);
        errno = 0;
        EXPECT_EQ(tree(false).entry(name).enter(entered), -1);
        EXPECT_EQ(errno, std::string(name) == "none" ? ENOENT : ENOTDIR);
        EXPECT_EQ(std::string(entered.path().chars()), inTree("link")) << "a folder not entered is left as it was";
    }
}

// A folder is opened for reading (to sync it) as the folder it is: reached, the folder held;
// by its path, only where a folder is. The descriptor is a program's own alone.
TEST_F(TreeDoorTest, AFolderIsOpenedForReadingOnlyWhereAFolderIs) {
    struct stat treeStatus;
    ASSERT_EQ(::stat(dir.file("tree").c_str(), &treeStatus), 0);
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "reached" : "by path");
        const int descriptor = tree(reached).openForReading();
        ASSERT_GE(descriptor, 0);
        struct stat status;
        EXPECT_EQ(::fstat(descriptor, &status), 0);
        EXPECT_EQ(status.st_ino, treeStatus.st_ino);
        EXPECT_EQ(::fcntl(descriptor, F_GETFL) & (O_ACCMODE | O_PATH), O_RDONLY);
        EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0) << "a program started keeps the folder open";
        EXPECT_EQ(::fsync(descriptor), 0);
        ::close(descriptor);
    }
    const std::string file = dir.write("file", "a file, no folder\n");
    for (const auto& [path, error] : {std::pair<std::string, int>{file, ENOTDIR}, {dir.file("none"), ENOENT}}) {
        SCOPED_TRACE(path);
        errno = 0;
        const int descriptor = TreeFolder::byPath(String(path.c_str())).openForReading();
        EXPECT_EQ(descriptor, -1);
        EXPECT_EQ(errno, error);
        if (descriptor >= 0) ::close(descriptor);
    }
}

// A folder that its account may search but not read is entered all the same, as a path
// through it needs no read permission.
TEST_F(TreeDoorTest, AFolderThatMayBeSearchedButNotReadIsEntered) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as nobody";
    fs::create_directories(inTree("search-only"));
    for (const std::string& folder : {dir.path(), dir.file("tree"), inTree("search-only")}) {
        ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
    }
    const std::string entered = testsupport::runUnprivileged([this] {
        TreeFolder folder;
        return std::string(tree(true).entry("search-only").enter(folder) == 0 && folder.reached() ? "entered" : "not entered");
    });
    EXPECT_EQ(entered, "entered");
}

// A rename into the door of another folder lands in that folder, whichever folder it is reached
// by.
TEST_F(TreeDoorTest, ARenameIntoAnotherFoldersDoorLandsThere) {
    fs::create_directories(inTree("sub"));
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "reached" : "by path");
        dir.write("tree/moved", "moved\n");
        TreeFolder sub;
        ASSERT_EQ(tree(reached).entry("sub").enter(sub), 0);
        EXPECT_EQ(tree(reached).entry("moved").renameTo(sub.entry("there")), 0);
        EXPECT_EQ(TempDir::read(inTree("sub/there")), "moved\n");
        EXPECT_EQ(names(dir.file("tree")), (std::set<std::string>{"sub"}));
        ASSERT_EQ(::unlink(inTree("sub/there").c_str()), 0);
    }
    EXPECT_TRUE(pushed().empty());
}

TEST_F(TreeDoorTest, AChangeThatFailsSaysSoAsTheFileOperationsDo) {
    const std::string readOnly = dir.write("tree/read-only", "kept\n");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    fs::create_directories(inTree("sub"));
    const std::string plain = dir.write("tree/plain", "kept\n");
    // A folder that holds a file, and a read-only empty one: neither is removed.
    fs::create_directories(inTree("full"));
    dir.write("tree/full/inside", "kept\n");
    fs::create_directories(inTree("locked"));
    ASSERT_EQ(::chmod(inTree("locked").c_str(), 0555), 0);
    const auto cannot = [this](const char* what, const std::string& name) {
        return std::string("The ") + what + " '" + inTree(name) + "' cannot be ";
    };
    for (const bool reached : {true, false}) {
        const TreeFolder folder = tree(reached);
        const struct {
            const char* what;
            std::function<int()> change;
            int result;
            std::vector<std::string> messages;
            int error;  // the system error said first (a read-only file's as removeFile says it), 0 for none
            std::string text;  // the text of the message after the system error
        } cases[] = {
            {"a read-only file removed", [&] { return folder.entry("read-only").removeFile(); }, -1,
             {"SYSERR", "11027"}, EACCES, cannot("file", "read-only") + "removed."},
            {"a missing file removed", [&] { return folder.entry("none").removeFile(); }, -1, {"SYSERR", "11027"},
             ENOENT, cannot("file", "none") + "removed."},
            {"a missing file removed, missing ignored", [&] { return folder.entry("none").removeFile(1); }, 0, {}, 0,
             ""},
            {"a read-only file removed, missing ignored", [&] { return folder.entry("read-only").removeFile(1); }, -1,
             {"SYSERR", "11027"}, EACCES, cannot("file", "read-only") + "removed."},
            {"a read-only file removed, quietly", [&] { return folder.entry("read-only").removeFile(0, 1); }, 0, {}, 0,
             ""},
            {"a folder removed as a file, missing ignored", [&] { return folder.entry("sub").removeFile(1); }, -1,
             {"SYSERR", "11027"}, EISDIR, cannot("file", "sub") + "removed."},
            {"a missing file renamed", [&] { return folder.entry("none").renameTo(folder.entry("other")); }, -1,
             {"SYSERR", "11028"}, ENOENT,
             "The file '" + inTree("none") + "' cannot be renamed to '" + inTree("other") + "'."},
            {"a folder made over a file", [&] { return folder.entry("read-only").makeDirectory(); }, -1,
             {"SYSERR", "11022"}, EEXIST, cannot("directory", "read-only") + "created."},
            {"a missing folder removed", [&] { return folder.entry("none").removeDirectory(); }, -1,
             {"SYSERR", "11024"}, ENOENT, cannot("directory", "none") + "removed."},
            {"a missing folder removed, missing ignored", [&] { return folder.entry("none").removeDirectory(1); }, 0,
             {}, 0, ""},
            {"a file removed as a folder, missing ignored", [&] { return folder.entry("plain").removeDirectory(1); },
             -1, {"SYSERR", "11024"}, ENOTDIR, cannot("directory", "plain") + "removed."},
            {"a folder that holds a file removed", [&] { return folder.entry("full").removeDirectory(); }, -1,
             {"SYSERR", "11024"}, ENOTEMPTY, cannot("directory", "full") + "removed."},
            {"a folder that holds a file removed, missing ignored",
             [&] { return folder.entry("full").removeDirectory(1); }, -1, {"SYSERR", "11024"}, ENOTEMPTY,
             cannot("directory", "full") + "removed."},
            {"a read-only folder removed", [&] { return folder.entry("locked").removeDirectory(); }, -1,
             {"SYSERR", "11024"}, EACCES, cannot("directory", "locked") + "removed."},
            {"a read-only folder removed, quietly", [&] { return folder.entry("locked").removeDirectory(0, 1); }, 0,
             {}, 0, ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(reached ? "reached: " : "by path: ") + c.what);
            ExceptionHandler::instance().clear();
            EXPECT_EQ(c.change(), c.result);
            EXPECT_EQ(pushed(), c.messages);
            if (c.error != 0 && ExceptionHandler::instance().count() == 2) {
                EXPECT_EQ(ExceptionHandler::instance().at(0).number(), c.error);
                EXPECT_EQ(std::string(ExceptionHandler::instance().at(1).text().chars()), c.text);
            }
        }
    }
    EXPECT_EQ(TempDir::read(readOnly), "kept\n");
    EXPECT_EQ(TempDir::read(plain), "kept\n");
    EXPECT_EQ(TempDir::read(inTree("full/inside")), "kept\n");
    EXPECT_TRUE(fs::is_directory(inTree("locked")));
    EXPECT_TRUE(fs::is_directory(inTree("sub")));
    ASSERT_EQ(::chmod(inTree("locked").c_str(), 0755), 0);
}

// A link is removed as the file it is, its target left; a link to a read-only file is no
// read-only file.
TEST_F(TreeDoorTest, ALinkRemovedIsTheLinkNotWhatItLeadsTo) {
    ASSERT_EQ(::chmod(outside.c_str(), 0444), 0);
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "reached" : "by path");
        ASSERT_EQ(::symlink(outside.c_str(), inTree("link").c_str()), 0);
        EXPECT_EQ(tree(reached).entry("link").removeFile(), 0);
        EXPECT_FALSE(fs::is_symlink(inTree("link")));
        EXPECT_EQ(TempDir::read(outside), "precious\n");
    }
    EXPECT_TRUE(pushed().empty());
}

// A folder's mode is set on the folder at the name, never through a link there nor on a file
// there: a folder elsewhere and the file keep their modes, and the refusal pushes the system's
// reason.
TEST_F(TreeDoorTest, AFoldersModeIsSetThroughNoLinkAtItsName) {
    const std::string elsewhere = dir.file("elsewhere");
    fs::create_directories(elsewhere);
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), inTree("link").c_str()), 0);
    const std::string file = dir.write("tree/file", "a file, no folder\n");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    fs::create_directories(inTree("folder"));
    const auto modeOf = [](const std::string& path) {
        struct stat status;
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    };
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "reached" : "by path");
        ASSERT_EQ(::chmod(inTree("folder").c_str(), 0700), 0);
        EXPECT_EQ(tree(reached).entry("folder").setFolderMode(0751), 0);
        EXPECT_EQ(modeOf(inTree("folder")), 0751u);
        EXPECT_EQ(pushed(), std::vector<std::string>{});
        EXPECT_EQ(tree(reached).entry("link").setFolderMode(0755), -1);
        EXPECT_EQ(modeOf(elsewhere), 0700u);
        EXPECT_EQ(pushed(), std::vector<std::string>{"SYSERR"}) << "the system's reason said";
        ExceptionHandler::instance().clear();
        EXPECT_EQ(tree(reached).entry("file").setFolderMode(0755), -1);
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(pushed(), std::vector<std::string>{"SYSERR"});
        if (!pushed().empty()) {
            EXPECT_EQ(ExceptionHandler::instance().at(0).number(), ENOTDIR);
        }
        ExceptionHandler::instance().clear();
    }
}

// A guard that has the doors give owners, recording the entries it could not be given to.
class OwnerGivingGuard : public RecordingGuard {
public:
    bool givesOwner() const override { return true; }
    void ownerNotGiven(const TreeDoor& door) const override { notGiven.push_back(door.name().chars()); }
    mutable std::vector<std::string> notGiven;
};

// Sets the umask for the span of a test, so that a mode asked for is the mode made.
class Umask {
public:
    explicit Umask(mode_t mask) : kept_(::umask(mask)) {}
    ~Umask() { ::umask(kept_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t kept_;
};

// The descriptors of this process.
long openDescriptors() {
    long count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) count += entry.is_symlink() ? 1 : 0;
    return count;
}

TEST_F(TreeDoorTest, WhatIsMadeGetsTheOwnerOfTheFileItReplacesOrElseOfItsFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give what it makes to another account";
    // The tree's owners, ids no account has; another pair for one file of it.
    constexpr uid_t kTreeOwner = 12345;
    constexpr gid_t kTreeGroup = 12345;
    constexpr uid_t kFileOwner = 12346;
    constexpr gid_t kFileGroup = 12347;
    constexpr uid_t kLinkOwner = 12348;
    constexpr gid_t kLinkGroup = 12349;
    constexpr mode_t kNeverKept = S_ISUID | S_ISGID | S_ISVTX | S_IWOTH;
    const std::string folder = dir.file("tree");
    const std::string kept = dir.write("tree/kept", "6.1 bytes\n");
    ASSERT_EQ(::chown(folder.c_str(), kTreeOwner, kTreeGroup), 0);
    // Everyone writes the folder, and a folder made in it would take its group and that bit.
    ASSERT_EQ(::chmod(folder.c_str(), 02777), 0);
    ASSERT_EQ(::chown(kept.c_str(), kFileOwner, kFileGroup), 0);
    // A link at a replaced name, with owners of its own, which say nothing of the tree's.
    ASSERT_EQ(::symlink("kept", inTree("linked").c_str()), 0);
    ASSERT_EQ(::lchown(inTree("linked").c_str(), kLinkOwner, kLinkGroup), 0);
    // A file of the run's own account but of another group, which its replacement must take.
    const std::string ownGroup = dir.write("tree/own", "6.1 bytes\n");
    ASSERT_EQ(::chown(ownGroup.c_str(), ::geteuid(), kFileGroup), 0);
    // A file whose owners its replacement has as it is made (the run's account, the group the
    // set-gid folder gives): nothing to give, so the mode stays as asked, nothing masked.
    const std::string same = dir.write("tree/same", "6.1 bytes\n");
    ASSERT_EQ(::chown(same.c_str(), ::geteuid(), kTreeGroup), 0);
    const Umask open(0);
    const OwnerGivingGuard giving;
    const RecordingGuard keeping;
    struct Case {
        const char* name;
        const TreeGuard* guard;
        const char* entry;
        const char* replaces;  // null: a folder made
        uid_t owner;
        gid_t group;
        mode_t mode;    // the permission bits made: those asked for, less the bits never kept
        bool leftover;  // a file of the run's is at the entry's name already
        bool ownedAlready = false;  // made with the owners it is to get: none given, mode as asked
    };
    // Files are asked for with 0666, folders made with 0755 in a set-gid folder.
    const std::vector<Case> cases = {
        {"a new file", &giving, "new", "", kTreeOwner, kTreeGroup, 0664, false},
        {"a file to replace another", &giving, "kept.tmp", "kept", kFileOwner, kFileGroup, 0664, false},
        {"a file to replace another, over a leftover", &giving, "kept.tmp", "kept", kFileOwner, kFileGroup, 0664, true},
        {"a file to replace one that is not there", &giving, "gone.tmp", "gone", kTreeOwner, kTreeGroup, 0664, false},
        {"a file to replace a link", &giving, "linked.tmp", "linked", kTreeOwner, kTreeGroup, 0664, false},
        {"a file to replace one of the run's account", &giving, "own.tmp", "own", ::geteuid(), kFileGroup, 0664, false},
        {"a file to replace one whose owners it has already", &giving, "same.tmp", "same", ::geteuid(), kTreeGroup,
         0666, false, true},
        {"a folder", &giving, "sub", nullptr, kTreeOwner, kTreeGroup, 0755, false},
        {"a file without an owner given", &keeping, "mine", "kept", 0, kTreeGroup, 0666, false},
    };
    // What the door opens to give an owner, it closes.
    const long descriptors = openDescriptors();
    for (const bool reached : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (reached ? ", reached" : ", by path"));
            const TreeDoor door = tree(reached, c.guard).entry(c.entry);
            if (c.leftover) dir.write(std::string("tree/") + c.entry, "left by a run that stopped\n");
            if (c.replaces == nullptr) {
                ASSERT_EQ(door.makeDirectory(), 0);
            } else {
                const TreeDoor::Made made = door.make(0666, TreeDoor::Replacing::kLeftover, c.replaces);
                ASSERT_GE(made.descriptor, 0);
                ::close(made.descriptor);
            }
            struct stat status;
            ASSERT_EQ(::lstat(inTree(c.entry).c_str(), &status), 0);
            EXPECT_EQ(status.st_uid, c.owner);
            EXPECT_EQ(status.st_gid, c.group);
            EXPECT_EQ(status.st_mode & 07777, c.mode) << std::oct << status.st_mode;
            if (c.guard == &giving && !c.ownedAlready) {
                EXPECT_EQ(status.st_mode & kNeverKept, 0u) << std::oct << status.st_mode;
            }
            if (c.replaces == nullptr) {
                EXPECT_EQ(door.removeDirectory(), 0);
            } else {
                EXPECT_EQ(door.removeFile(), 0);
            }
        }
    }
    EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor was left open";
    EXPECT_EQ(giving.notGiven, std::vector<std::string>{});
    EXPECT_EQ(pushed(), std::vector<std::string>{});
}

// The account of a folder that the seam below puts where a new folder was made.
constexpr uid_t kStranger = 12350;

// What the seam below puts at a new entry's name once its owner is to be given, the entry made
// moved aside to "<name>.aside": a link to linkTarget or, when it is empty, a folder of
// kStranger's, or (file) a file of the run's own account.
struct OwnerSwap {
    std::string linkTarget;
    bool file = false;
    bool done = false;
};

OwnerSwap& ownerSwap() {
    static OwnerSwap state;
    return state;
}

void putAnotherInPlace(const TreeDoor& door) {
    if (ownerSwap().done) return;
    ownerSwap().done = true;
    const std::string at(door.path().fullName());
    ASSERT_EQ(::rename(at.c_str(), (at + ".aside").c_str()), 0);
    if (!ownerSwap().linkTarget.empty()) {
        ASSERT_EQ(::symlink(ownerSwap().linkTarget.c_str(), at.c_str()), 0);
        return;
    }
    if (ownerSwap().file) {
        const int put = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(put, 0);
        ::close(put);
        return;
    }
    ASSERT_EQ(::mkdir(at.c_str(), 0755), 0);
    ASSERT_EQ(::chown(at.c_str(), kStranger, kStranger), 0);
}

// Another entry put at the new one's name before its owner is given: the file made gets the
// owner through its descriptor, never through the link now at its name; a link or a file at a
// new folder's name is not followed or given (and the guard told), a folder another account
// put there is left as it is.
TEST_F(TreeDoorTest, AnEntryPutInPlaceOfTheNewOneBeforeItsOwnerIsGivenKeepsItsOwn) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give what it makes to another account";
    constexpr uid_t kTreeOwner = 12345;
    constexpr gid_t kTreeGroup = 12345;
    ASSERT_EQ(::chown(dir.file("tree").c_str(), kTreeOwner, kTreeGroup), 0);
    const std::string elsewhere = dir.file("elsewhere");
    fs::create_directories(elsewhere);
    const auto ownerOf = [](const std::string& path) {
        struct stat status;
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status.st_uid;
    };
    const OwnerGivingGuard giving;
    TreeDoor::setBeforeOwnerGiven(&putAnotherInPlace);
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "reached" : "by path");
        const TreeFolder folder = tree(reached, &giving);
        const std::string suffix = reached ? "1" : "2";
        ownerSwap() = OwnerSwap{outside};
        const TreeDoor::Made made = folder.entry(("new" + suffix).c_str()).make(0644);
        ASSERT_GE(made.descriptor, 0);
        ::close(made.descriptor);
        EXPECT_EQ(ownerOf(inTree("new" + suffix + ".aside")), kTreeOwner);
        ownerSwap() = OwnerSwap{elsewhere};
        EXPECT_EQ(folder.entry(("linked" + suffix).c_str()).makeDirectory(), 0);
        ownerSwap() = OwnerSwap{"", true};
        EXPECT_EQ(folder.entry(("filed" + suffix).c_str()).makeDirectory(), 0);
        EXPECT_EQ(ownerOf(inTree("filed" + suffix)), ::geteuid()) << "a file put in the new folder's place was given";
        ownerSwap() = OwnerSwap{};
        EXPECT_EQ(folder.entry(("other" + suffix).c_str()).makeDirectory(), 0);
        EXPECT_EQ(ownerOf(inTree("other" + suffix)), kStranger);
    }
    EXPECT_EQ(ownerOf(outside), 0u);
    EXPECT_EQ(ownerOf(elsewhere), 0u);
    EXPECT_EQ(giving.notGiven, (std::vector<std::string>{"linked1", "filed1", "linked2", "filed2"}));
    EXPECT_EQ(pushed(), std::vector<std::string>{});
}

// What the seam below saw of the descriptors open on a new entry when its owner was to be
// given: how many, and how many of them a program started would keep open.
struct DescriptorsOnTheEntry {
    int seen = 0;
    int inherited = 0;
};

DescriptorsOnTheEntry& descriptorsOnTheEntry() {
    static DescriptorsOnTheEntry state;
    return state;
}

void lookAtTheDescriptorsOnTheEntry(const TreeDoor& door) {
    std::error_code failed;
    const fs::path entry = fs::canonical(door.path().fullName(), failed);
    if (failed) return;
    for (const auto& open : fs::directory_iterator("/proc/self/fd")) {
        if (fs::read_symlink(open.path(), failed) != entry || failed) continue;
        ++descriptorsOnTheEntry().seen;
        const int descriptor = std::stoi(open.path().filename().string());
        if ((::fcntl(descriptor, F_GETFD) & FD_CLOEXEC) == 0) ++descriptorsOnTheEntry().inherited;
    }
}

// The descriptor through which a new file or folder gets its owner is the run's own alone: a
// program started meanwhile keeps none of them.
// The folder whose owner a new file or folder gets is the folder reached, wherever its path
// leads by the time the entry is made: here the tree, swapped for a link to a folder of
// another account's before the first change.
TEST_F(TreeDoorTest, WhatIsMadeGetsTheOwnerOfTheFolderReachedNotOfWhereItsPathLeads) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give what it makes to another account";
    constexpr uid_t kTreeOwner = 12345;
    fs::create_directories(dir.file("elsewhere"));
    ASSERT_EQ(::chown(dir.file("tree").c_str(), kTreeOwner, kTreeOwner), 0);
    ASSERT_EQ(::chown(dir.file("elsewhere").c_str(), kStranger, kStranger), 0);
    swap() = Swap{dir.file("tree"), dir.file("tree.moved"), dir.file("elsewhere")};
    const OwnerGivingGuard giving;
    const TreeFolder reached = tree(true, &giving);
    TreeDoor::setBeforeChange(&swapBeforeTheFirstChange);
    const TreeDoor::Made made = reached.entry("new").make(0644);
    ASSERT_GE(made.descriptor, 0);
    ::close(made.descriptor);
    EXPECT_EQ(reached.entry("sub").makeDirectory(), 0);
    TreeDoor::setBeforeChange(nullptr);
    for (const char* entry : {"new", "sub"}) {
        SCOPED_TRACE(entry);
        struct stat status;
        ASSERT_EQ(::lstat(dir.file(std::string("tree.moved/") + entry).c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, kTreeOwner);
        EXPECT_EQ(status.st_gid, kTreeOwner);
    }
    EXPECT_EQ(giving.notGiven, std::vector<std::string>{});
    EXPECT_EQ(pushed(), std::vector<std::string>{});
}

TEST_F(TreeDoorTest, TheDescriptorsThatGiveAnOwnerAreClosedOnExec) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give what it makes to another account";
    constexpr uid_t kTreeOwner = 12345;
    ASSERT_EQ(::chown(dir.file("tree").c_str(), kTreeOwner, kTreeOwner), 0);
    const OwnerGivingGuard giving;
    descriptorsOnTheEntry() = DescriptorsOnTheEntry{};
    TreeDoor::setBeforeOwnerGiven(&lookAtTheDescriptorsOnTheEntry);
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "reached" : "by path");
        const std::string suffix = reached ? "1" : "2";
        const TreeDoor::Made made = tree(reached, &giving).entry(("file" + suffix).c_str()).make(0644);
        ASSERT_GE(made.descriptor, 0);
        ::close(made.descriptor);
        EXPECT_EQ(tree(reached, &giving).entry(("folder" + suffix).c_str()).makeDirectory(), 0);
    }
    TreeDoor::setBeforeOwnerGiven(nullptr);
    EXPECT_EQ(descriptorsOnTheEntry().seen, 4) << "a file and a folder, reached and by path";
    EXPECT_EQ(descriptorsOnTheEntry().inherited, 0);
    EXPECT_EQ(giving.notGiven, std::vector<std::string>{});
}

// A program started with its standard input closed gets descriptor 0 for the first entry it
// opens: a descriptor as any other, handed out or closed after its use.
TEST_F(TreeDoorTest, DescriptorZeroIsADescriptorAsAnyOther) {
    dir.write("tree/leftover", "left over\n");
    fs::create_directories(inTree("sub"));
    const OwnerGivingGuard giving;
    const TreeFolder folder = tree(true, &giving);
    const TreeDoor fresh = folder.entry("fresh");
    const TreeDoor leftover = folder.entry("leftover");
    const TreeDoor sub = folder.entry("sub");
    const TreeDoor made = folder.entry("made");
    TreeFolder entered;
    const testsupport::StandardInputClosed closed;
    for (const TreeDoor* door : {&fresh, &leftover}) {
        SCOPED_TRACE(door->name().chars());
        const TreeDoor::Made file = door->make(0644);
        EXPECT_EQ(file.descriptor, 0);
        EXPECT_EQ(file.failure, TreeDoor::Made::kNone);
        if (file.descriptor >= 0) ::close(file.descriptor);
    }
    EXPECT_EQ(sub.enter(entered), 0);
    EXPECT_EQ(entered.descriptor(), 0);
    entered = TreeFolder();
    ASSERT_FALSE(testsupport::StandardInputClosed::zeroOpen());
    EXPECT_EQ(made.makeDirectory(), 0);
    EXPECT_FALSE(testsupport::StandardInputClosed::zeroOpen()) << "the folder opened to give its owner stays open";
    EXPECT_EQ(sub.setFolderMode(0700), 0);
    EXPECT_FALSE(testsupport::StandardInputClosed::zeroOpen()) << "the folder opened to set its mode stays open";
    EXPECT_EQ(giving.notGiven, std::vector<std::string>{});
    EXPECT_TRUE(pushed().empty());
}

// An account that may not give what it makes to another (not root) tells the guard once for
// each entry made, and the entry stays its own.
TEST_F(TreeDoorTest, AnOwnerThatCannotBeGivenIsToldToTheGuard) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as nobody";
    constexpr uid_t kTreeOwner = 12345;
    for (const std::string& folder : {dir.path(), dir.file("tree")}) ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chown(dir.file("tree").c_str(), kTreeOwner, kTreeOwner), 0);
    const std::string outcome = testsupport::runUnprivileged([this] {
        const OwnerGivingGuard giving;
        const TreeFolder folder = tree(true, &giving);
        const TreeDoor::Made made = folder.entry("file").make(0644);
        if (made.descriptor < 0 || folder.entry("folder").makeDirectory() != 0) return std::string("not made");
        ::close(made.descriptor);
        struct stat file;
        struct stat sub;
        if (::lstat(inTree("file").c_str(), &file) != 0 || ::lstat(inTree("folder").c_str(), &sub) != 0) {
            return std::string("not made");
        }
        if (file.st_uid != ::geteuid() || sub.st_uid != ::geteuid()) return std::string("given");
        return std::string(giving.notGiven == std::vector<std::string>{"file", "folder"} ? "kept, the guard told of each"
                                                                                      : "kept, the guard not told of each");
    });
    EXPECT_EQ(outcome, "kept, the guard told of each");
}

// A guard that gives owners and, the first time it is asked whether it does, moves the folder
// at from to to.
class FolderMovingGuard : public OwnerGivingGuard {
public:
    FolderMovingGuard(std::string from, std::string to) : from_(std::move(from)), to_(std::move(to)) {}
    bool givesOwner() const override {
        if (!from_.empty()) fs::rename(std::exchange(from_, std::string()), to_);
        return true;
    }

private:
    mutable std::string from_;
    std::string to_;
};

// By path, the folder whose owner a new file gets is looked at after the file is made: moved
// away by then (here by the guard, as it is asked whether owners are given), it cannot be, and
// the guard is told; the file stays the run's.
TEST_F(TreeDoorTest, AnOwnerWhoseSourceCannotBeLookedAtIsToldToTheGuard) {
    const FolderMovingGuard moving(dir.file("tree"), dir.file("tree.moved"));
    const TreeDoor::Made made = tree(false, &moving).entry("file").make(0644);
    ASSERT_GE(made.descriptor, 0);
    ::close(made.descriptor);
    EXPECT_TRUE(fs::is_regular_file(dir.file("tree.moved/file")));
    EXPECT_EQ(moving.notGiven, std::vector<std::string>{"file"});
    EXPECT_EQ(pushed(), std::vector<std::string>{});
}

}  // namespace

}  // namespace tree_door_test
