// Renaming an item through a finder: the references followed in their order and the new
// item made only after the searches, checks and locks; the search finder for each kind of
// definition; definitions taken over by reuse; scope conflicts; the counterparts of the
// qualified items with their item changes (and those between the renamed item and a
// qualified item a reference needs); the file changes with the locks of replaced file
// versions and the caller's locks moved only by a call that succeeds; the simple form; and a
// reference of a kind without maker. Over the real database with the project's tables, the
// tests' keepers, the lock client double and recording target makers.
#include "tests/repository/files/RenameFixture.h"

#include "database/ChangeRecord.h"
#include "repository/core/Transaction.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

namespace keepertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_rename_test {
namespace {

// Drives renameRefs through version and diagram finders over the references each test lays down,
// and checks what comes out. A test declares items, adds references, calls rename(), then compares
// the target actions in order, the item and file pairs appended to changes and files, the calls of
// the lock double, the raised messages and the declarations left in the keepers. The maps
// lockObjects and successors steer which object a file target locks and which one replaces it.
// Figures in the maps of stored() are scopes: 1 for PhaseScope, 2 for PhaseRefScope, 3 for
// SystemScope and 4 for FileScope.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// A diagram whose full form of the rename records what it was given before it runs.
class RecordingDiagramD : public EnclosedDiagramD {
public:
    // ORB_proxy is a virtual base, so this most derived class has to initialise it itself; the
    // identifier must be given here.
    RecordingDiagramD(const Project& project, const File& file)
        : ORB_proxy(newId("Diagram"), kPresent), EnclosedDiagramD(project, file) {}
    using ItemFinder_proxy::renameRefs;
    // Declaring this override alone would hide the other renameRefs overloads of ItemFinder_proxy
    // in this class, hence the using declaration above it.
    int renameRefs(const Item& ref, const String& newSpacedName, int useOld, const ConfigVersion& context,
                   const ORB_Sequence<Diagram>& lockedFiles, ORB_Sequence<ItemChange>& changedItems,
                   ORB_Sequence<FileChange>& fileChanges) override {
        // Noted before the call below, because that call appends to changedItems and fileChanges
        // and the lengths would no longer be those handed in.
        given.push_back(idText(handleId(ref)) + " " + newSpacedName.chars() + " " + std::to_string(useOld) + " " +
                        idText(handleId(context)) + " " + std::to_string(lockedFiles.length) + " " +
                        std::to_string(changedItems.length) + " " + std::to_string(fileChanges.length));
        // The qualified name skips virtual dispatch; a plain renameRefs here would call this
        // override again without end.
        return ItemFinder_proxy::renameRefs(ref, newSpacedName, useOld, context, lockedFiles, changedItems,
                                            fileChanges);
    }

    // One text for each call of the full form, so its size also tells how often that form ran.
    std::vector<std::string> given;
};

class ItemRenameTest : public RenameTest {
protected:
    void TearDown() override {
        // Done first, while what the base fixture set up still stands.
        Transaction::clearItems();
        RenameTest::TearDown();
    }

    // The full form through finder's handle, the records kept in changes and files.
    int rename(ItemFinder_proxy* finder, const Item& ref, const char* newName, int useOld,
               const std::vector<Diagram>& locked = {}) {
        ORB_Sequence<Diagram> lockedFiles;
        // Writing through at(length, 1) appends one element; the other sequences in these tests
        // grow in the same way.
        for (const Diagram& diagram : locked) *lockedFiles.at(lockedFiles.length, 1) = diagram;
        // changes and files belong to the fixture and are not emptied here, so a second call in
        // one test appends behind the records of the first.
        return ItemFinder(finder)->renameRefs(ref, String(newName), useOld, context, lockedFiles, changes, files);
    }

    // The project's item of name and type under qualifier; null when there is none.
    Item itemNamed(const char* name, const char* type, const Item& qualifier = Item()) {
        // Tests look a name up before or after a rename, and take a null answer as proof that no
        // such item was made.
        return projectD->findItem(String(name), ItemType(type), qualifier);
    }

    // The identifiers of changes, "old>new" each.
    std::vector<std::string> changeTexts() const {
        // The texts keep the order of the records, so comparing them checks the order of the item
        // changes too.
        std::vector<std::string> all;
        for (int32_t i = 0; i < changes.length; ++i) {
            all.push_back(idText(changes[i].first) + ">" + idText(changes[i].second));
        }
        return all;
    }
    // Must give the same form as changeTexts(), since the two are compared as text.
    static std::string change(const Item& from, const Item& to) {
        return idText(handleId(from)) + ">" + idText(handleId(to));
    }

    // The lock manager calls that name id.
    std::vector<std::string> locksOf(const char* kind, const OBID& id) const {
        // The tests rely on the kind "lock " leaving out the unlock calls: a diagram locked by the
        // caller is expected to have none of the first and one of the second.
        std::vector<std::string> found;
        for (const std::string& call : locks.callsOf(kind)) {
            if (call.find(idText(id)) != std::string::npos) found.push_back(call);
        }
        return found;
    }
    // Every write lock asked for with the rename's reason.
    int nameChangeLocks() const {
        int count = 0;
        // The comparison adds 1 or 0. Locks taken for another reason do not count, so the totals
        // speak of the rename alone.
        for (const std::string& call : locks.callsOf("lock ")) count += call.find("name change") != std::string::npos;
        return count;
    }

    // A Thing of the test's own, present and never stored.
    RepositoryObject thing(const char* label) {
        // The handle in things keeps the object for the whole test. When the vector grows only
        // handles move, so the pointer given out stays good.
        things.emplace_back(new Thing_proxy(String(label)));
        return RepositoryObject(things.back().get());
    }

    // A phase definition of account in versionD, both system versions under the phase finder.
    WorkItem phaseDefinition() {
        // Putting otherD there as well lets a rename started at versionD reach references held in
        // the other version.
        phaseD->keepersGiven = {ItemKeeper(versionD), ItemKeeper(otherD)};
        return declared(account, Item::PhaseScope, ItemKeeper(versionD));
    }

    // Both input and output of a rename: new records go behind those already present, and a test
    // may put one in beforehand.
    ORB_Sequence<ItemChange> changes;
    ORB_Sequence<FileChange> files;
    std::vector<Thing> things;
};

// Lays down one reference of each kind under two versions, plus one to the qualified owner, to
// show both the order of the targets and the difference between renaming and retargeting.
TEST_F(ItemRenameTest, APhaseDefinitionsReferencesFollowInOrderAndItsDeclarationIsCarriedOver) {
    const WorkItem definition = phaseDefinition();
    // A marker value: finding it later on the new item's declaration shows that the properties
    // came along.
    setValue(definition, "colour", "red");
    systemNamed(account, versionD);
    const OBID file = fileIn(versionD, account);
    const OBID itemProperty = itemPropertyRef(account, otherD);
    DiagramD* diagram = diagramIn(otherD);
    const OBID reference = componentRef(account, diagram);
    // This one refers to the owner under account. Its own name does not change, only the item it
    // lies under, so it is retargeted and not renamed.
    const OBID qualifiedReference = componentRef(owner, diagram);
    // Without this check, an item that existed before could pass for one made by the rename.
    ASSERT_TRUE(itemNamed("Client", "Class").isNull());

    // The blanks are deliberate: the item is found as "Client", while the targets are handed the
    // name exactly as typed.
    ASSERT_EQ(rename(versionD, account, " Cli ent", 1), 0) << raisedText();
    const Item client = itemNamed("Client", "Class");
    ASSERT_FALSE(client.isNull());
    const Item clientOwner = itemNamed("Owner", "Attribute", client);
    ASSERT_FALSE(clientOwner.isNull());
    // Two blanks follow the identifier: one separates the fields, the other is the first character
    // of the name " Cli ent".
    const std::string renamed = " rename " + idText(client->id()) + "  Cli ent 1";
    // System, file and item property come before the components, and the retargeting of the
    // qualified reference runs last, after every plain rename.
    EXPECT_EQ(actions, (Names{named("system", versionD->id()) + renamed, named("file", file) + renamed,
                              named("itemprop", itemProperty) + renamed, named("component", reference) + renamed,
                              named("component", qualifiedReference) + " retarget " + idText(clientOwner->id())}));
    // The renamed item comes first, then the owner that lies under it.
    EXPECT_EQ(changeTexts(), (Names{change(account, client), change(owner, clientOwner)}));
    ASSERT_EQ(files.length, 1);
    EXPECT_EQ(files[0].first, files[0].second) << "the file version stays";
    EXPECT_EQ(locksOf("lock ", definition->id()).size(), 1u) << "the definition is locked for the change";
    EXPECT_EQ(nameChangeLocks(), 6) << "the definition and the five targets collected first";

    // Account is gone from the version and Client stands in its place with the same phase scope.
    EXPECT_EQ(stored(ItemKeeper(versionD)), (std::map<std::string, int>{{"Client", 1}}));
    EXPECT_TRUE(stored(ItemKeeper(otherD)).empty());
    // Looked up anew through the new item, since the handle taken before the rename belongs to the
    // old declaration.
    const WorkItem carried = versionD->findWorkItem(client);
    ASSERT_FALSE(carried.isNull());
    EXPECT_EQ(valueOf(carried, "colour"), "red");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// The name the item has, as given or with blanks around it, finds the item itself: its
// declarations, the nested ones and their properties stay in every keeper that shares them.
TEST_F(ItemRenameTest, RenamingAnItemToItsOwnNameKeepsItsDeclarationsAndChangesNothing) {
    const WorkItem definition = phaseDefinition();
    setValue(definition, "colour", "red");
    const WorkItem nested = declared(owner, Item::PhaseScope, ItemKeeper(versionD));
    setValue(nested, "width", "12");
    // A second keeper shares the item with another scope, so a loss in either of the two would
    // show.
    declared(account, Item::PhaseRefScope, ItemKeeper(otherD));
    systemNamed(account, versionD);
    componentRef(account, diagramIn(otherD));
    const std::map<std::string, int> versionDeclarations{{"Account", 1}, {"Owner", 1}};
    const std::map<std::string, int> otherDeclarations{{"Account", 2}};
    ASSERT_EQ(stored(ItemKeeper(versionD)), versionDeclarations);
    ASSERT_EQ(stored(ItemKeeper(otherD)), otherDeclarations);

    // The second round runs on the state the first one left, so a change made by either shows in
    // the checks.
    for (const char* name : {"Account", " Account "}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rename(versionD, account, name, 1), 0) << raisedText();
        EXPECT_TRUE(raised().empty()) << raisedText();
        EXPECT_EQ(stored(ItemKeeper(versionD)), versionDeclarations);
        EXPECT_EQ(stored(ItemKeeper(otherD)), otherDeclarations);
        const WorkItem keptDefinition = versionD->findWorkItem(account);
        const WorkItem keptNested = versionD->findWorkItem(owner);
        ASSERT_FALSE(keptDefinition.isNull());
        ASSERT_FALSE(keptNested.isNull());
        EXPECT_EQ(valueOf(keptDefinition, "colour"), "red");
        EXPECT_EQ(valueOf(keptNested, "width"), "12");
        EXPECT_TRUE(actions.empty());
        // The sequences are not emptied between the rounds, so zero in the second round covers
        // both.
        EXPECT_EQ(changes.length, 0);
        EXPECT_EQ(files.length, 0);
        // Not even the definition is locked, unlike in a rename to another name.
        EXPECT_EQ(nameChangeLocks(), 0);
    }
}

TEST_F(ItemRenameTest, TheNewItemIsMadeOnlyAfterTheLocksSoAFailureBeforeLeavesNone) {
    declared(account, Item::SystemScope, ItemKeeper(versionD));
    DiagramD* unlockable = fileDiagram(versionD, account);
    // The fixture has no class record for diagrams: locking one is refused.
    lockObjects[idText(unlockable->id())] = objectHandle(unlockable);
    EXPECT_EQ(rename(versionD, account, "Fresh", 1), -1);
    // Only the last message is compared; those before it are left open.
    EXPECT_EQ(raisedNumbers().back(), 112170) << raisedText();
    EXPECT_TRUE(itemNamed("Fresh", "Class").isNull());
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(changes.length, 0);
    // Account keeps its system scope, 3, as though the call had not been made.
    EXPECT_EQ(stored(ItemKeeper(versionD)), (std::map<std::string, int>{{"Account", 3}}));
}

TEST_F(ItemRenameTest, ADefinitionTakenOverByReuseIsNotRenamed) {
    const WorkItem definition = declared(account, Item::SystemScope, ItemKeeper(versionD));
    // One reuse is enough to have the definition refused, and useOld 0 does not get round it.
    ASSERT_EQ(definition.get()->addReuse(1), 0) << raisedText();
    fileIn(versionD, account);
    EXPECT_EQ(rename(versionD, account, "Client", 0), -1);
    EXPECT_EQ(raisedLines(), Names{"112238 932"});
    // The check comes before the first lock, so a refused rename has nothing to give back.
    EXPECT_TRUE(locks.callsOf("lock ").empty());
    EXPECT_TRUE(itemNamed("Client", "Class").isNull());
}

TEST_F(ItemRenameTest, ANewNameDefinedWithAReusedDefinitionStopsTheRenameOnlyWithUseOld) {
    phaseDefinition();
    fileIn(versionD, account);
    const Item client = storedItem("Client", "Class", Item());
    // Declared in the other version, so it is only met because both versions stand under the phase
    // finder.
    const WorkItem reused = declared(client, Item::PhaseScope, ItemKeeper(otherD));
    ASSERT_EQ(reused.get()->addReuse(1), 0) << raisedText();

    EXPECT_EQ(rename(versionD, account, "Client", 1), -1);
    // The same message number as for a reused old definition; the second figure tells the two
    // refusals apart.
    EXPECT_EQ(raisedLines(), Names{"112238 971"});
    EXPECT_TRUE(actions.empty());
    // Drops the messages of the refused call, so that a failure text below shows only those of the
    // second one.
    ExceptionHandler::instance().clear();

    EXPECT_EQ(rename(versionD, account, "Client", 0), 0) << raisedText();
    EXPECT_EQ(actions.size(), 1u);
    // The pair names the item stored beforehand: an existing item of the new name is used, not
    // made again.
    EXPECT_EQ(changeTexts(), Names{change(account, client)});
    EXPECT_TRUE(stored(ItemKeeper(versionD)).empty()) << "the reused definition serves as the new one";
}

TEST_F(ItemRenameTest, ASharingFinderThatDefinesTheNewNameWithAnotherScopeIsAConflict) {
    declared(account, Item::SystemScope, ItemKeeper(versionD));
    DiagramD* diagram = diagramIn(versionD);
    componentRef(account, diagram);
    const Item client = storedItem("Client", "Class", Item());
    // The diagram shares account through its component reference but defines the new name with
    // file scope, against the system scope of the definition being renamed.
    declared(client, Item::FileScope, ItemKeeper(diagram));

    EXPECT_EQ(rename(versionD, account, "Client", 1), -1);
    const std::vector<Raised> messages = raised();
    // An assertion and not an expectation, because the lines below index three messages and would
    // read past the end of a shorter list.
    ASSERT_EQ(raisedNumbers(), (std::vector<int>{112287, 112287, 112237})) << raisedText();
    EXPECT_EQ(messages[0].severity, MESSAGE);
    EXPECT_NE(messages[0].text.find("scope file"), std::string::npos) << messages[0].text;
    EXPECT_EQ(messages[1].severity, MESSAGE);
    EXPECT_NE(messages[1].text.find("scope system in System version v"), std::string::npos) << messages[1].text;
    EXPECT_EQ(messages[2].severity, ERROR);
    EXPECT_TRUE(actions.empty());
    // The conflict is found after the definition's lock but before those of the targets.
    EXPECT_EQ(nameChangeLocks(), 1) << "only the definition was locked";
    EXPECT_EQ(changes.length, 0);
}

TEST_F(ItemRenameTest, TheNewNameDefinedWithTheSameScopeIsNoConflictAndTakesTheOldProperties) {
    const WorkItem definition = declared(account, Item::SystemScope, ItemKeeper(versionD));
    setValue(definition, "colour", "red");
    componentRef(account, diagramIn(versionD));
    const Item client = storedItem("Client", "Class", Item());
    // Same scope and same keeper as the old definition, so the two can become one.
    const WorkItem existing = declared(client, Item::SystemScope, ItemKeeper(versionD));

    EXPECT_EQ(rename(versionD, account, "Client", 1), 0) << raisedText();
    EXPECT_EQ(actions.size(), 1u);
    // One entry is left: Account's declaration has gone and Client keeps scope 3.
    EXPECT_EQ(stored(ItemKeeper(versionD)), (std::map<std::string, int>{{"Client", 3}}));
    // Read through the handle taken before the rename, which shows that the existing declaration
    // received the value and was not replaced.
    EXPECT_EQ(valueOf(existing, "colour"), "red");
}

TEST_F(ItemRenameTest, WithoutDefinitionTheOutermostFinderSearchesAndUseOldCountsAsZero) {
    EnclosedDiagramD* diagram = diagramIn(versionD);
    const OBID reference = componentRef(account, diagram);
    const Item client = storedItem("Client", "Class", Item());
    // Another scope for the new name, which a conflict check would refuse.
    declared(client, Item::FileScope, ItemKeeper(diagram));

    EXPECT_EQ(rename(diagram, account, "Client", 1), 0) << raisedText();
    // The call passed 1 for useOld, yet the target is given 0, because account has no definition
    // here.
    EXPECT_EQ(actions, Names{named("component", reference) + " rename " + idText(client->id()) + " Client 0"})
        << "the diagram's reference is found under the phase version";
    EXPECT_EQ(changeTexts(), Names{change(account, client)});
}

TEST_F(ItemRenameTest, QualifiedItemsGetCounterpartsWhereAReferenceNeedsThemAndTheItemsBetween) {
    // Street lies under owner and owner under account, so a reference to the street needs a chain
    // of three new items.
    phaseDefinition();
    // A qualified item that nothing refers to, as the counterexample.
    const Item balance = storedItem("Balance", "Attribute", account);
    DiagramD* diagram = diagramIn(versionD);
    const OBID reference = componentRef(street, diagram);

    ASSERT_EQ(rename(versionD, account, "Client", 1), 0) << raisedText();
    const Item client = itemNamed("Client", "Class");
    const Item clientOwner = itemNamed("Owner", "Attribute", client);
    const Item clientStreet = itemNamed("Street", "Attribute", clientOwner);
    ASSERT_FALSE(clientStreet.isNull()) << "the street lies under the new item's owner";
    // Outermost first, since each counterpart needs the one it lies under. Owner is listed though
    // no reference names it, as the item between.
    EXPECT_EQ(changeTexts(),
              (Names{change(account, client), change(owner, clientOwner), change(street, clientStreet)}));
    EXPECT_TRUE(itemNamed("Balance", "Attribute", client).isNull()) << "no reference needs it";
    // Only the one reference acts; making the counterpart of owner causes no action of its own.
    EXPECT_EQ(actions, Names{named("component", reference) + " retarget " + idText(clientStreet->id())});
    (void)balance;
}

TEST_F(ItemRenameTest, FileChangesLockReplacedVersionsAndMoveTheCallersLocksAfterSuccess) {
    declared(account, Item::SystemScope, ItemKeeper(versionD));
    const RepositoryObject kept = thing("kept");
    // lockObjects ties a target's identifier to the object locked for it, which is also the one
    // reported in files. Without an entry in successors it stays on both sides of the pair.
    lockObjects[idText(fileIn(versionD, account))] = kept;
    const RepositoryObject replaced = thing("replaced");
    const RepositoryObject successor = thing("successor");
    const OBID replacedFile = fileIn(versionD, account);
    lockObjects[idText(replacedFile)] = replaced;
    // An entry here makes the target answer with another object after its rename, so the pair
    // becomes replaced and successor.
    successors[idText(replacedFile)] = successor;
    EnclosedDiagramD* lockedDiagram = fileDiagram(versionD, account);
    const RepositoryObject lockedSuccessor = thing("locked successor");
    lockObjects[idText(lockedDiagram->id())] = objectHandle(lockedDiagram);
    successors[idText(lockedDiagram->id())] = lockedSuccessor;

    // Handing the diagram over as locked means that the caller holds its lock already, so the
    // rename takes none on it.
    ASSERT_EQ(rename(versionD, account, "Client", 1, {Diagram(lockedDiagram)}), 0) << raisedText();
    ASSERT_EQ(files.length, 3);
    std::map<std::string, std::string> changed;
    // The map leaves the order of the file changes open. With length 3 asserted and three
    // different keys expected, a repeated record would still be noticed.
    for (int32_t i = 0; i < files.length; ++i) changed[idText(files[i].first)] = idText(files[i].second);
    const std::map<std::string, std::string> expected{
        {idText(handleId(kept)), idText(handleId(kept))},
        {idText(handleId(replaced)), idText(handleId(successor))},
        {idText(lockedDiagram->id()), idText(handleId(lockedSuccessor))}};
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(locksOf("lock ", handleId(kept)).size(), 1u) << "an unchanged version takes no further lock";
    ASSERT_EQ(locksOf("lock ", handleId(successor)).size(), 1u);
    EXPECT_NE(locksOf("lock ", handleId(successor))[0].find("name change"), std::string::npos);
    EXPECT_TRUE(locksOf("lock ", lockedDiagram->id()).empty()) << "the caller holds it";
    EXPECT_EQ(locksOf("lock ", handleId(lockedSuccessor)).size(), 1u);
    // The old lock is released only once the successor has its own, and only by a call that
    // succeeds.
    EXPECT_EQ(locksOf("unlock ", lockedDiagram->id()).size(), 1u) << "the caller's lock went to the successor";
    EXPECT_TRUE(locksOf("unlock ", handleId(lockedSuccessor)).empty());
}

TEST_F(ItemRenameTest, AFailureAfterTheFileChangesLeavesTheCallersLockOnItsDiagram) {
    declared(account, Item::SystemScope, ItemKeeper(versionD));
    EnclosedDiagramD* lockedDiagram = fileDiagram(versionD, account);
    const RepositoryObject lockedSuccessor = thing("locked successor");
    lockObjects[idText(lockedDiagram->id())] = objectHandle(lockedDiagram);
    successors[idText(lockedDiagram->id())] = lockedSuccessor;
    componentRef(account, diagramIn(versionD));
    // Counted from zero: action 0 is the file diagram's rename and goes through, action 1 is the
    // component's and fails.
    RecordedTarget::failAt = 1;  // the component reference's rename, after the file's

    EXPECT_EQ(rename(versionD, account, "Client", 1, {Diagram(lockedDiagram)}), -1);
    // The failing action is recorded too, so two entries mean that one succeeded and one was
    // tried.
    EXPECT_EQ(actions.size(), 2u);
    EXPECT_EQ(files.length, 1) << "records already appended stay";
    EXPECT_EQ(locksOf("lock ", handleId(lockedSuccessor)).size(), 1u);
    // Lock and unlock balance on the successor, so the failed call leaves no lock of its own on
    // it.
    EXPECT_EQ(locksOf("unlock ", handleId(lockedSuccessor)).size(), 1u) << "the successor's lock is given back";
    EXPECT_TRUE(locksOf("unlock ", lockedDiagram->id()).empty()) << "the caller keeps its lock";
    EXPECT_EQ(stored(ItemKeeper(versionD)), (std::map<std::string, int>{{"Account", 3}})) << "nothing carried over";
}

TEST_F(ItemRenameTest, TheSimpleFormCallsTheFullFormWithEmptySequences) {
    RecordingDiagramD* finder = new RecordingDiagramD(project, File(new FileD("cd", System())));
    extraKeeper(finder);
    // File scope in the diagram itself, so the diagram is the finder to start from.
    declared(account, Item::FileScope, ItemKeeper(finder));
    const OBID reference = componentRef(account, finder);

    EXPECT_EQ(ItemFinder(finder)->renameRefs(account, String("Client"), 1, context), 0) << raisedText();
    // Exactly one entry: the short form reaches the override once, and the three zeros are the
    // lengths of locked files, item changes and file changes.
    EXPECT_EQ(finder->given, Names{idText(account->id()) + " Client 1 " + idText(handleId(context)) + " 0 0 0"});
    const Item client = itemNamed("Client", "Class");
    ASSERT_FALSE(client.isNull());
    EXPECT_EQ(actions, Names{named("component", reference) + " rename " + idText(client->id()) + " Client 1"});
    // The new declaration keeps file scope, 4.
    EXPECT_EQ(stored(ItemKeeper(finder)), (std::map<std::string, int>{{"Client", 4}}));
}

TEST_F(ItemRenameTest, OnlyTheRecordsOfTheCallAreCarriedOver) {
    phaseDefinition();
    const Item other = storedItem("Other", "Class", Item());
    declared(other, Item::PhaseScope, ItemKeeper(versionD));
    const Item elsewhere = storedItem("Elsewhere", "Class", Item());
    // A record the caller's sequence held before the call.
    *changes.at(changes.length, 1) = ItemChange{other->id(), elsewhere->id()};

    ASSERT_EQ(rename(versionD, account, "Client", 1), 0) << raisedText();
    const Item client = itemNamed("Client", "Class");
    // The older record stays in front, untouched, and the call's own follows it.
    EXPECT_EQ(changeTexts(), (Names{change(other, elsewhere), change(account, client)}));
    EXPECT_EQ(stored(ItemKeeper(versionD)), (std::map<std::string, int>{{"Client", 1}, {"Other", 1}}));
}

TEST_F(ItemRenameTest, AReferenceOfAKindWithoutMakerFailsBeforeAnythingChanges) {
    declared(account, Item::SystemScope, ItemKeeper(versionD));
    componentRef(account, diagramIn(versionD));
    fileIn(versionD, account);
    // Takes away the maker for file versions only. The component reference could still be handled,
    // so the empty actions below show that every target is made before the first one runs.
    renameTargetMakers().fileVersion = nullptr;
    EXPECT_EQ(rename(versionD, account, "Client", 1), -1);
    EXPECT_EQ(raisedLines(), Names{"112159 661"});
    EXPECT_TRUE(actions.empty());
    // The definition's lock comes before the makers are asked, the targets' locks after.
    EXPECT_EQ(nameChangeLocks(), 1) << "only the definition was locked";
    EXPECT_TRUE(itemNamed("Client", "Class").isNull());
}

}  // namespace
}  // namespace item_rename_test
}  // namespace keepertest
