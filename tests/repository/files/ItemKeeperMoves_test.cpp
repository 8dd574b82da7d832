// Item keepers' moves of declarations: the checks that refuse a move before anything changes
// (another keeper's frozen version, a reused declaration, a file of the context named after
// the item, an unqualified item declared here already, a system's own item), the target
// declaration with the moved properties, the nested declarations moved with it and the phase
// references left behind; and the copies of declarations (with properties and nested ones,
// without properties, the definition in reach taking over another's properties), over the real
// database, items, work items and property values and the tests' keepers.
#include "tests/repository/files/KeeperDeclarationsFixture.h"

#include "base/Messenger.h"
#include "tests/support/SourceSelection.h"

namespace keepertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_keeper_moves_test {
namespace {

// Runs for its effect at program start-up, so that messages are verbose for this source's tests
// too.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

using Stored = std::map<std::string, int>;

// Looks for the upper-case verbs in the traced statements. The tests use it on the trace after a
// mark to show that a refused or needless move did not touch the database.
bool writes(const std::string& trace) {
    return trace.find("INSERT") != std::string::npos || trace.find("UPDATE") != std::string::npos ||
           trace.find("DELETE") != std::string::npos;
}

// Adds a second system version to the keepers of the base fixture, so that a declaration can be
// moved between two versions of one phase as well as into the saved keeper, which is not a
// version.
class ItemKeeperMoveTest : public DeclarationTest {
protected:
    void SetUp() override {
        // The base comes first because the steps below use the project, context and phase it
        // prepares.
        DeclarationTest::SetUp();
        for (const std::string& statement : decompositionTables(kProjectTableId)) run(statement);
        versionD = new SystemKeeperD(project, "System version v");
        version = extraKeeper(versionD);
        // Sharing the context and the phase puts this version on the same level as the base
        // fixture's system version.
        versionD->context = context;
        versionD->enclosing = phase;
    }
    void TearDown() override {
        // The system may refer to an item of the test, so it is let go before the base fixture is
        // taken down. It also has to happen before the handle is reset, since versionD points to
        // the object that handle holds.
        versionD->systemValue = System();
        version = ItemKeeper();
        DeclarationTest::TearDown();
    }

    // A file of the version's system named after item, linked in the version.
    void fileNamedAfter(const Item& item) {
        const System named(new SystemD("System S", Item()));
        const File file(new FileD("cd", named));
        // Kept in a member so that the file version outlives this function, whose other handles
        // are local.
        fileVersion = FileVersion(new FileVersionD(file));
        // Two rows make the connection: file7 ties the file to the item by c_item, and sysfilink7
        // ties the file version and the file to the system version.
        insertIds("file7", {{"c_id", file.get()->id()}, {"c_item", item->id()}}, "c_type", "cd");
        insertIds("sysfilink7", {{"c_systemv", versionD->id()}, {"c_filev", fileVersion.get()->id()},
                                 {"c_file", file.get()->id()}});
    }

    // Plain pointer to the keeper held by version, for access to its test settings; it must not be
    // used once that handle has been reset.
    SystemKeeperD* versionD = nullptr;
    ItemKeeper version;
    FileVersion fileVersion;
};

// With and without the check, a declaration already owned by the target is answered at once and
// nothing is written.
TEST_F(ItemKeeperMoveTest, AMoveIntoTheOwningKeeperAnswersTheDeclarationUnchanged) {
    const WorkItem own = declared(account, Item::PhaseScope, system);
    for (int check : {0, 1}) {
        const std::size_t mark = trace().size();
        EXPECT_EQ(systemD->moveDeclaration(own, check), own);
        EXPECT_FALSE(writes(traceSince(mark)));
    }
    EXPECT_EQ(stored(system), (Stored{{"Account", 1}}));
}

// Two messages are expected in this order: the reason, then the failed move. The trace after the
// mark shows that the refusal comes before any write.
TEST_F(ItemKeeperMoveTest, AFrozenVersionTakesNoDeclaration) {
    const WorkItem moving = declared(account, Item::SystemScope, system);
    versionD->statusValue = 2;
    const std::size_t mark = trace().size();
    EXPECT_TRUE(versionD->moveDeclaration(moving, 0).isNull());
    EXPECT_FALSE(writes(traceSince(mark)));
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112185, 112151}));
    EXPECT_EQ(raisedLines().back(), "112151 402");
    EXPECT_EQ(stored(version), Stored{});
}

// The counterpart of the test above: the saved keeper has status 2 as well, but the modify right
// is asked only of versions, so the move goes through.
TEST_F(ItemKeeperMoveTest, AKeeperThatIsNoVersionIsNotAskedForTheModifyRight) {
    const WorkItem moving = declared(account, Item::SystemScope, system);
    savedD->status = 2;
    const WorkItem moved = savedD->moveDeclaration(moving, 0);
    ASSERT_FALSE(moved.isNull()) << raisedText();
    EXPECT_EQ(stored(saved), (Stored{{"Account", 3}}));
}

// The reuse mark sits on the declaration to be moved and not on the target, and it blocks the move
// even though the check argument is 0.
TEST_F(ItemKeeperMoveTest, AReusedDeclarationIsNotMoved) {
    const WorkItem moving = declared(account, Item::SystemScope, system);
    ASSERT_EQ(moving.get()->addReuse(1), 0) << raisedText();
    EXPECT_TRUE(savedD->moveDeclaration(moving, 0).isNull());
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112242 408"});
    EXPECT_TRUE(raisedWith("marked")) << raisedText();
    EXPECT_EQ(stored(saved), Stored{});
}

// The item is declared in the version whose system has a file named after it. With check 1 the
// move is refused with a message naming item and system; with 0 the same move succeeds, so this
// rule depends on the argument.
TEST_F(ItemKeeperMoveTest, WithTheCheckAnItemNamingAFileOfTheContextStays) {
    const WorkItem moving = declared(account, Item::SystemScope, version);
    fileNamedAfter(account);
    EXPECT_TRUE(savedD->moveDeclaration(moving, 1).isNull());
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112335 426"});
    EXPECT_TRUE(raisedWith("'Account'")) << raisedText();
    EXPECT_TRUE(raisedWith("System S")) << raisedText();
    EXPECT_EQ(stored(saved), Stored{});
    // Drops the refusal's message so that the text shown for the second move is its own.
    ExceptionHandler::instance().clear();
    EXPECT_FALSE(savedD->moveDeclaration(moving, 0).isNull()) << raisedText();
    EXPECT_EQ(stored(saved), (Stored{{"Account", 3}}));
}

// The version's system is given Account as its own item. As with the file above, only check 1
// enforces the rule, and the same declaration moves with 0.
TEST_F(ItemKeeperMoveTest, WithTheCheckASystemsOwnItemStaysInItsSystemVersion) {
    const WorkItem moving = declared(account, Item::SystemScope, version);
    versionD->systemValue = System(new SystemD("System A", account));
    EXPECT_TRUE(savedD->moveDeclaration(moving, 1).isNull());
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112336 452"});
    EXPECT_TRUE(raisedWith("Account")) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_FALSE(savedD->moveDeclaration(moving, 0).isNull()) << raisedText();
}

TEST_F(ItemKeeperMoveTest, AnUnqualifiedItemMovesOnlyAsAPhaseDefinitionOverAReference) {
    // Only scope 1 over an existing 2 is allowed, because the definition then takes the place of a
    // reference. An existing definition, with 3 or 1, is not overwritten, and a moving 3 does not
    // replace a reference.
    const struct {
        Item::Scope moving;
        Item::Scope existing;
        bool moves;
    } cases[] = {{Item::PhaseScope, Item::PhaseRefScope, true},
                 {Item::PhaseScope, Item::SystemScope, false},
                 {Item::SystemScope, Item::PhaseRefScope, false},
                 {Item::PhaseScope, Item::PhaseScope, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.moving) + " over " + std::to_string(c.existing));
        ExceptionHandler::instance().clear();
        // Every round gets an item of its own, named after the two scopes, for example Item12 for
        // the first, so that declarations of earlier rounds do not interfere.
        const Item item = storedItem(("Item" + std::to_string(c.moving) + std::to_string(c.existing)).c_str(),
                                     "Class", Item());
        const WorkItem moving = declared(item, c.moving, system);
        const WorkItem existing = declared(item, c.existing, saved);
        const WorkItem moved = savedD->moveDeclaration(moving, 0);
        if (c.moves) {
            // The existing declaration is reused and answered. The scopes change places: the
            // target goes from 2 to 1 and the source from 1 to 2.
            EXPECT_EQ(moved, existing) << raisedText();
            EXPECT_EQ(existing->scope(), Item::PhaseScope);
            EXPECT_EQ(moving->scope(), Item::PhaseRefScope);
        } else {
            EXPECT_TRUE(moved.isNull());
            EXPECT_EQ(raisedLines(), std::vector<std::string>{"112289 441"});
            // The message describes the scope of the declaration already in the target, not that
            // of the moving one.
            const std::string scopeWord = c.existing == Item::SystemScope ? "system"
                                          : c.existing == Item::PhaseScope ? "phase" : "phase reference";
            EXPECT_TRUE(raisedWith(scopeWord)) << raisedText();
            EXPECT_TRUE(raisedWith("Class")) << raisedText();
            EXPECT_EQ(existing->scope(), c.existing);
            EXPECT_EQ(moving->scope(), c.moving);
        }
    }
}

// The restriction above holds for unqualified items only. Owner is qualified by Account, so it
// moves over an existing phase definition, which keeps its identity and changes from 1 to 3.
TEST_F(ItemKeeperMoveTest, AQualifiedItemMovesOverAnyDeclarationHere) {
    const WorkItem moving = declared(owner, Item::SystemScope, system);
    const WorkItem existing = declared(owner, Item::PhaseScope, saved);
    EXPECT_EQ(savedD->moveDeclaration(moving, 0), existing) << raisedText();
    EXPECT_EQ(existing->scope(), Item::SystemScope);
}

// Each of the three declarations is made in the version with 1 and its old one becomes 2. Two
// attributes under Account show that the move covers all nested ones, not just the first.
TEST_F(ItemKeeperMoveTest, APhaseDeclarationMovesWithItsNestedOnesAndLeavesReferencesWithoutProperties) {
    const WorkItem outer = declared(account, Item::PhaseScope, system);
    const WorkItem first = declared(owner, Item::PhaseScope, system);
    const Item second = storedItem("Balance", "Attribute", account);
    const WorkItem other = declared(second, Item::PhaseScope, system);
    for (const WorkItem& w : {outer, first, other}) setValue(w, "doc", "of the phase");
    const WorkItem moved = versionD->moveDeclaration(outer, 1);
    ASSERT_FALSE(moved.isNull()) << raisedText();
    EXPECT_EQ(stored(version), (Stored{{"Account", 1}, {"Balance", 1}, {"Owner", 1}}));
    EXPECT_EQ(stored(system), (Stored{{"Account", 2}, {"Balance", 2}, {"Owner", 2}}));
    // The properties belong to the definition, so the references left behind must hold none;
    // otherwise the same text would be stored in two places.
    for (const WorkItem& w : {outer, first, other}) EXPECT_EQ(valueCount(w), 0);
    for (const Item& item : {account, owner, second}) {
        EXPECT_EQ(valueOf(versionD->findWorkItem(item), "doc"), "of the phase");
    }
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// A system-scope declaration is not turned into a reference. Source and target end as two separate
// declarations with 3, each with its own value, so this move works like a copy.
TEST_F(ItemKeeperMoveTest, ASystemScopeMoveLeavesTheOldDeclarationWithItsProperties) {
    const WorkItem moving = declared(account, Item::SystemScope, system);
    setValue(moving, "doc", "local");
    const WorkItem moved = versionD->moveDeclaration(moving, 1);
    ASSERT_FALSE(moved.isNull()) << raisedText();
    EXPECT_EQ(moving->scope(), Item::SystemScope);
    EXPECT_EQ(valueOf(moving, "doc"), "local");
    EXPECT_EQ(valueOf(moved, "doc"), "local");
    EXPECT_NE(moved, moving);
}

// The requested scope applies to the whole copy: the source's 1 for Account and Owner becomes 3
// for both in the saved keeper.
TEST_F(ItemKeeperMoveTest, CopyingADeclarationCopiesItsPropertiesAndNestedOnes) {
    const WorkItem source = declared(account, Item::PhaseScope, system);
    declared(owner, Item::PhaseScope, system);
    setValue(source, "doc", "copied");
    EXPECT_EQ(savedD->copyDeclaration(source, Item::SystemScope), 0) << raisedText();
    EXPECT_EQ(stored(saved), (Stored{{"Account", 3}, {"Owner", 3}}));
    EXPECT_EQ(valueOf(savedD->findWorkItem(account), "doc"), "copied");
    EXPECT_EQ(stored(system), (Stored{{"Account", 1}, {"Owner", 1}})) << "the source stays";
}

// Copying a declaration onto its own keeper counts as done and answers 0, without applying the
// requested scope. A null source answers -1, also without a message.
TEST_F(ItemKeeperMoveTest, ACopyOfOwnDeclarationOrANullSourceChangesNothing) {
    const WorkItem own = declared(account, Item::PhaseScope, saved);
    const std::size_t mark = trace().size();
    EXPECT_EQ(savedD->copyDeclaration(own, Item::SystemScope), 0);
    EXPECT_EQ(savedD->copyDeclaration(WorkItem(), Item::SystemScope), -1);
    EXPECT_EQ(savedD->referDeclaration(WorkItem(), Item::SystemScope), -1);
    EXPECT_FALSE(writes(traceSince(mark)));
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// The requested scope decides about the properties: the source has one, but a reference is made
// without any.
TEST_F(ItemKeeperMoveTest, ACopyAsAReferenceCarriesNoProperties) {
    const WorkItem source = declared(account, Item::PhaseScope, system);
    setValue(source, "doc", "copied");
    EXPECT_EQ(savedD->copyDeclaration(source, Item::PhaseRefScope), 0) << raisedText();
    EXPECT_EQ(valueCount(savedD->findWorkItem(account)), 0);
}

// Account is already declared here with 4 and keeps it, although 2 is asked for. Owner is missing
// and gets declared, with the 4 of its qualifier instead of the requested 2. The source's property
// is not taken along.
TEST_F(ItemKeeperMoveTest, ReferringLeavesAnExistingDeclarationAndDeclaresTheMissingNestedOnes) {
    const WorkItem source = declared(account, Item::PhaseScope, system);
    declared(owner, Item::PhaseScope, system);
    setValue(source, "doc", "not referred");
    declared(account, Item::FileScope, saved);
    EXPECT_EQ(savedD->referDeclaration(source, Item::PhaseRefScope), 0) << raisedText();
    EXPECT_EQ(stored(saved), (Stored{{"Account", 4}, {"Owner", 4}})) << "the nested item takes its qualifier's";
    EXPECT_EQ(valueCount(savedD->findWorkItem(account)), 0);
}

// Null is no sign of an error in these two cases, so a caller has to look at the raised messages
// to tell them from a failure.
TEST_F(ItemKeeperMoveTest, TakingOverAReferenceOrOwnDeclarationAnswersNullSilently) {
    const WorkItem reference = declared(account, Item::PhaseRefScope, system);
    const WorkItem own = declared(owner, Item::SystemScope, saved);
    EXPECT_TRUE(savedD->takeOverDefinition(reference).isNull());
    EXPECT_TRUE(savedD->takeOverDefinition(own).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
}

// Takes the progress messages the messenger is given.
TEST_F(ItemKeeperMoveTest, ADefinitionInTheEnclosingKeeperTakesOverThePropertiesAndIsReported) {
    const WorkItem definition = declared(account, Item::PhaseScope, system);
    const WorkItem source = declared(account, Item::SystemScope, saved);
    setValue(source, "doc", "taken over");
    // Must exist before the call, since it collects the progress messages given while it is there.
    CapturingMessenger messenger;
    // The diagram finds the definition in the system version around it. The source's property is
    // written to that definition and no declaration is made in the diagram.
    EXPECT_EQ(diagramD->takeOverDefinition(source), definition);
    ASSERT_EQ(messenger.texts.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the number.
    EXPECT_EQ(messenger.texts.front().rfind("118002 ", 0), 0u) << messenger.texts.front();
    EXPECT_NE(messenger.texts.front().find("'Account'"), std::string::npos) << messenger.texts.front();
    EXPECT_EQ(raisedNumbers(), std::vector<int>{});
    EXPECT_EQ(valueOf(definition, "doc"), "taken over");
    EXPECT_EQ(stored(diagram), Stored{});
}

// The same take-over without a capturing messenger: the report is printed, which is why the output
// is captured around the call.
TEST_F(ItemKeeperMoveTest, TheReportOfATakenOverDefinitionGoesToStandardOutput) {
    declared(account, Item::PhaseScope, system);
    const WorkItem source = declared(account, Item::SystemScope, saved);
    testing::internal::CaptureStdout();
    diagramD->takeOverDefinition(source);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("'Account'"), std::string::npos) << printed;
}

// Nothing in reach defines Account, so the diagram declares it with the source's scope 4 and takes
// the property. Silence is expected here because the definition is the diagram's own.
TEST_F(ItemKeeperMoveTest, WithoutADefinitionInReachTheItemIsDeclaredHereWithTheSourcesScope) {
    const WorkItem source = declared(account, Item::FileScope, saved);
    setValue(source, "doc", "taken over");
    CapturingMessenger messenger;
    const WorkItem made = diagramD->takeOverDefinition(source);
    ASSERT_FALSE(made.isNull()) << raisedText();
    EXPECT_EQ(stored(diagram), (Stored{{"Account", 4}}));
    EXPECT_EQ(valueOf(made, "doc"), "taken over");
    EXPECT_TRUE(messenger.texts.empty()) << "a definition of this keeper is not reported";
}

// In contrast to the silent nulls above, these failures are reported. For a null source the
// message about the null comes first and the one about the failed take-over second; for a real
// source the last message names the item.
TEST_F(ItemKeeperMoveTest, ADefinitionThatCannotBeMadeFailsTheTakeOver) {
    const WorkItem source = declared(account, Item::PhaseScope, saved);
    EXPECT_TRUE(savedD->takeOverDefinition(WorkItem()).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112133}));
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(diagramD->takeOverDefinition(source).isNull());
    EXPECT_EQ(raisedLines().back(), "112133 380");
    EXPECT_TRUE(raisedWith("'Account'")) << raisedText();
}

}  // namespace
}  // namespace item_keeper_moves_test
}  // namespace keepertest
