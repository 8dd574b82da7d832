// Tests of the file operations on real files: what each one does on disk and exactly which
// messages it leaves on the error stack when it fails, including removal with its flags over
// trees that hold symbolic links, and the permission checks that only bite for an
// unprivileged user (those run in a child process that drops root).
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/FileStatus.h"
#include "tests/base/EnvironmentGuard.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fileops_test {

namespace {

// One error stack serves the whole process, so what a test finds in it depends on the clearing in
// SetUp. Index 0 is the oldest message.
ExceptionHandler& stack() {
    return ExceptionHandler::instance();
}

std::string str(const String& s) {
    return std::string(s.chars(), s.length());
}

// The messages pushed since index from, oldest first: "SYSERR" for a system error (its
// number is the errno value), the number for every other message.
std::vector<std::string> pushedSince(int from) {
    // A test that makes several failing calls without clearing passes the count it had before the
    // call. With one older message on the stack and a call that pushes a system error and 11016,
    // pushedSince(1) gives {"SYSERR", "11016"}.
    std::vector<std::string> result;
    for (int i = from; i < stack().count(); ++i) {
        const Message& message = stack().at(i);
        result.push_back(message.severity() == SYSERR ? std::string("SYSERR")
                                                      : std::to_string(message.number()));
    }
    return result;
}

using Pushed = std::vector<std::string>;

// The index counts from the bottom of the whole stack, not from a start passed to pushedSince.
// After one failing call on a cleared stack, 0 is usually the system error and 1 the operation's
// own message, the one that names the path.
std::string textAt(int index) {
    return str(stack().at(index).text());
}

bool pathExists(const std::string& path) {
    struct stat status;
    // lstat looks at the link itself, so a dangling link counts as present. With stat, a link left
    // behind by a removal would pass for removed. A failure of any other kind also gives false.
    return lstat(path.c_str(), &status) == 0;
}

int modeOf(const std::string& path) {
    struct stat status;
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
    // link yields its own mode and not that of its target, and -1 stands for a path that cannot be
    // examined.
    return lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

void makeDir(const std::string& path, mode_t mode = 0755) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    // mkdir cuts the mode by the umask, so chmod sets it once more exactly. A failed ASSERT here
    // leaves only this helper; the calling test carries on.
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

using testsupport::runUnprivileged;

std::string joined(const Pushed& pushed) {
    std::string text;
    // Puts one blank between items and none at the ends: {"SYSERR", "11026"} becomes "SYSERR
    // 11026", and an empty list becomes the empty string. Child processes use it to hand their
    // messages back as text.
    for (const std::string& item : pushed) text += (text.empty() ? "" : " ") + item;
    return text;
}

class FileOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stack outlives the test that filled it. Without this, the absolute indexes and the
        // count of 0 that the tests check would include messages of an earlier test.
        stack().clear();
        // Load the catalogue texts of module 11 now, so that child processes have them.
        Message preload(ERROR, 11013);
    }
    void TearDown() override { stack().clear(); }

    // path and text name the same file in two types, because many operations are overloaded on
    // PathName and String. The choice matters to the tests: the overloads can report different
    // numbers, such as 11013 for a PathName and 11014 for a String.
    PathName path(const std::string& name) const { return PathName(dir_.file(name).c_str()); }
    String text(const std::string& name) const { return String(dir_.file(name).c_str()); }

    testsupport::TempDir dir_;
};

// --- creation ---------------------------------------------------------------------------

TEST_F(FileOpsTest, CreateEmptyFileCreatesAndTruncates) {
    const std::string file = dir_.write("f.txt", "old contents");
    EXPECT_EQ(createEmptyFile(path("f.txt")), 0);
    EXPECT_EQ(testsupport::TempDir::read(file), "");
    EXPECT_EQ(createEmptyFile(path("new.txt")), 0);
    EXPECT_TRUE(pathExists(dir_.file("new.txt")));
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FileOpsTest, CreateEmptyFileInAMissingDirectoryReportsTheOpen) {
    EXPECT_EQ(createEmptyFile(path("missing/f.txt")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11018"}));
    EXPECT_EQ(stack().at(0).number(), ENOENT);
    EXPECT_NE(textAt(1).find(dir_.file("missing/f.txt")), std::string::npos);
}

TEST_F(FileOpsTest, TouchFileSetsTheModificationTimeToNow) {
    const std::string file = dir_.write("t.txt", "x");
    // Both times are set to 1000000 seconds after the epoch, in January 1970, so a touch that
    // changes nothing cannot pass. The second entry is the modification time.
    const timespec old[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    const time_t before = time(nullptr);
    EXPECT_EQ(touchFile(path("t.txt")), 0);
    // The time was taken before the call and both sides are whole seconds, so a touch within the
    // same second gives equal values and must pass.
    EXPECT_GE(FileStatus(file.c_str()).modified.seconds(), before);
}

TEST_F(FileOpsTest, TouchFileOfAMissingFile) {
    EXPECT_EQ(touchFile(path("none")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11034"}));
}

TEST_F(FileOpsTest, CreateTempFileMakesAPrivateEmptyFileInTheTemporaryDirectory) {
    testsupport::EnvironmentGuard environment;
    // createTempFile takes its directory from TMPDIR. Pointing it at the test's own directory
    // keeps the new file out of the system's temporary directory and makes the expected directory
    // known.
    environment.set("TMPDIR", dir_.path());
    const PathName created = createTempFile();
    ASSERT_FALSE(created.name().isEmpty());
    EXPECT_EQ(str(created.dir()), dir_.path());
    EXPECT_EQ(str(created.ext()), "tmp");
    EXPECT_EQ(modeOf(created.fullName()), 0600);
    EXPECT_EQ(testsupport::TempDir::read(created.fullName()), "");
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FileOpsTest, CreateTempFileNeverWritesThroughAPlantedLink) {
    testsupport::EnvironmentGuard environment;
    environment.set("TMPDIR", dir_.path());
    const std::string target = dir_.write("target", "keep");
    // The next names of this process, planted as links to the target.
    const std::string probe = createTempFile().fullName();
    // The part after the last underscore is a hexadecimal counter followed by the extension. For a
    // name ending in "_1f.tmp" the stem ends with the underscore, stoul stops at the dot and gives
    // 31, and the links planted below end in 20.tmp, 21.tmp and 22.tmp.
    const std::string stem = probe.substr(0, probe.rfind('_') + 1);
    const unsigned counter = std::stoul(probe.substr(probe.rfind('_') + 1), nullptr, 16);
    for (unsigned next = counter + 1; next <= counter + 3; ++next) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%x.tmp", next);
        ASSERT_EQ(symlink(target.c_str(), (stem + suffix).c_str()), 0);
    }
    // The names this call would try first are taken by links. It has to step past them to a free
    // name; opening one of them for writing would reach the target's contents.
    const PathName created = createTempFile();
    ASSERT_FALSE(created.name().isEmpty());
    EXPECT_EQ(modeOf(created.fullName()), 0600);  // a file of its own, not a link
    EXPECT_EQ(testsupport::TempDir::read(target), "keep");
}

TEST_F(FileOpsTest, CreateTempFileInAMissingDirectoryGivesTheEmptyPath) {
    testsupport::EnvironmentGuard environment;
    environment.set("TMPDIR", dir_.file("missing"));
    const PathName created = createTempFile();
    EXPECT_EQ(created, PathName());
    // One pair of messages is expected, so a directory that is missing ends the attempt at once
    // instead of being reported again for further names.
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11018"}));
}

// --- directories ------------------------------------------------------------------------

TEST_F(FileOpsTest, MakeDirectoryCreatesMode0755) {
    // The umask belongs to the whole process, so it is fixed for the call and put back right
    // after. With 022 a mode of 0755 passes uncut, while a stricter one such as 077 would reduce a
    // plain mkdir to 0700.
    const mode_t previous = umask(022);
    EXPECT_EQ(makeDirectory(text("d")), 0);
    umask(previous);
    EXPECT_EQ(modeOf(dir_.file("d")), 0755);
}

TEST_F(FileOpsTest, MakeDirectoryThatExists) {
    makeDir(dir_.file("d"));
    EXPECT_EQ(makeDirectory(text("d")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11022"}));
    EXPECT_EQ(stack().at(0).number(), EEXIST);
}

TEST_F(FileOpsTest, MakePathCreatesEveryMissingLevel) {
    makeDir(dir_.file("a"));
    EXPECT_EQ(makePath(text("a/b/c")), 0);
    EXPECT_TRUE(pathExists(dir_.file("a/b/c")));
    // A path that is already complete counts as success, unlike in makeDirectory, which reports
    // EEXIST for an existing directory.
    EXPECT_EQ(makePath(text("a/b/c")), 0);
    EXPECT_EQ(makePath(text("x\\y")), 0);  // a text written on Windows
    EXPECT_TRUE(pathExists(dir_.file("x/y")));
    // The root and the current directory have no level to create, so both must succeed without a
    // message.
    EXPECT_EQ(makePath(String("/")), 0);
    EXPECT_EQ(makePath(String(".")), 0);
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FileOpsTest, MakePathUnderANonWritableParent) {
    // The child runs as an unprivileged user, which needs search permission on the test directory
    // to reach "ro" at all. Otherwise the lookup would already fail one level higher and name the
    // wrong directory.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    makeDir(dir_.file("ro"), 0555);
    const std::string parent = dir_.file("ro/x");
    const std::string wanted = dir_.file("ro/x/y");
    // Root passes over the missing write permission of "ro", so the call has to run without
    // privileges. The child works on its own copy of the error stack, which is why everything to
    // be checked travels back in the returned string.
    const std::string observed = runUnprivileged([&] {
        const int result = makePath(String(wanted.c_str()));
        std::string report = std::to_string(result) + " " + joined(pushedSince(0));
        if (stack().count() == 3) {
            report += " | " + str(stack().at(1).text()) + " | " + str(stack().at(2).text());
        }
        return report;
    });
    // Cuts off the message texts and keeps result and numbers. If the child did not find three
    // messages there is no " |", find gives npos, and the whole report is compared and shown.
    EXPECT_EQ(observed.substr(0, observed.find(" |")), "-1 SYSERR 11023 11022");
    // The quotes belong to the search: they tell the directory "ro" itself from the longer paths
    // below it, which begin with the same characters.
    EXPECT_NE(observed.find("'" + dir_.file("ro") + "'"), std::string::npos) << observed;
    EXPECT_NE(observed.find("'" + wanted + "'"), std::string::npos) << observed;
    EXPECT_FALSE(pathExists(parent));
}

// --- permissions ------------------------------------------------------------------------

TEST_F(FileOpsTest, ModesAreTheRealPermissionBits) {
    const std::string file = dir_.write("m", "x");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    EXPECT_EQ(fileMode(text("m")), 0640);
    EXPECT_EQ(fileMode(path("m")), 0640);
    EXPECT_EQ(setFileMode(path("m"), 0604), 0);
    EXPECT_EQ(modeOf(file), 0604);
    EXPECT_EQ(makeReadOnly(text("m")), 0);
    // 0604 loses the owner's write bit and becomes 0404, and makeWritable then brings back 0604.
    // The read bit for others is left as it was in both directions.
    EXPECT_EQ(modeOf(file), 0404);
    EXPECT_EQ(makeWritable(path("m")), 0);
    EXPECT_EQ(modeOf(file), 0604);
    // A file with write permission only shows that makeReadOnly also grants reading to the owner:
    // 0200 becomes 0400, not 0.
    ASSERT_EQ(chmod(file.c_str(), 0200), 0);
    EXPECT_EQ(makeReadOnly(path("m")), 0);
    EXPECT_EQ(modeOf(file), 0400);
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FileOpsTest, ModeOfAMissingFileNamesItByItsKind) {
    EXPECT_EQ(fileMode(text("none")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"11014"}));
    EXPECT_EQ(fileMode(path("none")), -1);
    // The stack is not cleared between the calls, so each check starts behind the messages of the
    // earlier ones. The first three calls push one message each, hence the starts 1, 2 and 3.
    EXPECT_EQ(pushedSince(1), (Pushed{"11013"}));
    EXPECT_EQ(makeWritable(path("none")), -1);
    EXPECT_EQ(pushedSince(2), (Pushed{"11013"}));
    EXPECT_EQ(setFileMode(text("none"), 0600), -1);
    // Changing the mode leaves a system error in front of its own message, whereas the calls above
    // report a missing file with a single message and no system error.
    EXPECT_EQ(pushedSince(3), (Pushed{"SYSERR", "11016"}));
}

// --- copy and rename --------------------------------------------------------------------

std::string binaryBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // As 7 and 256 share no factor, each run of 256 bytes holds every byte value once, zero bytes
    // included: the sequence starts 3, 10, 17. A copy that stops at a zero byte or alters some
    // value is caught.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 256);
    // Writes a fixed CR LF pair at 10 and 11, so the size must be at least 12. A copy in text mode
    // that turns the pair into one LF would come out a byte short.
    bytes[10] = '\r';
    bytes[11] = '\n';
    return bytes;
}

TEST_F(FileOpsTest, CopyFileCopiesEveryByteAcrossBlocks) {
    // 12305 bytes are three blocks of 4096 and a rest of 17, so the copy has to handle a last
    // block that is not full.
    const std::string bytes = binaryBytes(3 * 4096 + 17);
    dir_.write("src.bin", bytes);
    EXPECT_EQ(copyFile(path("src.bin"), path("dst.bin")), 0);
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("dst.bin")), bytes);
    dir_.write("empty", "");
    EXPECT_EQ(copyFile(path("empty"), path("empty.copy")), 0);
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("empty.copy")), "");
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FileOpsTest, CopyFileFromAMissingSourceReportsOnlyTheOpen) {
    EXPECT_EQ(copyFile(path("missing.txt"), path("dst.txt")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11017"}));
    EXPECT_NE(textAt(1).find(dir_.file("missing.txt")), std::string::npos);
    // The source has to be opened before the target. In the other order a missing source would
    // leave an empty target behind, or empty one that exists.
    EXPECT_FALSE(pathExists(dir_.file("dst.txt")));
}

TEST_F(FileOpsTest, CopyFileToAnUnopenableTargetReportsOnlyTheOpen) {
    dir_.write("src", "x");
    EXPECT_EQ(copyFile(path("src"), path("no/dst")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11018"}));
}

TEST_F(FileOpsTest, CopyFileWriteFailureEndsWithTheCopyMessage) {
    if (!pathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Each write to /dev/full fails with ENOSPC. 262144 bytes are far more than a stream normally
    // buffers, so the failure shows up while copying, as 11020, and not only when the target is
    // closed.
    dir_.write("big", binaryBytes(64 * 4096));
    EXPECT_EQ(copyFile(path("big"), PathName("/dev/full")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11020", "11029"}));
    EXPECT_EQ(stack().at(0).number(), ENOSPC);
    EXPECT_NE(textAt(2).find(dir_.file("big")), std::string::npos);
    EXPECT_NE(textAt(2).find("/dev/full"), std::string::npos);
}

TEST_F(FileOpsTest, CopyFileCloseFailureEndsWithTheCopyMessage) {
    if (!pathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    dir_.write("small", "a few bytes that stay in the stream's buffer");
    EXPECT_EQ(copyFile(path("small"), PathName("/dev/full")), -1);
    // With so little data the device is first written to when the stream is flushed on closing.
    // The step is therefore reported as 11021 instead of 11020, and 11029 still comes last.
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11021", "11029"}));
}

// Opening the target for writing would empty the source: every name of the source itself
// is refused and the file stays whole.
TEST_F(FileOpsTest, CopyFileOntoItselfIsRefusedAndKeepsTheFile) {
    const std::string bytes = binaryBytes(5000);
    dir_.write("self.bin", bytes);
    makeDir(dir_.file("sub"));
    // A hard link shares no part of its name with the source and is no link to follow; only the
    // identity of the file behind both names gives it away. Comparing paths would miss it.
    ASSERT_EQ(link(dir_.file("self.bin").c_str(), dir_.file("hard.bin").c_str()), 0);
    ASSERT_EQ(symlink(dir_.file("self.bin").c_str(), dir_.file("soft.bin").c_str()), 0);
    // The second name goes through "sub", which must exist for the lookup of ".." to work.
    // Together the four cover the same text, a detour, a second directory entry and a symbolic
    // link.
    const std::vector<PathName> sameFile = {path("self.bin"), path("sub/../self.bin"),
                                            path("hard.bin"), path("soft.bin")};
    for (const PathName& target : sameFile) {
        const int before = stack().count();
        EXPECT_EQ(copyFile(path("self.bin"), target), -1) << str(target.fullName());
        // No system error comes first, because the refusal is a decision of copyFile and not a
        // failed system call. It has to fall before the target is opened, as the unchanged bytes
        // checked next require.
        EXPECT_EQ(pushedSince(before), (Pushed{"11055", "11029"})) << str(target.fullName());
        EXPECT_EQ(testsupport::TempDir::read(dir_.file("self.bin")), bytes);
    }
    const int before = stack().count();
    // An empty directory text makes the source its own target, so the call must end with the same
    // two messages and an untouched file.
    EXPECT_EQ(copyToDirectory(path("self.bin"), text("")), -1);
    EXPECT_EQ(pushedSince(before), (Pushed{"11055", "11029"}));
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("self.bin")), bytes);
}

TEST_F(FileOpsTest, CopyToDirectoryKeepsNameAndExtension) {
    dir_.write("doc.txt", "text");
    makeDir(dir_.file("out"));
    EXPECT_EQ(copyToDirectory(path("doc.txt"), text("out")), 0);
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("out/doc.txt")), "text");
}

TEST_F(FileOpsTest, RenameFileMovesAndNamesBothPathsOnFailure) {
    dir_.write("a", "1");
    EXPECT_EQ(renameFile(path("a"), path("b")), 0);
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("b")), "1");
    EXPECT_EQ(renameFile(text("b"), text("c")), 0);
    EXPECT_TRUE(pathExists(dir_.file("c")));

    // The file "a" was moved away above, so the source is missing here. The PathName overload
    // reports 11028 and the String overload below 11025.
    EXPECT_EQ(renameFile(path("a"), path("z")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11028"}));
    EXPECT_NE(textAt(1).find(dir_.file("a")), std::string::npos);
    EXPECT_NE(textAt(1).find(dir_.file("z")), std::string::npos);
    EXPECT_EQ(renameFile(text("a"), text("z")), -1);
    EXPECT_EQ(pushedSince(2), (Pushed{"SYSERR", "11025"}));
}

// --- removal ----------------------------------------------------------------------------

struct RemoveMissingCase {
    // The three flags stand in the order in which removeFile takes them. result and pushed are
    // what the call must return and leave on a cleared stack.
    int ignoreMissing;
    int quiet;
    int force;
    int result;
    Pushed pushed;
};

TEST_F(FileOpsTest, RemoveFileOfAMissingFileByFlags) {
    // Either ignoreMissing or quiet is enough to turn a missing file into success without a
    // message. force does not do so: the last row, with force alone, fails exactly as the first
    // one does.
    const RemoveMissingCase cases[] = {
        {0, 0, 0, -1, {"SYSERR", "11027"}},
        {1, 0, 0, 0, {}},
        {0, 1, 0, 0, {}},
        {1, 0, 1, 0, {}},
        {0, 0, 1, -1, {"SYSERR", "11027"}},
    };
    for (const RemoveMissingCase& c : cases) {
        stack().clear();
        EXPECT_EQ(removeFile(path("none"), c.ignoreMissing, c.quiet, c.force), c.result)
            << c.ignoreMissing << c.quiet << c.force;
        EXPECT_EQ(pushedSince(0), c.pushed) << c.ignoreMissing << c.quiet << c.force;
    }
}

TEST_F(FileOpsTest, RemoveDirectoryOfAMissingDirectoryByFlags) {
    EXPECT_EQ(removeDirectory(text("none")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11024"}));
    stack().clear();
    EXPECT_EQ(removeDirectory(text("none"), 1, 0, 0), 0);
    EXPECT_EQ(removeDirectory(text("none"), 0, 1, 0), 0);
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FileOpsTest, ReadOnlyFileIsRemovedOnlyWithForce) {
    const std::string file = dir_.write("ro.txt", "x");
    // A plain unlink would normally remove this file, as POSIX checks write permission on the
    // directory and not the mode of the file. The EACCES expected below is therefore a rule that
    // removeFile adds itself.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);

    EXPECT_EQ(removeFile(path("ro.txt")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11027"}));
    EXPECT_EQ(stack().at(0).number(), EACCES);
    EXPECT_TRUE(pathExists(file));

    stack().clear();
    EXPECT_EQ(removeFile(path("ro.txt"), 0, 1, 0), 0);  // quiet: no report, but still there
    EXPECT_EQ(stack().count(), 0);
    EXPECT_TRUE(pathExists(file));

    EXPECT_EQ(removeFile(path("ro.txt"), 0, 0, 1), 0);
    EXPECT_FALSE(pathExists(file));
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FileOpsTest, RemoveDirectoryRemovesOnlyEmptyDirectories) {
    makeDir(dir_.file("d"));
    dir_.write("d/f", "x");
    EXPECT_EQ(removeDirectory(text("d")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11024"}));
    EXPECT_EQ(stack().at(0).number(), ENOTEMPTY);
    // The system call is used directly so that this test of removeDirectory does not also depend
    // on removeFile.
    ASSERT_EQ(unlink(dir_.file("d/f").c_str()), 0);
    EXPECT_EQ(removeDirectory(text("d")), 0);
    EXPECT_FALSE(pathExists(dir_.file("d")));
}

// A tree with files in nested directories, a link to a directory outside it, a dangling
// link, and an entry whose name holds "..\" before the name of a file beside the tree.
class TreeTest : public FileOpsTest {
protected:
    void SetUp() override {
        // The test framework calls only the SetUp of the most derived class, so the one of the
        // base has to be called by hand. Without it the stack would not be cleared.
        FileOpsTest::SetUp();
        makeDir(dir_.file("outside"));
        dir_.write("outside/precious", "keep me");
        // A mode that differs from the 0755 makeDir gives by default. If a removal with force
        // changed permissions through the link in the tree, expectOutsideIntact would see another
        // value than 0750.
        ASSERT_EQ(chmod(dir_.file("outside").c_str(), 0750), 0);
        dir_.write("victim", "keep me too");
        buildTree();
    }

    // Needs "tree" to be absent, since makeDir fails on an existing directory. It can thus be
    // called again only after the previous tree has been removed completely. Directories come
    // before the files and links placed in them.
    void buildTree() {
        makeDir(dir_.file("tree"));
        makeDir(dir_.file("tree/a"));
        makeDir(dir_.file("tree/a/b"));
        dir_.write("tree/top.txt", "1");
        dir_.write("tree/a/mid.txt", "2");
        dir_.write("tree/a/b/deep.txt", "3");
        dir_.write("tree/.hidden", "4");
        // In a POSIX file name the backslash is an ordinary character, so this is a single entry
        // inside the tree. Code that turned it into a slash would arrive at "tree/../victim" and
        // delete the file beside the tree.
        dir_.write("tree/..\\victim", "5");
        ASSERT_EQ(symlink(dir_.file("outside").c_str(), dir_.file("tree/a/link").c_str()), 0);
        ASSERT_EQ(symlink(dir_.file("gone").c_str(), dir_.file("tree/dangling").c_str()), 0);
    }

    void expectOutsideIntact() {
        // The three checks cover the contents behind the link, the mode of the linked directory
        // and the file that the backslash name could be mistaken for. As they are EXPECTs, each
        // one is reported even if another fails.
        EXPECT_EQ(testsupport::TempDir::read(dir_.file("outside/precious")), "keep me");
        EXPECT_EQ(modeOf(dir_.file("outside")), 0750);
        EXPECT_EQ(testsupport::TempDir::read(dir_.file("victim")), "keep me too");
    }
};

TEST_F(TreeTest, RemovesEverythingAndNeverFollowsLinks) {
    EXPECT_EQ(removeDirectoryTree(text("tree")), 0);
    EXPECT_FALSE(pathExists(dir_.file("tree")));
    EXPECT_EQ(stack().count(), 0);
    expectOutsideIntact();
}

TEST_F(TreeTest, EveryFlagCombinationLeavesTheLinkTargetAlone) {
    for (int flags = 0; flags < 8; ++flags) {
        // SetUp has already built the tree for the first round; each later round needs a new one
        // because the previous round removed it.
        if (flags > 0) buildTree();
        // The bits of the counter are the three flags. For 5, binary 101, ignoreMissing is 1,
        // quiet is 0 and force is 1.
        const int ignoreMissing = flags & 1, quiet = (flags >> 1) & 1, force = (flags >> 2) & 1;
        EXPECT_EQ(removeDirectoryTree(text("tree"), ignoreMissing, quiet, force), 0) << flags;
        EXPECT_FALSE(pathExists(dir_.file("tree"))) << flags;
        EXPECT_EQ(stack().count(), 0) << flags;
        expectOutsideIntact();
    }
}

TEST_F(TreeTest, ALinkGivenAsTheTreeIsRemovedAsALink) {
    ASSERT_EQ(symlink(dir_.file("outside").c_str(), dir_.file("tolink").c_str()), 0);
    // With a trailing slash the system resolves the link and means the directory behind it. The
    // call therefore has to drop the slash before it examines the path, or it would empty
    // "outside".
    EXPECT_EQ(removeDirectoryTree(text("tolink/"), 0, 0, 1), 0);
    EXPECT_FALSE(pathExists(dir_.file("tolink")));
    expectOutsideIntact();
}

TEST_F(TreeTest, AReadOnlyFileStopsTheRemovalWithoutForce) {
    ASSERT_EQ(chmod(dir_.file("tree/a/b/deep.txt").c_str(), 0400), 0);
    EXPECT_EQ(removeDirectoryTree(text("tree")), -1);
    // The failure is reported once, by the removal of the file itself. The directories around it
    // add no messages of their own on the way out.
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11027"}));
    EXPECT_NE(textAt(1).find("deep.txt"), std::string::npos);
    EXPECT_TRUE(pathExists(dir_.file("tree/a/b/deep.txt")));

    stack().clear();
    EXPECT_EQ(removeDirectoryTree(text("tree"), 0, 1, 0), 0);  // quiet: silent, not removed
    EXPECT_EQ(stack().count(), 0);
    EXPECT_TRUE(pathExists(dir_.file("tree/a/b/deep.txt")));

    // The two calls before may already have removed other entries, so this one can start from a
    // partly emptied tree and still has to finish it.
    EXPECT_EQ(removeDirectoryTree(text("tree"), 0, 0, 1), 0);
    EXPECT_FALSE(pathExists(dir_.file("tree")));
    expectOutsideIntact();
}

TEST_F(TreeTest, AReadOnlyDirectoryIsEmptiedAndRemovedWithForce) {
    // Without write permission on "a" an ordinary user cannot delete its entries, so force has to
    // change the directory's mode first. The link in the same directory must not receive that
    // change, which the last check verifies.
    ASSERT_EQ(chmod(dir_.file("tree/a").c_str(), 0555), 0);
    EXPECT_EQ(removeDirectoryTree(text("tree"), 0, 0, 1), 0);
    EXPECT_FALSE(pathExists(dir_.file("tree")));
    expectOutsideIntact();
}

TEST_F(TreeTest, AMissingTreeByFlags) {
    EXPECT_EQ(removeDirectoryTree(text("none")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11026"}));
    stack().clear();
    EXPECT_EQ(removeDirectoryTree(text("none"), 1, 0, 0), 0);
    EXPECT_EQ(removeDirectoryTree(text("none"), 0, 1, 0), 0);
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(TreeTest, AnUnreadableSubdirectoryStopsAnUnprivilegedRemoval) {
    // The child has to create "owned" in here as another user, so the test directory is opened to
    // everybody for writing.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
    const std::string owned = dir_.file("owned");
    const std::string observed = runUnprivileged([&] {
        // Build a tree of this user's own, with a subdirectory it cannot list.
        std::string report;
        const std::string locked = owned + "/locked";
        // If creat fails, close receives -1 and fails too, so one comparison covers both calls.
        // Taking away the mode comes last because the file could no longer be created afterwards.
        if (mkdir(owned.c_str(), 0755) != 0 || mkdir(locked.c_str(), 0755) != 0 ||
            close(creat((locked + "/file").c_str(), 0644)) != 0 || chmod(locked.c_str(), 0) != 0) {
            return std::string("setup failed");
        }
        // Each step is run before its report is put together.
        const String tree(owned.c_str());
        const int plain = removeDirectoryTree(tree);
        report = std::to_string(plain) + " " + joined(pushedSince(0));
        stack().clear();
        const int quiet = removeDirectoryTree(tree, 0, 1, 0);
        report += " / " + std::to_string(quiet) + " " + joined(pushedSince(0));
        // The stack is not cleared after the quiet run, since that run must leave it empty. A
        // message pushed there would appear in both remaining parts of the report.
        const int forced = removeDirectoryTree(tree, 0, 0, 1);
        report += " / " + std::to_string(forced) + " " + joined(pushedSince(0));
        return report;
    });
    // Each part is the result, a blank and the joined messages. The quiet and the forced run push
    // nothing, which explains the blank directly after each 0, including the one at the end.
    EXPECT_EQ(observed, "-1 SYSERR 11026 / 0  / 0 ");
    EXPECT_FALSE(pathExists(owned));
}

// --- whole files ------------------------------------------------------------------------

TEST_F(FileOpsTest, WholeFileRoundTrip) {
    const char* samples[] = {"line one\nline two\n", "no final newline", "\n\nblank lines\n\n", ""};
    for (const char* sample : samples) {
        EXPECT_EQ(writeWholeFile(path("w.txt"), String(sample)), 0);
        // Reading the file by other means shows that writing adds nothing: the sample without a
        // final newline must not gain one, and the empty text gives an empty file.
        EXPECT_EQ(testsupport::TempDir::read(dir_.file("w.txt")), sample);
        // The old contents prove that reading replaces the text. For the empty sample, a read that
        // only appended or did nothing would leave "stale".
        String back("stale");
        EXPECT_EQ(readWholeFile(path("w.txt"), back), 0);
        EXPECT_EQ(str(back), sample);
    }
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FileOpsTest, WholeFileRoundTripOfALongText) {
    std::string text;
    // The 500 lines come to 8390 bytes, far more than the short samples above, so a read that
    // stops after a first small block would be noticed.
    for (int line = 0; line < 500; ++line) text += "line " + std::to_string(line) + " of text\n";
    EXPECT_EQ(writeWholeFile(path("long.txt"), String(text.c_str())), 0);
    String back;
    EXPECT_EQ(readWholeFile(path("long.txt"), back), 0);
    EXPECT_EQ(str(back), text);
}

TEST_F(FileOpsTest, ReadWholeFileReadsCrLfAsLf) {
    dir_.write("dos.txt", "one\r\ntwo\r\nlone\rcr\r\n");
    String back;
    EXPECT_EQ(readWholeFile(path("dos.txt"), back), 0);
    // Only a CR directly in front of an LF disappears. The one between "lone" and "cr" is kept, so
    // not every carriage return may be stripped.
    EXPECT_EQ(str(back), "one\ntwo\nlone\rcr\n");
}

TEST_F(FileOpsTest, ReadWholeFileOfAMissingFile) {
    String back("kept");
    EXPECT_EQ(readWholeFile(path("none"), back), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11017"}));
}

TEST_F(FileOpsTest, WriteWholeFileFailures) {
    EXPECT_EQ(writeWholeFile(path("no/w.txt"), String("x")), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11018"}));
    // A plain return and not a skip, because the first half of the test has already been checked.
    if (!pathExists("/dev/full")) return;
    stack().clear();
    EXPECT_EQ(writeWholeFile(PathName("/dev/full"), String("short\n")), -1);
    // The short text waits in the stream's buffer until closing, which fails and pushes 11021
    // before the write as a whole is reported as 11020. The larger text below fails while it is
    // being written, so 11021 is missing there.
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11021", "11020"}));
    stack().clear();
    std::string big(64 * 1024, 'x');
    EXPECT_EQ(writeWholeFile(PathName("/dev/full"), String(big.c_str())), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11020"}));
}

// --- inspection -------------------------------------------------------------------------

TEST_F(FileOpsTest, IsAccessible) {
    dir_.write("here", "x");
    EXPECT_EQ(isAccessible(text("here")), 1);
    EXPECT_EQ(isAccessible(String(dir_.path().c_str())), 1);
    EXPECT_EQ(isAccessible(text("none")), 0);
    // The path leads through a regular file. That counts as not there, 0, and not as an error.
    EXPECT_EQ(isAccessible(text("here/below")), 0);
    EXPECT_EQ(stack().count(), 0);
    // 5000 characters exceed the length Linux allows for a name, so the question cannot be
    // answered. This gives -1 and the bare system error, with no second message naming the path.
    const std::string tooLong(5000, 'n');
    EXPECT_EQ(isAccessible(String(tooLong.c_str())), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR"}));
}

TEST_F(FileOpsTest, FileOwnerIsTheLowerCaseAccountName) {
    const std::string file = dir_.write("mine", "x");
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    // The entry returned by getpwuid lies in static storage that a later lookup may overwrite. The
    // name is copied before fileOwner is called, which may look up an account itself.
    std::string expected = me->pw_name;
    for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(str(fileOwner(file.c_str())), expected);
    EXPECT_EQ(str(fileOwner(dir_.file("none").c_str())), "");
    EXPECT_EQ(pushedSince(0), (Pushed{"11013"}));
}

TEST_F(FileOpsTest, ListDirectoryReplacesTheListWithTheEntries) {
    dir_.write("b", "");
    dir_.write("a", "");
    dir_.write("C", "");
    makeDir(dir_.file("sub"));
    QZList<String> list;
    // The entry left in the list must be gone after the call. The list holds pointers to strings
    // on the heap, so they are destroyed explicitly at the end of the test.
    list.append(new String("stale"));
    EXPECT_EQ(listDirectory(String(dir_.path().c_str()), list, 1), 0);
    std::vector<std::string> names;
    for (int i = 0; i < list.count(); ++i) names.push_back(str(*list[i]));
    // The files were created as b, a, C, so the expected order is not that of creation. It is byte
    // order, with the capital C (67) before a (97), and the entries "." and ".." are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"C", "a", "b", "sub"}));
    EXPECT_EQ(listDirectory(text("none"), list, 0), -1);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11026"}));
    list.clearAndDestroy();
}

TEST(WinsockErrorText, KnownAndUnknownCodes) {
    EXPECT_STREQ(Winsock::systemErrorText(10061), "Connection refused");
    EXPECT_STREQ(Winsock::systemErrorText(10004), "Interrupted system call");
    EXPECT_STREQ(Winsock::systemErrorText(10047), "Address famaly not supported by protocol famaly");
    EXPECT_STREQ(Winsock::systemErrorText(11004), "No data record of requested type");
    // A code without a text gives a null pointer and not an empty string, so a caller has to test
    // the result before using it as text.
    EXPECT_EQ(Winsock::systemErrorText(10000), nullptr);
    EXPECT_EQ(Winsock::systemErrorText(10072), nullptr);
    EXPECT_EQ(Winsock::systemErrorText(0), nullptr);
}

}  // namespace

}  // namespace fileops_test
