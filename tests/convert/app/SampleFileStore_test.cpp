// The file store of the sample 6.1 repository against the program's readers: every version of
// an edit history reads back through the edit-history program with the bytes written (and the
// program's check accepts every history), the class-4 version through the compressed store;
// the file and item converters turn every stored version into the bytes the manifest says a
// conversion leaves and queue exactly the manifest's obsolete files; the working "phases" file
// is rewritten as the manifest says; the damaged variant's system items cannot be read.
#include "support/SampleRepository.h"

#include "convert/FscMain.h"
#include "convert/app/FileConverter.h"
#include "convert/app/ItemConverter.h"
#include "convert/app/OldFiles.h"
#include "tests/convert/app/ConversionFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace sample_file_store_test {

namespace {

using conversiontest::ConversionTest;
using sample::Object;
using sample::SampleManifest;
using sample::SampleOptions;
using sample::StoredVersion;
using testsupport::TempDir;

// A file of the sample, of a class.
class SampleFile : public TestFile {
public:
    SampleFile(const OBID& id, int fileClass) : ORB_proxy(id, kPresent), class_(fileClass) {}
    CONVERSION_TEST_NOT_STORED("file1")
    File::FileClass fileClass() override { return static_cast<File::FileClass>(class_); }

private:
    int class_;
};

// A custom file of the sample, of a name.
class SampleCustomFile : public CustomFile_proxy {
public:
    SampleCustomFile(const OBID& id, std::string name)
        : RepositoryObject_proxy(id, kPresent), Versionable_proxy(id), CustomFile_proxy(id), name_(std::move(name)) {}
    CONVERSION_TEST_NOT_STORED("customf0")
    String name() override { return String(name_.c_str()); }

private:
    std::string name_;
};

// How the conversion converts one stored version: the converter, the directory it is given
// (relative to the repository) and the object and version.
struct Conversion {
    bool items;  // ItemConverter, else FileConverter
    std::string directory;
    Object object;
    Object version;
};

std::vector<Conversion> conversions() {
    const std::string system = sample::systemDir();
    const std::string items = system + "/items";
    return {
        {true, items, Object::System, Object::SystemOld},
        {false, system, Object::TextFile, Object::TextOld},
        {false, system, Object::GraphFile, Object::GraphOld},
        {false, items, Object::GraphFile, Object::GraphOld},
        {false, system, Object::BinaryFile, Object::BinaryOld},
        {true, items, Object::SavedGroup, Object::SavedFirst},
        {true, items, Object::SavedGroup, Object::SavedSecond},
        {false, "", Object::PhasesFile, Object::PhasesOld},
        {false, sample::projectOneDir(), Object::ReportFile, Object::ReportOld},
    };
}

class SampleFileStoreTest : public ConversionTest {
protected:
    void SetUp() override {
        ConversionTest::SetUp();
        root = dir.file("repo");
    }

    SampleManifest write(const SampleOptions& options = SampleOptions()) {
        SampleManifest manifest;
        std::string error;
        EXPECT_TRUE(sample::writeSampleRepository(root, options, &manifest, error)) << error;
        return manifest;
    }

    // The bytes of version as read through the program's readers of its history's form, or
    // "<failed>".
    std::string readBack(const StoredVersion& version) {
        const std::string target = dir.file("read");
        ::unlink(target.c_str());
        const String key = String("V") + version.version.c_str();
        int result = 0;
        if (version.compressed) {
            result = retrieveVersion(String(version.historyDir.c_str()), String(version.history.c_str()), key,
                                     PathName(target.c_str()));
        } else {
            result = runFsc(version.history.c_str(), "-e", key.chars(), "-o", target.c_str(), "-fw", "-p",
                            version.historyDir.c_str(), "-v", "0", nullptr);
        }
        return result == 0 ? TempDir::read(target) : "<failed>";
    }

    // What the compressed history of version holds after a conversion, or "<none>".
    std::string converted(const StoredVersion& version) {
        const std::string target = dir.file("converted");
        ::unlink(target.c_str());
        const String key = String("V") + version.version.c_str();
        if (retrieveVersion(String(version.historyDir.c_str()), String(version.history.c_str()), key,
                            PathName(target.c_str())) != 0)
            return "<none>";
        return TempDir::read(target);
    }

    std::string root;
};

TEST_F(SampleFileStoreTest, EveryStoredVersionReadsBackAsWritten) {
    const SampleManifest manifest = write();
    ASSERT_EQ(manifest.storedVersions.size(), conversions().size());
    std::set<std::string> checked;
    for (const StoredVersion& version : manifest.storedVersions) {
        EXPECT_EQ(readBack(version), version.bytes) << version.historyDir << " " << version.history;
        if (version.compressed) continue;
        const std::string module = version.historyDir + "/" + version.history;
        if (!checked.insert(module).second) continue;
        EXPECT_EQ(runFsc(version.history.c_str(), "-check", "-p", version.historyDir.c_str(), "-v", "0", nullptr), 0)
            << module;
    }
    EXPECT_EQ(checked.size(), 7u);
    EXPECT_EQ(ExceptionHandler::instance().count(), 0) << conversiontest::joined(conversiontest::pushedSince(0));
}

TEST_F(SampleFileStoreTest, TheConvertersLeaveWhatTheManifestSaysAndQueueItsObsoleteFiles) {
    const SampleManifest manifest = write();
    const int queuedBefore = obsoleteFiles().count();
    // The objects whose class or name the converters ask.
    const File text(new SampleFile(sample::idOf(Object::TextFile), 3));
    const File graph(new SampleFile(sample::idOf(Object::GraphFile), 2));
    const File binary(new SampleFile(sample::idOf(Object::BinaryFile), FileConverter::kCompressedFileClass));
    const CustomFile phases(new SampleCustomFile(sample::idOf(Object::PhasesFile), "phases"));
    const CustomFile report(new SampleCustomFile(sample::idOf(Object::ReportFile), "report"));

    for (const Conversion& c : conversions()) {
        const String directory((c.directory.empty() ? root : root + "/" + c.directory).c_str());
        const OBID object = sample::idOf(c.object);
        const OBID version = sample::idOf(c.version);
        std::unique_ptr<FileConverter> converter =
            c.items ? std::make_unique<ItemConverter>(directory, object, version)
                    : std::make_unique<FileConverter>(directory, object, version);
        EXPECT_EQ(converter->convert(), 0) << sample::onDiskName(c.version) << "\n"
                                           << conversiontest::joined(conversiontest::pushedSince(0));
    }
    for (const StoredVersion& version : manifest.storedVersions)
        EXPECT_EQ(converted(version), version.converted) << version.historyDir << " " << version.history;

    std::set<std::string> queued;
    for (int i = queuedBefore; i < obsoleteFiles().count(); ++i) queued.insert(obsoleteFiles().path(i));
    EXPECT_EQ(queued, std::set<std::string>(manifest.obsoleteFiles.begin(), manifest.obsoleteFiles.end()));

    // Of the working files only the working "phases" changes.
    for (const sample::WorkingFile& file : manifest.workingFiles) {
        if (file.converted == file.bytes) continue;
        EXPECT_EQ(file.path, root + "/" + sample::onDiskName(Object::PhasesWorking));
        ASSERT_EQ(FileConverter::convertPhaseNames(PathName(file.path.c_str())), 0);
        EXPECT_EQ(TempDir::read(file.path), file.converted);
    }
    EXPECT_EQ(ExceptionHandler::instance().count(), 0) << conversiontest::joined(conversiontest::pushedSince(0));
}

TEST_F(SampleFileStoreTest, TheDamagedVariantsSystemItemsCannotBeReadAndNothingElseChanges) {
    SampleOptions damaged;
    damaged.damagedSystemItems = true;
    const SampleManifest manifest = write(damaged);
    for (const StoredVersion& version : manifest.storedVersions) {
        const bool systemItems = version.history == sample::onDiskName(Object::System);
        EXPECT_EQ(readBack(version) == "<failed>", systemItems) << version.history;
        if (!systemItems) {
            EXPECT_EQ(readBack(version), version.bytes);
        }
    }
    EXPECT_GT(ExceptionHandler::instance().count(), 0);
}

}  // namespace

}  // namespace sample_file_store_test
