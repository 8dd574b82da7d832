// The group versions, groups, group lists, group version lists, group links, filters and
// selectors, corporate groups and corporate group versions as the program builds them: each
// registered with its number of rows, every row dispatched under its text (the overloads each
// under their own index), the selectors over their two bases, the group versions made of their
// class and the groups, group lists and corporate groups made by their factories.
#include "RepositoryWorld.h"

#include "repository/GroupList.h"
#include "repository/GroupVersion.h"
#include "repository/Group.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/files/GroupList_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"

#include <type_traits>
#include <typeinfo>

// The file's names apart from those of the other files compiled in one unit with it.
namespace group_classes_test {

namespace {

using namespace repositorytest;

using GroupClassesTest = RepositoryTest;

TEST_F(GroupClassesTest, EachClassDispatchesEveryRowUnderItsText) {
    const RowsCase cases[] = {
        {"GroupVersion", 48, 30,
         "addFilter(GroupFilter::GroupFilterType const & filterType, String const & namePattern, "
         "String const & typePattern, String const & propName, String const & propPattern)"},
        {"GroupVersion", 48, 38, "removeFileSelector(ItemType const & itemType)"},
        {"GroupVersion", 48, 39, "removeFileSelector(GroupFileSelector const & selector)"},
        {"GroupVersion", 48, 47,
         "snapshot(SystemVersion const & systemVersion, ConfigVersion const & context, String const & comment)"},
        {"Group", 6, 5, "selectedVersion(ConfigVersion const & configVersion)"},
        {"GroupList", 2, 1, "find(String const & name)"},
        {"GroupVersionList", 1, 0, "_packObject()"},
        {"GroupFileLink", 1, 0, "_packObject()"},
        {"GroupGroupLink", 1, 0, "_packObject()"},
        {"GroupFilter", 4, 3, "match(WorkItem const & workItem)"},
        {"GroupFileSelector", 1, 0, "_packObject()"},
        {"GroupItemSelector", 1, 0, "_packObject()"},
        {"CorporateGroup", 4, 3, "ownerId()"},
        {"CorporateGroupVersion", 5, 4, "ownerId()"},
    };
    for (const RowsCase& c : cases) expectEveryRowDispatched(c);
}

TEST_F(GroupClassesTest, TheSelectorsOfTheProgramDeriveFromTheirSelectorAndTheRepositoryObject) {
    static_assert(std::is_base_of_v<FileSelector_proxy, GroupFileSelector_proxy>);
    static_assert(std::is_base_of_v<RepositoryObject_proxy, GroupFileSelector_proxy>);
    static_assert(std::is_base_of_v<ItemSelector_proxy, GroupItemSelector_proxy>);
    static_assert(std::is_base_of_v<RepositoryObject_proxy, GroupItemSelector_proxy>);
    SUCCEED();
}

TEST_F(GroupClassesTest, GroupVersionsAreMadeOfTheirClassNotYetFetched) {
    const GroupVersion version(idOf("GroupVersion", 1));
    ASSERT_FALSE(version.isNull());
    const ORB_proxy* made = version.get();
    EXPECT_EQ(typeid(*made), typeid(GroupVersion_proxy));
    EXPECT_EQ(version.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(GroupClassesTest, GroupsAndGroupListsAreMadeNotYetFetched) {
    const Group group(idOf("Group", 2));
    const GroupList list(idOf("GroupList", 3));
    ASSERT_FALSE(group.isNull());
    ASSERT_FALSE(list.isNull());
    EXPECT_EQ(group.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(list.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(GroupClassesTest, TheCorporateGroupsAndTheirVersionsAreMadeNotYetFetched) {
    const CorporateGroup group(idOf("CorporateGroup", 4));
    const CorporateGroupVersion version(idOf("CorporateGroupVersion", 5));
    ASSERT_FALSE(group.isNull());
    ASSERT_FALSE(version.isNull());
    EXPECT_EQ(group.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(version.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(numbers().empty());
}

}  // namespace

}  // namespace group_classes_test
