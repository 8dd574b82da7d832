// Controlled objects: the access evaluation, the rights index, changing, dropping, creating
// and destroying rights, and null rights and roles refused.
#include "AccessFixture.h"

#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "tests/support/SourceSelection.h"

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace controlled_proxy_test {
namespace {

const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using ControlledTest = AccessTest;

// The SuperUser test comes before the rights are read. B's prohibition of 0x10 would otherwise
// win, but it is not seen: one hasRole call decides, and no statement on the rights is sent.
TEST_F(ControlledTest, ASuperUserAtTheLevelIsAllowedWithoutTheRightsBeingRead) {
    const Controlled object = doorWithRights({{"A", 0x10, 0, 1}, {"B", 0, 0x10, 1}});
    client.hold(level, role("SuperUser"));
    client.hold(level, role("B"));
    const int before = rightsStatements();
    const int asked = client.hasRoleCalls;
    EXPECT_EQ(object.get()->access(Controlled::Modify, level, 1), 1);
    EXPECT_EQ(rightsStatements(), before);
    EXPECT_EQ(client.hasRoleCalls, asked + 1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// The SuperUser test uses the object's own level, while the roles weighed against the rights come
// from the level passed in. Holding SuperUser at the null level therefore gains nothing, and the
// evaluation goes on to the rights: B is refused, A is allowed.
TEST_F(ControlledTest, AnObjectWithoutALevelNeverPassesTheSuperUserTest) {
    const Controlled object = doorWithRights({{"A", 0x10, 0, 1}});
    dynamic_cast<Door_proxy*>(object.get())->setLevel(SecurityLevel());
    client.hold(SecurityLevel(), role("SuperUser"));
    client.hold(level, role("B"));
    EXPECT_EQ(object.get()->access(Controlled::Modify, level, 0), 0);
    client.hold(level, role("A"));
    EXPECT_EQ(object.get()->access(Controlled::Modify, level, 0), 1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ControlledTest, AnObjectWithoutRightsAllowsEverythingWithoutAQuery) {
    // The trailing 0 clears the object's ACL flag although a prohibiting right for A is stored.
    // The flag alone decides here, so the stored right has no effect.
    const Controlled object = doorWithRights({{"A", 0, 0x10, 1}}, 0);
    client.hold(level, role("A"));
    const int before = rightsStatements();
    EXPECT_EQ(object.get()->access(Controlled::Modify, level, 1), 1);
    EXPECT_EQ(object.get()->hasAcl(), 0);
    EXPECT_EQ(rightsStatements(), before);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ControlledTest, AClientWithoutRolesAtTheLevelIsUndecidedSilently) {
    const Controlled object = doorWithRights({{"A", 0x10, 0, 1}});
    client.hold(SecurityLevel(), role("A"));
    // An undecided answer is -1, distinct from the 0 of a refusal. It raises nothing even though
    // the last argument is 1, which makes a refusal raise.
    EXPECT_EQ(object.get()->access(Controlled::Modify, level, 1), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ControlledTest, TheRightsAreReadWithOneQueryOfTheOwnRightsAndKept) {
    // B's right has type 2 and the query asks for type 1. B is therefore refused although a stored
    // right names it, and the index ends up with A's right alone.
    const Controlled object = doorWithRights({{"A", 0x10, 0, 1}, {"B", 0x10, 0, 2}});
    client.hold(level, role("B"));
    const int before = rightsStatements();
    EXPECT_EQ(object.get()->access(Controlled::Modify, level, 0), 0);
    EXPECT_EQ(object.get()->access(Controlled::Modify, level, 0), 0);
    // Two evaluations cost one statement: the index built by the first serves the second.
    EXPECT_EQ(rightsStatements(), before + 1);
    const std::string text = trace();
    // The spacing is part of the expected text, so a change in how the statement is laid out fails
    // here too.
    EXPECT_NE(text.find(std::string("WHERE     c_object =  '") + object.get()->id().asString().chars() +
                        "' and c_type   =  1"),
              std::string::npos)
        << text;
    EXPECT_EQ(object.get()->rights().length, 1);
}

// Once some right allows an action, it is closed to roles without such a right. B is refused
// silently with 0 as the last argument and with message 112104 with 1. Adding A to the held roles
// opens Modify, although B is still held.
TEST_F(ControlledTest, AnActionAllowedToOtherRolesOnlyIsRefused) {
    const Controlled object = doorWithRights({{"A", 0x10, 0, 1}});
    client.hold(level, role("B"));
    EXPECT_EQ(object.get()->access(Controlled::Modify, level, 0), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(object.get()->access(Controlled::Modify, level, 1), 0);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112104 512"});
    client.hold(level, role("A"));
    EXPECT_EQ(object.get()->access(Controlled::Modify, level, 1), 1);
    // Actions that no right allows stay open to everyone.
    EXPECT_EQ(object.get()->access(Controlled::Read, level, 1), 1);
    // The list still has the one refusal from before, so neither of the two allowed calls raised
    // anything.
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112104 512"});
}

TEST_F(ControlledTest, AProhibitionForOneOfTheClientsRolesWinsInEitherOrder) {
    // The two passes swap which role allows and which prohibits, while the client takes up A and
    // then B both times. A result that depended on the order of the roles would differ between the
    // passes.
    for (const auto& [allowing, prohibiting] : std::vector<std::pair<const char*, const char*>>{{"A", "B"}, {"B", "A"}}) {
        // The first pass leaves its 112105 behind, which would make the exact comparison in the
        // second pass fail.
        ExceptionHandler::instance().clear();
        const Controlled object = doorWithRights({{allowing, 0x10, 0, 1}, {prohibiting, 0, 0x10, 1}});
        client.clear();
        client.hold(level, role("A"));
        client.hold(level, role("B"));
        EXPECT_EQ(object.get()->access(Controlled::Modify, level, 1), 0);
        // This is an ASSERT because the next line indexes the first message, which must exist.
        ASSERT_EQ(raisedLines(), std::vector<std::string>{"112105 492"});
        EXPECT_NE(raised()[0].text.find(std::string("Role ") + prohibiting), std::string::npos) << raised()[0].text;
    }
}

TEST_F(ControlledTest, RightsThatNeitherAllowNorProhibitOrAreForNewMembersChangeNothing) {
    // Modify is 0x10. A's right names 0x08 and 0x04 only, and B's prohibition of 0x10 has type 2,
    // so it does not count for this object. No right of type 1 allows 0x10 either, which leaves
    // the action open.
    const Controlled object = doorWithRights({{"A", 0x08, 0x04, 1}, {"B", 0, 0x10, 2}});
    client.hold(level, role("A"));
    client.hold(level, role("B"));
    EXPECT_EQ(object.get()->access(Controlled::Modify, level, 1), 1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ControlledTest, AFailedReadOfTheRightsKeepsNoIndex) {
    const Controlled object = doorWithRights({{"A", 0x10, 0, 1}});
    client.hold(level, role("A"));
    // Renaming the table makes the read fail, and the name is put back before the second attempt.
    // If the failure had left an empty index behind, the second call would return it with a count
    // of 0 instead of reading the one right.
    run("ALTER TABLE roleright3 RENAME TO kept");
    EXPECT_EQ(object.get()->rightsIndex(), nullptr);
    ASSERT_FALSE(raisedLines().empty());
    // Only the last message is compared, so messages raised before it by the failing statement do
    // not matter.
    EXPECT_EQ(raisedLines().back(), "112159 631");
    run("ALTER TABLE kept RENAME TO roleright3");
    ExceptionHandler::instance().clear();
    ASSERT_NE(object.get()->rightsIndex(), nullptr) << raisedText();
    EXPECT_EQ(object.get()->rightsIndex()->count(), 1);
}

// The masks are, in order, allowed, prohibited and undefined, and no bit may stand in two of them.
// The first call has 0x10 both allowed and prohibited, the second 0x08 both prohibited and
// undefined. The caller learns of the refusal from the -1 alone.
TEST_F(ControlledTest, OverlappingMasksAreRefusedWithoutAMessageOrAChange) {
    client.hold(level, role("owner"));
    const std::string before = rows("c_role, c_allowed, c_prohibited", "roleright3");
    EXPECT_EQ(door->modifyPermission(String("A"), 0x10, 0x10, 0), -1);
    EXPECT_EQ(door->modifyPermission(String("A"), 0, 0x08, 0x08), -1);
    EXPECT_EQ(rows("c_role, c_allowed, c_prohibited", "roleright3"), before);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(door->findRight(String("A")).isNull(), true);
}

// The warnings do not undo the change: the level around it commits the new right.
TEST_F(ControlledTest, EachMaskNamingUnsupportedActionsWarnsAndItsSupportedPartIsApplied) {
    // The record supports 0x11. Allowed 0x12 loses 0x02 and keeps 0x10, and prohibited 0x20 loses
    // everything, so each mask gives one warning, the allowed one first. The call still returns 0.
    makeRecord("Door", 0x11);
    client.hold(level, role("owner"));
    {
        // The level lasts until the end of the block. Reading the table after that, with no
        // transaction active, shows the right as it was committed: 0x10 is stored as decimal 16.
        TransactionOnLevel outer;
        ASSERT_EQ(outer.begin(), 0) << raisedText();
        EXPECT_EQ(door->modifyPermission(String("A"), 0x12, 0x20, 0), 0);
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{112110, 112110}));
        EXPECT_EQ(raised()[0].severity, WARNING);
        EXPECT_NE(raised()[0].text.find("allowed"), std::string::npos) << raised()[0].text;
        EXPECT_NE(raised()[1].text.find("prohibited"), std::string::npos) << raised()[1].text;
        const RoleRight right = door->findRight(String("A"));
        ASSERT_FALSE(right.isNull());
        EXPECT_EQ(right.get()->allowed(), 0x10u);
        EXPECT_EQ(right.get()->prohibited(), 0u);
    }
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(rows("c_allowed, c_prohibited", std::string("roleright3 WHERE c_role = '") +
                                                   role("A").get()->id().asString().chars() + "'"),
              "16|0\n");
}

// A prohibition for SuperUser is dropped rather than refused. With nothing else asked, no bits
// remain and no right is made, yet the call succeeds. With 0x08 allowed as well, the right is made
// with 0x08 and an empty prohibited mask.
TEST_F(ControlledTest, SuperUserIsNeverProhibitedAnything) {
    client.hold(level, role("owner"));
    EXPECT_EQ(door->modifyPermission(String("SuperUser"), 0, 0x10, 0), 0) << raisedText();
    EXPECT_TRUE(door->findRight(String("SuperUser")).isNull());
    EXPECT_EQ(door->modifyPermission(String("SuperUser"), 0x08, 0x10, 0), 0) << raisedText();
    const RoleRight right = door->findRight(String("SuperUser"));
    ASSERT_FALSE(right.isNull());
    EXPECT_EQ(right.get()->allowed(), 0x08u);
    EXPECT_EQ(right.get()->prohibited(), 0u);
}

// The door starts with one right, the owner's 0x01. Undefining all its bits leaves an empty right,
// which is removed. The flag then falls both in the object and in its door3 row, and from then on
// access is decided without reading rights.
TEST_F(ControlledTest, UndefiningEveryBitOfTheLastRightDeletesItAndClearsTheAclFlag) {
    client.hold(level, role("owner"));
    const std::string id = door.get()->id().asString().chars();
    EXPECT_EQ(rows("c_id, c_hasacl", "door3"), id + "|1\n");
    EXPECT_EQ(door->modifyPermission(String("owner"), 0, 0, kAllActions), 0) << raisedText();
    EXPECT_EQ(door->hasAcl(), 0);
    EXPECT_EQ(rows("c_id, c_hasacl", "door3"), id + "|0\n");
    EXPECT_EQ(rows("c_id", "roleright3").find(id), std::string::npos);
    EXPECT_EQ(rows("count(*)", "roleright3"), "1\n");  // the class record's own right
}

TEST_F(ControlledTest, ChangingRightsRefusedToTheClientRaisesAtItsLines) {
    client.hold(level, role("B"));
    EXPECT_EQ(door->modifyPermission(String("A"), 0x10, 0, 0), -1);
    // The door allows 0x01 to the owner's role, so B is refused by the access evaluation (112104)
    // before modifyPermission adds its own closing message (112125).
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112104 512", "112125 565"}));
    EXPECT_TRUE(door->findRight(String("A")).isNull());
}

TEST_F(ControlledTest, AnUnknownRoleIsNamedByItsRoleText) {
    // The owner's role gets the call past the permission check, so the failure comes from the
    // lookup of the name.
    client.hold(level, role("owner"));
    EXPECT_EQ(door->modifyPermission(String("nobody"), 0x10, 0, 0), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 577", "112125 578"}));
    EXPECT_NE(raised()[0].text.find("Role 'nobody'"), std::string::npos) << raised()[0].text;
    // The name is looked up once and as given, with no second attempt under another name.
    EXPECT_EQ(corpProxy->lookedUp, std::vector<std::string>{"nobody"});
}

// An action that no right allows is open to everyone, so dropping the only right that allows 0x18
// would open those actions. SuperUser receives the same mask instead, and the return value 1 tells
// that a handover took place.
TEST_F(ControlledTest, DroppingTheOnlyRightAllowingAnActionHandsItToSuperUser) {
    client.hold(level, role("owner"));
    const RoleRight right = door.get()->createRight(role("A"), 1, 0x18, 0);
    ASSERT_FALSE(right.isNull()) << raisedText();
    EXPECT_EQ(door.get()->dropRight(right), 1) << raisedText();
    const RoleRight handed = door->findRight(String("SuperUser"));
    ASSERT_FALSE(handed.isNull());
    EXPECT_EQ(handed.get()->allowed(), 0x18u);
    EXPECT_TRUE(door->findRight(String("A")).isNull());
    EXPECT_EQ(rows("c_id", "roleright3").find(right.get()->id().asString().chars()), std::string::npos);
}

TEST_F(ControlledTest, DroppingARightWhoseActionsAnotherRoleAllowsHandsNothingOver) {
    client.hold(level, role("owner"));
    const RoleRight right = door.get()->createRight(role("A"), 1, 0x10, 0);
    ASSERT_FALSE(door.get()->createRight(role("B"), 1, 0x10, 0).isNull()) << raisedText();
    // B still allows 0x10, so the action stays closed without help and the result is 0. The two
    // rights left are B's and the owner's from creation.
    EXPECT_EQ(door.get()->dropRight(right), 0) << raisedText();
    EXPECT_TRUE(door->findRight(String("SuperUser")).isNull());
    EXPECT_EQ(door.get()->rights().length, 2);
}

// Each operation refuses a null right or role with 112173 naming its class, then its own
// closing message where it has one; the object's rights stay as they were.
TEST_F(ControlledTest, NullRightsAndRolesAreRefusedWith112173) {
    using Lines = std::vector<std::string>;
    // Each call is reduced to an int so that one loop can check them all. createRight and
    // findRoleRight return handles, so their lambdas turn a null result into -1.
    struct Case {
        const char* what;
        std::function<int()> call;
        Lines lines;
        const char* className;
    } cases[] = {
        {"addRight", [this] { return door.get()->addRight(RoleRight()); }, Lines{"112173 0"}, "RoleRight"},
        {"removeRight", [this] { return door.get()->removeRight(RoleRight()); }, Lines{"112173 0"}, "RoleRight"},
        {"deleteRight", [this] { return door.get()->deleteRight(RoleRight()); }, Lines{"112173 0", "112140 316"},
         "RoleRight"},
        {"dropRight", [this] { return door.get()->dropRight(RoleRight()); }, Lines{"112173 0", "112140 354"},
         "RoleRight"},
        {"createRight", [this] { return door.get()->createRight(Role(), 1, 0x10, 0).isNull() ? -1 : 0; },
         Lines{"112173 0"}, "Role"},
        {"findRoleRight", [this] { return door.get()->findRoleRight(Role(), 1).isNull() ? -1 : 0; },
         Lines{"112173 0"}, "Role"},
    };
    client.hold(level, role("owner"));
    const std::string before = rows("c_role, c_allowed", "roleright3");
    for (const Case& c : cases) {
        // Without clearing, the messages of the earlier cases would pile up and the exact
        // comparison below would fail from the second case on.
        ExceptionHandler::instance().clear();
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(raisedLines(), c.lines) << c.what;
        EXPECT_EQ(raised()[0].text, std::string(c.className) + " no longer exists in the database.") << c.what;
    }
    // The one right is the owner's from creation. The object's index and the table are both
    // compared, as either could change without the other.
    EXPECT_EQ(door.get()->rights().length, 1);
    EXPECT_EQ(rows("c_role, c_allowed", "roleright3"), before);
}

// The fixture's door has already been created, so its rights show what creation leaves: one bit,
// 0x01, for the creator's role, and the ACL flag set. Without that right nobody in particular
// would hold the power to change rights.
TEST_F(ControlledTest, CreatingGivesTheCreatorsPersonalRoleTheRightToChangeRights) {
    const RoleRight right = door->findRight(String("owner"));
    ASSERT_FALSE(right.isNull());
    EXPECT_EQ(right.get()->allowed(), 0x01u);
    EXPECT_EQ(right.get()->prohibited(), 0u);
    EXPECT_EQ(right.get()->type(), 1);
    EXPECT_EQ(door->hasAcl(), 1);
}

TEST_F(ControlledTest, CreatingWithoutACurrentUserFails) {
    // With the owner's role held, the missing user is what stops the creation: there is no
    // personal role to give the first right to.
    corpProxy->user = User();
    client.hold(level, role("owner"));
    const Controlled made(new Door_proxy(level, corp));
    EXPECT_EQ(made.get()->create(), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112133 244"});
}

TEST_F(ControlledTest, DestroyingDeletesTheRightsOfEveryType) {
    const Controlled object = doorWithRights({{"A", 0x10, 0, 1}, {"B", 0x08, 0, 2}});
    // Neither right names 0x04, so destruction is open to a client with some role at the level.
    // Without a role the evaluation would stay undecided.
    client.hold(level, role("A"));
    const std::string id = object.get()->id().asString().chars();
    EXPECT_EQ(object.get()->destroy(), 0) << raisedText();
    // The delete selects by object without naming a type, so B's right of type 2 goes along with
    // A's of type 1.
    EXPECT_NE(trace().find("DELETE FROM roleright3 WHERE c_object =  '" + id + "'"), std::string::npos);
    EXPECT_EQ(rows("c_object", "roleright3").find(id), std::string::npos);
    EXPECT_EQ(rows("c_id", "door3").find(id), std::string::npos);
}

}  // namespace
}  // namespace controlled_proxy_test
}  // namespace coretest
