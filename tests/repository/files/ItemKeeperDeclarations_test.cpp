// Item keepers' declarations: listing them, declaring an item by itself or by name (its
// qualifier chain declared first, the qualifier's scope taken, a clash moving a phase
// definition here or refused), finding or declaring an item in reach along the context, the
// clash check, the keeper class's own import, export, refer and removal of unused
// declarations, and removing declarations with their nested ones or all but the used ones,
// over the real database, real items and work items and the tests' keepers.
#include "tests/repository/files/KeeperDeclarationsFixture.h"

#include "repository/core/OBIDSet.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>

namespace keepertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_keeper_declarations_test {
namespace {

// The constant exists for its initializer, which runs while the program is being set up and so
// adds the environment before a test body starts; __FILE__ ties it to this source.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using ItemKeeperDeclarationTest = DeclarationTest;
using Stored = std::map<std::string, int>;

// Sorting makes the comparison independent of the order in which the keeper lists its
// declarations. An item listed twice stays twice in the result, so a duplicate fails the
// comparison.
std::vector<std::string> namesOf(const ORB_Sequence<WorkItem>& workItems) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < workItems.length; ++i) names.push_back(workItems[i]->item()->itemName().chars());
    std::sort(names.begin(), names.end());
    return names;
}

// Searches for the three statement verbs in upper case only, anywhere in the traced text. Callers
// pass the part of the trace after a mark, so that the fixture's own inserts do not count.
bool writes(const std::string& trace) {
    return trace.find("INSERT") != std::string::npos || trace.find("UPDATE") != std::string::npos ||
           trace.find("DELETE") != std::string::npos;
}

// Street is declared in the diagram and must not appear among the system's items, although Owner,
// which qualifies it, does.
TEST_F(ItemKeeperDeclarationTest, DefinedItemsAreEveryDeclarationOfTheKeeperReadOnce) {
    EXPECT_EQ(systemD->definedItems().length, 0);
    declared(account, Item::PhaseScope, system);
    declared(owner, Item::SystemScope, system);
    declared(street, Item::FileScope, diagram);
    // The keeper has already answered an empty list above. Dropping what it holds makes the next
    // call read the rows declared since then.
    systemD->clearCache();
    EXPECT_EQ(namesOf(systemD->definedItems()), (std::vector<std::string>{"Account", "Owner"}));
    // The mark is set after the first full listing, so the zero reads of wrkitem7 counted below
    // belong to the second listing alone, which has to come from memory.
    const std::size_t mark = trace().size();
    EXPECT_EQ(systemD->definedItems().length, 2);
    EXPECT_EQ(readsOf("wrkitem7", mark), 0);
}

// A failed read is not visible in the returned sequence, which is merely empty here. A caller
// learns of it only from the raised messages.
TEST_F(ItemKeeperDeclarationTest, AfterAFailedReadDefinedItemsAreWhatTheIndexHolds) {
    run("DROP TABLE wrkitem7");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(systemD->definedItems().length, 0);
    ASSERT_FALSE(raisedNumbers().empty());
    EXPECT_EQ(raisedNumbers().back(), 112159);
}

// The number in a Stored map is the scope as the table holds it, here 3 for SystemScope. Repeating
// the call with the scope already stored answers the same work item and sends no insert, update or
// delete.
TEST_F(ItemKeeperDeclarationTest, ANewDeclarationIsStoredIndexedAndTheSameScopeAgainWritesNothing) {
    const WorkItem made = kept(systemD->declareItem(account, Item::SystemScope));
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(stored(system), (Stored{{"Account", 3}}));
    EXPECT_EQ(systemD->workItemIndex().find(account), made);
    EXPECT_EQ(systemD->indexLoaded(), 0) << "declaring does not complete the index";
    const std::size_t mark = trace().size();
    EXPECT_EQ(systemD->declareItem(account, Item::SystemScope), made);
    EXPECT_FALSE(writes(traceSince(mark))) << traceSince(mark);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// The declaration is changed in place: the second call answers the same work item, and its stored
// scope goes from 3 to 2.
TEST_F(ItemKeeperDeclarationTest, AnotherScopeChangesTheExistingDeclaration) {
    const WorkItem made = kept(savedD->declareItem(account, Item::SystemScope));
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(savedD->declareItem(account, Item::PhaseRefScope), made) << raisedText();
    EXPECT_EQ(stored(saved), (Stored{{"Account", 2}}));
}

TEST_F(ItemKeeperDeclarationTest, OnlyAWorkingOrActivatingKeeperDeclares) {
    // Status 1 and 5 let the keeper declare; 2, 3 and 4 make it answer null with one message that
    // names the keeper.
    const struct {
        int status;
        bool declares;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, false}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ExceptionHandler::instance().clear();
        systemD->status = c.status;
        const WorkItem made = kept(systemD->declareItem(account, Item::SystemScope));
        EXPECT_EQ(!made.isNull(), c.declares) << raisedText();
        if (c.declares) {
            EXPECT_EQ(raisedNumbers(), std::vector<int>{});
            // The declaration is taken away again so that the next status also starts from a
            // keeper without one. Left in place, the one made under status 1 would still be there
            // when status 2 is tried, and the empty table expected after each round would not
            // hold.
            ASSERT_EQ(systemD->removeDeclaration(made), 0) << raisedText();
        } else {
            EXPECT_EQ(raisedLines(), std::vector<std::string>{"112175 232"});
            EXPECT_NE(raised().back().text.find("System version s"), std::string::npos) << raised().back().text;
        }
        EXPECT_EQ(stored(system), Stored{});
    }
}

TEST_F(ItemKeeperDeclarationTest, ANullItemIsRefusedAtOnce) {
    // Status 2 alone would be refused with 112175, as the test above shows. Getting 112173 instead
    // proves that the null item is checked before the status.
    systemD->status = 2;
    const std::size_t mark = trace().size();
    EXPECT_TRUE(systemD->declareItem(Item(), Item::SystemScope).isNull());
    EXPECT_TRUE(systemD->findDeclareItem(Item(), Item::SystemScope).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112173}));
    EXPECT_NE(raised().front().text.find("Item"), std::string::npos);
    EXPECT_FALSE(writes(traceSince(mark)));
}

// The requested scope gives way to the qualifier's: Account is declared with 1, so Owner asked for
// with 3 is stored with 1. Nested declarations thus keep the scope of the declaration around them.
TEST_F(ItemKeeperDeclarationTest, ANestedItemTakesTheScopeOfItsQualifiersDeclaration) {
    kept(systemD->declareItem(account, Item::PhaseScope));
    const WorkItem made = kept(systemD->declareItem(owner, Item::SystemScope));
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(made->scope(), Item::PhaseScope);
    EXPECT_EQ(stored(system), (Stored{{"Account", 1}, {"Owner", 1}}));
}

// Street is qualified by Owner and Owner by Account. With none of them declared there is no scope
// to inherit, so the requested 3 goes to the outermost and from there to the other two.
TEST_F(ItemKeeperDeclarationTest, AnUndeclaredQualifierChainIsDeclaredFromTheOutsideIn) {
    const WorkItem made = kept(systemD->declareItem(street, Item::SystemScope));
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(stored(system), (Stored{{"Account", 3}, {"Owner", 3}, {"Street", 3}}));
    // The call hands back only Street's work item, so the two declared along the way are looked up
    // and passed to kept as well.
    for (const Item& item : {account, owner}) kept(systemD->findWorkItem(item));
}

// A phase reference is the exception to inheriting the qualifier's scope. Account's 2 is not
// passed on to Owner; Account is first changed to the requested 3, and Owner then gets 3 too.
TEST_F(ItemKeeperDeclarationTest, AQualifierDeclaredAsAReferenceIsRedeclaredWithTheRequestedScope) {
    declared(account, Item::PhaseRefScope, system);
    const WorkItem made = kept(systemD->declareItem(owner, Item::SystemScope));
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(stored(system), (Stored{{"Account", 3}, {"Owner", 3}}));
}

// The refusal comes from the diagram itself, for a scope it does not take, and has to leave no row
// behind.
TEST_F(ItemKeeperDeclarationTest, AScopeTheKeeperRefusesDeclaresNothing) {
    EXPECT_TRUE(diagramD->declareItem(account, Item::SystemScope).isNull());
    EXPECT_TRUE(raisedWith("scope refused by Diagram d")) << raisedText();
    EXPECT_EQ(stored(diagram), Stored{});
}

// Account already has a counterpart in the keeper's project while Zip has none. The qualifier is
// matched first, so the new Zip hangs under the local Account, not under the foreign one.
TEST_F(ItemKeeperDeclarationTest, AnItemOfAnotherProjectIsDeclaredAsTheCounterpartMadeInTheKeepersProject) {
    const Item foreignAccount = storedItem("Account", "Class", Item(), other);
    const Item foreignZip = storedItem("Zip", "Attribute", foreignAccount, other);
    // Counted after both foreign items are stored, so the one extra row expected below can only be
    // the local Zip.
    const int before = rowsOf("item7");
    const WorkItem made = kept(systemD->declareItem(foreignZip, Item::SystemScope));
    ASSERT_FALSE(made.isNull()) << raisedText();
    const Item local = made->item();
    EXPECT_EQ(local->project().get(), projectD);
    EXPECT_EQ(local->qualifier(), account) << "the existing counterpart of the qualifier";
    EXPECT_EQ(rowsOf("item7"), before + 1) << "only Zip was missing";
    EXPECT_EQ(stored(system), (Stored{{"Account", 3}, {"Zip", 3}}));
    kept(systemD->findWorkItem(account));
}

TEST_F(ItemKeeperDeclarationTest, TheNameFormsFindOrMakeTheItemThenDeclareIt) {
    // Blanks in the given name are dropped before the search, both the leading ones and the one
    // inside, so this finds the existing Account and makes no second item.
    const WorkItem found = kept(systemD->declareItem(String("  Acc ount"), ItemType("Class"), Item::SystemScope));
    ASSERT_FALSE(found.isNull()) << raisedText();
    EXPECT_EQ(found->item(), account);
    // Zip does not exist yet and is made under the given qualifier. Owner was not declared either,
    // so it is declared on the way and takes 3 from Account.
    const WorkItem made = kept(systemD->declareItem(owner, String("Zip"), ItemType("Attribute"), Item::SystemScope));
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(made->item()->qualifier(), owner);
    EXPECT_EQ(stored(system), (Stored{{"Account", 3}, {"Owner", 3}, {"Zip", 3}}));
    kept(systemD->findWorkItem(owner));
    // Taken after Zip was made. The two names refused below must not leave an item behind, which
    // means a name is checked before an item is made for it.
    const int items = rowsOf("item7");
    EXPECT_TRUE(systemD->declareItem(String("a/b"), ItemType("Class"), Item::SystemScope).isNull());
    EXPECT_TRUE(systemD->findDeclareItem(String(""), ItemType("Class"), Item::SystemScope).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112220, 112219}));
    EXPECT_EQ(rowsOf("item7"), items);
}

// The system version refuses to turn its definition with scope 3 into a reference with scope 2,
// although the saved keeper above accepts the same change. The message names both the item and the
// keeper.
TEST_F(ItemKeeperDeclarationTest, AClashWithADefinitionHereIsRefused) {
    declared(account, Item::SystemScope, system);
    EXPECT_TRUE(systemD->declareItem(account, Item::PhaseRefScope).isNull());
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112216 262"});
    const std::string text = raised().back().text;
    EXPECT_NE(text.find("'Account'"), std::string::npos) << text;
    EXPECT_NE(text.find("System version s"), std::string::npos) << text;
    EXPECT_EQ(stored(system), (Stored{{"Account", 3}}));
    // The check can be called by itself: -1 for a clash, 0 for an item that is not declared here.
    // Owner's undeclared state is enough for 0, even though its qualifier Account is declared.
    EXPECT_EQ(systemD->checkNotDeclared(account, Item::SystemScope), -1);
    EXPECT_EQ(systemD->checkNotDeclared(owner, Item::SystemScope), 0);
}

// The two declarations swap roles. Before the call the neighbour holds 1 and the system 2;
// afterwards the system holds 1 and the neighbour 2, and the property set on the old definition is
// read from the new one.
TEST_F(ItemKeeperDeclarationTest, APhaseDefinitionInReachIsMovedHereForThePhaseScope) {
    const ItemKeeper neighbour = extraKeeper(new TestKeeper(project, "System version n", 1, 3));
    // The phase hands out the neighbour as one of its keepers, which brings the definition within
    // the system's reach.
    phaseD->keepersGiven = {neighbour};
    const WorkItem definition = declared(account, Item::PhaseScope, neighbour);
    setValue(definition, "doc", "text");
    const WorkItem reference = declared(account, Item::PhaseRefScope, system);
    const WorkItem made = kept(systemD->declareItem(account, Item::PhaseScope));
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(made, reference) << "the reference here became the definition";
    EXPECT_EQ(stored(system), (Stored{{"Account", 1}}));
    EXPECT_EQ(stored(neighbour), (Stored{{"Account", 2}}));
    EXPECT_EQ(valueOf(made, "doc"), "text");
}

// Finding comes before declaring, and a declaration found in the keeper itself is answered as it
// is. The requested 1 does not replace the stored 3.
TEST_F(ItemKeeperDeclarationTest, FindDeclareItemAnswersTheKeepersOwnDeclarationOfAnyScope) {
    const WorkItem own = declared(account, Item::SystemScope, system);
    const std::size_t mark = trace().size();
    EXPECT_EQ(systemD->findDeclareItem(account, Item::PhaseScope), own);
    EXPECT_EQ(own->scope(), Item::SystemScope);
    EXPECT_FALSE(writes(traceSince(mark)));
}

// The search goes from the diagram out to the system version. Because the phase scope is asked
// for, the reference found there is raised from 2 to 1 in place, and the diagram gets no
// declaration of its own.
TEST_F(ItemKeeperDeclarationTest, APhaseReferenceInTheEnclosingKeeperBecomesThePhaseDefinition) {
    const WorkItem reference = declared(account, Item::PhaseRefScope, system);
    EXPECT_EQ(diagramD->findDeclareItem(account, Item::PhaseScope), reference);
    EXPECT_EQ(stored(system), (Stored{{"Account", 1}}));
    EXPECT_EQ(stored(diagram), Stored{});
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// Same setup as above but with another scope asked for: the reference is answered and stays 2. The
// initial scope matters only when something has to be declared or a phase definition is wanted.
TEST_F(ItemKeeperDeclarationTest, AReferenceFoundForAnotherInitialScopeStaysAReference) {
    const WorkItem reference = declared(account, Item::PhaseRefScope, system);
    EXPECT_EQ(diagramD->findDeclareItem(account, Item::FileScope), reference);
    EXPECT_EQ(stored(system), (Stored{{"Account", 2}}));
}

// The qualifier decides both the keeper and the scope. Owner is asked for in the diagram with 4,
// but Account is declared in the system with 1, so Owner is stored there with 1.
TEST_F(ItemKeeperDeclarationTest, ANestedItemIsDeclaredByTheKeeperThatDeclaresItsQualifier) {
    declared(account, Item::PhaseScope, system);
    const WorkItem made = kept(diagramD->findDeclareItem(owner, Item::FileScope));
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(handleId(made->owner()), systemD->id());
    EXPECT_EQ(stored(system), (Stored{{"Account", 1}, {"Owner", 1}}));
    EXPECT_EQ(stored(diagram), Stored{});
}

// Three outcomes for an item nobody in reach declares: the diagram keeps scope 4 for itself,
// passes scope 1 to its system version, and the system version finds no keeper for scope 4 and
// answers null. Each step uses a fresh item, since one already declared would simply be found.
TEST_F(ItemKeeperDeclarationTest, AnItemOutOfReachIsDeclaredByTheKeeperOfTheInitialScope) {
    const WorkItem local = kept(diagramD->findDeclareItem(account, Item::FileScope));
    ASSERT_FALSE(local.isNull()) << raisedText();
    EXPECT_EQ(stored(diagram), (Stored{{"Account", 4}}));
    const Item bank = storedItem("Bank", "Class", Item());
    const WorkItem handed = kept(diagramD->findDeclareItem(bank, Item::PhaseScope));
    ASSERT_FALSE(handed.isNull()) << raisedText();
    EXPECT_EQ(stored(system), (Stored{{"Bank", 1}})) << "the diagram hands scope 1 to its system version";
    const Item branch = storedItem("Branch", "Class", Item());
    EXPECT_TRUE(systemD->findDeclareItem(branch, Item::FileScope).isNull());
    EXPECT_TRUE(raisedWith("no keeper of the scope")) << raisedText();
    EXPECT_EQ(stored(system), (Stored{{"Bank", 1}}));
}

// Only the declarations' table is dropped. The failed read leaves a message, and that alone has to
// turn the answer into null, so that a missing declaration is not confused with an unreadable one.
TEST_F(ItemKeeperDeclarationTest, AMessagePushedOnTheWayFailsFindDeclareItem) {
    run("DROP TABLE wrkitem7");
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(savedD->findDeclareItem(String("Account"), ItemType("Class"), Item::SystemScope).isNull());
    EXPECT_FALSE(raisedNumbers().empty());
}

// These four calls answer -1 without raising a message, so a caller that relies on the message
// list alone would not notice that nothing was done.
TEST_F(ItemKeeperDeclarationTest, TheKeeperClassImportsExportsRefersAndRemovesNothing) {
    declared(account, Item::SystemScope, saved);
    EXPECT_EQ(savedD->import(account), -1);
    EXPECT_EQ(savedD->exportItem(account, 0), -1);
    EXPECT_EQ(savedD->refer(account, 1), -1);
    EXPECT_EQ(savedD->removeUnusedDeclarations(), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(stored(saved), (Stored{{"Account", 3}}));
}

TEST_F(ItemKeeperDeclarationTest, RemovingADeclarationRemovesItsNestedOnesAndMakesTheIndexIncomplete) {
    const WorkItem outer = declared(account, Item::PhaseScope, system);
    declared(owner, Item::PhaseScope, system);
    declared(street, Item::PhaseScope, system);
    // Owner is declared a second time in another keeper, to show that nested declarations are
    // removed only within the keeper that was asked.
    declared(owner, Item::FileScope, diagram);
    // Listing the work items first fills the index, so the 0 that indexLoaded answers below is the
    // effect of the removal.
    ASSERT_EQ(systemD->workItems().count(), 3);
    EXPECT_EQ(systemD->removeDeclaration(outer), 0) << raisedText();
    EXPECT_EQ(stored(system), Stored{});
    EXPECT_EQ(stored(diagram), (Stored{{"Owner", 4}})) << "another keeper's nested item stays";
    EXPECT_EQ(systemD->indexLoaded(), 0);
    EXPECT_EQ(systemD->workItems().count(), 0);
}

// Both refusals are silent: -1 with no message, and the diagram's row is untouched.
TEST_F(ItemKeeperDeclarationTest, ANullOrAnotherKeepersDeclarationIsNotRemoved) {
    const WorkItem others = declared(account, Item::FileScope, diagram);
    EXPECT_EQ(systemD->removeDeclaration(WorkItem()), -1);
    EXPECT_EQ(systemD->removeDeclaration(others), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(stored(diagram), (Stored{{"Account", 4}}));
}

// Nested declarations go before the one around them. The trigger holds Street, the innermost, so
// neither Owner nor Account may be deleted, and no declaration is left without its qualifier's.
TEST_F(ItemKeeperDeclarationTest, AFailingNestedRemovalKeepsTheOuterDeclaration) {
    const WorkItem outer = declared(account, Item::PhaseScope, system);
    declared(owner, Item::PhaseScope, system);
    const WorkItem inner = declared(street, Item::PhaseScope, system);
    run("CREATE TRIGGER keep_street BEFORE DELETE ON wrkitem7 WHEN old.c_id = '" + idText(inner.get()->id()) +
        "' BEGIN SELECT RAISE(ABORT, 'kept'); END");
    // Clears what the setup may have raised, so that the last line and text checked below come
    // from the removal.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(systemD->removeDeclaration(outer), -1);
    EXPECT_EQ(stored(system), (Stored{{"Account", 1}, {"Owner", 1}, {"Street", 1}}));
    const std::vector<std::string> lines = raisedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "112155 306");
    const std::string text = raised().back().text;
    EXPECT_NE(text.find("'Street'"), std::string::npos) << text;
    EXPECT_NE(text.find("Item keeper"), std::string::npos) << text;
}

TEST_F(ItemKeeperDeclarationTest, RemovingAllButTheUsedItemsKeepsTheIndexComplete) {
    declared(account, Item::PhaseScope, system);
    declared(owner, Item::PhaseScope, system);
    declared(street, Item::SystemScope, system);
    ASSERT_EQ(systemD->ensureIndexLoaded(), 0);
    // The set holds ids of items, not of their work items. Street's id is left out, so its
    // declaration is the one to go.
    OBIDSet used;
    used.insert(account->id());
    used.insert(owner->id());
    EXPECT_EQ(systemD->removeDeclarationsExcept(used), 0) << raisedText();
    EXPECT_EQ(stored(system), (Stored{{"Account", 1}, {"Owner", 1}}));
    // Unlike removeDeclaration, which leaves the index incomplete, this removal keeps it complete
    // and takes out the removed entry: three entries become two.
    EXPECT_EQ(systemD->indexLoaded(), 1);
    EXPECT_EQ(systemD->workItemIndex().count(), 2);
}

TEST_F(ItemKeeperDeclarationTest, WithEveryItemUsedNothingIsRemovedAndAnEarlierWarningDoesNotFail) {
    declared(account, Item::PhaseScope, system);
    OBIDSet used;
    used.insert(account->id());
    // The warning is pending before the call starts. The result must reflect only what the call
    // itself raises, so it is still 0.
    ExceptionHandler::instance().add(WARNING, "before the call");
    const std::size_t mark = trace().size();
    EXPECT_EQ(systemD->removeDeclarationsExcept(used), 0);
    EXPECT_FALSE(writes(traceSince(mark)));
    EXPECT_EQ(stored(system), (Stored{{"Account", 1}}));
}

// With an empty set both declarations are to go. The trigger holds Account's row, yet Owner's is
// deleted, so -1 means that something was left and not that nothing was removed.
TEST_F(ItemKeeperDeclarationTest, ARemovalThatFailsOnTheWayAnswersFailureAndGoesOn) {
    const WorkItem first = declared(account, Item::PhaseScope, system);
    declared(owner, Item::SystemScope, system);
    run("CREATE TRIGGER keep_account BEFORE DELETE ON wrkitem7 WHEN old.c_id = '" + idText(first.get()->id()) +
        "' BEGIN SELECT RAISE(ABORT, 'kept'); END");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(systemD->removeDeclarationsExcept(OBIDSet()), -1);
    EXPECT_EQ(stored(system), (Stored{{"Account", 1}}));
}

}  // namespace
}  // namespace item_keeper_declarations_test
}  // namespace keepertest
