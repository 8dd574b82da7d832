// Rename reference searches and their passes: which searches run for which scope and where
// they look, the finder marks (the search finder's definition against each finder's own),
// property item references of every keeper kept only under sharing keepers, the lock pass
// with the diagrams already locked, the rename and redirect passes and their stop at a
// missing counterpart, and every search's failure with its text and line, over the real
// database with the project's link, system, file and reference tables, the tests' keepers
// and recording target makers.
#include "tests/repository/files/RenameFixture.h"

#include "repository/core/OBIDSet.h"
#include "repository/core/Transaction.h"
#include "repository/files/RefsInContext.h"
#include "repository/files/RenameSearches.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>
#include <string>
#include <vector>

namespace keepertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace rename_searches_test {
namespace {

// The initializer runs during static initialization, so the environment is added without any test
// calling it; the constant only gives the call a place to stand.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

class RenameSearchTest : public RenameTest {
protected:
    // Each search asks about account; a test varies only where it starts and with which scope. A
    // row of another item, such as owner, must therefore never turn up among the kept targets.
    RenameSearch search(ItemFinder_proxy* finder, int scope) {
        return RenameSearch{ItemFinder(finder), account, scope, context};
    }
    // The kept targets' descriptions, in the collection's order.
    std::vector<std::string> kept() {
        // Walks the finders and, within each, its targets, so targets found under one finder stand
        // together. Each text is the "kind:id" that RecordedTarget builds, which named() builds
        // too for the expected side.
        std::vector<std::string> all;
        BagIter<ItemFinder, NameChangeTarget> finders(refs.targets());
        for (BagAssoc<ItemFinder, NameChangeTarget>* entry = finders.first(); entry != nullptr; entry = finders.next()) {
            SListIter<NameChangeTarget> targets(entry->values);
            while (NameChangeTarget* t = targets.next()) all.push_back(t->description().chars());
        }
        return all;
    }
    // The targets are grouped by finder in a hashed collection and the identifiers are made during
    // the test, so neither side has an order worth fixing. Tests that expect several targets sort
    // both sides before comparing.
    std::vector<std::string> sortedKept() {
        std::vector<std::string> all = kept();
        std::sort(all.begin(), all.end());
        return all;
    }
    static std::vector<std::string> sorted(std::vector<std::string> all) {
        std::sort(all.begin(), all.end());
        return all;
    }
    // Keeps three outcomes apart: 1 for a finder that sees the search's definition, 0 for one that
    // sees another definition, and -1 for a finder that was never marked.
    int markOf(ItemFinder_proxy* finder) {
        const int* mark = marks.lookup(ItemFinder(finder));
        return mark == nullptr ? -1 : *mark;
    }
    // refs holds the addresses of marks and items, so both must be declared before it: members are
    // built in this order and destroyed in reverse. The tests read marks and items directly to see
    // what a search left there.
    FinderMarks marks{&RefsInContext::finderHash, 2};
    RenameItemMap items{&RefsInContext::itemHash, 2};
    RefsInContext refs{&marks, &items, 2};
};

TEST_F(RenameSearchTest, UnderAPhaseVersionTheSystemNamesMarkTheFinderAndFilesAreKeptWhereTheDefinitionIsShared) {
    const WorkItem definition = declared(account, Item::PhaseScope, saved);
    phaseD->keepersGiven = {saved};
    const OBID system = newId("System");
    insertIds("system7", {{"c_id", system}, {"c_item", account->id()}});
    // Only versionD's link row gets the system, so the system search can find just this version.
    // Its target needs no entry in referredOf, because SetUp makes account the item referred to by
    // default.
    run("UPDATE phsyslink7 SET c_system = '" + idText(system) + "' WHERE c_systemv = '" + idText(versionD->id()) + "'");
    const OBID shared = fileIn(versionD, account);
    // Gives otherD a definition of its own that hides the phase's. Its file row names the same
    // item, yet it must not be kept.
    declared(account, Item::SystemScope, ItemKeeper(otherD));
    const OBID own = fileIn(otherD, account);

    EXPECT_EQ(RenameSearches::searchSystemNames(search(phaseD, Item::PhaseScope), refs), 0) << raisedText();
    EXPECT_EQ(markOf(phaseD), 1);
    EXPECT_EQ(RenameSearches::searchFileNames(search(phaseD, Item::PhaseScope), refs), 0) << raisedText();
    EXPECT_EQ(markOf(versionD), 1);
    EXPECT_EQ(markOf(otherD), 0) << "its own definition is another";
    EXPECT_EQ(sortedKept(), sorted({named("system", versionD->id()), named("file", shared)}));
    EXPECT_EQ(std::string(kept()[0]).find(idText(own)), std::string::npos);
    (void)definition;
    // The system target and the file target both refer to account, so two kept targets leave a
    // single entry here.
    EXPECT_EQ(items.count(), 1u);
}

TEST_F(RenameSearchTest, InASystemVersionOnlyItsFilesAndDiagramsAreSearched) {
    declared(account, Item::SystemScope, ItemKeeper(versionD));
    const OBID mine = fileIn(versionD, account);
    fileIn(otherD, account);
    itemPropertyRef(account, versionD);
    DiagramD* diagram = diagramIn(versionD);
    const OBID shown = componentRef(account, diagram);
    componentRef(account, diagramIn(otherD));
    // Taken after the rows are written: newVersion itself inserts into "phsyslink7", and the check
    // below must see the searches' statements alone.
    const std::size_t mark = trace().size();
    EXPECT_EQ(RenameSearches::searchSystemNames(search(versionD, Item::SystemScope), refs), 0);
    EXPECT_EQ(traceSince(mark).find("phsyslink7"), std::string::npos) << "no system names search";
    EXPECT_EQ(RenameSearches::searchFileNames(search(versionD, Item::SystemScope), refs), 0) << raisedText();
    EXPECT_EQ(RenameSearches::searchComponentRefs(search(versionD, Item::SystemScope), refs), 0) << raisedText();
    EXPECT_EQ(RenameSearches::searchItemPropertyRefs(search(versionD, Item::SystemScope), refs), 0) << raisedText();
    EXPECT_EQ(sortedKept(), sorted({named("file", mine), named("component", shown)}))
        << "no item property reference without a phase version";
}

TEST_F(RenameSearchTest, InADiagramOnlyTheComponentSearchRunsThenEveryPropertyReferenceIsRead) {
    DiagramD* diagram = diagramIn(versionD);
    const WorkItem definition = declared(account, Item::FileScope, ItemKeeper(diagram));
    const OBID shown = componentRef(account, diagram);
    fileIn(versionD, account);
    // Two declarations refer to account: this one lies in the diagram that defines account, the
    // other in otherD, which doesn't see that definition. Both rows are read, but only the first
    // gives a kept target; the second leaves the mark 0 on otherD.
    const WorkItem sharing = declared(owner, Item::FileScope, ItemKeeper(diagram));
    const OBID kept1 = propertyRef(account, sharing);
    const WorkItem elsewhere = declared(owner, Item::SystemScope, ItemKeeper(otherD));
    propertyRef(account, elsewhere);
    const std::size_t mark = trace().size();
    EXPECT_EQ(RenameSearches::searchSystemNames(search(diagram, Item::FileScope), refs), 0);
    EXPECT_EQ(RenameSearches::searchFileNames(search(diagram, Item::FileScope), refs), 0);
    EXPECT_EQ(traceSince(mark).find("sysfilink7"), std::string::npos) << "neither names search ran";
    // This search reads the component references and then the property item references, so both
    // kept targets below come from it.
    EXPECT_EQ(RenameSearches::searchComponentRefs(search(diagram, Item::FileScope), refs), 0) << raisedText();
    EXPECT_EQ(RenameSearches::searchItemPropertyRefs(search(diagram, Item::FileScope), refs), 0) << raisedText();
    EXPECT_EQ(markOf(otherD), 0) << "read, but the definition there is another";
    EXPECT_EQ(sortedKept(), sorted({named("component", shown), named("property", kept1)}));
    (void)definition;
}

TEST_F(RenameSearchTest, ItemPropertyReferencesAreFoundUnderThePhaseVersionWithItsTwoBlanks) {
    declared(account, Item::PhaseScope, saved);
    phaseD->keepersGiven = {saved};
    const OBID reference = itemPropertyRef(account, otherD);
    itemPropertyRef(owner, otherD);
    const std::size_t mark = trace().size();
    EXPECT_EQ(RenameSearches::searchItemPropertyRefs(search(phaseD, Item::PhaseScope), refs), 0) << raisedText();
    // The blanks are part of the expected statement text; with a single blank before the equals
    // sign this check would fail.
    EXPECT_NE(traceSince(mark).find("c_phasev  = "), std::string::npos) << traceSince(mark);
    EXPECT_EQ(kept(), Names{named("itemprop", reference)});
    EXPECT_EQ(markOf(otherD), 1);
}

TEST_F(RenameSearchTest, TheLockPassLeavesTheLockedDiagramsAndTheRenamePassStopsAtAMissingCounterpart) {
    declared(account, Item::SystemScope, ItemKeeper(versionD));
    DiagramD* lockedDiagram = diagramIn(versionD);
    DiagramD* diagram = diagramIn(versionD);
    // Makes each target lock its diagram instead of a Thing of its own, so that the identifiers in
    // the set below can match what the targets lock.
    lockObjects[idText(componentRef(account, lockedDiagram))] = objectHandle(lockedDiagram);
    lockObjects[idText(componentRef(account, diagram))] = objectHandle(diagram);
    EXPECT_EQ(RenameSearches::searchComponentRefs(search(versionD, Item::SystemScope), refs), 0) << raisedText();
    ASSERT_EQ(kept().size(), 2u);

    // The diagrams the caller locked are not locked again; any other object is.
    OBIDSet unlocked;
    unlocked.insert(lockedDiagram->id());
    unlocked.insert(diagram->id());
    ASSERT_EQ(Transaction::begin(), 0) << raisedText();
    EXPECT_EQ(lockRenameTargets(refs, unlocked), 0) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    // With the diagram out of the set, the pass has to try the lock. The error it raises is the
    // proof that it tried, since the same call raised nothing before.
    unlocked.remove(diagram->id());
    EXPECT_EQ(lockRenameTargets(refs, unlocked), -1) << "the fixture has no class record for diagrams";
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raisedNumbers().back(), 112170) << raisedText();
    EXPECT_EQ(Transaction::abort(), 0);

    // No counterpart yet: the pass stops before the first target and pushes nothing.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(renameTargets(refs, account, String("New"), 1), -1);
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(raised().empty());
    const Item renamed = storedItem("Client", "Class", Item());
    // Gives account its counterpart, the item that the passes hand to rename and retarget.
    items.insert(account, renamed);
    EXPECT_EQ(renameTargets(refs, account, String("New"), 1), 0);
    // Actions follow the collection's order, so kept() supplies the expected prefixes. The closing
    // 1 is the last argument of renameTargets, passed on unchanged.
    EXPECT_EQ(actions, (Names{kept()[0] + " rename " + idText(renamed->id()) + " New 1",
                              kept()[1] + " rename " + idText(renamed->id()) + " New 1"}));
    actions.clear();
    // Both targets refer to account, not owner, so they get retarget with account's counterpart
    // instead of rename.
    EXPECT_EQ(renameTargets(refs, owner, String("New"), 1), 0) << "targets of another item are retargeted";
    EXPECT_EQ(redirectTargets(refs), 0);
    for (const std::string& done : actions) EXPECT_NE(done.find(" retarget "), std::string::npos) << done;
    actions.clear();
    // failAt is compared with the action's index in actions, so 0 means the first call only
    // because the list was just cleared.
    RecordedTarget::failAt = 0;
    EXPECT_EQ(redirectTargets(refs), -1);
    EXPECT_EQ(actions.size(), 1u) << "the first failure ends the pass";
}

TEST_F(RenameSearchTest, EachFailedSearchNamesItselfAndKeepsWhatItAdded) {
    declared(account, Item::PhaseScope, saved);
    phaseD->keepersGiven = {saved};
    struct Case {
        const char* table;
        int (*run)(const RenameSearch&, RefsInContext&);
        const char* line;
        const char* text;
    } cases[] = {
        {"system7", &RenameSearches::searchSystemNames, "112159 600", "The systems named after an item"},
        {"file7", &RenameSearches::searchFileNames, "112159 661", "The files named after an item"},
        {"propitr7", &RenameSearches::searchComponentRefs, "112159 759", "The references to an item"},
        {"compitr7", &RenameSearches::searchComponentRefs, "112159 734", "The diagrams that show an item as a component"},
        {"itpropref7", &RenameSearches::searchItemPropertyRefs, "112159 805", "The references to an item"},
    };
    for (const Case& c : cases) {
        // The unqualified run executes the statement, while c.run is the search. Tables stay
        // dropped for later cases, so "propitr7" must precede "compitr7": the component step still
        // succeeds in the first case and the failure comes from 759, then in the next the search
        // ends at 734. Swapped, both would report 734.
        run(std::string("DROP TABLE ") + c.table);
        // Leaves only the search's own errors, so the last one raised can be compared with the
        // case.
        ExceptionHandler::instance().clear();
        EXPECT_EQ(c.run(search(phaseD, Item::PhaseScope), refs), -1) << c.table;
        ASSERT_FALSE(raised().empty()) << c.table;
        EXPECT_EQ(raisedLines().back(), c.line) << raisedText();
        EXPECT_NE(raised().back().text.find(c.text), std::string::npos) << raisedText();
    }
}

TEST_F(RenameSearchTest, AKindWithoutMakerFailsTheSearchThatMeetsItAndAddsNothing) {
    declared(account, Item::SystemScope, ItemKeeper(versionD));
    fileIn(versionD, account);
    // Changes the makers in use, which TearDown sets back to the defaults.
    renameTargetMakers().fileVersion = nullptr;
    EXPECT_EQ(RenameSearches::searchFileNames(search(versionD, Item::SystemScope), refs), -1);
    EXPECT_EQ(raisedLines().back(), "112159 661") << raisedText();
    EXPECT_TRUE(kept().empty());
    // The file row was met, but without a target its item isn't entered either.
    EXPECT_EQ(items.count(), 0u);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(RenameSearches::searchComponentRefs(search(versionD, Item::SystemScope), refs), 0) << "no row, nothing met";
    // The defaults still have their makers, so emptying an entry of the makers in use doesn't
    // reach them.
    EXPECT_NE(defaultRenameTargetMakers().fileVersion, nullptr);
    EXPECT_NE(defaultRenameTargetMakers().itemPropertyRef, nullptr);
}

}  // namespace
}  // namespace rename_searches_test
}  // namespace keepertest
