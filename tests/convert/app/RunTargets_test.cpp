// Tests of the checks before the password that only a seam can cue: a project directory of the
// repository directory, seen to be a folder when the entries were read and swapped for a link
// before it is opened, is not followed, so that a folder elsewhere is never judged as one the
// run writes into. Besides: a history folder that is a link is not judged by where it leads; a
// folder that cannot be checked, or the database file, a companion file or a repository
// directory that cannot be looked at, is named with the system's reason; folders without a
// history folder pass, and no folder is left open nor passed to a program started meanwhile; a
// folder given through a link is judged where it leads and named as given; a
// folder refused is told with the account the checks act as, the least of the refused projects'
// names, whichever history folders the repository and a project have; a
// repository directory that cannot be opened or listed, or a file given as one, is named with
// the system's reason; an immutable folder is refused as one the account may not write into; a
// database name that cannot be looked at is never taken for a repository directory (names
// swapped).
#include "convert/app/RunTargets.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/Database.h"
#include "tests/database/HandlerTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FolderSwap.h"
#include "tests/support/ImmutableFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// The checks of the folders as the account nobody, on a repository directory "acme" with one
// project and a database folder "db", all nobody's, beside a folder "elsewhere" of root's, of
// mode 0755, that nobody may search, not write into. Root runs the checks in a child process as
// nobody, since root passes every mode.
class RunTargetsAsNobodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the checks run as nobody, which only root can switch to";
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        for (const char* folder : {"db", "acme", "acme/DBDUMP", "acme/proj", "acme/proj/DBDUMP"}) {
            fs::create_directories(dir.file(folder));
            ASSERT_EQ(::chown(dir.file(folder).c_str(), uid_, gid_), 0) << folder;
        }
        fs::create_directories(dir.file("elsewhere/DBDUMP"));
    }

    // How the child that ran the checks as nobody ended: 0 when they passed, 1 when they
    // refused, 2 when it could not become nobody, 3 when held (if given) did not hold after the
    // checks; -1 when it did not end normally.
    // The repository directory checked is repository, "acme" when empty; the database folder
    // databaseFolder, "db" when empty.
    int checkFoldersAsNobody(bool (*held)() = nullptr, const std::string& repository = "",
                             const std::string& databaseFolder = "") const {
        const std::string checkedRepository = repository.empty() ? dir.file("acme") : repository;
        const Database checked{String(), String(), String(databaseFolder.empty() ? dir.file("db").c_str()
                                                                                : databaseFolder.c_str()),
                               String("new"), String(), String()};
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setegid(gid_) != 0 || ::seteuid(uid_) != 0) ::_exit(2);
            const int result = RunTargets::checkFolders(checked, String(checkedRepository.c_str()));
            ::_exit(held != nullptr && !held() ? 3 : result == 0 ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

    testsupport::TempDir dir;
    // The catalogue read before any message is made.
    const Message load{ERROR, 195143};

private:
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

bool theProjectWasSwapped() {
    return projectSwap().done;
}

// Nobody's rights on the folder elsewhere would refuse it: the project swapped for a link to it
// is not followed, and the checks pass.
TEST_F(RunTargetsAsNobodyTest, AProjectFolderSwappedForALinkBeforeItIsOpenedIsNotFollowed) {
    projectSwap() = testsupport::FolderSwap{dir.file("acme/proj"), dir.file("elsewhere")};
    RunTargets::setBeforeProjectOpened(&swapTheProjectForALink);
    const int ended = checkFoldersAsNobody(&theProjectWasSwapped);
    RunTargets::setBeforeProjectOpened(nullptr);
    EXPECT_EQ(ended, 0) << "2: not run as nobody, 3: no swap, 1: the link followed";
    EXPECT_TRUE(fs::is_symlink(dir.file("acme/proj")));
}

// The folder above the repository directory is no project of it, even when it holds a "DBDUMP":
// nobody may not write into it, and the checks pass.
TEST_F(RunTargetsAsNobodyTest, TheFolderAboveTheRepositoryDirectoryIsNoProject) {
    fs::create_directories(dir.file("DBDUMP"));
    EXPECT_EQ(checkFoldersAsNobody(), 0) << "1: the folder above judged, 2: not run as nobody";
}

// The numbers on the error stack, oldest first.
std::vector<int> stackNumbers() {
    std::vector<int> found;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) found.push_back(errors.at(i).number());
    return found;
}

// The error stack holds the system's reason for error, then number, and nothing else.
void expectTheSystemsReasonThen(int error, int number) {
    ASSERT_EQ(stackNumbers().size(), 2u);
    const std::string reason = ExceptionHandler::instance().at(0).text().chars();
    EXPECT_NE(reason.find(std::strerror(error)), std::string::npos) << reason;
    EXPECT_EQ(stackNumbers()[1], number);
}

// A history folder that is a link, the repository's or a project's, is not judged here (the
// run refuses it when it reaches it): a link to a folder nobody may not write into lets the
// checks pass.
TEST_F(RunTargetsAsNobodyTest, AHistoryFolderThatIsALinkIsNotJudgedByWhereItLeads) {
    for (const char* history : {"acme/BACKUP", "acme/proj/BACKUP"}) {
        SCOPED_TRACE(history);
        fs::create_directory_symlink(dir.file("elsewhere"), dir.file(history));
        EXPECT_EQ(checkFoldersAsNobody(), 0) << "1: the link's target judged, 2: not run as nobody";
        fs::remove(dir.file(history));
    }
}

// The text of the newest message on the error stack.
std::string newestText() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    return errors.count() == 0 ? std::string() : errors.at(errors.count() - 1).text().chars();
}

// The one message the stack must hold after the checks refused a folder.
std::string& expectedRefusal() {
    static std::string text;
    return text;
}

bool theRefusalWasTold() {
    return stackNumbers() == std::vector<int>{195143} && newestText() == expectedRefusal();
}

// A database folder or a repository directory given through a link is judged by the folder it
// leads to, and named as given: the link to root's folder "elsewhere" as the database folder,
// and through a link to "acme" the dump directory, made root's for the case.
TEST_F(RunTargetsAsNobodyTest, AFolderGivenThroughALinkIsJudgedWhereItLeadsAndNamedAsGiven) {
    fs::create_directory_symlink(dir.file("elsewhere"), dir.file("dblink"));
    fs::create_directory_symlink(dir.file("acme"), dir.file("acmelink"));
    const auto refused = [](const std::string& what, const std::string& folder) {
        return "This run's account (nobody) may not write into the " + what + " '" + folder +
               "', where the conversion writes: give the account that right, or run the conversion as the account "
               "that owns the repository, and run again.";
    };
    expectedRefusal() = refused("database directory", dir.file("dblink"));
    EXPECT_EQ(checkFoldersAsNobody(&theRefusalWasTold, dir.file("acmelink"), dir.file("dblink")), 1)
        << "0: passed, 2: not run as nobody, 3: not the message expected";
    ASSERT_EQ(::chown(dir.file("acme/DBDUMP").c_str(), 0, 0), 0);
    expectedRefusal() = refused("dump directory", dir.file("acmelink/DBDUMP"));
    EXPECT_EQ(checkFoldersAsNobody(&theRefusalWasTold, dir.file("acmelink")), 1)
        << "0: passed, 2: not run as nobody, 3: not the message expected";
}

// Folders of root's (mode 0755: nobody may search them, not write into them) or of nobody's in
// the repository directory, and what the checks as nobody then say: the folder refused, named
// as the repository directory's path gives it, and the account the checks act as (nobody, the
// effective one; the real one is root), or nothing when they pass. Of three projects refused,
// made in an order other than their names', the least name is told; a project's history folder
// is judged whether or not the repository has one, and the repository's does not make one of a
// project that has none; of two folders refused, the first in the checks' order is told.
TEST_F(RunTargetsAsNobodyTest, TheFolderRefusedIsToldWithTheAccountTheChecksActAs) {
    const std::string acme = dir.file("acme");
    const auto refused = [&](const std::string& what, const std::string& folder) {
        return "This run's account (nobody) may not write into the " + what + " '" + acme + "/" + folder +
               "', where the conversion writes: give the account that right, or run the conversion as the account "
               "that owns the repository, and run again.";
    };
    const struct {
        const char* name;
        std::vector<std::string> rootsFolders;    // made in this order
        std::vector<std::string> nobodysFolders;  // made after them
        std::string text;                         // empty: the checks pass
        std::vector<std::string> madeRoots = {};  // folders of the fixture made root's for the case
    } cases[] = {
        {"three projects refused", {"p2", "p2/DBDUMP", "p1", "p1/DBDUMP", "p3", "p3/DBDUMP"}, {},
         refused("project directory", "p1")},
        {"a project's history folder, none beside the dumps", {"proj/BACKUP"}, {},
         refused("history directory", "proj/BACKUP")},
        {"the repository's history folder, none in the project", {}, {"BACKUP"}, ""},
        // Of two folders refused, the one the checks come to first is told: the repository
        // directory, its dump directory, its history folder, the projects; a project before its
        // own history folder.
        {"the repository directory and its dump directory refused", {}, {}, "This run's account (nobody) may not "
         "write into the repository directory '" + acme + "', where the conversion writes: give the account that "
         "right, or run the conversion as the account that owns the repository, and run again.", {".", "DBDUMP"}},
        {"the dump directory and the history folder refused", {"BACKUP"}, {}, refused("dump directory", "DBDUMP"),
         {"DBDUMP"}},
        {"the repository's history folder and a project refused", {"BACKUP", "p1", "p1/DBDUMP"}, {},
         refused("history directory", "BACKUP")},
        {"a project and its history folder refused", {"p1", "p1/DBDUMP", "p1/BACKUP"}, {},
         refused("project directory", "p1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& folder : c.rootsFolders) {
            ASSERT_EQ(::mkdir((acme + "/" + folder).c_str(), 0755), 0) << folder;
            ASSERT_EQ(::chmod((acme + "/" + folder).c_str(), 0755), 0) << folder;
        }
        for (const std::string& folder : c.madeRoots) ASSERT_EQ(::chown((acme + "/" + folder).c_str(), 0, 0), 0);
        for (const std::string& folder : c.nobodysFolders) {
            ASSERT_EQ(::mkdir((acme + "/" + folder).c_str(), 0755), 0) << folder;
            ASSERT_EQ(::chown((acme + "/" + folder).c_str(), uid(), gid()), 0) << folder;
        }
        expectedRefusal() = c.text;
        ExceptionHandler::instance().clear();
        EXPECT_EQ(checkFoldersAsNobody(c.text.empty() ? nullptr : &theRefusalWasTold), c.text.empty() ? 0 : 1)
            << "0: passed, 1: refused, 2: not run as nobody, 3: not the message expected";
        for (const std::string& folder : c.madeRoots) {
            ASSERT_EQ(::chown((acme + "/" + folder).c_str(), uid(), gid()), 0);
        }
        for (const auto* folders : {&c.rootsFolders, &c.nobodysFolders}) {
            for (auto folder = folders->rbegin(); folder != folders->rend(); ++folder) {
                ASSERT_EQ(::rmdir((acme + "/" + *folder).c_str()), 0) << *folder;
            }
        }
    }
}

// The repository directory as the stack after a refused check must name it: the system's reason
// (error), then 195145 with text.
struct UncheckedRepository {
    int error = 0;
    std::string text;
};

UncheckedRepository& expectedUnchecked() {
    static UncheckedRepository expected;
    return expected;
}

bool theRepositoryWasNamedUnchecked() {
    const UncheckedRepository& expected = expectedUnchecked();
    ExceptionHandler& errors = ExceptionHandler::instance();
    return stackNumbers().size() == 2 && errors.at(1).number() == 195145 &&
           std::string(errors.at(0).text().chars()).find(std::strerror(expected.error)) != std::string::npos &&
           expected.text == errors.at(1).text().chars();
}

// A repository directory whose entries nobody may not read (its mode 0300: writable and
// searchable), so that it cannot be opened, and a file nobody may not read given as the
// repository directory, cannot be checked: named under the system's reason, the permission
// refused, or the file no directory (not the permission, which is never asked of a file).
TEST_F(RunTargetsAsNobodyTest, ARepositoryDirectoryThatCannotBeReadOrIsAFileIsNamedUnderTheSystemsReason) {
    const std::string file = dir.write("acme.file", "no directory");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string repository;
        mode_t mode;  // given to "acme" for the case
        int error;
    } cases[] = {
        {"entries not readable", dir.file("acme"), 0300, EACCES},
        {"a file nobody may not read", file, 0755, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(dir.file("acme").c_str(), c.mode), 0);
        expectedUnchecked() = {c.error, "The repository directory '" + c.repository +
                                            "' cannot be checked for the conversion's writes."};
        ExceptionHandler::instance().clear();
        EXPECT_EQ(checkFoldersAsNobody(&theRepositoryWasNamedUnchecked, c.repository), 1)
            << "0: passed, 2: not run as nobody, 3: not the messages expected";
    }
    ASSERT_EQ(::chmod(dir.file("acme").c_str(), 0755), 0);
}

// The listing of the repository directory, when no descriptor is left for it once the directory
// itself is open (the process's limit reached, in a child process), is a check that cannot be
// made: named under the system's reason.
TEST(RunTargetsTest, ARepositoryDirectoryWhoseListingCannotBeOpenedIsNamedUnderTheSystemsReason) {
    testsupport::TempDir dir;
    for (const char* folder : {"db", "acme/DBDUMP"}) fs::create_directories(dir.file(folder));
    const Database database(String(), String(), String(dir.file("db").c_str()), String("new"), String(), String());
    const std::string repository = dir.file("acme");
    // The catalogue read, and the same messages made once, before the descriptors run out (a
    // sanitized build checks an object's type the first time through a pipe of its own).
    EXPECT_EQ(RunTargets::checkFolders(database, String(dir.file("gone").c_str())), -1);
    ExceptionHandler::instance().clear();
    const std::string seen = testsupport::runInChild([&] {
        // The lowest free descriptor: the one the repository directory gets, the last one allowed.
        const int lowest = ::dup(STDIN_FILENO);
        if (lowest < 0) return std::string("no descriptor");
        ::close(lowest);
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit");
        limit.rlim_cur = static_cast<rlim_t>(lowest) + 1;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit set");
        const int checked = RunTargets::checkFolders(database, String(repository.c_str()));
        ExceptionHandler& errors = ExceptionHandler::instance();
        std::string result = std::to_string(checked);
        for (int i = 0; i < errors.count(); ++i) result += std::string("\n") + errors.at(i).text().chars();
        return result;
    });
    EXPECT_EQ(seen, std::string("-1\n") + std::strerror(EMFILE) + "\nThe repository directory '" + repository +
                        "' cannot be checked for the conversion's writes.");
}

// With standard input closed, the repository directory's descriptor is 0: the checks take it
// for one, and close it again.
TEST(RunTargetsTest, TheChecksUseAndCloseDescriptorZeroWhenStandardInputIsClosed) {
    testsupport::TempDir dir;
    for (const char* folder : {"db", "acme/DBDUMP", "acme/proj/DBDUMP"}) fs::create_directories(dir.file(folder));
    const Database database(String(), String(), String(dir.file("db").c_str()), String("new"), String(), String());
    const std::string repository = dir.file("acme");
    ExceptionHandler::instance().clear();
    const std::string seen = testsupport::runInChild([&] {
        ::close(STDIN_FILENO);
        const int checked = RunTargets::checkFolders(database, String(repository.c_str()));
        const bool closed = ::fcntl(STDIN_FILENO, F_GETFD) < 0;
        return std::to_string(checked) + ", " + std::to_string(ExceptionHandler::instance().count()) + " messages, " +
               (closed ? "0 closed" : "0 left open");
    });
    EXPECT_EQ(seen, "0, 0 messages, 0 closed");
}

// A folder made immutable, where even root may not write (the kernel answers EPERM, not
// EACCES), is refused as a folder the account may not write into.
TEST(RunTargetsTest, AnImmutableFolderIsRefusedAsOneTheAccountMayNotWriteInto) {
    testsupport::TempDir dir;
    for (const char* folder : {"db", "acme/DBDUMP", "acme/proj/DBDUMP"}) fs::create_directories(dir.file(folder));
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const struct {
        const char* folder;
        const char* what;
    } cases[] = {{"db", "database directory"}, {"acme/proj", "project directory"}};
    const Database database(String(), String(), String(dir.file("db").c_str()), String("new"), String(), String());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const testsupport::ImmutableFolder immutable(dir.file(c.folder));
        if (!immutable.made()) GTEST_SKIP() << "no folder can be made immutable here";
        ExceptionHandler::instance().clear();
        EXPECT_EQ(RunTargets::checkFolders(database, String(dir.file("acme").c_str())), -1);
        EXPECT_EQ(stackNumbers(), std::vector<int>{195143});
        EXPECT_EQ(newestText(), std::string("This run's account (") + account->pw_name + ") may not write into the " +
                                    c.what + " '" + dir.file(c.folder) +
                                    "', where the conversion writes: give the account that right, or run the "
                                    "conversion as the account that owns the repository, and run again.");
    }
    ExceptionHandler::instance().clear();
}

// The folder whose descriptors the hook below looks at.
std::string& watchedFolder() {
    static std::string folder;
    return folder;
}

// What the hook saw: the descriptors open on the watched folder or below it, and those of them
// that a program started meanwhile would inherit.
struct SeenDescriptors {
    std::vector<std::string> names;  // the entries the hook was called with
    int open = 0;
    std::vector<std::string> inherited;
};

SeenDescriptors& seenDescriptors() {
    static SeenDescriptors seen;
    return seen;
}

void noteInheritedDescriptors(const char* name) {
    seenDescriptors().names.push_back(name);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code failed;
        const std::string target = fs::read_symlink(entry.path(), failed).string();
        if (failed || target.rfind(watchedFolder(), 0) != 0) continue;
        ++seenDescriptors().open;
        const int flags = ::fcntl(std::stoi(entry.path().filename()), F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) seenDescriptors().inherited.push_back(target);
    }
}

// The folders the checks hold open while they look at a project (the repository directory and
// its listing) are closed on exec: a program started meanwhile inherits none of them. Only the
// entries that are folders are looked at as projects: not a file, nor a link to a folder.
TEST(RunTargetsTest, TheFoldersTheChecksHoldOpenAreClosedOnExec) {
    testsupport::TempDir dir;
    for (const char* folder : {"db", "acme/DBDUMP", "acme/proj/DBDUMP"}) fs::create_directories(dir.file(folder));
    dir.write("acme/readme", "not a folder");
    fs::create_directory_symlink(dir.file("acme/proj"), dir.file("acme/link"));
    const Database database(String(), String(), String(dir.file("db").c_str()), String("new"), String(), String());
    ExceptionHandler::instance().clear();
    watchedFolder() = fs::canonical(dir.file("acme")).string();
    seenDescriptors() = SeenDescriptors();
    RunTargets::setBeforeProjectOpened(&noteInheritedDescriptors);
    const int checked = RunTargets::checkFolders(database, String(dir.file("acme").c_str()));
    RunTargets::setBeforeProjectOpened(nullptr);
    EXPECT_EQ(checked, 0);
    std::sort(seenDescriptors().names.begin(), seenDescriptors().names.end());
    EXPECT_EQ(seenDescriptors().names, (std::vector<std::string>{"DBDUMP", "proj"}));
    // At each of the two folders: the repository directory and its listing.
    EXPECT_EQ(seenDescriptors().open, 4);
    EXPECT_EQ(seenDescriptors().inherited, std::vector<std::string>{});
    ExceptionHandler::instance().clear();
}

// A check that fails for another reason than the rights says the system's reason under 195145,
// which names the folder and what it is: the database folder gone, or the repository directory
// gone once the database folder passed.
TEST(RunTargetsTest, AFolderThatCannotBeCheckedIsNamedUnderTheSystemsReason) {
    testsupport::TempDir dir;
    fs::create_directories(dir.file("acme/DBDUMP"));
    fs::create_directories(dir.file("db"));
    const struct {
        std::string databaseFolder;
        std::string repository;
        std::string text;
    } cases[] = {
        {dir.file("gone"), dir.file("acme"),
         "The database directory '" + dir.file("gone") + "' cannot be checked for the conversion's writes."},
        {dir.file("db"), dir.file("moved"),
         "The repository directory '" + dir.file("moved") + "' cannot be checked for the conversion's writes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Database database(String(), String(), String(c.databaseFolder.c_str()), String("new"), String(),
                                String());
        ExceptionHandler::instance().clear();
        EXPECT_EQ(RunTargets::checkFolders(database, String(c.repository.c_str())), -1);
        expectTheSystemsReasonThen(ENOENT, 195145);
        EXPECT_EQ(newestText(), c.text);
    }
    ExceptionHandler::instance().clear();
}

// The descriptors the process holds open.
size_t openDescriptors() {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

// A repository directory and a project directory without a history folder are checked without
// one: only the folders there are judged. A folder without "DBDUMP" is no project. The checks
// close every folder they opened.
TEST(RunTargetsTest, FoldersWithoutAHistoryFolderPassTheChecks) {
    testsupport::TempDir dir;
    for (const char* folder : {"db", "acme/DBDUMP", "acme/proj/DBDUMP", "acme/notes"}) fs::create_directories(dir.file(folder));
    dir.write("acme/readme", "not a folder");
    const Database database(String(), String(), String(dir.file("db").c_str()), String("new"), String(), String());
    ExceptionHandler::instance().clear();
    const size_t descriptors = openDescriptors();
    EXPECT_EQ(RunTargets::checkFolders(database, String(dir.file("acme").c_str())), 0);
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(stackNumbers(), std::vector<int>{});
    ExceptionHandler::instance().clear();
}

// A look at the database name as a repository directory (for the hint that the names were
// swapped) that fails leaves nothing on the stack: the missing repository alone is told.
TEST(RunTargetsTest, ANameThatCannotBeLookedAtAsARepositoryAddsNothing) {
    testsupport::TempDir dir;
    const std::string name(NAME_MAX + 1, 'n');
    const Database database(String(), String(), String(dir.path().c_str()), String(name.c_str()), String(), String());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(RunTargets::check(database, String(dir.file("missing").c_str())), -1);
    EXPECT_EQ(stackNumbers(), std::vector<int>{195120});
    ExceptionHandler::instance().clear();
}

// A look that fails at the database file (its name one too long) or at a file SQLite keeps
// beside it (the database's own name fits) is a failed check with the system's reason alone,
// not a file to erase or to remove.
TEST(RunTargetsTest, ACompanionThatCannotBeLookedAtIsNoCompanionLeft) {
    testsupport::TempDir dir;
    fs::create_directories(dir.file("acme/DBDUMP"));
    // With ".db-wal" the longest name a file may have; with ".db-journal" four characters more.
    const std::string companionTooLong(NAME_MAX - std::strlen(".db-wal"), 'n');
    // With ".db" one character more than a name may have.
    const std::string fileTooLong(NAME_MAX - std::strlen(".db") + 1, 'n');
    for (const std::string& name : {companionTooLong, fileTooLong}) {
        SCOPED_TRACE(name.size());
        const Database database(String(), String(), String(dir.path().c_str()), String(name.c_str()), String(),
                                String());
        ExceptionHandler::instance().clear();
        EXPECT_EQ(RunTargets::check(database, String(dir.file("acme").c_str())), -1);
        EXPECT_FALSE(ExceptionHandler::instance().contains(195146));
        EXPECT_FALSE(ExceptionHandler::instance().contains(195123));
        expectTheSystemsReasonThen(ENAMETOOLONG, 11015);
    }
    ExceptionHandler::instance().clear();
}

// The targets' checks at their edges, and what each leaves on the stack: names beside the
// extension ".db" (shorter than it, its letters without the dot, the extension itself, which the
// message takes off); a link that leads nowhere at a companion's name, which counts as one left;
// swapped names whose repository directory is there but holds no dump directory, where the hint
// comes under 195002 as under 195120; and a database directory that cannot be looked at, which
// is a failed check with the system's reason, not a missing directory, as is a dump directory
// that cannot be looked at (a link to itself).
TEST(RunTargetsTest, TheTargetsChecksAtTheirEdges) {
    testsupport::TempDir dir;
    for (const char* folder : {"db", "acme/DBDUMP", "plain"}) fs::create_directories(dir.file(folder));
    fs::create_symlink(dir.file("nowhere"), dir.file("db/dangling.db-shm"));
    fs::create_directories(dir.file("loop"));
    fs::create_symlink("DBDUMP", dir.file("loop/DBDUMP"));
    const std::string tooLong = dir.file(std::string(NAME_MAX + 1, 'd'));
    const struct {
        const char* name;
        std::string directory;
        std::string databaseName;
        std::string repository;
        int answer;
        std::vector<int> numbers;
        std::string newest;  // the newest message's text, when the case names it
    } cases[] = {
        {"a name shorter than the extension", dir.file("db"), "db", dir.file("acme"), 0, {}, ""},
        {"the extension's letters without its dot", dir.file("db"), "xdb", dir.file("acme"), 0, {}, ""},
        {"a name ending in the extension", dir.file("db"), "x.db", dir.file("acme"), -1, {195122},
         "The database name 'x.db' ends in \".db\", which the database file adds to the name: give the name without "
         "it ('x')."},
        {"a link that leads nowhere at a companion's name", dir.file("db"), "dangling", dir.file("acme"), -1,
         {195146}, ""},
        {"swapped names, the repository without its dump directory", dir.file("db"), dir.file("acme"),
         dir.file("plain"), -1, {195121, 195002}, ""},
        {"a database directory that cannot be looked at", tooLong, "new", dir.file("acme"), -1, {ENAMETOOLONG, 11015},
         ""},
        {"a dump directory that cannot be looked at", dir.file("db"), "new", dir.file("loop"), -1, {ELOOP, 11015}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Database database(String(), String(), String(c.directory.c_str()), String(c.databaseName.c_str()),
                                String(), String());
        ExceptionHandler::instance().clear();
        EXPECT_EQ(RunTargets::check(database, String(c.repository.c_str())), c.answer);
        EXPECT_EQ(stackNumbers(), c.numbers);
        if (!c.newest.empty()) {
            EXPECT_EQ(newestText(), c.newest);
        }
    }
    ExceptionHandler::instance().clear();
}

// An empty database name is no repository directory, though a path joined to it is taken in the
// working directory: run from a repository directory with no name and a repository that is
// not there, only the missing repository is told, not two swapped names.
TEST(RunTargetsTest, AnEmptyNameIsNoRepositoryThoughTheWorkingDirectoryIsOne) {
    testsupport::TempDir dir;
    for (const char* folder : {"db", "acme/DBDUMP"}) fs::create_directories(dir.file(folder));
    const Database database(String(), String(), String(dir.file("db").c_str()), String(), String(), String());
    ExceptionHandler::instance().clear();
    {
        const handlertest::CurrentDirectory inTheRepository(dir.file("acme"));
        ASSERT_TRUE(inTheRepository.entered());
        EXPECT_EQ(RunTargets::check(database, String(dir.file("missing").c_str())), -1);
    }
    EXPECT_EQ(stackNumbers(), std::vector<int>{195120});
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
    expectTheSystemsReasonThen(ENAMETOOLONG, 11015);
    ExceptionHandler::instance().clear();
}

}  // namespace

}  // namespace run_targets_test
