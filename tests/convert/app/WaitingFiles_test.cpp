// Tests of the waiting files: new contents written beside their originals, which stay as they
// were until the files are put in place; a file that cannot be put in place stays beside its
// original with the messages, and the waiting files of a run that ends first are deleted.
#include "convert/app/WaitingFiles.h"

#include "base/TreeDoor.h"
#include "convert/app/RepositoryTree.h"

#include "tests/convert/app/ConversionFixture.h"
#include "tests/repository/files/FileStoreFixture.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace waiting_files_test {

namespace {

using namespace conversiontest;
// Not the namespace of ConversionListing.h, which another file of the unit may include.
using conversiontest::listing;
using filestoretest::modeOf;

class WaitingFilesTest : public ConversionTest {
protected:
    PathName original(const std::string& name, const std::string& text) const {
        return PathName(dir.write(name, text).c_str());
    }
    static std::string read(const PathName& path) { return testsupport::TempDir::read(path.fullName()); }
    std::set<std::string> names() const { return listing(dir.path()); }

    // The repository is the test's directory until the test ends, however it ends.
    struct RootForTheTest {
        explicit RootForTheTest(const std::string& root) { RepositoryTree::setRoot(String(root.c_str())); }
        ~RootForTheTest() { RepositoryTree::reset(); }
    };

    // Waiting files for "level/a" and "b" added to files, then the folder "level" moved into
    // outside, a link leading there in its place: answers where it went ("" when it could not).
    std::string waitForTwoThenLeadTheirLevelOutside(WaitingFiles& files, const std::string& outside) {
        if (::mkdir(dir.file("level").c_str(), 0755) != 0) return "";
        const PathName a = original("level/a", "old a\n");
        const PathName b = original("b", "old b\n");
        if (files.add(a, "new a\n") != 0 || files.add(b, "new b\n") != 0) return "";
        const std::string moved = outside + "/level";
        if (::rename(dir.file("level").c_str(), moved.c_str()) != 0) return "";
        return ::symlink(moved.c_str(), dir.file("level").c_str()) == 0 ? moved : "";
    }
};

TEST_F(WaitingFilesTest, TheOriginalStaysUntilThePlacingWhichLeavesNoWaitingFile) {
    const PathName a = original("a", "old a\n");
    const PathName b = original("b", "old b\n");
    ::chmod(a.fullName(), 0640);
    WaitingFiles files;
    ASSERT_EQ(files.add(a, "new a\n"), 0) << joined(pushedSince(0));
    ASSERT_EQ(files.add(b, "new b\n"), 0) << joined(pushedSince(0));
    EXPECT_EQ(read(a), "old a\n");
    EXPECT_EQ(testsupport::TempDir::read(WaitingFiles::waitingPath(a)), "new a\n");
    EXPECT_EQ(modeOf(WaitingFiles::waitingPath(a)), 0640);
    EXPECT_EQ(names(), (std::set<std::string>{"a", "a.new", "b", "b.new"}));

    EXPECT_EQ(files.placeAll(), 0);
    EXPECT_EQ(read(a), "new a\n");
    EXPECT_EQ(read(b), "new b\n");
    EXPECT_EQ(modeOf(a.fullName()), 0640);
    EXPECT_EQ(names(), (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(files.originals().empty());
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// With the standard input closed the waiting file may be made as descriptor 0: it is written,
// closed and put in place like any other.
TEST_F(WaitingFilesTest, AWaitingFileMadeAsDescriptorZeroIsWrittenAndPlaced) {
    std::filesystem::create_directories(dir.file("sub/deeper"));
    const PathName a = original("sub/deeper/a", "old a\n");
    const std::string outcome = testsupport::runInChild([&] {
        close(0);
        WaitingFiles files;
        const int added = files.add(a, "new a\n");
        const bool closed = fcntl(0, F_GETFD) == -1;
        const int placed = files.placeAll();
        return std::to_string(added) + (closed ? " closed " : " open ") + std::to_string(placed) + " " +
               joined(pushedSince(0));
    });
    EXPECT_EQ(outcome, "0 closed 0 ");
    EXPECT_EQ(read(a), "new a\n");
    EXPECT_EQ(listing(dir.file("sub/deeper")), (std::set<std::string>{"a"}));
}

// Outside a repository tree, or in one of the run's own account, no owner is given, and the
// original's mode is kept whole, the world-writable bit included.
TEST_F(WaitingFilesTest, WithoutAnOwnerGivenTheOriginalsModeIsKeptWhole) {
    for (const bool inTree : {false, true}) {
        SCOPED_TRACE(inTree ? "in the run's own tree" : "outside a tree");
        if (inTree) RepositoryTree::setRoot(String(dir.path().c_str()));
        const PathName a = original("a", "old a\n");
        ASSERT_EQ(::chmod(a.fullName(), 0666), 0);
        WaitingFiles files;
        EXPECT_EQ(files.add(a, "new a\n"), 0) << joined(pushedSince(0));
        EXPECT_EQ(modeOf(WaitingFiles::waitingPath(a)), 0666);
        EXPECT_EQ(files.placeAll(), 0);
        RepositoryTree::reset();
        EXPECT_EQ(modeOf(a.fullName()), 0666);
        EXPECT_EQ(joined(pushedSince(0)), "");
    }
}

TEST_F(WaitingFilesTest, AFileThatCannotBePutInPlaceStaysBesideItsOriginalAndTheOthersArePlaced) {
    const PathName a = original("a", "old a\n");
    const PathName b = original("b", "old b\n");
    WaitingFiles files;
    ASSERT_EQ(files.add(a, "new a\n"), 0);
    ASSERT_EQ(files.add(b, "new b\n"), 0);
    // A directory with an entry where the original was: no file can be renamed over it.
    ASSERT_EQ(::unlink(a.fullName()), 0);
    ASSERT_EQ(::mkdir(a.fullName(), 0755), 0);
    dir.write("a/inside", "x");
    EXPECT_EQ(files.placeAll(), -1);
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 11028 195050");
    EXPECT_EQ(str(ExceptionHandler::instance().at(2).text()),
              "The rewritten file '" + WaitingFiles::waitingPath(a) + "' cannot be put in place of '" +
                  std::string(a.fullName()) + "': it stays beside it, and no 6.1 file is deleted.");
    EXPECT_EQ(testsupport::TempDir::read(WaitingFiles::waitingPath(a)), "new a\n");
    EXPECT_EQ(read(b), "new b\n");
    // Kept for a new run: the end of the list deletes nothing more.
    files.discardAll();
    EXPECT_TRUE(pathExists(WaitingFiles::waitingPath(a)));
}

TEST_F(WaitingFilesTest, TheWaitingFilesOfARunThatEndsBeforeThePlacingAreDeleted) {
    const PathName a = original("a", "old a\n");
    {
        WaitingFiles files;
        ASSERT_EQ(files.add(a, "new a\n"), 0);
    }
    EXPECT_EQ(names(), (std::set<std::string>{"a"}));
    EXPECT_EQ(read(a), "old a\n");
}

TEST_F(WaitingFilesTest, AnOriginalGivenAgainIsListedOnceWithItsLastContents) {
    const PathName a = original("a", "old a\n");
    // What an earlier, killed run left.
    dir.write("a.new", "a much longer leftover of an earlier run\n");
    WaitingFiles files;
    ASSERT_EQ(files.add(a, "first\n"), 0);
    ASSERT_EQ(files.add(a, "second\n"), 0);
    EXPECT_EQ(files.originals(), (std::vector<std::string>{a.fullName()}));
    EXPECT_EQ(testsupport::TempDir::read(WaitingFiles::waitingPath(a)), "second\n");
    EXPECT_EQ(files.placeAll(), 0);
    EXPECT_EQ(read(a), "second\n");
}

// A link named as the waiting file, to a file or to nothing: whatever add answers, the new text
// does not go through the link, and the link's target stays as it was (or absent).
TEST_F(WaitingFilesTest, TheNewTextIsNeverWrittenThroughALinkNamedAsTheWaitingFile) {
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        testsupport::TempDir outside;
        const std::string target = outside.file("target");
        if (!dangling) outside.write("target", "outside\n");
        const PathName a = original("a", "old a\n");
        ASSERT_EQ(::symlink(target.c_str(), WaitingFiles::waitingPath(a).c_str()), 0);
        WaitingFiles files;
        files.add(a, "new a\n");
        files.discardAll();
        EXPECT_EQ(pathExists(target), !dangling);
        if (!dangling) {
            EXPECT_EQ(testsupport::TempDir::read(target), "outside\n");
        }
        EXPECT_EQ(read(a), "old a\n");
        ::unlink(WaitingFiles::waitingPath(a).c_str());
    }
}

// Another name of a file elsewhere at the waiting name (a hard link, say to a file outside the
// tree): the waiting file is made anew, and that file keeps its bytes.
TEST_F(WaitingFilesTest, AHardLinkAtTheWaitingNameIsReplacedAndItsOtherNameKeepsItsBytes) {
    const std::string victim = dir.write("victim", "precious\n");
    const PathName a = original("a", "old a\n");
    ASSERT_EQ(::link(victim.c_str(), WaitingFiles::waitingPath(a).c_str()), 0);
    WaitingFiles files;
    ASSERT_EQ(files.add(a, "new a\n"), 0) << joined(pushedSince(0));
    EXPECT_EQ(testsupport::TempDir::read(victim), "precious\n");
    EXPECT_EQ(testsupport::TempDir::read(WaitingFiles::waitingPath(a)), "new a\n");
    EXPECT_EQ(files.placeAll(), 0);
    EXPECT_EQ(read(a), "new a\n");
    EXPECT_EQ(testsupport::TempDir::read(victim), "precious\n");
    EXPECT_EQ(joined(pushedSince(0)), "");
}

// A write that fails (the file-size limit of a child process, as on a full disk) lists nothing
// and leaves no part of the waiting file.
TEST_F(WaitingFilesTest, AFailedWriteLeavesNoPartialWaitingFile) {
    const PathName a = original("a", "old a\n");
    const std::string outcome = storetest::runWithFileSizeLimit(4, [&] {
        WaitingFiles files;
        const int added = files.add(a, "much more than four bytes\n");
        return std::to_string(added) + " " + joined(pushedSince(0)) + " " + std::to_string(files.originals().size());
    });
    EXPECT_EQ(outcome, "-1 SYSERR 11020 0");
    EXPECT_EQ(names(), (std::set<std::string>{"a"}));
    EXPECT_EQ(read(a), "old a\n");
}

// The permission bits of what was at the waiting name when the door was last about to change
// it; -1 when nothing was there.
int& waitingModeBeforeChange() {
    static int mode = -1;
    return mode;
}

void noteTheWaitingFilesMode(const TreeDoor& door) {
    struct stat status;
    waitingModeBeforeChange() = door.status(status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

// Until it is written whole and given its original's mode, a waiting file is open to the run's
// account alone, whatever the original's mode: a write that fails part way (the file-size limit
// of a child process) leaves the file, just before it is discarded, as another account could
// have found it meanwhile.
TEST_F(WaitingFilesTest, AWaitingFileIsTheRunsAccountsAloneUntilItHasItsOriginalsMode) {
    const PathName a = original("a", "old a\n");
    ASSERT_EQ(::chmod(a.fullName(), 0644), 0);
    const std::string outcome = storetest::runWithFileSizeLimit(4, [&] {
        const storetest::Umask usual(022);
        TreeDoor::setBeforeChange(&noteTheWaitingFilesMode);
        WaitingFiles files;
        const int added = files.add(a, "much more than four bytes\n");
        TreeDoor::setBeforeChange(nullptr);
        std::ostringstream mode;
        mode << std::oct << waitingModeBeforeChange();
        return std::to_string(added) + " " + mode.str();
    });
    EXPECT_EQ(outcome, "-1 600");
    EXPECT_EQ(names(), (std::set<std::string>{"a"}));
}

// An original given again whose new contents cannot be written is no longer listed: the
// waiting file its first contents went to was replaced, and the placing then has nothing of it
// to put in place.
TEST_F(WaitingFilesTest, AnOriginalGivenAgainWhoseWriteFailsIsListedNoMore) {
    const PathName a = original("a", "old a\n");
    const std::string outcome = storetest::runWithFileSizeLimit(4, [&] {
        WaitingFiles files;
        const int first = files.add(a, "new\n");
        const int again = files.add(a, "much more than four bytes\n");
        const std::size_t listed = files.originals().size();
        const int placed = files.placeAll();
        return std::to_string(first) + " " + std::to_string(again) + ", " + std::to_string(listed) + " listed, " +
               std::to_string(placed) + ": " + joined(pushedSince(0));
    });
    EXPECT_EQ(outcome, "0 -1, 0 listed, 0: SYSERR 11020");
    EXPECT_EQ(names(), (std::set<std::string>{"a"}));
    EXPECT_EQ(read(a), "old a\n");
}

// A waiting file that cannot be made (a folder at its name, which is not removed) lists
// nothing, leaves the folder as it was, and is said not to open for writing, under the
// system's reason.
TEST_F(WaitingFilesTest, AWaitingFileThatCannotBeMadeIsSaidNotToOpenForWriting) {
    const PathName a = original("a", "old a\n");
    const std::string waiting = WaitingFiles::waitingPath(a);
    ASSERT_EQ(::mkdir(waiting.c_str(), 0755), 0);
    WaitingFiles files;
    EXPECT_EQ(files.add(a, "new a\n"), -1);
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 11018");
    const std::string reason = str(ExceptionHandler::instance().at(0).text());
    EXPECT_NE(reason.find(std::strerror(EISDIR)), std::string::npos) << reason;
    EXPECT_EQ(str(ExceptionHandler::instance().at(1).text()), "The file '" + waiting + "' cannot be opened for writing.");
    EXPECT_TRUE(files.originals().empty());
    EXPECT_EQ(names(), (std::set<std::string>{"a", "a.new"}));
    EXPECT_EQ(read(a), "old a\n");
}

TEST_F(WaitingFilesTest, AMissingOriginalListsNothingAndWritesNothing) {
    WaitingFiles files;
    EXPECT_EQ(files.add(PathName(dir.file("absent").c_str()), "new\n"), -1);
    ASSERT_EQ(joined(pushedSince(0)), "11013");
    const std::string text = str(ExceptionHandler::instance().at(0).text());
    EXPECT_NE(text.find(dir.file("absent")), std::string::npos) << text;
    EXPECT_TRUE(files.originals().empty());
    EXPECT_EQ(names(), std::set<std::string>());
}


// A link at the waiting name is neither written through nor removed; the message names where
// it leads.
TEST_F(WaitingFilesTest, ALinkAtTheWaitingNameIsRefusedWithItsTarget) {
    testsupport::TempDir elsewhere;
    const std::string victim = elsewhere.write("victim", "precious\n");
    const PathName a = original("a", "old a\n");
    ASSERT_EQ(::symlink(victim.c_str(), WaitingFiles::waitingPath(a).c_str()), 0);
    WaitingFiles files;
    EXPECT_EQ(files.add(a, "new a\n"), -1);
    ASSERT_EQ(joined(pushedSince(0)), "195081");
    const std::string text = str(ExceptionHandler::instance().at(0).text());
    EXPECT_NE(text.find(WaitingFiles::waitingPath(a)), std::string::npos) << text;
    EXPECT_NE(text.find(victim), std::string::npos) << text;
    EXPECT_EQ(testsupport::TempDir::read(victim), "precious\n");
    EXPECT_EQ(read(a), "old a\n");
    EXPECT_TRUE(files.originals().empty());
}

// What the seam below puts at the waiting name, once, just before the door makes the file
// there: a link to this target.
std::string& racingLinkTarget() {
    static std::string target;
    return target;
}

void linkAtTheWaitingName(const TreeDoor& door) {
    const std::string name = door.name().chars();
    const std::string extension = WaitingFiles::kExtension;
    if (racingLinkTarget().empty() || name.size() <= extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return;
    }
    ::symlinkat(racingLinkTarget().c_str(), door.folder().descriptor(), door.atName());
    racingLinkTarget().clear();
}

// A link put at the waiting name after the folder was reached, just before the file is made
// there: it is refused as one found there, not written through.
TEST_F(WaitingFilesTest, ALinkPutAtTheWaitingNameJustBeforeItsCreationIsRefused) {
    testsupport::TempDir elsewhere;
    const std::string victim = elsewhere.write("victim", "precious\n");
    const PathName a = original("a", "old a\n");
    RepositoryTree::setRoot(String(dir.path().c_str()));
    racingLinkTarget() = victim;
    TreeDoor::setBeforeChange(&linkAtTheWaitingName);
    WaitingFiles files;
    const int added = files.add(a, "new a\n");
    TreeDoor::setBeforeChange(nullptr);
    RepositoryTree::reset();
    EXPECT_TRUE(racingLinkTarget().empty()) << "the seam was not reached";
    EXPECT_EQ(added, -1);
    EXPECT_EQ(joined(pushedSince(0)), "195081");
    EXPECT_EQ(testsupport::TempDir::read(victim), "precious\n");
    struct stat atName;
    EXPECT_TRUE(::lstat(WaitingFiles::waitingPath(a).c_str(), &atName) == 0 && S_ISLNK(atName.st_mode));
    EXPECT_EQ(read(a), "old a\n");
    EXPECT_TRUE(files.originals().empty());
}

TEST_F(WaitingFilesTest, AnOriginalInAFolderLeadingOutsideIsRefused) {
    testsupport::TempDir repository;
    ASSERT_EQ(::mkdir(dir.file("level").c_str(), 0755), 0);
    const std::string moved = dir.write("level/a", "old a\n");
    ASSERT_EQ(::symlink(dir.file("level").c_str(), (repository.path() + "/level").c_str()), 0);
    RepositoryTree::setRoot(String(repository.path().c_str()));
    WaitingFiles files;
    EXPECT_EQ(files.add(PathName((repository.path() + "/level/a").c_str()), "new a\n"), -1);
    RepositoryTree::reset();
    EXPECT_EQ(joined(pushedSince(0)), "195080");
    EXPECT_EQ(testsupport::TempDir::read(moved), "old a\n");
    EXPECT_EQ(listing(dir.file("level")), (std::set<std::string>{"a"}));
    EXPECT_TRUE(files.originals().empty());
}

// The placing reaches each folder anew: a folder that has become a link leading outside since
// its waiting file was written keeps what lies there as it was, and its waiting file is told as
// not put in place; the files of the other folders are placed.
TEST_F(WaitingFilesTest, AWaitingFileWhoseFolderLeadsOutsideByNowIsNotPlaced) {
    testsupport::TempDir outside;
    const RootForTheTest root(dir.path());
    WaitingFiles files;
    const std::string moved = waitForTwoThenLeadTheirLevelOutside(files, outside.path());
    ASSERT_FALSE(moved.empty()) << joined(pushedSince(0));
    const PathName b(dir.file("b").c_str());
    EXPECT_EQ(files.placeAll(), -1);
    EXPECT_EQ(joined(pushedSince(0)), "195080 195050");
    EXPECT_EQ(testsupport::TempDir::read(moved + "/a"), "old a\n");
    EXPECT_EQ(listing(moved), (std::set<std::string>{"a", "a" + std::string(WaitingFiles::kExtension)}));
    EXPECT_EQ(read(b), "new b\n");
    EXPECT_TRUE(files.originals().empty());
}

// The folder the seam below moves away once, just before the waiting file of another folder
// is put in place, after the first folder's file was placed: a folder that cannot be synced.
struct FolderGone {
    std::string waitingName;
    std::string folder;
    std::string aside;
};

FolderGone& folderGone() {
    static FolderGone gone;
    return gone;
}

void moveAFolderAwayBeforeThisRename(const TreeDoor& door) {
    FolderGone& gone = folderGone();
    if (gone.folder.empty() || str(door.name()) != gone.waitingName) return;
    ::rename(gone.folder.c_str(), gone.aside.c_str());
    gone.folder.clear();
}

// Every placed file's folder is synced once the files are placed: one that cannot be (gone
// meanwhile) is told with the system's reason and fails the placing, though its file and the
// other folder's were placed.
TEST_F(WaitingFilesTest, AFolderThatCannotBeSyncedAfterThePlacingFailsIt) {
    ASSERT_EQ(::mkdir(dir.file("first").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("second").c_str(), 0755), 0);
    const PathName a = original("first/a", "old a\n");
    const PathName b = original("second/b", "old b\n");
    WaitingFiles files;
    ASSERT_EQ(files.add(a, "new a\n"), 0);
    ASSERT_EQ(files.add(b, "new b\n"), 0);
    folderGone() = FolderGone{"b" + std::string(WaitingFiles::kExtension), dir.file("first"), dir.file("aside")};
    TreeDoor::setBeforeChange(&moveAFolderAwayBeforeThisRename);
    const int placed = files.placeAll();
    TreeDoor::setBeforeChange(nullptr);
    EXPECT_TRUE(folderGone().folder.empty()) << "the seam was not reached";
    EXPECT_EQ(placed, -1);
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195083");
    const std::string text = str(ExceptionHandler::instance().at(1).text());
    EXPECT_NE(text.find(dir.file("first")), std::string::npos) << text;
    EXPECT_EQ(testsupport::TempDir::read(dir.file("aside/a")), "new a\n");
    EXPECT_EQ(read(b), "new b\n");
}

// The deletion at the end is quiet and stays inside the repository: a waiting file whose
// folder has since become a link leading outside is left where it is, and the refusal of that
// folder leaves no message behind.
TEST_F(WaitingFilesTest, TheDeletionOfTheWaitingFilesLeavesNoMessageAndNothingOutsideIsTouched) {
    testsupport::TempDir outside;
    const RootForTheTest root(dir.path());
    WaitingFiles files;
    const std::string moved = waitForTwoThenLeadTheirLevelOutside(files, outside.path());
    ASSERT_FALSE(moved.empty()) << joined(pushedSince(0));
    const PathName a(dir.file("level/a").c_str());
    files.discardAll();
    EXPECT_EQ(joined(pushedSince(0)), "");
    const std::string extension = WaitingFiles::waitingPath(a).substr(std::string(a.fullName()).size());
    EXPECT_EQ(listing(moved), (std::set<std::string>{"a", "a" + extension}));
    EXPECT_EQ(names(), (std::set<std::string>{"b", "level"}));
    EXPECT_TRUE(files.originals().empty());
}

}  // namespace

}  // namespace waiting_files_test
