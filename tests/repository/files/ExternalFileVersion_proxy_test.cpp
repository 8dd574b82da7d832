// External file versions: what the files of classes 3 and 4 make, activation and deactivation
// through the file history, copies between versions, and the remote-file transfers that read
// and replace the working file.
#include "tests/repository/files/FileVersionFixture.h"
#include "tests/repository/files/VersionStoreFixture.h"

#include "base/TempFile.h"
#include "repository/files/ExternalFileVersion_proxy.h"

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fileversiontest {
namespace {

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void writeFile(const std::string& path, const char* contents) {
    std::ofstream out(path);
    out << contents;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The upload files of this process left in the temporary directory.
std::set<std::string> uploads() {
    const std::string directory = tempPathName("upl").dir().chars();
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "upl%08x_", static_cast<unsigned>(getpid()));
    std::set<std::string> found;
    for (const std::string& name : storetest::listing(directory)) {
        if (name.rfind(prefix, 0) == 0) found.insert(name);
    }
    return found;
}

class ExternalFileVersionTest : public FileVersionTest {
protected:
    void SetUp() override {
        FileVersionTest::SetUp();
        for (int fileClass : {File_proxy::kExternalText, File_proxy::kExternalBinary}) {
            File_proxy::setVersionMaker(fileClass, &ExternalFileVersion_proxy::make);
        }
    }

    ExternalFileVersion newExternal(const File& file, const Config& configuration = Config()) {
        const FileVersion made = newVersion(file, configuration.isNull() ? config : configuration);
        return ExternalFileVersion::narrow(ORB_object(static_cast<ORB_proxy*>(made.get())));
    }

    static std::string working(const ExternalFileVersion& version) { return version.get()->path().fullName(); }

    static FileVersion asFileVersion(const ExternalFileVersion& version) {
        return FileVersion(static_cast<FileVersion_proxy*>(version.get()));
    }

    std::string updateTime(const ExternalFileVersion& version) {
        return rows("c_updatetime", "filev3 WHERE c_id = '" + text(handleId(version)) + "'");
    }

    // Clears the stored update time, so that a new mark shows whatever the clock says.
    void clearUpdateTime(const ExternalFileVersion& version) {
        run("UPDATE filev3 SET c_updatetime = 0 WHERE c_id = '" + text(handleId(version)) + "'");
        run("COMMIT WORK");
        version.get()->unload();
    }

    int deactivated(const ExternalFileVersion& version) {
        return inTransaction([&] { return version.get()->deactivate(); });
    }
};

TEST_F(ExternalFileVersionTest, BothExternalClassesMakeExternalVersionsWithAnEmptyWorkingFile) {
    for (int fileClass : {File_proxy::kExternalText, File_proxy::kExternalBinary}) {
        const ExternalFileVersion version = newExternal(newFile(fileClass));
        ASSERT_FALSE(version.isNull()) << fileClass << raisedText();
        EXPECT_EQ(typeid(*version.get()), typeid(ExternalFileVersion_proxy));
        EXPECT_TRUE(exists(working(version)));
        EXPECT_EQ(readFile(working(version)), "");
        EXPECT_EQ(storedStatus(asFileVersion(version)), "1\n");
        EXPECT_EQ(version.get()->id().className, String("ExternalFileVersion"));
        EXPECT_EQ(version.get()->id().extra, static_cast<uint32_t>(kTableId));
    }
}

TEST_F(ExternalFileVersionTest, AStoredRowReadsBackAsTheExternalVersion) {
    const ExternalFileVersion made = newExternal(newFile(File_proxy::kExternalText));
    const OBID id = handleId(made);
    DatabaseObject row;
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
    EXPECT_EQ(static_cast<ORB_proxy*>(read.get()), static_cast<ORB_proxy*>(made.get()));
}

TEST_F(ExternalFileVersionTest, ActivatingAWorkingVersionIsRefusedAndLeavesTheFile) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(version), "mine\n");
    EXPECT_EQ(inTransaction([&] { return version.get()->activate(); }), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112265}) << raisedText();
    EXPECT_EQ(readFile(working(version)), "mine\n");
    EXPECT_EQ(storedStatus(asFileVersion(version)), "1\n");
}

TEST_F(ExternalFileVersionTest, ADeactivatedVersionComesBackFromTheHistory) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalBinary));
    writeFile(working(version), "bytes\r\n");
    ASSERT_EQ(deactivated(version), 0) << raisedText();
    EXPECT_FALSE(exists(working(version)));
    EXPECT_EQ(storedStatus(asFileVersion(version)), "3\n");
    ASSERT_EQ(inTransaction([&] { return version.get()->activate(); }), 0) << raisedText();
    EXPECT_EQ(readFile(working(version)), "bytes\r\n");
    EXPECT_EQ(storedStatus(asFileVersion(version)), "2\n");
}

TEST_F(ExternalFileVersionTest, DeactivatingTwiceIsRefused) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    ASSERT_EQ(deactivated(version), 0) << raisedText();
    EXPECT_EQ(deactivated(version), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112266}) << raisedText();
    EXPECT_EQ(storedStatus(asFileVersion(version)), "3\n");
}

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
    ASSERT_EQ(inTransaction([&] { return second.get()->copy(asFileVersion(workingSource)); }), 0) << raisedText();
    EXPECT_EQ(readFile(working(second)), "");
}

TEST_F(ExternalFileVersionTest, ACopyFromAVersionOfANonExternalFileIsRefused) {
    File_proxy::setVersionMaker(File_proxy::kMatrixDiagram, &TestVersion::make);
    const FileVersion diagram = newVersion(newFile(File_proxy::kMatrixDiagram), config);
    const ExternalFileVersion target = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(target), "mine\n");
    EXPECT_EQ(inTransaction([&] { return target.get()->copy(diagram); }), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112132}) << raisedText();
    EXPECT_EQ(readFile(working(target)), "mine\n");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(target.get()->copy(FileVersion()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112132})) << raisedText();
}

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
    ASSERT_NE(std::fgets(text, sizeof text, download), nullptr);
    EXPECT_STREQ(text, "contents\n");
    EXPECT_EQ(version.get()->closeFile(download, 1), 0);
    EXPECT_EQ(readFile(working(version)), "contents\n");
}

TEST_F(ExternalFileVersionTest, AnUnfinishedUploadIsDiscarded) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(version), "old\n");
    const std::set<std::string> before = uploads();
    std::FILE* upload = version.get()->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    EXPECT_EQ(uploads().size(), before.size() + 1);
    std::fputs("new\n", upload);
    EXPECT_EQ(version.get()->closeFile(upload, 0), 0);
    EXPECT_EQ(readFile(working(version)), "old\n");
    EXPECT_EQ(uploads(), before);
}

TEST_F(ExternalFileVersionTest, AFinishedUploadReplacesTheWorkingFileAndMarksTheVersion) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(version), "old\n");
    clearUpdateTime(version);
    const std::set<std::string> before = uploads();
    std::FILE* upload = version.get()->openForWrite();
    ASSERT_NE(upload, nullptr) << raisedText();
    struct stat info {};
    ASSERT_EQ(fstat(fileno(upload), &info), 0);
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
    ASSERT_EQ(mkdir(working(version).c_str(), 0755), 0);
    writeFile(working(version) + "/inside", "x");
    EXPECT_EQ(version.get()->closeFile(upload, 1), -1);
    EXPECT_EQ(raisedNumbers().back(), 112124) << raisedText();
    EXPECT_EQ(updateTime(version), "0\n");
    EXPECT_EQ(readFile(working(version) + "/inside"), "x");
    EXPECT_EQ(uploads(), before);
}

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
    const std::string path = working(version);
    ASSERT_EQ(version.get()->destroy(), 0) << raisedText();
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(rows("count(*)", "filev3"), "0\n");
}

}  // namespace
}  // namespace fileversiontest
