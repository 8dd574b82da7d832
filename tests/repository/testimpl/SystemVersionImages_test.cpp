// The packed images of the system versions and the version, system and system-version lists over
// their test implementations, against tests/repository/golden/systemversions.images: a system
// version's records in the order custom level version, item finder and keeper, version, system
// version, with the shared controlled-object part once ahead of them; a first version ending in
// the nil identifier; an unloaded one with eleven nil references; a failed image left failed;
// castTo of a system version to itself, to each base part and to the one shared controlled
// part; the list classes' parts, and a list the client may not read carrying a count of 0.
#include "tests/repository/testimpl/ImageRecords.h"
#include "tests/repository/RepositoryWorld.h"

#include "base/Date.h"
#include "base/VersionNumber.h"
#include "orb/PackedObject.h"
#include "repository/testimpl/ControlledObject_proxy.h"
#include "repository/testimpl/CustomLevelVersion_proxy.h"
#include "repository/testimpl/ItemFinder_proxy.h"
#include "repository/testimpl/ItemKeeper_proxy.h"
#include "repository/testimpl/Model_proxy.h"
#include "repository/testimpl/SystemList_proxy.h"
#include "repository/testimpl/SystemVersionList_proxy.h"
#include "repository/testimpl/SystemVersion_proxy.h"
#include "repository/testimpl/VersionList_proxy.h"
#include "repository/testimpl/Version_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_images_test {

namespace {

using namespace repositorytest;

const char kGolden[] = "tests/repository/golden/systemversions.images";

// A system version that counts the reads of its own attributes.
class CountingSystemVersion : public SystemVersion_proxy {
public:
    explicit CountingSystemVersion(const OBID& id) : ORB_proxy(id, kPresent) {}
    Project project() override {
        ++asked;
        return SystemVersion_proxy::project();
    }
    SystemVersion baseSystemVersion() override {
        ++asked;
        return SystemVersion_proxy::baseSystemVersion();
    }
    int asked = 0;
};

class SystemVersionImagesTest : public RepositoryTest {
protected:
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    // The system version of the images: every attribute set; derived from SystemVersion `base`
    // unless `base` is 0.
    static CountingSystemVersion* makeVersion(const OBID& id, const char* fullName, uint32_t base) {
        CountingSystemVersion* v = new CountingSystemVersion(id);
        v->fullNameValue = fullName;
        v->customLevelValue = CustomLevel(idOf("System", 22));
        v->customFileVersionLinkListValue = LevelCustomFileLinkList(idOf("LevelCustomFileLinkList", 44));
        v->versionNumberValue = VersionNumber("2.1");
        v->versionNameValue = "2.1";
        v->statusValue = 1;
        v->createTimeValue = Date(100);
        v->updateTimeValue = Date(200);
        v->creatorValue = "ann";
        v->updatorValue = "bob";
        v->objectValue = Versionable(idOf("System", 22));
        v->mergeLinkListValue = MergeLinkList(idOf("MergeLinkList", 5));
        v->projectValue = Project(idOf("Project", 23));
        v->systemValue = System(idOf("System", 22));
        v->configValue = Config(idOf("Config", 24));
        v->phaseValue = Phase(idOf("Phase", 25));
        v->fileLinkListValue = SystemFileLinkList(idOf("SystemFileLinkList", 26));
        v->fileReferenceListValue = SystemFileReferenceList(idOf("SystemFileReferenceList", 27));
        v->externalLinkListValue = ExternalLinkList(idOf("ExternalLinkList", 28));
        v->groupLinkListValue = SystemGroupLinkList(idOf("SystemGroupLinkList", 29));
        v->corporateLinkListValue = SystemCorporateLinkList(idOf("SystemCorporateLinkList", 30));
        v->propertyReferenceListValue = PropertyReferenceList(idOf("PropertyReferenceList", 31));
        if (base != 0) {
            v->baseVersionValue = Version(idOf("SystemVersion", base));
            v->baseSystemVersionValue = SystemVersion(idOf("SystemVersion", base));
        }
        return v;
    }
};

TEST_F(SystemVersionImagesTest, TheRecordsComeInPackingOrderWithTheSharedPartOnceAhead) {
    const SystemVersion version(makeVersion(idOf("SystemVersion", 1), "sv", 20));
    EXPECT_EQ(imageClasses(version.get()), chainThen({"CustomLevelVersion", "ItemFinder", "ItemKeeper", "Version",
                                                      "SystemVersion"}));
    EXPECT_EQ(imageHex(version.get()), golden("systemversion"));
}

TEST_F(SystemVersionImagesTest, AFirstVersionEndsWithTheNilIdentifier) {
    const SystemVersion version(makeVersion(idOf("SystemVersion", 2), "sv1", 0));
    const std::string hex = imageHex(version.get());
    EXPECT_EQ(hex, golden("systemversion-first"));
    EXPECT_EQ(hex.substr(hex.size() - 48), std::string(48, '0'));
}

TEST_F(SystemVersionImagesTest, AnUnloadedVersionCarriesElevenNilReferences) {
    // What the accessors give when the row cannot be loaded: null handles, neutral version
    // fields, the merge link list in any case.
    const SystemVersion version(new SystemVersion_proxy(idOf("SystemVersion", 3)));
    version.get()->mergeLinkListValue = MergeLinkList(idOf("MergeLinkList", 5));
    const std::string hex = imageHex(version.get());
    EXPECT_EQ(hex, golden("systemversion-unloaded"));
    // The system version record: its header, its name, then 11 x 24 zero bytes.
    EXPECT_EQ(hex.substr(hex.size() - 2 * 11 * 24), std::string(2 * 11 * 24, '0'));
}

TEST_F(SystemVersionImagesTest, AFailedImageReceivesNothingAndStaysFailed) {
    const SystemVersion version(makeVersion(idOf("SystemVersion", 4), "sv", 20));
    CountingSystemVersion* v = static_cast<CountingSystemVersion*>(version.get());
    PackedObject image(PackedObject::kEncode);
    image.setFlag();
    v->packObject(image);
    EXPECT_FALSE(image.good());
    EXPECT_EQ(image.unreadCount(), 0u);
    EXPECT_EQ(v->asked, 0);
    // A writable image reads each of the two counted attributes once.
    imageHex(v);
    EXPECT_EQ(v->asked, 2);
}

TEST_F(SystemVersionImagesTest, ASystemVersionCastsToItselfEachBaseAndTheOneSharedPart) {
    SystemVersion_proxy* v = makeVersion(idOf("SystemVersion", 5), "sv", 0);
    const SystemVersion version(v);
    struct Case {
        const char* what;
        const std::type_info& type;
        void* expected;
    } cases[] = {
        {"own type", typeid(SystemVersion_proxy), static_cast<SystemVersion_proxy*>(v)},
        {"version", typeid(Version_proxy), static_cast<Version_proxy*>(v)},
        {"item keeper", typeid(ItemKeeper_proxy), static_cast<ItemKeeper_proxy*>(v)},
        {"custom level version", typeid(CustomLevelVersion_proxy), static_cast<CustomLevelVersion_proxy*>(v)},
        {"item finder through the keeper", typeid(ItemFinder_proxy), static_cast<ItemFinder_proxy*>(v)},
        {"the shared controlled part", typeid(ControlledObject_proxy), static_cast<ControlledObject_proxy*>(v)},
        {"unrelated", typeid(Model_proxy), nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(v->castTo(k.type), k.expected) << k.what;
    // Handles of the bases find the same object.
    EXPECT_EQ(Version(idOf("SystemVersion", 5)).get(), static_cast<Version_proxy*>(v));
    EXPECT_EQ(CustomLevelVersion(idOf("SystemVersion", 5)).get(), static_cast<CustomLevelVersion_proxy*>(v));
    EXPECT_EQ(ItemKeeper(idOf("SystemVersion", 5)).get(), static_cast<ItemKeeper_proxy*>(v));
    EXPECT_EQ(numbers(), std::vector<int>{});
}

TEST_F(SystemVersionImagesTest, AVersionListIsItsControlledListPartThenItsOwnerAsAVersionable) {
    const VersionList list(new VersionList_proxy(idOf("VersionList", 40)));
    VersionList_proxy* l = list.get();
    l->fullNameValue = "vl";
    l->ownerValue = ControlledObject(idOf("File", 4));
    l->versionableValue = Versionable(idOf("File", 4));
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "VersionList"}));
    EXPECT_EQ(imageHex(l), golden("versionlist"));
}

TEST_F(SystemVersionImagesTest, ASystemListCarriesItsPhaseAndItsReadableMembers) {
    const SystemList list(idOf("SystemList", 41));
    SystemList_proxy* l = list.get();
    l->fullNameValue = "sl";
    l->ownerValue = ControlledObject(idOf("Phase", 25));
    l->phaseValue = Phase(idOf("Phase", 25));
    for (uint32_t sequence : {22u, 32u}) {
        *l->membersValue.at(l->membersValue.length, 1) = ControlledObject(idOf("System", sequence));
        *l->systemsValue.at(l->systemsValue.length, 1) = System(idOf("System", sequence));
    }
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "SystemList"}));
    EXPECT_EQ(imageHex(l), golden("systemlist"));
    // A client that fails the read check gets no members: the phase and the count 0.
    l->membersValue = ORB_Sequence<ControlledObject>();
    l->systemsValue = ORB_Sequence<System>();
    EXPECT_EQ(imageHex(l), golden("systemlist-unread"));
}

TEST_F(SystemVersionImagesTest, ASystemVersionListHoldsTheListRecordsTheVersionListAndItsOwn) {
    const SystemVersionList list(idOf("SystemVersionList", 42));
    SystemVersionList_proxy* l = list.get();
    l->fullNameValue = "svl";
    l->ownerValue = ControlledObject(idOf("System", 22));
    l->versionableValue = Versionable(idOf("System", 22));
    l->projectValue = Project(idOf("Project", 23));
    l->systemValue = System(idOf("System", 22));
    for (uint32_t sequence : {20u, 21u}) {
        *l->membersValue.at(l->membersValue.length, 1) = ControlledObject(idOf("SystemVersion", sequence));
        *l->systemVersionsValue.at(l->systemVersionsValue.length, 1) = SystemVersion(idOf("SystemVersion", sequence));
    }
    EXPECT_EQ(imageClasses(l), chainThen({"ControlledList", "VersionList", "SystemVersionList"}));
    EXPECT_EQ(imageHex(l), golden("systemversionlist"));
}

TEST_F(SystemVersionImagesTest, TheGoldenFileHoldsEveryImageTested) {
    for (const char* name : {"systemversion", "systemversion-first", "systemversion-unloaded", "versionlist",
                             "systemlist", "systemlist-unread", "systemversionlist"}) {
        EXPECT_FALSE(golden(name).empty()) << name;
    }
}

}  // namespace

}  // namespace system_version_images_test
