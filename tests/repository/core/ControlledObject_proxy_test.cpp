// Controlled objects under the class record of their class: the two gates, the supported
// actions, creation, destruction and merging rights.
#include "AccessFixture.h"
#include "tests/support/SourceSelection.h"

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace controlled_object_proxy_test {
namespace {

// The initializer is there for its side effect: it registers a VerboseMessages for this file
// during static initialization, before main runs the tests.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using ControlledObjectTest = AccessTest;

// Gives role the right on object, as the owner.
void giveRight(ScriptedClient& client, const SecurityLevel& level, const Role& owner, Controlled_proxy* object,
               const Role& role, int allowed, int prohibited) {
    // The owner's role is held while the right is made because it is the one the door allows to
    // change rights (bit 0x01). Clearing afterwards leaves each test to hold just the roles it
    // names. A failed ASSERT returns from this helper alone; the calling test goes on.
    client.hold(level, owner);
    ASSERT_FALSE(object->createRight(role, 1, allowed, prohibited).isNull()) << raisedText();
    client.clear();
}

// Both gates must agree. The door's own right allows A 0x10, so Modify passes until the record
// prohibits 0x10 to A. hasPermission then answers 0 silently, while checkPermission answers -1 and
// raises.
TEST_F(ControlledObjectTest, ARecordRefusingAnActionRefusesItWhateverTheObjectsRights) {
    giveRight(client, level, role("owner"), door.get(), role("A"), 0x10, 0);
    client.hold(level, role("A"));
    EXPECT_EQ(door->hasPermission(Controlled::Modify), 1);
    giveRight(client, level, role("owner"), record.get(), role("A"), 0, 0x10);
    client.hold(level, role("A"));
    EXPECT_EQ(door->hasPermission(Controlled::Modify), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(door->checkPermission(Controlled::Modify), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112105 492"});
}

// A is held so that the record's prohibition of 0x01 applies, and owner because the door's own
// right gives it 0x01. The record refuses the action on itself, yet the door still grants it.
TEST_F(ControlledObjectTest, ChangingRightsIsDecidedByTheObjectsOwnRightsAlone) {
    giveRight(client, level, role("owner"), record.get(), role("A"), 0, 0x01);
    client.hold(level, role("owner"));
    client.hold(level, role("A"));
    EXPECT_EQ(record.get()->hasPermission(Controlled::ChangeRights), 0);
    EXPECT_EQ(door->hasPermission(Controlled::ChangeRights), 1);
    levelProxy->records.clear();
    // The count is taken after the record is gone; an unchanged count shows that the check did not
    // even look for one.
    const int lookups = levelProxy->lookups;
    EXPECT_EQ(door->checkPermission(Controlled::ChangeRights), 0);
    EXPECT_EQ(levelProxy->lookups, lookups);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ControlledObjectTest, WithoutALevelThereIsNoRecordAndNoPermission) {
    dynamic_cast<Door_proxy*>(door.get())->setLevel(SecurityLevel());
    EXPECT_EQ(door->hasPermission(Controlled::Modify), 0);
    // Unlike an ordinary refusal, a missing level raises even from hasPermission, which still
    // answers 0.
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112173 287"});
    EXPECT_NE(raised()[0].text.find("Class record 'Door'"), std::string::npos) << raised()[0].text;
}

TEST_F(ControlledObjectTest, WithoutARecordAtTheLevelNothingIsSupportedOrAllowed) {
    levelProxy->records.clear();
    client.hold(level, role("owner"));
    EXPECT_EQ(door->supportedActions(), 0u);
    EXPECT_EQ(door->checkPermission(Controlled::Read), -1);
    // One message comes from supportedActions and one from checkPermission. The owner's role is
    // held, so the missing record is the sole cause.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 295", "112173 295"}));
}

TEST_F(ControlledObjectTest, TheObjectSupportsWhatItsRecordSupports) {
    makeRecord("Door", 0x19);
    EXPECT_EQ(door->supportedActions(), 0x19u);
    // supports returns the masked bit, not 0 or 1: 0x19 & 0x10 is 0x10, and 0x19 & 0x02 is 0.
    // Callers should test for nonzero.
    EXPECT_EQ(door->supports(Controlled::Modify), 0x10);
    EXPECT_EQ(door->supports(Controlled::Create), 0);
}

TEST_F(ControlledObjectTest, ARecordRefusingCreationStopsItBeforeAnyRow) {
    giveRight(client, level, role("owner"), record.get(), role("A"), 0, 0x02);
    client.hold(level, role("A"));
    const Controlled made(new Door_proxy(level, corp));
    EXPECT_EQ(made.get()->create(), -1);
    // The record's refusal is raised first, then the closing message of create. The object already
    // has its id before it has a row, so the id can be searched for in door3.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112133 177"}));
    EXPECT_EQ(rows("c_id", "door3").find(made.get()->id().asString().chars()), std::string::npos);
}

TEST_F(ControlledObjectTest, ARecordNotSupportingCreationLetsItThrough) {
    makeRecord("Door", kAllActions & ~0x02);
    // The prohibition goes on the record now stored under "Door", the one creation will look up.
    // As that record lacks 0x02, its prohibition of 0x02 is not consulted.
    giveRight(client, level, role("owner"), levelProxy->records["Door"].get(), role("A"), 0, 0x02);
    client.hold(level, role("A"));
    // Creation gives the current user's personal role a right, so a user with role A has to be in
    // place.
    corpProxy->user = User(new UserDouble("A", role("A")));
    const Controlled made(new Door_proxy(level, corp));
    EXPECT_EQ(made.get()->create(), 0) << raisedText();
}

TEST_F(ControlledObjectTest, CreatingWithoutARecordFails) {
    levelProxy->records.clear();
    client.hold(level, role("owner"));
    const Controlled made(new Door_proxy(level, corp));
    EXPECT_EQ(made.get()->create(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 295", "112133 170"}));
}

TEST_F(ControlledObjectTest, DestructionIsCheckedOnlyWhenSupported) {
    giveRight(client, level, role("owner"), door.get(), role("A"), 0, 0x04);
    client.hold(level, role("A"));
    EXPECT_EQ(door->destroy(), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112140 196"}));
    ExceptionHandler::instance().clear();
    // The door's prohibition of 0x04 for A still stands. Replacing the record with one lacking
    // 0x04 is enough to let the same call through.
    makeRecord("Door", kAllActions & ~0x04);
    EXPECT_EQ(door->destroy(), 0) << raisedText();
    EXPECT_EQ(rows("c_id", "door3").find(door.get()->id().asString().chars()), std::string::npos);
}

TEST_F(ControlledObjectTest, CopyingRightsCutsThemToTheSupportedActions) {
    makeRecord("Door", 0x10);
    // With 0x10 supported, B's masks 0x08 and 0x04 both become 0, so B gets no right at all. A's
    // 0x18 becomes 0x10 and displaces the prohibition of 0x10 that the door already had for A.
    const Controlled source = doorWithRights({{"B", 0x08, 0x04, 1}, {"A", 0x18, 0, 1}});
    giveRight(client, level, role("owner"), door.get(), role("A"), 0, 0x10);
    EXPECT_EQ(dynamic_cast<ControlledObject_proxy*>(door.get())->copyRights(*source.get()->rightsIndex()), 0)
        << raisedText();
    EXPECT_TRUE(door->findRight(String("B")).isNull());
    const RoleRight merged = door->findRight(String("A"));
    ASSERT_FALSE(merged.isNull());
    EXPECT_EQ(merged.get()->allowed(), 0x10u);
    EXPECT_EQ(merged.get()->prohibited(), 0u);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ControlledObjectTest, CopyingARightForANewRoleCreatesItsCutRight) {
    makeRecord("Door", 0x18);
    // Both masks are cut by 0x18: allowed 0x0a becomes 0x08, and prohibited 0x10 stays whole.
    const Controlled source = doorWithRights({{"B", 0x0a, 0x10, 1}});
    EXPECT_EQ(dynamic_cast<ControlledObject_proxy*>(door.get())->copyRights(*source.get()->rightsIndex()), 0)
        << raisedText();
    const RoleRight copied = door->findRight(String("B"));
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.get()->allowed(), 0x08u);
    EXPECT_EQ(copied.get()->prohibited(), 0x10u);
}

}  // namespace
}  // namespace controlled_object_proxy_test
}  // namespace coretest
