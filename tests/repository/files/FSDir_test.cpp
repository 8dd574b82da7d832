// Tests of the file store's directories on real files: the paths of the constructors and
// accessors, what create, createWithTemp, remove, rename and the histories leave on disk and
// with which messages they fail, the text and binary retrievals, and that inside a repository
// transaction every operation only logs its record.
#include "repository/files/FSDir.h"

#include "tests/repository/files/FileStoreFixture.h"

#include "base/FileOps.h"
#include "repository/files/VersionStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fsdir_test {

namespace {

using namespace storetest;
using filestoretest::leftTemporaries;
using filestoretest::modeOf;

// ---- paths ---------------------------------------------------------------------------

struct PathCase {
    // Shown when a comparison fails, since the loop runs all cases inside one test.
    const char* what;
    // Builds the directory when the case is checked. Several cases capture the parent by
    // reference, so it has to be declared before the table and outlive it.
    std::function<FSDir()> made;
    const char* path;
};

// An empty path becomes "." and an empty or "." name adds nothing to its parent. The "." of a
// default parent is kept as a part, though, so its child "x" is "./x" and not "x".
TEST(FSDirPathTest, ConstructorsAndAssignmentsGiveThesePaths) {
    const FSDir parent(String("repo/project001"));
    const std::vector<PathCase> cases = {
        {"default", [] { return FSDir(); }, "."},
        {"empty text", [] { return FSDir(String()); }, "."},
        {"text", [] { return FSDir(String("a/b")); }, "a/b"},
        {"parent and name", [&] { return FSDir(parent, String("x")); }, "repo/project001/x"},
        {"parent and empty name", [&] { return FSDir(parent, String()); }, "repo/project001"},
        {"parent and dot", [&] { return FSDir(parent, String(".")); }, "repo/project001"},
        {"dot parent and name", [] { return FSDir(FSDir(), String("x")); }, "./x"},
        {"assigned text", [] { FSDir d(String("a")); d = String("b/c"); return d; }, "b/c"},
        {"assigned empty text", [] { FSDir d(String("a")); d = String(); return d; }, "."},
        {"appended", [&] { FSDir d(parent); d += String("s"); return d; }, "repo/project001/s"},
        {"appended empty", [&] { FSDir d(parent); d += String(); return d; }, "repo/project001"},
        {"copied", [&] { FSDir d; d = parent; return d; }, "repo/project001"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(str(c.made().path()), c.path) << c.what;
}

// Pure text work: "repo/c" need not exist. backupName gives the last part alone, and backupDir
// puts it below the path.
TEST(FSDirPathTest, TmpAndHistoryDirectoriesLieBelowThePath) {
    const FSDir dir(String("repo/c"));
    EXPECT_EQ(str(dir.tmpDir()), "repo/c/tmp");
    EXPECT_EQ(str(dir.backupDir()), "repo/c/BACKUP");
    EXPECT_EQ(str(dir.backupName()), "BACKUP");
}

// A directory whose histories lie elsewhere: every use of the history directory follows it.
class OtherBackupDir : public FSDir {
public:
    using FSDir::FSDir;
    // Overriding this one method must be enough to move the histories, because the base class is
    // expected to ask it each time and not to use a fixed name.
    String backupName() const override { return String("HIST"); }
};

// A directory whose history subdirectory has the name a test gives.
class NamedBackupDir : public FSDir {
public:
    // Keeps the pointer and not a copy of the text, so the name must live as long as the object;
    // the tests pass string literals.
    NamedBackupDir(const String& path, const char* backup) : FSDir(path), backup_(backup) {}
    String backupName() const override { return String(backup_); }

private:
    const char* backup_;
};

// ---- performed at once ---------------------------------------------------------------

class FSDirTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        filestoretest::preloadCatalogues();
    }
    // Gives the same path as file() below, but as a directory object; nothing is created on disk.
    FSDir at(const std::string& name) const { return FSDir(text(name)); }
    std::string file(const std::string& name) const { return dir_.file(name); }
};

TEST_F(FSDirTest, CreateMakesTheDirectoryAndItsHistoryDirectoryWithMode0755) {
    // With this mask a plain mkdir with mode 0755 would give 0700, so the modes checked below are
    // reached only if they are set again after the directories are made.
    Umask narrow(077);
    EXPECT_EQ(at("c").create(1), 0) << joined(pushedSince(0));
    EXPECT_EQ(modeOf(file("c")), 0755);
    EXPECT_EQ(modeOf(file("c/BACKUP")), 0755);
    // The exact listing also shows that create makes no "tmp"; that is left to createWithTemp.
    EXPECT_EQ(listing(file("c")), std::set<std::string>{"BACKUP"});
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FSDirTest, CreateWithTempAlsoMakesTmpNeverWorldWritable) {
    Umask narrow(077);
    EXPECT_EQ(at("c").createWithTemp(1), 0) << joined(pushedSince(0));
    EXPECT_EQ(listing(file("c")), (std::set<std::string>{"BACKUP", "tmp"}));
    // All three directories are checked, since the mask would narrow each of them separately.
    for (const char* made : {"c", "c/BACKUP", "c/tmp"}) EXPECT_EQ(modeOf(file(made)), 0755) << made;
}

TEST_F(FSDirTest, ACreateWithTempThatFailsLeavesNoDirectoryItMade) {
    // The history subdirectory cannot be made, or "tmp" can not because the history took
    // its name: either way the directories made before go again, and a retry succeeds.
    for (const char* backup : {"missing/BACKUP", "tmp"}) {
        stack().clear();
        EXPECT_EQ(NamedBackupDir(text("c"), backup).createWithTemp(1), -1) << backup;
        EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11022"})) << backup;
        EXPECT_FALSE(pathExists(file("c"))) << backup;
    }
    // Succeeds only if the failed attempts left no "c" behind, because creating an existing
    // directory is an error.
    EXPECT_EQ(at("c").createWithTemp(1), 0) << joined(pushedSince(0));
    EXPECT_EQ(listing(file("c")), (std::set<std::string>{"BACKUP", "tmp"}));
}

// The mode change of "tmp", the last directory made, fails: the directories made go again.
TEST_F(FSDirTest, ACreateWithTempWhoseModeChangeFailsLeavesNoDirectoryItMade) {
    // The mode change goes through a function pointer that a test can replace. The old value is
    // kept to be put back.
    const auto changeMode = fsDirChangeMode;
    // The lambda captures nothing, which it must not, to convert to a plain function pointer.
    fsDirChangeMode = [](const char* path, mode_t mode) {
        const std::string made = path;
        // The length is tested first because compare throws std::out_of_range when its start lies
        // beyond the text. Other paths go to the real chmod, so "c" and its history directory
        // succeed and the failure comes last.
        if (made.size() < 4 || made.compare(made.size() - 4, 4, "/tmp") != 0) return ::chmod(path, mode);
        errno = EPERM;
        return -1;
    };
    const int created = at("c").createWithTemp(1);
    // Put back before the checks, so that nothing after this line works with the replaced
    // function.
    fsDirChangeMode = changeMode;
    EXPECT_EQ(created, -1);
    // Unlike a directory that cannot be made, which adds 11022, a failed mode change raises the
    // system error alone.
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR"}));
    EXPECT_FALSE(pathExists(file("c")));
}

TEST_F(FSDirTest, ACreateWithTempOfAnExistingDirectoryLeavesItAsItWas) {
    // Made with 0700 and not 0755, so that a mode change applied to a directory that was already
    // there would be noticed.
    ASSERT_EQ(mkdir(file("c").c_str(), 0700), 0);
    dir_.write("c/kept", "k");
    EXPECT_EQ(at("c").createWithTemp(1), -1);
    // The failure comes from making "c" itself. Undoing must cover just what this call made, or it
    // would take the existing directory and its file along.
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11022"}));
    EXPECT_EQ(modeOf(file("c")), 0700);
    EXPECT_EQ(listing(file("c")), std::set<std::string>{"kept"});
}

TEST_F(FSDirTest, CreatingAnExistingDirectoryFailsAndChangesNothing) {
    ASSERT_EQ(mkdir(file("c").c_str(), 0700), 0);
    EXPECT_EQ(at("c").create(1), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11022"}));
    EXPECT_EQ(modeOf(file("c")), 0700);
    // No history directory was added either: the call stops at the first directory it cannot make.
    EXPECT_TRUE(listing(file("c")).empty());
}

TEST_F(FSDirTest, ADerivedHistoryNameIsUsedByEveryOperation) {
    // The object is const, so creating and storing do not change the directory object, only the
    // disk.
    const OtherBackupDir other(text("c"));
    EXPECT_EQ(str(other.backupDir()), file("c/HIST"));
    EXPECT_EQ(other.create(1), 0) << joined(pushedSince(0));
    EXPECT_EQ(listing(file("c")), std::set<std::string>{"HIST"});
    dir_.write("w", "v");
    EXPECT_EQ(other.storeVersion(path("w"), "h", "k", 1, 1), 0) << joined(pushedSince(0));
    // Storing found its history below "HIST", where create had put the directory, so the two agree
    // on the name.
    EXPECT_TRUE(pathExists(file("c/HIST/h/map")));
}

TEST_F(FSDirTest, RemoveDeletesTheWholeTree) {
    ASSERT_EQ(at("c").createWithTemp(1), 0);
    // Puts a file two levels down, so that removing just the empty directories would fail.
    dir_.write("c/BACKUP/x", "x");
    EXPECT_EQ(at("c").remove(1), 0) << joined(pushedSince(0));
    EXPECT_FALSE(pathExists(file("c")));
    // Differs from the logged removal of a single file, code 101, which succeeds when the file is
    // missing.
    EXPECT_EQ(at("c").remove(1), -1) << "a missing tree is an error";
    EXPECT_FALSE(stack().count() == 0);
}

TEST_F(FSDirTest, RenameMovesTheDirectoryAndTakesTheNewPath) {
    ASSERT_EQ(at("old").create(1), 0);
    // Needs a named object, because rename changes the path held in it.
    FSDir renamed = at("old");
    EXPECT_EQ(renamed.rename(text("new"), 1), 0) << joined(pushedSince(0));
    EXPECT_EQ(str(renamed.path()), file("new"));
    EXPECT_FALSE(pathExists(file("old")));
    EXPECT_TRUE(pathExists(file("new/BACKUP")));
}

// POSIX would replace an empty directory; the tree never loses one that way.
TEST_F(FSDirTest, RenameOntoAnExistingPathFailsWith11025) {
    // Covers both kinds of target: the system's own rename would replace the empty directory, and
    // the file must keep its contents.
    for (const char* existing : {"emptydir", "file"}) {
        stack().clear();
        ASSERT_EQ(at("old").create(1), 0);
        if (std::string(existing) == "file") {
            dir_.write(existing, "kept");
        } else {
            ASSERT_EQ(mkdir(file(existing).c_str(), 0755), 0);
        }
        FSDir renamed = at("old");
        EXPECT_EQ(renamed.rename(text(existing), 1), -1) << existing;
        EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11025"})) << existing;
        // The system error lies below the store's own message, so entry 0 has the errno value and
        // entry 1 the text with both paths.
        EXPECT_EQ(stack().at(0).number(), EEXIST);
        EXPECT_EQ(textAt(1), "'" + file("old") + "' cannot be renamed to '" + file(existing) + "'.");
        // A caller that goes on using the object after a failed rename therefore works on the
        // target's path, not on the old one.
        EXPECT_EQ(str(renamed.path()), file(existing)) << "the path is the new one all the same";
        EXPECT_TRUE(pathExists(file("old/BACKUP")));
        // The refused rename left "old" in place, and the next round's create would fail on it.
        ASSERT_EQ(removeDirectoryTree(text("old")), 0);
    }
    EXPECT_EQ(read("file"), "kept");
}

TEST_F(FSDirTest, CreateHistoryMakesANewHistoryInTheHistoryDirectory) {
    ASSERT_EQ(at("c").create(1), 0);
    EXPECT_EQ(at("c").createHistory("h", 1, 1), 0) << joined(pushedSince(0));
    // A new history has a map of one line, "0", and no version yet.
    EXPECT_EQ(read("c/BACKUP/h/map"), "0\n");
    // The name is taken already, so the differing text flag makes no difference. The messages run
    // from the cause outwards: the system error, the directory, then the history.
    EXPECT_EQ(at("c").createHistory("h", 0, 1), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11022", "117001"}));
}

TEST_F(FSDirTest, StoringIntoAMissingDirectoryMakesDirectoryHistoryAndVersion) {
    Umask narrow(077);
    // Covers far more than letters and line ends, so a store or retrieval that treated the bytes
    // as text would change them.
    const std::string bytes = allByteValues(5000);
    dir_.write("working", bytes);
    const FSDir missing(text("sys/new"));
    // The parent is made here, so just the last level, "new", is missing when the version is
    // stored.
    ASSERT_EQ(mkdir(file("sys").c_str(), 0755), 0);
    EXPECT_EQ(missing.storeVersion(path("working"), "h", "k1", 1, 1), 0) << joined(pushedSince(0));
    EXPECT_EQ(modeOf(file("sys/new")), 0755);
    EXPECT_EQ(modeOf(file("sys/new/BACKUP")), 0755);
    // The first version is the file "0", and the map line "0|Vk1" ties that number to its key.
    EXPECT_EQ(listing(file("sys/new/BACKUP/h")), (std::set<std::string>{"0", "map"}));
    EXPECT_NE(read("sys/new/BACKUP/h/map").find("0|Vk1\n"), std::string::npos) << "the key gets its V";
    EXPECT_EQ(read("working"), bytes) << "storing leaves the file";
    // The key is given without its V, as in storing; retrieving adds the prefix itself.
    EXPECT_EQ(missing.retrieveVersion(path("back"), "h", "k1", 1, 1), 0) << joined(pushedSince(0));
    EXPECT_EQ(read("back"), bytes);
}

TEST_F(FSDirTest, AStoreWhoseHistoryCannotBeMadeFails) {
    dir_.write("working", "w");
    // A plain file stands where the directory should be, so neither a history directory nor a
    // history can be made below it.
    dir_.write("plainfile", "not a directory");
    EXPECT_EQ(at("plainfile").storeVersion(path("working"), "h", "k", 0, 1), -1);
    const Pushed pushed = pushedSince(0);
    // back() on an empty vector is undefined, so the test has to stop here if nothing was raised.
    ASSERT_FALSE(pushed.empty());
    // Only the outermost message is fixed; those below it depend on which step met the file first.
    EXPECT_EQ(pushed.back(), "117001");
}

struct Retrieval {
    const char* what;
    // A std::string and not a pointer, because a case holds NUL bytes.
    std::string stored;
    // Used both for storing and for retrieving, so the two sides agree on the kind of version.
    int isBinary;
    std::string retrieved;
};

class FSDirRetrievalTest : public FSDirTest, public ::testing::WithParamInterface<Retrieval> {};

// Text versions lose every CR, binary ones are byte for byte; no temporary file stays.
TEST_P(FSDirRetrievalTest, WritesTheStoredVersionIntoTheTarget) {
    const Retrieval& c = GetParam();
    ASSERT_EQ(at("c").create(1), 0);
    dir_.write("working", c.stored);
    ASSERT_EQ(at("c").storeVersion(path("working"), "h", "k", c.isBinary, 1), 0) << joined(pushedSince(0));
    // Longer than the versions retrieved, so a target that is overwritten without being cut would
    // keep a tail of this text.
    dir_.write("target", "old contents, longer than any version");
    // Taken as a snapshot and compared again after the retrieval, so temporary files that were
    // there before do not count.
    const std::set<std::string> temporaries = leftTemporaries();
    EXPECT_EQ(at("c").retrieveVersion(path("target"), "h", "k", c.isBinary, 1), 0) << joined(pushedSince(0));
    EXPECT_EQ(read("target"), c.retrieved);
    EXPECT_EQ(leftTemporaries(), temporaries);
    EXPECT_EQ(stack().count(), 0);
}

// "TextOverBlocks" has 5000 CRs before the first letter, so whole reads may yield nothing to write
// and the copy must still go on to "z". The binary case gives its length of 4, since a text built
// from the pointer alone would end at the leading NUL and be empty.
INSTANTIATE_TEST_SUITE_P(
    Versions, FSDirRetrievalTest,
    ::testing::Values(Retrieval{"TextCRLF", "a\r\nb\n", 0, "a\nb\n"}, Retrieval{"TextLoneCR", "x\ry", 0, "xy"},
                      Retrieval{"TextLF", "a\nb", 0, "a\nb"}, Retrieval{"TextEmpty", "", 0, ""},
                      Retrieval{"TextOverBlocks", std::string(5000, '\r') + "z\r\n", 0, "z\n"},
                      Retrieval{"Binary", std::string("\x00\x0d\x0a\xff", 4), 1, std::string("\x00\x0d\x0a\xff", 4)},
                      Retrieval{"BinaryCRLF", "a\r\nb\n", 1, "a\r\nb\n"}),
    [](const ::testing::TestParamInfo<Retrieval>& info) { return info.param.what; });

TEST_F(FSDirTest, AnUnknownKeyRetrievesNothingAndLeavesNoTemporaryFile) {
    ASSERT_EQ(at("c").create(1), 0);
    // The history has to exist, so that the message 117011 comes from the unknown key and not from
    // a missing history.
    ASSERT_EQ(at("c").createHistory("h", 0, 1), 0);
    const std::set<std::string> temporaries = leftTemporaries();
    // Both kinds are tried, because a text retrieval has to drop the CRs on the way and a binary
    // one does not.
    for (int isBinary : {0, 1}) {
        stack().clear();
        EXPECT_EQ(at("c").retrieveVersion(path("target"), "h", "none", isBinary, 1), -1);
        EXPECT_EQ(pushedSince(0), Pushed{"117011"}) << isBinary;
        EXPECT_FALSE(pathExists(file("target")));
    }
    EXPECT_EQ(leftTemporaries(), temporaries);
}

TEST_F(FSDirTest, ATextTargetThatCannotBeCreatedLeavesNoTemporaryFile) {
    ASSERT_EQ(at("c").create(1), 0);
    dir_.write("working", "a\r\n");
    ASSERT_EQ(at("c").storeVersion(path("working"), "h", "k", 0, 1), 0);
    // A directory under the target's name cannot be opened for writing. The version itself is
    // found, so the failure comes at the last step, when a temporary file may already exist.
    ASSERT_EQ(mkdir(file("target").c_str(), 0755), 0);
    const std::set<std::string> temporaries = leftTemporaries();
    EXPECT_EQ(at("c").retrieveVersion(path("target"), "h", "k", 0, 1), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11018"}));
    EXPECT_EQ(leftTemporaries(), temporaries);
    EXPECT_TRUE(listing(file("target")).empty());
}

// ---- the text copy -------------------------------------------------------------------

TEST_F(FSDirTest, TheTextCopyDropsEveryCarriageReturn) {
    // Has CRs at the start, in pairs, before and after an LF, and at the end: eight bytes, of
    // which "a", LF and "b" remain.
    dir_.write("source", "\r\ra\r\n\rb\r");
    dir_.write("target", "longer old contents");
    EXPECT_EQ(copyWithoutCarriageReturns(path("source"), path("target")), 0);
    EXPECT_EQ(read("target"), "a\nb");
}

TEST_F(FSDirTest, ATextCopyThatCannotWriteRemovesThePartialTarget) {
    // Far more than the 4096 bytes allowed below. The source is written before the limit applies,
    // as it would not fit itself.
    const std::string bytes(200000, 'x');
    dir_.write("source", bytes);
    const std::string result = runWithFileSizeLimit(4096, [&] {
        const int copied = copyWithoutCarriageReturns(path("source"), path("target"));
        // Packs the return code, the messages and the state of the target into one text, which is
        // what the limited run hands back. " kept" would be added if the partial target were still
        // there.
        return std::to_string(copied) + " " + joined(pushedSince(0)) + (pathExists(file("target")) ? " kept" : "");
    });
    EXPECT_EQ(result, "-1 SYSERR 11020 11029");
    EXPECT_FALSE(pathExists(file("target")));
}

// The messages name the source's failure. Opening the target first would leave an empty file
// behind, or destroy the contents of one that existed.
TEST_F(FSDirTest, ATextCopyFromAMissingSourceCreatesNoTarget) {
    EXPECT_EQ(copyWithoutCarriageReturns(path("missing"), path("target")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11017"}));
    EXPECT_FALSE(pathExists(file("target")));
}

// ---- deferred inside a repository transaction ------------------------------------------

using filestoretest::FileStoreTest;

// What one operation logs, given the repository directory's path.
struct Deferral {
    const char* what;
    // Takes the directory by non-const reference because rename changes its path. The lambdas pass
    // 0 as the last argument, now, so the operation is put off.
    std::function<int(FSDir&, const std::string& repo)> operation;
    // The six lines of one record: the code and five arguments, with "" for those an operation
    // does not use.
    std::function<std::vector<std::string>(const std::string& repo)> lines;
};

class FSDirDeferralTest : public FileStoreTest, public ::testing::WithParamInterface<Deferral> {};

TEST_P(FSDirDeferralTest, LogsTheRecordAndTouchesNothing) {
    const std::string directory = inRepo("c");
    // Made with mkdir and not with create, so it has no history directory and anything an
    // operation put into it would show.
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    writeRepo("working", "w");
    FSDir fsdir(String(directory.c_str()));
    // Taken before begin(), with "c" and "working" already there, so a removed or renamed
    // directory would show as well as a new one.
    const std::set<std::string> before = listing(repo());
    begin();
    EXPECT_EQ(GetParam().operation(fsdir, repo()), 0) << coretest::raisedText();
    // The log starts with a line of six dashes, and the record follows it. The whole file is
    // compared, so a second record would fail the test too.
    std::string expected = "------\n";
    for (const std::string& line : GetParam().lines(repo())) expected += line + "\n";
    EXPECT_EQ(logBytes(), expected);
    std::set<std::string> after = listing(repo());
    // The log lies in the repository directory itself, so its own name has to go before the two
    // listings are compared.
    after.erase(fileLog().logPath().nameAndExtension().chars());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(listing(directory).empty());
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

// Paths are logged in full and flags as "0" or "1". For example, createHistory("h", 1, 0) on "c"
// gives 106, the path of "c", "h", "1" and two empty lines; the final 0 is not logged, as it only
// asks for the delay.
INSTANTIATE_TEST_SUITE_P(
    Operations, FSDirDeferralTest,
    ::testing::Values(
        Deferral{"Create", [](FSDir& d, const std::string&) { return d.create(0); },
                 [](const std::string& r) { return std::vector<std::string>{"103", r + "/c", "", "", "", ""}; }},
        Deferral{"CreateWithTemp", [](FSDir& d, const std::string&) { return d.createWithTemp(0); },
                 [](const std::string& r) { return std::vector<std::string>{"104", r + "/c", "", "", "", ""}; }},
        Deferral{"Remove", [](FSDir& d, const std::string&) { return d.remove(0); },
                 [](const std::string& r) { return std::vector<std::string>{"105", r + "/c", "", "", "", ""}; }},
        Deferral{"Rename", [](FSDir& d, const std::string& r) { return d.rename(String((r + "/n").c_str()), 0); },
                 [](const std::string& r) { return std::vector<std::string>{"109", r + "/c", r + "/n", "", "", ""}; }},
        Deferral{"CreateHistory", [](FSDir& d, const std::string&) { return d.createHistory("h", 1, 0); },
                 [](const std::string& r) { return std::vector<std::string>{"106", r + "/c", "h", "1", "", ""}; }},
        Deferral{"StoreVersion",
                 [](FSDir& d, const std::string& r) {
                     // The first 0 is the text flag and ends up as the record's last argument; the
                     // second defers the call.
                     return d.storeVersion(PathName((r + "/working").c_str()), "h", "k", 0, 0);
                 },
                 [](const std::string& r) {
                     return std::vector<std::string>{"107", r + "/c", r + "/working", "h", "k", "0"};
                 }},
        Deferral{"RetrieveVersion",
                 [](FSDir& d, const std::string& r) {
                     return d.retrieveVersion(PathName((r + "/target").c_str()), "h", "k", 1, 0);
                 },
                 [](const std::string& r) {
                     return std::vector<std::string>{"108", r + "/c", r + "/target", "h", "k", "1"};
                 }}),
    [](const ::testing::TestParamInfo<Deferral>& info) { return info.param.what; });

// The argument now outranks the open transaction: the directories are there before any commit, and
// the log is neither opened nor created on disk.
TEST_F(FileStoreTest, InsideATransactionNowOnePerformsAtOnceAndLogsNothing) {
    begin();
    EXPECT_EQ(FSDir(repoText("c")).createWithTemp(1), 0) << coretest::raisedText();
    EXPECT_TRUE(pathExists(inRepo("c/tmp")));
    EXPECT_FALSE(fileLog().isOpen());
    EXPECT_FALSE(pathExists(logFile()));
}

TEST_F(FileStoreTest, ADeferredRenameTakesThePathAtOnceAndTheDiskAtCommit) {
    // Made with now = 1 and before begin(), so the directory is on disk and the log will hold
    // nothing but the rename.
    ASSERT_EQ(FSDir(repoText("old")).create(1), 0);
    FSDir renamed(repoText("old"));
    begin();
    ASSERT_EQ(renamed.rename(repoText("new"), 0), 0) << coretest::raisedText();
    // Until the commit the object and the disk disagree: the object names "new", while the
    // directory is still found under "old".
    EXPECT_EQ(str(renamed.path()), inRepo("new"));
    EXPECT_TRUE(pathExists(inRepo("old/BACKUP")));
    EXPECT_FALSE(pathExists(inRepo("new")));
    // Committing performs the logged record, and only then does the directory move.
    ASSERT_EQ(Transaction::commit(), 0) << coretest::raisedText();
    EXPECT_FALSE(pathExists(inRepo("old")));
    EXPECT_TRUE(pathExists(inRepo("new/BACKUP")));
}

TEST_F(FileStoreTest, ADeferredOperationAnswersWhatLoggingAnswers) {
    // A file already lies where the log would be created, so the operation's record cannot be
    // logged.
    writeRepo(fileLog().logPath().nameAndExtension().chars(), "left by an earlier process");
    begin();
    // The failure of the logging is passed on as -1, and the directory is not made at once
    // instead.
    EXPECT_EQ(FSDir(repoText("c")).create(0), -1);
    EXPECT_EQ(coretest::raisedNumbers(), (std::vector<int>{112195, 10202, 112150}));
    EXPECT_FALSE(pathExists(inRepo("c")));
}

}  // namespace

}  // namespace fsdir_test
