// Item keepers putting their declarations away and taking them back (saveItems, discardItems,
// loadItems, restoreWorkItem), the used items with their qualifiers (collectScopes), copying
// another keeper's declarations (copyItems) and the item property differences of two keepers,
// over the real database, items, work items, property values, file store and version store.
#include "tests/repository/files/PutAwayFixture.h"

#include "base/Date.h"
#include "repository/core/OBIDSet.h"
#include "tests/support/SourceSelection.h"

#include <unistd.h>

#include <sstream>

namespace keepertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_keeper_put_away_test {
namespace {

// Each test declares items through the fixture's keepers, calls the keeper under test and compares
// the rows, the items file and the raised message numbers with what the call should leave behind.
// Saving moves a keeper's declarations from the tables into its items file and loading moves them
// back, so many checks pair an empty table with a filled file or the reverse. Rows are read by
// separate queries and the keeper's cache is often cleared first, so that a stale index cannot
// satisfy an expectation. The scopes show up in the stored maps as numbers: PhaseScope 1,
// PhaseRefScope 2, SystemScope 3 and FileScope 4.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using Stored = std::map<std::string, int>;

// The lines of an items file without the two time lines of each record (every number of nine
// digits or more).
std::string withoutTimes(const std::string& text) {
    // Records loaded at different moments carry different times, so two files can be compared only
    // after these lines are gone. The match is by form alone: "1000" stays, a ten-digit time goes,
    // and so would a property value of nine or more digits.
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        const bool time = line.size() >= 9 && line.find_first_not_of("0123456789") == std::string::npos;
        if (!time) kept += line + "\n";
    }
    return kept;
}

// Adds keepers with a chosen history, and reads that go past whatever a keeper has cached.
class ItemKeeperPutAwayTest : public PutAwayTest {
protected:
    // A keeper of every scope in project in whose items history is history.
    TestKeeper* plainKeeper(const char* name, const char* history, const Project& in = Project()) {
        // A null project stands for the fixture's own, so only the tests with a second project
        // pass one.
        auto* keeper = new TestKeeper(in.isNull() ? project : in, name, 1, 4);
        // Two keepers given the same history share one items file, which the put-away source test
        // uses.
        keeper->saver = place(history);
        extraKeeper(keeper);
        return keeper;
    }
    // The reuse count of keeper's declaration of item as stored.
    int storedReuse(const ItemKeeper& keeper, const Item& item) {
        // The query writes into this variable through its address, so it has to outlive the fetch.
        // The answer -1 means that no row was fetched, which keeps a missing declaration apart
        // from a stored count of 0.
        short reused = -1;
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.select("c_reused", &reused);
        db.from("wrkitem7");
        db.where("c_owner = ", handleId(keeper));
        db.where("and c_item = ", handleId(item));
        return db.fetch(query) == 0 ? reused : -1;
    }
    // The keeper's declaration of item, all of them read again first.
    static WorkItem reread(TestKeeper* keeper, const Item& item) {
        // Without clearing, the look-up could answer with an object from before the save, load or
        // copy. Loading the whole index also lets it find items nested two levels deep, which a
        // look-up in an unloaded index can miss.
        keeper->clearCache();
        EXPECT_EQ(keeper->ensureIndexLoaded(), 0) << raisedText();
        return keeper->findWorkItem(item);
    }
};

// ---- saving, discarding, loading ----

TEST_F(ItemKeeperPutAwayTest, SavedAndLoadedDeclarationsKeepTheirIdentityScopeReuseAndProperties) {
    const WorkItem defined = kept(saved->declareItem(account, Item::SystemScope));
    ASSERT_FALSE(defined.isNull()) << raisedText();
    // The line feed in the value checks that a text of several lines survives a file that is
    // itself read line by line.
    setValue(defined, "note", "line one\nline two");
    setReferringValue(defined, "ref", "Owner", "Attribute", account);
    const WorkItem reused = declared(owner, Item::SystemScope, saved);
    setValue(reused, "doc", "frozen");
    // The property is set before the count is raised. Loading later has to bring back both, the
    // value "frozen" and the count 2.
    ASSERT_EQ(reused.get()->addReuse(2), 0) << raisedText();
    const WorkItem reference = declared(street, Item::PhaseRefScope, saved);
    const std::map<std::string, std::string> ids = {{"Account", idText(defined.get()->id())},
                                                    {"Owner", idText(reused.get()->id())},
                                                    {"Street", idText(reference.get()->id())}};
    // Small fixed times can be searched for in the file and cannot be mistaken for the time of the
    // test run.
    run("UPDATE wrkitem7 SET c_createtime = 1000, c_updatetime = 2000");
    // The update went past the objects, so they and the keeper must forget what they hold before
    // the save reads the times.
    for (const WorkItem& workItem : {defined, reused, reference}) workItem.get()->clearCache();
    savedD->clearCache();

    ASSERT_EQ(savedD->saveItems(), 0) << raisedText();
    // A successful save also removes the declarations: the work item rows and their property rows
    // are gone, and the index counts as loaded because empty is now the right answer.
    EXPECT_EQ(stored(saved), Stored{});
    EXPECT_EQ(rowsOf("propval7"), 0);
    EXPECT_EQ(rowsOf("propitr7"), 0);
    EXPECT_EQ(savedD->indexLoaded(), 1);
    EXPECT_NE(storedItems("saved").find("\n1000\n2000\n"), std::string::npos) << "the stored times";

    // Taken before the load, so a row that got its times from the file (1000 and 2000) would lie
    // below it and fail the comparison.
    const int32_t before = Date::now();
    ASSERT_EQ(savedD->loadItems(), 0) << raisedText();
    EXPECT_EQ(stored(saved), (Stored{{"Account", 3}, {"Owner", 3}, {"Street", 2}}));
    for (const Item& item : {account, owner, street}) {
        const WorkItem back = kept(reread(savedD, item));
        ASSERT_FALSE(back.isNull()) << item->itemName().chars();
        // The ids come from the file rather than being new, so whatever refers to a work item by
        // id still finds it after the round trip.
        EXPECT_EQ(idText(back.get()->id()), ids.at(item->itemName().chars()));
        EXPECT_GE(back->createTime().seconds(), before) << "created when loaded";
        EXPECT_GE(back->updateTime().seconds(), before);
    }
    EXPECT_EQ(storedReuse(saved, owner), 2);
    EXPECT_EQ(storedReuse(saved, account), 0);
    const WorkItem account2 = savedD->findWorkItem(account);
    EXPECT_EQ(valueOf(account2, "note"), "line one\nline two");
    EXPECT_EQ(valueOf(account2, "ref"), "Owner");
    // The reference of the property has to return as well as its text "Owner", and it still leads
    // to the Account item.
    EXPECT_EQ(storedReferences(account2), std::vector<std::string>{"Attribute|0|-1|Account"});
    EXPECT_EQ(valueOf(savedD->findWorkItem(owner), "doc"), "frozen") << "a reused declaration gets its properties";
    EXPECT_EQ(valueCount(savedD->findWorkItem(street)), 0);
}

// Discarding leaves an index that is empty and marked as loaded. If it were marked as not loaded,
// the listing would read the table once more just to find nothing.
TEST_F(ItemKeeperPutAwayTest, AfterDiscardingTheKeeperListsNoDeclarationsWithoutAQuery) {
    declared(account, Item::SystemScope, saved);
    declared(owner, Item::SystemScope, saved);
    // Makes the discard find the two declarations by itself instead of relying on an index filled
    // earlier.
    savedD->clearCache();
    ASSERT_EQ(savedD->discardItems(), 0) << raisedText();
    EXPECT_EQ(stored(saved), Stored{});
    const std::size_t mark = trace().size();
    EXPECT_EQ(savedD->definedItems().length, 0);
    EXPECT_EQ(savedD->ensureIndexLoaded(), 0);
    EXPECT_EQ(readsOf("wrkitem7", mark), 0);
}

// The file holds the heading and the record count 0, and loading it is a success that declares
// nothing. An empty keeper therefore needs no special case in its callers.
TEST_F(ItemKeeperPutAwayTest, AnEmptyKeeperIsSavedAsAnEmptyFile) {
    ASSERT_EQ(savedD->saveItems(), 0) << raisedText();
    EXPECT_EQ(storedItems("saved"), "@(#)ITEMS 1.1\n0\n");
    ASSERT_EQ(savedD->loadItems(), 0) << raisedText();
    EXPECT_EQ(stored(saved), Stored{});
}

// The result -1 is the sole sign of this failure, since no message is raised. The declaration must
// survive the refused save, because no file holds it.
TEST_F(ItemKeeperPutAwayTest, AKeeperWithoutItemsFileNeitherSavesNorLoads) {
    declared(account, Item::SystemScope, saved);
    savedD->saver = SaverPlace();
    EXPECT_EQ(savedD->saveItems(), -1);
    EXPECT_EQ(savedD->loadItems(), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(stored(saved), (Stored{{"Account", 3}}));
}

TEST_F(ItemKeeperPutAwayTest, DeclarationsThatCannotBeListedAreNotSaved) {
    declared(account, Item::SystemScope, saved);
    // With an empty cache the save has to query the table, which the rename then makes fail.
    savedD->clearCache();
    run("ALTER TABLE wrkitem7 RENAME TO wrkitem7_away");
    EXPECT_EQ(savedD->saveItems(), -1);
    // Calling back() on an empty vector is undefined, so this has to be an assertion that ends the
    // test.
    ASSERT_FALSE(raisedNumbers().empty());
    EXPECT_EQ(raisedNumbers().back(), 112159);
    // The table gets its name back before the last check, which reads the rows from it.
    run("ALTER TABLE wrkitem7_away RENAME TO wrkitem7");
    EXPECT_FALSE(storetest::pathExists(keeperDirectory() + "/items")) << "no file was written";
    EXPECT_EQ(stored(saved), (Stored{{"Account", 3}}));
}

// Rows may go only once the file has been written. A save that cannot write its file therefore
// returns -1 and leaves the table as it was.
TEST_F(ItemKeeperPutAwayTest, AFailedSaveKeepsTheDeclarations) {
    declared(account, Item::SystemScope, saved);
    // A plain file takes the place of the directory, so nothing can be created below it. rmdir
    // succeeds only on an empty directory, which holds here because nothing has been saved yet.
    ASSERT_EQ(rmdir(keeperDirectory().c_str()), 0);
    dir.write("keepers", "a file where the directory should be");
    EXPECT_EQ(savedD->saveItems(), -1);
    EXPECT_NE(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(stored(saved), (Stored{{"Account", 3}}));
}

// A property name with a line feed cannot stand in the items file: the save is refused with
// its message, nothing is stored, and the declarations stay with their properties.
TEST_F(ItemKeeperPutAwayTest, APropertyNameTheItemsFileCannotHoldKeepsTheDeclarations) {
    // This declaration could be written without trouble. It shows that one bad record keeps the
    // whole keeper in the database, not just the declaration at fault.
    const WorkItem first = declared(account, Item::SystemScope, saved);
    setValue(first, "note", "kept");
    const WorkItem broken = declared(owner, Item::SystemScope, saved);
    setValue(broken, "two\nlines", "v");
    EXPECT_EQ(savedD->saveItems(), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{170009}) << raisedText();
    // The message names the work item with the bad property, so a user can find it among many.
    EXPECT_TRUE(raisedWith(idText(broken.get()->id()))) << raisedText();
    EXPECT_TRUE(historyEntries("saved").empty()) << "nothing was stored";
    EXPECT_EQ(stored(saved), (Stored{{"Account", 3}, {"Owner", 3}}));
    const WorkItem keptFirst = reread(savedD, account);
    const WorkItem keptBroken = reread(savedD, owner);
    ASSERT_FALSE(keptFirst.isNull());
    ASSERT_FALSE(keptBroken.isNull());
    EXPECT_EQ(valueOf(keptFirst, "note"), "kept");
    EXPECT_EQ(valueOf(keptBroken, "two\nlines"), "v");
}

TEST_F(ItemKeeperPutAwayTest, ADestroyThatFailsStopsTheDiscardAndKeepsTheIndex) {
    const WorkItem first = declared(account, Item::SystemScope, saved);
    declared(owner, Item::SystemScope, saved);
    // The trigger aborts the delete of Account's row alone; Owner's row could still be deleted.
    run("CREATE TRIGGER keep_account BEFORE DELETE ON wrkitem7 WHEN old.c_id = '" + idText(first.get()->id()) +
        "' BEGIN SELECT RAISE(ABORT, 'kept'); END");
    savedD->clearCache();
    EXPECT_EQ(savedD->discardItems(), -1);
    // Two entries remain although a row may already be gone, so after a failed discard the index
    // can differ from the table until it is read again.
    EXPECT_EQ(savedD->workItemIndex().elements().length, 2) << "the index is not cleared";
    // Only Account is checked, because whether Owner was deleted before the failure depends on the
    // order of the deletes.
    EXPECT_EQ(stored(saved).count("Account"), 1u);
}

// Restoring brings its own id and times, but it passes the same checks as a new declaration: the
// keeper's scopes, one declaration per item, and an item that is not null. Each refusal gives a
// null work item and leaves the table alone.
TEST_F(ItemKeeperPutAwayTest, ARestoredDeclarationIsRefusedLikeANewOne) {
    const OBID id = newId("WorkItem");
    EXPECT_TRUE(diagramD->restoreWorkItem(id, account, Item::SystemScope, 5, 6).isNull());
    EXPECT_NE(raisedText().find("scope refused by Diagram d"), std::string::npos) << raisedText();
    // Cleared between the cases so that each list of numbers holds the messages of one refusal.
    ExceptionHandler::instance().clear();
    declared(account, Item::FileScope, diagram);
    EXPECT_TRUE(diagramD->restoreWorkItem(id, account, Item::FileScope, 5, 6).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112216});
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(savedD->restoreWorkItem(id, Item(), Item::FileScope, 5, 6).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173});
    EXPECT_EQ(stored(diagram), (Stored{{"Account", 4}}));
    EXPECT_EQ(stored(saved), Stored{});
}

// ---- used items ----

TEST_F(ItemKeeperPutAwayTest, CollectingAnItemTakesEveryQualifierUpItsChain) {
    // House lies below Street, Street below Owner and Owner below Account, so one call adds four
    // ids. Road hangs on Owner and shares the rest of that chain, so the second call adds one id
    // and the count goes from 4 to 5.
    const Item house = storedItem("House", "Attribute", street);
    const Item road = storedItem("Road", "Attribute", owner);
    OBIDSet used;
    EXPECT_EQ(ItemKeeper_proxy::collectScopes(used, house), 0);
    EXPECT_EQ(used.count(), 4u);
    for (const Item& item : {house, street, owner, account}) EXPECT_TRUE(used.contains(handleId(item)));
    ItemKeeper_proxy::collectScopes(used, road);
    EXPECT_EQ(used.count(), 5u);
}

TEST_F(ItemKeeperPutAwayTest, CollectingEndsAtAnItemMetAgainOnItsWalk) {
    // Closes the chain into a ring: Street, Owner, Account and back to Street. The walk has to
    // stop there with three ids instead of going round for ever.
    run("UPDATE item7 SET c_qualifier = '" + idText(street->id()) + "' WHERE c_id = '" + idText(account->id()) + "'");
    // The item may still hold its old qualifier, and unloading makes it read the changed row.
    account.get()->unload();
    OBIDSet used;
    EXPECT_EQ(ItemKeeper_proxy::collectScopes(used, street), 0);
    EXPECT_EQ(used.count(), 3u);
}

// ---- copying ----

TEST_F(ItemKeeperPutAwayTest, CopyingFromAKeeperWithoutDeclarationsChangesNothing) {
    declared(account, Item::SystemScope, saved);
    TestKeeper* source = plainKeeper("Source s", "source");
    ASSERT_EQ(savedD->copyItems(ItemKeeper(source)), 0) << raisedText();
    EXPECT_EQ(stored(saved), (Stored{{"Account", 3}}));
    // With nothing to copy, the keeper's own index has not been loaded either.
    EXPECT_EQ(savedD->indexLoaded(), 0);
}

TEST_F(ItemKeeperPutAwayTest, CopyingCarriesPropertiesAndReuseAndKeepsAnExistingScope) {
    // Account is declared on both sides with different scopes, 1 here and 3 in the source. The one
    // here stays, while the properties and the reuse count are taken over.
    const WorkItem target = declared(account, Item::PhaseScope, saved);
    setValue(target, "note", "mine");
    // The source has no such property, so copying must remove it: the values are replaced, not
    // merged, and the count below is 1.
    setValue(target, "gone", "mine only");
    TestKeeper* source = plainKeeper("Source s", "source");
    const WorkItem from = declared(account, Item::SystemScope, ItemKeeper(source));
    setValue(from, "note", "theirs");
    ASSERT_EQ(from.get()->addReuse(2), 0) << raisedText();
    declared(street, Item::PhaseRefScope, ItemKeeper(source));
    const int itemsBefore = rowsOf("item7");
    ASSERT_EQ(savedD->copyItems(ItemKeeper(source)), 0) << raisedText();
    EXPECT_EQ(rowsOf("item7"), itemsBefore) << "the same project's items are the source's";
    // The source does not declare Owner directly here; it appears with Street, whose qualifier it
    // is. Street itself was a reference (2) in the source and becomes 1, following the scope
    // already held here.
    EXPECT_EQ(stored(saved), (Stored{{"Account", 1}, {"Owner", 1}, {"Street", 1}}))
        << "a nested item takes the scope of its qualifier's declaration here";
    const WorkItem copied = kept(reread(savedD, account));
    EXPECT_EQ(valueOf(copied, "note"), "theirs");
    EXPECT_EQ(valueCount(copied), 1);
    EXPECT_EQ(storedReuse(saved, account), 2);
    EXPECT_EQ(valueCount(kept(savedD->findWorkItem(street))), 0);
    EXPECT_EQ(storedReuse(saved, street), 0);
}

TEST_F(ItemKeeperPutAwayTest, AReferenceHereGetsNoPropertiesOrReuseOfTheSource) {
    // The existing reference keeps its scope 2 although the source has a definition with scope 3.
    // What belongs to a definition, its note and its reuse count of 1, stays behind, and the copy
    // still succeeds.
    declared(account, Item::PhaseRefScope, saved);
    TestKeeper* source = plainKeeper("Source s", "source");
    const WorkItem from = declared(account, Item::SystemScope, ItemKeeper(source));
    setValue(from, "note", "theirs");
    ASSERT_EQ(from.get()->addReuse(1), 0) << raisedText();
    ASSERT_EQ(savedD->copyItems(ItemKeeper(source)), 0) << raisedText();
    EXPECT_EQ(stored(saved), (Stored{{"Account", 2}}));
    EXPECT_EQ(valueCount(kept(reread(savedD, account))), 0);
    EXPECT_EQ(storedReuse(saved, account), 0);
}

TEST_F(ItemKeeperPutAwayTest, ADeclarationReusedHereIsNotCopiedOnto) {
    TestKeeper* source = plainKeeper("Source s", "source");
    const WorkItem from = declared(account, Item::SystemScope, ItemKeeper(source));
    ASSERT_EQ(from.get()->addReuse(1), 0) << raisedText();
    // The first copy succeeds and brings the reuse count 1 along. That count then blocks the
    // second copy, so repeating a copy is not harmless once the source's declaration is reused.
    ASSERT_EQ(savedD->copyItems(ItemKeeper(source)), 0) << raisedText();
    EXPECT_EQ(storedReuse(saved, account), 1);
    EXPECT_EQ(savedD->copyItems(ItemKeeper(source)), -1) << "the first copy marked the declaration here";
    // The specific cause comes first and the copy's own message, 112132, last. The same closing
    // number ends the other failed copies below.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112242, 112132}));
    EXPECT_NE(raisedText().find("Saved group version g"), std::string::npos) << raisedText();
    EXPECT_EQ(storedReuse(saved, account), 1);
}

TEST_F(ItemKeeperPutAwayTest, AnItemOfAnotherProjectIsMadeHereWithItsQualifiersFirst) {
    // Both items exist in the other project only, so the copy must create counterparts. Entry
    // needs Ledger as its qualifier, hence Ledger has to be there first, and it is declared with
    // Entry's scope 3.
    const Item ledger = storedItem("Ledger", "Class", Item(), other);
    const Item entry = storedItem("Entry", "Attribute", ledger, other);
    TestKeeper* source = plainKeeper("Source o", "source", other);
    createWorkItem(ItemKeeper(source), entry, Item::SystemScope, workItems);
    ASSERT_EQ(savedD->copyItems(ItemKeeper(source)), 0) << raisedText();
    EXPECT_EQ(stored(saved), (Stored{{"Entry", 3}, {"Ledger", 3}}));
    const WorkItem copied = kept(reread(savedD, entry));
    ASSERT_FALSE(copied.isNull());
    // Finding the name is not enough: the declaration must point to an item of this keeper's
    // project, not to the foreign one.
    EXPECT_EQ(copied->item()->project().get(), projectD);
    EXPECT_EQ(copied->item()->qualifier()->itemName(), String("Ledger"));
}

TEST_F(ItemKeeperPutAwayTest, APutAwaySourceOrAMarkedSavedGroupVersionIsCopiedFromItsFile) {
    // The file is written directly and neither source has rows, so the note can reach the target
    // from the file alone. The record names the Account item and carries the scope 3 that the
    // check expects.
    storeItems("source", "@(#)ITEMS 1.1\n1\n" + idText(newId("WorkItem")) + "\n" + idText(account->id()) +
                             "\n3\n7\n5\n6\n1\nnote\n1\nfrom the file\n0\n");
    TestKeeper* putAway = plainKeeper("Source s", "source");
    // Status 3 marks a put-away keeper and 4 a marked one. For a saved group version both lead to
    // the file.
    putAway->status = 3;
    auto* group = new SavedGroupKeeperD(project);
    group->saver = place("source");
    group->status = 4;
    const ItemKeeper groupKeeper = extraKeeper(group);
    // The second pass copies onto the declaration made by the first. That works because the reuse
    // count stayed 0; a count taken over would have the second copy refused.
    for (const ItemKeeper& source : {ItemKeeper(putAway), groupKeeper}) {
        ASSERT_EQ(savedD->copyItems(source), 0) << raisedText();
        EXPECT_EQ(stored(saved), (Stored{{"Account", 3}}));
        EXPECT_EQ(valueOf(kept(savedD->findWorkItem(account)), "note"), "from the file");
        EXPECT_EQ(storedReuse(saved, account), 0) << "the file's reuse count is not copied";
    }
}

TEST_F(ItemKeeperPutAwayTest, AnotherMarkedKeeperIsCopiedFromTheDatabase) {
    TestKeeper* source = plainKeeper("Source s", "source");
    // The same status 4 as for the saved group version above, but on another kind of keeper.
    // Nothing was stored under its history, so an attempt to read the file would fail the copy.
    source->status = 4;
    const WorkItem from = declared(owner, Item::SystemScope, ItemKeeper(source));
    setValue(from, "note", "from the rows");
    ASSERT_EQ(savedD->copyItems(ItemKeeper(source)), 0) << raisedText();
    EXPECT_EQ(valueOf(kept(reread(savedD, owner)), "note"), "from the rows");
}

TEST_F(ItemKeeperPutAwayTest, ASourceWithoutFileOrWhoseFileFailsIsNotCopied) {
    TestKeeper* source = plainKeeper("Source s", "never stored");
    source->status = 3;
    // The messages are taken from this mark on, which leaves out whatever the set-up raised.
    const int mark = ExceptionHandler::instance().count();
    EXPECT_EQ(savedD->copyItems(ItemKeeper(source)), -1);
    EXPECT_EQ(joined(pushedSince(mark)), "SYSERR 117006 117004 112132");
    ExceptionHandler::instance().clear();
    // Without a place there is no file to open, so the copy's own message stands alone, without
    // the file store's messages before it.
    source->saver = SaverPlace();
    EXPECT_EQ(savedD->copyItems(ItemKeeper(source)), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112132});
    EXPECT_NE(raisedText().find("Source s"), std::string::npos) << raisedText();
}

// ---- property differences ----

class PropertyDiffTest : public ItemKeeperPutAwayTest {
protected:
    // The base set-up comes first, because the new keeper needs the project and the file places it
    // makes.
    void SetUp() override {
        ItemKeeperPutAwayTest::SetUp();
        otherD = plainKeeper("Other k", "other");
        otherKeeper = ItemKeeper(otherD);
    }
    // Declarations of account in saved and in other, with their notes.
    void declareNotes(const char* mine, const char* theirs) {
        // The two sides share the item but have separate work items. Theirs is remembered because
        // a difference names the other keeper's declaration.
        setValue(declared(account, Item::SystemScope, saved), "note", mine);
        theirDeclaration = declared(account, Item::SystemScope, otherKeeper);
        setValue(theirDeclaration, "note", theirs);
    }

    // Pointer and handle stand for one keeper: tests change its status through the pointer and
    // pass the handle to the calls.
    TestKeeper* otherD = nullptr;
    ItemKeeper otherKeeper;
    WorkItem theirDeclaration;
};

TEST_F(PropertyDiffTest, IdenticalDeclarationsDifferInNothing) {
    declareNotes("same", "same");
    EXPECT_EQ(savedD->itemPropertyDiffs(otherKeeper, ItemKeeper()).length, 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// Values are compared exactly, so "text" and "Text" differ. Without a base keeper the base value
// is empty, which a caller cannot tell from a base whose value is empty.
TEST_F(PropertyDiffTest, AValueDifferingInCaseIsOneDifferenceWithoutBase) {
    declareNotes("text", "Text");
    const ORB_Sequence<ItemPropertyDiff> diffs = savedD->itemPropertyDiffs(otherKeeper, ItemKeeper());
    ASSERT_EQ(diffs.length, 1) << raisedText();
    EXPECT_EQ(diffs[0].workItem, theirDeclaration);
    ASSERT_EQ(diffs[0].diffs.length, 1);
    EXPECT_EQ(diffs[0].diffs[0].otherValue.get()->value(), String("Text"));
    EXPECT_EQ(diffs[0].diffs[0].ownValue.get()->value(), String("text"));
    EXPECT_EQ(diffs[0].diffs[0].baseValue, String(""));
}

// Differences are found for items both keepers declare; a declaration on the other side alone is
// passed over without a message.
TEST_F(PropertyDiffTest, AnItemOnlyTheOtherKeeperDeclaresGivesNothing) {
    setValue(declared(owner, Item::SystemScope, otherKeeper), "note", "theirs only");
    EXPECT_EQ(savedD->itemPropertyDiffs(otherKeeper, ItemKeeper()).length, 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

TEST_F(PropertyDiffTest, APutAwayBaseIsComparedAgainstAndPutAwayAgain) {
    declareNotes("mine", "theirs");
    TestKeeper* base = plainKeeper("Base b", "base");
    setValue(declared(account, Item::SystemScope, ItemKeeper(base)), "note", "common");
    // Saving removes the base's rows, so "common" can be had only by loading the file during the
    // comparison.
    ASSERT_EQ(base->saveItems(), 0) << raisedText();
    const std::string file = storedItems("base");
    base->status = 3;
    const ORB_Sequence<ItemPropertyDiff> diffs = savedD->itemPropertyDiffs(otherKeeper, ItemKeeper(base));
    ASSERT_EQ(diffs.length, 1) << raisedText();
    ASSERT_EQ(diffs[0].diffs.length, 1);
    EXPECT_EQ(diffs[0].diffs[0].baseValue, String("common"));
    EXPECT_EQ(stored(ItemKeeper(base)), Stored{}) << "the base is put away again";
    // The times must be left out, because the declarations were created anew when the base was
    // loaded and the file then holds those later times.
    EXPECT_EQ(withoutTimes(storedItems("base")), withoutTimes(file));
}

TEST_F(PropertyDiffTest, APutAwayKeeperOrOtherKeeperHasNoDifferences) {
    declareNotes("mine", "theirs");
    savedD->status = 3;
    EXPECT_EQ(savedD->itemPropertyDiffs(otherKeeper, ItemKeeper()).length, 0);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112177, 112148}));
    ExceptionHandler::instance().clear();
    // Setting the keeper back to status 1 makes the other keeper the sole cause of the second
    // refusal.
    savedD->status = 1;
    otherD->status = 3;
    EXPECT_EQ(savedD->itemPropertyDiffs(otherKeeper, ItemKeeper()).length, 0);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112177, 112148}));
    EXPECT_NE(raisedText().find("Other k"), std::string::npos) << raisedText();
}

TEST_F(PropertyDiffTest, ABaseThatCannotBeLoadedEndsTheComparison) {
    declareNotes("mine", "theirs");
    TestKeeper* base = plainKeeper("Base b", "never stored");
    base->status = 3;
    const int mark = ExceptionHandler::instance().count();
    // A failure gives the same empty list as two equal keepers. Callers have to look at the raised
    // messages to tell the two apart.
    EXPECT_EQ(savedD->itemPropertyDiffs(otherKeeper, ItemKeeper(base)).length, 0);
    EXPECT_EQ(joined(pushedSince(mark)), "SYSERR 117006 117004 112148");
}

}  // namespace
}  // namespace item_keeper_put_away_test
}  // namespace keepertest
