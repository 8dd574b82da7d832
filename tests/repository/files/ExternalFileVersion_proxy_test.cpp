// External file versions: what the files of classes 3 and 4 make, activation and deactivation
// through the file history, copies between versions, reloading, and the three file operations
// of the remote-file transfers called directly (tests/repository/files/
// ExternalFileTransfer_test.cpp runs them over 127.0.0.1).
#include "tests/repository/files/ExternalFileVersionFixture.h"

#include "orb/ORB_admin.h"
#include "orb/RemoteSeam.h"
#include "tests/support/DynamicType.h"

#include <string>
#include <vector>

namespace fileversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace external_file_version_proxy_test {
namespace {

// Takes external file versions through their life against the fixture's database and real files:
// made by their file, then activated, deactivated, frozen, copied, reloaded or destroyed. An
// upload goes to a temporary file opened by openForWrite; closeFile then discards it when told 0,
// or moves it over the working file and marks the row when told 1. The tests therefore compare the
// working file's bytes, columns of filev3, and the set of upload files before and after. Refusals
// are checked by the return value and by the raised numbers, which pile up until the handler is
// cleared.
TEST_F(ExternalFileVersionTest, BothExternalClassesMakeExternalVersionsWithAnEmptyWorkingFile) {
    for (int fileClass : {File_proxy::kExternalText, File_proxy::kExternalBinary}) {
        const ExternalFileVersion version = newExternal(newFile(fileClass));
        // The assertion ends the test on a null handle, because the lines below dereference it;
        // the message names the class that failed.
        ASSERT_FALSE(version.isNull()) << fileClass << raisedText();
        EXPECT_EQ(testsupport::dynamicType(*version.get()), typeid(ExternalFileVersion_proxy));
        EXPECT_TRUE(exists(working(version)));
        EXPECT_EQ(readFile(working(version)), "");
        // The status comes back as query text with a line end per row. In these tests a new
        // version holds 1, a deactivated one 3, and one brought back from the history 2.
        EXPECT_EQ(storedStatus(asFileVersion(version)), "1\n");
        EXPECT_EQ(version.get()->id().className, String("ExternalFileVersion"));
        // The id's extra part carries the table id; copiedRow below builds its identifiers the
        // same way.
        EXPECT_EQ(version.get()->id().extra, static_cast<uint32_t>(kTableId));
    }
}

// Reading the row of an object that is still held must hand back that same proxy. A second proxy
// for one id would let two objects disagree about one version's state.
TEST_F(ExternalFileVersionTest, AStoredRowReadsBackAsTheExternalVersion) {
    const ExternalFileVersion made = newExternal(newFile(File_proxy::kExternalText));
    const OBID id = handleId(made);
    DatabaseObject row;
    // The columns are described before the select is built from them. No condition is needed,
    // since the version made above is the table's sole row, and the row keeps its values after the
    // query is dropped.
    FileVersion_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from("filev3");
    ASSERT_EQ(db.fetch(query), 0);
    db.dropQuery(query);
    row.rewind();
    const FileVersion read = FileVersion_proxy::fromRow(row);
    EXPECT_EQ(handleId(read), id);
    // The two handles point to different static types, so both pointers are brought to one base
    // before their addresses are compared.
    EXPECT_EQ(static_cast<ORB_proxy*>(read.get()), static_cast<ORB_proxy*>(made.get()));
}

// A version still being worked on has nothing to fetch back. Were the activation let through, it
// could replace the user's changes, so the test writes its own bytes first and expects them
// afterwards.
TEST_F(ExternalFileVersionTest, ActivatingAWorkingVersionIsRefusedAndLeavesTheFile) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(version), "mine\n");
    EXPECT_EQ(inTransaction([&] { return version.get()->activate(); }), -1);
    // Comparing the whole vector also shows that nothing else was raised on the way.
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112265}) << raisedText();
    EXPECT_EQ(readFile(working(version)), "mine\n");
    EXPECT_EQ(storedStatus(asFileVersion(version)), "1\n");
}

// Runs the full circle of status 1, 3 and 2. The carriage return matters: a file of the binary
// class must come back byte for byte, whereas the text store in FSActionLogFile_test.cpp returns
// such a line end as a bare newline.
TEST_F(ExternalFileVersionTest, ADeactivatedVersionComesBackFromTheHistory) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalBinary));
    writeFile(working(version), "bytes\r\n");
    ASSERT_EQ(deactivated(version), 0) << raisedText();
    // Once the deactivation is committed the bytes live in the history alone, so the read after
    // activation cannot be satisfied by a file left behind.
    EXPECT_FALSE(exists(working(version)));
    EXPECT_EQ(storedStatus(asFileVersion(version)), "3\n");
    ASSERT_EQ(inTransaction([&] { return version.get()->activate(); }), 0) << raisedText();
    EXPECT_EQ(readFile(working(version)), "bytes\r\n");
    EXPECT_EQ(storedStatus(asFileVersion(version)), "2\n");
}

// The first call succeeds without raising anything, so the single number belongs to the second.
// The refused call must leave the status at 3.
TEST_F(ExternalFileVersionTest, DeactivatingTwiceIsRefused) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    ASSERT_EQ(deactivated(version), 0) << raisedText();
    EXPECT_EQ(deactivated(version), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112266}) << raisedText();
    EXPECT_EQ(storedStatus(asFileVersion(version)), "3\n");
}

// Both copies answer 0, so the return value does not tell whether bytes were taken; the target's
// contents do. A frozen source can no longer change, while a source in work is passed over.
TEST_F(ExternalFileVersionTest, ACopyTakesTheBytesOfAFrozenSourceOnly) {
    const File file = newFile(File_proxy::kExternalText);
    const ExternalFileVersion frozen = newExternal(file);
    writeFile(working(frozen), "frozen\n");
    ASSERT_EQ(frozen.get()->freeze(String("done")), 0) << raisedText();
    const ExternalFileVersion target = newExternal(file, otherConfig);
    ASSERT_EQ(inTransaction([&] { return target.get()->copy(asFileVersion(frozen)); }), 0) << raisedText();
    EXPECT_EQ(readFile(working(target)), "frozen\n");

    const ExternalFileVersion workingSource = newExternal(file, otherConfig);
    writeFile(working(workingSource), "still changing\n");
    const ExternalFileVersion second = newExternal(file, otherConfig);
    // Success with an empty target is the expected outcome here: the source's unfinished text must
    // not spread to another version.
    ASSERT_EQ(inTransaction([&] { return second.get()->copy(asFileVersion(workingSource)); }), 0) << raisedText();
    EXPECT_EQ(readFile(working(second)), "");
}

TEST_F(ExternalFileVersionTest, ACopyFromAVersionOfANonExternalFileIsRefused) {
    // The diagram class gets the fixture's plain version maker, which yields a version that is not
    // external and so has no place as a source.
    File_proxy::setVersionMaker(File_proxy::kMatrixDiagram, &TestVersion::make);
    const FileVersion diagram = newVersion(newFile(File_proxy::kMatrixDiagram), config);
    const ExternalFileVersion target = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(target), "mine\n");
    EXPECT_EQ(inTransaction([&] { return target.get()->copy(diagram); }), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112132}) << raisedText();
    EXPECT_EQ(readFile(working(target)), "mine\n");
    // The stack is cleared between attempts because each comparison expects exactly the numbers of
    // its own call.
    ExceptionHandler::instance().clear();
    // A null source adds a first number, 112173, below the 112132 that the diagram raised by
    // itself. This call also runs outside inTransaction and is still refused.
    EXPECT_EQ(target.get()->copy(FileVersion()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112132})) << raisedText();
    ExceptionHandler::instance().clear();
    // copyFrom must refuse a null source with the same pair of numbers as copy.
    EXPECT_EQ(inTransaction([&] { return target.get()->copyFrom(FileVersion()); }), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112132})) << raisedText();
    EXPECT_EQ(readFile(working(target)), "mine\n");
}

// Deactivation has removed the working file, so there is nothing to stream. The caller gets null
// and a number to report, not an empty stream that would pass for an empty file.
TEST_F(ExternalFileVersionTest, ADeactivatedVersionOpensNoReadingStream) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    ASSERT_EQ(deactivated(version), 0) << raisedText();
    EXPECT_EQ(version.get()->openForRead(), nullptr);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112177}) << raisedText();
}

TEST_F(ExternalFileVersionTest, AReadingStreamReadsTheWorkingFileAndClosesWithZero) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(version), "contents\n");
    std::FILE* download = version.get()->openForRead();
    ASSERT_NE(download, nullptr) << raisedText();
    char text[32] = {};
    // fgets keeps the newline, so the comparison covers the whole line; its nine characters and
    // the terminator fit well within 32.
    ASSERT_NE(std::fgets(text, sizeof text, download), nullptr);
    EXPECT_STREQ(text, "contents\n");
    // The finished flag is 1 although the stream was opened for reading. closeFile has to tell the
    // two kinds of stream apart, or it would treat this one as an upload; the unchanged contents
    // below show that it does.
    EXPECT_EQ(version.get()->closeFile(download, 1), 0);
    EXPECT_EQ(readFile(working(version)), "contents\n");
}

TEST_F(ExternalFileVersionTest, AnUnfinishedUploadIsDiscarded) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(version), "old\n");
    // The set is taken before the upload because earlier work of this process may have left files
    // there; the test looks at the difference.
    const std::set<std::string> before = uploads();
    std::FILE* upload = version.get()->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    // The new bytes go to a file of their own, so the old contents stay readable until the upload
    // is finished.
    EXPECT_EQ(uploads().size(), before.size() + 1);
    std::fputs("new\n", upload);
    // Giving up an upload is no error: closeFile answers 0, removes the temporary file and leaves
    // the working file alone.
    EXPECT_EQ(version.get()->closeFile(upload, 0), 0);
    EXPECT_EQ(readFile(working(version)), "old\n");
    EXPECT_EQ(uploads(), before);
}

TEST_F(ExternalFileVersionTest, AFinishedUploadReplacesTheWorkingFileAndMarksTheVersion) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(version), "old\n");
    // With the stored time at zero, a mark shows even if the version was made within the same tick
    // of the clock.
    clearUpdateTime(version);
    const std::set<std::string> before = uploads();
    std::FILE* upload = version.get()->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    struct stat info {};
    ASSERT_EQ(fstat(fileno(upload), &info), 0);
    // Only the owner may read and write the upload. The mode is read through the open descriptor,
    // before the file is moved, so no path is needed.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::fputs("new\n", upload);
    EXPECT_EQ(version.get()->closeFile(upload, 1), 0) << raisedText();
    EXPECT_EQ(readFile(working(version)), "new\n");
    EXPECT_NE(updateTime(version), "0\n");
    EXPECT_EQ(uploads(), before);
}

TEST_F(ExternalFileVersionTest, AnUploadThatCannotBeMovedFailsAndLeavesTheRow) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    clearUpdateTime(version);
    const std::set<std::string> before = uploads();
    std::FILE* upload = version.get()->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    std::fputs("new\n", upload);
    // A directory that is not empty cannot be removed, not even by root.
    ASSERT_EQ(std::remove(working(version).c_str()), 0);
    // A directory in the working file's place makes the move fail whatever rights the test runs
    // with.
    ASSERT_EQ(mkdir(working(version).c_str(), 0755), 0);
    writeFile(working(version) + "/inside", "x");
    EXPECT_EQ(version.get()->closeFile(upload, 1), -1);
    // Only the last number is compared, because those below it come from the failed move itself.
    EXPECT_EQ(raisedNumbers().back(), 112124) << raisedText();
    // A failed move must leave no mark: a new update time would announce contents that never
    // arrived. The temporary file goes as well.
    EXPECT_EQ(updateTime(version), "0\n");
    EXPECT_EQ(readFile(working(version) + "/inside"), "x");
    EXPECT_EQ(uploads(), before);
}

// An object holds one upload at a time. The refusal of the second must not disturb the stream or
// the file of the first, which is then finished as usual.
TEST_F(ExternalFileVersionTest, ASecondUploadIsRefusedAndTheFirstCompletes) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    std::FILE* first = version.get()->openForWrite();
    ASSERT_NE(first, nullptr) << raisedText();
    EXPECT_EQ(version.get()->openForWrite(), nullptr);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{10202}) << raisedText();
    ExceptionHandler::instance().clear();
    std::fputs("first\n", first);
    EXPECT_EQ(version.get()->closeFile(first, 1), 0) << raisedText();
    EXPECT_EQ(readFile(working(version)), "first\n");
}

// The refusal comes at opening, before a temporary file exists, so there is nothing to clean up. A
// version frozen after the opening is covered further down.
TEST_F(ExternalFileVersionTest, AFrozenVersionTakesNoUpload) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    ASSERT_EQ(version.get()->freeze(String("done")), 0) << raisedText();
    const std::set<std::string> before = uploads();
    EXPECT_EQ(version.get()->openForWrite(), nullptr);
    EXPECT_EQ(raisedNumbers().back(), 112185) << raisedText();
    EXPECT_EQ(uploads(), before);
}

TEST_F(ExternalFileVersionTest, DestroyingRemovesTheRowAndTheWorkingFile) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    // The path is asked for while the version still exists, since the check comes after its
    // destruction.
    const std::string path = working(version);
    ASSERT_EQ(version.get()->destroy(), 0) << raisedText();
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(rows("count(*)", "filev3"), "0\n");
}

// The remote side of the ORB as far as a fetch of an image goes: every fetch is counted and
// fails without an image.
class CountingImageSeam : public ORB_RemoteSeam {
public:
    // Installs itself for the length of a scope. previous_ is read before the new seam is set, so
    // the destructor can put back what was there.
    CountingImageSeam() : previous_(ORB_admin::instance()->remoteSeam()) { ORB_admin::instance()->setRemoteSeam(this); }
    ~CountingImageSeam() override { ORB_admin::instance()->setRemoteSeam(previous_); }
    // A copy would restore the previous seam when it dies, while the original is still meant to be
    // installed.
    CountingImageSeam(const CountingImageSeam&) = delete;
    CountingImageSeam& operator=(const CountingImageSeam&) = delete;

    Implementation* makeRemote(RemoteKind, const ImpDescriptor&) override { return nullptr; }
    // The target is noted before the failure is returned, so an attempt counts although it brings
    // no image.
    int fetchImage(const OBID& target, const ORB_ClassInfo&, PackedObject&) override {
        fetched.push_back(target);
        return -1;
    }
    int getImpById(ORB_object&, implemId_t, ImpDescriptor&) override { return -1; }
    int getImpByName(ORB_object&, const String&, ImpDescriptor&) override { return -1; }
    int getAddrFor(const AddrBook&, const OBID&, methId_t, const String&, AddrDescriptor&) override { return -1; }

    // The identifiers asked for, in call order; empty means the remote side was not asked for an
    // image.
    std::vector<OBID> fetched;

private:
    // Not owned, just kept to be reinstalled.
    ORB_RemoteSeam* previous_;
};

// Provides objects whose identifier names a chosen implementation, this process's or another's.
// That part of the identifier decides whether reload asks the remote side first.
class ExternalFileVersionRowTest : public ExternalFileVersionTest {
protected:
    // A second row of version's under a new identifier of the implementation, its comments
    // changed; a new proxy of it, not yet fetched.
    ExternalFileVersion copiedRow(const ExternalFileVersion& version, implemId_t implementation) {
        const OBID copy = OBID::create("ExternalFileVersion", implementation, kTableId);
        // The insert names no columns, so the values go by position: the new id first, then the
        // columns in table order with the comment replaced. A column added to filev3 has to be
        // added here at the same place.
        run("INSERT INTO filev3 SELECT '" + text(copy) +
            "', c_hasacl, c_object, c_basev, c_versionnr, c_status, 'copied', c_creator, c_updator, c_createtime, "
            "c_updatetime, c_freezetime, c_config, c_incorporate, c_iscope FROM filev3 WHERE c_id = '" +
            text(handleId(version)) + "'");
        run("COMMIT WORK");
        return ExternalFileVersion(new ExternalFileVersion_proxy(copy));
    }
};

TEST_F(ExternalFileVersionRowTest, AnObjectOfAnotherProcessIsFetchedFromItThenReadFromItsRow) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    const ExternalFileVersion foreign = copiedRow(version, makeImplemId(9, 3));
    // Installed after the rows are made, so that it counts the fetches of the reload and nothing
    // earlier.
    CountingImageSeam seam;
    EXPECT_EQ(foreign.get()->reload(), ORB_proxy::kPresent) << raisedText();
    // Asserted, because the next line indexes the vector.
    ASSERT_EQ(seam.fetched.size(), 1u);
    EXPECT_EQ(seam.fetched[0].compare(handleId(foreign)), 0);
    // The changed comment proves that the data came from the copied row after the fetch had
    // failed, not from the version it was copied from.
    EXPECT_EQ(std::string(foreign.get()->comments().chars()), "copied");
}

TEST_F(ExternalFileVersionRowTest, AnObjectOfThisProcessIsReadFromItsRowAlone) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    const ExternalFileVersion own = copiedRow(version, kRunImplemId);
    CountingImageSeam seam;
    EXPECT_EQ(own.get()->reload(), ORB_proxy::kPresent) << raisedText();
    EXPECT_TRUE(seam.fetched.empty());
    EXPECT_EQ(std::string(own.get()->comments().chars()), "copied");
    // A stale object too.
    own.get()->setStateWord(ORB_proxy::kStale);
    // Being stale calls for a fresh read, and for an object of this process that again means its
    // row.
    EXPECT_EQ(own.get()->reload(), ORB_proxy::kPresent) << raisedText();
    EXPECT_TRUE(seam.fetched.empty());
}

TEST_F(ExternalFileVersionRowTest, AnUploadLeftOpenIsRemovedWithTheObject) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    ExternalFileVersion own = copiedRow(version, kRunImplemId);
    const std::set<std::string> before = uploads();
    ASSERT_NE(own.get()->openForWrite(), nullptr) << raisedText();
    EXPECT_EQ(uploads().size(), before.size() + 1);
    // The handle must hold the sole reference; otherwise replacing it on the next line would not
    // destroy the object and the test would prove nothing.
    ASSERT_EQ(static_cast<RefCounted*>(static_cast<ORB_proxy*>(own.get()))->referenceCount(), 1);
    // Dropping the last reference destroys the object while its upload is still open, and the
    // temporary file must go with it.
    own = ExternalFileVersion();
    EXPECT_EQ(uploads(), before);
}

TEST_F(ExternalFileVersionTest, AnUploadForAVersionRemovedMeanwhileIsRefusedBeforeTheMove) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    const std::string path = working(version);
    writeFile(path, "old\n");
    const std::set<std::string> before = uploads();
    std::FILE* upload = version.get()->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    std::fputs("new\n", upload);
    // Another process removed the row; its commit made this object stale.
    run("DELETE FROM filev3 WHERE c_id = '" + text(handleId(version)) + "'");
    run("COMMIT WORK");
    version.get()->setStateWord(ORB_proxy::kStale);
    // Being stale, the object has to look at its row again before it moves anything. It finds
    // none, so the old file stays and the upload is dropped.
    EXPECT_EQ(version.get()->closeFile(upload, 1), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112124})) << raisedText();
    EXPECT_EQ(readFile(path), "old\n");
    EXPECT_EQ(uploads(), before);
}

// The version was free when the upload opened, so the check made there is not enough. closeFile
// has to check again, or it would change the contents of a frozen version.
TEST_F(ExternalFileVersionTest, AnUploadForAVersionFrozenMeanwhileIsRefusedAndLeavesItsFile) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(version), "old\n");
    const std::set<std::string> before = uploads();
    std::FILE* upload = version.get()->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    std::fputs("new\n", upload);
    ASSERT_EQ(version.get()->freeze(String("done")), 0) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(version.get()->closeFile(upload, 1), -1);
    // The first number is the one openForWrite raises for a frozen version; the second reports the
    // failed closing.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112185, 112124})) << raisedText();
    EXPECT_EQ(readFile(working(version)), "old\n");
    EXPECT_EQ(uploads(), before);
}

TEST_F(ExternalFileVersionTest, AnUploadWhoseLevelCannotBeginIsDiscardedAndForgotten) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(version), "old\n");
    clearUpdateTime(version);
    const std::set<std::string> before = uploads();
    std::FILE* upload = version.get()->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    std::fputs("new\n", upload);
    // A database transaction open outside any level: the level cannot begin one (and its
    // end rolls that transaction back).
    ASSERT_EQ(theDatabase().beginTransaction(0), 0);
    EXPECT_EQ(version.get()->closeFile(upload, 1), -1);
    // The last number differs from the 112124 of the other failures: here the level did not begin,
    // so neither the move nor the mark was tried.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{110023, 112123})) << raisedText();
    EXPECT_EQ(readFile(working(version)), "old\n");
    EXPECT_EQ(uploads(), before);
    EXPECT_EQ(updateTime(version), "0\n");
    // The upload is forgotten: the next one is taken.
    ExceptionHandler::instance().clear();
    std::FILE* next = version.get()->openForWrite();
    ASSERT_NE(next, nullptr) << raisedText();
    std::fputs("next\n", next);
    EXPECT_EQ(version.get()->closeFile(next, 1), 0) << raisedText();
    EXPECT_EQ(readFile(working(version)), "next\n");
}

TEST_F(ExternalFileVersionTest, AnUploadWhoseCommitFailsAnswersMinusOneAndLeavesTheRow) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    clearUpdateTime(version);
    const std::set<std::string> before = uploads();
    std::FILE* upload = version.get()->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    std::fputs("new\n", upload);
    // The lock manager refuses the cache locks of the commit.
    locks.answers["update"] = LockClientDouble::Answer::refuse;
    EXPECT_EQ(version.get()->closeFile(upload, 1), -1);
    locks.answers.clear();
    // The mark belongs to the transaction whose commit failed, so it must be rolled back with it;
    // the temporary file must be gone all the same.
    EXPECT_EQ(updateTime(version), "0\n");
    EXPECT_EQ(uploads(), before);
}

}  // namespace
}  // namespace external_file_version_proxy_test
}  // namespace fileversiontest
