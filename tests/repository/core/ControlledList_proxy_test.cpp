// Controlled lists: the owner asked first for some actions (its refusal kept as a warning when
// the list allows), the new-child rights and their index, members joining and receiving those
// rights (down a tree of lists), a null member refused, also in a served request, changes,
// loading and destroying a list with its members. The list class is the tests' own (Shelf,
// table "shelf3"), owned by a Door.
#include "AccessFixture.h"
#include "ServedRequest.h"

#include "orb/HandleArgs.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/CurrentClient.h"
#include "repository/core/RepositoryClient.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "tests/orb/XdrTestBuffer.h"
#include "tests/support/SourceSelection.h"

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace controlled_list_proxy_test {
namespace {

// A namespace-scope constant, so the verbose environment is added for this file before its tests
// run.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

inline const ORB_MethodEntry kShelfMethods[] = {{"_packObject()", 0, nullptr}};
// Both the constructor for new shelves and the registration below take this description, so a
// created Shelf and one made from an id belong to the same class.
inline const ORB_ClassInfo kShelfInfo = {"Shelf", "Shelf", 1, kShelfMethods, {0, 0, 0}};

// A list of the owner of table id kTableId whose members a test sets; fetching them can be
// made to raise a message.
class Shelf_proxy : public virtual ControlledList_proxy {
public:
    // Makes a proxy for a stored Shelf whose columns are still to be fetched.
    // RepositoryObject_proxy is a virtual base, so this most derived class has to initialise it
    // itself; an initialiser further up would be ignored.
    explicit Shelf_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}
    // Makes a new Shelf below owner. It becomes a row only when create is called.
    explicit Shelf_proxy(const ControlledObject& owner)
        : RepositoryObject_proxy(kShelfInfo, kTableId), ControlledList_proxy(kShelfInfo, owner) {}

    const std::type_info& typeId() const override { return typeid(Shelf_proxy); }
    // The address is returned as void*, so it must be adjusted to exactly the type asked for. A
    // caller may cast it back to that type and to no other, since a base can lie at a different
    // address.
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Shelf_proxy)) return this;
        return ControlledList_proxy::castTo(type);
    }
    void describeRow(DatabaseObject& row) override { ControlledList_proxy::describeColumns(row); }
    String fullName() override { return String("Shelf"); }
    String tableName() override { return String("shelf3"); }
    TableOwner* tableOwner() override { return &owner_; }
    ORB_Sequence<ControlledObject> members() override {
        // The failure shows only as an ERROR on the stack; the sequence is returned all the same.
        // A caller has to look at the stack to tell a failed fetch from a list without members.
        if (membersFail) ExceptionHandler::instance().add(ERROR, "members unreadable");
        return contents;
    }

    // Tests fill this directly. insert does not add to it, so only destruction and the loading of
    // members see what is put here.
    ORB_Sequence<ControlledObject> contents;
    bool membersFail = false;

private:
    // tableOwner hands out this member's address, which is good as long as the proxy lives.
    TableOwner owner_{static_cast<int>(kTableId)};
};

inline ORB_proxy* makeShelf(const OBID& id) { return new Shelf_proxy(id); }
inline const ORB_ClassRegistration kShelfRegistration[] = {{&kShelfInfo, &typeid(Shelf_proxy), &makeShelf}};

// Gives null for an object of another class. The tests use the result unchecked, so they pass only
// handles known to be shelves, or lists in the case of listOf.
Shelf_proxy* shelfOf(const ControlledObject& list) { return dynamic_cast<Shelf_proxy*>(list.get()); }
ControlledList_proxy* listOf(const ControlledObject& list) { return dynamic_cast<ControlledList_proxy*>(list.get()); }

// The access fixture with Shelf registered, its table and class record (every action), and
// one stored Shelf owned by the stored Door.
class ControlledListTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        // The class is registered, its table created and its class record stored before newShelf,
        // which needs them to store the first Shelf.
        ORB_registerTable(kShelfRegistration, 1);
        ORB_admin::instance()->fillRegistry();
        run("CREATE TABLE shelf3 (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER, c_owner VARCHAR(80), "
            "c_hasncacl INTEGER)");
        shelfRecord = makeRecord("Shelf", kAllActions);
        shelf = newShelf();
    }
    void TearDown() override {
        // The handles are released first, so that this fixture holds no Shelf or class record when
        // the base takes down what they rest on.
        shelf = ControlledObject();
        shelfRecord = ControlledClass();
        AccessTest::TearDown();
    }

    ControlledObject owner() const { return ControlledObject(dynamic_cast<ControlledObject_proxy*>(door.get())); }

    // A new Shelf of the Door, created by the owner (which gives "owner" action 1 on it).
    ControlledObject newShelf() {
        const ControlledObject made(new Shelf_proxy(owner()));
        // The role is held only for create and cleared afterwards, so a test starts with no role
        // at the level and has to hold what it needs.
        client.hold(level, role("owner"));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        client.clear();
        return made;
    }

    // A new Door, created by the owner.
    ControlledObject newDoor() {
        const ControlledObject made(new Door_proxy(level, corp));
        client.hold(level, role("owner"));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        client.clear();
        return made;
    }

    // A Shelf of the Door written directly with the two flags, read afresh from its row.
    ControlledObject shelfRow(int hasAcl, int hasNewChildAcl) {
        // Writing the row by hand lets the flags differ from the rights really stored, which the
        // tests of flag handling need. Both flags can be 0 here, while a created Shelf has an own
        // right from the start.
        const OBID id = OBID::create("Shelf", kRunImplemId, kTableId);
        run(std::string("INSERT INTO shelf3 VALUES ('") + id.asString().chars() + "', " + std::to_string(hasAcl) +
            ", '" + door.get()->id().asString().chars() + "', " + std::to_string(hasNewChildAcl) + ")");
        return ControlledObject(id);
    }

    // Gives role the new-child right on list, as the owner.
    void giveNewChildRight(const ControlledObject& list, const char* roleName, int allowed, int prohibited) {
        // The client holds no role when this returns. A test must therefore hold its own role
        // after its last call, or it would be evaluated without one.
        client.hold(level, role("owner"));
        ASSERT_EQ(listOf(list)->modifyNewChildRights(String(roleName), allowed, prohibited, 0), 0) << raisedText();
        client.clear();
    }

    // Gives role an own right on object, as the owner.
    void giveRight(const ControlledObject& object, const char* roleName, int allowed, int prohibited) {
        // Ends with clear as well, so roles held by the test before the call are gone. The 1 is
        // the type of an own right; new-child rights have type 2.
        client.hold(level, role("owner"));
        ASSERT_FALSE(object.get()->createRight(role(roleName), 1, allowed, prohibited).isNull()) << raisedText();
        client.clear();
    }

    // Gives the own flag and the new-child flag as one line: "1|0\n" is a list with rights of its
    // own and none for new children.
    std::string shelfFlags(const ControlledObject& list) {
        return rows("c_hasacl, c_hasncacl", std::string("shelf3 WHERE c_id = '") + list.get()->id().asString().chars() +
                                               "'");
    }

    ControlledClass shelfRecord;
    ControlledObject shelf;
};

TEST_F(ControlledListTest, ARowKeepsItsOwnerAndTheListTakesTheOwnersCorporateAndLevel) {
    // The rows are committed before the cached state is dropped, so that the list read again comes
    // from the database.
    run("COMMIT WORK");
    const OBID id = shelf.get()->id();
    CacheControl::reset();
    listOf(shelf)->clearCache();
    // The row holds the owner's id but neither corporate nor level; both answers below are reached
    // through the owner.
    const ControlledObject again(id);
    EXPECT_EQ(listOf(again)->owner().get(), owner().get());
    EXPECT_EQ(again.get()->corporate().get(), corp.get());
    EXPECT_EQ(again.get()->securityLevel().get(), level.get());
    EXPECT_EQ(listOf(again)->hasNewChildAcl(), 0);
    EXPECT_EQ(shelfFlags(shelf), "1|0\n");
}

TEST_F(ControlledListTest, TheOwnersRefusalStaysOnTheStackWhileTheListsRightsAllow) {
    // 0x10 covers Modify: the Door prohibits it to A and the Shelf allows it to A, so the two
    // answers contradict each other and the list's must win.
    giveRight(owner(), "A", 0, 0x10);
    giveRight(shelf, "A", 0x10, 0);
    client.hold(level, role("A"));
    // The silent form gives 1 and leaves nothing behind; only the checking form keeps the owner's
    // refusal, turned into a warning.
    EXPECT_EQ(shelf.get()->hasPermission(Controlled::Modify), 1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(shelf.get()->checkPermission(Controlled::Modify), 0);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112105 492"});
    EXPECT_EQ(raised()[0].severity, WARNING) << "an error left would abort the allowed work";
}

TEST_F(ControlledListTest, TheOwnersRefusalStaysAnErrorWhenTheListRefusesToo) {
    giveRight(owner(), "A", 0, 0x10);
    // The list's right for 0x10 goes to B, so A is refused there for lack of a grant (112104),
    // while the owner's refusal comes from a prohibition (112105). The owner is asked first, so
    // its message leads.
    giveRight(shelf, "B", 0x10, 0);
    client.hold(level, role("A"));
    EXPECT_EQ(shelf.get()->checkPermission(Controlled::Modify), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112104 512"}));
    EXPECT_EQ(raised()[0].severity, ERROR);
    EXPECT_EQ(raised()[1].severity, ERROR);
}

// The owner refuses changing rights, the list allows it: the change made in a level of its
// own is committed when the level ends.
TEST_F(ControlledListTest, AChangeTheListAllowsDespiteItsOwnersRefusalIsCommitted) {
    // 0x01 is the action that changing rights needs: prohibited to A on the Door, allowed on the
    // Shelf.
    giveRight(owner(), "A", 0, 0x01);
    giveRight(shelf, "A", 0x01, 0);
    client.hold(level, role("A"));
    {
        // The block matters: the level ends when change is destroyed, and the checks after it need
        // to see the outcome of that end. Had the owner's refusal stayed an error, the new right
        // would not be stored.
        TransactionOnLevel change;
        ASSERT_EQ(change.begin(), 0) << raisedText();
        EXPECT_EQ(shelf.get()->modifyPermission(String("B"), 0x08, 0, 0), 0) << raisedText();
    }
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112105 492"});
    EXPECT_EQ(raised()[0].severity, WARNING);
    // B's right is read from the table and not from the list's cache: allowed 8, prohibited 0.
    EXPECT_EQ(rows("c_allowed, c_prohibited", std::string("roleright3 WHERE c_role = '") +
                                                   role("B").get()->id().asString().chars() + "'"),
              "8|0\n");
}

TEST_F(ControlledListTest, TheOwnersAllowanceDoesNotOverruleTheListsRefusal) {
    // 0x08 covers Read and only the list prohibits it. The single message shows that the owner had
    // raised none.
    giveRight(shelf, "A", 0, 0x08);
    client.hold(level, role("A"));
    EXPECT_EQ(shelf.get()->checkPermission(Controlled::Read), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112105 492"});
}

TEST_F(ControlledListTest, TheOwnersUndecidableAnswerDecidesOnlyTheActionsItIsAskedFor) {
    // No roles at the level and an owner with rights: the owner's evaluation gives -1.
    const ControlledObject open = shelfRow(0, 0);
    struct Case {
        Controlled::Action action;
        int expected;
    } cases[] = {{Controlled::ChangeRights, -1}, {Controlled::Read, -1}, {Controlled::Modify, -1},
                 {Controlled::Insert, 1}, {Controlled::ModifyList, 1}, {Controlled::Destroy, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(listOf(open)->access(c.action, level, 1), c.expected) << c.action;
    }
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ControlledListTest, NewChildRightsAreNotTheListsOwnAndWidenItsAccessList) {
    const ControlledObject open = shelfRow(0, 0);
    // The prohibition is meant for future members. It sets the new-child flag and counts towards
    // hasAnyAcl, but leaves the list's own rights empty.
    giveNewChildRight(open, "A", 0, 0x10);
    EXPECT_EQ(listOf(open)->hasNewChildAcl(), 1);
    EXPECT_EQ(listOf(open)->hasAcl(), 0);
    EXPECT_EQ(listOf(open)->hasAnyAcl(), 1);
    EXPECT_TRUE(listOf(open)->rights().length == 0);
    client.hold(level, role("A"));
    // The qualified name calls the base's evaluation directly and leaves out the question to the
    // owner. A is allowed although A's new-child right prohibits 0x10, so that right does not bear
    // on the list itself.
    EXPECT_EQ(listOf(open)->Controlled_proxy::access(Controlled::Modify, level, 1), 1);
    EXPECT_EQ(shelfFlags(open), "0|1\n");
}

TEST_F(ControlledListTest, ModifyingNewChildRightsKeepsUnsupportedActionsWithoutWarning) {
    // The class record now supports 0x10 alone, and 0x300 lies wholly outside it. The mask is kept
    // whole because new-child rights are meant for members, whose classes may support other
    // actions.
    makeRecord("Shelf", 0x10);
    giveNewChildRight(shelf, "A", 0x300, 0);
    const RoleRight right = listOf(shelf)->findNewChildRight(String("A"));
    ASSERT_FALSE(right.isNull());
    EXPECT_EQ(right.get()->allowed(), 0x300u);
    EXPECT_EQ(right.get()->type(), 2);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_TRUE(listOf(shelf)->findNewChildRight(String("a")).isNull());
}

TEST_F(ControlledListTest, OverlappingMasksChangeNothingAndSayNothing) {
    client.hold(level, role("owner"));
    // 0x10 is both allowed and prohibited here. In the next call 0x08 is prohibited and at the
    // same time in the last mask, the one of actions to take away. Each overlap gives -1 before
    // any right is made.
    EXPECT_EQ(listOf(shelf)->modifyNewChildRights(String("A"), 0x10, 0x10, 0), -1);
    EXPECT_EQ(listOf(shelf)->modifyNewChildRights(String("A"), 0, 0x08, 0x08), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(listOf(shelf)->newChildRights().length, 0);
}

TEST_F(ControlledListTest, ChangingNewChildRightsNeedsActionOneOnTheList) {
    client.hold(level, role("A"));
    giveRight(owner(), "A", 0, 0x01);
    // Held a second time because giveRight clears the client's roles.
    client.hold(level, role("A"));
    EXPECT_EQ(listOf(shelf)->modifyNewChildRights(String("A"), 0x10, 0, 0), -1);
    // First the owner's prohibition, then the list, whose action 1 was given to the owner role
    // only, and last the failed change itself.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112104 512", "112125 565"}));
}

TEST_F(ControlledListTest, RemovingTheLastNewChildRightClearsTheFlagAndKeepsTheOwnRights) {
    giveNewChildRight(shelf, "A", 0x18, 0);
    EXPECT_EQ(shelfFlags(shelf), "1|1\n");
    client.hold(level, role("owner"));
    // Taking 0x18 out of an allowed mask of 0x18 leaves both masks 0. Such a right is removed
    // instead of kept empty, and as it was the last one the flag goes back to 0.
    EXPECT_EQ(listOf(shelf)->modifyNewChildRights(String("A"), 0, 0, 0x18), 0) << raisedText();
    EXPECT_EQ(listOf(shelf)->hasNewChildAcl(), 0);
    EXPECT_EQ(shelfFlags(shelf), "1|0\n");
    EXPECT_FALSE(shelf.get()->findRight(String("owner")).isNull());
    // The one row left has type 1, the right that creation gave the owner role.
    EXPECT_EQ(rows("c_type", std::string("roleright3 WHERE c_object = '") + shelf.get()->id().asString().chars() + "'"),
              "1\n");
}

TEST_F(ControlledListTest, NewChildRightsAreReadOnceByTheirType) {
    const ControlledObject stored = shelfRow(0, 1);
    // The last argument is the type: A's right is one for new children, B's is an own right of the
    // same list. Only A's may show up in newChildRights.
    insertRight(Controlled(stored.get()), "A", 0x10, 0, 2);
    insertRight(Controlled(stored.get()), "B", 0x20, 0, 1);
    EXPECT_EQ(listOf(stored)->newChildRights().length, 1);
    EXPECT_FALSE(listOf(stored)->findNewChildRight(String("A")).isNull());
    EXPECT_TRUE(listOf(stored)->findNewChildRight(String("B")).isNull());
    // Counted after the first reading, so the second call must answer from the cached index
    // without a statement.
    const int statements = rightsStatements();
    EXPECT_EQ(listOf(stored)->newChildRights().length, 1);
    EXPECT_EQ(rightsStatements(), statements);
    EXPECT_NE(trace().find("and c_type   =  2"), std::string::npos);
}

TEST_F(ControlledListTest, ListsWithoutTheFlagQueryNoNewChildRights) {
    const ControlledObject stored = shelfRow(0, 0);
    // A matching row exists, yet with the flag at 0 it is neither queried nor found. Whoever
    // stores a new-child right must therefore set the flag too.
    insertRight(Controlled(stored.get()), "A", 0x10, 0, 2);
    const int statements = rightsStatements();
    EXPECT_EQ(listOf(stored)->newChildRights().length, 0);
    EXPECT_EQ(rightsStatements(), statements);
}

TEST_F(ControlledListTest, UnreadableNewChildRightsGiveNoIndex) {
    const ControlledObject stored = shelfRow(0, 1);
    // The flag is 1, so the index has to be queried and the missing table makes that fail. The
    // answer is null and not an empty index, which would pass for a list without such rights.
    run("DROP TABLE roleright3");
    EXPECT_EQ(listOf(stored)->newChildRightsIndex(), nullptr);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112159 465");
    EXPECT_NE(raised().back().text.find("Shelf"), std::string::npos) << raisedText();
}

TEST_F(ControlledListTest, AJoiningMemberGetsTheNewChildRightsCutToItsActions) {
    // Doors now support every action but 0x08. Of the list's 0x18 the member keeps 0x18 & ~0x08 =
    // 0x10.
    makeRecord("Door", kAllActions & ~0x08);
    giveNewChildRight(shelf, "A", 0x18, 0);
    const ControlledObject member = newDoor();
    client.hold(level, role("owner"));
    EXPECT_EQ(listOf(shelf)->insert(member), 0) << raisedText();
    const RoleRight right = member.get()->findRight(String("A"));
    ASSERT_FALSE(right.isNull());
    EXPECT_EQ(right.get()->allowed(), 0x10u);
    EXPECT_EQ(right.get()->prohibited(), 0u);
}

TEST_F(ControlledListTest, AJoiningListAlsoTakesThemAsItsNewChildRightsUncut) {
    // Shelves lack 0x08 here, so a joining list gets 0x10 as its own right for A but the full 0x18
    // as new-child right: its members may be of classes that do support 0x08.
    makeRecord("Shelf", kAllActions & ~0x08);
    giveNewChildRight(shelf, "A", 0x18, 0);
    giveNewChildRight(shelf, "B", 0x08, 0);
    const ControlledObject inner = newShelf();
    // The inner list has its own rule for B before it joins. The outer list's 0x08 for B must
    // neither replace it nor be merged into it.
    giveNewChildRight(inner, "B", 0, 0x04);
    const ControlledObject member = newDoor();
    client.hold(level, role("owner"));
    EXPECT_EQ(listOf(shelf)->insert(inner), 0) << raisedText();
    const RoleRight own = inner.get()->findRight(String("A"));
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(own.get()->allowed(), 0x10u);
    const RoleRight forChildren = listOf(inner)->findNewChildRight(String("A"));
    ASSERT_FALSE(forChildren.isNull());
    EXPECT_EQ(forChildren.get()->allowed(), 0x18u);
    // A role that had a new-child right keeps it as it was.
    const RoleRight kept = listOf(inner)->findNewChildRight(String("B"));
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept.get()->allowed(), 0u);
    EXPECT_EQ(kept.get()->prohibited(), 0x04u);
    EXPECT_EQ(shelfFlags(inner), "1|1\n");
    // And they pass on to what joins the inner list (A's modify right now also rules
    // inserting into it).
    client.hold(level, role("A"));
    EXPECT_EQ(listOf(inner)->insert(member), 0) << raisedText();
    ASSERT_FALSE(member.get()->findRight(String("A")).isNull());
    // Doors support every action in this test, so the full 0x18 arrives two lists down. Had the
    // inner list stored the cut mask, only 0x10 would.
    EXPECT_EQ(member.get()->findRight(String("A")).get()->allowed(), 0x18u);
}

TEST_F(ControlledListTest, InsertingIsRefusedWithoutActionInsert) {
    giveNewChildRight(shelf, "A", 0x10, 0);
    // 0x20 is the action for inserting. Permission is decided before rights are handed on, so
    // after the refusal the member has no right for A.
    giveRight(shelf, "B", 0, 0x20);
    const ControlledObject member = newDoor();
    client.hold(level, role("B"));
    EXPECT_EQ(listOf(shelf)->insert(member), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112105 492"});
    EXPECT_TRUE(member.get()->findRight(String("A")).isNull());
}

TEST_F(ControlledListTest, ANullMemberIsRefusedAndTheListStaysAsItWas) {
    giveNewChildRight(shelf, "A", 0x10, 0);
    client.hold(level, role("owner"));
    // Trace length and number of role questions are noted after the set-up, so the comparisons
    // below show that the null member is refused before a permission is evaluated or a statement
    // runs.
    const std::size_t traced = trace().size();
    const int asked = client.hasRoleCalls;
    EXPECT_EQ(listOf(shelf)->insert(ControlledObject()), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112173 0"});
    EXPECT_EQ(raised()[0].text, "ControlledObject no longer exists in the database.");
    EXPECT_EQ(traceSince(traced), "") << "no statement ran";
    EXPECT_EQ(client.hasRoleCalls, asked) << "no permission was asked";
    EXPECT_EQ(shelfFlags(shelf), "1|1\n");
}

// A member that arrives as the nil identifier: the request's work is refused, the level
// aborts and the reply fails.
TEST_F(ControlledListTest, ANullMemberOfAServedRequestFailsTheReply) {
    {
        RepositoryClient served;
        ASSERT_EQ(served.acceptRequest(fullRequest(41, "hosta", "owner")), 0) << raisedText();
        ASSERT_TRUE(Transaction::active());
        orbtest::Encoder wire;
        // The argument's handle is left null and goes through a real encoding and decoding, so
        // insert gets what a served request would deliver.
        ORB_HandleValuedArg<ControlledObject> sent(ORB_AbstractArgument::kOutput);
        sent.write(wire.stream());
        orbtest::Decoder in(wire.bytes());
        ORB_HandleValuedArg<ControlledObject> member(ORB_AbstractArgument::kInput);
        member.read(in.stream());
        // A null handle is a valid value on the wire: the stream stays good and only insert
        // refuses it.
        ASSERT_TRUE(in.stream().good());
        ASSERT_TRUE(member.value.isNull());
        EXPECT_EQ(listOf(shelf)->insert(member.value), -1);
        // Finishing the reply ends the request's transaction. The message raised by insert is
        // still on the stack then, so the reply fails.
        served.finishReply(nullptr);
        EXPECT_TRUE(replyFailed(served));
        EXPECT_FALSE(Transaction::active());
        EXPECT_EQ(raisedNumbers(), std::vector<int>{112173});
    }
    // Drops the default client before the list's row is looked at outside the served request.
    destroyDefaultClient();
    EXPECT_EQ(shelfFlags(shelf), "1|0\n");
}

TEST_F(ControlledListTest, AMemberListWithoutNewChildIndexRefusesTheRights) {
    const ControlledObject parent = shelfRow(0, 0);
    // Only the inner list has the new-child flag. With the table gone its index cannot be read,
    // whereas the parent needs no query, so the failure lies with the member.
    const ControlledObject inner = shelfRow(0, 1);
    run("DROP TABLE roleright3");
    client.hold(level, role("owner"));
    EXPECT_EQ(listOf(parent)->insert(inner), -1);
    const std::vector<std::string> lines = raisedLines();
    // Guards the end() - 2 below. Only the last two messages are compared, as the database may put
    // its own before them.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"112159 465", "112125 265"}));
}

TEST_F(ControlledListTest, AMemberListFailingToStoreANewChildRightReportsIt) {
    giveNewChildRight(shelf, "A", 0x10, 0);
    // Loads the list's index while the table still exists. Handing on the rights then needs no
    // query on the list's side, and the failure arises when the inner list stores its copy.
    ASSERT_NE(listOf(shelf)->newChildRightsIndex(), nullptr);
    const ControlledObject inner = shelfRow(0, 0);
    run("DROP TABLE roleright3");
    client.hold(level, role("owner"));
    EXPECT_EQ(listOf(shelf)->insert(inner), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedLines().back(), "112125 279");
}

TEST_F(ControlledListTest, ModifyingNeedsActionModifyList) {
    // 0x40 is the action for modifying a list. It is prohibited to B only; A has no right on the
    // list and still passes.
    giveRight(shelf, "B", 0, 0x40);
    client.hold(level, role("A"));
    EXPECT_EQ(listOf(shelf)->modify(), 0) << raisedText();
    client.clear();
    client.hold(level, role("B"));
    EXPECT_EQ(listOf(shelf)->modify(), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112105 492"});
}

TEST_F(ControlledListTest, AMemberLeavesThroughTheModifyCheckInTheBase) {
    const ControlledObject member = newDoor();
    giveRight(shelf, "B", 0, 0x40);
    client.hold(level, role("A"));
    // The Door was not put into contents, so the two answers differ only by the role held: A
    // passes and B meets the prohibition of 0x40.
    EXPECT_EQ(listOf(shelf)->removeMember(member), 0) << raisedText();
    client.clear();
    client.hold(level, role("B"));
    EXPECT_EQ(listOf(shelf)->removeMember(member), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112105 492"});
}

TEST_F(ControlledListTest, DestroyingStopsAtTheFirstMemberThatRefuses) {
    const ControlledObject first = newDoor();
    const ControlledObject second = newDoor();
    const ControlledObject third = newDoor();
    // 0x04 is the action for destroying. Only the middle member prohibits it to A, so the test can
    // tell what happens before the refusal from what happens after it.
    giveRight(second, "A", 0, 0x04);
    // Asking for the element at the current length makes room for one more, so each pass appends.
    for (const ControlledObject& member : {first, second, third}) {
        *shelfOf(shelf)->contents.at(shelfOf(shelf)->contents.length, 1) = member;
    }
    client.hold(level, role("A"));
    EXPECT_EQ(shelf.get()->destroy(), -1);
    // The refusal comes first, then 112140 from the second Door and again from the list that was
    // destroying it.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112140 196", "112140 245"}));
    const std::string doors = rows("c_id", "door3");
    // The first Door is already deleted and destroy does not bring it back; undoing that is left
    // to the surrounding transaction. The third was not reached and the list keeps its row.
    EXPECT_EQ(doors.find(first.get()->id().asString().chars()), std::string::npos);
    EXPECT_NE(doors.find(second.get()->id().asString().chars()), std::string::npos);
    EXPECT_NE(doors.find(third.get()->id().asString().chars()), std::string::npos);
    EXPECT_NE(rows("c_id", "shelf3").find(shelf.get()->id().asString().chars()), std::string::npos);
}

TEST_F(ControlledListTest, DestroyingRemovesTheMembersTheListAndRightsOfBothTypes) {
    // Adds a right of type 2 to the one of type 1 from creation, so the last query shows that both
    // kinds go with the list.
    giveNewChildRight(shelf, "A", 0x10, 0);
    const ControlledObject member = newDoor();
    *shelfOf(shelf)->contents.at(0, 1) = member;
    client.hold(level, role("owner"));
    EXPECT_EQ(shelf.get()->destroy(), 0) << raisedText();
    EXPECT_EQ(rows("c_id", "door3").find(member.get()->id().asString().chars()), std::string::npos);
    EXPECT_EQ(rows("c_id", "shelf3"), "");
    EXPECT_EQ(rows("c_id", std::string("roleright3 WHERE c_object = '") + shelf.get()->id().asString().chars() + "'"),
              "");
}

TEST_F(ControlledListTest, MembersThatCannotBeFetchedStopTheDestruction) {
    // Contents is empty here, so a destroy that looked only at the sequence would find no members
    // and delete the list. The error on the stack has to stop it.
    shelfOf(shelf)->membersFail = true;
    EXPECT_EQ(shelf.get()->destroy(), -1);
    ASSERT_EQ(raised().size(), 2u);
    // The first message is the one raised by members, the second that of the destruction giving
    // up.
    EXPECT_EQ(raisedLines()[1], "112140 237");
    EXPECT_NE(rows("c_id", "shelf3").find(shelf.get()->id().asString().chars()), std::string::npos);
}

TEST_F(ControlledListTest, LoadingWithMembersReadsTheRowAgainAndFailsWithoutMembers) {
    run(std::string("UPDATE shelf3 SET c_hasncacl = 1 WHERE c_id = '") + shelf.get()->id().asString().chars() + "'");
    // The update went past the proxy, so the flag in memory is still 0. loadWithMembers reads the
    // row first, which makes it 1, and fails afterwards because this class does not load members.
    EXPECT_EQ(listOf(shelf)->hasNewChildAcl(), 0);
    EXPECT_EQ(listOf(shelf)->loadWithMembers(), -1);
    EXPECT_EQ(listOf(shelf)->hasNewChildAcl(), 1);
    EXPECT_EQ(listOf(shelf)->loadMembers(), -1);
    EXPECT_EQ(listOf(shelf)->members().length, 0);
}

TEST_F(ControlledListTest, ClearingTheCacheForgetsOwnerAndNewChildRights) {
    giveNewChildRight(shelf, "A", 0x10, 0);
    // The right and the flag are committed before the cache is cleared, so all that is asked for
    // below can be read back from the database.
    run("COMMIT WORK");
    listOf(shelf)->clearCache();
    EXPECT_EQ(listOf(shelf)->owner().get(), owner().get());
    EXPECT_EQ(listOf(shelf)->hasNewChildAcl(), 1);
    EXPECT_FALSE(listOf(shelf)->findNewChildRight(String("A")).isNull());
}

}  // namespace
}  // namespace controlled_list_proxy_test
}  // namespace coretest
