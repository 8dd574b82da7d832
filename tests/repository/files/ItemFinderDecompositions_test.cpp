// Item finders' decompositions of an item in a context: the flags the definition's scope
// leaves, the system versions of the systems named after the item under the phase version,
// the file versions of its files in a system version (file types as quoted literals), the
// diagrams that show it as a component decided once each by their own declaration (file
// types, graph components with connectors either way), appending, and each search's failure,
// over the real database with the project's link, system, file and component reference
// tables and the tests' keepers, diagrams and components.
#include "tests/repository/files/KeeperDeclarationsFixture.h"

#include "tests/support/SourceSelection.h"

#include <algorithm>
#include <set>

namespace keepertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace item_finder_decompositions_test {
namespace {

// The constant is there for its initialiser, which registers the environment during static
// initialisation, before the tests run.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Each test places declarations and reference rows around one system version, calls decompose and
// looks at what was appended to systems and files. The doubles and the rows describe the same
// objects by the same identifiers: a row lets a search find the object, the object then answers
// for its type, components and declaration.
class FinderDecompositionTest : public DeclarationTest {
protected:
    // The base set-up comes first because the project, the context and the phase version used
    // below are its work. The tables must exist before the link row goes in, and the version must
    // exist before its identifier can be written to that row.
    void SetUp() override {
        DeclarationTest::SetUp();
        for (const std::string& statement : decompositionTables(kProjectTableId)) run(statement);
        // The component search needs this row kind. With an empty kind it fails before it sends a
        // statement, which ALaterFailureKeepsTheSystemsAndAppendsNoFiles uses on purpose.
        RowKinds::set("CompItemRef", kReferenceKind);
        versionD = new SystemKeeperD(project, "System version v");
        version = extraKeeper(versionD);
        versionD->context = context;
        versionD->enclosing = phase;
        // Puts the version under the phase version. The c_system column is not given here; the
        // tests of the system search fill it afterwards with an UPDATE, once they have made a
        // system row.
        insertIds("phsyslink7", {{"c_phasev", phaseD->id()}, {"c_systemv", versionD->id()}});
    }
    // The row kind is set through a static call and so outlasts the fixture; it is emptied again
    // to keep it out of later tests. The handles made here are let go before the base takes down
    // what they were built on.
    void TearDown() override {
        RowKinds::set("CompItemRef", RowKinds::Kind());
        references.clear();
        diagrams.clear();
        version = ItemKeeper();
        DeclarationTest::TearDown();
    }

    // A diagram of a file of type in the version, declaring the item with scope (0: not).
    DiagramD* diagramOf(const char* type, const Item& item, int scope) {
        DiagramD* made = new DiagramD(project, File(new FileD(type, System())));
        // The handle in diagrams keeps the double alive, so the plain pointer returned to the test
        // stays usable until TearDown.
        diagrams.push_back(extraKeeper(made));
        // The diagram's own identifier serves as c_filev, since a diagram is itself the file
        // version that the searches are expected to append.
        insertIds("sysfilink7", {{"c_systemv", versionD->id()}, {"c_filev", made->id()}});
        // The scope arrives as an int so that 0 can mean no declaration at all, which is different
        // from a declaration whose scope is refused.
        if (scope != 0) declared(item, static_cast<Item::Scope>(scope), diagrams.back());
        return made;
    }
    // A component item reference of item in diagram to component.
    void refer(const Item& item, DiagramD* diagram, const Component& component) {
        // The object and its row have to agree: the row carries the identifiers of the same item,
        // diagram and component. Keeping the reference in the vector holds it until TearDown, past
        // the search that reads its row.
        references.push_back(CompItemRef(new RefD(Diagram(diagram), component)));
        insertIds("compitr7", {{"c_id", references.back().get()->id()},
                               {"c_item", item->id()},
                               {"c_diagram", diagram->id()},
                               {"c_component", handleId(component)}});
    }
    // A graph component with the given numbers of outgoing and incoming connectors: node(1, 0)
    // counts as a parent, node(0, 2) as a leaf, node(0, 0) as neither.
    static Component node(int out, int in) { return Component(new NodeD(out, in)); }

    // getDecompositions of finder into the fixture's sequences.
    int decompose(ItemFinder_proxy* finder, const Item& item, int flags,
                  const ORB_Sequence<String>& types = ORB_Sequence<String>()) {
        // The result is 0 or -1, and what is found is added to systems and files without emptying
        // them. A test that calls twice must reset them itself or count on the sum. The cast lets
        // callers join flags with |, which yields an int.
        return finder->getDecompositions(item, context, static_cast<Item::DecompositionFlags>(flags), types,
                                         systems, files);
    }
    // A set of identifiers drops order and duplicates, so comparisons through it do not depend on
    // the order of the rows. Where a double append matters, the tests look at length instead.
    template <class Handle>
    static std::set<std::string> idsOf(const ORB_Sequence<Handle>& all) {
        std::set<std::string> ids;
        for (int32_t i = 0; i < all.length; ++i) ids.insert(idText(handleId(all[i])));
        return ids;
    }
    static std::set<std::string> idsOf(std::initializer_list<ORB_proxy*> all) {
        std::set<std::string> ids;
        for (ORB_proxy* proxy : all) ids.insert(idText(proxy->id()));
        return ids;
    }

    // A plain pointer for reaching the double's own members; the handle in version holds the same
    // object and is what TearDown releases.
    SystemKeeperD* versionD = nullptr;
    ItemKeeper version;
    std::vector<ItemKeeper> diagrams;
    std::vector<CompItemRef> references;
    ORB_Sequence<SystemVersion> systems;
    ORB_Sequence<FileVersion> files;
};

// The three bits that lead to the search of component references; a diagram is accepted if one of
// the requested bits fits a reference to it.
constexpr int kComponentFlags = Item::decompComponents | Item::decompParents | Item::decompLeafs;
constexpr int kAllFlags = Item::decompSystems | Item::decompFiles | kComponentFlags;

// No definition of account is placed in the version, so of all the flags just the component search
// remains, and it looks under the enclosing phase version. All four diagrams have a matching
// reference, so their declarations alone make the difference: phase and phase reference scope
// pass, file scope and no declaration do not.
TEST_F(FinderDecompositionTest, WithoutADefinitionDiagramsUnderThePhaseVersionCountWithPhaseOrReferenceScope) {
    DiagramD* phaseScoped = diagramOf("cd", account, Item::PhaseScope);
    DiagramD* referring = diagramOf("cd", account, Item::PhaseRefScope);
    DiagramD* fileScoped = diagramOf("cd", account, Item::FileScope);
    DiagramD* undeclared = diagramOf("cd", account, 0);
    for (DiagramD* d : {phaseScoped, referring, fileScoped, undeclared}) refer(account, d, node(0, 0));
    // The mark is taken after the rows are written, so the text below holds just the statements of
    // the decomposition.
    const std::size_t mark = trace().size();
    EXPECT_EQ(decompose(versionD, account, kAllFlags), 0) << raisedText();
    EXPECT_EQ(systems.length, 0);
    EXPECT_EQ(idsOf(files), idsOf({phaseScoped, referring}));
    const std::string text = traceSince(mark);
    EXPECT_EQ(text.find("phsyslink7 v_psl"), std::string::npos) << "no system search without a definition";
    EXPECT_NE(text.find("v_phsys.c_phasev    = "), std::string::npos) << text;
    EXPECT_NE(text.find(idText(phaseD->id())), std::string::npos) << "searched under the phase version";
}

// Both diagrams declare and show the item alike. The definition found in own confines the search
// to that diagram by c_diagram, so the other one is not even asked for its declaration.
TEST_F(FinderDecompositionTest, AFileScopeDefinitionSearchesOnlyItsDiagram) {
    DiagramD* own = diagramOf("cd", account, Item::FileScope);
    DiagramD* another = diagramOf("cd", account, Item::FileScope);
    refer(account, own, node(0, 0));
    refer(account, another, node(0, 0));
    const std::size_t mark = trace().size();
    EXPECT_EQ(decompose(own, account, kAllFlags), 0) << raisedText();
    EXPECT_EQ(idsOf(files), idsOf({own}));
    EXPECT_EQ(another->declarationsAsked, 0);
    EXPECT_NE(traceSince(mark).find("v_ref.c_diagram = "), std::string::npos);
}

// Both diagrams would pass on scope and component. The type list holds "cd" alone, so the "er"
// diagram is dropped by its type first, and its untouched counter shows that the declaration was
// not consulted.
TEST_F(FinderDecompositionTest, ARefusedFileTypeBeatsTheComponentBit) {
    declared(account, Item::SystemScope, version);
    DiagramD* wanted = diagramOf("cd", account, Item::SystemScope);
    DiagramD* otherType = diagramOf("er", account, Item::SystemScope);
    refer(account, wanted, node(0, 0));
    refer(account, otherType, node(0, 0));
    ORB_Sequence<String> types;
    *types.at(0, 1) = String("cd");
    EXPECT_EQ(decompose(versionD, account, Item::decompComponents, types), 0) << raisedText();
    EXPECT_EQ(idsOf(files), idsOf({wanted}));
    EXPECT_EQ(otherType->declarationsAsked, 0);
}

// The cell is no graph component and cannot settle a search for parents, so it must not rule the
// diagram out. The reference to node(1, 0) accepts it, and node(2, 0) then finds it decided. The
// counter of 1 proves this; the set of identifiers would hide a repeated append.
TEST_F(FinderDecompositionTest, ADiagramIsDecidedOnceByTheReferenceThatDecides) {
    declared(account, Item::SystemScope, version);
    DiagramD* shown = diagramOf("cd", account, Item::SystemScope);
    refer(account, shown, Component(new CellD()));
    refer(account, shown, node(1, 0));
    refer(account, shown, node(2, 0));
    EXPECT_EQ(decompose(versionD, account, Item::decompParents), 0) << raisedText();
    EXPECT_EQ(idsOf(files), idsOf({shown}));
    EXPECT_EQ(shown->declarationsAsked, 1);
}

// The four diagrams differ in their component only. The connector bits take graph components with
// a connector in the matching direction and are joined as alternatives, so both together give
// parent and leaf but not alone. The plain component bit also takes the cell.
TEST_F(FinderDecompositionTest, ParentsAndLeavesAreGraphComponentsWithConnectorsOutOrIn) {
    declared(account, Item::SystemScope, version);
    DiagramD* parent = diagramOf("cd", account, Item::SystemScope);
    DiagramD* leaf = diagramOf("cd", account, Item::SystemScope);
    DiagramD* alone = diagramOf("cd", account, Item::SystemScope);
    DiagramD* cell = diagramOf("cd", account, Item::SystemScope);
    refer(account, parent, node(1, 0));
    refer(account, leaf, node(0, 2));
    refer(account, alone, node(0, 0));
    refer(account, cell, Component(new CellD()));
    const struct {
        int flags;
        std::set<std::string> accepted;
    } cases[] = {{Item::decompParents, idsOf({parent})},
                 {Item::decompLeafs, idsOf({leaf})},
                 {Item::decompParents | Item::decompLeafs, idsOf({parent, leaf})},
                 {Item::decompComponents, idsOf({parent, leaf, alone, cell})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Without this reset the parent found in the first case would still be there in the
        // second, where just the leaf is expected.
        files = ORB_Sequence<FileVersion>();
        EXPECT_EQ(decompose(versionD, account, c.flags), 0) << raisedText();
        EXPECT_EQ(idsOf(files), c.accepted);
    }
}

// The reference and the flag both fit, but a file scope declaration does not belong to an item
// defined with system scope. Refusing the diagram is no failure: the result stays 0.
TEST_F(FinderDecompositionTest, ADiagramWhoseDeclarationHasAnotherScopeIsRefused) {
    declared(account, Item::SystemScope, version);
    DiagramD* fileScoped = diagramOf("cd", account, Item::FileScope);
    refer(account, fileScoped, node(0, 0));
    EXPECT_EQ(decompose(versionD, account, Item::decompComponents), 0) << raisedText();
    EXPECT_EQ(files.length, 0);
}

// The path runs from the item to the system row whose c_item names it, and from there over the
// link row to the system version under the phase version.
TEST_F(FinderDecompositionTest, APhaseDefinitionFindsTheSystemVersionsOfTheSystemsNamedAfterTheItem) {
    declared(account, Item::PhaseScope, version);
    const OBID systemRow = newId("System");
    insertIds("system7", {{"c_id", systemRow}, {"c_item", account->id()}});
    run("UPDATE phsyslink7 SET c_system = '" + idText(systemRow) + "'");
    EXPECT_EQ(decompose(versionD, account, kAllFlags), 0) << raisedText();
    EXPECT_EQ(idsOf(systems), idsOf({versionD}));
    // The sequence still holds the version from the first call, so a length of 1 means that this
    // call added nothing.
    EXPECT_EQ(decompose(versionD, owner, Item::decompSystems), 0) << raisedText();
    EXPECT_EQ(systems.length, 1) << "another item names no system";
}

// An empty type list sets no limit and finds both files; a list with one type narrows the same
// rows to one. The type with a quote in it shows that the value is still matched after being
// written into the statement as a literal.
TEST_F(FinderDecompositionTest, ASystemDefinitionFindsTheFilesNamedAfterTheItemOfTheGivenTypes) {
    declared(account, Item::SystemScope, version);
    const File quoted(new FileD("o'k", System()));
    const File plain(new FileD("cd", System()));
    const FileVersion quotedVersion(new FileVersionD(quoted));
    const FileVersion plainVersion(new FileVersionD(plain));
    for (const auto& pair : {std::make_pair(quoted, quotedVersion), std::make_pair(plain, plainVersion)}) {
        // The file row names the item and carries the type, while the link row joins that file and
        // its version to the system version; the search needs both.
        insertIds("file7", {{"c_id", pair.first.get()->id()}, {"c_item", account->id()}}, "c_type",
                  pair.first.get()->type().chars());
        insertIds("sysfilink7", {{"c_systemv", versionD->id()}, {"c_filev", pair.second.get()->id()},
                                 {"c_file", pair.first.get()->id()}});
    }
    EXPECT_EQ(decompose(versionD, account, Item::decompSystems | Item::decompFiles), 0) << raisedText();
    EXPECT_EQ(idsOf(files), idsOf({quotedVersion.get(), plainVersion.get()}));
    EXPECT_EQ(systems.length, 0) << "a system definition searches no systems";
    files = ORB_Sequence<FileVersion>();
    ORB_Sequence<String> types;
    *types.at(0, 1) = String("o'k");
    const std::size_t mark = trace().size();
    EXPECT_EQ(decompose(versionD, account, Item::decompFiles, types), 0) << raisedText();
    EXPECT_EQ(idsOf(files), idsOf({quotedVersion.get()}));
    // The quote inside o'k is doubled, giving 'o''k'; written singly it would end the literal
    // after the o.
    EXPECT_NE(traceSince(mark).find("IN ('o''k')"), std::string::npos) << traceSince(mark);
    EXPECT_NE(traceSince(mark).find("v_sf.c_systemv\t= "), std::string::npos);
}

// The definition lies in saved instead of the fixture's system version. The file flag is then
// passed over without an error and without reading the link table.
TEST_F(FinderDecompositionTest, FilesAreSearchedOnlyForASystemVersionsDefinition) {
    declared(account, Item::SystemScope, saved);
    const std::size_t mark = trace().size();
    EXPECT_EQ(decompose(savedD, account, Item::decompFiles), 0) << raisedText();
    EXPECT_EQ(readsOf("sysfilink7", mark), 0);
}

// A file scope definition leaves neither the system nor the file bit, so the call succeeds with
// nothing to do. Counts cannot be negative, so a sum of 0 means that none of the three tables was
// read.
TEST_F(FinderDecompositionTest, ScopesTrimTheFlagsAndNothingLeftRunsNoStatement) {
    DiagramD* own = diagramOf("cd", account, Item::FileScope);
    const std::size_t mark = trace().size();
    EXPECT_EQ(decompose(own, account, Item::decompSystems | Item::decompFiles), 0);
    EXPECT_EQ(readsOf("phsyslink7", mark) + readsOf("sysfilink7", mark) + readsOf("compitr7", mark), 0);
}

// A diagram is decided once within a call, but nothing is remembered between calls: one file from
// each gives a length of 2.
TEST_F(FinderDecompositionTest, CallingTwiceAppendsTwice) {
    declared(account, Item::SystemScope, version);
    DiagramD* shown = diagramOf("cd", account, Item::SystemScope);
    refer(account, shown, node(0, 0));
    EXPECT_EQ(decompose(versionD, account, Item::decompComponents), 0);
    EXPECT_EQ(decompose(versionD, account, Item::decompComponents), 0);
    EXPECT_EQ(files.length, 2);
}

// Each round renames one table that the requested search reads and asks for that search alone, so
// the last message raised comes from it. The table gets its name back before the next round. The
// phase scope definition is needed because it permits all three searches.
TEST_F(FinderDecompositionTest, EachSearchFailsWithItsTextAndLine) {
    declared(account, Item::PhaseScope, version);
    const struct {
        const char* dropped;
        int flags;
        const char* line;
        const char* text;
    } cases[] = {{"phsyslink7", Item::decompSystems, "112159 1673", "The system versions that realise an item"},
                 {"file7", Item::decompFiles, "112159 1719", "The file versions of the files named after an item"},
                 {"compitr7", Item::decompComponents, "112159 1820", "The diagrams that show an item as a component"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped);
        run(std::string("ALTER TABLE ") + c.dropped + " RENAME TO gone");
        // Clears messages left from before, so the lines and texts checked next belong to this
        // call.
        ExceptionHandler::instance().clear();
        EXPECT_EQ(decompose(versionD, account, c.flags), -1);
        ASSERT_FALSE(raisedLines().empty());
        EXPECT_EQ(raisedLines().back(), c.line);
        EXPECT_NE(raised().back().text.find(c.text), std::string::npos) << raised().back().text;
        EXPECT_NE(raised().back().text.find("\"itemfinder\""), std::string::npos) << raised().back().text;
        run(std::string("ALTER TABLE gone RENAME TO ") + c.dropped);
    }
}

// The systems are searched and appended before the components, so a failure in the second step
// returns -1 but does not take back the first. The empty row kind causes that failure without
// touching a table.
TEST_F(FinderDecompositionTest, ALaterFailureKeepsTheSystemsAndAppendsNoFiles) {
    declared(account, Item::PhaseScope, version);
    const OBID systemRow = newId("System");
    insertIds("system7", {{"c_id", systemRow}, {"c_item", account->id()}});
    run("UPDATE phsyslink7 SET c_system = '" + idText(systemRow) + "'");
    DiagramD* shown = diagramOf("cd", account, Item::PhaseScope);
    refer(account, shown, node(0, 0));
    RowKinds::set("CompItemRef", RowKinds::Kind());
    const std::size_t mark = trace().size();
    EXPECT_EQ(decompose(versionD, account, Item::decompSystems | Item::decompComponents), -1);
    EXPECT_EQ(raisedLines().back(), "112159 1820");
    EXPECT_EQ(readsOf("compitr7", mark), 0) << "no statement without the row kind";
    EXPECT_EQ(systems.length, 1);
    EXPECT_EQ(files.length, 0);
}

// The definition is looked up before any decomposition, since its scope decides the flags. With
// the work item table gone that step fails, and the call ends with -1 before either sequence
// grows.
TEST_F(FinderDecompositionTest, AFailedDefinitionSearchAppendsNothing) {
    run("ALTER TABLE wrkitem7 RENAME TO gone");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(decompose(versionD, account, kAllFlags), -1);
    EXPECT_FALSE(raisedNumbers().empty());
    EXPECT_EQ(systems.length + files.length, 0);
    run("ALTER TABLE gone RENAME TO wrkitem7");
}

}  // namespace
}  // namespace item_finder_decompositions_test
}  // namespace keepertest
