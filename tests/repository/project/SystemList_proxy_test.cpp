// Tests of the system lists: the members read with the list's row in name and type order,
// the finders with their name check, duplicate refusals, removal and the read right.
#include "SystemFixture.h"

#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

namespace systemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_list_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

using coretest::raisedLines;

TEST_F(SystemTest, TheListReadsItsSystemsInNameThenTypeOrder) {
    // The systems are created as B DFD, A STD, A DFD, so the creation order differs from the
    // expected one in both name and type, and a list kept in insertion order fails.
    for (const auto& [name, type] : {std::pair{"B", "DFD"}, std::pair{"A", "STD"}, std::pair{"A", "DFD"}}) {
        ASSERT_FALSE(systemNamed(name, type).isNull()) << name << type << raisedText();
    }
    SystemList_proxy* list = phaseSystems();
    // Read again from the rows.
    ASSERT_EQ(list->loadMembers(), 0) << raisedText();
    const ORB_Sequence<System> held = list->systems();
    std::vector<std::string> seen;
    for (int32_t i = 0; i < held.length; ++i) {
        seen.push_back(std::string(held[i].get()->name().chars()) + " " + held[i].get()->type().chars());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A DFD", "A STD", "B DFD"}));
    EXPECT_EQ(list->members().length, 3);
    EXPECT_EQ(list->phase().get(), phase.get());
    EXPECT_EQ(list->tableName(), String("systeml7"));
    EXPECT_EQ(list->fullName(), SystemList_proxy::listFullName(phase));
    // The blanks around the name are dropped before the lookup, and held[1] is "A STD" by the
    // order checked above.
    EXPECT_EQ(list->find(String(" A "), SystemType("STD")).get(), held[1].get());
}

TEST_F(SystemTest, FindByNameRefusesWhatIsNoItemName) {
    ASSERT_FALSE(systemNamed("A").isNull()) << raisedText();
    const struct {
        std::string name;
        int number;
    } cases[] = {{"  ", 112219}, {"a/b", 112220}, {std::string(81, 'n'), 112221}};
    for (const auto& c : cases) {
        // The raised numbers are compared as a whole list, so what the case before raised has to
        // be gone first.
        ExceptionHandler::instance().clear();
        EXPECT_TRUE(phaseSystems()->find(String(c.name.c_str()), SystemType("DFD")).isNull()) << c.name;
        EXPECT_EQ(coretest::raisedNumbers(), std::vector<int>{c.number}) << c.name << raisedText();
    }
}

TEST_F(SystemTest, ASecondSystemOfOneKeyPairIsRefused) {
    const Item item(new NamedItemD(project, "A"));
    const System first = systemOf(item);
    ASSERT_FALSE(first.isNull()) << raisedText();
    // The same name and type through another item, and the same item and type.
    const System sameName(new System_proxy(phase, Item(new NamedItemD(project, "A")), SystemType("DFD"), 1));
    const System sameItem(new System_proxy(phase, item, SystemType("DFD"), 1));
    for (const System& again : {sameName, sameItem}) {
        ExceptionHandler::instance().clear();
        // A failing create gives 0 here, not -1, so it cannot pass for the refusal; the expected
        // -1 has to come from the insert.
        EXPECT_EQ(inTransaction([&] { return again.get()->create() == 0 ? phaseSystems()->insert(again) : 0; }), -1);
        // Each entry is a message number and the place that raised it, so moving code in the
        // raising module changes the second figure.
        EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112093 0", "112147 152"})) << raisedText();
        // The aborted transaction leaves the list to be read again.
        const ORB_Sequence<System> held = phaseSystems()->systems();
        ASSERT_EQ(held.length, 1);
        EXPECT_EQ(held[0].get(), first.get());
    }
}

TEST_F(SystemTest, AQualifiedSystemIsFoundByItsItemOnly) {
    const Item qualifier(new NamedItemD(project, "Q"));
    const Item item(new NamedItemD(project, "S", qualifier));
    const System system = systemOf(item);
    ASSERT_FALSE(system.isNull()) << raisedText();
    SystemList_proxy* list = phaseSystems();
    EXPECT_EQ(list->find(item, SystemType("DFD")).get(), system.get());
    EXPECT_TRUE(list->find(item, SystemType("STD")).isNull());
    // The finder by name takes no qualified name: the slash in "Q/S" fails the name check with
    // 112220, as "a/b" does above.
    EXPECT_TRUE(list->find(String("Q/S"), SystemType("DFD")).isNull());
    EXPECT_EQ(coretest::raisedNumbers(), std::vector<int>{112220}) << raisedText();
    ExceptionHandler::instance().clear();
    // A plain "S" passes the name check but does not match the key "Q/S", so the result is null
    // without a message.
    EXPECT_TRUE(list->find(String("S"), SystemType("DFD")).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemTest, RemovingAMemberThatIsNoSystemIsRefused) {
    const System system = systemNamed("A");
    ASSERT_FALSE(system.isNull()) << raisedText();
    SystemList_proxy* list = phaseSystems();
    // The phase is a controlled object but no system, so the general removal has to refuse it and
    // leave the one member in place.
    EXPECT_EQ(list->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(phase.get()))), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112156 185"})) << raisedText();
    EXPECT_EQ(list->systems().length, 1);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(inTransaction([&] { return list->remove(system); }), 0) << raisedText();
    EXPECT_EQ(list->systems().length, 0);
    // The system handle is still valid after its removal, but it is no longer a member, so a
    // second removal fails.
    EXPECT_EQ(inTransaction([&] { return list->remove(system); }), -1);
    EXPECT_EQ(raisedLines().back(), "112156 169") << raisedText();
}

TEST_F(SystemTest, ReadingNeedsTheReadRight) {
    const System system = systemNamed("A");
    ASSERT_FALSE(system.isNull()) << raisedText();
    SystemList_proxy* list = phaseSystems();
    ASSERT_FALSE(list->createRight(role("B"), 1, 0, Controlled::Read).isNull()) << raisedText();
    // The system and the right are made while the client still holds what the fixture gave it.
    // From here it holds role B alone, and both finders and the whole list come back empty.
    client.clear();
    client.hold(level, role("B"));
    EXPECT_TRUE(list->find(String("A"), SystemType("DFD")).isNull());
    EXPECT_TRUE(list->find(system.get()->item(), SystemType("DFD")).isNull());
    EXPECT_EQ(list->systems().length, 0);
    EXPECT_FALSE(raised().empty());
}

}  // namespace
}  // namespace system_list_proxy_test
}  // namespace systemtest
