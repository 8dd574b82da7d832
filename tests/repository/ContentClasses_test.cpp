// The items, the system content links and lists, the saved groups, their versions and file
// links and the work items as the program builds them: each registered with its number of rows,
// every row dispatched under its text, and the factories of the items, work items, system file
// references, saved groups and their versions and system versions making objects.
#include "RepositoryWorld.h"

#include "repository/Item.h"
#include "repository/SavedGroup.h"
#include "repository/SavedGroupVersion.h"
#include "repository/SystemFileReference.h"
#include "repository/SystemVersion.h"
#include "repository/WorkItem.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/WorkItem_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace content_classes_test {

namespace {

using namespace repositorytest;

using ContentClassesTest = RepositoryTest;

TEST_F(ContentClassesTest, EachClassDispatchesEveryRowUnderItsText) {
    const RowsCase cases[] = {
        {"Item", 6, 3,
         "getDecompositions(PhaseVersion phaseV, SystemVersion sysV, Item::DecompositionFlags flags, "
         "ORB_Sequence<String> const & fileTypes, ORB_Sequence<SystemVersion> & resultingSystems, "
         "ORB_Sequence<FileVersion> & resultingFiles)"},
        {"Item", 6, 5, "findCreateItem(String const & name, ItemType const & type)"},
        {"SystemFileLink", 1, 0, "_packObject()"},
        {"SystemFileLinkList", 6, 5, "find(Item const & item, FileType const & type)"},
        {"SystemFileReference", 5, 3, "makeFixed(FileVersion const & version)"},
        {"SystemFileReferenceList", 3, 2, "find(String name, String type)"},
        {"SystemGroupLink", 1, 0, "_packObject()"},
        {"SystemGroupLinkList", 5, 4, "find(String const & name)"},
        {"SavedGroup", 3, 2, "removeVersion(SavedGroupVersion const & sgv)"},
        {"SavedGroupVersion", 6, 5, "toCorporate(String const & comment, String const & name)"},
        {"SavedGroupFileLink", 1, 0, "_packObject()"},
        {"WorkItem", 4, 1, "properties()"},
        {"WorkItem", 4, 3, "qualifiedDeclarations()"},
    };
    for (const RowsCase& c : cases) expectEveryRowDispatched(c);
}

TEST_F(ContentClassesTest, TheItemClassMakesAnItemNotYetFetchedForANewIdentifier) {
    const Item item(idOf("Item", 1));
    ASSERT_FALSE(item.isNull());
    EXPECT_EQ(item.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(ContentClassesTest, TheWorkItemClassMakesAWorkItemNotYetFetchedForANewIdentifier) {
    const WorkItem workItem(idOf("WorkItem", 4));
    ASSERT_FALSE(workItem.isNull());
    EXPECT_EQ(workItem.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(ContentClassesTest, TheSystemFileReferenceClassMakesAReferenceNotYetFetchedForANewIdentifier) {
    const SystemFileReference reference(idOf("SystemFileReference", 2));
    ASSERT_FALSE(reference.isNull());
    EXPECT_EQ(reference.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(ContentClassesTest, TheSavedGroupClassesMakeObjectsNotYetFetchedForANewIdentifier) {
    const SavedGroup savedGroup(idOf("SavedGroup", 2));
    const SavedGroupVersion version(idOf("SavedGroupVersion", 3));
    ASSERT_FALSE(savedGroup.isNull());
    ASSERT_FALSE(version.isNull());
    EXPECT_EQ(savedGroup.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(version.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(ContentClassesTest, TheSystemVersionClassMakesAVersionNotYetFetchedForANewIdentifier) {
    const SystemVersion version(idOf("SystemVersion", 5));
    ASSERT_FALSE(version.isNull());
    const ORB_proxy* made = version.get();
    EXPECT_EQ(typeid(*made), typeid(SystemVersion_proxy));
    EXPECT_EQ(made->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(numbers().empty());
}

}  // namespace

}  // namespace content_classes_test
