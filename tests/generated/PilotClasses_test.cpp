// The generated class slots of the pilot hierarchy: castTo over one, two and three bases,
// the factories (abstract, factory state), create and narrow, the typed look-up that refuses a
// mismatched registration, and the registration tables of the program and of the test part.
#include "PilotWorld.h"

#include "pilot/Probe.h"
#include "tests/generated/pilot/ProbeProxy.h"

#include <utility>

// The file's names apart from those of the other files compiled in one unit with it.
namespace pilot_classes_test {

namespace {

using namespace pilottest;

// Builds handles from fixed identifiers or with create, then checks the objects behind them by
// address, state word and reference count, and the failures by their numbers in the error list. A
// handle made from an identifier shares the object that already exists for it, so an expected
// count is the number of handles still alive at that point. The error list is shared and grows, so
// a test that provokes several failures clears it between them. The last tests work on the
// registry itself, which has to be filled before a class can be looked up.
class PilotClassesTest : public PilotTest {};

TEST_F(PilotClassesTest, CastToAsksEveryBaseAndMergesTheirAnswers) {
    const Diamond diamond(idOf("Diamond", 1));
    const Triple triple(idOf("Triple", 2));
    const Leaf leaf(idOf("Leaf", 3));
    ASSERT_FALSE(diamond.isNull());
    ASSERT_FALSE(triple.isNull());
    ASSERT_FALSE(leaf.isNull());
    Diamond_proxy* d = diamond.get();
    Triple_proxy* t = triple.get();
    // The expected address is a void pointer taken after static_cast has moved the pointer to the
    // base part. A castTo that found the right type but returned the unadjusted object address
    // would therefore fail for a base that lies at an offset.
    struct Case {
        const char* what;
        ORB_proxy* object;
        const std::type_info& type;
        void* expected;
    } cases[] = {
        {"own type", d, typeid(Diamond_proxy), static_cast<Diamond_proxy*>(d)},
        {"first base", d, typeid(Left_proxy), static_cast<Left_proxy*>(d)},
        {"second base", d, typeid(Right_proxy), static_cast<Right_proxy*>(d)},
        {"shared virtual base through both", d, typeid(Base_proxy), static_cast<Base_proxy*>(d)},
        {"ORB_proxy through both", d, typeid(ORB_proxy), static_cast<ORB_proxy*>(d)},
        {"unrelated", d, typeid(Leaf_proxy), nullptr},
        {"three bases: the first", t, typeid(Twig_proxy), static_cast<Twig_proxy*>(t)},
        {"three bases: the stand-in stub", t, typeid(RemoteFile_proxy), static_cast<RemoteFile_proxy*>(t)},
        {"two Leaf parts: ambiguous", t, typeid(Leaf_proxy), nullptr},
        {"ORB_proxy through all three", t, typeid(ORB_proxy), static_cast<ORB_proxy*>(t)},
        {"ORB_proxy alone", leaf.get(), typeid(ORB_proxy), static_cast<ORB_proxy*>(leaf.get())},
        {"ORB_proxy alone: another type", leaf.get(), typeid(Base_proxy), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.object->castTo(c.type), c.expected) << c.what;
}

// The registry is keyed by the ORB class name, not by the C++ name: the new identifier says
// "Shoot", and a look-up of "Sprout" finds no binding.
TEST_F(PilotClassesTest, NewObjectsOfAClassBearItsOrbClassName) {
    const Sprout sprout = Sprout::create(kLocalImp, 0);
    ASSERT_FALSE(sprout.isNull());
    EXPECT_EQ(sprout.get()->id().className, String("Shoot"));
    EXPECT_EQ(admin()->bindingFor("Sprout"), nullptr);
}

TEST_F(PilotClassesTest, AnAbstractClassIsCreatedAsNothingWith120043) {
    const Base base = Base::create(kLocalImp, 0);
    EXPECT_TRUE(base.isNull());
    EXPECT_EQ(numbers(), std::vector<int>{120043});
    // Without this the second expectation would see 120043 twice, since numbers() returns the
    // whole list.
    errors().clear();
    // An identifier of the abstract class gives no object either.
    EXPECT_TRUE(Left(idOf("Left", 4)).isNull());
    EXPECT_EQ(numbers(), std::vector<int>{120043});
}

TEST_F(PilotClassesTest, CreateMakesAnObjectOfTheClassInTheConstructorsOrTheFactorysState) {
    const Diamond diamond = Diamond::create(kLocalImp, 5);
    ASSERT_FALSE(diamond.isNull());
    EXPECT_EQ(diamond.get()->id().className, String("Diamond"));
    // The second argument of create arrives in the identifier's extra field, here 5.
    EXPECT_EQ(diamond.get()->id().extra, 5u);
    EXPECT_EQ(diamond.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(diamond.get()->referenceCount(), 1);
    // Triple's constructor says present; its description has the factory store state 1.
    const Triple triple = Triple::create(kLocalImp, 0);
    ASSERT_FALSE(triple.isNull());
    EXPECT_EQ(triple.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(PilotClassesTest, HandlesOfBaseClassesReachTheDerivedObject) {
    const Diamond diamond(idOf("Diamond", 6));
    // The identifier names Diamond, so the base handles find the one Diamond object.
    const Base base(idOf("Diamond", 6));
    const Right right(idOf("Diamond", 6));
    EXPECT_EQ(base.get(), static_cast<Base_proxy*>(diamond.get()));
    EXPECT_EQ(right.get(), static_cast<Right_proxy*>(diamond.get()));
    // Three handles, diamond, base and right, share one object; a second object made for either
    // base handle would leave this count at 1.
    EXPECT_EQ(diamond.get()->referenceCount(), 3);
    // An existing object of an unrelated class gives a null handle without a message.
    const Leaf leaf(idOf("Leaf", 7));
    // The leaf handle above keeps the Leaf object alive, so this look-up meets an existing object
    // and fails on its type alone.
    EXPECT_TRUE(Diamond(idOf("Leaf", 7)).isNull());
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(PilotClassesTest, NarrowKeepsTheObjectOnlyForItsClassAndBases) {
    const Diamond diamond(idOf("Diamond", 8));
    // The generic handle is built from the identifier, so narrowing starts without any static
    // knowledge of the class.
    const ORB_object generic(diamond.get()->id());
    EXPECT_EQ(Left::narrow(generic).get(), static_cast<Left_proxy*>(diamond.get()));
    EXPECT_TRUE(Leaf::narrow(generic).isNull());
    EXPECT_TRUE(Diamond::narrow(ORB_object()).isNull());
    // The two are diamond and generic. The handle narrowed to Left was a temporary and has given
    // its reference back, and the two failed narrowings kept none.
    EXPECT_EQ(diamond.get()->referenceCount(), 2);
}

TEST_F(PilotClassesTest, AssignmentCountsTheNewObjectBeforeReleasingTheOld) {
    Diamond diamond(idOf("Diamond", 9));
    Diamond_proxy* object = diamond.get();
    // The object's count is 1 here. Releasing before counting would bring it to 0 and delete the
    // object that is about to be assigned.
    diamond = std::as_const(diamond);
    EXPECT_EQ(diamond.get(), object);
    EXPECT_EQ(object->referenceCount(), 1);
    Diamond other;
    // Assigning an identifier looks the object up and finds the existing one, so both handles hold
    // it until the null assignment below.
    other = idOf("Diamond", 9);
    EXPECT_EQ(other.get(), object);
    // The cast selects assignment from a proxy pointer; a null pointer empties the handle and
    // releases its reference.
    other = static_cast<Diamond_proxy*>(nullptr);
    EXPECT_TRUE(other.isNull());
    EXPECT_EQ(object->referenceCount(), 1);
}

TEST_F(PilotClassesTest, MemberAccessFetchesAnObjectNotYetFetched) {
    const Diamond diamond(idOf("Diamond", 10));
    // get() hands out the proxy without fetching it, so the state can be inspected first; the
    // arrow operator used next is what triggers the fetch.
    ASSERT_EQ(diamond.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(diamond->count(), 3);
    EXPECT_EQ(diamond.get()->fetches, 1);
    EXPECT_EQ(diamond.get()->stateWord(), ORB_proxy::kPresent);
    // The state is kPresent by now, so this second access must leave the fetch counter at 1.
    diamond->count();
    EXPECT_EQ(diamond.get()->fetches, 1);
}

// A table whose "Diamond" is registered with another implementation type than the handle's.
ORB_proxy* makeLeaf(const OBID& id) {
    return new Leaf_proxy(id);
}

TEST_F(PilotClassesTest, AMismatchedRegistrationGivesNullWithAnInternalError) {
    // The order matters: the old ORB goes first, then the class list is emptied, and the new table
    // must be registered before fillRegistry reads it. Otherwise the correct Diamond registration
    // would still be in place.
    ORB_admin::destroy();
    ORB_clearClassList();
    // Diamond's class information is paired with Leaf_proxy's type and factory. A look-up that
    // skipped the type comparison would treat a Leaf_proxy as a Diamond_proxy.
    const ORB_ClassRegistration wrong[] = {{&Diamond_classInfo, &typeid(Leaf_proxy), &makeLeaf}};
    ORB_registerTable(wrong, 1);
    admin()->fillRegistry();
    errors().clear();
    const Diamond diamond(idOf("Diamond", 11));
    EXPECT_TRUE(diamond.isNull());
    EXPECT_EQ(numbers(), std::vector<int>{120017});
    // Nothing was made: the look-up stopped before the factory.
    EXPECT_EQ(ORB_admin::findProxy(idOf("Diamond", 11)), nullptr);
    // Read as a reference, too.
    errors().clear();
    orbtest::Encoder out;
    out.stream() << idOf("Diamond", 11);
    orbtest::Decoder in(out.bytes());
    Diamond read;
    in.stream() >> read;
    EXPECT_TRUE(read.isNull());
    // The identifier was read completely, so the stream stays usable for the values after it; just
    // the handle is null.
    EXPECT_TRUE(in.stream().good());
    EXPECT_EQ(numbers(), std::vector<int>{120017});
}

TEST_F(PilotClassesTest, TheProgramsTableLeavesOutTheClassesOfTheTestBuild) {
    ASSERT_NE(admin()->bindingFor("Diamond"), nullptr);
    EXPECT_EQ(admin()->bindingFor("Probe"), nullptr);
    // The argument adds the test part's registrations to the new ORB. Bindings have to be looked
    // up again after this call, as the one for Probe is below.
    freshOrb(true);
    const BindingDef* probe = admin()->bindingFor("Probe");
    ASSERT_NE(probe, nullptr);
    // The type_info objects are compared by value, as two addresses may stand for the same type.
    EXPECT_EQ(*probe->type, typeid(Probe_proxy));
    const Probe made(idOf("Probe", 12));
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made->ping(), 17);
}

TEST_F(PilotClassesTest, TheTableRegistersEveryClassWithItsRowCountAndType) {
    // Sprout's ORB class name is "Shoot".
    struct Case {
        const char* name;
        // The count includes row 0, which is _packObject() for each class listed. Twig and Shoot,
        // with 1, therefore have no further row, while Diamond's 13 are numbered 0 to 12.
        uint32_t rows;
        const std::type_info& type;
    } cases[] = {
        {"Base", 3, typeid(Base_proxy)},    {"Left", 2, typeid(Left_proxy)},
        {"Right", 2, typeid(Right_proxy)},  {"Diamond", 13, typeid(Diamond_proxy)},
        {"Leaf", 2, typeid(Leaf_proxy)},    {"Twig", 1, typeid(Twig_proxy)},
        {"Shoot", 1, typeid(Sprout_proxy)}, {"Triple", 2, typeid(Triple_proxy)},
    };
    for (const Case& c : cases) {
        const BindingDef* entry = admin()->bindingFor(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_STREQ(entry->descriptor->name, c.name);
        EXPECT_STREQ(entry->descriptor->className, c.name);
        EXPECT_EQ(entry->descriptor->methodCount, c.rows) << c.name;
        EXPECT_EQ(*entry->type, c.type) << c.name;
        // A row is called by its index, so the index stored in each row must equal its position in
        // the table; a gap or a swap would call another operation.
        for (uint32_t i = 0; i < c.rows; ++i) {
            EXPECT_EQ(entry->descriptor->methods[i].index, i) << c.name;
            EXPECT_NE(entry->descriptor->methods[i].function, nullptr) << c.name;
        }
        EXPECT_STREQ(entry->descriptor->methods[0].signature, "_packObject()");
    }
}

}  // namespace

}  // namespace pilot_classes_test
