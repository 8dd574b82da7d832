// The packed images of the version, versionable and item classes over their test
// implementations, against tests/repository/golden/items.images: a version's twelve fields in
// order after its controlled-object part (once per image), a versionable's list or the nil
// identifier, the item finder's lone record directly before the item keeper's with the
// ORB_proxy part packed once however many parts reach it, the item properties and selector
// records straight after the ORB_proxy part, and an item property reference's status and three
// references after its property reference part.
#include "tests/repository/RepositoryWorld.h"

#include "base/Date.h"
#include "base/VersionNumber.h"
#include "orb/PackedObject.h"
#include "repository/testimpl/ItemFinder_proxy.h"
#include "repository/testimpl/ItemKeeper_proxy.h"
#include "repository/testimpl/ItemProperties_proxy.h"
#include "repository/testimpl/ItemPropertyReference_proxy.h"
#include "repository/testimpl/ItemSelector_proxy.h"
#include "repository/testimpl/RepositoryObject_proxy.h"
#include "repository/testimpl/Version_proxy.h"
#include "repository/testimpl/Versionable_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace version_item_images_test {

namespace {

using namespace repositorytest;

const char kGolden[] = "tests/repository/golden/items.images";

class VersionItemImagesTest : public RepositoryTest {
protected:
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    // The implementation that serves the fixed identifiers, which counts the subscriptions an
    // ORB_proxy part makes when it is packed.
    orbtest::FakeImplementation* local() {
        return static_cast<orbtest::FakeImplementation*>(admin()->implementationFor(idOf("ItemKeeper", 1)));
    }
};

TEST_F(VersionItemImagesTest, AnUnreadVersionCarriesNeutralFieldsAndItsMergeLinkList) {
    const Version version(new Version_proxy(idOf("Version", 1)));
    version.get()->mergeLinkListValue = MergeLinkList(idOf("MergeLinkList", 3));
    ASSERT_FALSE(version.get()->mergeLinkListValue.isNull());
    EXPECT_EQ(imageHex(version.get()), golden("version-empty"));
    EXPECT_EQ(imageClasses(version.get()), (std::vector<std::string>{"RepositoryObject", "PropertyObject", "Controlled",
                                                                     "ControlledObject", "Version"}));
}

TEST_F(VersionItemImagesTest, AVersionCarriesItsTwelveFieldsInOrder) {
    const Version version(new Version_proxy(idOf("Version", 2)));
    Version_proxy* v = version.get();
    v->fullNameValue = "v";
    v->versionNumberValue = VersionNumber("1.2");
    v->versionNameValue = "1.2";
    v->statusValue = 2;
    v->commentsValue = "done";
    v->createTimeValue = Date(100);
    v->updateTimeValue = Date(200);
    v->freezeTimeValue = Date(300);
    v->creatorValue = "ann";
    v->updatorValue = "bob";
    v->objectValue = Versionable(idOf("File", 4));
    v->mergeLinkListValue = MergeLinkList(idOf("MergeLinkList", 5));
    v->baseVersionValue = Version(idOf("FileVersion", 6));
    ASSERT_FALSE(v->objectValue.isNull());
    ASSERT_FALSE(v->baseVersionValue.isNull());
    EXPECT_EQ(imageHex(v), golden("version-full"));
}

TEST_F(VersionItemImagesTest, TheControlledPartOfAVersionIsPackedOncePerImage) {
    const Version version(new Version_proxy(idOf("Version", 7)));
    PackedObject image(PackedObject::kEncode);
    // Another base of the object (as the custom level version of a system version) packed it.
    ASSERT_TRUE(ORB_firstInImage(image, static_cast<ControlledObject_proxy*>(version.get())));
    version.get()->packObject(image);
    ASSERT_TRUE(image.good());
    const std::vector<char> bytes(image.unreadData(), image.unreadData() + image.unreadCount());
    const auto records = recordsOf(bytes);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(classNameOf(records[0]), "Version");
}

TEST_F(VersionItemImagesTest, AVersionableCarriesItsListOrTheNilIdentifier) {
    const Versionable bare(new Versionable_proxy(idOf("Versionable", 7)));
    bare.get()->fullNameValue = "vb";
    EXPECT_EQ(imageHex(bare.get()), golden("versionable-nolist"));

    const Versionable listed(new Versionable_proxy(idOf("Versionable", 9)));
    listed.get()->fullNameValue = "f";
    listed.get()->versionListValue = VersionList(idOf("FileVersionList", 8));
    ASSERT_FALSE(listed.get()->versionListValue.isNull());
    EXPECT_EQ(imageHex(listed.get()), golden("versionable-list"));
}

TEST_F(VersionItemImagesTest, AnItemFinderPartIsItsClassNameAlone) {
    const ItemFinder finder(new ItemFinder_proxy(idOf("ItemFinder", 1)));
    EXPECT_EQ(imageHex(finder.get()), golden("itemfinder"));
}

TEST_F(VersionItemImagesTest, AnItemKeeperHasItsFinderRecordDirectlyBeforeItsOwn) {
    const ItemKeeper keeper(new ItemKeeper_proxy(idOf("ItemKeeper", 1)));
    EXPECT_EQ(imageHex(keeper.get()), golden("itemkeeper"));
    EXPECT_EQ(imageClasses(keeper.get()), (std::vector<std::string>{"ItemFinder", "ItemKeeper"}));
}

// A keeper that is also a repository object, as a saved group version is: two of its parts
// reach the one ORB_proxy part.
class KeptObject : public ItemKeeper_proxy, public RepositoryObject_proxy {
public:
    explicit KeptObject(const OBID& id) : ORB_proxy(id, kPresent) {}
    void* castTo(const std::type_info& type) override {
        return mergeCasts(ItemKeeper_proxy::castTo(type), RepositoryObject_proxy::castTo(type));
    }
    void packObject(PackedObject& image) override {
        RepositoryObject_proxy::packObject(image);
        ItemKeeper_proxy::packObject(image);
    }
    int state() override { return ItemKeeper_proxy::state(); }
};

TEST_F(VersionItemImagesTest, TheOrbPartOfAKeeperIsPackedOnceHoweverManyPartsReachIt) {
    const ItemKeeper keeper(new KeptObject(idOf("ItemKeeper", 2)));
    static_cast<KeptObject*>(keeper.get())->fullNameValue = "k";
    ASSERT_EQ(local()->subscribed.size(), 0u);
    EXPECT_EQ(imageClasses(keeper.get()), (std::vector<std::string>{"RepositoryObject", "ItemFinder", "ItemKeeper"}));
    EXPECT_EQ(local()->subscribed, std::vector<ORB_proxy*>{static_cast<ORB_proxy*>(keeper.get())});
}

TEST_F(VersionItemImagesTest, PropertiesAndSelectorsFollowTheOrbPartDirectly) {
    const ItemProperties properties(idOf("ItemProperties", 3));
    properties.get()->fullNameValue = "Properties for w";
    properties.get()->corporateValue = Corporate(idOf("Corporate", 2));
    ASSERT_FALSE(properties.get()->corporateValue.isNull());
    EXPECT_EQ(imageHex(properties.get()), golden("itemproperties"));

    const ItemSelector selector(idOf("ItemSelector", 4));
    selector.get()->fileTypeValue = "diagram";
    selector.get()->itemTypeValue = "class";
    selector.get()->qualifiedTypeValue = static_cast<ItemSelector::QualifiedType>(1);
    EXPECT_EQ(imageHex(selector.get()), golden("itemselector"));
    // Each subscribed its ORB_proxy part once.
    EXPECT_EQ(local()->subscribed.size(), 2u);
}

TEST_F(VersionItemImagesTest, AnItemPropertyReferenceCarriesItsStatusAndThreeReferencesLast) {
    const ItemPropertyReference unread(idOf("ItemPropertyReference", 5));
    unread.get()->statusValue = ItemPropertyReference::undefined;
    EXPECT_EQ(imageHex(unread.get()), golden("itempropertyreference-undefined"));

    const ItemPropertyReference reference(idOf("ItemPropertyReference", 24));
    ItemPropertyReference_proxy* r = reference.get();
    r->fullNameValue = "ipr";
    r->nameValue = "refs";
    r->typeValue = "item";
    r->projectValue = Project(idOf("Project", 23));
    r->systemValue = System(idOf("System", 22));
    r->systemVersionValue = SystemVersion(idOf("SystemVersion", 21));
    r->statusValue = ItemPropertyReference::stored;
    r->referredObjectValue = Versionable(idOf("File", 4));
    r->referredItemValue = Item(idOf("Item", 14));
    r->propertyReferenceStoreValue = PropertyReferenceStore(idOf("PropertyReferenceStore", 30));
    ASSERT_FALSE(r->referredObjectValue.isNull());
    ASSERT_FALSE(r->propertyReferenceStoreValue.isNull());
    EXPECT_EQ(imageHex(r), golden("itempropertyreference"));
    EXPECT_EQ(imageClasses(r), (std::vector<std::string>{"RepositoryObject", "PropertyObject", "Controlled",
                                                         "ControlledObject", "PropertyReference",
                                                         "ItemPropertyReference"}));
}

TEST_F(VersionItemImagesTest, TheGoldenFileHoldsEveryImageTested) {
    for (const char* name : {"version-empty", "version-full", "versionable-nolist", "versionable-list", "itemfinder",
                             "itemkeeper", "itemproperties", "itemselector", "itempropertyreference-undefined",
                             "itempropertyreference"}) {
        EXPECT_FALSE(golden(name).empty()) << name;
    }
}

}  // namespace

}  // namespace version_item_images_test
