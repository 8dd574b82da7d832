// Carrying declarations over to the renamed items, through the finder's rename: only working
// keepers take part; an existing phase definition of the new name serves every keeper and
// takes the old properties only with useOld; a counterpart without definition always takes
// them; a phase reference keeper asks for a reference unless it owns the existing
// definition; the renamed item's declarations go. Over the real database with the project's
// tables, the tests' system versions under the phase finder and recording target makers.
#include "tests/repository/files/RenameFixture.h"

#include "repository/core/Transaction.h"
#include "tests/support/SourceSelection.h"

#include <map>
#include <string>

namespace keepertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace declaration_carrier_test {
namespace {

const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

class DeclarationCarrierTest : public RenameTest {
protected:
    void SetUp() override {
        RenameTest::SetUp();
        phaseD->keepersGiven = {ItemKeeper(versionD), ItemKeeper(otherD)};
    }
    void TearDown() override {
        Transaction::clearItems();
        RenameTest::TearDown();
    }

    int rename(const Item& ref, const char* newName, int useOld) {
        return ItemFinder(versionD)->renameRefs(ref, String(newName), useOld, context);
    }
    // The declaration of keeper of the project's item name (unqualified class); null when none.
    WorkItem declarationOf(SystemKeeperD* keeper, const char* name) {
        const Item item = projectD->findItem(String(name), ItemType("Class"), Item());
        return item.isNull() ? WorkItem() : kept(keeper->findWorkItem(item));
    }
    using Declarations = std::map<std::string, int>;
};

TEST_F(DeclarationCarrierTest, AKeeperThatIsNotWorkingKeepsItsDeclarations) {
    declared(account, Item::SystemScope, ItemKeeper(versionD));
    versionD->statusValue = 2;
    ASSERT_EQ(rename(account, "Client", 1), 0) << raisedText();
    EXPECT_FALSE(projectD->findItem(String("Client"), ItemType("Class"), Item()).isNull());
    EXPECT_EQ(stored(ItemKeeper(versionD)), (Declarations{{"Account", 3}}));
}

TEST_F(DeclarationCarrierTest, AnExistingPhaseDefinitionServesAsTargetAndTakesThePropertiesOnlyWithUseOld) {
    struct Case {
        int useOld;
        const char* oldName;
        const char* newName;
        const char* colour;
    } cases[] = {{1, "Old1", "New1", "red"}, {0, "Old0", "New0", "blue"}};
    for (const Case& c : cases) {
        const Item old = storedItem(c.oldName, "Class", Item());
        setValue(declared(old, Item::PhaseScope, ItemKeeper(versionD)), "colour", "red");
        const Item renamed = storedItem(c.newName, "Class", Item());
        const WorkItem existing = declared(renamed, Item::PhaseScope, ItemKeeper(otherD));
        setValue(existing, "colour", "blue");

        ASSERT_EQ(rename(old, c.newName, c.useOld), 0) << raisedText();
        EXPECT_TRUE(declarationOf(versionD, c.newName).isNull()) << "no second phase declaration";
        EXPECT_TRUE(declarationOf(versionD, c.oldName).isNull());
        EXPECT_EQ(declarationOf(otherD, c.newName), existing);
        EXPECT_EQ(valueOf(existing, "colour"), c.colour) << c.useOld;
    }
}

TEST_F(DeclarationCarrierTest, ACounterpartWithoutDefinitionTakesTheOldPropertiesWhateverUseOld) {
    setValue(declared(account, Item::PhaseScope, ItemKeeper(versionD)), "colour", "red");
    ASSERT_EQ(rename(account, "Client", 0), 0) << raisedText();
    EXPECT_EQ(stored(ItemKeeper(versionD)), (Declarations{{"Client", 1}}));
    const WorkItem carried = declarationOf(versionD, "Client");
    ASSERT_FALSE(carried.isNull());
    EXPECT_EQ(valueOf(carried, "colour"), "red");
}

TEST_F(DeclarationCarrierTest, APhaseReferenceKeeperAsksForAReferenceUnlessItOwnsTheExistingDefinition) {
    // The keeper that owns the new name's definition keeps it as its declaration.
    const Item owned = storedItem("Owned", "Class", Item());
    declared(owned, Item::PhaseScope, ItemKeeper(versionD));
    declared(owned, Item::PhaseRefScope, ItemKeeper(otherD));
    const WorkItem existing = declared(storedItem("Existing", "Class", Item()), Item::PhaseScope, ItemKeeper(otherD));
    ASSERT_EQ(rename(owned, "Existing", 1), 0) << raisedText();
    EXPECT_EQ(stored(ItemKeeper(otherD)), (Declarations{{"Existing", 1}}));
    EXPECT_EQ(declarationOf(otherD, "Existing"), existing);
    EXPECT_TRUE(stored(ItemKeeper(versionD)).empty());

    // Without a definition of the new name the reference keeper gets a reference.
    declared(account, Item::PhaseScope, ItemKeeper(versionD));
    declared(account, Item::PhaseRefScope, ItemKeeper(otherD));
    ASSERT_EQ(rename(account, "Client", 1), 0) << raisedText();
    EXPECT_EQ(stored(ItemKeeper(versionD)), (Declarations{{"Client", 1}}));
    EXPECT_EQ(stored(ItemKeeper(otherD)), (Declarations{{"Client", 2}, {"Existing", 1}}));
}

}  // namespace
}  // namespace declaration_carrier_test
}  // namespace keepertest
