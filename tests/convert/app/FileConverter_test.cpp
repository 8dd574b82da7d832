// Tests of the file converter: a version out of its 6.1 edit history or compressed history into
// the compressed store under its key, the working file deleted, the 6.1 history queued; the
// "phases" rewrite; and the failures that must not become empty or truncated versions.
#include "convert/app/FileConverter.h"

#include "convert/ConversionTotals.h"
#include "convert/ModuleReader.h"

#include "base/CustomFileInput.h"
#include "convert/app/OldFiles.h"
#include "convert/app/RepositoryTree.h"
#include "convert/app/WaitingFiles.h"
#include "repository/files/CompressedCopy.h"
#include "repository/files/VersionStore.h"
#include "tests/convert/app/ConversionFixture.h"
#include "tests/repository/files/FileStoreFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DirectoryTree.h"
#include "tests/support/FolderSwap.h"
#include "support/VersionStoreWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_converter_test {

namespace {

using namespace conversiontest;
// Not the namespace of ConversionListing.h, which another file of the unit may include.
using conversiontest::listing;
using filestoretest::modeOf;
using historywriter::EditHistory;
namespace fs = std::filesystem;

constexpr char kRetrieveFailed[] = "Could not retrieve contents of background version from file system";

class FileConverterTest : public ConversionTest {
protected:
    void SetUp() override {
        ConversionTest::SetUp();
        queuedBefore = obsoleteFiles().count();
        storedBefore = ConversionTotals::versions();
        takenUpBefore = ConversionTotals::takenUp();
    }
    // The versions this test counted for the run's totals: "<stored> stored, <taken up> taken up".
    std::string counted() const {
        return std::to_string(ConversionTotals::versions() - storedBefore) + " stored, " +
               std::to_string(ConversionTotals::takenUp() - takenUpBefore) + " taken up";
    }

    // Converts version of object, capturing standard error.
    int convert(const OBID& object) {
        FileConverter converter(String(objectDir().c_str()), object, version);
        ::testing::internal::CaptureStderr();
        const int result = converter.convert();
        errorOutput = ::testing::internal::GetCapturedStderr();
        return result;
    }
    // An edit history of object whose edit "V" + the version's name holds text, between others.
    void historyWith(const OBID& object, const std::string& text) {
        writeHistory(object, EditHistory().edit("").edit(text, "v" + nameOf(version)).edit("latest\n", "vzzz"));
    }
    std::string workingFile() const { return inObject(nameOf(version)); }
    // The paths queued on the obsolete-file list by this test.
    std::vector<std::string> queued() const {
        std::vector<std::string> paths;
        for (int i = queuedBefore; i < obsoleteFiles().count(); ++i) paths.push_back(obsoleteFiles().path(i));
        return paths;
    }
    // Whether the edit-history reader still holds the files of object's history.
    bool historyHeld(const OBID& object) const {
        return ModuleReader::holds(String(historyDir().c_str()), FSName(object));
    }
    std::vector<std::string> historyFiles(const OBID& object) const {
        const std::string base = historyDir() + "/" + nameOf(object);
        return {base + ".s", base + ".e"};
    }

    const OBID version = newId("FileVersion");
    int queuedBefore = 0;
    long storedBefore = 0;
    long takenUpBefore = 0;
    std::string errorOutput;
};

TEST_F(FileConverterTest, ATextVersionFromAnEditHistoryLandsUnderItsKeyAndQueuesTheHistory) {
    const File file(new FileD(3));
    historyWith(file.objectId(), "text of\nthe version\n");
    dir.write("obj/" + nameOf(version), "the 6.1 working copy\n");
    ASSERT_EQ(convert(file.objectId()), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(file.objectId(), version), "text of\nthe version\n");
    EXPECT_FALSE(pathExists(workingFile()));
    EXPECT_EQ(queued(), historyFiles(file.objectId()));
    EXPECT_TRUE(pathExists(historyFiles(file.objectId())[1]));
    EXPECT_EQ(errorOutput, "");
    EXPECT_EQ(joined(pushedSince(0)), "");
    EXPECT_EQ(counted(), "1 stored, 0 taken up");
    EXPECT_FALSE(historyHeld(file.objectId())) << "a converter that stores at once releases the history";
}

TEST_F(FileConverterTest, AClassFourFileIsReadFromItsCompressedHistoryByteForByteAndQueuesNothing) {
    const File file(new FileD(FileConverter::kCompressedFileClass));
    const std::string bytes("bin\r\n\0\r\xfe", 8);
    makeHistoryDir();
    const String history(historyDir().c_str());
    dir.write("source", bytes);
    ASSERT_EQ(createHistory(history, FSName(file.objectId())), 0);
    ASSERT_EQ(storeVersion(history, FSName(file.objectId()), String("V") + FSName(version),
                           PathName(dir.file("source").c_str())), 0);
    ASSERT_EQ(convert(file.objectId()), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(file.objectId(), version), bytes);
    EXPECT_FALSE(pathExists(workingFile()));
    EXPECT_TRUE(queued().empty());
}

TEST_F(FileConverterTest, AFileOfAnotherClassWithACompressedHistoryOnlyIsNotFound) {
    const File file(new FileD(3));
    makeHistoryDir();
    ASSERT_EQ(createHistory(String(historyDir().c_str()), FSName(file.objectId())), 0);
    EXPECT_EQ(convert(file.objectId()), -1);
    EXPECT_TRUE(queued().empty());
}

struct PhasesCase {
    const char* what;
    std::string before;
    std::string after;
};

class PhasesTest : public FileConverterTest, public ::testing::WithParamInterface<PhasesCase> {};

TEST_P(PhasesTest, ThePhasesFileIsRewrittenOnTheWay) {
    const CustomFile phases(new CustomFileD("phases"));
    historyWith(phases.objectId(), GetParam().before);
    ASSERT_EQ(convert(phases.objectId()), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(phases.objectId(), version), GetParam().after);
    EXPECT_EQ(queued(), historyFiles(phases.objectId()));
}

INSTANTIATE_TEST_SUITE_P(
    Records, PhasesTest,
    ::testing::Values(PhasesCase{"SlashesBecomeUnderscores", "design/review\na/b/c\nplain\n", "design_review\na_b_c\nplain\n"},
                      PhasesCase{"AnEscapedBarKeepsItsEscape", "left\\|right\n", "left\\|right\n"},
                      PhasesCase{"CommentsAndBlankLinesGo", "# the phases\n\nfirst   # note\n\n", "first\n"},
                      PhasesCase{"AnEmptyFileStaysEmpty", "", ""}),
    [](const ::testing::TestParamInfo<PhasesCase>& info) { return std::string(info.param.what); });

TEST_F(FileConverterTest, ACustomFileOfAnotherNameIsStoredUnchanged) {
    const CustomFile other(new CustomFileD("Phases"));
    const std::string text = "design/review # kept\n\\|\n\n";
    historyWith(other.objectId(), text);
    ASSERT_EQ(convert(other.objectId()), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(other.objectId(), version), text);
}

TEST_F(FileConverterTest, APhasesRecordOfTwoFieldsFailsTheConversionWithTheReadersMessages) {
    const CustomFile phases(new CustomFileD("phases"));
    historyWith(phases.objectId(), "one\ntwo|three\n");
    EXPECT_EQ(convert(phases.objectId()), -1);
    EXPECT_EQ(joined(pushedSince(0)), "11006 11007");
    EXPECT_EQ(stored(phases.objectId(), version), "<none>");
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(counted(), "0 stored, 0 taken up");
    EXPECT_FALSE(historyHeld(phases.objectId())) << "a conversion that failed after its retrieval releases the history";
}

// ---- failures ----

TEST_F(FileConverterTest, ADamagedEditHistoryFailsWithItsMessagesAndStoresNothing) {
    const File file(new FileD(3));
    EditHistory history;
    history.edit("").edit("one\ntwo\n", "v" + nameOf(version)).edit("latest\n");
    std::string bytes = history.historyBytes();
    const std::size_t total = bytes.find("E 2 2 1");
    ASSERT_NE(total, std::string::npos);
    bytes.replace(total, 7, "E 2 3 1");
    writeHistory(file.objectId(), history, bytes);
    EXPECT_EQ(convert(file.objectId()), -1);
    ExceptionHandler& errors = ExceptionHandler::instance();
    ASSERT_GE(errors.count(), 2);
    EXPECT_EQ(str(errors.at(errors.count() - 1).text()), kRetrieveFailed);
    EXPECT_EQ(errors.at(errors.count() - 1).severity(), ERROR);
    EXPECT_EQ(str(errors.at(errors.count() - 2).text()), "Wrong insert count at end of edit");
    EXPECT_EQ(stored(file.objectId(), version), "<none>");
    EXPECT_FALSE(pathExists(historyDir() + "/" + nameOf(file.objectId())));
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(historyHeld(file.objectId())) << "a retrieval that failed releases the history";
}

TEST_F(FileConverterTest, AVersionTheHistoryDoesNotNameFailsAndStoresNothing) {
    const File file(new FileD(3));
    writeHistory(file.objectId(), EditHistory().edit("").edit("other\n", "vzzz"));
    EXPECT_EQ(convert(file.objectId()), -1);
    EXPECT_EQ(str(ExceptionHandler::instance().at(ExceptionHandler::instance().count() - 1).text()), kRetrieveFailed);
    EXPECT_EQ(stored(file.objectId(), version), "<none>");
    EXPECT_TRUE(queued().empty());
}

// The bytes go from the history to the store in memory; a file an earlier run left at the
// working file's name goes once the version is stored, and one that cannot be deleted only
// warns on standard error.
TEST_F(FileConverterTest, ALeftoverWorkingFileThatCannotBeDeletedOnlyWarnsOnStandardError) {
    const File file(new FileD(3));
    historyWith(file.objectId(), "text\n");
    const std::string working = dir.write("obj/" + nameOf(version), "kept\n");
    ::chmod(working.c_str(), 0444);
    ASSERT_EQ(convert(file.objectId()), 0) << joined(pushedSince(0));
    EXPECT_EQ(errorOutput, "WARNING: could not delete file " + working + "\n");
    EXPECT_EQ(joined(pushedSince(0)), "");
    EXPECT_EQ(stored(file.objectId(), version), "text\n");
    EXPECT_EQ(testsupport::TempDir::read(working), "kept\n");
}

TEST_F(FileConverterTest, AStoreThatFailsFailsTheConversionWithItsMessages) {
    const File file(new FileD(3));
    historyWith(file.objectId(), "text\n");
    // A file where the compressed history's directory belongs.
    dir.write("obj/BACKUP/" + nameOf(file.objectId()), "no history");
    // A working file an earlier run left: the conversion got past its retrieval, so it goes,
    // quietly.
    dir.write("obj/" + nameOf(version), "left by an earlier run\n");
    EXPECT_EQ(convert(file.objectId()), -1);
    EXPECT_TRUE(ExceptionHandler::instance().contains(117003));
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(pathExists(workingFile()));
    EXPECT_EQ(errorOutput, "");
    EXPECT_EQ(counted(), "0 stored, 0 taken up");
}

// ---- the "phases" rewrite in place ----

TEST_F(FileConverterTest, TheRewriteKeepsThePermissionBitsAndLeavesNoTemporaryFile) {
    const std::string path = dir.write("phases", "a/b\n");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(FileConverter::convertPhaseNames(PathName(path.c_str())), 0) << joined(pushedSince(0));
    EXPECT_EQ(testsupport::TempDir::read(path), "a_b\n");
    EXPECT_EQ(modeOf(path), 0640);
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"phases"}));
}

// The one-field records of a custom file as the custom-file reader reads them.
std::vector<std::string> namesIn(const std::string& path) {
    CustomInputFile in{String(path.c_str())};
    std::vector<std::string> names;
    for (String field; in >> field, !in.fail(); in >> endRecord) names.push_back(str(field));
    return names;
}

// Names holding blanks, separators, comment marks or backslashes are written with their
// escapes, so the custom-file reader reads the new names back.
TEST_F(FileConverterTest, RewrittenNamesReadBackAsTheyWere) {
    const std::string path = dir.write("phases", "a\\ b\\|c/d\n\\#top\nback\\\\slash # comment\n");
    ASSERT_EQ(FileConverter::convertPhaseNames(PathName(path.c_str())), 0) << joined(pushedSince(0));
    EXPECT_EQ(testsupport::TempDir::read(path), "a\\ b\\|c_d\n\\#top\nback\\\\slash\n");
    EXPECT_EQ(namesIn(path), (std::vector<std::string>{"a b|c_d", "#top", "back\\slash"}));
}

// A name ending in a CR (the file's last line, without its LF) keeps that CR.
TEST_F(FileConverterTest, ANameEndingInACarriageReturnKeepsIt) {
    const std::string path = dir.write("phases", "first\nlast\r");
    ASSERT_EQ(FileConverter::convertPhaseNames(PathName(path.c_str())), 0) << joined(pushedSince(0));
    EXPECT_EQ(testsupport::TempDir::read(path), "first\nlast\r\t\n");
    EXPECT_EQ(namesIn(path), (std::vector<std::string>{"first", "last\r"}));
}

TEST_F(FileConverterTest, ARewriteThatCannotWriteLeavesTheOriginalBytes) {
    std::string original;
    for (int i = 0; i < 40; ++i) original += "phase/" + std::to_string(i) + "\n";
    const std::string path = dir.write("phases", original);
    const std::string outcome = storetest::runWithFileSizeLimit(64, [&] {
        const int result = FileConverter::convertPhaseNames(PathName(path.c_str()));
        return std::to_string(result) + " " + joined(pushedSince(0));
    });
    EXPECT_EQ(outcome, "-1 SYSERR 11020");
    EXPECT_EQ(testsupport::TempDir::read(path), original);
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"phases"}));
}

TEST_F(FileConverterTest, AMissingPhasesFileFailsWithTheSystemError) {
    EXPECT_EQ(FileConverter::convertPhaseNames(PathName(dir.file("absent").c_str())), -1);
    EXPECT_EQ(joined(pushedSince(0)), "SYSERR 11017");
}

// ---- the 6.1 tree kept as it was ----

// A compressed history written as a 6.1 repository may hold it: a map with CR LF line ends,
// which the store reads but never writes, so that any store into it shows in its bytes.
void writeCrLfHistory(const std::string& historyDir, const OBID& object, const OBID& version, const std::string& text) {
    const std::string history = historyDir + "/" + nameOf(object);
    ASSERT_EQ(::mkdir(history.c_str(), 0755), 0);
    std::ofstream(history + "/map", std::ios::binary) << "1\r\n0|V" << nameOf(version) << "\r\n";
    ASSERT_TRUE(versionstorewriter::writeGzipFile(history + "/0", text));
}

TEST_F(FileConverterTest, AClassFourFilesOwnHistoryIsNotWrittenAgain) {
    const File file(new FileD(FileConverter::kCompressedFileClass));
    makeHistoryDir();
    writeCrLfHistory(historyDir(), file.objectId(), version, "class four\n");
    const auto before = testsupport::treeOf(historyDir());
    ASSERT_EQ(convert(file.objectId()), 0) << joined(pushedSince(0));
    EXPECT_TRUE(testsupport::treeOf(historyDir()) == before);
    EXPECT_EQ(stored(file.objectId(), version), "class four\n");
    EXPECT_FALSE(pathExists(workingFile()));
    EXPECT_EQ(counted(), "1 stored, 0 taken up") << "the class-4 file's own history counts as stored";
}

// An earlier run that stored the version and was cut short before it deleted the history.
TEST_F(FileConverterTest, AVersionStoredAlreadyWithTheSameBytesIsNotStoredAgainAndTheHistoryIsQueued) {
    const File file(new FileD(3));
    historyWith(file.objectId(), "text\n");
    writeCrLfHistory(historyDir(), file.objectId(), version, "text\n");
    const auto before = testsupport::treeOf(historyDir());
    ASSERT_EQ(convert(file.objectId()), 0) << joined(pushedSince(0));
    EXPECT_TRUE(testsupport::treeOf(historyDir()) == before);
    EXPECT_EQ(queued(), historyFiles(file.objectId()));
    EXPECT_EQ(counted(), "0 stored, 1 taken up");
}

TEST_F(FileConverterTest, AVersionStoredWithOtherBytesIsStoredFromTheWholeEditHistory) {
    const CustomFile phases(new CustomFileD("phases"));
    historyWith(phases.objectId(), "a/b\n");
    writeCrLfHistory(historyDir(), phases.objectId(), version, "something else\n");
    ASSERT_EQ(convert(phases.objectId()), 0) << joined(pushedSince(0));
    EXPECT_EQ(stored(phases.objectId(), version), "a_b\n");
    EXPECT_EQ(queued(), historyFiles(phases.objectId()));
    EXPECT_EQ(counted(), "1 stored, 0 taken up");
}

// An earlier store whose map cannot be read holds nothing to take up: the store into it then
// fails with the map's refusal, said once (the look into that map keeps none of its messages).
TEST_F(FileConverterTest, AnEarlierStoreWhoseMapCannotBeReadFailsTheStoreWithTheMapsRefusalOnce) {
    const struct {
        const char* what;
        const char* mapLine;  // appended to the map; null: the map removed
        int refusal;
    } cases[] = {
        {"an empty line in the map", "\n", 117008},
        {"no map", nullptr, 117006},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const File file(new FileD(3));
        historyWith(file.objectId(), "text\n");
        writeCrLfHistory(historyDir(), file.objectId(), version, "text\n");
        const std::string map = historyDir() + "/" + nameOf(file.objectId()) + "/map";
        if (c.mapLine == nullptr) {
            ASSERT_EQ(::unlink(map.c_str()), 0);
        } else {
            std::ofstream(map, std::ios::app) << c.mapLine;
        }
        EXPECT_EQ(convert(file.objectId()), -1);
        const ExceptionHandler& errors = ExceptionHandler::instance();
        int said = 0;
        for (int at = 0; at < errors.count(); ++at) said += errors.at(at).number() == c.refusal ? 1 : 0;
        EXPECT_EQ(said, 1) << joined(pushedSince(0));
        EXPECT_TRUE(errors.contains(117003)) << joined(pushedSince(0));
        EXPECT_TRUE(queued().empty());
        EXPECT_EQ(counted(), "0 stored, 0 taken up");
        ExceptionHandler::instance().clear();
    }
}

// Bytes of the same length are no proof of the same version: an earlier store that differs
// from the edit history's version only in its bytes is stored again from the history.
TEST_F(FileConverterTest, AVersionStoredWithOtherBytesOfTheSameLengthIsStoredAgain) {
    struct Case {
        const char* what;
        OBID object;
        std::string history;
        std::string earlier;
        std::string converted;
    };
    const File file(new FileD(3));
    const CustomFile phases(new CustomFileD("phases"));
    const std::vector<Case> cases = {
        {"a file's version", file.objectId(), "text\n", "next\n", "text\n"},
        {"a phases file stored before its rewrite", phases.objectId(), "a/b\n", "a/b\n", "a_b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        queuedBefore = obsoleteFiles().count();
        storedBefore = ConversionTotals::versions();
        takenUpBefore = ConversionTotals::takenUp();
        historyWith(c.object, c.history);
        writeCrLfHistory(historyDir(), c.object, version, c.earlier);
        ASSERT_EQ(convert(c.object), 0) << joined(pushedSince(0));
        EXPECT_EQ(stored(c.object, version), c.converted);
        EXPECT_EQ(queued(), historyFiles(c.object));
        EXPECT_EQ(counted(), "1 stored, 0 taken up");
    }
}

// An earlier store whose version file under the key is damaged holds no bytes to compare: the
// version is stored anew from the edit history, and the failed look leaves no message.
TEST_F(FileConverterTest, AnEarlierStoreWhoseVersionFileCannotBeReadIsStoredAgain) {
    const File file(new FileD(3));
    historyWith(file.objectId(), "text\n");
    writeCrLfHistory(historyDir(), file.objectId(), version, "text\n");
    std::ofstream(historyDir() + "/" + nameOf(file.objectId()) + "/0", std::ios::binary | std::ios::trunc)
        << "no gzip stream";
    ASSERT_EQ(convert(file.objectId()), 0) << joined(pushedSince(0));
    EXPECT_EQ(joined(pushedSince(0)), "");
    EXPECT_EQ(stored(file.objectId(), version), "text\n");
    EXPECT_EQ(queued(), historyFiles(file.objectId()));
    EXPECT_EQ(counted(), "1 stored, 0 taken up");
}

// A history an earlier run's deletion began to take, beside a compressed history that does not
// hold the version's key (only another version's): the version was never stored, so it is not
// taken up; it is read from what is left of the edit history, which fails, and nothing is queued.
TEST_F(FileConverterTest, AHistoryLeftBesideAStoreWithoutTheVersionsKeyIsNotTakenUp) {
    const File file(new FileD(3));
    historyWith(file.objectId(), "text\n");
    writeCrLfHistory(historyDir(), file.objectId(), newId("FileVersion"), "another version\n");
    ASSERT_EQ(::unlink(historyFiles(file.objectId())[0].c_str()), 0);
    EXPECT_EQ(convert(file.objectId()), -1);
    ExceptionHandler& errors = ExceptionHandler::instance();
    ASSERT_GT(errors.count(), 0);
    EXPECT_EQ(str(errors.at(errors.count() - 1).text()), kRetrieveFailed);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(stored(file.objectId(), version), "<none>");
    EXPECT_EQ(counted(), "0 stored, 0 taken up");
}

// What a deletion cut short leaves of the edit history, by the files it deleted.
struct LeftCase {
    const char* what;
    std::vector<int> deleted;  // indexes into historyFiles: 0 name.s, 1 name.e
    std::vector<int> queued;
};

class HistoryLeftTest : public FileConverterTest, public ::testing::WithParamInterface<LeftCase> {};

// The stored version is the converted one: a "phases" version keeps its '/' (a second
// rewrite is not made), nothing is stored, and what is left of the history is queued.
TEST_P(HistoryLeftTest, TheStoredVersionIsKeptAsItIsAndWhatIsLeftIsQueued) {
    const CustomFile phases(new CustomFileD("phases"));
    historyWith(phases.objectId(), "x/y\n");
    writeCrLfHistory(historyDir(), phases.objectId(), version, "stored a/b\n");
    for (int index : GetParam().deleted) ASSERT_EQ(::unlink(historyFiles(phases.objectId())[index].c_str()), 0);
    const auto before = testsupport::treeOf(historyDir());
    ASSERT_EQ(convert(phases.objectId()), 0) << joined(pushedSince(0));
    EXPECT_TRUE(testsupport::treeOf(historyDir()) == before);
    EXPECT_EQ(stored(phases.objectId(), version), "stored a/b\n");
    std::vector<std::string> expected;
    for (int index : GetParam().queued) expected.push_back(historyFiles(phases.objectId())[index]);
    EXPECT_EQ(queued(), expected);
    EXPECT_FALSE(pathExists(workingFile()));
    EXPECT_EQ(joined(pushedSince(0)), "");
    EXPECT_EQ(counted(), "0 stored, 1 taken up");
}

INSTANTIATE_TEST_SUITE_P(Deletions, HistoryLeftTest,
                         ::testing::Values(LeftCase{"HistoryFileGone", {1}, {0}},
                                           LeftCase{"SourceFileGone", {0}, {1}},
                                           LeftCase{"BothGone", {0, 1}, {}}),
                         [](const ::testing::TestParamInfo<LeftCase>& info) { return std::string(info.param.what); });

// A history file whose status cannot be read (a link to itself at its name) is not taken as
// gone: the version is not taken up from the store beside it, nothing of the history is
// queued, and the conversion fails with the system's reason.
TEST_F(FileConverterTest, AHistoryFileWhoseStatusCannotBeReadIsNotTakenAsGone) {
    const CustomFile phases(new CustomFileD("phases"));
    historyWith(phases.objectId(), "x/y\n");
    writeCrLfHistory(historyDir(), phases.objectId(), version, "stored a/b\n");
    const std::string history = historyFiles(phases.objectId())[1];
    ASSERT_EQ(::unlink(history.c_str()), 0);
    ASSERT_EQ(::symlink(PathName(history.c_str()).nameAndExtension().chars(), history.c_str()), 0);
    EXPECT_EQ(convert(phases.objectId()), -1);
    ExceptionHandler& errors = ExceptionHandler::instance();
    ASSERT_GT(errors.count(), 0);
    EXPECT_EQ(errors.at(0).number(), ELOOP);
    EXPECT_EQ(str(errors.at(errors.count() - 1).text()), kRetrieveFailed);
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(pathExists(historyFiles(phases.objectId())[0]));
    EXPECT_EQ(counted(), "0 stored, 0 taken up");
}

TEST_F(FileConverterTest, AVersionNeitherInTheEditHistoryNorStoredStillFails) {
    const File file(new FileD(3));
    makeHistoryDir();
    writeCrLfHistory(historyDir(), file.objectId(), newId("FileVersion"), "another version\n");
    EXPECT_EQ(convert(file.objectId()), -1);
    EXPECT_EQ(str(ExceptionHandler::instance().at(ExceptionHandler::instance().count() - 1).text()), kRetrieveFailed);
    EXPECT_TRUE(queued().empty());
}

// ---- the rewrite of a 6.1 working file waits beside it ----

using StagedPhasesTest = FileConverterTest;

TEST_F(StagedPhasesTest, TheWorkingFileStaysAsItWasUntilTheWaitingFileIsPutInPlace) {
    const std::string path = dir.write("phases", "# the phases\nOO/A\nBuild\n");
    ASSERT_EQ(FileConverter::stagePhaseNames(PathName(path.c_str())), 0) << joined(pushedSince(0));
    EXPECT_EQ(testsupport::TempDir::read(path), "# the phases\nOO/A\nBuild\n");
    EXPECT_EQ(testsupport::TempDir::read(path + WaitingFiles::kExtension), "OO_A\nBuild\n");
    ASSERT_EQ(waitingFiles().placeAll(), 0) << joined(pushedSince(0));
    EXPECT_EQ(testsupport::TempDir::read(path), "OO_A\nBuild\n");
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"phases"}));
}

TEST_F(StagedPhasesTest, ARewriteThatFailsWritesNoWaitingFile) {
    const std::string path = dir.write("phases", "one\ntwo|three\n");
    EXPECT_EQ(FileConverter::stagePhaseNames(PathName(path.c_str())), -1);
    EXPECT_EQ(joined(pushedSince(0)), "11006 11007");
    EXPECT_TRUE(waitingFiles().originals().empty());
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"phases"}));
}

// A new run after one that put the rewritten file in place rewrites it to the same bytes.
TEST_F(FileConverterTest, ARewrittenPhasesFileIsRewrittenToTheSameBytes) {
    const std::string path = dir.write("phases", "a\\ b/c\n\\#top # note\n\nlast/one\r");
    ASSERT_EQ(FileConverter::convertPhaseNames(PathName(path.c_str())), 0) << joined(pushedSince(0));
    const std::string once = testsupport::TempDir::read(path);
    ASSERT_EQ(FileConverter::convertPhaseNames(PathName(path.c_str())), 0) << joined(pushedSince(0));
    EXPECT_EQ(testsupport::TempDir::read(path), once);
}


// ---- nothing written outside the repository directory, nor through a link ----

class GuardedConverterTest : public FileConverterTest {
protected:
    void SetUp() override {
        FileConverterTest::SetUp();
        RepositoryTree::setRoot(String(dir.path().c_str()));
        elsewhere.write("victim", "precious\n");
    }
    void TearDown() override {
        TreeDoor::setBeforeChange(nullptr);
        RepositoryTree::reset();
        FileConverterTest::TearDown();
    }
    std::string victim() const { return elsewhere.file("victim"); }
    // The folder of the tree moved outside, a link to it in its place.
    void moveOutside(const std::string& folder) const {
        const std::string moved = elsewhere.file("moved");
        ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::symlink(moved.c_str(), folder.c_str()), 0);
    }

    testsupport::TempDir elsewhere;
};

TEST_F(GuardedConverterTest, ALinkAtTheWorkingFilesNameIsRefusedAndItsTargetKept) {
    const File file(new FileD(3));
    historyWith(file.objectId(), "text\n");
    ASSERT_EQ(::symlink(victim().c_str(), workingFile().c_str()), 0);
    EXPECT_EQ(convert(file.objectId()), -1);
    ASSERT_EQ(joined(pushedSince(0)), "195081");
    const std::string text = str(ExceptionHandler::instance().at(0).text());
    EXPECT_NE(text.find(workingFile()), std::string::npos) << text;
    EXPECT_NE(text.find(victim()), std::string::npos) << text;
    EXPECT_EQ(testsupport::TempDir::read(victim()), "precious\n");
    EXPECT_EQ(stored(file.objectId(), version), "<none>");
    EXPECT_TRUE(queued().empty());
}

// The history directory, or a compressed history in it, moved outside: nothing is stored
// there and nothing is queued for deletion.
TEST_F(GuardedConverterTest, AHistoryFolderLeadingOutsideIsRefusedAndNothingIsWrittenThere) {
    const File file(new FileD(3));
    for (const bool compressedHistory : {false, true}) {
        SCOPED_TRACE(compressedHistory ? "the compressed history" : "the history directory");
        ExceptionHandler::instance().clear();
        RepositoryTree::setRoot(String(dir.path().c_str()));
        fs::remove_all(objectDir());
        fs::remove_all(elsewhere.file("moved"));
        historyWith(file.objectId(), "text\n");
        const std::string folder = historyDir() + (compressedHistory ? "/" + nameOf(file.objectId()) : "");
        if (compressedHistory) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        }
        moveOutside(folder);
        const auto outside = testsupport::treeOf(elsewhere.path());
        EXPECT_EQ(convert(file.objectId()), -1);
        ASSERT_EQ(joined(pushedSince(0)), "195080");
        const std::string text = str(ExceptionHandler::instance().at(0).text());
        EXPECT_NE(text.find("'" + folder + "'"), std::string::npos) << text;
        EXPECT_TRUE(testsupport::treeOf(elsewhere.path()) == outside);
        EXPECT_FALSE(pathExists(workingFile()));
        EXPECT_TRUE(queued().empty());
    }
}

// A history directory that cannot be resolved (a loop of links at its name) is refused with the
// system error naming the history directory itself, not the history in it, before anything is
// read or written.
TEST_F(GuardedConverterTest, AHistoryDirectoryThatCannotBeResolvedIsNamedAsItselfAndNothingIsWritten) {
    const File file(new FileD(3));
    historyWith(file.objectId(), "text\n");
    ASSERT_EQ(::rename(historyDir().c_str(), (historyDir() + ".kept").c_str()), 0);
    ASSERT_EQ(::symlink("BACKUP.loop", historyDir().c_str()), 0);
    ASSERT_EQ(::symlink("BACKUP", (historyDir() + ".loop").c_str()), 0);
    const auto before = testsupport::treeOf(historyDir() + ".kept");
    EXPECT_EQ(convert(file.objectId()), -1);
    ASSERT_EQ(joined(pushedSince(0)), "SYSERR 195085");
    EXPECT_EQ(ExceptionHandler::instance().at(0).number(), ELOOP);
    const std::string text = str(ExceptionHandler::instance().at(1).text());
    EXPECT_NE(text.find("'" + historyDir() + "'"), std::string::npos) << text;
    EXPECT_TRUE(testsupport::treeOf(historyDir() + ".kept") == before);
    EXPECT_FALSE(pathExists(workingFile()));
    EXPECT_TRUE(queued().empty());
}

// A history directory the run's account may not search: it is reached (a handle needs no
// right), but what lies at the history's name cannot be looked at, so the history's own reach
// refuses it with the system error before anything is read or written, rather than taking it
// for a history not there. Root passes every mode: the conversion runs in a child as nobody.
TEST_F(GuardedConverterTest, AHistoryDirectoryThatCannotBeSearchedIsRefusedBeforeAnythingIsWritten) {
    const File file(new FileD(3));
    historyWith(file.objectId(), "text\n");
    const auto before = testsupport::treeOf(objectDir());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(historyDir().c_str(), 0), 0);
    const std::string said = testsupport::runUnprivileged([&] {
        ExceptionHandler::instance().clear();
        const int result = convert(file.objectId());
        return std::to_string(result) + " " + joined(pushedSince(0));
    });
    ASSERT_EQ(::chmod(historyDir().c_str(), 0755), 0);
    EXPECT_EQ(said, "-1 SYSERR 195085");
    EXPECT_TRUE(testsupport::treeOf(objectDir()) == before);
}

// What the seam below swaps: the history directory moved aside inside the tree and a link to
// the outside put in its place, just before the first change through a door.
testsupport::FolderSwap& historySwap() {
    static testsupport::FolderSwap swap;
    return swap;
}

void swapTheHistoryDirectoryOnce(const TreeDoor&) { historySwap().once(); }

// The history directory swapped for a link to elsewhere while a version is stored (between the
// reach of the folder and the making of the compressed history in it): the version lands in the
// folder reached, nothing outside, and the next version of that directory is refused, which
// ends the run.
TEST_F(GuardedConverterTest, AHistoryFolderSwappedForALinkWhileAVersionIsStoredGetsNothingOutside) {
    const File first(new FileD(3));
    const File second(new FileD(3));
    historyWith(first.objectId(), "first\n");
    historyWith(second.objectId(), "second\n");
    fs::create_directories(elsewhere.file("moved"));
    const auto outside = testsupport::treeOf(elsewhere.path());
    historySwap() = testsupport::FolderSwap{historyDir(), elsewhere.file("moved")};
    TreeDoor::setBeforeChange(&swapTheHistoryDirectoryOnce);
    const int stored = convert(first.objectId());
    TreeDoor::setBeforeChange(nullptr);
    ASSERT_EQ(stored, 0) << joined(pushedSince(0));
    ASSERT_TRUE(historySwap().done);
    EXPECT_EQ(storedContents(historyDir() + ".swapped", first.objectId(), version, dir.file("retrieved")), "first\n");
    EXPECT_EQ(convert(second.objectId()), -1);
    EXPECT_EQ(joined(pushedSince(0)), "195080");
    EXPECT_TRUE(testsupport::treeOf(elsewhere.path()) == outside) << "written outside";
    EXPECT_EQ(queued(), historyFiles(first.objectId()));
}

// What the seam below puts at the compressed history's name just before the store makes the
// history there: after the converter looked into the history directory and found nothing.
struct HistoryTaken {
    std::string name;        // the history's name
    std::string linkTarget;  // a link to this folder, or else
    std::string otherKey;    // a history holding this key's version "other\n"
    std::string otherBytes;  // that version's file
    bool done = false;
};

HistoryTaken& historyTaken() {
    static HistoryTaken taken;
    return taken;
}

void takeTheHistorysNameOnce(const TreeDoor& door) {
    HistoryTaken& taken = historyTaken();
    if (taken.done || str(door.name()) != taken.name) return;
    taken.done = true;
    const std::string path = door.path().fullName();
    if (!taken.linkTarget.empty()) {
        fs::create_symlink(taken.linkTarget, path);
        return;
    }
    fs::create_directory(path);
    std::ofstream(path + "/map") << "1\n0|" << taken.otherKey << "\n";
    std::ofstream(path + "/0", std::ios::binary) << taken.otherBytes;
}

// The compressed history's name taken by another between the converter's look and the making of
// the history: a link to a folder outside is refused and gets nothing; a history another made
// is stored into, its version kept.
TEST_F(GuardedConverterTest, AHistoryNameTakenBeforeTheHistoryIsMadeIsJudgedAndStoredIntoAsItIs) {
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link to outside" : "another's history");
        ExceptionHandler::instance().clear();
        RepositoryTree::setRoot(String(dir.path().c_str()));
        fs::remove_all(objectDir());
        const File file(new FileD(3));
        historyWith(file.objectId(), "text\n");
        fs::create_directories(elsewhere.file("moved"));
        const auto outside = testsupport::treeOf(elsewhere.path());
        std::string otherBytes;
        ASSERT_EQ(compressText("other\n", otherBytes, PathName("other"), PathName("0")), 0);
        historyTaken() = HistoryTaken{nameOf(file.objectId()), link ? elsewhere.file("moved") : "", "Vother",
                                      otherBytes};
        TreeDoor::setBeforeChange(&takeTheHistorysNameOnce);
        const int result = convert(file.objectId());
        TreeDoor::setBeforeChange(nullptr);
        ASSERT_TRUE(historyTaken().done);
        EXPECT_TRUE(testsupport::treeOf(elsewhere.path()) == outside) << "written outside";
        const std::string history = historyDir() + "/" + nameOf(file.objectId());
        if (link) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(joined(pushedSince(0)), "195080");
            EXPECT_TRUE(queued().empty());
            continue;
        }
        ASSERT_EQ(result, 0) << joined(pushedSince(0));
        EXPECT_EQ(stored(file.objectId(), version), "text\n");
        std::string kept;
        EXPECT_EQ(retrieveVersionText(String(historyDir().c_str()), FSName(file.objectId()), "Vother",
                                      PathName(dir.file("kept").c_str()), kept),
                  0);
        EXPECT_EQ(kept, "other\n");
        EXPECT_EQ(testsupport::TempDir::read(history + "/0"), otherBytes);
        EXPECT_EQ(queued(), historyFiles(file.objectId()));
    }
}

}  // namespace

}  // namespace file_converter_test
