// Item keepers: the work-item index filled by loading all of a keeper's rows (one query, kept
// until a work item is dropped or the cache cleared; a failed load), the look-up of one work
// item with its family fetch, the resolution of another project's item, the keeper's
// definitions along the chain diagram, system version, phase finder, the core's questions
// through ItemKeeperCalls, and the keeper's text, over the real database, real items and
// work items and the tests' keepers.
#include "tests/repository/files/KeeperFixture.h"

#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ItemKeeperCalls.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>

namespace keepertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_keeper_proxy_test {
namespace {

// The tests count and inspect the queries recorded in the trace to prove when a keeper reads the
// work item table and when its index answers. The index has two independent states, its entries
// and the mark that all rows are loaded: single look-ups add entries without setting the mark,
// while a full load sets it even for no rows. Dropping an entry or clearing the cache takes the
// mark away again. The later tests follow a search for a definition from keeper to keeper, with
// the tests' project and phase finder giving prepared answers and recording what they were asked.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using ItemKeeperTest = KeeperTest;

// Sorted by name so that the comparisons do not depend on the order in which the index lists its
// entries.
std::vector<std::string> itemsOf(ItemKeeper_proxy::WorkItemIndex& index) {
    std::vector<std::string> names;
    const ORB_Sequence<WorkItem> entries = index.elements();
    for (int32_t i = 0; i < entries.length; ++i) names.push_back(entries[i]->item()->name().chars());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ItemKeeperTest, ANewKeepersWorkItemsAreReadOnceAndHoldEveryRowOfTheKeeper) {
    declared(account, Item::PhaseScope, system);
    declared(owner, Item::SystemScope, system);
    // Belongs to another keeper and so must not turn up in the system version's index.
    declared(street, Item::FileScope, diagram);
    EXPECT_EQ(systemD->indexLoaded(), 0);
    const std::size_t mark = trace().size();
    // Asking for the work items triggers the load. Declaring them did not, as the check before
    // shows.
    EXPECT_EQ(itemsOf(systemD->workItems()), (std::vector<std::string>{"Account", "Owner"}));
    EXPECT_EQ(systemD->indexLoaded(), 1);
    EXPECT_EQ(readsOf("wrkitem7", mark), 1);
    EXPECT_NE(traceSince(mark).find("c_owner = "), std::string::npos);
    // Counted from a new mark, so the read of the first listing is not included and the expected
    // number is 0.
    const std::size_t second = trace().size();
    EXPECT_EQ(systemD->workItems().count(), 2);
    EXPECT_EQ(systemD->ensureIndexLoaded(), 0);
    EXPECT_EQ(readsOf("wrkitem7", second), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// Dropping forgets an entry but leaves its row in place. Since the index is then incomplete, it
// also loses its loaded mark, and the next listing finds both declarations again.
TEST_F(ItemKeeperTest, AfterADropTheNextListingReadsTheTableAgain) {
    const WorkItem first = declared(account, Item::PhaseScope, system);
    declared(owner, Item::SystemScope, system);
    ASSERT_EQ(systemD->workItems().count(), 2);
    systemD->dropWorkItem(first);
    EXPECT_EQ(systemD->indexLoaded(), 0);
    EXPECT_EQ(systemD->workItems().count(), 2) << "the entry dropped was not read again";
    const std::size_t mark = trace().size();
    // A second drop checks the cost: one query reads all rows again, not one query for each
    // missing entry.
    systemD->dropWorkItem(first);
    EXPECT_EQ(systemD->ensureIndexLoaded(), 0);
    EXPECT_EQ(readsOf("wrkitem7", mark), 1);
    EXPECT_EQ(itemsOf(systemD->workItems()), (std::vector<std::string>{"Account", "Owner"}));
}

TEST_F(ItemKeeperTest, ClearingTheCacheEmptiesTheIndexAndNoRowsIsALoadedEmptyIndex) {
    declared(account, Item::PhaseScope, system);
    ASSERT_EQ(systemD->workItems().count(), 1);
    systemD->clearCache();
    EXPECT_EQ(systemD->indexLoaded(), 0);
    // workItemIndex gives the index as it stands, whereas workItems would load it first and hide
    // that it was emptied.
    EXPECT_EQ(systemD->workItemIndex().count(), 0);
    EXPECT_EQ(savedD->loadWorkItems(), 0);
    // Loaded and empty is a state of its own. Without it a keeper that declares nothing would
    // query the table at each listing.
    EXPECT_EQ(savedD->indexLoaded(), 1);
    EXPECT_EQ(savedD->workItems().count(), 0);
}

TEST_F(ItemKeeperTest, AFailedLoadNamesTheKeeperAndLeavesTheIndexNotLoaded) {
    run("DROP TABLE wrkitem7");
    // Leaves only the messages of the load itself in the list.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(systemD->loadWorkItems(), -1);
    // The mark must stay 0 after a failure, or the empty index would pass for a keeper without
    // declarations.
    EXPECT_EQ(systemD->indexLoaded(), 0);
    const std::vector<Raised> failures = raised();
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().number, 112159);
    EXPECT_NE(failures.back().text.find("System version s"), std::string::npos) << failures.back().text;
    EXPECT_NE(failures.back().text.find("\"itemkeeper\""), std::string::npos) << failures.back().text;
    EXPECT_EQ(raisedLines().back(), "112159 120");
    // workItems reports nothing itself and answers the index as it is.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(systemD->workItems().count(), 0);
    EXPECT_EQ(systemD->indexLoaded(), 0);
}

TEST_F(ItemKeeperTest, ANullItemIsNoWorkItemAndRunsNoQuery) {
    const std::size_t mark = trace().size();
    EXPECT_TRUE(systemD->findWorkItem(Item()).isNull());
    EXPECT_EQ(readsOf("wrkitem7", mark), 0);
    // The null item is turned away before the project is asked for a counterpart.
    EXPECT_EQ(projectD->qualifiedAsked, 0);
}

// Account is the outermost item above Owner. The miss costs two reads, one for Account's own work
// item and one for those directly below it, and both entries then serve later look-ups. The index
// still does not count as loaded, because other rows of the keeper may exist.
TEST_F(ItemKeeperTest, AMissBelowAnUnindexedOutermostItemReadsItsFamilyThenAnswersFromTheIndex) {
    const WorkItem outer = declared(account, Item::PhaseScope, system);
    const WorkItem inner = declared(owner, Item::SystemScope, system);
    const std::size_t mark = trace().size();
    EXPECT_EQ(systemD->findWorkItem(owner), inner);
    const std::string text = traceSince(mark);
    EXPECT_EQ(readsOf("wrkitem7", mark), 2);
    EXPECT_NE(text.find("wi.c_item = "), std::string::npos);
    EXPECT_NE(text.find("DISTINCT"), std::string::npos);
    EXPECT_NE(text.find("i.c_qualifier = "), std::string::npos);
    EXPECT_NE(text.find(idText(account->id())), std::string::npos) << "the family of the outermost item";
    EXPECT_EQ(systemD->indexLoaded(), 0);
    EXPECT_EQ(systemD->workItemIndex().count(), 2);
    const std::size_t again = trace().size();
    EXPECT_EQ(systemD->findWorkItem(account), outer);
    EXPECT_EQ(systemD->findWorkItem(owner), inner);
    EXPECT_EQ(readsOf("wrkitem7", again), 0);
}

TEST_F(ItemKeeperTest, AnIndexedOutermostItemMakesTheFetchReadTheItemAlone) {
    declared(account, Item::PhaseScope, system);
    const WorkItem inner = declared(owner, Item::SystemScope, system);
    ASSERT_FALSE(systemD->findWorkItem(account).isNull());
    // Account stays in the index while Owner has to be fetched again. An indexed outermost item
    // tells the fetch that its family was read before, so it asks for the one item without the
    // DISTINCT query.
    systemD->dropWorkItem(inner);
    const std::size_t mark = trace().size();
    EXPECT_EQ(systemD->fetchWorkItem(owner), inner);
    EXPECT_EQ(readsOf("wrkitem7", mark), 1);
    EXPECT_EQ(traceSince(mark).find("DISTINCT"), std::string::npos);
}

// Street lies below Owner, which lies below Account, and the family read goes one level down. The
// look-up therefore gives null although the row exists; callers that need deeper items must load
// the whole index first.
TEST_F(ItemKeeperTest, AnItemTwoLevelsBelowAnUnindexedOutermostItemIsFoundOnlyWhenIndexed) {
    declared(account, Item::PhaseScope, system);
    const WorkItem deep = declared(street, Item::SystemScope, system);
    EXPECT_TRUE(systemD->findWorkItem(street).isNull());
    EXPECT_EQ(systemD->workItemIndex().count(), 1) << "the outermost item's work item was read";
    ASSERT_EQ(systemD->ensureIndexLoaded(), 0);
    EXPECT_EQ(systemD->findWorkItem(street), deep);
}

// The declaration belongs to the diagram, so the system version must not find it. A miss changes
// the loaded mark in neither direction and raises no message.
TEST_F(ItemKeeperTest, AnUndeclaredItemIsNoWorkItemAndTheIndexStateStays) {
    declared(account, Item::PhaseScope, diagram);
    EXPECT_TRUE(systemD->findWorkItem(account).isNull());
    EXPECT_EQ(systemD->indexLoaded(), 0);
    ASSERT_EQ(systemD->ensureIndexLoaded(), 0);
    EXPECT_TRUE(systemD->findWorkItem(owner).isNull());
    EXPECT_EQ(systemD->indexLoaded(), 1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ItemKeeperTest, AnItemOfAnotherProjectFindsTheDeclarationOfItsCounterpart) {
    // The second project needs its own numbered tables before an item can be stored in it.
    createTables(8);
    const Project other(new KeeperProject(8));
    const Item foreign = storedItem("Account", "Class", Item(), other);
    const WorkItem declaration = declared(account, Item::PhaseScope, system);
    // The link is made by id. Once it is removed, the foreign Account is no longer found although
    // its name equals that of the declared item.
    projectD->counterparts[idText(foreign->id())] = account;
    EXPECT_EQ(systemD->findWorkItem(foreign), declaration);
    // Not loaded, then loaded: the same answer.
    systemD->clearCache();
    ASSERT_EQ(systemD->ensureIndexLoaded(), 0);
    EXPECT_EQ(systemD->findWorkItem(foreign), declaration);
    projectD->counterparts.clear();
    EXPECT_TRUE(systemD->findWorkItem(foreign).isNull());
}

TEST_F(ItemKeeperTest, AQualifierCycleEndsTheWalkAndTheItemIsReadAlone) {
    const Item first = storedItem("First", "Class", Item());
    const Item second = storedItem("Second", "Class", first);
    // The ring can be closed only after both items exist, since Second needs First as its
    // qualifier when it is stored.
    run("UPDATE item7 SET c_qualifier = '" + idText(second->id()) + "' WHERE c_id = '" + idText(first->id()) + "'");
    first.get()->unload();
    const WorkItem declaration = declared(second, Item::SystemScope, system);
    const std::size_t mark = trace().size();
    EXPECT_EQ(systemD->fetchWorkItem(second), declaration);
    // In a ring there is no outermost item whose family could be read, so the fetch falls back to
    // the one item and still finds its declaration.
    EXPECT_EQ(traceSince(mark).find("DISTINCT"), std::string::npos);
}

TEST_F(ItemKeeperTest, ASecondWorkItemOfAnItemIsRefusedByTheIndex) {
    declared(account, Item::PhaseScope, system);
    // The first work item must be in the index before the twin is added; in an empty index there
    // would be nothing to clash with.
    ASSERT_EQ(systemD->ensureIndexLoaded(), 0);
    // The twin exists in memory only and has no row, so the refusal comes from the index and not
    // from the database.
    const WorkItem twin(new WorkItem_proxy(system, account, Item::SystemScope));
    EXPECT_EQ(systemD->workItemIndex().addAll(twin), 1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112092});
}

TEST_F(ItemKeeperTest, TheDiagramsFileDeclarationEndsTheSearch) {
    const WorkItem own = declared(account, Item::FileScope, diagram);
    declared(account, Item::SystemScope, system);
    // Both keepers define the item and the diagram's own declaration wins, as the search starts
    // there and stops at the first definition.
    EXPECT_EQ(diagram->findDefinition(account, context), own);
}

// A reference does not count as a definition, so the search passes the system version and goes on
// to the keepers the phase finder gives. With a version that selects nothing the result is null,
// not the reference as a substitute.
TEST_F(ItemKeeperTest, DefinitionsAreLookedUpOutwardsPastReferences) {
    const WorkItem reference = declared(account, Item::PhaseRefScope, system);
    const WorkItem definition = declared(account, Item::PhaseScope, saved);
    phaseD->keepersGiven = {saved};
    struct Case {
        const char* what;
        ItemKeeper from;
        bool selected;
        WorkItem expected;
    } cases[] = {
        {"system version: its reference is skipped outward", system, true, definition},
        {"diagram: through the system version to the phase", diagram, true, definition},
        {"system version: no version selected", system, false, WorkItem()},
        {"diagram: no version selected", diagram, false, WorkItem()},
    };
    const ConfigVersion elsewhere(new ContextD());
    for (const Case& c : cases) {
        EXPECT_EQ(c.from->findDefinition(account, c.selected ? context : elsewhere), c.expected) << c.what;
    }
    // The plain look-up still gives the reference that findDefinition skipped, so the two calls
    // are not interchangeable.
    EXPECT_EQ(system->findWorkItem(account), reference);
}

// The system version holds a definition that the phase finder would give, yet the search does not
// reach it, with or without a version. A reference in the keeper itself does not help either, but
// its own definition of Owner is found.
TEST_F(ItemKeeperTest, TheSavedGroupLikeKeeperLooksOnlyAtItself) {
    const WorkItem reference = declared(account, Item::PhaseRefScope, saved);
    declared(account, Item::PhaseScope, system);
    phaseD->keepersGiven = {system};
    savedD->enclosing = ItemFinder();
    for (const ConfigVersion& asked : {context, ConfigVersion()}) {
        EXPECT_TRUE(saved->findDefinition(account, asked).isNull());
        EXPECT_TRUE(saved->enclosingScope(asked).isNull());
    }
    const WorkItem own = declared(owner, Item::SystemScope, saved);
    EXPECT_EQ(saved->findDefinition(owner, context), own);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ItemKeeperTest, TheByNameFormsCheckTheNameAndPassItAsGiven) {
    const WorkItem own = declared(account, Item::FileScope, diagram);
    // The tests' project gives this item for the names asked below, so the check is about what
    // reaches the project, not about matching.
    projectD->found = account;
    EXPECT_EQ(diagram->findDefinition(String("  Acc ount"), ItemType("Class"), context), own);
    EXPECT_EQ(diagram->findDefinition(owner, String("  a b"), ItemType("Attribute"), context), own);
    // Leading and inner blanks arrive unchanged. The form without a qualifier passes the nil id,
    // the other one the id of Owner.
    EXPECT_EQ(projectD->asked, (std::vector<std::string>{"  Acc ount|Class|" + idText(OBID::nil()),
                                                         "  a b|Attribute|" + idText(owner->id())}));
    // Emptied so that the check below proves that "a/b" was refused before the project was asked.
    projectD->asked.clear();
    EXPECT_TRUE(diagram->findDefinition(String("a/b"), ItemType("Class"), context).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112220});
    EXPECT_TRUE(projectD->asked.empty());
    ExceptionHandler::instance().clear();
    // An unknown name is an ordinary result: null without a message, unlike the name that is
    // refused.
    projectD->found = Item();
    EXPECT_TRUE(diagram->findDefinition(String("Nothing"), ItemType("Class"), context).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// Both forms, by name and by item, must cope with a null project and treat it as finding nothing
// rather than as an error.
TEST_F(ItemKeeperTest, AKeeperWithoutProjectFindsNothingAndSaysNothing) {
    const ItemKeeper lone(new TestKeeper(Project(), "Lone", 1, 4));
    EXPECT_TRUE(lone->findDefinition(String("Account"), ItemType("Class"), context).isNull());
    EXPECT_TRUE(lone->findDefinition(account, context).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(ItemKeeperTest, TheCoresQuestionsReachTheKeeper) {
    // The core sees a keeper through this interface, so its answers have to agree with what the
    // keeper itself holds.
    ItemKeeperCalls* calls = callsOf<ItemKeeperCalls>(system);
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls->project(), project);
    EXPECT_EQ(calls->configVersion(), context);
    systemD->context = ConfigVersion();
    EXPECT_TRUE(calls->configVersion().isNull());
    // The system version refuses FileScope and accepts SystemScope; a refusal is -1 and acceptance
    // 0.
    EXPECT_EQ(calls->checkScope(Item::FileScope), -1);
    EXPECT_EQ(calls->checkScope(Item::SystemScope), 0);
    // A work item asks its keeper's status and lets the keeper forget it.
    const WorkItem declaration = declared(owner, Item::SystemScope, system);
    systemD->status = 3;
    EXPECT_EQ(declaration->status(), 3);
    ASSERT_EQ(systemD->ensureIndexLoaded(), 0);
    // Clearing one work item empties the whole index of its keeper. Code that walks the index must
    // not do this on the way, and the next listing reads the table again.
    declaration.get()->clearCache();
    EXPECT_EQ(systemD->indexLoaded(), 0);
    EXPECT_EQ(systemD->workItemIndex().count(), 0);
}

TEST_F(ItemKeeperTest, AKeepersOwnListHoldsItselfAndTheTextNamesIt) {
    for (const ItemKeeper& keeper : {system, diagram, saved}) {
        const ORB_Sequence<ItemKeeper> list = keeper->keepers();
        ASSERT_EQ(list.length, 1);
        EXPECT_EQ(list[0], keeper);
    }
    EXPECT_EQ(system->destroy(), 0);
    FullName none("[%1]");
    // A null keeper gives "?" in the text, so a message can name a keeper without a null check
    // first.
    none << ItemKeeper();
    FullName named("[%1]");
    named << system;
    EXPECT_STREQ(none.text().chars(), "[?]");
    EXPECT_STREQ(named.text().chars(), "[System version s]");
}

}  // namespace
}  // namespace item_keeper_proxy_test
}  // namespace keepertest
