// The repository classes over their generated test implementations: concrete classes make
// objects, abstract ones nothing; castTo reaches the two hand-written roots along the declared
// bases; handles of bases find the derived object; row 0 answers the image of a present
// object and the empty image of one whose fetch says deleted.
#include "tests/repository/RepositoryWorld.h"

#include "orb/ORB_narrow.h"
#include "orb/ORB_object.h"
#include "repository/testimpl/ItemFinder_proxy.h"
#include "repository/testimpl/ItemKeeper_proxy.h"
#include "repository/testimpl/PropertyObject_proxy.h"
#include "repository/testimpl/RepositoryObject_proxy.h"
#include "repository/testimpl/Role_proxy.h"
#include "repository/testimpl/SavedGroupVersion_proxy.h"
#include "repository/testimpl/Version_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace repository_test_implementations_test {

namespace {

using namespace repositorytest;

class RepositoryTestImplementationsTest : public RepositoryTest {};

TEST_F(RepositoryTestImplementationsTest, ConcreteClassesMakeObjectsAbstractOnesNothing) {
    const Role role = Role::create(kLocalImp, 0);
    ASSERT_FALSE(role.isNull());
    EXPECT_EQ(role.get()->id().className, String("Role"));
    EXPECT_EQ(role.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(numbers(), std::vector<int>{});
    EXPECT_TRUE(Version::create(kLocalImp, 0).isNull());
    EXPECT_EQ(numbers(), std::vector<int>{120043});
}

TEST_F(RepositoryTestImplementationsTest, CastToFollowsTheDeclaredBasesToTheRoots) {
    const SavedGroupVersion kept(idOf("SavedGroupVersion", 1));
    const Role role(idOf("Role", 2));
    ASSERT_FALSE(kept.isNull());
    ASSERT_FALSE(role.isNull());
    SavedGroupVersion_proxy* k = kept.get();
    Role_proxy* r = role.get();
    struct Case {
        const char* what;
        ORB_proxy* object;
        const std::type_info& type;
        void* expected;
    } cases[] = {
        {"own type", r, typeid(Role_proxy), static_cast<Role_proxy*>(r)},
        {"its base", r, typeid(PropertyObject_proxy), static_cast<PropertyObject_proxy*>(r)},
        {"the repository root", r, typeid(RepositoryObject_proxy), static_cast<RepositoryObject_proxy*>(r)},
        {"the root's ORB_proxy", r, typeid(ORB_proxy), static_cast<ORB_proxy*>(r)},
        {"unrelated", r, typeid(ItemFinder_proxy), nullptr},
        {"two bases: the item keeper", k, typeid(ItemKeeper_proxy), static_cast<ItemKeeper_proxy*>(k)},
        {"the finder root", k, typeid(ItemFinder_proxy), static_cast<ItemFinder_proxy*>(k)},
        {"the repository root", k, typeid(RepositoryObject_proxy), static_cast<RepositoryObject_proxy*>(k)},
        {"ORB_proxy through both", k, typeid(ORB_proxy), static_cast<ORB_proxy*>(k)},
        {"unrelated", k, typeid(Role_proxy), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.object->castTo(c.type), c.expected) << c.what;
}

TEST_F(RepositoryTestImplementationsTest, HandlesOfBasesFindTheDerivedObject) {
    const Role role(idOf("Role", 3));
    EXPECT_EQ(PropertyObject(idOf("Role", 3)).get(), static_cast<PropertyObject_proxy*>(role.get()));
    EXPECT_EQ(RepositoryObject::narrow(ORB_object(idOf("Role", 3))).get(),
              static_cast<RepositoryObject_proxy*>(role.get()));
    EXPECT_TRUE(ORB_narrow<ItemKeeper>(ORB_object(idOf("Role", 3))).isNull());
    EXPECT_EQ(numbers(), std::vector<int>{});
}

TEST_F(RepositoryTestImplementationsTest, RowZeroAnswersTheImageOrNothingForADeletedObject) {
    const Role role(idOf("Role", 4));
    EXPECT_EQ(imageClasses(role.get()), (std::vector<std::string>{"RepositoryObject", "PropertyObject", "Role"}));
    // The reply's record: the image as counted bytes (92), its three records with the
    // neutral values (empty full name, nil corporate, empty role name).
    const Reply present = call("Role", 0, idOf("Role", 4));
    EXPECT_EQ(present.body, "80000060" "0000005c"
                            "80000030" "00000010" "5265706f7369746f72794f626a656374" "00000000"
                            "000000000000000000000000000000000000000000000000"
                            "80000014" "0000000e" "50726f70657274794f626a6563740000"
                            "8000000c" "00000004" "526f6c65" "00000000");
    EXPECT_EQ(role.get()->fetches, 1);
    const Role gone(idOf("Role", 5));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    EXPECT_EQ(call("Role", 0, idOf("Role", 5)).body, "80000004" "00000000");
}

}  // namespace

}  // namespace repository_test_implementations_test
