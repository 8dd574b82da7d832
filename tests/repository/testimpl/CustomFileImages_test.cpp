// The packed images of the custom files, the custom file versions, the level-custom-file links
// and the merge links over their test implementations, against
// tests/repository/golden/customfiles.images: a custom file version's remote file record first,
// then its version part with the controlled-object part once, then its own record; a custom
// file's version list after its version list part; castTo of a custom file version merging its
// two bases; a link's three references in order; an empty link list's level version and count 0;
// a merge link's comments, time and creator (the time and creator as loaded by the comments); a
// merge link list's lone record, and its factory's state.
#include "tests/repository/testimpl/ImageRecords.h"
#include "tests/repository/RepositoryWorld.h"
#include "tests/repository/testimpl/FirstVersions.h"

#include "base/Date.h"
#include "base/VersionNumber.h"
#include "orb/PackedObject.h"
#include "repository/testimpl/ControlledObject_proxy.h"
#include "repository/testimpl/CustomFileList_proxy.h"
#include "repository/testimpl/CustomFileVersionList_proxy.h"
#include "repository/testimpl/CustomFileVersion_proxy.h"
#include "repository/testimpl/CustomFile_proxy.h"
#include "repository/testimpl/LevelCustomFileLinkList_proxy.h"
#include "repository/testimpl/LevelCustomFileLink_proxy.h"
#include "repository/testimpl/MergeLinkList_proxy.h"
#include "repository/testimpl/MergeLink_proxy.h"
#include "repository/testimpl/Model_proxy.h"
#include "repository/testimpl/RepositoryObject_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace custom_file_images_test {

namespace {

using namespace repositorytest;

const char kGolden[] = "tests/repository/golden/customfiles.images";

class CustomFileImagesTest : public RepositoryTest {
protected:
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    // The implementation serving the fixed identifiers; it records every subscription an
    // ORB_proxy part makes when it is packed.
    orbtest::FakeImplementation* local() {
        return static_cast<orbtest::FakeImplementation*>(admin()->implementationFor(idOf("CustomFileVersion", 1)));
    }

    // A first version of CustomFile 50 with every version field set.
    static void fillFirstVersion(CustomFileVersion_proxy* v) {
        repositorytest::fillFirstVersion(v, "cfv", Versionable(idOf("CustomFile", 50)));
        v->customFileValue = CustomFile(idOf("CustomFile", 50));
    }
};

TEST_F(CustomFileImagesTest, ACustomFileCarriesItsVersionablePartThenNameTypeLevelAndList) {
    const CustomFile file(idOf("CustomFile", 10));
    CustomFile_proxy* f = file.get();
    f->fullNameValue = "cfg";
    f->versionListValue = VersionList(idOf("CustomFileVersionList", 12));
    f->nameValue = "cfg";
    f->typeValue = "tcl";
    f->customLevelValue = CustomLevel(idOf("Corporate", 40));
    f->customFileVersionListValue = CustomFileVersionList(idOf("CustomFileVersionList", 12));
    ASSERT_FALSE(f->versionListValue.isNull());
    ASSERT_FALSE(f->customLevelValue.isNull());
    EXPECT_EQ(imageClasses(f), chainThen({"Versionable", "CustomFile"}));
    EXPECT_EQ(imageHex(f), golden("customfile"));

    // A custom file whose row cannot be loaded answers empty texts and null handles.
    const CustomFile unloaded(idOf("CustomFile", 11));
    EXPECT_EQ(imageHex(unloaded.get()), golden("customfile-unloaded"));
}

TEST_F(CustomFileImagesTest, ACustomFileListCarriesItsControlledListPartThenItsLevelAndFiles) {
    const CustomFileList list(idOf("CustomFileList", 13));
    CustomFileList_proxy* l = list.get();
    l->fullNameValue = "cfl";
    l->ownerValue = ControlledObject(idOf("Corporate", 40));
    l->customLevelValue = CustomLevel(idOf("Corporate", 40));
    *l->customFilesValue.at(0, 1) = CustomFile(idOf("CustomFile", 50));
    *l->customFilesValue.at(1, 1) = CustomFile(idOf("CustomFile", 51));
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "CustomFileList"}));
    EXPECT_EQ(imageHex(l), golden("customfilelist"));
}

TEST_F(CustomFileImagesTest, ACustomFileVersionStartsWithItsRemoteFileRecordThenItsVersionPart) {
    const CustomFileVersion version(idOf("CustomFileVersion", 1));
    CustomFileVersion_proxy* v = version.get();
    fillFirstVersion(v);
    EXPECT_EQ(imageClasses(v), (std::vector<std::string>{"RemoteFile", "RepositoryObject", "PropertyObject",
                                                         "Controlled", "ControlledObject", "Version",
                                                         "CustomFileVersion"}));
    EXPECT_EQ(imageHex(v), golden("customfileversion"));
    // The remote file part and the repository root reach one ORB_proxy part: it subscribed the
    // object once per image (two images so far).
    EXPECT_EQ(local()->subscribed, (std::vector<ORB_proxy*>{v, v}));
}

TEST_F(CustomFileImagesTest, ADerivedCustomFileVersionNamesItsBaseTwice) {
    const CustomFileVersion version(idOf("CustomFileVersion", 2));
    CustomFileVersion_proxy* v = version.get();
    v->fullNameValue = "cfv2";
    v->versionNumberValue = VersionNumber("1.2");
    v->statusValue = 2;
    v->createTimeValue = Date(300);
    v->updateTimeValue = Date(300);
    v->freezeTimeValue = Date(400);
    v->creatorValue = "ann";
    v->updatorValue = "ann";
    v->objectValue = Versionable(idOf("CustomFile", 50));
    v->mergeLinkListValue = MergeLinkList(idOf("MergeLinkList", 56));
    v->baseVersionValue = Version(idOf("CustomFileVersion", 52));
    v->customFileValue = CustomFile(idOf("CustomFile", 50));
    v->baseCustomFileVersionValue = CustomFileVersion(idOf("CustomFileVersion", 52));
    ASSERT_FALSE(v->baseVersionValue.isNull());
    EXPECT_EQ(imageHex(v), golden("customfileversion-derived"));
}

TEST_F(CustomFileImagesTest, ACustomFileVersionCastsThroughBothBasesToTheirOneSharedPart) {
    const CustomFileVersion version(idOf("CustomFileVersion", 3));
    CustomFileVersion_proxy* v = version.get();
    struct Case {
        const char* what;
        const std::type_info& type;
        void* expected;
    } cases[] = {
        {"own type", typeid(CustomFileVersion_proxy), static_cast<CustomFileVersion_proxy*>(v)},
        {"the version part", typeid(Version_proxy), static_cast<Version_proxy*>(v)},
        {"the remote file part", typeid(RemoteFile_proxy), static_cast<RemoteFile_proxy*>(v)},
        {"the version side's controlled part", typeid(ControlledObject_proxy), static_cast<ControlledObject_proxy*>(v)},
        {"the version side's root", typeid(RepositoryObject_proxy), static_cast<RepositoryObject_proxy*>(v)},
        {"ORB_proxy, which both bases reach", typeid(ORB_proxy), static_cast<ORB_proxy*>(v)},
        {"RTTI, which both bases reach", typeid(RTTI), static_cast<RTTI*>(v)},
        {"a type neither base knows", typeid(Model_proxy), nullptr},
        {"a custom file", typeid(CustomFile_proxy), nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(v->castTo(k.type), k.expected) << k.what;
    // A version handle finds the object's version part.
    EXPECT_EQ(Version(idOf("CustomFileVersion", 3)).get(), static_cast<Version_proxy*>(v));
    EXPECT_EQ(numbers(), std::vector<int>{});
}

TEST_F(CustomFileImagesTest, ACustomFileVersionListCarriesItsVersionListPartThenItsFileAndVersions) {
    const CustomFileVersionList list(idOf("CustomFileVersionList", 14));
    CustomFileVersionList_proxy* l = list.get();
    l->fullNameValue = "cfvl";
    l->ownerValue = ControlledObject(idOf("CustomFile", 50));
    l->versionableValue = Versionable(idOf("CustomFile", 50));
    l->customFileValue = CustomFile(idOf("CustomFile", 50));
    *l->customFileVersionsValue.at(0, 1) = CustomFileVersion(idOf("CustomFileVersion", 52));
    *l->customFileVersionsValue.at(1, 1) = CustomFileVersion(idOf("CustomFileVersion", 57));
    ASSERT_FALSE(l->versionableValue.isNull());
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "VersionList", "CustomFileVersionList"}));
    EXPECT_EQ(imageHex(l), golden("customfileversionlist"));

    // A list that cannot be loaded has no owner and answers no versions: the count 0.
    const CustomFileVersionList unloaded(idOf("CustomFileVersionList", 15));
    EXPECT_EQ(imageHex(unloaded.get()), golden("customfileversionlist-unloaded"));
}

TEST_F(CustomFileImagesTest, ALevelCustomFileLinkHoldsItsControlledPartAndExactlyThreeReferences) {
    const LevelCustomFileLink link(idOf("LevelCustomFileLink", 20));
    LevelCustomFileLink_proxy* l = link.get();
    l->fullNameValue = "lcl";
    l->customLevelVersionValue = CustomLevelVersion(idOf("Corporate", 40));
    l->customFileValue = CustomFile(idOf("CustomFile", 50));
    l->customFileVersionValue = CustomFileVersion(idOf("CustomFileVersion", 52));
    ASSERT_FALSE(l->customLevelVersionValue.isNull());
    EXPECT_EQ(imageClasses(l), chainThen({"LevelCustomFileLink"}));
    EXPECT_EQ(imageHex(l), golden("levelcustomfilelink"));

    // The controlled part is an ordinary base, as in the link objects: written whatever the
    // image holds.
    PackedObject image(PackedObject::kEncode);
    ASSERT_TRUE(ORB_firstInImage(image, static_cast<ControlledObject_proxy*>(l)));
    l->packObject(image);
    const std::vector<char> bytes(image.unreadData(), image.unreadData() + image.unreadCount());
    std::vector<std::string> names;
    for (const auto& record : recordsOf(bytes)) names.push_back(classNameOf(record));
    EXPECT_EQ(names, chainThen({"LevelCustomFileLink"}));

    // A link whose row cannot be loaded: three nil identifiers.
    const LevelCustomFileLink unloaded(idOf("LevelCustomFileLink", 21));
    EXPECT_EQ(imageHex(unloaded.get()), golden("levelcustomfilelink-unloaded"));
}

TEST_F(CustomFileImagesTest, AnEmptyLinkListCarriesItsLevelVersionThenTheCountZero) {
    const LevelCustomFileLinkList list(idOf("LevelCustomFileLinkList", 22));
    LevelCustomFileLinkList_proxy* l = list.get();
    l->fullNameValue = "lcll";
    l->ownerValue = ControlledObject(idOf("Corporate", 40));
    l->customLevelVersionValue = CustomLevelVersion(idOf("Corporate", 40));
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "LevelCustomFileLinkList"}));
    EXPECT_EQ(imageHex(l), golden("levelcustomfilelinklist-empty"));

    *l->linksValue.at(0, 1) = LevelCustomFileLink(idOf("LevelCustomFileLink", 54));
    *l->linksValue.at(1, 1) = LevelCustomFileLink(idOf("LevelCustomFileLink", 55));
    EXPECT_EQ(imageHex(l), golden("levelcustomfilelinklist"));
}

TEST_F(CustomFileImagesTest, AMergeLinkWritesItsCommentsThenTheTimeAsOneLongThenTheCreator) {
    const MergeLink link(idOf("MergeLink", 30));
    MergeLink_proxy* m = link.get();
    m->fullNameValue = "ml";
    m->commentsValue = "merged fix";
    m->createTimeValue = Date(0x5f5e1000);
    m->creatorValue = "carol";
    EXPECT_EQ(imageClasses(m), (std::vector<std::string>{"RepositoryObject", "PropertyObject", "MergeLink"}));
    EXPECT_EQ(imageHex(m), golden("mergelink"));
}

// A merge link whose row is not loaded yet: like the real one, only the comments load it; the
// time and the creator answer what the object holds.
class UnloadedMergeLink : public MergeLink_proxy {
public:
    explicit UnloadedMergeLink(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    String comments() override {
        if (!loaded) {
            createTimeValue = Date(0x5f5e1000);
            creatorValue = "carol";
            loaded = true;
        }
        return commentsValue;
    }
    bool loaded = false;
};

TEST_F(CustomFileImagesTest, AMergeLinkNotYetLoadedCarriesTheStoredTimeAndCreator) {
    const MergeLink link(new UnloadedMergeLink(idOf("MergeLink", 31)));
    UnloadedMergeLink* m = static_cast<UnloadedMergeLink*>(link.get());
    m->fullNameValue = "ml";
    m->commentsValue = "merged fix";
    ASSERT_EQ(m->creatorValue, String());
    // The comments come first and load the row, so the image holds the stored values.
    EXPECT_EQ(imageHex(m), golden("mergelink"));
    EXPECT_TRUE(m->loaded);
}

TEST_F(CustomFileImagesTest, AMergeLinkListHoldsOnlyItsOwnRecordWithNameAndCorporate) {
    const MergeLinkList list(idOf("MergeLinkList", 32));
    MergeLinkList_proxy* l = list.get();
    l->fullNameValue = "Merge links of v";
    l->corporateValue = Corporate(idOf("Corporate", 40));
    EXPECT_EQ(imageClasses(l), std::vector<std::string>{"MergeLinkList"});
    EXPECT_EQ(imageHex(l), golden("mergelinklist"));

    // Without a version the list has no corporate.
    l->corporateValue = Corporate();
    EXPECT_EQ(imageHex(l), golden("mergelinklist-noversion"));

    // Its ORB_proxy part, already in an image, is not packed again.
    local()->subscribed.clear();
    PackedObject image(PackedObject::kEncode);
    ASSERT_TRUE(ORB_firstInImage(image, static_cast<ORB_proxy*>(l)));
    l->packObject(image);
    EXPECT_TRUE(image.good());
    EXPECT_TRUE(local()->subscribed.empty());
}

TEST_F(CustomFileImagesTest, AMergeLinkListMadeFromAnIdentifierIsNotYetFetched) {
    const MergeLinkList list(idOf("MergeLinkList", 33));
    ASSERT_FALSE(list.isNull());
    EXPECT_EQ(list.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(list.get()->fetches, 0);
    // The first access fetches it.
    EXPECT_EQ(list->fetches, 1);
    EXPECT_EQ(list.get()->stateWord(), ORB_proxy::kPresent);
}

TEST_F(CustomFileImagesTest, TheGoldenFileHoldsEveryImageTested) {
    for (const char* name : {"customfile", "customfile-unloaded", "customfilelist", "customfileversion",
                             "customfileversion-derived", "customfileversionlist", "customfileversionlist-unloaded",
                             "levelcustomfilelink", "levelcustomfilelink-unloaded",
                             "levelcustomfilelinklist-empty", "levelcustomfilelinklist", "mergelink", "mergelinklist",
                             "mergelinklist-noversion"}) {
        EXPECT_FALSE(golden(name).empty()) << name;
    }
}

}  // namespace

}  // namespace custom_file_images_test
