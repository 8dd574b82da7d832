// The system version as an item keeper: the keeper it names for each scope and the scopes it
// takes, whether declaring an item meets another definition (its own declarations, the phase
// version its context selects), its enclosing scope and its items file, the removal of the
// declarations nothing uses, and whether an item is that of a linked file.
#include "SystemVersionFixture.h"

#include "tests/repository/core/PropertyFixture.h"

#include "repository/files/FSName.h"
#include "repository/files/ItemSaver.h"

#include <algorithm>
#include <memory>

namespace systemversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_keeping_test {
namespace {

class SystemVersionKeepingTest : public SystemVersionTest {
protected:
    void SetUp() override {
        SystemVersionTest::SetUp();
        version = newSystemVersion();
        proxy = version.get();
    }
    void TearDown() override {
        bags.clear();
        proxy = nullptr;
        version = SystemVersion();
        SystemVersionTest::TearDown();
    }

    // item declared here with scope, in a committed transaction.
    WorkItem declared(const Item& item, Item::Scope scope) {
        WorkItem made;
        EXPECT_EQ(inTransaction([&] {
                      made = proxy->declareItem(item, scope);
                      return made.isNull() ? -1 : 0;
                  }),
                  0)
            << raisedText();
        return made;
    }
    // The items the version declares, by name, sorted.
    std::vector<std::string> declaredNames() {
        proxy->clearCache();
        const ORB_Sequence<WorkItem> all = proxy->definedItems();
        std::vector<std::string> names;
        for (int32_t i = 0; i < all.length; ++i) names.push_back(all[i]->item()->name().chars());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A property object whose properties keep their items in keeper, and a "propitr3" row of
    // it naming item.
    void propertyNaming(const Item& item, const ItemKeeper& keeper) {
        auto* bag = new coretest::Bag_proxy();
        bag->keeper = keeper;
        bags.push_back(PropertyObject(bag));
        run("INSERT INTO propitr3 (c_id, c_object, c_item) VALUES ('" + idText(newId("PropertyItemRef")) + "', '" +
            idText(bag->id()) + "', '" + idText(item) + "')");
        run("COMMIT WORK");
    }

    SystemVersion version;
    SystemVersion_proxy* proxy = nullptr;
    std::vector<PropertyObject> bags;
};

struct ScopeCase {
    int scope;
    bool keeper;
    int check;
    const char* name;
};

// The keeper of every scope but 0 and 4 is the version itself; it takes scopes 1 to 3 only.
TEST_F(SystemVersionKeepingTest, TheKeeperAndTheScopesTakenFollowTheScope) {
    const ScopeCase cases[] = {
        {0, false, -1, "?"},      {1, true, 0, "phase"},  {2, true, 0, "phase reference"},
        {3, true, 0, "system"}, {4, false, -1, "file"}, {5, true, -1, "?"},
    };
    for (const ScopeCase& each : cases) {
        ExceptionHandler::instance().clear();
        const Item::Scope scope = static_cast<Item::Scope>(each.scope);
        const ItemKeeper keeper = proxy->declarationKeeper(scope);
        if (each.keeper) {
            EXPECT_EQ(static_cast<ORB_proxy*>(keeper.get()), static_cast<ORB_proxy*>(proxy)) << each.scope;
        } else {
            EXPECT_TRUE(keeper.isNull()) << each.scope;
            ASSERT_EQ(repositoryLines(), std::vector<std::string>{"112215 810"}) << each.scope << raisedText();
            EXPECT_NE(raised().back().text.find(std::string(" ") + each.name + " "), std::string::npos) << raisedText();
        }
        ExceptionHandler::instance().clear();
        EXPECT_EQ(proxy->checkScope(scope), each.check) << each.scope;
        if (each.check != 0) {
            ASSERT_EQ(repositoryLines(), std::vector<std::string>{"112215 815"}) << each.scope << raisedText();
            EXPECT_NE(raised().back().text.find(std::string(" ") + each.name + " "), std::string::npos) << raisedText();
            EXPECT_NE(raised().back().text.find(idText(version)), std::string::npos) << raisedText();
        }
    }
}

struct DefinitionCase {
    int own;  // the version's own declaration of the item: its scope, 0 for none
    int asked;
    bool phaseDefines;
    int blocked;
};

// Another definition: one of the version's own that is no reference, or, for a phase
// declaration, the phase version its context selects defining the item.
TEST_F(SystemVersionKeepingTest, AnotherDefinitionIsAnOwnNonReferenceOrForScope1ThePhaseVersions) {
    const DefinitionCase cases[] = {
        {0, 2, true, 0}, {1, 2, false, 1}, {2, 2, true, 0}, {3, 2, false, 1},
        {0, 1, false, 0}, {0, 1, true, 1}, {2, 1, false, 0}, {2, 1, true, 1}, {1, 1, false, 1}, {3, 1, false, 1},
    };
    auto* phaseVersion = new PhaseVersionD();
    phaseProxy->selected[context.get()] = PhaseVersion(phaseVersion);
    proxy->setCurrentContext(context);
    int made = 0;
    for (const DefinitionCase& each : cases) {
        const Item item = storedItem(("i" + std::to_string(++made)).c_str());
        if (each.own != 0) declared(item, static_cast<Item::Scope>(each.own));
        if (each.phaseDefines) phaseVersion->define(item, WorkItem(newId("WorkItem")));
        EXPECT_EQ(proxy->declarationBlocked(item, static_cast<Item::Scope>(each.asked)), each.blocked)
            << each.own << " " << each.asked << " " << each.phaseDefines;
    }
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Without a context (a frozen version has none) only the version's own declarations count.
TEST_F(SystemVersionKeepingTest, AFrozenVersionMeetsOnlyItsOwnDefinitions) {
    const Item own = storedItem("own");
    const Item phaseOnly = storedItem("phaseOnly");
    declared(own, Item::SystemScope);
    auto* phaseVersion = new PhaseVersionD();
    phaseVersion->define(phaseOnly, WorkItem(newId("WorkItem")));
    phaseVersion->define(own, WorkItem(newId("WorkItem")));
    phaseProxy->selected[context.get()] = PhaseVersion(phaseVersion);
    proxy->setCurrentContext(context);
    EXPECT_EQ(proxy->declarationBlocked(phaseOnly, Item::PhaseScope), 1);
    setStoredStatus("systemv3", version, 2);
    EXPECT_TRUE(proxy->currentContext().isNull());
    EXPECT_EQ(proxy->declarationBlocked(phaseOnly, Item::PhaseScope), 0);
    EXPECT_EQ(proxy->declarationBlocked(own, Item::PhaseScope), 1);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemVersionKeepingTest, TheEnclosingScopeIsThePhaseVersionTheContextSelects) {
    EXPECT_TRUE(proxy->enclosingScope(context).isNull());
    auto* phaseVersion = new PhaseVersionD();
    phaseProxy->selected[context.get()] = PhaseVersion(phaseVersion);
    EXPECT_EQ(static_cast<ORB_proxy*>(proxy->enclosingScope(context).get()), static_cast<ORB_proxy*>(phaseVersion));
    EXPECT_TRUE(proxy->enclosingScope(ConfigVersion()).isNull());
}

// The items file lies in the system's directory, named after the system, keyed by the version.
TEST_F(SystemVersionKeepingTest, TheItemsFileIsInTheSystemsDirectory) {
    declared(storedItem("kept"), Item::PhaseScope);
    ASSERT_EQ(inTransaction([&] { return proxy->saveItems(); }), 0) << raisedText();
    std::unique_ptr<ItemSaver> saver(proxy->newItemSaver());
    ASSERT_NE(saver, nullptr);
    EXPECT_EQ(std::string(saver->itemsDirectory().path().chars()), repo() + "/items");
    EXPECT_EQ(saver->historyName(), FSName(fileSystem));
    EXPECT_EQ(saver->versionName(), FSName(version));
    ASSERT_EQ(inTransaction([&] { return proxy->loadItems(); }), 0) << raisedText();
    EXPECT_EQ(declaredNames(), (std::vector<std::string>{"S", "kept"}));
}

TEST_F(SystemVersionKeepingTest, AVersionWithoutASystemGivesNoItemsFile) {
    // Every system says where its directory is; a version without one cannot.
    const SystemVersion loose(new SystemVersion_proxy(System(), SystemVersion(), config, VersionNumber("1"), Item::SystemScope));
    EXPECT_EQ(loose.get()->newItemSaver(), nullptr);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112173 820"}) << raisedText();
}

// The system's item and its qualifier stay with nothing naming them, a linked file's item
// stays, and of the items only properties name, those of objects kept here.
TEST_F(SystemVersionKeepingTest, UnusedDeclarationsGoAndUsedOnesStay) {
    const Item outer = storedItem("Outer");
    systemProxy->ownItem = storedItem("Inner", outer);
    const SystemVersion nested = newSystemVersion(1, SystemVersion(), "2");
    proxy = nested.get();
    const FileVersion linked = versionOf("linked");
    link(nested, linked);
    declared(linked.get()->file()->item(), Item::SystemScope);
    const Item ownProperty = storedItem("ownProperty");
    const Item otherProperty = storedItem("otherProperty");
    declared(ownProperty, Item::PhaseScope);
    declared(otherProperty, Item::PhaseScope);
    declared(storedItem("unused"), Item::PhaseScope);
    propertyNaming(ownProperty, ItemKeeper(proxy));
    propertyNaming(otherProperty, ItemKeeper(version.get()));
    // A property of an object kept here naming an item not declared here adds nothing.
    propertyNaming(storedItem("undeclared"), ItemKeeper(proxy));
    ASSERT_EQ(declaredNames(), (std::vector<std::string>{"Inner", "Outer", "linked", "otherProperty", "ownProperty",
                                                        "unused"}));
    const std::size_t before = trace().size();
    EXPECT_EQ(inTransaction([&] { return proxy->removeUnusedDeclarations(); }), 0) << raisedText();
    EXPECT_NE(traceSince(before).find("FROM propitr3"), std::string::npos);
    EXPECT_EQ(declaredNames(), (std::vector<std::string>{"Inner", "Outer", "linked", "ownProperty"}));
}

// An object that cannot be read might name any declaration: nothing is removed.
TEST_F(SystemVersionKeepingTest, NothingIsRemovedWhenAMessageWasRaisedWhileMarking) {
    declared(storedItem("unused"), Item::PhaseScope);
    run("INSERT INTO propitr3 (c_id, c_object, c_item) VALUES ('" + idText(newId("PropertyItemRef")) + "', '" +
        idText(newId("Thing")) + "', '" + idText(newId("Item")) + "')");
    run("COMMIT WORK");
    EXPECT_EQ(inTransaction([&] { return proxy->removeUnusedDeclarations(); }), -1);
    EXPECT_FALSE(raised().empty());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(declaredNames(), (std::vector<std::string>{"S", "unused"}));
}

TEST_F(SystemVersionKeepingTest, AFailingPropertyQueryRaises112159AndRemovesNothing) {
    declared(storedItem("unused"), Item::PhaseScope);
    run("DROP TABLE propitr3");
    run("COMMIT WORK");
    EXPECT_EQ(inTransaction([&] { return proxy->removeUnusedDeclarations(); }), -1);
    EXPECT_EQ(repositoryLines(), std::vector<std::string>{"112159 840"}) << raisedText();
    EXPECT_NE(raised().back().text.find("propitr3"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(declaredNames(), (std::vector<std::string>{"S", "unused"}));
}

// The walk up a linked file's qualifiers ends at an item met again.
TEST_F(SystemVersionKeepingTest, AnItemIsAFileItemWhenALinkedFilesItemIsItOrIsQualifiedByIt) {
    const FileVersion linked = versionOf("file");
    link(version, linked);
    const Item fileItem = linked.get()->file()->item();
    const Item qualifier = storedItem("qualifier");
    const Item below = storedItem("below", fileItem);
    run("UPDATE item3 SET c_qualifier = '" + idText(qualifier) + "' WHERE c_id = '" + idText(fileItem) + "'");
    run("COMMIT WORK");
    fileItem.get()->clearCache();
    EXPECT_EQ(proxy->isFileItem(fileItem), -1);
    EXPECT_EQ(proxy->isFileItem(qualifier), -1);
    EXPECT_EQ(proxy->isFileItem(below), 0);
    EXPECT_EQ(proxy->isFileItem(storedItem("elsewhere")), 0);
    // The qualifier is qualified by the file's item: a cycle.
    run("UPDATE item3 SET c_qualifier = '" + idText(fileItem) + "' WHERE c_id = '" + idText(qualifier) + "'");
    run("COMMIT WORK");
    qualifier.get()->clearCache();
    EXPECT_EQ(proxy->isFileItem(storedItem("outside")), 0);
    // The item itself reports the cycle; the walk raises nothing of its own.
    for (const int number : raisedNumbers()) EXPECT_EQ(number, 112403) << raisedText();
}

}  // namespace
}  // namespace system_version_keeping_test
}  // namespace systemversiontest
