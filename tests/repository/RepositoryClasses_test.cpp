// The declared repository classes as the program builds them: every class registered under
// its name with its one row, the placeholders that make nothing for an identifier, narrowing of
// an unrelated object, the placeholders' castTo chains and the nested types with their values.
#include "RepositoryWorld.h"

#include "orb/ORB_narrow.h"
#include "orb/ORB_object.h"
#include "repository/Controlled.h"
#include "repository/GroupFilter.h"
#include "repository/Item.h"
#include "repository/ItemFinder_proxy.h"
#include "repository/ItemKeeper_proxy.h"
#include "repository/LinkObject.h"
#include "repository/RepositoryObject_proxy.h"
#include "repository/Role_proxy.h"
#include "repository/SavedGroupVersion_proxy.h"
#include "repository/UserRoleLink.h"
#include "repository/Version.h"

#include <type_traits>

namespace {

using namespace repositorytest;

// The classes of the handle and skeleton subsystems, by the three class lists.
const char* const kClasses[] = {
    // Handle classes, skeletons and marshallers I.
    "Corporate", "Model", "ModelList", "LinkObject", "LinkList", "Project", "ProjectList", "Config",
    "ConfigList", "ConfigVersion", "ConfigVersionList", "ConfigPhaseLink", "ConfigPhaseLinkList", "Phase",
    "PhaseList", "PhaseSystemLink", "PhaseSystemLinkList", "PhaseVersion", "PhaseVersionList", "System",
    "SystemCorporateLink", "SystemCorporateLinkList", "CustomFile", "CustomFileList", "CustomFileVersion",
    "CustomFileVersionList", "LevelCustomFileLink", "LevelCustomFileLinkList", "MergeLink", "MergeLinkList",
    "CustomLevel", "CustomLevelVersion",
    // The generated class module's table.
    "SystemVersion", "Versionable", "Version", "VersionList", "SystemList", "SystemVersionList", "Controlled",
    "ControlledClass", "ControlledList", "ControlledObject", "CorporateGroup", "CorporateGroupVersion",
    "ExternalFileVersion", "ExternalLink", "ExternalLinkList", "Cell", "CompItemRef", "CompLabel", "Component",
    "Connector", "ConnectedNode", "DiagramPart", "Diagram", "Graph", "GraphComponent", "File", "FileList",
    "FileSelector", "FilePropertyReference", "FileVersion", "FileVersionList", "GroupVersion", "Group",
    "GroupList", "GroupVersionList", "GroupFileLink", "GroupGroupLink", "GroupFilter", "GroupFileSelector",
    "GroupItemSelector", "Item", "ItemFinder",
    // The bindings of the base, item, property, diagram content, link and saved group classes.
    "RepositoryObject", "Role", "RoleRight", "SecurityLevel", "User", "UserRoleLink", "ItemKeeper",
    "ItemProperties", "ItemSelector", "ItemPropertyReference", "PropertyObject", "PropertyValue",
    "PropertyItemRef", "PropertyReference", "PropertyReferenceList", "PropertyReferenceStore", "Matrix",
    "MatrixComponent", "Row", "Node", "Segment", "SystemFileLink", "SystemFileLinkList", "SystemFileReference",
    "SystemFileReferenceList", "SystemGroupLink", "SystemGroupLinkList", "SavedGroup", "SavedGroupVersion",
    "SavedGroupFileLink", "WorkItem",
};

class RepositoryClassesTest : public RepositoryTest {};

TEST_F(RepositoryClassesTest, EveryDeclaredClassRegistersUnderItsNameWithRowZero) {
    EXPECT_EQ(std::size(kClasses), 105u);
    for (const char* name : kClasses) {
        const BindingDef* binding = admin()->bindingFor(name);
        ASSERT_NE(binding, nullptr) << name;
        EXPECT_STREQ(binding->descriptor->name, name);
        EXPECT_STREQ(binding->descriptor->className, name);
        ASSERT_EQ(binding->descriptor->methodCount, 1u) << name;
        EXPECT_STREQ(binding->descriptor->methods[0].signature, "_packObject()") << name;
        EXPECT_EQ(binding->descriptor->methods[0].function, &ORB_dispatchPackObject) << name;
        EXPECT_NE(binding->factory, nullptr) << name;
    }
    EXPECT_EQ(numbers(), std::vector<int>{});
}

TEST_F(RepositoryClassesTest, APlaceholderMakesNothingForANewIdentifier) {
    // Concrete and abstract classes alike while their implementation classes are placeholders.
    struct Case {
        const char* what;
        std::function<bool()> isNull;
    } cases[] = {
        {"concrete Role", [] { return Role(idOf("Role", 1)).isNull(); }},
        {"abstract Version", [] { return Version(idOf("Version", 2)).isNull(); }},
        {"the root RepositoryObject", [] { return RepositoryObject(idOf("RepositoryObject", 3)).isNull(); }},
        {"Role::create", [] { return Role::create(kLocalImp, 0).isNull(); }},
    };
    for (const Case& c : cases) {
        errors().clear();
        EXPECT_TRUE(c.isNull()) << c.what;
        EXPECT_EQ(numbers(), std::vector<int>{120043}) << c.what;
    }
    EXPECT_EQ(ORB_admin::findProxy(idOf("Role", 1)), nullptr);
}

TEST_F(RepositoryClassesTest, NarrowingAnUnrelatedObjectGivesNull) {
    freshOrb(orbtest::kTestRegistrations, std::size(orbtest::kTestRegistrations));
    const ORB_object part(idOf("Part", 4));
    ASSERT_FALSE(part.isNull());
    EXPECT_TRUE(ORB_narrow<Role>(part).isNull());
    EXPECT_TRUE(RepositoryObject::narrow(part).isNull());
    EXPECT_TRUE(Role::narrow(ORB_object()).isNull());
    // An identifier of that class read as a repository handle finds no repository object.
    EXPECT_TRUE(Role(idOf("Part", 4)).isNull());
    EXPECT_EQ(numbers(), std::vector<int>{});
}

// Objects over placeholders, as the first real classes will be.
class RootObject : public RepositoryObject_proxy {
public:
    explicit RootObject(const OBID& id) : ORB_proxy(id, kPresent) {}
};

class KeptVersion : public SavedGroupVersion_proxy {
public:
    explicit KeptVersion(const OBID& id) : ORB_proxy(id, kPresent) {}
};

TEST_F(RepositoryClassesTest, PlaceholdersCastAlongTheirBasesToTheTwoRoots) {
    RootObject root(idOf("RepositoryObject", 5));
    KeptVersion kept(idOf("SavedGroupVersion", 6));
    struct Case {
        const char* what;
        ORB_proxy* object;
        const std::type_info& type;
        void* expected;
    } cases[] = {
        {"root: own type", &root, typeid(RepositoryObject_proxy), static_cast<RepositoryObject_proxy*>(&root)},
        {"root: as ORB_proxy", &root, typeid(ORB_proxy), static_cast<ORB_proxy*>(&root)},
        {"root: as RTTI", &root, typeid(RTTI), static_cast<RTTI*>(&root)},
        {"root: another class", &root, typeid(Role_proxy), nullptr},
        {"own type", &kept, typeid(SavedGroupVersion_proxy), static_cast<SavedGroupVersion_proxy*>(&kept)},
        {"item keeper side", &kept, typeid(ItemKeeper_proxy), static_cast<ItemKeeper_proxy*>(&kept)},
        {"its root ItemFinder", &kept, typeid(ItemFinder_proxy), static_cast<ItemFinder_proxy*>(&kept)},
        {"controlled side to the root", &kept, typeid(RepositoryObject_proxy),
         static_cast<RepositoryObject_proxy*>(&kept)},
        {"ORB_proxy through both sides", &kept, typeid(ORB_proxy), static_cast<ORB_proxy*>(&kept)},
        {"unrelated", &kept, typeid(Role_proxy), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.object->castTo(c.type), c.expected) << c.what;
}

TEST_F(RepositoryClassesTest, TheNestedTypesHoldTheirValuesInAnInt) {
    static_assert(Controlled::ChangeRights == 0x1 && Controlled::Create == 0x2 && Controlled::Read == 0x8 &&
                  Controlled::Modify == 0x10 && Controlled::Reserve == 0x200);
    static_assert(std::is_same_v<Controlled::ActionMap, unsigned int>);
    static_assert(Item::PhaseScope == 1 && Item::PhaseRefScope == 2 && Item::SystemScope == 3 && Item::FileScope == 4);
    static_assert(GroupFilter::SubgroupFilter == 0 && GroupFilter::FileFilter == 1 && GroupFilter::ItemFilter == 2);
    static_assert(UserRoleLink::ActivateOnRequest == 1 && UserRoleLink::AlwaysActive == 3);
    static_assert(sizeof(LinkObject::LinkStatus) == sizeof(int) && sizeof(Item::DecompositionFlags) == sizeof(int) &&
                  sizeof(Item::Scope) == sizeof(int));
    // Every bit of the action set survives in a map.
    Controlled::ActionMap all = 0;
    for (int bit = 0; bit < 10; ++bit) all |= 1u << bit;
    EXPECT_EQ(all, 0x3ffu);
    EXPECT_EQ(all & Controlled::Reserve, 0x200u);
}


}  // namespace
