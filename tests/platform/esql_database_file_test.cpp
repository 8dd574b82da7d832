// Tests of the last step of a database's creation, through its seams: the complete building
// file is put on disk before it gets the database's name, and it takes that name by a link that
// replaces nothing, so that a database that appears at the name meanwhile stays as it was
// (these and the refusals below also through a folder that is a link, each message naming the
// path as given); and what the creation and the open refuse before they start: a name that
// cannot be looked at, a link at the database's name, a building name that is no regular file or
// is too long, a page size SQLite does not take; the real path a database file is reached at;
// what a failed sync, a link that fails otherwise, a database that cannot be filled and another
// dbinit at the building name leave; that a leftover gone before its open frees the name, that
// one replaced by another's file before its removal stays, and that one removed goes with its
// companions; that a new building file another holds locked is not waited for; and what an
// erasure refuses and says of a database file or a companion it cannot remove (the other
// companions go all the same).
#include "platform/esql/DatabaseFile.h"

#include "tests/platform/EsqlFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ImmutableFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace esql_database_file_test {

namespace {

using platformtest::kPageSize;
using platformtest::kStartPassword;

// What the seams saw of one creation.
struct Publishing {
    std::vector<ino_t> synced;          // the files synced through the seam, in order
    std::vector<ino_t> syncedAtLink;    // those synced when the link was about to be made
    ino_t buildingAtLink = 0;           // the building file then
    std::string appearing;              // a file put at the database's name just before the link
    bool buildingGoes = false;          // the building file removed just before the link
    bool leftOpenOnExec = false;        // a descriptor synced was not closed on exec
};

Publishing& publishing() {
    static Publishing seen;
    return seen;
}

ino_t inodeOf(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

int recordSync(int descriptor) {
    struct stat status;
    if (::fstat(descriptor, &status) == 0) publishing().synced.push_back(status.st_ino);
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags < 0 || (flags & FD_CLOEXEC) == 0) publishing().leftOpenOnExec = true;
    return ::fsync(descriptor);
}

void beforeLink(const std::string& building, const std::string& database) {
    Publishing& seen = publishing();
    seen.syncedAtLink = seen.synced;
    seen.buildingAtLink = inodeOf(building);
    if (!seen.appearing.empty()) std::ofstream(database) << seen.appearing;
    if (seen.buildingGoes) ::unlink(building.c_str());
}

// A sync that fails as a disk that cannot write.
int failingSync(int) {
    errno = EIO;
    return -1;
}

// Another dbinit's work at the building name, between this one's creation and its lock: it took
// the new, unlocked file for a leftover, removed it and holds its own file there (once).
struct OtherDbinit {
    std::string bytes;       // what its file holds
    int locked = -1;         // its file, open and locked
};

OtherDbinit& otherDbinit() {
    static OtherDbinit other;
    return other;
}

void anotherTakesTheBuildingName(const std::string& building) {
    OtherDbinit& other = otherDbinit();
    if (other.locked >= 0) return;
    ::unlink(building.c_str());
    std::ofstream(building) << other.bytes;
    other.locked = ::open(building.c_str(), O_RDONLY | O_CLOEXEC);
    if (other.locked >= 0) ::flock(other.locked, LOCK_EX);
}

// The leftover at the building name removed once, as the dbinit that left it may, after the
// creation found the name taken and before it opens what is there.
bool& leftoverRemoved() {
    static bool removed = false;
    return removed;
}

void theLeftoverGoes(const std::string& building) {
    if (leftoverRemoved()) return;
    leftoverRemoved() = ::unlink(building.c_str()) == 0;
}

// Another that took this dbinit's new, unlocked file for a leftover and holds it locked, at the
// moment this one comes to lock it (once).
void anotherHoldsTheNewBuildingFile(const std::string& building) {
    OtherDbinit& other = otherDbinit();
    if (other.locked >= 0) return;
    other.locked = ::open(building.c_str(), O_RDONLY | O_CLOEXEC);
    if (other.locked >= 0 && ::flock(other.locked, LOCK_EX | LOCK_NB) != 0) {
        ::close(other.locked);
        other.locked = -1;
    }
}

// Another's link at the file an erasure examines, to the database "other.db" beside it, put
// there after the erasure found a regular file and before it reads the header.
void aLinkReplacesTheFile(const std::string& file) {
    ::unlink(file.c_str());
    static_cast<void>(::symlink("other.db", file.c_str()));
}

class DatabaseFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        publishing() = Publishing();
        esql::setPublishSeamsForTests(&recordSync, &beforeLink);
    }
    void TearDown() override {
        esql::setPublishSeamsForTests(nullptr, nullptr);
        esql::setBeforeBuildingLockedForTests(nullptr);
        esql::setBeforeHeaderReadForTests(nullptr);
        esql::setBeforeLeftoverOpenedForTests(nullptr);
        esql::setBeforeLeftoverRemovedForTests(nullptr);
        leftoverRemoved() = false;
        if (otherDbinit().locked >= 0) ::close(otherDbinit().locked);
        otherDbinit() = OtherDbinit();
    }

    bool create(std::string& error) { return esql::createDatabaseFile(database, kPageSize, kStartPassword, error); }

    testsupport::TempDir dir;
    std::string database = dir.file("repo.db");
};

// How a test's database path is written: as it is, or through a folder that is a link ("here",
// to the folder itself), where every message must still name the path as given, never the real
// one the files are made and removed at.
struct Route {
    const char* name;
    bool throughALink;
};

// A route as the test's name shows it, should it fail.
void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

class DatabaseFileRouteTest : public DatabaseFileTest, public ::testing::WithParamInterface<Route> {
protected:
    void SetUp() override {
        DatabaseFileTest::SetUp();
        if (!GetParam().throughALink) return;
        ASSERT_EQ(::symlink(".", dir.file("here").c_str()), 0);
        database = dir.file("here/repo.db");
    }
};

INSTANTIATE_TEST_SUITE_P(Routes, DatabaseFileRouteTest,
                         ::testing::Values(Route{"AsItIs", false}, Route{"ThroughAFolderLink", true}),
                         [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

TEST_F(DatabaseFileTest, TheBuildingFileIsSyncedBeforeItGetsTheDatabasesName) {
    std::string error;
    ASSERT_TRUE(create(error)) << error;
    const Publishing& seen = publishing();
    ASSERT_NE(seen.buildingAtLink, 0u) << "no link made through the seam";
    EXPECT_EQ(std::count(seen.syncedAtLink.begin(), seen.syncedAtLink.end(), seen.buildingAtLink), 1);
    EXPECT_EQ(inodeOf(database), seen.buildingAtLink);
    EXPECT_EQ(inodeOf(database + ".dbinit"), 0u);
    // Once it has that name, the folder that holds the name is put on disk too.
    EXPECT_EQ(seen.synced, (std::vector<ino_t>{seen.buildingAtLink, inodeOf(dir.path())}));
    // Neither the building file nor its folder is left open to a program another thread starts.
    EXPECT_FALSE(seen.leftOpenOnExec);
}

// The descriptors the process holds open.
size_t openDescriptors() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

// A creation and an erasure, made or refused, leave no descriptor open: the building file, a
// leftover one, the header read and the folder synced are all closed.
TEST_F(DatabaseFileTest, NoDescriptorIsLeftOpenByACreationOrAnErasure) {
    const size_t descriptors = openDescriptors();
    std::string error;
    ASSERT_TRUE(create(error)) << error;
    EXPECT_FALSE(create(error));
    ASSERT_TRUE(esql::eraseDatabaseFile(database, error)) << error;
    std::ofstream(database + ".dbinit") << "left by a dbinit that was killed";
    ASSERT_TRUE(create(error)) << error;
    ASSERT_TRUE(esql::eraseDatabaseFile(database, error)) << error;
    std::ofstream(dir.file("notes.db")) << "not a database of the engine, long enough to have a header's place";
    EXPECT_FALSE(esql::eraseDatabaseFile(dir.file("notes.db"), error));
    EXPECT_EQ(openDescriptors(), descriptors);
}

// A file at the database's name between the check that it was free and the link: the creation
// fails as for any existing file, which keeps its bytes, and leaves no building file.
TEST_P(DatabaseFileRouteTest, ADatabaseThatAppearsBeforeTheLinkIsNotReplaced) {
    publishing().appearing = "another database\n";
    std::string error;
    EXPECT_FALSE(create(error));
    EXPECT_NE(error.find("'" + database + "' already exists"), std::string::npos) << error;
    EXPECT_EQ(testsupport::TempDir::read(database), "another database\n");
    EXPECT_EQ(inodeOf(database + ".dbinit"), 0u);
}

// A link that fails for another reason than a file at the database's name (here the building
// file gone just before it) fails the creation with the system's reason under the database's
// name as given, not as a database that exists, and leaves nothing at either name.
TEST_P(DatabaseFileRouteTest, ALinkThatFailsOtherwiseIsToldWithTheSystemsReason) {
    publishing().buildingGoes = true;
    std::string error;
    EXPECT_FALSE(create(error));
    EXPECT_EQ(error, "cannot create '" + database + "': " + std::strerror(ENOENT));
    for (const char* suffix : {"", ".dbinit", ".dbinit-wal", ".dbinit-shm", ".dbinit-journal"}) {
        EXPECT_EQ(inodeOf(database + suffix), 0u) << suffix;
    }
}

// A database that cannot be filled (here its writes refused past a file size the process may
// not exceed, in a child process) fails the creation with the engine's reason, and the building
// file goes with its companions: nothing is left at either name.
TEST_P(DatabaseFileRouteTest, ADatabaseThatCannotBeFilledLeavesNothing) {
    constexpr rlim_t kLargestFile = 1024;  // less than one page of the new database
    const std::string seen = testsupport::runInChild([&] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        limit.rlim_cur = kLargestFile;
        if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return std::string("no limit set");
        }
        std::string error;
        if (create(error)) return std::string("created");
        return error.empty() ? std::string("refused without a reason") : std::string("refused");
    });
    EXPECT_EQ(seen, "refused");
    for (const char* suffix :
         {"", "-wal", "-shm", "-journal", ".dbinit", ".dbinit-wal", ".dbinit-shm", ".dbinit-journal"}) {
        EXPECT_EQ(inodeOf(database + suffix), 0u) << suffix;
    }
}

// A building file that cannot be put on disk fails the creation with the system's reason, and
// goes with its companions: nothing is left at either name.
TEST_P(DatabaseFileRouteTest, ABuildingFileThatCannotBeSyncedLeavesNothing) {
    esql::setPublishSeamsForTests(&failingSync, &beforeLink);
    std::string error;
    EXPECT_FALSE(create(error));
    EXPECT_EQ(error, "cannot write '" + database + ".dbinit': " + std::strerror(EIO));
    for (const char* suffix : {"", ".dbinit", ".dbinit-wal", ".dbinit-shm", ".dbinit-journal"}) {
        EXPECT_EQ(inodeOf(database + suffix), 0u) << suffix;
    }
}

// A leftover that is gone by the time it is opened (its dbinit removed it) is no failure: the
// name is free, and the creation makes the database there.
TEST_F(DatabaseFileTest, ALeftoverGoneBeforeItIsOpenedLeavesTheNameFree) {
    std::ofstream(database + ".dbinit") << "left by a dbinit that was killed";
    esql::setBeforeLeftoverOpenedForTests(&theLeftoverGoes);
    std::string error;
    EXPECT_TRUE(create(error)) << error;
    EXPECT_TRUE(leftoverRemoved()) << "the seam was not reached";
    EXPECT_NE(inodeOf(database), 0u);
    EXPECT_EQ(inodeOf(database + ".dbinit"), 0u);
}

// Another dbinit that puts its own file at the building name after this one locked the leftover
// there and before it removes it keeps that file: only the leftover that the name still names is
// removed, and this one then fails as for a creation at work.
TEST_P(DatabaseFileRouteTest, AFileAnotherPutsAtTheBuildingNameBeforeALeftoverGoesStays) {
    const std::string building = database + ".dbinit";
    std::ofstream(building) << "left by a dbinit that was killed\n";
    otherDbinit().bytes = "another dbinit's file\n";
    esql::setBeforeLeftoverRemovedForTests(&anotherTakesTheBuildingName);
    std::string error;
    EXPECT_FALSE(create(error));
    ASSERT_GE(otherDbinit().locked, 0) << "the seam was not reached";
    EXPECT_EQ(error, "another dbinit is creating this database (it holds '" + building + "')");
    EXPECT_EQ(testsupport::TempDir::read(building), otherDbinit().bytes);
    EXPECT_EQ(inodeOf(database), 0u);
}

// Another dbinit that takes the building name between this one's creation and its lock keeps
// it: this one finds the name no longer its file's, and fails as for a creation at work,
// without touching the other's file.
TEST_P(DatabaseFileRouteTest, ABuildingNameTakenByAnotherBeforeTheLockIsLeftToIt) {
    otherDbinit().bytes = "another dbinit's file\n";
    esql::setBeforeBuildingLockedForTests(&anotherTakesTheBuildingName);
    std::string error;
    EXPECT_FALSE(create(error));
    ASSERT_GE(otherDbinit().locked, 0) << "the seam was not reached";
    EXPECT_EQ(error, "another dbinit is creating this database (it holds '" + database + ".dbinit')");
    EXPECT_EQ(testsupport::TempDir::read(database + ".dbinit"), otherDbinit().bytes);
    EXPECT_EQ(inodeOf(database), 0u);
}

// A new building file that another holds locked when this dbinit comes to lock it is not waited
// for: the creation fails at once as for a creation at work, and leaves the file to the other.
// The creation runs in a child process that an alarm ends should the lock wait.
TEST_P(DatabaseFileRouteTest, ABuildingFileAnotherHoldsLockedIsNotWaitedFor) {
    constexpr unsigned kAlarmSeconds = 20;
    const std::string building = database + ".dbinit";
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(kAlarmSeconds);
        esql::setBeforeBuildingLockedForTests(&anotherHoldsTheNewBuildingFile);
        std::string error;
        const bool created = create(error);
        const bool held = otherDbinit().locked >= 0;
        ::_exit(!created && held && error == "another dbinit is creating this database (it holds '" + building + "')"
                    ? 0
                    : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << " (1: another outcome; ended by SIGALRM: the lock waited)";
    EXPECT_EQ(inodeOf(database), 0u);
    EXPECT_NE(inodeOf(building), 0u) << "the file the other holds was removed";
}

// A building file a killed dbinit left goes with its companions before a new one is made: a
// creation that then fails (another dbinit takes the building name before the lock) leaves none
// of them in the folder.
TEST_P(DatabaseFileRouteTest, ALeftoverGoesWithItsCompanionsThoughTheCreationThenFails) {
    const std::string building = database + ".dbinit";
    const char* const companions[] = {"-wal", "-shm", "-journal"};
    std::ofstream(building) << "left by a dbinit that was killed\n";
    for (const char* suffix : companions) std::ofstream(building + suffix) << "left beside it\n";
    otherDbinit().bytes = "another dbinit's file\n";
    esql::setBeforeBuildingLockedForTests(&anotherTakesTheBuildingName);
    std::string error;
    EXPECT_FALSE(create(error));
    ASSERT_GE(otherDbinit().locked, 0) << "the seam was not reached";
    EXPECT_EQ(error, "another dbinit is creating this database (it holds '" + building + "')");
    EXPECT_EQ(testsupport::TempDir::read(building), otherDbinit().bytes);
    for (const char* suffix : companions) EXPECT_EQ(inodeOf(building + suffix), 0u) << suffix;
}

// A path whose last name is no file's (empty, "." or "..") names a folder: it is refused as one,
// to be created or opened, and nothing is made.
TEST_F(DatabaseFileTest, APathThatNamesAFolderIsNoDatabaseFile) {
    for (const std::string& path : {dir.path() + "/", dir.file("."), dir.file("..")}) {
        SCOPED_TRACE(path);
        std::string real = "unchanged";
        errno = 0;
        EXPECT_FALSE(esql::realDatabasePath(path, real));
        EXPECT_EQ(errno, EISDIR);
        std::string error;
        EXPECT_FALSE(esql::openableDatabasePath(path, real, error));
        EXPECT_EQ(error, "cannot open '" + path + "': " + std::strerror(EISDIR));
        EXPECT_FALSE(esql::createDatabaseFile(path, kPageSize, kStartPassword, error));
        EXPECT_EQ(error, "cannot create '" + path + "': " + std::strerror(EISDIR));
    }
    EXPECT_EQ(publishing().synced, std::vector<ino_t>{});
}

// A database name the system refuses to look at (one character longer than a name may be) is
// refused under its own name, never under the building file's.
TEST_F(DatabaseFileTest, ANameThatCannotBeLookedAtIsRefusedAsItWasGiven) {
    const std::string path = dir.file(std::string(NAME_MAX + 1, 'n'));
    std::string error;
    EXPECT_FALSE(esql::createDatabaseFile(path, kPageSize, kStartPassword, error));
    EXPECT_EQ(error, "cannot create '" + path + "': " + std::strerror(ENAMETOOLONG));
    EXPECT_EQ(publishing().synced, std::vector<ino_t>{});
}

// Only a link at the database's own name is refused before the open; any other kind of entry
// there is left for the engine's open to refuse.
TEST_F(DatabaseFileTest, OnlyALinkAtTheDatabasesNameIsRefusedBeforeTheOpen) {
    ASSERT_EQ(::mkdir(dir.file("folder.db").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.db").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("folder.db", dir.file("link.db").c_str()), 0);
    for (const char* name : {"folder.db", "fifo.db"}) {
        SCOPED_TRACE(name);
        std::string real;
        std::string error;
        EXPECT_TRUE(esql::openableDatabasePath(dir.file(name), real, error)) << error;
        EXPECT_EQ(error, "");
    }
    std::string real;
    std::string error;
    EXPECT_FALSE(esql::openableDatabasePath(dir.file("link.db"), real, error));
    EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << error;
    // Reached through a folder that is a link, the refusal names the path as given.
    ASSERT_EQ(::symlink(".", dir.file("here").c_str()), 0);
    const std::string given = dir.file("here/link.db");
    EXPECT_FALSE(esql::openableDatabasePath(given, real, error));
    EXPECT_EQ(error, "'" + given +
                         "' is a symbolic link: a database file is never opened through a link at its own name");
}

// A companion that cannot be removed (a folder at its name) fails the erasure with its reason,
// though the database file itself is gone, and so are the other companions, before it and after.
TEST_P(DatabaseFileRouteTest, ACompanionThatCannotBeRemovedFailsTheErasure) {
    std::string error;
    ASSERT_TRUE(create(error)) << error;
    ASSERT_EQ(::mkdir((database + "-wal").c_str(), 0700), 0);
    for (const char* suffix : {"-journal", "-shm"}) std::ofstream(database + suffix) << "beside the database\n";
    EXPECT_FALSE(esql::eraseDatabaseFile(database, error));
    EXPECT_EQ(error, "cannot remove '" + database + "-wal': " + std::strerror(EISDIR));
    EXPECT_EQ(inodeOf(database), 0u);
    for (const char* suffix : {"-journal", "-shm"}) EXPECT_EQ(inodeOf(database + suffix), 0u) << suffix;
    EXPECT_EQ(::rmdir((database + "-wal").c_str()), 0);
}

// A database file whose name cannot be removed (its folder made immutable) fails the erasure
// with the system's reason under the path as given, and stays with its companions.
TEST_F(DatabaseFileTest, ADatabaseFileThatCannotBeRemovedFailsTheErasure) {
    ASSERT_EQ(::mkdir(dir.file("held").c_str(), 0700), 0);
    database = dir.file("held/repo.db");
    std::string error;
    ASSERT_TRUE(create(error)) << error;
    std::ofstream(database + "-wal") << "beside the database\n";
    const testsupport::ImmutableFolder immutable(dir.file("held"));
    if (!immutable.made()) GTEST_SKIP() << "no folder can be made immutable here";
    EXPECT_FALSE(esql::eraseDatabaseFile(database, error));
    EXPECT_EQ(error, "cannot remove '" + database + "': " + std::strerror(EPERM));
    EXPECT_NE(inodeOf(database), 0u);
    EXPECT_NE(inodeOf(database + "-wal"), 0u);
}

// A file at the database's name that is no database of the engine is refused under the path as
// given, and stays as it was.
TEST_P(DatabaseFileRouteTest, AFileThatIsNoDatabaseOfTheEngineIsNotErased) {
    const std::string bytes = "not a database of the engine, long enough to have a header's place\n";
    std::ofstream(database) << bytes;
    std::string error;
    EXPECT_FALSE(esql::eraseDatabaseFile(database, error));
    EXPECT_EQ(error, "'" + database + "' is not a database of this engine");
    EXPECT_EQ(testsupport::TempDir::read(database), bytes);
}

// What is left at the building name and is no regular file (a folder, a FIFO) fails the creation
// with that reason, at once, and stays; nothing is made. The creation runs in a child process
// that an alarm ends should it wait on the FIFO.
TEST_P(DatabaseFileRouteTest, ABuildingNameThatIsNoRegularFileFailsTheCreationAtOnce) {
    constexpr unsigned kAlarmSeconds = 20;
    const std::string building = database + ".dbinit";
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a FIFO");
        ASSERT_EQ(folder ? ::mkdir(building.c_str(), 0700) : ::mkfifo(building.c_str(), 0600), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(kAlarmSeconds);
            std::string error;
            const bool created = create(error);
            ::_exit(!created && error == "'" + building + "' is not a regular file" ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << " (1: another outcome; ended by SIGALRM: the open waited)";
        EXPECT_EQ(inodeOf(database), 0u);
        struct stat left;
        ASSERT_EQ(::lstat(building.c_str(), &left), 0);
        EXPECT_EQ(folder ? S_ISDIR(left.st_mode) : S_ISFIFO(left.st_mode), true);
        ASSERT_EQ(folder ? ::rmdir(building.c_str()) : ::unlink(building.c_str()), 0);
    }
}

// The page sizes taken are the powers of two from the least to the most SQLite takes; any other
// is refused by the creation under its number, and nothing is made.
TEST_F(DatabaseFileTest, APageSizeIsAPowerOfTwoWithinSQLitesBounds) {
    const struct {
        int pageSize;
        bool valid;
    } cases[] = {{0, false},    {-esql::kMinPageSize, false}, {esql::kMinPageSize / 2, false},
                 {esql::kMinPageSize - 1, false}, {esql::kMinPageSize, true}, {1000, false},
                 {kPageSize, true}, {esql::kMaxPageSize, true}, {esql::kMaxPageSize * 2, false},
                 {esql::kMaxPageSize + esql::kMinPageSize, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageSize);
        EXPECT_EQ(esql::isValidPageSize(c.pageSize), c.valid);
        if (c.valid) continue;
        std::string error;
        EXPECT_FALSE(esql::createDatabaseFile(database, c.pageSize, kStartPassword, error));
        EXPECT_EQ(error, "invalid page size " + std::to_string(c.pageSize));
        EXPECT_EQ(inodeOf(database), 0u);
        EXPECT_EQ(inodeOf(database + ".dbinit"), 0u);
    }
}

// The real path is the folder's, every link on the way resolved, and the last name as given:
// a file at the top of the file system gets one '/', a name without a folder is in the working
// directory's real path, and a last name that is a link stays unresolved.
TEST_F(DatabaseFileTest, TheRealPathIsTheFoldersRealPathAndTheNameAsGiven) {
    char* workingFolder = ::realpath(".", nullptr);
    ASSERT_NE(workingFolder, nullptr);
    const std::string working = workingFolder;
    std::free(workingFolder);
    char* tempFolder = ::realpath(dir.path().c_str(), nullptr);
    ASSERT_NE(tempFolder, nullptr);
    const std::string temp = tempFolder;
    std::free(tempFolder);
    ASSERT_EQ(::symlink(".", dir.file("here").c_str()), 0);
    ASSERT_EQ(::symlink("elsewhere.db", dir.file("link.db").c_str()), 0);
    const struct {
        std::string path;
        std::string real;
    } cases[] = {{"/top.db", "/top.db"},
                 {"name.db", (working == "/" ? "" : working) + "/name.db"},
                 {dir.file("here/here/repo.db"), temp + "/repo.db"},
                 {dir.file("here/link.db"), temp + "/link.db"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string real;
        EXPECT_TRUE(esql::realDatabasePath(c.path, real));
        EXPECT_EQ(real, c.real);
    }
    // A folder that is not there leaves the system's reason.
    std::string real = "unchanged";
    errno = 0;
    EXPECT_FALSE(esql::realDatabasePath(dir.file("missing/repo.db"), real));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(real, "unchanged");
}

// A database name that may be looked at, but whose building name (".dbinit" added) is too long
// for the system, fails the creation under the building file's name, at once; nothing is made.
// Reached through a folder that is a link, the message names the path as given, not the real one.
TEST_F(DatabaseFileTest, ABuildingNameTooLongForTheSystemFailsTheCreationUnderThatName) {
    ASSERT_EQ(::symlink(".", dir.file("here").c_str()), 0);
    const std::string name = std::string(NAME_MAX - 3, 'n') + ".db";
    for (const std::string& path : {dir.file(name), dir.file("here/" + name)}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(esql::createDatabaseFile(path, kPageSize, kStartPassword, error));
        EXPECT_EQ(error, "cannot create '" + path + ".dbinit': " + std::strerror(ENAMETOOLONG));
        EXPECT_EQ(inodeOf(dir.file(name)), 0u);
        EXPECT_EQ(publishing().synced, std::vector<ino_t>{});
    }
}

// What the erasure refuses before it removes anything, each under the path as given: a name not
// there, or in a folder not there; a name the system cannot look at; an entry that is no
// regular file (which stays).
TEST_F(DatabaseFileTest, AnErasureRefusesWhatIsNoFileOfANameUnderItsReason) {
    ASSERT_EQ(::mkdir(dir.file("folder.db").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.db").c_str(), 0600), 0);
    const std::string tooLong = dir.file(std::string(NAME_MAX + 1, 'n'));
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {dir.file("missing.db"), "database file '" + dir.file("missing.db") + "' not found"},
        {dir.file("missing/repo.db"), "database file '" + dir.file("missing/repo.db") + "' not found"},
        {tooLong, "cannot examine '" + tooLong + "': " + std::strerror(ENAMETOOLONG)},
        {dir.file("folder.db"), "'" + dir.file("folder.db") + "' is not a regular file"},
        {dir.file("fifo.db"), "'" + dir.file("fifo.db") + "' is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(esql::eraseDatabaseFile(c.path, error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_NE(inodeOf(dir.file("folder.db")), 0u);
    EXPECT_NE(inodeOf(dir.file("fifo.db")), 0u);
}

// A symbolic link at the building name, to a file or to nothing, is never followed: the creation
// fails at once with the system's reason for it, and the link and what it points at stay.
TEST_P(DatabaseFileRouteTest, ALinkAtTheBuildingNameIsNeverFollowed) {
    const std::string building = database + ".dbinit";
    const std::string target = dir.file("target");
    for (const bool toAFile : {true, false}) {
        SCOPED_TRACE(toAFile ? "a link to a file" : "a link to nothing");
        if (toAFile) std::ofstream(target) << "kept\n";
        ASSERT_EQ(::symlink(target.c_str(), building.c_str()), 0);
        std::string error;
        EXPECT_FALSE(create(error));
        EXPECT_EQ(error, "cannot open '" + building + "': " + std::strerror(ELOOP));
        struct stat left;
        ASSERT_EQ(::lstat(building.c_str(), &left), 0);
        EXPECT_TRUE(S_ISLNK(left.st_mode));
        if (toAFile) EXPECT_EQ(testsupport::TempDir::read(target), "kept\n");
        else EXPECT_EQ(inodeOf(target), 0u) << "a file was made through the link";
        EXPECT_EQ(inodeOf(database), 0u);
        ASSERT_EQ(::unlink(building.c_str()), 0);
        ::unlink(target.c_str());
    }
    EXPECT_EQ(publishing().synced, std::vector<ino_t>{});
}

// A link put at the database's name after the erasure found a regular file there is not followed
// to read the header: the erasure fails under the path as given, with the system's reason, and
// removes neither the link nor the database it leads to.
TEST_P(DatabaseFileRouteTest, AnErasureReadsNoHeaderThroughALinkPutAtTheName) {
    std::string error;
    ASSERT_TRUE(create(error)) << error;
    const std::string other = dir.file("other.db");
    ASSERT_TRUE(esql::createDatabaseFile(other, kPageSize, kStartPassword, error)) << error;
    esql::setBeforeHeaderReadForTests(&aLinkReplacesTheFile);
    EXPECT_FALSE(esql::eraseDatabaseFile(database, error));
    EXPECT_EQ(error, "cannot read '" + database + "': " + std::strerror(ELOOP));
    struct stat left;
    ASSERT_EQ(::lstat(database.c_str(), &left), 0) << "the link was removed";
    EXPECT_TRUE(S_ISLNK(left.st_mode));
    esql::setBeforeHeaderReadForTests(nullptr);
    EXPECT_TRUE(esql::eraseDatabaseFile(other, error)) << "the database behind the link: " << error;
}

}  // namespace

}  // namespace esql_database_file_test
