// Property reference lists: members by name then type, refusing a second pair, reading them
// from the two kinds' tables (again when the list is fetched again), the read check on every
// reading answer, removal, a null reference refused, and the navigation to the owning system
// version.
#include "PropRefFixture.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

namespace coretest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace property_reference_list_proxy_test {
namespace {

// Runs property reference lists against real tables. Each test starts with one newly created list,
// fills it through insert or by writing rows straight into fipropref3 and itpropref3, and then
// checks the order of the members and the messages raised. Rows written directly are picked up by
// fresh, which commits and clears the list's cache so that the next access reads again. Permission
// depends on the role held through client at the moment of the call, so the tests switch roles
// between steps. Raised messages accumulate until ExceptionHandler is cleared, so the tests clear
// them before checking the next failure.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Adds one stored list to the base fixture, so proprefl3 holds exactly one row when a test body
// begins.
class PropertyReferenceListTest : public PropRefTest {
protected:
    void SetUp() override {
        // The base must be set up first, because newList uses its system version, security level
        // and client.
        PropRefTest::SetUp();
        list = newList();
    }
    void TearDown() override {
        // The empty handle gives up this fixture's hold on the list before the base takes down
        // what the list refers to.
        list = PropertyReferenceList();
        PropRefTest::TearDown();
    }

    // A new list of the system version, created by the owner.
    PropertyReferenceList newList() {
        const PropertyReferenceList made(new PropertyReferenceList_proxy(version));
        // The owner role is held for the creation alone and dropped again, so a test that needs a
        // permission has to hold a role itself.
        client.hold(level, role("owner"));
        // An EXPECT is used because the ASSERT macros cannot stand in a function that returns a
        // value; after a failed creation the handle is still returned and the test goes on.
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        client.clear();
        return made;
    }

    // A row of a kind's table for the system version written directly, and its identifier.
    OBID insertRef(const char* table, const char* name, const char* type) {
        // Rows of both tables get identifiers of class Ref, so here the kinds differ by the table
        // alone.
        const OBID id = OBID::create("Ref", kRunImplemId, kTableId);
        // The row bypasses insert and with it the list's permission and duplicate checks, which
        // lets a test store pairs that the list would refuse. The c_systemv column is what ties
        // the row to the fixture's list.
        run(testsupport::DescribedRow(&PropertyReference_proxy::describeColumns)
                .set("c_id", id)
                .set("c_name", name)
                .set("c_type", type)
                .set("c_systemv", version.get()->id())
                .insert(table));
        return id;
    }

    // "name/type" of the references, in order.
    static std::vector<std::string> pairs(const ORB_Sequence<PropertyReference>& refs) {
        std::vector<std::string> all;
        for (int32_t i = 0; i < refs.length; ++i) {
            all.push_back(std::string(refs[i].get()->name().chars()) + "/" + refs[i].get()->type().chars());
        }
        return all;
    }

    // The list read afresh from its row.
    PropertyReferenceList_proxy* fresh() {
        // The commit comes before the clearing, so the rows written so far are settled when the
        // list is next read. The returned pointer is borrowed: the fixture's handle keeps the
        // proxy alive.
        run("COMMIT WORK");
        list.get()->clearCache();
        return list.get();
    }

    PropertyReferenceList list;
};

TEST_F(PropertyReferenceListTest, ANewListIsARowOfItsSystemVersionsProject) {
    EXPECT_EQ(list.get()->tableName(), String("proprefl3"));
    EXPECT_EQ(rows("c_owner, c_hasncacl", "proprefl3"), std::string(version.get()->id().asString().chars()) + "|0\n");
    EXPECT_EQ(list.get()->systemVersion().get(), version.get());
    EXPECT_EQ(list.get()->system().get(), system.get());
    EXPECT_EQ(list.get()->project().get(), project.get());
    EXPECT_EQ(list.get()->tableOwner()->tableId(), static_cast<int>(kTableId));
    EXPECT_EQ(list.get()->fullName(), String("The property references of System version"));
}

// The key of a member is the whole pair. With n/t1 stored, n/t2 joins, while a different reference
// that is also n/t1 is refused.
TEST_F(PropertyReferenceListTest, EqualNamesOfOtherTypesJoinAndAnEqualPairIsRefused) {
    const PropertyReference first = storedRef("n", "t1");
    const PropertyReference second = storedRef("n", "t2");
    const PropertyReference again = storedRef("n", "t1");
    client.hold(level, role("owner"));
    EXPECT_EQ(list.get()->insert(first), 0) << raisedText();
    EXPECT_EQ(list.get()->insert(second), 0) << raisedText();
    EXPECT_EQ(list.get()->insert(again), -1);
    // Messages stand in the order they were raised: first the one about the equal pair, then the
    // one with which insert closes any failure tested here.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112093 0", "112147 204"}));
    // A reference names itself in messages by its name.
    EXPECT_NE(raised().back().text.find(": n could not be inserted into The property references of System version"),
              std::string::npos)
        << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(pairs(list.get()->propertyReferences()), (std::vector<std::string>{"n/t1", "n/t2"}));
    // The first reference is still the one filed under the pair, so the refused insert did not
    // replace it.
    EXPECT_EQ(list.get()->find(String("n"), String("t1")).get(), first.get());
    EXPECT_TRUE(list.get()->find(String("n"), String("t3")).isNull());
    // The order of the arguments matters: n/t1 is a member, but asking for name t1 and type n
    // finds nothing.
    EXPECT_TRUE(list.get()->find(String("t1"), String("n")).isNull());
}

// A right for role A is set on the list as a new child right, and the reference has a right for A
// once it has joined, without one being created on it directly.
TEST_F(PropertyReferenceListTest, AJoiningReferenceTakesTheNewChildRights) {
    client.hold(level, role("owner"));
    ASSERT_EQ(list.get()->modifyNewChildRights(String("A"), 0x08, 0, 0), 0) << raisedText();
    const PropertyReference ref = storedRef("r");
    client.hold(level, role("owner"));
    EXPECT_EQ(list.get()->insert(ref), 0) << raisedText();
    EXPECT_FALSE(ref.get()->findRight(String("A")).isNull());
}

TEST_F(PropertyReferenceListTest, InsertingWithoutPermissionLeavesTheReferenceOut) {
    client.hold(level, role("owner"));
    ASSERT_FALSE(list.get()->createRight(role("B"), 1, 0, 0x20).isNull()) << raisedText();
    client.clear();
    const PropertyReference ref = storedRef("r");
    // Role B is held without the owner, so the right created for B above decides the insert.
    client.hold(level, role("B"));
    EXPECT_EQ(list.get()->insert(ref), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112147 204"}));
    // The owner looks at the list, so the length of 0 shows that the insert had no effect and
    // cannot come from a refused read.
    client.hold(level, role("owner"));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list.get()->propertyReferences().length, 0);
}

// The rows are written out of order and alternate between the tables, so neither insertion order
// nor table order would give the expected result. Sorting by name and then type gives a/y, a/z,
// b/w, b/x, c/a, with the two kinds mixed.
TEST_F(PropertyReferenceListTest, MembersAreReadFromBothKindsAndOrderedByNameThenType) {
    insertRef("itpropref3", "b", "x");
    insertRef("fipropref3", "c", "a");
    insertRef("itpropref3", "a", "z");
    insertRef("fipropref3", "b", "w");
    insertRef("fipropref3", "a", "y");
    // This row belongs to another system version. Its pair a/a would sort before a/y, so a load
    // that did not select by system version would show it as the first member.
    run(testsupport::DescribedRow(&PropertyReference_proxy::describeColumns)
            .set("c_id", "Ref:other")
            .set("c_name", "a")
            .set("c_type", "a")
            .set("c_systemv", "SystemVersion:other")
            .insert("fipropref3"));
    PropertyReferenceList_proxy* read = fresh();
    // Loading succeeds before this test holds a role; role A is held afterwards for the reading
    // calls.
    EXPECT_EQ(read->loadWithMembers(), 0) << raisedText();
    client.hold(level, role("A"));
    EXPECT_EQ(pairs(read->propertyReferences()), (std::vector<std::string>{"a/y", "a/z", "b/w", "b/x", "c/a"}));
    const ORB_Sequence<ControlledObject> members = read->members();
    ASSERT_EQ(members.length, 5);
    // The lookup and the sequence must give the same proxy, not merely equal pairs: b/x is the
    // fourth pair in order and so stands at index 3.
    EXPECT_EQ(static_cast<ControlledObject_proxy*>(read->find(String("b"), String("x")).get()), members[3].get());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// A list whose cache was cleared reads its references again when it is next fetched, and
// reading them once more files each one once.
TEST_F(PropertyReferenceListTest, FetchingTheListAgainReadsItsReferences) {
    insertRef("fipropref3", "a", "y");
    insertRef("itpropref3", "b", "x");
    PropertyReferenceList_proxy* read = fresh();
    client.hold(level, role("A"));
    // Nothing was loaded explicitly, so this call itself has to fetch the list and its references.
    EXPECT_EQ(pairs(read->propertyReferences()), (std::vector<std::string>{"a/y", "b/x"}));
    EXPECT_FALSE(read->find(String("b"), String("x")).isNull());
    // Loading again on a filled list must succeed. The same rows come back with pairs that are
    // already filed, and they must not be taken for the duplicates that make loading fail when two
    // different rows share a pair.
    EXPECT_EQ(read->loadMembers(), 0) << raisedText();
    EXPECT_EQ(pairs(read->propertyReferences()), (std::vector<std::string>{"a/y", "b/x"}));
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(PropertyReferenceListTest, AListWithoutReferencesLoadsEmpty) {
    // Finding no rows counts as success, so an empty list can be told from a failed load by the
    // result of 0.
    EXPECT_EQ(fresh()->loadMembers(), 0) << raisedText();
    client.hold(level, role("A"));
    EXPECT_EQ(list.get()->propertyReferences().length, 0);
    EXPECT_TRUE(list.get()->find(String("a"), String("b")).isNull());
}

// Each case breaks one step of loading and expects the last message to carry the line of that
// step. The two drop cases show the reading order: when fipropref3 is dropped, itpropref3 is
// already gone, yet the failure reported is that of the file references, so they are read first.
TEST_F(PropertyReferenceListTest, MemberLoadingFailuresNameTheirKindAndStep) {
    // In this order: the cases that drop a table come last.
    const PropertyReferenceList_proxy::MemberKind kind{&PropertyReference_proxy::describeColumns, &Ref_proxy::fromRow};
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string line;
    } cases[] = {
        {"a second file reference of one pair",
         [this] {
             insertRef("fipropref3", "a", "t");
             insertRef("fipropref3", "a", "t");
         },
         "112159 158"},
        {"an item reference equal to a file reference",
         [this] {
             insertRef("fipropref3", "a", "t");
             insertRef("itpropref3", "a", "t");
         },
         "112159 179"},
        {"no file kind joined", [kind] { PropertyReferenceList_proxy::setMemberKinds({}, kind); }, "112159 158"},
        {"no item kind joined", [kind] { PropertyReferenceList_proxy::setMemberKinds(kind, {}); }, "112159 179"},
        {"item references unreadable", [this] { run("DROP TABLE itpropref3"); }, "112159 186"},
        {"file references unreadable", [this] { run("DROP TABLE fipropref3"); }, "112159 165"},
    };
    for (const Case& c : cases) {
        c.prepare();
        EXPECT_EQ(fresh()->loadMembers(), -1) << c.name;
        ASSERT_FALSE(raised().empty()) << c.name;
        // Lower layers may have raised messages before it, so only the last one is compared with
        // the expected line.
        EXPECT_EQ(raisedLines().back(), c.line) << c.name << "\n" << raisedText();
        EXPECT_NE(raised().back().text.find("The property references of System version"), std::string::npos)
            << raisedText();
        ExceptionHandler::instance().clear();
        // The kinds are set through a static function and outlive the case, so without this the
        // next cases would fail for the missing kind instead of their own reason.
        PropertyReferenceList_proxy::setMemberKinds(kind, kind);
        for (const char* table : {"fipropref3", "itpropref3"}) {
            // The result of the delete is not checked, because in the last cases the table no
            // longer exists. The messages such a failure leaves are cleared after the loop over
            // the tables.
            theDatabase().newStatement(String((std::string("DELETE FROM ") + table).c_str()));
            theDatabase().execute();
        }
        ExceptionHandler::instance().clear();
    }
}

// The reference is inserted as owner first, so the empty answers given to role B come from the
// refused read and not from an empty list.
TEST_F(PropertyReferenceListTest, WithoutReadPermissionReadingAnswersEmptyNavigationStill) {
    const PropertyReference ref = storedRef("r");
    client.hold(level, role("owner"));
    ASSERT_EQ(list.get()->insert(ref), 0) << raisedText();
    ASSERT_FALSE(list.get()->createRight(role("B"), 1, 0, 0x08).isNull()) << raisedText();
    client.clear();
    client.hold(level, role("B"));
    EXPECT_EQ(list.get()->propertyReferences().length, 0);
    EXPECT_EQ(list.get()->members().length, 0);
    EXPECT_TRUE(list.get()->find(String("r"), String("t")).isNull());
    // There is one message for each of the three reading calls, which shows that every one of them
    // makes the check itself.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112105 492", "112105 492"}));
    ExceptionHandler::instance().clear();
    // Navigation makes no such check: the same role gets the real objects and no message is
    // raised.
    EXPECT_EQ(list.get()->systemVersion().get(), version.get());
    EXPECT_EQ(list.get()->system().get(), system.get());
    EXPECT_EQ(list.get()->project().get(), project.get());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(PropertyReferenceListTest, RemovingTakesTheReferenceOutWithoutDestroyingIt) {
    const PropertyReference ref = storedRef("r");
    const PropertyReference stranger = storedRef("s");
    client.hold(level, role("owner"));
    ASSERT_EQ(list.get()->insert(ref), 0) << raisedText();
    EXPECT_EQ(list.get()->remove(ref), 0) << raisedText();
    EXPECT_EQ(list.get()->propertyReferences().length, 0);
    // Both stored references still have their rows, so remove ended the membership and left the
    // removed reference in its table.
    EXPECT_EQ(rows("count(*)", "fipropref3"), "2\n");
    // A reference that was never inserted fails with the closing message alone, whereas the
    // refused permission below raises its own message first.
    EXPECT_EQ(list.get()->remove(stranger), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112156 221"});
    ExceptionHandler::instance().clear();
    // The reference joins again so that the last removal concerns a real member and can fail only
    // for want of permission.
    ASSERT_EQ(list.get()->insert(ref), 0) << raisedText();
    ASSERT_FALSE(list.get()->createRight(role("B"), 1, 0, 0x40).isNull()) << raisedText();
    client.clear();
    client.hold(level, role("B"));
    EXPECT_EQ(list.get()->remove(ref), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112105 492", "112156 221"}));
}

// A null handle gets a message of its own first, followed by the closing message that other
// failures of insert and remove also end with.
TEST_F(PropertyReferenceListTest, ANullReferenceIsRefusedBeforeTheClosingMessage) {
    const PropertyReference ref = storedRef("r");
    client.hold(level, role("owner"));
    ASSERT_EQ(list.get()->insert(ref), 0) << raisedText();
    EXPECT_EQ(list.get()->insert(PropertyReference()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112147 204"}));
    EXPECT_EQ(raised()[0].text, "PropertyReference no longer exists in the database.");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list.get()->remove(PropertyReference()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112156 221"}));
    EXPECT_EQ(raised()[0].text, "PropertyReference no longer exists in the database.");
    ExceptionHandler::instance().clear();
    // The member inserted at the start is still the only one, so neither refused call touched the
    // list.
    EXPECT_EQ(list.get()->propertyReferences().length, 1);
}

}  // namespace
}  // namespace property_reference_list_proxy_test
}  // namespace coretest
