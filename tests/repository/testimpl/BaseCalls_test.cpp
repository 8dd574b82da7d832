// The rows of the base, access-control and property classes served as the ORB serves them,
// over their test implementations: base-table rows reach the target's override, the arguments
// of actions, action maps and use values arrive as sent, reset results answer a target that is
// gone, "properties()" under PropertyObject is the base's own member, the property load fills
// both outputs, the property save's output starts empty on every call, a null item keeper and
// property differences travel as sent, and the abstract classes create nothing.
#include "tests/repository/RepositoryWorld.h"

#include "database/ChangeRecord.h"
#include "orb/DispatchLookup.h"
#include "orb/ORB_SequenceStream.h"
#include "repository/core/PIPropItemRef.h"
#include "repository/core/PIProperty.h"
#include "repository/core/PropertyDiff.h"
#include "repository/testimpl/ControlledClass_proxy.h"
#include "repository/testimpl/ItemPropertyReference_proxy.h"
#include "repository/testimpl/PropertyObject_proxy.h"
#include "repository/testimpl/RoleRight_proxy.h"
#include "repository/testimpl/Role_proxy.h"
#include "repository/testimpl/SecurityLevel_proxy.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace base_calls_test {

namespace {

using namespace repositorytest;

class BaseCallsTest : public RepositoryTest {};

// A role whose own lock override answers 7 and keeps the reasons.
class LockingRole : public Role_proxy {
public:
    explicit LockingRole(const OBID& id) : ORB_proxy(id, kPresent) {}
    int lockForWrite(const String& reason) override {
        reasons.push_back(reason);
        return 7;
    }
    std::vector<String> reasons;
};

TEST_F(BaseCallsTest, TheRootsRowsReachTheOverrideOfARole) {
    const Role role(new LockingRole(idOf("Role", 1)));
    LockingRole* r = static_cast<LockingRole*>(role.get());
    const Reply locked = call("RepositoryObject", 1, idOf("Role", 1), [](ORB_ostream& s) { s << String("audit"); });
    EXPECT_EQ(locked.body, "80000004" "00000007");
    EXPECT_EQ(r->reasons, std::vector<String>{String("audit")});
    // A row the role does not override reaches the root's operation of the same object.
    r->RepositoryObject_proxy::answer3 = 5;
    EXPECT_EQ(call("RepositoryObject", 3, idOf("Role", 1)).body, "80000004" "00000005");
    EXPECT_EQ(r->calls, (std::vector<TestImplementation::Call>{{"RepositoryObject", 3}}));
    EXPECT_EQ(locked.errors, std::vector<int>{});
}

// An access record whose own permission evaluation refuses and keeps the actions asked.
class CheckedClass : public ControlledClass_proxy {
public:
    explicit CheckedClass(const OBID& id) : ORB_proxy(id, kPresent) {}
    int checkPermission(Controlled::Action action) override {
        asked.push_back(action);
        return -1;
    }
    std::vector<Controlled::Action> asked;
};

TEST_F(BaseCallsTest, ControlledRowsReachTheTargetsOwnEvaluationAndMapsKeepAll32Bits) {
    const ControlledClass record(new CheckedClass(idOf("ControlledClass", 2)));
    CheckedClass* c = static_cast<CheckedClass*>(record.get());
    EXPECT_EQ(call("Controlled", 4, idOf("ControlledClass", 2), [](ORB_ostream& s) { s << 0x10; }).body,
              "80000004" "ffffffff");
    EXPECT_EQ(c->asked, std::vector<Controlled::Action>{Controlled::Modify});

    c->Controlled_proxy::answer5 = 1;
    const Reply modified = call("Controlled", 5, idOf("ControlledClass", 2), [](ORB_ostream& s) {
        s << String("SuperUser") << 0xffffffffu << 0x80000001u << 0u;
    });
    EXPECT_EQ(modified.body, "80000004" "00000001");
    ASSERT_EQ(c->Controlled_proxy::calls5.size(), 1u);
    const auto& asked = c->Controlled_proxy::calls5[0];
    EXPECT_EQ(asked.roleName, String("SuperUser"));
    EXPECT_EQ(asked.allowed, 0xffffffffu);
    EXPECT_EQ(asked.prohibited, 0x80000001u);
    EXPECT_EQ(asked.undefined, 0u);
    static_assert(std::is_same_v<Controlled::ActionMap, unsigned int>);
    // An access record answers its image only.
    EXPECT_EQ(ORB_dispatchFunction("ControlledClass", 1), nullptr);
}

TEST_F(BaseCallsTest, AUseValueArrivesAsTheIntSent) {
    const SecurityLevel level(new SecurityLevel_proxy(idOf("SecurityLevel", 3)));
    const Role role(idOf("Role", 4));
    level.get()->answer5 = UserRoleLink(idOf("UserRoleLink", 5));
    const Reply created = call("SecurityLevel", 5, idOf("SecurityLevel", 3), [&](ORB_ostream& s) {
        s << String("ann") << role << 3;
    });
    ASSERT_EQ(level.get()->calls5.size(), 1u);
    EXPECT_EQ(level.get()->calls5[0].userName, String("ann"));
    EXPECT_EQ(level.get()->calls5[0].role, role);
    EXPECT_EQ(level.get()->calls5[0].use, UserRoleLink::AlwaysActive);
    // The link travels as its reference: its identifier first.
    const auto in = created.decoder();
    OBID id;
    in->stream() >> id;
    EXPECT_EQ(id, idOf("UserRoleLink", 5));
}

TEST_F(BaseCallsTest, AGoneTargetAnswersTheResetResults) {
    // Present targets first, so the results hold other values before the reset.
    const RoleRight right(idOf("RoleRight", 6));
    right.get()->answer1 = AccessAllowed;
    EXPECT_EQ(call("RoleRight", 1, idOf("RoleRight", 6), [](ORB_ostream& s) { s << 8; }).body, "80000004" "00000002");
    ASSERT_EQ(right.get()->calls1.size(), 1u);
    EXPECT_EQ(right.get()->calls1[0].action, Controlled::Read);
    const Role role(idOf("Role", 7));
    role.get()->PropertyObject_proxy::answer5 = "blue";
    EXPECT_EQ(call("PropertyObject", 5, idOf("Role", 7), [](ORB_ostream& s) { s << String("colour"); }).body,
              "80000008" "00000004" "626c7565");
    const ItemPropertyReference reference(idOf("ItemPropertyReference", 8));
    reference.get()->PropertyReference_proxy::answer2 = Date(1234);
    EXPECT_EQ(call("PropertyReference", 2, idOf("ItemPropertyReference", 8),
                   [](ORB_ostream& s) { s << ConfigVersion(); })
                  .body,
              "80000004" "000004d2");

    const RoleRight goneRight(idOf("RoleRight", 9));
    goneRight.get()->fetchState = ORB_proxy::kDeleted;
    goneRight.get()->answer1 = AccessAllowed;
    const Reply access = call("RoleRight", 1, idOf("RoleRight", 9), [](ORB_ostream& s) { s << 8; });
    EXPECT_EQ(access.body, "80000004" "00000000");
    EXPECT_EQ(access.errors, std::vector<int>{120064});
    EXPECT_TRUE(goneRight.get()->calls1.empty());
    errors().clear();

    const Role goneRole(idOf("Role", 10));
    goneRole.get()->fetchState = ORB_proxy::kDeleted;
    EXPECT_EQ(call("PropertyObject", 5, idOf("Role", 10), [](ORB_ostream& s) { s << String("colour"); }).body,
              "80000004" "00000000");
    errors().clear();

    const ItemPropertyReference goneReference(idOf("ItemPropertyReference", 11));
    goneReference.get()->fetchState = ORB_proxy::kDeleted;
    EXPECT_EQ(call("PropertyReference", 2, idOf("ItemPropertyReference", 11),
                   [](ORB_ostream& s) { s << ConfigVersion(); })
                  .body,
              "80000004" "00000000");
}

TEST_F(BaseCallsTest, AGoneTargetAnswersNoRightsAndANullRight) {
    const ControlledClass gone(idOf("ControlledClass", 15));
    gone.get()->fetchState = ORB_proxy::kDeleted;
    *gone.get()->Controlled_proxy::answer1.at(0, 1) = RoleRight(idOf("RoleRight", 16));
    gone.get()->Controlled_proxy::answer6 = RoleRight(idOf("RoleRight", 16));
    EXPECT_EQ(call("Controlled", 1, idOf("ControlledClass", 15)).body, "80000004" "00000000");
    errors().clear();
    EXPECT_EQ(call("Controlled", 6, idOf("ControlledClass", 15), [](ORB_ostream& s) { s << String("SuperUser"); }).body,
              "80000018" "000000000000000000000000000000000000000000000000");
    EXPECT_TRUE(gone.get()->calls.empty());
}

TEST_F(BaseCallsTest, LoadFillsBothOutputsAndANullKeeperTravelsAsTheNilIdentifier) {
    const Role role(idOf("Role", 17));
    PropertyObject_proxy* p = role.get();
    p->answer2 = 0;
    *p->answer2_properties.at(0, 1) = PropertyValue(idOf("PropertyValue", 18));
    *p->answer2_itemRefs.at(0, 1) = PropertyItemRef(idOf("PropertyItemRef", 19));
    *p->answer2_itemRefs.at(1, 1) = PropertyItemRef(idOf("PropertyItemRef", 20));
    const Reply loaded = call("PropertyObject", 2, idOf("Role", 17));
    const auto in = loaded.decoder();
    int result = -1, values = -1;
    OBID value;
    in->stream() >> result >> values >> value;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(values, 1);
    EXPECT_EQ(value, idOf("PropertyValue", 18));

    // No keeper: the nil identifier and no message (the result has no name and no not-nil flag).
    const Reply keeper = call("PropertyObject", 8, idOf("Role", 17));
    EXPECT_EQ(keeper.body, "80000018" "000000000000000000000000000000000000000000000000");
    EXPECT_EQ(keeper.errors, std::vector<int>{});
}

TEST_F(BaseCallsTest, PropertyDifferencesTravelAsValuesAfterTheirCount) {
    const Role role(idOf("Role", 21));
    PropertyObject_proxy* p = role.get();
    PropertyDiff diff;
    diff.otherValue = PropertyValue(idOf("PropertyValue", 22));
    diff.baseValue = "old";
    *p->answer9.at(0, 1) = diff;
    const Role other(idOf("Role", 23));
    const Reply diffs = call("PropertyObject", 9, idOf("Role", 21), [&](ORB_ostream& s) { s << other << Role(); });
    ASSERT_EQ(p->calls9.size(), 1u);
    EXPECT_EQ(p->calls9[0].other.get(), static_cast<PropertyObject_proxy*>(other.get()));
    EXPECT_TRUE(p->calls9[0].base.isNull());
    // Read back as a client reads it: the count, then the two references and the base text.
    const auto in = diffs.decoder();
    int count = -1;
    PropertyDiff arrived;
    in->stream() >> count >> arrived;
    EXPECT_TRUE(in->stream().good());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(arrived.otherValue.get(), diff.otherValue.get());
    EXPECT_TRUE(arrived.ownValue.isNull());
    EXPECT_EQ(arrived.baseValue, String("old"));
}

// A role with a properties() of its own, which a request under PropertyObject never reaches.
class OwnPropertiesRole : public Role_proxy {
public:
    explicit OwnPropertiesRole(const OBID& id) : ORB_proxy(id, kPresent) {}
    ORB_Sequence<PropertyValue> properties() {
        ++own;
        return ORB_Sequence<PropertyValue>();
    }
    int own = 0;
};

TEST_F(BaseCallsTest, PropertiesUnderPropertyObjectIsTheBasesOwnMember) {
    const Role role(new OwnPropertiesRole(idOf("Role", 12)));
    OwnPropertiesRole* r = static_cast<OwnPropertiesRole*>(role.get());
    *r->PropertyObject_proxy::answer1.at(0, 1) = PropertyValue(idOf("PropertyValue", 13));
    const Reply listed = call("PropertyObject", 1, idOf("Role", 12));
    EXPECT_EQ(r->own, 0);
    EXPECT_EQ(r->calls, (std::vector<TestImplementation::Call>{{"PropertyObject", 1}}));
    const auto in = listed.decoder();
    int count = -1;
    OBID first;
    in->stream() >> count >> first;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, idOf("PropertyValue", 13));
}

// A role that keeps what each save found in its arguments and adds one change.
class SavingRole : public Role_proxy {
public:
    explicit SavingRole(const OBID& id) : ORB_proxy(id, kPresent) {}
    struct Seen {
        int properties, itemRefs, changesAtEntry;
    };
    int saveProperties(const ORB_Sequence<PIProperty>& properties, const ORB_Sequence<PIPropItemRef>& itemRefs,
                       ORB_Sequence<ItemDelta>& changes) override {
        seen.push_back({properties.length, itemRefs.length, changes.length});
        ItemDelta delta;
        delta.first = idOf("Item", 40);
        delta.second = idOf("CompItemRef", 41);
        *changes.at(changes.length, 1) = delta;
        return 0;
    }
    std::vector<Seen> seen;
};

TEST_F(BaseCallsTest, EachSaveStartsWithEmptyChangesAndACountOfZeroArrivesEmpty) {
    const Role role(new SavingRole(idOf("Role", 14)));
    SavingRole* r = static_cast<SavingRole*>(role.get());
    ORB_Sequence<PIProperty> one;
    one.at(0, 1)->name = "colour";
    const ORB_Sequence<PIPropItemRef> none;
    const Reply first = call("PropertyObject", 3, idOf("Role", 14), [&](ORB_ostream& s) { s << one << none; });
    const Reply second = call("PropertyObject", 3, idOf("Role", 14), [&](ORB_ostream& s) {
        s << ORB_Sequence<PIProperty>() << none;
    });
    ASSERT_EQ(r->seen.size(), 2u);
    EXPECT_EQ(r->seen[0].properties, 1);
    EXPECT_EQ(r->seen[0].changesAtEntry, 0);
    EXPECT_EQ(r->seen[1].properties, 0);
    EXPECT_EQ(r->seen[1].itemRefs, 0);
    EXPECT_EQ(r->seen[1].changesAtEntry, 0);
    // Each reply: the result, then the one change as its two identifiers.
    for (const Reply* reply : {&first, &second}) {
        const auto in = reply->decoder();
        int result = -1, count = -1;
        ItemDelta delta;
        in->stream() >> result >> count >> delta;
        EXPECT_TRUE(in->stream().good());
        EXPECT_EQ(result, 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(delta.first, idOf("Item", 40));
        EXPECT_EQ(delta.second, idOf("CompItemRef", 41));
    }
}

TEST_F(BaseCallsTest, TheAbstractRootAndLevelCreateNothing) {
    EXPECT_TRUE(SecurityLevel::create(kLocalImp, 0).isNull());
    EXPECT_EQ(numbers(), std::vector<int>{120043});
    errors().clear();
    EXPECT_TRUE(RepositoryObject::create(kLocalImp, 0).isNull());
    EXPECT_EQ(numbers(), std::vector<int>{120043});
}

}  // namespace

}  // namespace base_calls_test
