// Item finders: the finder's own answers (its keepers, no enclosing scope, its type on
// conversion), the default item form over the keepers' declarations in list order, and the
// name forms with the name check and the project's look-up, over the real database, real
// items and work items, a phase finder of the tests' own and the tests' keepers.
#include "tests/repository/files/KeeperFixture.h"

#include "tests/support/SourceSelection.h"

namespace keepertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_finder_proxy_test {
namespace {

// Kept for the effect of its initialiser, which registers the environment before the tests run.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using ItemFinderTest = KeeperTest;

// Builds names by length alone, so that the limit can be passed by exactly one character.
std::string nameOf(unsigned length) {
    return std::string(length, 'n');
}

TEST_F(ItemFinderTest, AFinderListsItsKeepersInOrderAndHasNoEnclosingScope) {
    EXPECT_EQ(phase->keepers().length, 0);
    phaseD->keepersGiven = {diagram, system};
    const ORB_Sequence<ItemKeeper> keepers = phase->keepers();
    ASSERT_EQ(keepers.length, 2);
    EXPECT_EQ(keepers[0], diagram);
    EXPECT_EQ(keepers[1], system);
    // A null context, the fixture's and a newly made one all give the same null answer, so the
    // scope does not depend on the context.
    for (const ConfigVersion& asked : {ConfigVersion(), context, ConfigVersion(new ContextD())}) {
        EXPECT_TRUE(phase->enclosingScope(asked).isNull());
    }
}

// The qualified calls bypass virtual dispatch and reach this class's own castTo instead of an
// override in the double. Base parts of one object may lie at different addresses, so the expected
// pointer is converted to the base in question before it becomes a void pointer.
TEST_F(ItemFinderTest, AFinderConvertsToItselfElseToItsPersistentPart) {
    ItemFinder_proxy* finder = phaseD;
    EXPECT_EQ(finder->ItemFinder_proxy::castTo(typeid(ItemFinder_proxy)), static_cast<void*>(finder));
    EXPECT_EQ(finder->ItemFinder_proxy::castTo(typeid(Persistent_proxy)),
              static_cast<void*>(static_cast<Persistent_proxy*>(phaseD)));
    EXPECT_EQ(finder->ItemFinder_proxy::castTo(typeid(ItemKeeper_proxy)), nullptr);
}

// The keepers are asked in list order and the first phase scope declaration wins. For account the
// system scope declaration in system is skipped and the one in saved is found; owner has one in
// both, so the order decides.
TEST_F(ItemFinderTest, TheDefaultItemFormTakesTheFirstScopeOneDeclarationInKeeperOrder) {
    declared(account, Item::SystemScope, system);
    const WorkItem inSaved = declared(account, Item::PhaseScope, saved);
    const WorkItem inSystem = declared(owner, Item::PhaseScope, system);
    const WorkItem alsoInSaved = declared(owner, Item::PhaseScope, saved);
    declared(street, Item::PhaseRefScope, system);
    phaseD->keepersGiven = {system, saved};
    struct Case {
        const char* what;
        Item item;
        WorkItem expected;
    } cases[] = {
        {"a scope-3 declaration is passed over", account, inSaved},
        {"the first keeper wins", owner, inSystem},
        {"a reference is no definition here", street, WorkItem()},
    };
    for (const Case& c : cases) EXPECT_EQ(phase->findDefinition(c.item, context), c.expected) << c.what;
    // With the list turned round, owner resolves to the declaration in saved, and the null context
    // does not disturb the search.
    phaseD->keepersGiven = {saved, system};
    EXPECT_EQ(phase->findDefinition(owner, ConfigVersion()), alsoInSaved) << "the context is not used";
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// A name passes the check, then goes to the project unchanged, leading blanks included, and the
// item found there is handed to the item form. Without a qualifier the project receives the nil
// identifier.
TEST_F(ItemFinderTest, TheNameFormsCheckTheNameThenAskTheProjectAsGiven) {
    const WorkItem definition = declared(account, Item::PhaseScope, saved);
    phaseD->keepersGiven = {saved};
    projectD->found = account;
    EXPECT_EQ(phase->findDefinition(String("  a b"), ItemType("Class"), context), definition);
    EXPECT_EQ(phase->findDefinition(owner, String("Account"), ItemType("Class"), context), definition);
    EXPECT_EQ(projectD->asked, (std::vector<std::string>{"  a b|Class|" + idText(OBID::nil()),
                                                         "Account|Class|" + idText(owner->id())}));
    struct Case {
        std::string name;
        int message;
    } refused[] = {{"   ", 112219}, {"a/b", 112220}, {nameOf(Item_proxy::kMaxNameLength + 1), 112221}};
    // A blank name, one with a slash and one that is a character too long each raise their own
    // message. The empty list of look-ups shows that the check ends the call before the project is
    // asked.
    for (const Case& c : refused) {
        ExceptionHandler::instance().clear();
        projectD->asked.clear();
        EXPECT_TRUE(phase->findDefinition(String(c.name.c_str()), ItemType("Class"), context).isNull()) << c.name;
        EXPECT_EQ(raisedNumbers(), std::vector<int>{c.message}) << c.name;
        EXPECT_TRUE(projectD->asked.empty()) << c.name;
    }
}

TEST_F(ItemFinderTest, NoProjectOrNoItemFindsNothingWithoutAMessage) {
    phaseD->keepersGiven = {saved};
    // The definition is there to be found, so the null answer below comes from the look-up giving
    // no item, not from a lack of declarations.
    declared(account, Item::PhaseScope, saved);
    EXPECT_TRUE(phase->findDefinition(String("Account"), ItemType("Class"), context).isNull());
    // A finder without a project has nobody to ask for the item; both name forms then answer null
    // and raise nothing.
    const ItemFinder lone(new PhaseFinder(Project()));
    EXPECT_TRUE(lone->findDefinition(String("Account"), ItemType("Class"), context).isNull());
    EXPECT_TRUE(lone->findDefinition(account, String("Owner"), ItemType("Attribute"), context).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

}  // namespace
}  // namespace item_finder_proxy_test
}  // namespace keepertest
