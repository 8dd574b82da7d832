// The packed images of the items, saved groups, saved group versions, saved group file links
// and work items over their test implementations, against
// tests/repository/golden/workitems.images: an item's repository object part (its ORB_proxy part
// packed once, adding no record), then name, type, project and qualifier (nil without one); a
// saved group's controlled object part and five fields; a saved group version's controlled
// object part, then its item keeper part without a second ORB_proxy part, then its number as an
// int and the creation time between the two texts, no corporate group version; a saved group
// file link's repository object part and four references; a work item's property object part,
// then its texts, four longs and three references.
#include "tests/repository/testimpl/ImageRecords.h"
#include "tests/repository/RepositoryWorld.h"

#include "base/Date.h"
#include "orb/PackedObject.h"
#include "repository/testimpl/Item_proxy.h"
#include "repository/testimpl/SavedGroupFileLink_proxy.h"
#include "repository/testimpl/SavedGroupVersion_proxy.h"
#include "repository/testimpl/SavedGroup_proxy.h"
#include "repository/testimpl/WorkItem_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace work_item_images_test {

namespace {

using namespace repositorytest;

const char kGolden[] = "tests/repository/golden/workitems.images";

class WorkItemImagesTest : public RepositoryTest {
protected:
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    // The implementation serving the fixed identifiers; it records every subscription an
    // ORB_proxy part makes when it is packed.
    orbtest::FakeImplementation* local() {
        return static_cast<orbtest::FakeImplementation*>(admin()->implementationFor(idOf("Item", 1)));
    }
};

TEST_F(WorkItemImagesTest, AnItemCarriesItsRepositoryObjectPartThenNameTypeProjectAndQualifier) {
    const Item item(idOf("Item", 1));
    Item_proxy* i = item.get();
    i->fullNameValue = "i";
    i->nameValue = "Pump";
    i->typeValue = "class";
    i->projectValue = Project(idOf("Project", 23));
    i->qualifierValue = Item(idOf("Item", 14));
    ASSERT_FALSE(i->qualifierValue.isNull());
    EXPECT_EQ(imageClasses(i), (std::vector<std::string>{"RepositoryObject", "Item"}));
    local()->subscribed.clear();
    EXPECT_EQ(imageHex(i), golden("item"));
    // The ORB_proxy part, named first and again through the repository object part, counts once.
    EXPECT_EQ(local()->subscribed, std::vector<ORB_proxy*>{static_cast<ORB_proxy*>(i)});
}

TEST_F(WorkItemImagesTest, AnItemWithoutAQualifierEndsWithTheNilIdentifier) {
    const Item item(idOf("Item", 2));
    Item_proxy* i = item.get();
    i->fullNameValue = "j";
    i->nameValue = "Valve";
    i->typeValue = "class";
    i->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageHex(i), golden("item-noqualifier"));
}

TEST_F(WorkItemImagesTest, ASavedGroupCarriesItsControlledObjectPartThenFiveFields) {
    const SavedGroup group(idOf("SavedGroup", 3));
    SavedGroup_proxy* g = group.get();
    g->fullNameValue = "sg";
    g->nameValue = "release";
    g->corporateGroupValue = CorporateGroup(idOf("CorporateGroup", 70));
    g->groupValue = Group(idOf("Group", 5));
    g->systemValue = System(idOf("System", 22));
    g->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageClasses(g), chainThen({"SavedGroup"}));
    EXPECT_EQ(imageHex(g), golden("savedgroup"));
}

TEST_F(WorkItemImagesTest, ASavedGroupVersionPacksItsTwoBasesAndTheTimeBetweenTheTwoTexts) {
    const SavedGroupVersion version(idOf("SavedGroupVersion", 4));
    SavedGroupVersion_proxy* v = version.get();
    v->fullNameValue = "sgv";
    v->versionNumberValue = 3;
    v->commentsValue = "first cut";
    v->createTimeValue = Date(1000000000);
    v->creatorValue = "alice";
    v->savedGroupValue = SavedGroup(idOf("SavedGroup", 71));
    v->systemValue = System(idOf("System", 22));
    v->projectValue = Project(idOf("Project", 23));
    // The corporate group version made from it stays out of the image.
    v->answer1 = CorporateGroupVersion(idOf("CorporateGroupVersion", 73));
    EXPECT_EQ(imageClasses(v), chainThen({"ItemFinder", "ItemKeeper", "SavedGroupVersion"}));
    local()->subscribed.clear();
    EXPECT_EQ(imageHex(v), golden("savedgroupversion"));
    EXPECT_EQ(local()->subscribed, std::vector<ORB_proxy*>{static_cast<ORB_proxy*>(v)});
    EXPECT_TRUE(v->calls1.empty());
}

TEST_F(WorkItemImagesTest, ASavedGroupFileLinkCarriesItsRepositoryObjectPartThenFourReferences) {
    const SavedGroupFileLink link(idOf("SavedGroupFileLink", 5));
    SavedGroupFileLink_proxy* l = link.get();
    l->fullNameValue = "sgfl";
    l->fileVersionValue = FileVersion(idOf("FileVersion", 40));
    l->savedGroupVersionValue = SavedGroupVersion(idOf("SavedGroupVersion", 72));
    l->systemValue = System(idOf("System", 22));
    l->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageClasses(l), (std::vector<std::string>{"RepositoryObject", "SavedGroupFileLink"}));
    EXPECT_EQ(imageHex(l), golden("savedgroupfilelink"));
}

TEST_F(WorkItemImagesTest, AWorkItemCarriesItsPropertyObjectPartThenTextsFourLongsAndThreeReferences) {
    const WorkItem workItem(idOf("WorkItem", 6));
    WorkItem_proxy* w = workItem.get();
    w->fullNameValue = "wi";
    w->nameValue = "Pump";
    w->typeValue = "class";
    w->scopeValue = Item::SystemScope;
    w->statusValue = 4;
    w->createTimeValue = Date(1000000000);
    w->updateTimeValue = Date(1000003600);
    w->projectValue = Project(idOf("Project", 23));
    w->itemValue = Item(idOf("Item", 14));
    w->ownerValue = ItemKeeper(idOf("SystemVersion", 21));
    ASSERT_FALSE(w->ownerValue.isNull());
    EXPECT_EQ(imageClasses(w), (std::vector<std::string>{"RepositoryObject", "PropertyObject", "WorkItem"}));
    EXPECT_EQ(imageHex(w), golden("workitem"));
}

}  // namespace

}  // namespace work_item_images_test
