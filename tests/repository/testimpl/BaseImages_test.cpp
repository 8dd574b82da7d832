// The packed images of the base, access-control and property classes over their test
// implementations: every class's records field by field against
// tests/repository/golden/base.images, the controlled-object chain once in a security level
// (and not at all when the image already holds it), the controlled-object part of a list
// written whatever the image holds, members as bare identifiers, and the record lists that open
// the images of the derived classes.
#include "tests/repository/RepositoryWorld.h"

#include "orb/PackedObject.h"
#include "repository/testimpl/ControlledClass_proxy.h"
#include "repository/testimpl/ControlledList_proxy.h"
#include "repository/testimpl/ControlledObject_proxy.h"
#include "repository/testimpl/PropertyItemRef_proxy.h"
#include "repository/testimpl/PropertyObject_proxy.h"
#include "repository/testimpl/PropertyReferenceList_proxy.h"
#include "repository/testimpl/PropertyReferenceStore_proxy.h"
#include "repository/testimpl/PropertyReference_proxy.h"
#include "repository/testimpl/PropertyValue_proxy.h"
#include "repository/testimpl/RepositoryObject_proxy.h"
#include "repository/testimpl/RoleRight_proxy.h"
#include "repository/testimpl/Role_proxy.h"
#include "repository/testimpl/SecurityLevel_proxy.h"
#include "repository/testimpl/UserRoleLink_proxy.h"
#include "repository/testimpl/User_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace base_images_test {

namespace {

using namespace repositorytest;

const char kGolden[] = "tests/repository/golden/base.images";

// Holds one security level for the length of a test. Several images refer to it as a parent, a
// link's level or a class's level, and one test packs it directly, so its identifier,
// SecurityLevel 8, is part of the expected bytes.
class BaseImagesTest : public RepositoryTest {
protected:
    void SetUp() override {
        // The base set-up runs before the level is made and the base tear-down after it is
        // dropped, so the level exists only between the two.
        RepositoryTest::SetUp();
        // The level the images below name: SecurityLevel 8 (abstract, so made here).
        level = SecurityLevel(new SecurityLevel_proxy(idOf("SecurityLevel", 8)));
    }
    void TearDown() override {
        // Assigning an empty handle drops the fixture's hold on the level now. The member's own
        // destructor would be too late, because googletest destroys the fixture only after
        // TearDown has returned.
        level = SecurityLevel();
        RepositoryTest::TearDown();
    }

    // Binds the golden file's path, so a test gives just the name of the entry it compares with.
    static std::string golden(const char* name) { return goldenHex(kGolden, name); }

    SecurityLevel level;
};

TEST_F(BaseImagesTest, TheRootPartCarriesTheFullNameAndTheCorporate) {
    // The handle is given its test implementation directly, unlike the roles, users and links
    // below, which are built from an identifier alone and then filled through get().
    const RepositoryObject object(new RepositoryObject_proxy(idOf("RepositoryObject", 1)));
    object.get()->fullNameValue = "Object 1";
    object.get()->corporateValue = Corporate(idOf("Corporate", 2));
    EXPECT_EQ(imageHex(object.get()), golden("repositoryobject"));
}

// Each object is filled through its handle and its whole image is compared as hex. The comparisons
// are EXPECTs, so a mismatch in the role's image still lets the right, the user and the link be
// checked.
TEST_F(BaseImagesTest, RolesRightsUsersAndLinksFieldByField) {
    const Role role(idOf("Role", 1));
    role.get()->fullNameValue = "r";
    role.get()->roleNameValue = "SuperUser";
    EXPECT_EQ(imageHex(role.get()), golden("role"));

    // Both maps travel as all 32 bits.
    const RoleRight right(idOf("RoleRight", 3));
    RoleRight_proxy* r = right.get();
    r->fullNameValue = "rr";
    r->typeValue = 1;
    // The value sets the highest and the lowest of the 32 bits, so a map cut short at either end
    // would change the image. The prohibited map is 0 beside it, which also shows if the two maps
    // are exchanged.
    r->allowedValue = 0x80000001u;
    r->prohibitedValue = 0;
    r->objectValue = Controlled(idOf("ControlledClass", 5));
    r->roleValue = Role(idOf("Role", 6));
    // The right refers to its object through the base handle Controlled, made from a
    // ControlledClass identifier. If that handle came out nil the image would differ without
    // saying why, so the test stops here first.
    ASSERT_FALSE(r->objectValue.isNull());
    EXPECT_EQ(imageHex(r), golden("roleright"));

    const User user(idOf("User", 15));
    user.get()->fullNameValue = "u";
    user.get()->userNameValue = "ann";
    user.get()->personalRoleValue = Role(idOf("Role", 10));
    EXPECT_EQ(imageHex(user.get()), golden("user"));

    const UserRoleLink link(idOf("UserRoleLink", 16));
    UserRoleLink_proxy* l = link.get();
    l->fullNameValue = "l";
    l->useValue = UserRoleLink::AlwaysActive;
    // The user, the role and the level have the numbers 11, 12 and 8, so a reference packed in
    // another's place changes the bytes.
    l->userValue = User(idOf("User", 11));
    l->roleValue = Role(idOf("Role", 12));
    l->levelValue = level;
    EXPECT_EQ(imageHex(l), golden("userrolelink"));
}

// Two levels are packed, one whose superLevelValue is never assigned and one whose parent is the
// fixture's level.
TEST_F(BaseImagesTest, ASecurityLevelCarriesItsParentOrTheNilIdentifier) {
    const SecurityLevel top(new SecurityLevel_proxy(idOf("SecurityLevel", 7)));
    top.get()->fullNameValue = "top";
    // 0x3ff sets the ten lowest bits of the action map.
    top.get()->supportedActionsValue = 0x3ff;
    top.get()->hasAclValue = 1;
    EXPECT_EQ(imageHex(top.get()), golden("securitylevel-top"));
    // The class names are checked besides the bytes: the base records come first and the level's
    // own record last. A wrong order then fails with readable names and not just with differing
    // hex.
    EXPECT_EQ(imageClasses(top.get()), (std::vector<std::string>{"RepositoryObject", "PropertyObject", "Controlled",
                                                                 "ControlledObject", "SecurityLevel"}));

    const SecurityLevel below(new SecurityLevel_proxy(idOf("SecurityLevel", 9)));
    below.get()->fullNameValue = "below";
    below.get()->supportedActionsValue = 0x3ff;
    // This is the parent reference the top level lacks. hasAclValue is left as constructed here,
    // while the top level sets it to 1.
    below.get()->superLevelValue = level;
    EXPECT_EQ(imageHex(below.get()), golden("securitylevel-below"));
}

// Packs a level into an image that already counts its controlled-object part as present. Of the
// five records a level has in an image of its own, just the last may remain.
TEST_F(BaseImagesTest, TheSharedControlledPartOfALevelIsPackedOncePerImage) {
    SecurityLevel_proxy* l = level.get();
    PackedObject image(PackedObject::kEncode);
    // Another base of the object (as in a corporate or a project) has packed the part already.
    ASSERT_TRUE(ORB_firstInImage(image, static_cast<ControlledObject_proxy*>(l)));
    l->packObject(image);
    ASSERT_TRUE(image.good());
    // Nothing has been read from the image, so its unread bytes are the whole of what packObject
    // wrote.
    const std::vector<char> bytes(image.unreadData(), image.unreadData() + image.unreadCount());
    const auto records = recordsOf(bytes);
    // Stops the test before records[0] is used if no record was written, and also fails if a base
    // record was repeated.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(classNameOf(records[0]), "SecurityLevel");
}

// Makes the same preparation as the test of the level above but expects the opposite: the list
// writes all five records, although its controlled-object part was recorded beforehand.
TEST_F(BaseImagesTest, AListWritesItsControlledPartWhateverTheImageHolds) {
    const ControlledList list(new ControlledList_proxy(idOf("ControlledList", 19)));
    PackedObject image(PackedObject::kEncode);
    ASSERT_TRUE(ORB_firstInImage(image, static_cast<ControlledObject_proxy*>(list.get())));
    list.get()->packObject(image);
    ASSERT_TRUE(image.good());
    const std::vector<char> bytes(image.unreadData(), image.unreadData() + image.unreadCount());
    std::vector<std::string> names;
    // Collects the names in the order of the records, so the comparison covers both which parts
    // were written and their sequence.
    for (const auto& record : recordsOf(bytes)) names.push_back(classNameOf(record));
    EXPECT_EQ(names, (std::vector<std::string>{"RepositoryObject", "PropertyObject", "Controlled", "ControlledObject",
                                               "ControlledList"}));
}

TEST_F(BaseImagesTest, ControlledPartsFieldByField) {
    const ControlledObject object(new ControlledObject_proxy(idOf("ControlledObject", 17)));
    object.get()->fullNameValue = "c";
    EXPECT_EQ(imageHex(object.get()), golden("controlledobject"));

    const ControlledClass record(idOf("ControlledClass", 18));
    ControlledClass_proxy* c = record.get();
    c->fullNameValue = "cc";
    // 0x1e sets bits 1 to 4 and leaves bit 0 clear, unlike the 0x3ff of the security levels.
    c->supportedActionsValue = 0x1e;
    c->securityLevelValue = level;
    c->classIdValue = "Project";
    c->classNameValue = "project";
    EXPECT_EQ(imageHex(c), golden("controlledclass"));

    // A list without members: the count 0 closes its record.
    const ControlledList list(new ControlledList_proxy(idOf("ControlledList", 19)));
    list.get()->fullNameValue = "list";
    list.get()->hasNewChildAclValue = 1;
    list.get()->ownerValue = ControlledObject(idOf("SystemVersion", 21));
    // The owner is a system version held through a ControlledObject handle. The check separates a
    // handle that came out nil from an error in the packing.
    ASSERT_FALSE(list.get()->ownerValue.isNull());
    EXPECT_EQ(imageHex(list.get()), golden("controlledlist"));
}

// Covers five property classes in turn. References to other objects are set from identifiers
// alone, with numbers that mostly differ, so that a field written in the wrong place shows in the
// hex.
TEST_F(BaseImagesTest, PropertyClassesFieldByField) {
    const PropertyObject object(new PropertyObject_proxy(idOf("PropertyObject", 25)));
    object.get()->fullNameValue = "p";
    EXPECT_EQ(imageHex(object.get()), golden("propertyobject"));

    const PropertyValue value(idOf("PropertyValue", 26));
    value.get()->fullNameValue = "v";
    value.get()->propertyNameValue = "colour";
    value.get()->valueValue = "red";
    // The property's object is a role seen through the base handle PropertyObject; the identifier
    // still names the class Role.
    value.get()->objectValue = PropertyObject(idOf("Role", 6));
    EXPECT_EQ(imageHex(value.get()), golden("propertyvalue"));

    // The numbers as stored (a begin of -1 stays -1); the qualifying item is not packed.
    const PropertyItemRef ref(idOf("PropertyItemRef", 27));
    PropertyItemRef_proxy* i = ref.get();
    i->fullNameValue = "ir";
    i->nameBeginValue = -1;
    i->nameLengthValue = 4;
    i->itemNameValue = "Pump";
    i->scopeValue = Item::SystemScope;
    i->itemTypeValue = "class";
    i->objectValue = PropertyObject(idOf("Role", 6));
    i->propertyValue = PropertyValue(idOf("PropertyValue", 13));
    i->itemValue = Item(idOf("Item", 14));
    // Item 31 is the prepared answer of the qualifying item and differs from the packed item 14.
    // If it found its way into the image, the comparison would fail.
    i->answer1 = Item(idOf("Item", 31));
    EXPECT_EQ(imageHex(i), golden("propertyitemref"));

    const PropertyReference reference(new PropertyReference_proxy(idOf("PropertyReference", 28)));
    PropertyReference_proxy* p = reference.get();
    p->fullNameValue = "pr";
    p->nameValue = "refs";
    p->typeValue = "diagram";
    p->projectValue = Project(idOf("Project", 23));
    p->systemValue = System(idOf("System", 22));
    p->systemVersionValue = SystemVersion(idOf("SystemVersion", 21));
    EXPECT_EQ(imageHex(p), golden("propertyreference"));

    const PropertyReferenceStore store(idOf("PropertyReferenceStore", 30));
    PropertyReferenceStore_proxy* s = store.get();
    s->fullNameValue = "st";
    // The reference is declared by its base class but given the identifier of an
    // ItemPropertyReference, a derived class.
    s->propertyReferenceValue = ItemPropertyReference(idOf("ItemPropertyReference", 24));
    s->systemVersionValue = SystemVersion(idOf("SystemVersion", 21));
    s->systemValue = System(idOf("System", 22));
    s->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageHex(s), golden("propertyreferencestore"));
}

// The list has no references, so a count of 0 stands where the identifiers would be, and the
// system version must follow it directly.
TEST_F(BaseImagesTest, AnEmptyReferenceListCarriesTheCountThenTheSystemVersion) {
    const PropertyReferenceList list(idOf("PropertyReferenceList", 29));
    PropertyReferenceList_proxy* l = list.get();
    l->fullNameValue = "prl";
    l->ownerValue = ControlledObject(idOf("SystemVersion", 21));
    l->systemVersionValue = SystemVersion(idOf("SystemVersion", 21));
    l->systemValue = System(idOf("System", 22));
    l->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageHex(l), golden("propertyreferencelist"));
    // The derived list adds one record after the five of a ControlledList.
    EXPECT_EQ(imageClasses(l), (std::vector<std::string>{"RepositoryObject", "PropertyObject", "Controlled",
                                                         "ControlledObject", "ControlledList",
                                                         "PropertyReferenceList"}));
}

// Packs one list with two members and one reference list with a single entry, the filled
// counterparts of the empty lists above.
TEST_F(BaseImagesTest, MembersTravelAsBareIdentifiersInsideTheImage) {
    const ControlledList list(new ControlledList_proxy(idOf("ControlledList", 32)));
    list.get()->fullNameValue = "list2";
    *list.get()->membersValue.at(0, 1) = ControlledObject(idOf("SystemVersion", 21));
    *list.get()->membersValue.at(1, 1) = ControlledObject(idOf("Project", 23));
    // The second member is a project held as a ControlledObject. A nil handle here would pack a
    // different identifier, so the test stops before comparing.
    ASSERT_FALSE(list.get()->membersValue[1].isNull());
    EXPECT_EQ(imageHex(list.get()), golden("controlledlist-members"));

    const PropertyReferenceList references(idOf("PropertyReferenceList", 33));
    PropertyReferenceList_proxy* l = references.get();
    l->fullNameValue = "prl1";
    l->ownerValue = ControlledObject(idOf("SystemVersion", 21));
    *l->propertyReferencesValue.at(0, 1) = PropertyReference(idOf("ItemPropertyReference", 24));
    l->systemVersionValue = SystemVersion(idOf("SystemVersion", 21));
    l->systemValue = System(idOf("System", 22));
    l->projectValue = Project(idOf("Project", 23));
    EXPECT_EQ(imageHex(l), golden("propertyreferencelist-one"));
}

// Looks up each of the eighteen entries the tests above compare with. An empty result counts as a
// missing entry and is reported by name; an entry added to a test belongs in this list too.
TEST_F(BaseImagesTest, TheGoldenFileHoldsEveryImageTested) {
    for (const char* name : {"repositoryobject", "role", "roleright", "securitylevel-top", "securitylevel-below",
                             "user", "userrolelink", "controlledobject", "controlledclass", "controlledlist",
                             "propertyobject", "propertyvalue", "propertyitemref", "propertyreference",
                             "propertyreferencelist", "propertyreferencestore", "controlledlist-members",
                             "propertyreferencelist-one"}) {
        EXPECT_FALSE(golden(name).empty()) << name;
    }
}

}  // namespace

}  // namespace base_images_test
