// Tests of the obsolete-file list: each listed file deleted once, in byte order of the paths,
// failures reported and passed over; and the edit histories kept while they hold versions
// that were not converted.
#include "convert/app/OldFiles.h"

#include "base/TreeDoor.h"
#include "convert/ConversionTotals.h"
#include "convert/SafePoint.h"
#include "convert/app/RepositoryTree.h"

#include "tests/convert/app/ConversionFixture.h"
#include "tests/support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace old_files_test {

namespace {

using namespace conversiontest;
using historywriter::EditHistory;

class OldFilesTest : public ConversionTest {
protected:
    PathName pathOf(const std::string& name) const { return PathName(dir.file(name).c_str()); }
    std::string existing(const std::string& name) const { return dir.write(name, "old"); }

    // Runs removeAll and answers what it wrote on standard error.
    std::string removeAll() {
        ::testing::internal::CaptureStderr();
        files.removeAll();
        return ::testing::internal::GetCapturedStderr();
    }
    static std::string removing(const std::string& path) { return "removing file " + path + "\n"; }
    // The stack holds the system's reason error, then that the file at path cannot be removed.
    // The messages from index first on say that path was not removed, for the system's error.
    static void expectNotRemoved(const std::string& path, int error, int first = 0) {
        const std::string reason = str(ExceptionHandler::instance().at(first).text());
        EXPECT_NE(reason.find(std::strerror(error)), std::string::npos) << reason;
        EXPECT_EQ(str(ExceptionHandler::instance().at(first + 1).text()), "The file '" + path + "' cannot be removed.");
    }

    OldFiles files;
};

TEST_F(OldFilesTest, APathAddedTwiceIsPrintedAndDeletedOnce) {
    const std::string a = existing("a");
    files.add(pathOf("a"));
    files.add(pathOf("a"));
    EXPECT_EQ(removeAll(), removing(a));
    EXPECT_FALSE(pathExists(a));
    EXPECT_EQ(joined(pushedSince(0)), "");
    EXPECT_EQ(files.count(), 2);
}

TEST_F(OldFilesTest, FilesGoInByteOrderOfTheirPathsAndNamesDifferingInCaseAreTwoFiles) {
    const std::string lower = existing("b");
    const std::string upper = existing("B");
    const std::string a = existing("a");
    files.add(pathOf("b"));
    files.add(pathOf("a"));
    files.add(pathOf("B"));
    files.add(pathOf("b"));
    EXPECT_EQ(removeAll(), removing(upper) + removing(a) + removing(lower));
    EXPECT_FALSE(pathExists(lower));
    EXPECT_FALSE(pathExists(upper));
    EXPECT_FALSE(pathExists(a));
}

TEST_F(OldFilesTest, AMissingFileIsReportedAndTheLaterEntriesStillGo) {
    const std::string later = existing("z");
    files.add(pathOf("z"));
    files.add(pathOf("missing"));
    EXPECT_EQ(removeAll(), removing(dir.file("missing")) + removing(later));
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 11027");
    expectNotRemoved(dir.file("missing"), ENOENT);
    EXPECT_FALSE(pathExists(later));
}

TEST_F(OldFilesTest, AReadOnlyFileIsNotMadeWritableButReportedAndTheWalkGoesOn) {
    const std::string locked = existing("locked");
    const std::string later = existing("later");
    ::chmod(locked.c_str(), 0444);
    files.add(pathOf("locked"));
    files.add(pathOf("later"));
    EXPECT_EQ(removeAll(), removing(later) + removing(locked));
    EXPECT_TRUE(pathExists(locked));
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 11027");
    expectNotRemoved(locked, EACCES);
    EXPECT_FALSE(pathExists(later));
}

// A file with another name (a hard link elsewhere) is deleted as any other: its name goes, and
// the other name keeps the bytes.
TEST_F(OldFilesTest, AFileWithAnotherNameHasItsQueuedNameRemoved) {
    const std::string queued = existing("queued");
    ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0755), 0);
    const std::string other = dir.file("elsewhere/other");
    ASSERT_EQ(::link(queued.c_str(), other.c_str()), 0);
    files.add(pathOf("queued"));
    EXPECT_EQ(removeAll(), removing(queued));
    EXPECT_FALSE(pathExists(queued));
    EXPECT_EQ(testsupport::TempDir::read(other), "old");
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// The files the safe point below watches, and how many of them it found still there at each
// of its calls.
struct SafePointWatch {
    std::vector<std::string> files;
    std::vector<int> leftAtEachCall;
};

SafePointWatch& safePointWatch() {
    static SafePointWatch watch;
    return watch;
}

void countTheWatchedFilesLeft() {
    int left = 0;
    for (const std::string& path : safePointWatch().files) left += pathExists(path) ? 1 : 0;
    safePointWatch().leftAtEachCall.push_back(left);
}

// Each deletion comes after a safe point of its own, where a stopped run ends with the files
// not yet deleted left whole.
TEST_F(OldFilesTest, ASafePointComesBeforeEachDeletion) {
    safePointWatch() = SafePointWatch{{existing("a"), existing("b"), existing("c")}, {}};
    for (const std::string& path : safePointWatch().files) files.add(PathName(path.c_str()));
    const SafePointAction former = setSafePointAction(&countTheWatchedFilesLeft);
    removeAll();
    setSafePointAction(former);
    EXPECT_EQ(safePointWatch().leftAtEachCall, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(joined(pushedSince(0)), "");
}

TEST_F(OldFilesTest, AnEmptyListPrintsNothing) {
    EXPECT_EQ(removeAll(), "");
    EXPECT_EQ(joined(pushedSince(0)), "");
}

TEST_F(OldFilesTest, TheProcessWideListIsOneInstance) {
    EXPECT_EQ(&obsoleteFiles(), &obsoleteFiles());
}


// Many histories in folders whose texts order subtly ("f-" before "f/", a folder inside
// another, names one of which begins another), queued by turns with versions several times
// each and beside paths added as they are: the list holds each queued path once, in the order
// it was first queued, and deletes every file once in byte order of the whole paths.
TEST_F(OldFilesTest, ManyHistoriesAreListedAndDeletedAsTheirPaths) {
    const std::vector<std::string> folders{dir.file("f"), dir.file("f-"), dir.file("f/sub"), dir.file("g")};
    std::vector<std::string> queuedOrder;
    std::set<std::string> all;
    for (const std::string& folder : folders) std::filesystem::create_directories(folder);
    for (int i = 0; i < 300; ++i) {
        const std::string& folder = folders[static_cast<std::size_t>(i * 7) % folders.size()];
        const std::string name = i % 3 == 0 ? "h" + std::to_string(i / 3) : "h" + std::to_string(i / 3) + "x";
        ASSERT_TRUE(EditHistory().edit("").edit("text\n").writeTo(folder, name));
        for (int round = 0; round <= i % 3; ++round) {
            files.addHistory(String(folder.c_str()), String(name.c_str()), String(std::to_string(round).c_str()));
        }
        for (const char* extension : {".s", ".e"}) queuedOrder.push_back(folder + "/" + name + extension);
        if (i % 50 == 0) {
            const std::string plain =
                dir.write(folder.substr(dir.path().size() + 1) + "/plain" + std::to_string(i), "old");
            files.add(PathName(plain.c_str()));
            queuedOrder.push_back(plain);
        }
    }
    // Queued again later: no new entry.
    files.addHistory(String(folders[0].c_str()), String("h0"), String("9"));
    for (const std::string& path : queuedOrder) all.insert(path);
    ASSERT_EQ(files.count(), static_cast<int>(queuedOrder.size()));
    for (int i = 0; i < files.count(); ++i) ASSERT_EQ(files.path(i), queuedOrder[static_cast<std::size_t>(i)]) << i;
    std::string expected;
    for (const std::string& path : all) expected += removing(path);
    EXPECT_EQ(removeAll(), expected);
    for (const std::string& path : all) EXPECT_FALSE(pathExists(path)) << path;
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// ---- edit histories holding versions that were not converted ----

class QueuedHistoryTest : public OldFilesTest {
protected:
    const OBID object = newId("File");
    const std::string name = nameOf(object);
    std::string historyFile() const { return historyDir() + "/" + name + ".e"; }
    std::string sourceFile() const { return historyDir() + "/" + name + ".s"; }
    void queue(const std::string& version) {
        files.addHistory(String(historyDir().c_str()), String(name.c_str()), String(version.c_str()));
    }
    // In byte order: name.e before name.s.
    std::string removingHistory() const { return removing(historyFile()) + removing(sourceFile()); }
    // Queues the history for version bbb in list and deletes, which keeps it: nothing is
    // printed and both its files stay. Answers what was pushed.
    std::string deleteKeepingTheHistory(OldFiles& list) {
        list.addHistory(String(historyDir().c_str()), String(name.c_str()), String("bbb"));
        ::testing::internal::CaptureStderr();
        list.removeAll();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(pathExists(historyFile()));
        EXPECT_TRUE(pathExists(sourceFile()));
        return joined(pushedSince(0));
    }
};

// However many of its versions are stored, a history holds two entries, so that the list does
// not grow with the versions.
TEST_F(QueuedHistoryTest, AHistoryIsQueuedOnceForAllItsVersions) {
    writeHistory(object, EditHistory().edit("").edit("one\n", "vaaa").edit("two\n", "vbbb").edit("3\n", "vccc"));
    for (const char* version : {"aaa", "bbb", "ccc", "bbb"}) queue(version);
    EXPECT_EQ(files.count(), 2);
    EXPECT_EQ(removeAll(), removingHistory());
    EXPECT_EQ(joined(pushedSince(0)), "");
}

TEST_F(QueuedHistoryTest, AHistoryWhoseNamedEditsWereAllStoredGoes) {
    writeHistory(object, EditHistory().edit("").edit("one\n", "vaaa").edit("two\n", "vbbb"));
    queue("aaa");
    queue("bbb");
    EXPECT_EQ(removeAll(), removingHistory());
    EXPECT_FALSE(pathExists(historyFile()));
    EXPECT_FALSE(pathExists(sourceFile()));
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// A history queued with an edit not converted whose history file is gone by the deletions (an
// earlier deletion took it) has nothing left to judge: no warning, not counted as kept, and
// what is left of it goes.
TEST_F(QueuedHistoryTest, AHistoryWhoseFileIsGoneByTheDeletionsIsJudgedNoMore) {
    writeHistory(object, EditHistory().edit("").edit("frozen\n", "vfff").edit("two\n", "vbbb"));
    queue("bbb");
    ASSERT_EQ(::unlink(historyFile().c_str()), 0);
    const long kept = ConversionTotals::historiesKept();
    EXPECT_EQ(removeAll(), removingHistory());
    EXPECT_FALSE(pathExists(sourceFile()));
    EXPECT_EQ(joined(pushedSince(0)), "SYSERR 11027");
    EXPECT_EQ(ConversionTotals::historiesKept(), kept);
}

// A history file whose status cannot be read by the deletions (a link there by now that leads
// to itself) is not taken as gone: the history is judged as any other and kept, its source
// file with it, beside the system's reason.
TEST_F(QueuedHistoryTest, AHistoryFileWhoseStatusCannotBeReadByTheDeletionsIsNotTakenAsGone) {
    writeHistory(object, EditHistory().edit("").edit("frozen\n", "vfff").edit("two\n", "vbbb"));
    queue("bbb");
    ASSERT_EQ(::unlink(historyFile().c_str()), 0);
    ASSERT_EQ(::symlink((name + ".e").c_str(), historyFile().c_str()), 0);
    const long kept = ConversionTotals::historiesKept();
    EXPECT_EQ(removeAll(), "");
    struct stat status;
    EXPECT_EQ(::lstat(historyFile().c_str(), &status), 0);
    EXPECT_TRUE(pathExists(sourceFile()));
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195025");
    EXPECT_NE(str(ExceptionHandler::instance().at(0).text()).find(std::strerror(ELOOP)), std::string::npos);
    EXPECT_EQ(ConversionTotals::historiesKept(), kept + 1);
}

TEST_F(QueuedHistoryTest, AnEditOfAVersionNeitherStoredNorWorkingKeepsBothFiles) {
    writeHistory(object, EditHistory().edit("").edit("frozen\n", "vfff").edit("two\n", "vbbb"));
    queue("bbb");
    EXPECT_EQ(removeAll(), "");
    EXPECT_TRUE(pathExists(historyFile()));
    EXPECT_TRUE(pathExists(sourceFile()));
    ASSERT_EQ(joined(pushedSince(0)), "195025");
    const Message& warning = ExceptionHandler::instance().at(0);
    EXPECT_EQ(warning.severity(), WARNING);
    const std::string text = str(warning.text());
    EXPECT_NE(text.find(historyFile()), std::string::npos) << text;
    EXPECT_NE(text.find("vfff"), std::string::npos) << text;
}

// The stored names of a history are told apart whole: a name that is the start, the end or a
// join of stored names, or the empty name, is not stored by them.
TEST_F(QueuedHistoryTest, OnlyAWholeStoredNameCountsAsStored) {
    const struct {
        std::vector<const char*> stored;
        const char* edit;
        bool kept;
    } cases[] = {
        {{"abc"}, "vab", true},       {{"abc"}, "vbc", true},         {{"ab", "c"}, "vabc", true},
        {{"ab", "cd"}, "vbc", true},  {{"", "ab"}, "vab", false},     {{"ab", ""}, "vb", true},
        {{"x", "ab", "y"}, "vab", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        ExceptionHandler::instance().clear();
        OldFiles list;
        writeHistory(object, EditHistory().edit("").edit("one\n", c.edit));
        for (const char* version : c.stored) {
            list.addHistory(String(historyDir().c_str()), String(name.c_str()), String(version));
        }
        testing::internal::CaptureStderr();
        list.removeAll();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(pathExists(historyFile()), c.kept);
        EXPECT_EQ(joined(pushedSince(0)), c.kept ? "195025" : "");
    }
}

TEST_F(QueuedHistoryTest, AnEditWhoseVersionHasAWorkingFileDoesNotKeepTheHistory) {
    writeHistory(object, EditHistory().edit("").edit("working\n", "vwww").edit("two\n", "vbbb"));
    dir.write("obj/www", "working\n");
    queue("bbb");
    EXPECT_EQ(removeAll(), removingHistory());
    EXPECT_FALSE(pathExists(historyFile()));
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// A damaged history's edit name that is no plain file name ("v." names the object's directory
// itself) never stands for a working file: the edit is unconverted and keeps the history.
TEST_F(QueuedHistoryTest, AnEditNameThatIsNoPlainFileNameIsNoWorkingFile) {
    for (const char* edit : {"v.", "v..", "v../obj", "v./bbb"}) {
        SCOPED_TRACE(edit);
        ExceptionHandler::instance().clear();
        OldFiles list;
        writeHistory(object, EditHistory().edit("").edit("lost\n", edit).edit("two\n", "vbbb"));
        dir.write("obj/bbb", "working\n");
        EXPECT_EQ(deleteKeepingTheHistory(list), "195025");
    }
}

// Only a working file known to be there stands for a version: one whose status cannot be read
// (a link that leads to itself, a name longer than the system takes) keeps the history, with
// the system's reason and the warning.
TEST_F(QueuedHistoryTest, AWorkingFileWhoseStatusCannotBeReadIsNotTakenAsThere) {
    const std::string tooLong(300, 'w');
    const struct {
        const char* what;
        std::string version;
        bool loop;
    } cases[] = {{"a link to itself", "www", true}, {"a name too long", tooLong, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExceptionHandler::instance().clear();
        OldFiles list;
        writeHistory(object, EditHistory().edit("").edit("unknown\n", "v" + c.version).edit("two\n", "vbbb"));
        if (c.loop) {
            ASSERT_EQ(::symlink(c.version.c_str(), dir.file("obj/" + c.version).c_str()), 0);
        }
        EXPECT_EQ(deleteKeepingTheHistory(list), "SYSERR 195025");
    }
}

TEST_F(QueuedHistoryTest, UnnamedEditsAndNamesOfNoVersionKeepNothing) {
    writeHistory(object, EditHistory().edit("").edit("x\n", "").edit("y\n", "release").edit("v\n", "v").edit("z\n", "vbbb"));
    queue("bbb");
    EXPECT_EQ(removeAll(), removingHistory());
    EXPECT_EQ(joined(pushedSince(0)), "");
}

TEST_F(QueuedHistoryTest, AHistoryQueuedTwiceIsDecidedOnceAndWarnsOnce) {
    writeHistory(object, EditHistory().edit("lost\n", "vlll").edit("two\n", "vbbb"));
    queue("bbb");
    queue("bbb");
    EXPECT_EQ(removeAll(), "");
    EXPECT_EQ(joined(pushedSince(0)), "195025");
}

// Every edit not converted is told, not only the first met: one warning each, in the order of
// the history's names, each naming its edit; the edits stored and working between them are not.
TEST_F(QueuedHistoryTest, EachEditNotConvertedHasAWarningOfItsOwn) {
    writeHistory(object, EditHistory()
                             .edit("")
                             .edit("lost\n", "vlll")
                             .edit("working\n", "vwww")
                             .edit("gone\n", "vggg")
                             .edit("two\n", "vbbb"));
    dir.write("obj/www", "working\n");
    queue("bbb");
    EXPECT_EQ(removeAll(), "");
    ASSERT_EQ(joined(pushedSince(0)), "195025 195025");
    const std::string first = str(ExceptionHandler::instance().at(0).text());
    const std::string second = str(ExceptionHandler::instance().at(1).text());
    EXPECT_NE(first.find("vggg"), std::string::npos) << first;
    EXPECT_NE(second.find("vlll"), std::string::npos) << second;
    EXPECT_NE(second.find(historyFile()), std::string::npos) << second;
}

// One warning names the history and gives the program's reason; the program's own message
// (which names no file) is not left beside it.
TEST_F(QueuedHistoryTest, AnUnreadableHistoryIsKeptWithAWarningThatNamesIt) {
    writeHistory(object, EditHistory().edit("one\n", "vbbb"), "H broken\n");
    queue("bbb");
    EXPECT_EQ(removeAll(), "");
    EXPECT_TRUE(pathExists(historyFile()));
    EXPECT_TRUE(pathExists(sourceFile()));
    ASSERT_EQ(joined(pushedSince(0)), "195084");
    const Message& warning = ExceptionHandler::instance().at(0);
    EXPECT_EQ(warning.severity(), WARNING);
    const std::string text = str(warning.text());
    EXPECT_NE(text.find("'" + historyFile() + "'"), std::string::npos) << text;
    EXPECT_NE(text.find("(Header line has wrong length)"), std::string::npos) << text;
    EXPECT_FALSE(ExceptionHandler::instance().containsError());
}

// The reason an unreadable history's warning gives is the program's messages, the one that
// names the failed step first and the system's reason after it.
TEST_F(QueuedHistoryTest, TheReasonOfAnUnreadableHistoryGivesTheFailedStepBeforeTheSystemsReason) {
    writeHistory(object, EditHistory().edit("one\n", "vbbb"));
    ASSERT_EQ(::unlink(historyFile().c_str()), 0);
    ASSERT_EQ(::mkdir(historyFile().c_str(), 0755), 0);
    queue("bbb");
    EXPECT_EQ(removeAll(), "");
    ASSERT_EQ(joined(pushedSince(0)), "195084");
    const std::string text = str(ExceptionHandler::instance().at(0).text());
    const std::string reason =
        "(Cannot open edit history file \"" + historyFile() + "\": " + std::strerror(EISDIR) + ")";
    EXPECT_NE(text.find(reason), std::string::npos) << text;
    EXPECT_TRUE(pathExists(sourceFile()));
}

// A history file that is no regular file (a FIFO left where the history was) is refused, not
// waited for; its refusal stays on the stack beside the warning, so that the run ends with it.
TEST_F(QueuedHistoryTest, AHistoryFileThatIsNoRegularFileLeavesItsRefusalOnTheStack) {
    FileForReading::reportRefusalsWith(testsupport::kRefusalMessage);
    writeHistory(object, EditHistory().edit("one\n", "vbbb"));
    std::filesystem::remove(historyFile());
    const testsupport::SpecialFile fifo(testsupport::SpecialKind::fifo, historyFile());
    ASSERT_TRUE(fifo.made());
    ASSERT_TRUE(testsupport::returnsWithin([this] { queue("bbb"); }, testsupport::kRefusalPatience, historyFile()));
    const std::string pushed = joined(pushedSince(0));
    EXPECT_NE(pushed.find("195090"), std::string::npos) << pushed;
    EXPECT_TRUE(ExceptionHandler::instance().containsError());
    EXPECT_EQ(removeAll(), "");
    EXPECT_TRUE(pathExists(sourceFile()));
}

// Each kept history counts once for the line of totals, whatever keeps it and however often
// it was queued; a history that goes counts nothing.
TEST_F(QueuedHistoryTest, EveryKeptHistoryIsCountedOnce) {
    const long before = ConversionTotals::historiesKept();
    writeHistory(object, EditHistory().edit("lost\n", "vlll").edit("two\n", "vbbb"));
    queue("bbb");
    queue("bbb");
    const OBID unreadable = newId("File");
    writeHistory(unreadable, EditHistory().edit("one\n", "vbbb"), "H broken\n");
    files.addHistory(String(historyDir().c_str()), String(nameOf(unreadable).c_str()), String("bbb"));
    const OBID converted = newId("File");
    writeHistory(converted, EditHistory().edit("").edit("one\n", "vaaa"));
    files.addHistory(String(historyDir().c_str()), String(nameOf(converted).c_str()), String("aaa"));
    removeAll();
    EXPECT_EQ(ConversionTotals::historiesKept() - before, 2);
    // The histories go in the order of their paths, which the new identifiers decide.
    Pushed pushed = pushedSince(0);
    std::sort(pushed.begin(), pushed.end());
    EXPECT_EQ(joined(pushed), "195025 195084");
}

// A folder that lay inside the repository directory when the run wrote there and leads
// outside when the files go: it is judged again, and its files stay with the message that
// names it.
TEST_F(OldFilesTest, AFileWhoseFolderLeadsOutsideByNowIsNotDeleted) {
    testsupport::TempDir elsewhere;
    ASSERT_EQ(::mkdir(elsewhere.file("moved").c_str(), 0755), 0);
    const std::string kept = elsewhere.write("moved/x.e", "6.1\n");
    const std::string keptToo = elsewhere.write("moved/x.s", "6.1\n");
    const std::string other = existing("other");
    struct Root {
        explicit Root(const std::string& path) { RepositoryTree::setRoot(String(path.c_str())); }
        ~Root() { RepositoryTree::reset(); }
    } root(dir.path());
    ASSERT_EQ(::mkdir(dir.file("moved").c_str(), 0755), 0);
    EXPECT_EQ(RepositoryTree::checkFolder(String(dir.file("moved").c_str())), 0);
    ASSERT_EQ(::rmdir(dir.file("moved").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.file("moved").c_str(), dir.file("moved").c_str()), 0);
    files.add(pathOf("moved/x.e"));
    files.add(pathOf("moved/x.s"));
    files.add(pathOf("other"));
    EXPECT_EQ(removeAll(), removing(other));
    EXPECT_EQ(testsupport::TempDir::read(kept), "6.1\n");
    EXPECT_EQ(testsupport::TempDir::read(keptToo), "6.1\n");
    EXPECT_FALSE(pathExists(other));
    EXPECT_EQ(joined(pushedSince(0)), "195080") << "the folder refused once for both its files";
}

// Where the seam below moves the folder whose first file goes, and the link it leaves at its name.
struct FolderMove {
    std::string folder;
    std::string aside;
    std::string linkTarget;
    bool done = false;
};

FolderMove& folderMove() {
    static FolderMove move;
    return move;
}

// Just before the first deletion: the folder moved aside and a link to elsewhere at its name.
void moveTheFolderBeforeItsFirstDeletion(const TreeDoor& /*door*/) {
    FolderMove& move = folderMove();
    if (move.done) return;
    move.done = true;
    ASSERT_EQ(::rename(move.folder.c_str(), move.aside.c_str()), 0);
    ASSERT_EQ(::symlink(move.linkTarget.c_str(), move.folder.c_str()), 0);
}

// The files of one folder go through the folder reached once for them: a folder swapped for a
// link while they go still has them all deleted where they were, and nothing where the link
// leads is touched.
TEST_F(OldFilesTest, TheFilesOfAFolderGoThroughTheFolderReachedOnce) {
    testsupport::TempDir elsewhere;
    ASSERT_EQ(::mkdir(elsewhere.file("a").c_str(), 0755), 0);
    const std::string outsideX = elsewhere.write("a/x", "outside\n");
    const std::string outsideY = elsewhere.write("a/y", "outside\n");
    struct Root {
        explicit Root(const std::string& path) { RepositoryTree::setRoot(String(path.c_str())); }
        ~Root() { RepositoryTree::reset(); }
    } root(dir.path());
    std::filesystem::create_directories(dir.file("a"));
    existing("a/x");
    existing("a/y");
    files.add(pathOf("a/x"));
    files.add(pathOf("a/y"));
    folderMove() = FolderMove{dir.file("a"), dir.file("a.moved"), elsewhere.file("a")};
    TreeDoor::setBeforeChange(&moveTheFolderBeforeItsFirstDeletion);
    const std::string told = removeAll();
    TreeDoor::setBeforeChange(nullptr);
    ASSERT_TRUE(folderMove().done);
    EXPECT_EQ(told, removing(dir.file("a/x")) + removing(dir.file("a/y")));
    EXPECT_EQ(joined(pushedSince(0)), "");
    EXPECT_TRUE(conversiontest::listing(dir.file("a.moved")).empty());
    EXPECT_EQ(testsupport::TempDir::read(outsideX), "outside\n");
    EXPECT_EQ(testsupport::TempDir::read(outsideY), "outside\n");
}

// A file whose folder is gone (or is a file by now) is reported as missing, each file of that
// folder with the reason its reach met; nothing of that name goes in the folder whose files
// went just before it.
TEST_F(OldFilesTest, AFileOfAFolderThatIsGoneTouchesNoOtherFolder) {
    const struct {
        const char* folder;
        bool aFileThere;
        int error;
    } cases[] = {{"gone", false, ENOENT}, {"plain", true, ENOTDIR}};
    std::filesystem::create_directories(dir.file("a"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ExceptionHandler::instance().clear();
        files.clear();
        if (c.aFileThere) existing(c.folder);
        const std::string listed = existing("a/y");
        const std::string sameName = existing("a/x");
        const std::string folder = dir.file(c.folder);
        files.add(pathOf("a/y"));
        files.add(pathOf(std::string(c.folder) + "/x"));
        files.add(pathOf(std::string(c.folder) + "/z"));
        EXPECT_EQ(removeAll(), removing(listed) + removing(folder + "/x") + removing(folder + "/z"));
        EXPECT_FALSE(pathExists(listed));
        EXPECT_EQ(testsupport::TempDir::read(sameName), "old");
        ASSERT_EQ(joined(pushedSince(0)), "SYSERR 11027 SYSERR 11027");
        expectNotRemoved(folder + "/x", c.error);
        expectNotRemoved(folder + "/z", c.error, 2);
    }
}

// The descriptors of this process.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) count += entry.is_symlink() ? 1 : 0;
    return count;
}

// The files deleted keep no descriptor open once the deletions are done, so that each file
// is freed: those of one folder, of several, and beside a file that was missing.
TEST_F(OldFilesTest, TheDeletedFilesKeepNoDescriptorOpen) {
    std::filesystem::create_directories(dir.file("a"));
    std::filesystem::create_directories(dir.file("b"));
    std::vector<std::string> deleted;
    for (const char* name : {"a/x", "a/y", "b/x", "top"}) deleted.push_back(existing(name));
    for (const std::string& path : deleted) files.add(PathName(path.c_str()));
    files.add(pathOf("a/missing"));
    // The tree keeps a descriptor of each file system it has reached, for its syncs, until it
    // is reset: those are not the deletions' to close.
    RepositoryTree::reset();
    const std::size_t open = openDescriptors();
    removeAll();
    RepositoryTree::reset();
    EXPECT_EQ(openDescriptors(), open);
    for (const std::string& path : deleted) EXPECT_FALSE(pathExists(path)) << path;
}

TEST_F(QueuedHistoryTest, OtherFilesOfTheListStillGoBesideAKeptHistory) {
    writeHistory(object, EditHistory().edit("lost\n", "vlll").edit("two\n", "vbbb"));
    const std::string other = existing("other");
    queue("bbb");
    files.add(pathOf("other"));
    EXPECT_EQ(removeAll(), removing(other));
    EXPECT_FALSE(pathExists(other));
    EXPECT_TRUE(pathExists(historyFile()));
}

// ---- what an interrupted deletion left of a history ----

// A run cut short between the two files of a history left only name.s: the next run queues
// what is left and deletes it, though nothing can be read from it.
TEST_F(QueuedHistoryTest, TheSourceFileLeftOfAHistoryGoesWithoutMessage) {
    writeHistory(object, EditHistory().edit("").edit("one\n", "vaaa"));
    ASSERT_EQ(::unlink(historyFile().c_str()), 0);
    files.addHistoryLeft(String(historyDir().c_str()), String(name.c_str()), String("aaa"));
    EXPECT_EQ(files.count(), 1);
    EXPECT_EQ(removeAll(), removing(sourceFile()));
    EXPECT_FALSE(pathExists(sourceFile()));
    EXPECT_EQ(joined(pushedSince(0)), "");
}

TEST_F(QueuedHistoryTest, AHistoryLeftWholeIsQueuedAndDecidedAsAnyOther) {
    writeHistory(object, EditHistory().edit("").edit("lost\n", "vlll").edit("one\n", "vaaa"));
    files.addHistoryLeft(String(historyDir().c_str()), String(name.c_str()), String("aaa"));
    EXPECT_EQ(files.count(), 2);
    EXPECT_EQ(removeAll(), "");
    EXPECT_TRUE(pathExists(historyFile()));
    EXPECT_EQ(joined(pushedSince(0)), "195025");
}

TEST_F(QueuedHistoryTest, NothingIsQueuedForAHistoryThatIsGone) {
    makeHistoryDir();
    files.addHistoryLeft(String(historyDir().c_str()), String(name.c_str()), String("aaa"));
    EXPECT_EQ(files.count(), 0);
    EXPECT_EQ(removeAll(), "");
    EXPECT_EQ(joined(pushedSince(0)), "");
}

}  // namespace

}  // namespace old_files_test
