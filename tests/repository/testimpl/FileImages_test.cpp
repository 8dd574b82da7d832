// The packed images of the files, file lists, file selectors, file property references, file
// versions and file version lists over their test implementations, against
// tests/repository/golden/files.images: a file's versionable part, then its name (empty
// without item), type, class as one long and four references; a list's controlled list part,
// project, system and files; a selector's lone record, which adds only itself to an image whose
// set already holds its ORB_proxy part (as inside a group file selector); a file property
// reference's status and file after its property reference part; a file version's version part,
// then its incorporation flag and six references, a first one ending with the nil base; a file
// version list's version list part, then its versions, file, system and project.
#include "tests/repository/testimpl/ImageRecords.h"
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/FirstVersions.h"

#include "base/Date.h"
#include "base/VersionNumber.h"
#include "orb/PackedObject.h"
#include "repository/testimpl/FileList_proxy.h"
#include "repository/testimpl/FilePropertyReference_proxy.h"
#include "repository/testimpl/FileSelector_proxy.h"
#include "repository/testimpl/FileVersionList_proxy.h"
#include "repository/testimpl/FileVersion_proxy.h"
#include "repository/testimpl/File_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_images_test {

namespace {

using namespace repositorytest;

const char kGolden[] = "tests/repository/golden/files.images";

class FileImagesTest : public RepositoryTest {
protected:
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    // The implementation serving the fixed identifiers; it records every subscription an
    // ORB_proxy part makes when it is packed.
    orbtest::FakeImplementation* local() {
        return static_cast<orbtest::FakeImplementation*>(admin()->implementationFor(idOf("File", 1)));
    }

    // The class names of the records that packObject adds to an image whose set already holds
    // the given part.
    static std::vector<std::string> classesAfter(ORB_proxy* object, const void* part) {
        PackedObject image(PackedObject::kEncode);
        EXPECT_TRUE(ORB_firstInImage(image, part));
        object->packObject(image);
        std::vector<std::string> names;
        if (!image.good()) return {"failed"};
        const std::vector<char> bytes(image.unreadData(), image.unreadData() + image.unreadCount());
        for (const auto& record : recordsOf(bytes)) names.push_back(classNameOf(record));
        return names;
    }
};

TEST_F(FileImagesTest, AFileCarriesItsVersionablePartThenNameTypeClassAndFourReferences) {
    const File file(idOf("File", 4));
    File_proxy* f = file.get();
    f->fullNameValue = "f";
    f->versionListValue = VersionList(idOf("FileVersionList", 12));
    f->nameValue = "main";
    f->typeValue = "c";
    f->fileClassValue = static_cast<File::FileClass>(3);
    f->projectValue = Project(idOf("Project", 23));
    f->systemValue = System(idOf("System", 22));
    f->itemValue = Item(idOf("Item", 14));
    f->fileVersionListValue = FileVersionList(idOf("FileVersionList", 12));
    ASSERT_FALSE(f->versionListValue.isNull());
    ASSERT_FALSE(f->itemValue.isNull());
    EXPECT_EQ(imageClasses(f), chainThen({"Versionable", "File"}));
    EXPECT_EQ(imageHex(f), golden("file"));
}

TEST_F(FileImagesTest, AFileWithoutAnItemPacksAnEmptyNameAndItsOtherAttributes) {
    const File file(idOf("File", 5));
    File_proxy* f = file.get();
    f->fullNameValue = "g";
    f->versionListValue = VersionList(idOf("FileVersionList", 12));
    f->typeValue = "c";
    f->fileClassValue = static_cast<File::FileClass>(1);
    f->projectValue = Project(idOf("Project", 23));
    f->systemValue = System(idOf("System", 22));
    f->fileVersionListValue = FileVersionList(idOf("FileVersionList", 12));
    EXPECT_EQ(imageHex(f), golden("file-noitem"));

    // A file whose row cannot be loaded answers empty texts, the class 0 and null handles.
    const File unloaded(idOf("File", 6));
    EXPECT_EQ(imageHex(unloaded.get()), golden("file-unloaded"));
}

TEST_F(FileImagesTest, AFileListCarriesItsControlledListPartThenProjectSystemAndFiles) {
    const FileList list(idOf("FileList", 7));
    FileList_proxy* l = list.get();
    l->fullNameValue = "fl";
    l->ownerValue = ControlledObject(idOf("System", 22));
    l->projectValue = Project(idOf("Project", 23));
    l->systemValue = System(idOf("System", 22));
    *l->filesValue.at(0, 1) = File(idOf("File", 4));
    *l->filesValue.at(1, 1) = File(idOf("File", 5));
    ASSERT_FALSE(l->ownerValue.isNull());
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "FileList"}));
    EXPECT_EQ(imageHex(l), golden("filelist"));

    // A list that cannot be loaded, or whose client may not read it: nil references, count 0.
    const FileList unloaded(idOf("FileList", 8));
    EXPECT_EQ(imageHex(unloaded.get()), golden("filelist-unloaded"));
}

TEST_F(FileImagesTest, AFileSelectorHoldsOnlyItsOwnRecordWithItemTypeAndJoinedFileTypes) {
    const FileSelector selector(idOf("FileSelector", 9));
    FileSelector_proxy* s = selector.get();
    s->itemTypeValue = "class";
    s->joinedFileTypesValue = "diagram code";
    EXPECT_EQ(imageClasses(s), std::vector<std::string>{"FileSelector"});
    local()->subscribed.clear();
    EXPECT_EQ(imageHex(s), golden("fileselector"));
    // Its ORB_proxy part subscribed the object once for the image.
    EXPECT_EQ(local()->subscribed, std::vector<ORB_proxy*>{static_cast<ORB_proxy*>(s)});

    s->joinedFileTypesValue = "";
    EXPECT_EQ(imageHex(s), golden("fileselector-notypes"));
}

TEST_F(FileImagesTest, AFileSelectorPartInAnImageThatHoldsItsOrbPartAddsOnlyItsOwnRecord) {
    const FileSelector selector(idOf("FileSelector", 10));
    FileSelector_proxy* s = selector.get();
    s->itemTypeValue = "class";
    s->joinedFileTypesValue = "diagram code";
    // As inside a group file selector, whose repository object part packed the ORB_proxy part
    // first: the selector writes its record and nothing else, and no second subscription.
    local()->subscribed.clear();
    EXPECT_EQ(classesAfter(s, static_cast<ORB_proxy*>(s)), std::vector<std::string>{"FileSelector"});
    EXPECT_TRUE(local()->subscribed.empty());

    PackedObject image(PackedObject::kEncode);
    ASSERT_TRUE(ORB_firstInImage(image, static_cast<ORB_proxy*>(s)));
    s->packObject(image);
    ASSERT_TRUE(image.good());
    EXPECT_EQ(toHex(image.unreadData(), image.unreadCount()), golden("fileselector"));
}

TEST_F(FileImagesTest, AFilePropertyReferenceCarriesItsStatusAsALongThenTheFile) {
    const FilePropertyReference reference(idOf("FilePropertyReference", 11));
    FilePropertyReference_proxy* r = reference.get();
    r->fullNameValue = "fpr";
    r->nameValue = "doc";
    r->typeValue = "file";
    r->projectValue = Project(idOf("Project", 23));
    r->systemValue = System(idOf("System", 22));
    r->systemVersionValue = SystemVersion(idOf("SystemVersion", 21));
    r->statusValue = static_cast<FilePropertyReference::FilePropRefStatus>(1);
    r->fileValue = File(idOf("File", 4));
    ASSERT_FALSE(r->fileValue.isNull());
    EXPECT_EQ(imageClasses(r), chainThen({"PropertyReference", "FilePropertyReference"}));
    EXPECT_EQ(imageHex(r), golden("filepropertyreference"));

    // A reference whose row cannot be loaded answers the status 2 and no file.
    const FilePropertyReference unloaded(idOf("FilePropertyReference", 12));
    unloaded.get()->statusValue = static_cast<FilePropertyReference::FilePropRefStatus>(2);
    EXPECT_EQ(imageHex(unloaded.get()), golden("filepropertyreference-unloaded"));
}

TEST_F(FileImagesTest, AFirstFileVersionEndsWithTheNilBase) {
    const FileVersion version(idOf("FileVersion", 13));
    FileVersion_proxy* v = version.get();
    fillFirstFileVersion(v, "fv");
    ASSERT_FALSE(v->phaseValue.isNull());
    EXPECT_EQ(imageClasses(v), chainThen({"Version", "FileVersion"}));
    EXPECT_EQ(imageHex(v), golden("fileversion"));
}

TEST_F(FileImagesTest, ADerivedFileVersionNamesItsBaseTwice) {
    const FileVersion version(idOf("FileVersion", 14));
    FileVersion_proxy* v = version.get();
    v->fullNameValue = "fv2";
    v->versionNumberValue = VersionNumber("1.2");
    v->statusValue = 2;
    v->createTimeValue = Date(300);
    v->updateTimeValue = Date(300);
    v->freezeTimeValue = Date(400);
    v->creatorValue = "ann";
    v->updatorValue = "ann";
    v->objectValue = Versionable(idOf("File", 4));
    v->mergeLinkListValue = MergeLinkList(idOf("MergeLinkList", 56));
    v->baseVersionValue = Version(idOf("FileVersion", 52));
    v->projectValue = Project(idOf("Project", 23));
    v->systemValue = System(idOf("System", 22));
    v->fileValue = File(idOf("File", 4));
    v->configValue = Config(idOf("Config", 30));
    v->phaseValue = Phase(idOf("Phase", 31));
    v->baseFileVersionValue = FileVersion(idOf("FileVersion", 52));
    ASSERT_FALSE(v->baseVersionValue.isNull());
    EXPECT_EQ(imageHex(v), golden("fileversion-derived"));

    // A version whose row cannot be loaded: the incorporation flag -1 and null handles.
    const FileVersion unloaded(idOf("FileVersion", 15));
    unloaded.get()->incorporationValue = -1;
    EXPECT_EQ(imageHex(unloaded.get()), golden("fileversion-unloaded"));
}

TEST_F(FileImagesTest, AFileVersionListCarriesItsVersionListPartThenVersionsFileSystemAndProject) {
    const FileVersionList list(idOf("FileVersionList", 16));
    FileVersionList_proxy* l = list.get();
    l->fullNameValue = "fvl";
    l->ownerValue = ControlledObject(idOf("File", 4));
    l->versionableValue = Versionable(idOf("File", 4));
    *l->fileVersionsValue.at(0, 1) = FileVersion(idOf("FileVersion", 52));
    *l->fileVersionsValue.at(1, 1) = FileVersion(idOf("FileVersion", 57));
    l->fileValue = File(idOf("File", 4));
    l->systemValue = System(idOf("System", 22));
    l->projectValue = Project(idOf("Project", 23));
    ASSERT_FALSE(l->versionableValue.isNull());
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "VersionList", "FileVersionList"}));
    EXPECT_EQ(imageHex(l), golden("fileversionlist"));

    // A list that cannot be loaded has no owner and answers no versions: the count 0.
    const FileVersionList unloaded(idOf("FileVersionList", 17));
    EXPECT_EQ(imageHex(unloaded.get()), golden("fileversionlist-unloaded"));
}

TEST_F(FileImagesTest, TheFactoriesMakeObjectsNotYetFetched) {
    const File file(idOf("File", 18));
    const FileSelector selector(idOf("FileSelector", 19));
    const FileVersion version(idOf("FileVersion", 20));
    for (ORB_proxy* object : std::vector<ORB_proxy*>{file.get(), selector.get(), version.get()}) {
        EXPECT_EQ(object->stateWord(), ORB_proxy::kNotFetched);
    }
    EXPECT_EQ(numbers(), std::vector<int>{});
}

TEST_F(FileImagesTest, TheGoldenFileHoldsEveryImageTested) {
    for (const char* name : {"file", "file-noitem", "file-unloaded", "filelist", "filelist-unloaded", "fileselector",
                             "fileselector-notypes", "filepropertyreference", "filepropertyreference-unloaded",
                             "fileversion", "fileversion-derived", "fileversion-unloaded", "fileversionlist",
                             "fileversionlist-unloaded"}) {
        EXPECT_FALSE(golden(name).empty()) << name;
    }
}

}  // namespace

}  // namespace file_images_test
