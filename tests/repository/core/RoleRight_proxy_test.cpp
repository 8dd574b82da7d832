// Role rights: the action names, the answers of a right for one action, its mask changes,
// its row and its names.
#include "AccessFixture.h"

#include "repository/core/ActionName.h"
#include "tests/support/SourceSelection.h"

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace role_right_proxy_test {
namespace {

// Checks what one role's right on a controlled object answers and how it changes. A right holds
// two bit masks, the allowed and the prohibited actions, and an action in neither mask is
// undefined. The tests make a right through a Door, either by createRight or from a stored row,
// then compare the masks in memory with the row in roleright3. The names of actions, answers and
// types are checked apart from any object. The initialiser below registers the file's
// VerboseMessages environment before the tests run.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

TEST(ActionNameTest, EachActionBitHasItsMessageAndAnythingElseIsAQuestionMark) {
    // Bits 0 to 9 are the named actions, with messages numbered in bit order: bit 0 gives 112070
    // and bit 9 gives 112079.
    for (int bit = 0; bit < 10; ++bit) {
        const FullName name = actionName(1u << bit);
        EXPECT_EQ(name.number(), 112070 + bit) << bit;
        EXPECT_NE(std::string(name.text().chars()), "?") << bit;
    }
    // A name belongs to exactly one bit. 0 has none, 3 and 0x30 have two each, and 0x400 is bit
    // 10, one past the last named action. Each gives the literal text "?" with message number 0.
    for (unsigned int other : {0u, 3u, 0x400u, 0x30u}) {
        const FullName name = actionName(other);
        EXPECT_EQ(name.number(), 0) << other;
        EXPECT_STREQ(name.text().chars(), "?") << other;
    }
}

TEST(AccessNameTest, EachAnswerOfAccessHasItsMessage) {
    EXPECT_EQ(RoleRight_proxy::accessName(AccessAllowed).number(), 112080);
    EXPECT_EQ(RoleRight_proxy::accessName(AccessUndefined).number(), 112081);
    EXPECT_EQ(RoleRight_proxy::accessName(AccessProhibited).number(), 112082);
    EXPECT_EQ(RoleRight_proxy::accessName(AccessUnknown).number(), 112083);
    // A value outside the four answers is named "?" instead of failing, and the same goes for a
    // type other than 1 and 2 below.
    EXPECT_STREQ(RoleRight_proxy::accessName(7).text().chars(), "?");
    EXPECT_EQ(RoleRight_proxy::typeName(1).number(), 112099);
    EXPECT_EQ(RoleRight_proxy::typeName(2).number(), 112100);
    EXPECT_STREQ(RoleRight_proxy::typeName(3).text().chars(), "?");
}

using RoleRightTest = AccessTest;

// The bit of Modify (0x10) also counts for Insert and ModifyList in allows and prohibits, but
// access looks at the masks without this widening. With 0x20 allowed and 0x10 prohibited, Insert
// has its own bit allowed, so access says AccessAllowed, while the prohibited Modify makes
// prohibits true and allows false. Freeze is not a list action, so an allowed Modify leaves it
// undefined.
TEST_F(RoleRightTest, ARightAnswersForOneActionWithModifyWideningTheListActions) {
    struct Case {
        int allowed;
        int prohibited;
        Controlled::Action action;
        bool allows;
        bool prohibits;
        Access access;
    } cases[] = {
        {0x10, 0, Controlled::Insert, true, false, AccessUndefined},
        {0x10, 0, Controlled::ModifyList, true, false, AccessUndefined},
        {0x20, 0x10, Controlled::Insert, false, true, AccessAllowed},
        {0, 0x10, Controlled::ModifyList, false, true, AccessUndefined},
        {0x10, 0, Controlled::Modify, true, false, AccessAllowed},
        {0, 0x10, Controlled::Modify, false, true, AccessProhibited},
        {0x08, 0x04, Controlled::Modify, false, false, AccessUndefined},
        {0x10, 0, Controlled::Freeze, false, false, AccessUndefined},
    };
    for (const Case& c : cases) {
        // Each case gets a Door of its own, so the masks of one case cannot reach the next.
        const Controlled object = doorWithRights({{"A", c.allowed, c.prohibited, 1}});
        const RoleRight right = object.get()->findRight(String("A"));
        ASSERT_FALSE(right.isNull()) << raisedText();
        RoleRight_proxy* proxy = right.get();
        SCOPED_TRACE(std::to_string(c.allowed) + "/" + std::to_string(c.prohibited) + " " + std::to_string(c.action));
        EXPECT_EQ(proxy->allows(c.action) != 0, c.allows);
        EXPECT_EQ(proxy->prohibits(c.action) != 0, c.prohibits);
        EXPECT_EQ(proxy->access(c.action), c.access);
        // undefines follows access and not the widened pair: with 0x10 allowed, Insert is both
        // allowed by allows and undefined by undefines.
        EXPECT_EQ(proxy->undefines(c.action) != 0, c.access == AccessUndefined);
    }
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// The three arguments of modify must have no bit in common. The triples share a bit between allow
// and prohibit, allow and undefine, and prohibit and undefine. Each is refused with -1 alone,
// without a message, and neither the masks nor the row change.
TEST_F(RoleRightTest, OverlappingMasksChangeNothing) {
    const RoleRight right = doorProxy()->createRight(role("A"), 1, 0x04, 0x02);
    ASSERT_FALSE(right.isNull()) << raisedText();
    const std::string before = rows("c_allowed, c_prohibited", "roleright3");
    for (const auto& [a, p, u] : std::vector<std::tuple<int, int, int>>{{0x10, 0x10, 0}, {0x10, 0, 0x10}, {0, 0x08, 0x08}}) {
        EXPECT_EQ(right.get()->modify(a, p, u), -1);
        EXPECT_EQ(right.get()->allowed(), 0x04u);
        EXPECT_EQ(right.get()->prohibited(), 0x02u);
    }
    EXPECT_EQ(rows("c_allowed, c_prohibited", "roleright3"), before);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// Allowing a bit takes it out of the prohibited mask, and bits not named stay as they are. From
// 4/2, modify(0x02, 0, 0x04) moves 2 over and drops 4, giving 2/0. Then modify(0x08, 0x10, 0) adds
// to both masks, giving 0x0a/0x10, which the row holds in decimal as 10 and 16.
TEST_F(RoleRightTest, ModifyMovesActionsBetweenTheMasksAndWritesTheRow) {
    const RoleRight right = doorProxy()->createRight(role("A"), 1, 0x04, 0x02);
    ASSERT_FALSE(right.isNull()) << raisedText();
    EXPECT_EQ(right.get()->modify(0x02, 0, 0x04), 0) << raisedText();
    EXPECT_EQ(right.get()->allowed(), 0x02u);
    EXPECT_EQ(right.get()->prohibited(), 0u);
    EXPECT_EQ(right.get()->modify(0x08, 0x10, 0), 0) << raisedText();
    EXPECT_EQ(right.get()->allowed(), 0x0au);
    EXPECT_EQ(right.get()->prohibited(), 0x10u);
    EXPECT_NE(rows("c_role, c_allowed, c_prohibited", "roleright3")
                  .find(std::string(role("A").get()->id().asString().chars()) + "|10|16"),
              std::string::npos);
}

// Each call moves one bit and clears it from the opposite mask. From 4/2, allowing Create (0x02)
// gives 6/0, prohibiting Destroy (0x04) gives 2/4, and undefining Destroy gives 2/0.
TEST_F(RoleRightTest, TheSingleActionChangesMoveOneAction) {
    const RoleRight right = doorProxy()->createRight(role("A"), 1, 0x04, 0x02);
    ASSERT_FALSE(right.isNull()) << raisedText();
    RoleRight_proxy* proxy = right.get();
    EXPECT_EQ(proxy->allow(Controlled::Create), 0);
    EXPECT_EQ(proxy->allowed(), 0x06u);
    EXPECT_EQ(proxy->prohibited(), 0u);
    EXPECT_EQ(proxy->prohibit(Controlled::Destroy), 0);
    EXPECT_EQ(proxy->allowed(), 0x02u);
    EXPECT_EQ(proxy->prohibited(), 0x04u);
    EXPECT_EQ(proxy->undefine(Controlled::Destroy), 0);
    EXPECT_EQ(proxy->prohibited(), 0u);
    // The newline in the pattern ends the match at the column, so a prohibited mask that merely
    // starts with 0 would not pass.
    EXPECT_NE(rows("c_id, c_allowed, c_prohibited", "roleright3")
                  .find(std::string(proxy->id().asString().chars()) + "|2|0\n"),
              std::string::npos);
}

TEST_F(RoleRightTest, SingleActionChangesOfAListActionKeepTheMasksApart) {
    const RoleRight right = doorProxy()->createRight(role("A"), 1, 0x10, 0);
    ASSERT_FALSE(right.isNull()) << raisedText();
    RoleRight_proxy* proxy = right.get();
    // The change touches Insert's own bit 0x20 and leaves Modify's 0x10 allowed, although the two
    // are read together by allows and prohibits.
    EXPECT_EQ(proxy->prohibit(Controlled::Insert), 0);
    EXPECT_EQ(proxy->allowed(), 0x10u);
    EXPECT_EQ(proxy->prohibited(), 0x20u);
    // Allowing ModifyList succeeds here without lifting the prohibition of 0x20, so the masks stay
    // 0x10/0x20 and share no bit.
    EXPECT_EQ(proxy->allow(Controlled::ModifyList), 0);
    EXPECT_EQ(proxy->allowed(), 0x10u);
    EXPECT_EQ(proxy->prohibited(), 0x20u);
    EXPECT_EQ(proxy->undefine(Controlled::Insert), 0);
    EXPECT_EQ(proxy->allowed(), 0x10u);
    EXPECT_EQ(proxy->prohibited(), 0u);
    EXPECT_EQ(proxy->allowed() & proxy->prohibited(), 0u);
}

TEST_F(RoleRightTest, AStoredRightReadsItsFiveColumnsAndNamesItsRoleFirst) {
    // The Door already has a right of another role with other masks and another type, so values
    // taken from the wrong row would show.
    const Controlled object = doorWithRights({{"B", 0x18, 0x200, 2}});
    const OBID id = insertRight(object, "A", 0x01, 0x02, 1);
    const RoleRight right(id);
    RoleRight_proxy* proxy = right.get();
    ASSERT_NE(proxy, nullptr);
    // Comparing proxies and not identifiers shows that the references in the row resolve to the
    // objects already in memory.
    EXPECT_EQ(proxy->object().get(), object.get());
    EXPECT_EQ(proxy->role().get(), role("A").get());
    EXPECT_EQ(proxy->type(), 1);
    EXPECT_EQ(proxy->allowed(), 0x01u);
    EXPECT_EQ(proxy->prohibited(), 0x02u);
    EXPECT_STREQ(proxy->tableName().chars(), "roleright3");
    EXPECT_EQ(proxy->tableOwner(), object.get()->tableOwner());
    EXPECT_STREQ(proxy->fullName().chars(), "The right of Role A on Door");
}

TEST_F(RoleRightTest, ANewRightTakesItsTableFromItsObjectsOwnerAndWritesItsRow) {
    const RoleRight right = doorProxy()->createRight(role("B"), 2, 0x30, 0x40);
    ASSERT_FALSE(right.isNull()) << raisedText();
    // The table id in the new identifier is the one of the Door's owner, and it selects the table
    // roleright3.
    EXPECT_EQ(right.get()->id().extra, kTableId);
    EXPECT_STREQ(right.get()->id().className.chars(), "RoleRight");
    const std::string expected = std::string(right.get()->id().asString().chars()) + "|" +
                                 door.get()->id().asString().chars() + "|" + role("B").get()->id().asString().chars() +
                                 "|2|48|64";
    EXPECT_NE(rows("c_id, c_object, c_role, c_type, c_allowed, c_prohibited", "roleright3").find(expected),
              std::string::npos);
}

TEST_F(RoleRightTest, UnloadingKeepsTheRoleSoTheRightStaysFoundByIt) {
    const RoleRight right = doorProxy()->findRight(String("owner"));
    ASSERT_FALSE(right.isNull()) << raisedText();
    right.get()->unload();
    // The state is checked before the other calls, because these may fetch the row again.
    EXPECT_EQ(right.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(doorProxy()->findRoleRight(role("owner"), 1).get(), right.get());
    EXPECT_EQ(right.get()->allowed(), 0x01u);
    EXPECT_EQ(right.get()->object().get(), door.get());
}

TEST_F(RoleRightTest, ARowOfNoObjectAndNoRoleReadsAsNullHandlesAndGrantsNothing) {
    // A right as a conversion may store it: nil object and role identifiers.
    DatabaseObject row;
    // The columns are described before values are set by name, and the rewind below puts the row
    // back at its first column for fromRow.
    RoleRight_proxy::describeColumns(row);
    row.set("c_id", OBID::create("RoleRight", kRunImplemId, 0));
    row.set("c_object", OBID::nil());
    row.set("c_role", OBID::nil());
    row.set("c_type", 1);
    row.set("c_allowed", 0x10);
    row.set("c_prohibited", 0);
    row.rewind();
    const RoleRight right = RoleRight_proxy::fromRow(row);
    ASSERT_FALSE(right.isNull());
    EXPECT_TRUE(right.get()->object().isNull());
    EXPECT_TRUE(right.get()->role().isNull());
    // A right takes its table owner from its object, so without an object there is none, and no
    // corporate either. This is answered with null and raises no message.
    EXPECT_EQ(right.get()->tableOwner(), nullptr);
    EXPECT_TRUE(right.get()->corporate().isNull());
    EXPECT_EQ(right.get()->type(), 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

}  // namespace
}  // namespace role_right_proxy_test
}  // namespace coretest
