// Tests of the file store's files on real files: create, remove, the copies, moveFrom with its
// checks, store and restore through the file's history, the three cases of copyFromFile, and
// the records they log inside a repository transaction.
#include "repository/files/FSFile.h"

#include "tests/repository/files/FileStoreFixture.h"

#include "repository/files/FSDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fsfile_test {

namespace {

using namespace storetest;

using TestFile = filestoretest::HistoryFile;

using testsupport::runUnprivileged;

// Fixture for the calls that act at once. Its tests open no repository transaction, so an effect
// can be read from the disk straight after the call.
class FSFileTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        filestoretest::preloadCatalogues();
        ASSERT_EQ(FSDir(text("c")).create(1), 0);
    }
    // A file of the directory "c", whose history is in "c" too.
    TestFile fileOf(const std::string& name) const {
        // This builds the object alone; no "c/w" exists until a test writes it or a call creates
        // it, so a test can start with the file present or missing.
        TestFile file(path("c/" + name));
        file.historyDir = FSDir(text("c"));
        return file;
    }
    std::string file(const std::string& name) const { return dir_.file(name); }
};

TEST_F(FSFileTest, CreateMakesAnEmptyFileOrTruncatesOne) {
    TestFile made = fileOf("w");
    // The argument 1 has the work done at once. The deferral tests further down pass 0 inside a
    // transaction and get a log record instead.
    EXPECT_EQ(made.create(1), 0);
    EXPECT_TRUE(pathExists(file("c/w")));
    dir_.write("c/w", "contents");
    EXPECT_EQ(made.create(1), 0);
    EXPECT_EQ(read("c/w"), "");
}

TEST_F(FSFileTest, RemovingAMissingFileFailsAtOnce) {
    TestFile missing = fileOf("w");
    EXPECT_EQ(missing.remove(1), -1);
    // The system's error is pushed first and the file store's own number after it. The list counts
    // from the bottom of the stack, so it also shows that nothing else was pushed.
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11027"}));
    dir_.write("c/w", "x");
    stack().clear();
    EXPECT_EQ(missing.remove(1), 0);
    EXPECT_FALSE(pathExists(file("c/w")));
}

TEST_F(FSFileTest, CopiesRunBothWays) {
    dir_.write("outside", "from outside");
    TestFile copy = fileOf("w");
    EXPECT_EQ(copy.copyFrom(path("outside"), 1), 0);
    EXPECT_EQ(read("c/w"), "from outside");
    dir_.write("c/w", "from inside");
    EXPECT_EQ(copy.copyTo(path("outside"), 1), 0);
    // The new text has 11 characters and the old one 12, so a copy that wrote over the file
    // without truncating it would leave a stray last letter here.
    EXPECT_EQ(read("outside"), "from inside");
}

TEST_F(FSFileTest, MoveFromReplacesTheFileAndDeletesTheSource) {
    dir_.write("source", "new");
    // The old contents are the longer ones on purpose: overwritten without truncation they would
    // read "new, longer".
    dir_.write("c/w", "old, longer");
    TestFile target = fileOf("w");
    EXPECT_EQ(target.moveFrom(path("source")), 0) << joined(pushedSince(0));
    EXPECT_EQ(read("c/w"), "new");
    EXPECT_FALSE(pathExists(file("source")));
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FSFileTest, MoveFromAMissingSourceFailsWith11017) {
    dir_.write("c/w", "kept");
    TestFile target = fileOf("w");
    EXPECT_EQ(target.moveFrom(path("missing")), -1);
    // No SYSERR comes before the number, unlike a failed removal. The target still holds its old
    // text afterwards, so a missing source must be noticed before the target is truncated.
    EXPECT_EQ(pushedSince(0), Pushed{"11017"});
    EXPECT_EQ(textAt(0), "The file '" + file("missing") + "' cannot be opened for reading.");
    EXPECT_EQ(read("c/w"), "kept");
}

TEST_F(FSFileTest, MoveFromOntoAFileThisProcessCannotWriteFailsWith11018) {
    // These modes leave one obstacle. The unprivileged process can reach the test directory, may
    // add and delete entries in "c" and may read and write the source, but "c/w" is read-only. As
    // "c" itself is writable, replacing "c/w" by deleting it first would work, so the refusal has
    // to come from a check of the file's own mode.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(file("c").c_str(), 0777), 0);
    dir_.write("source", "new");
    dir_.write("c/w", "kept");
    ASSERT_EQ(chmod(file("source").c_str(), 0666), 0);
    ASSERT_EQ(chmod(file("c/w").c_str(), 0444), 0);
    const std::string result = runUnprivileged([&] {
        TestFile target = fileOf("w");
        const int moved = target.moveFrom(path("source"));
        return std::to_string(moved) + " " + joined(pushedSince(0));
    });
    EXPECT_EQ(result, "-1 11018");
    EXPECT_EQ(read("c/w"), "kept");
    EXPECT_EQ(read("source"), "new");
}

// The source stays when its copy failed, so that its contents are not lost.
TEST_F(FSFileTest, AMoveWhoseCopyFailsKeepsTheSource) {
    const std::string bytes(100000, 's');
    dir_.write("source", bytes);
    // The source has 100000 bytes and the limit is 4096, so the copy starts and then breaks off.
    // The failure thus comes after the checks that give 11017 and 11018, and the source is still
    // there to be lost.
    const std::string result = runWithFileSizeLimit(4096, [&] {
        TestFile target = fileOf("w");
        const int moved = target.moveFrom(path("source"));
        return std::to_string(moved) + " " + joined(pushedSince(0));
    });
    EXPECT_EQ(result, "-1 SYSERR 11020 11029");
    EXPECT_EQ(read("source"), bytes);
}

TEST_F(FSFileTest, StoreKeepsTheVersionAndDeletesTheWorkingFileRestoreBringsItBack) {
    // Both passes store into the same history, so each needs a version key of its own. The second
    // pass writes "c/w" afresh over what the first one restored.
    for (int binary : {1, 0}) {
        TestFile version = fileOf("w");
        version.binary = binary;
        version.versionKey = binary != 0 ? "kb" : "kt";
        dir_.write("c/w", "line\r\nend");
        EXPECT_EQ(version.store(1), 0) << joined(pushedSince(0));
        EXPECT_FALSE(pathExists(file("c/w")));
        EXPECT_EQ(version.restore(1), 0) << joined(pushedSince(0));
        // A binary version comes back byte for byte, 9 bytes here. A text version loses the
        // carriage return and comes back as 8.
        EXPECT_EQ(read("c/w"), binary != 0 ? "line\r\nend" : "line\nend") << binary;
    }
    // Both keys are still in the map after the loop: the second store added its entry beside the
    // first, and restoring a version does not take its entry out.
    EXPECT_NE(read("c/BACKUP/h/map").find("|Vkb\n"), std::string::npos);
    EXPECT_NE(read("c/BACKUP/h/map").find("|Vkt\n"), std::string::npos);
}

TEST_F(FSFileTest, WithoutAHistoryStoreAndRestoreDoNothing) {
    TestFile plain = fileOf("w");
    plain.hasHistory = false;
    dir_.write("c/w", "stays");
    // A result of 0 therefore does not prove that the working file is gone; without a history it
    // stays where it is.
    EXPECT_EQ(plain.store(1), 0);
    EXPECT_EQ(plain.restore(1), 0);
    EXPECT_EQ(read("c/w"), "stays");
    EXPECT_EQ(listing(file("c/BACKUP")), std::set<std::string>{});
}

// Deleting the working file after a failed store would lose its contents.
TEST_F(FSFileTest, AWorkingFileWhoseStoreFailedIsKept) {
    TestFile version = fileOf("w");
    dir_.write("blocker", "a file where the history directory should be");
    version.historyDir = FSDir(text("blocker"));
    dir_.write("c/w", "precious");
    EXPECT_EQ(version.store(1), -1);
    EXPECT_EQ(read("c/w"), "precious");
}

TEST_F(FSFileTest, CopyFromFileTakesTheOtherWorkingFileWhenItHasOne) {
    TestFile other = fileOf("o");
    dir_.write("c/o", "working contents");
    TestFile copy = fileOf("w");
    EXPECT_EQ(copy.copyFromFile(other, 1), 0) << joined(pushedSince(0));
    EXPECT_EQ(read("c/w"), "working contents");
}

TEST_F(FSFileTest, CopyFromFileWithoutWorkingFileOrHistoryGivesAnEmptyFile) {
    TestFile other = fileOf("o");
    other.working = 0;
    other.hasHistory = false;
    TestFile copy = fileOf("w");
    dir_.write("c/w", "old");
    // With neither a working file nor a history there is nothing to take over, yet the call
    // succeeds and the old contents of "c/w" are dropped.
    EXPECT_EQ(copy.copyFromFile(other, 1), 0) << joined(pushedSince(0));
    EXPECT_TRUE(pathExists(file("c/w")));
    EXPECT_EQ(read("c/w"), "");
}

TEST_F(FSFileTest, CopyFromFileRetrievesTheOtherVersionInPlaceOfThisFile) {
    TestFile other = fileOf("o");
    dir_.write("c/o", "stored contents");
    // Storing deletes "c/o", so its contents are now in the history alone. Clearing the working
    // flag next sends copyFromFile there.
    ASSERT_EQ(other.store(1), 0);
    other.working = 0;
    TestFile copy = fileOf("w");
    // The retrieval first removes this file, and at once that fails for a missing one with the
    // same two entries as a plain remove. Once "c/w" has been written, the same call succeeds.
    EXPECT_EQ(copy.copyFromFile(other, 1), -1) << "at once this file must exist to be removed";
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11027"}));
    stack().clear();
    dir_.write("c/w", "old");
    EXPECT_EQ(copy.copyFromFile(other, 1), 0) << joined(pushedSince(0));
    EXPECT_EQ(read("c/w"), "stored contents");
}

// ---- deferred inside a repository transaction ------------------------------------------

using filestoretest::FileStoreTest;

class FSFileDeferralTest : public FileStoreTest {
protected:
    TestFile repoFile(const std::string& name) const {
        // The history directory is just a name here. It is not created, as logging an operation
        // does not need it.
        TestFile file(repoPath(name));
        file.historyDir = FSDir(repoText("c"));
        return file;
    }
    // One line for each field. A record in the log is six lines long: its number and five fields,
    // empty where unused.
    std::string recordText(const std::vector<std::string>& lines) const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
};

TEST_F(FSFileDeferralTest, EachOperationLogsItsRecordAndTouchesNothing) {
    writeRepo("w", "working");
    writeRepo("other", "other");
    TestFile file = repoFile("w");
    TestFile other = repoFile("other");
    other.working = 0;
    begin();
    ASSERT_EQ(file.create(0), 0) << coretest::raisedText();
    ASSERT_EQ(file.remove(0), 0);
    ASSERT_EQ(file.copyFrom(repoPath("other"), 0), 0);
    ASSERT_EQ(file.copyTo(repoPath("other"), 0), 0);
    ASSERT_EQ(file.restore(0), 0);
    ASSERT_EQ(file.copyFromFile(other, 0), 0);
    const std::string w = inRepo("w");
    const std::string o = inRepo("other");
    const std::string c = inRepo("c");
    // The records stand in the order of the calls. A copy gives its source first, so copyFrom logs
    // other then w, and copyTo logs w then other. The last two records come from the single
    // copyFromFile: the other file has no working file, so this one is removed (101) and the
    // version restored in its place (108).
    EXPECT_EQ(logBytes(), "------\n" + recordText({"100", w, "", "", "", ""}) + recordText({"101", w, "", "", "", ""}) +
                              recordText({"102", o, w, "", "", ""}) + recordText({"102", w, o, "", "", ""}) +
                              recordText({"108", c, w, "h", "k", "1"}) + recordText({"101", w, "", "", "", ""}) +
                              recordText({"108", c, w, "h", "k", "1"}));
    EXPECT_EQ(readRepo("w"), "working");
    EXPECT_EQ(readRepo("other"), "other");
    EXPECT_FALSE(pathExists(c));
}

TEST_F(FSFileDeferralTest, MoveFromIsNeverDeferred) {
    writeRepo("source", "moved");
    TestFile file = repoFile("w");
    begin();
    // The call takes no argument to choose with. It moves the file at once although a transaction
    // is open, and the log is not even opened.
    EXPECT_EQ(file.moveFrom(repoPath("source")), 0) << coretest::raisedText();
    EXPECT_EQ(readRepo("w"), "moved");
    EXPECT_FALSE(pathExists(inRepo("source")));
    EXPECT_FALSE(fileLog().isOpen());
}

TEST_F(FSFileDeferralTest, ADeferredRemovalOfAMissingFileSucceedsAtCommit) {
    TestFile missing = repoFile("gone");
    begin();
    // Done at once, this removal would fail with 11027. Deferred, it returns 0 with the file
    // missing, and the commit accepts that as well.
    ASSERT_EQ(missing.remove(0), 0) << coretest::raisedText();
    EXPECT_EQ(Transaction::commit(), 0) << coretest::raisedText();
    EXPECT_FALSE(pathExists(logFile()));
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

}  // namespace

}  // namespace fsfile_test
