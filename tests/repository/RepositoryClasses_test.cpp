// The declared repository classes as the program builds them: every class registered under
// its name with row 0 first, the rows that wait for types still to come, the placeholders that
// make nothing for an identifier, narrowing of an unrelated object, the placeholders' castTo
// chains and the nested types with their values.
#include "RepositoryWorld.h"
#include "tests/repository/NeutralKeeper.h"

#include "orb/ORB_narrow.h"
#include "orb/ORB_object.h"
#include "repository/Controlled.h"
#include "repository/GroupFilter.h"
#include "repository/Item.h"
#include "repository/files/ItemFinder_proxy.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/LinkObject.h"
#include "repository/PhaseVersion.h"
#include "repository/Project.h"
#include "repository/SecurityLevel.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/ItemSelector_proxy.h"
#include "repository/UserRoleLink.h"
#include "repository/Version.h"
#include "tests/support/DynamicType.h"

#include <type_traits>

// The file's names apart from those of the other files compiled in one unit with it.
namespace repository_classes_test {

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

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own. What
// they use without declaring it here, such as admin(), numbers(), errors(), idOf() and freshOrb(),
// comes from the shared test world.
class RepositoryClassesTest : public RepositoryTest {};

TEST_F(RepositoryClassesTest, EveryDeclaredClassRegistersUnderItsNameWithRowZero) {
    // Pins the length of the hand-kept list, whose three groups hold 32, 42 and 31 names. The loop
    // can only check what is listed, so a name dropped by accident would otherwise go unnoticed. A
    // class added to the list needs this number raised with it.
    EXPECT_EQ(std::size(kClasses), 105u);
    for (const char* name : kClasses) {
        const BindingDef* binding = admin()->bindingFor(name);
        // Must be fatal, since the following lines read through the pointer. It also ends the
        // whole test, so names after the first unregistered one are not checked in that run.
        ASSERT_NE(binding, nullptr) << name;
        // The descriptor holds two names, and for these classes both must have the same text as
        // the key they were looked up by. The comparison is of characters, not of pointers.
        EXPECT_STREQ(binding->descriptor->name, name);
        EXPECT_STREQ(binding->descriptor->className, name);
        // The rows beyond row 0 come with each class's bindings (tables.txt, golden-tested).
        ASSERT_GE(binding->descriptor->methodCount, 1u) << name;
        // Reads the array directly instead of going through method(), so it relies on the
        // assertion above that there is at least one row.
        EXPECT_STREQ(binding->descriptor->methods[0].signature, "_packObject()") << name;
        // One dispatch function serves row 0 of every listed class, so its address is compared and
        // not merely checked for null.
        EXPECT_EQ(binding->descriptor->methods[0].function, &ORB_dispatchPackObject) << name;
        // A factory is required even of classes that make no object: "Version" passes here, yet a
        // handle made for a new "Version" identifier is null in the abstract class test below.
        EXPECT_NE(binding->factory, nullptr) << name;
    }
    EXPECT_EQ(numbers(), std::vector<int>{});
}

// Checks single rows by index and by the start of their text, so a change in a parameter list does
// not break the test but a moved or renamed row does.
TEST_F(RepositoryClassesTest, RowsCarryingTheCoresRecordsAndAnswersDispatch) {
    // "saveProperties" carries the core's property records, "access" the answer of a right:
    // both types are the core's, so their rows dispatch like the others.
    struct Case {
        const char* className;
        methId_t method;
        const char* opening;
        // Whether the row is expected to have a dispatch function. Every case now says true; false
        // would state that a row is registered with a null function.
        bool dispatched;
    } cases[] = {
        {"PropertyObject", 2, "loadProperties(", true},
        {"PropertyObject", 3, "saveProperties(", true},
        {"PropertyObject", 4, "findProperty(", true},
        {"RoleRight", 1, "access(", true},
        {"RoleRight", 2, "allows(", true},
    };
    for (const Case& c : cases) {
        const BindingDef* binding = admin()->bindingFor(c.className);
        ASSERT_NE(binding, nullptr) << c.className;
        const ORB_MethodEntry* row = binding->descriptor->method(c.method);
        ASSERT_NE(row, nullptr) << c.className << " " << c.method;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test. The parenthesis in each opening keeps a longer method name with the
        // same beginning from matching.
        EXPECT_EQ(std::string(row->signature).rfind(c.opening, 0), 0u) << row->signature;
        EXPECT_EQ(row->function != nullptr, c.dispatched) << row->signature;
    }
}

// Each case gives the total number of rows, then a zero-based index and the full text expected
// there. "SystemVersion" appears twice, with rows 40 and 70 of 71, the latter being its last row.
// Both are overloads of copy, so only the full parameter list tells them apart.
TEST_F(RepositoryClassesTest, TheVersionItemAndSystemVersionClassesDispatchEveryRowUnderItsText) {
    const RowsCase cases[] = {
        {"Versionable", 2, 1, "versions()"},
        {"Version", 13, 9, "createMergeLink(Version const & from, String const & comments)"},
        {"ItemFinder", 9, 5, "enclosingScope(ConfigVersion const & context)"},
        {"ItemKeeper", 16, 5, "findDeclareItem(String const & name, ItemType const & type, Item::Scope initalScope)"},
        {"ItemKeeper", 16, 12, "export(Item const & item, int restricted)"},
        {"ItemProperties", 13, 2, "properties()"},
        {"ItemSelector", 2, 1, "process(FileVersion const & version, ConfigVersion const & context)"},
        {"ItemPropertyReference", 4, 2,
         "status(ItemPropertyReference::ItemPropRefStatus newStatus, ConfigVersion const & ctx)"},
        {"SystemVersion", 71, 40, "copy(CustomFileVersion const & version)"},
        {"SystemVersion", 71, 70,
         "copy(ORB_Sequence<FileVersion> const & fileVers, ORB_Sequence<String> const & confSpecs, "
         "SystemVersion::Conflict atConflict, ORB_Sequence<FileVersion> & copied, ConfigVersion const & configVersion)"},
        {"VersionList", 2, 1, "versions()"},
        {"SystemList", 3, 2, "find(Item const & item, SystemType const & type)"},
        {"SystemVersionList", 2, 1, "find(Config const & config, VersionNumber const & nr)"},
    };
    // A fatal assertion inside the helper returns from the helper only, so the remaining classes
    // are still checked after one fails.
    for (const RowsCase& c : cases) expectEveryRowDispatched(c);
}

// Tries three ways to an object of a class that cannot have one: two handles made from identifiers
// and a create call. Each must give a null handle and raise error 120043.
TEST_F(RepositoryClassesTest, AnAbstractClassMakesNothingForANewIdentifier) {
    struct Case {
        const char* what;
        // Kept as a callable so that the handle is made inside the loop, after the errors are
        // cleared, and not while the table is being built.
        std::function<bool()> isNull;
    } cases[] = {
        {"abstract Version", [] { return Version(idOf("Version", 2)).isNull(); }},
        {"the root RepositoryObject", [] { return RepositoryObject(idOf("RepositoryObject", 3)).isNull(); }},
        {"Version::create", [] { return Version::create(kLocalImp, 0).isNull(); }},
    };
    for (const Case& c : cases) {
        errors().clear();
        EXPECT_TRUE(c.isNull()) << c.what;
        // Comparing the whole list demands exactly one error: a second report of the same number
        // would fail as well as none.
        EXPECT_EQ(numbers(), std::vector<int>{120043}) << c.what;
    }
    // The failed attempt must leave no proxy to be found under the identifier, or a later look-up
    // would meet an object that was never made.
    EXPECT_EQ(ORB_admin::findProxy(idOf("Version", 2)), nullptr);
}

TEST_F(RepositoryClassesTest, TheProjectFactoryMakesAProjectNotYetFetched) {
    errors().clear();
    const Project project(idOf("Project", 1));
    ASSERT_FALSE(project.isNull());
    // The handle's static type says nothing about what the factory built, so the type of the
    // object itself is compared.
    EXPECT_EQ(testsupport::dynamicType(*project.get()), typeid(Project_proxy));
    // Making a handle from an identifier only creates the proxy; its state must still say that
    // nothing has been fetched.
    EXPECT_EQ(project.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(RepositoryClassesTest, TheAccessClassesFactoriesMakeTheirProxiesNotYetFetched) {
    errors().clear();
    const Role role(idOf("Role", 1));
    const User user(idOf("User", 2));
    const UserRoleLink link(idOf("UserRoleLink", 3));
    ASSERT_FALSE(role.isNull());
    ASSERT_FALSE(user.isNull());
    ASSERT_FALSE(link.isNull());
    EXPECT_EQ(testsupport::dynamicType(*role.get()), typeid(Role_proxy));
    EXPECT_EQ(testsupport::dynamicType(*user.get()), typeid(User_proxy));
    EXPECT_EQ(testsupport::dynamicType(*link.get()), typeid(UserRoleLink_proxy));
    // The three proxies have different types, and a braced list in a range-for needs a single
    // element type, hence the casts to the shared base.
    for (ORB_proxy* proxy : {static_cast<ORB_proxy*>(role.get()), static_cast<ORB_proxy*>(user.get()),
                             static_cast<ORB_proxy*>(link.get())}) {
        EXPECT_EQ(proxy->stateWord(), ORB_proxy::kNotFetched);
    }
    // The counterpart to the three classes above: a security level is abstract here, so its
    // identifier gives a null handle. The error list was cleared at the start, so finding just
    // this one number afterwards also shows that the role, user and link raised nothing.
    EXPECT_TRUE(SecurityLevel(idOf("SecurityLevel", 4)).isNull());
    EXPECT_EQ(numbers(), std::vector<int>{120043});
}

TEST_F(RepositoryClassesTest, NarrowingAnUnrelatedObjectGivesNull) {
    // "Part" is not among the repository classes, so the ORB is set up afresh with the test
    // registrations, which let its identifier yield a real object to narrow.
    freshOrb(orbtest::kTestRegistrations, std::size(orbtest::kTestRegistrations));
    const ORB_object part(idOf("Part", 4));
    ASSERT_FALSE(part.isNull());
    EXPECT_TRUE(ORB_narrow<Role>(part).isNull());
    EXPECT_TRUE(RepositoryObject::narrow(part).isNull());
    // Narrowing a null handle gives a null handle again.
    EXPECT_TRUE(Role::narrow(ORB_object()).isNull());
    // An identifier of that class read as a repository handle finds no repository object.
    EXPECT_TRUE(Role(idOf("Part", 4)).isNull());
    // A mismatch of types is an ordinary answer and raises nothing, unlike the 120043 of an
    // abstract class.
    EXPECT_EQ(numbers(), std::vector<int>{});
}

// Objects over the repository root and placeholders, as the first real classes will be: the
// root's operations and image getters answer neutral values, and they have no table.
template <class Base>
class WithRootOperations : public Base {
public:
    // These answers only serve to let an object be built; the test below calls nothing but castTo
    // on it.
    String tableName() override { return String(); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject&) override {}
    int lockForWrite(const String&) override { return 0; }
    int lockForRead(const String&) override { return 0; }
    int unlock() override { return 0; }
    int edit() override { return 0; }
    int quit() override { return 0; }
    String fullName() override { return String(); }
    Corporate corporate() override { return Corporate(); }
};

class RootObject : public WithRootOperations<RepositoryObject_proxy> {
public:
    // ORB_proxy is a virtual base, so the most derived class has to initialise it, although it is
    // not a direct base. The same holds for the two classes below, where whatever
    // GroupItemSelector_proxy or NeutralKeeper passes to ORB_proxy is ignored. kPresent marks the
    // object as already there, with nothing to fetch.
    explicit RootObject(const OBID& id) : ORB_proxy(id, kPresent) {}
};

// Two bases: the repository root and the item selector (over ORB_proxy), as the group item
// selector has them.
class Selector : public GroupItemSelector_proxy {
public:
    explicit Selector(const OBID& id) : ORB_proxy(id, kPresent), GroupItemSelector_proxy(id) {}
};

// The item finder root under the item keeper.
class Keeper : public NeutralKeeper {
public:
    explicit Keeper(const OBID& id) : ORB_proxy(id, kPresent), NeutralKeeper(id) {}
    String tableName() override { return String("keeper7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void writeRow(DatabaseObject&) override {}
    void readRow(const DatabaseObject&) override {}
    void describeRow(DatabaseObject&) override {}
};

// castTo returns a void pointer, so it must point at exactly the base part asked for: a caller
// converting it back gets no further adjustment. The table covers each base and, for each object,
// an unrelated type that must give null.
TEST_F(RepositoryClassesTest, PlaceholdersCastAlongTheirBasesToTheTwoRoots) {
    RootObject root(idOf("RepositoryObject", 5));
    Selector selector(idOf("GroupItemSelector", 6));
    Keeper keeper(idOf("ItemKeeper", 7));
    struct Case {
        const char* what;
        ORB_proxy* object;
        const std::type_info& type;
        // Each expected value is cast to the base first and only then becomes a void pointer,
        // which keeps the address of that part. With several bases it can differ from the address
        // of the whole object.
        void* expected;
    } cases[] = {
        {"root: own type", &root, typeid(RepositoryObject_proxy), static_cast<RepositoryObject_proxy*>(&root)},
        {"root: its persistent part", &root, typeid(Persistent_proxy), static_cast<Persistent_proxy*>(&root)},
        {"root: as ORB_proxy", &root, typeid(ORB_proxy), static_cast<ORB_proxy*>(&root)},
        {"root: as RTTI", &root, typeid(RTTI), static_cast<RTTI*>(&root)},
        {"root: another class", &root, typeid(Role_proxy), nullptr},
        {"own type", &selector, typeid(GroupItemSelector_proxy), static_cast<GroupItemSelector_proxy*>(&selector)},
        {"item selector side", &selector, typeid(ItemSelector_proxy), static_cast<ItemSelector_proxy*>(&selector)},
        {"repository side to the root", &selector, typeid(RepositoryObject_proxy),
         static_cast<RepositoryObject_proxy*>(&selector)},
        {"repository side to the persistent part", &selector, typeid(Persistent_proxy),
         static_cast<Persistent_proxy*>(&selector)},
        {"ORB_proxy through both sides", &selector, typeid(ORB_proxy), static_cast<ORB_proxy*>(&selector)},
        {"unrelated", &selector, typeid(Role_proxy), nullptr},
        {"keeper: own type", &keeper, typeid(ItemKeeper_proxy), static_cast<ItemKeeper_proxy*>(&keeper)},
        {"keeper: its root ItemFinder", &keeper, typeid(ItemFinder_proxy), static_cast<ItemFinder_proxy*>(&keeper)},
        {"keeper: its persistent part", &keeper, typeid(Persistent_proxy), static_cast<Persistent_proxy*>(&keeper)},
        {"keeper: as ORB_proxy", &keeper, typeid(ORB_proxy), static_cast<ORB_proxy*>(&keeper)},
        {"keeper: unrelated", &keeper, typeid(RepositoryObject_proxy), nullptr},
    };
    // All calls go through ORB_proxy, so the override of the actual object has to find its own
    // parts. The selector reaches ORB_proxy by two paths, but as a shared virtual base it has one
    // address. The keeper gives null for RepositoryObject_proxy because its root is
    // ItemFinder_proxy.
    for (const Case& c : cases) EXPECT_EQ(c.object->castTo(c.type), c.expected) << c.what;
}

// The static assertions are settled when the file is compiled; only the loop over the bits runs as
// a test.
TEST_F(RepositoryClassesTest, TheNestedTypesHoldTheirValuesInAnInt) {
    static_assert(Controlled::ChangeRights == 0x1 && Controlled::Create == 0x2 && Controlled::Read == 0x8 &&
                  Controlled::Modify == 0x10 && Controlled::Reserve == 0x200);
    static_assert(std::is_same_v<Controlled::ActionMap, unsigned int>);
    // These numbers leave the process: the value marshaller test sends SystemScope as the four
    // bytes 00000003, so renumbering would change what the other side reads.
    static_assert(Item::PhaseScope == 1 && Item::PhaseRefScope == 2 && Item::SystemScope == 3 && Item::FileScope == 4);
    static_assert(GroupFilter::SubgroupFilter == 0 && GroupFilter::FileFilter == 1 && GroupFilter::ItemFilter == 2);
    static_assert(UserRoleLink::ActivateOnRequest == 1 && UserRoleLink::AlwaysActive == 3);
    static_assert(sizeof(LinkObject::LinkStatus) == sizeof(int) && sizeof(Item::DecompositionFlags) == sizeof(int) &&
                  sizeof(Item::Scope) == sizeof(int));
    // Every bit of the action set survives in a map.
    Controlled::ActionMap all = 0;
    // Sets bits 0 to 9 in turn, giving 0x1, 0x3, 0x7 and finally 0x3ff, which is 1023. Reserve,
    // 0x200, is bit 9 and is added only in the last round; stopping one short would give 0x1ff and
    // lose it.
    for (int bit = 0; bit < 10; ++bit) all |= 1u << bit;
    EXPECT_EQ(all, 0x3ffu);
    EXPECT_EQ(all & Controlled::Reserve, 0x200u);
}


}  // namespace

}  // namespace repository_classes_test
