// Tests of the graph versions over the real tables: a graph without content, its components
// (nodes, connectors, connected nodes, never segments), the content removal that runs every
// statement, the copy of a deactivated graph's stored file, and the preparation of a selection
// into a working or a frozen system version.
#include "DiagramVersionFixture.h"

#include "repository/diagram/ConnectedNode_proxy.h"
#include "repository/diagram/Connector_proxy.h"
#include "repository/diagram/Node_proxy.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>
#include <string>
#include <vector>

namespace diagramversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace graph_version_test {
namespace {

// Initialized before the first test runs, which registers the environment for this file in time.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// A system version of a status that records what it is asked to declare.
class DeclaringSystemVersion : public TestSystemVersion {
public:
    // ORB_proxy is initialized here directly, as a virtual base is by the most derived class. The
    // state kPresent marks the object as loaded, and status() answers from the member.
    DeclaringSystemVersion(int answeredStatus)
        : ORB_proxy(fileversiontest::newId("SystemVersion"), kPresent), status_(answeredStatus) {}
    int status() override { return status_; }
    using TestSystemVersion::findDeclareItem;
    // Notes the item's name and the scope as a number, for example "attr 3", and returns a null
    // WorkItem, so nothing is declared. The using line above keeps the base's other overloads
    // visible, which this override would hide.
    WorkItem findDeclareItem(const Item& item, Item::Scope scope) override {
        declared.push_back(std::string(item->itemName().chars()) + " " + std::to_string(scope));
        return WorkItem();
    }
    std::vector<std::string> declared;

private:
    int status_;
};

using GraphVersionTest = DiagramVersionTest;

TEST_F(GraphVersionTest, AGraphWithoutContentLoadsSevenEmptySequences) {
    const Graph graph = newGraph();
    ORB_Sequence<Node> nodes;
    ORB_Sequence<Connector> connectors;
    ORB_Sequence<ConnectedNode> connectedNodes;
    ORB_Sequence<Segment> segments;
    ORB_Sequence<CompLabel> labels;
    ORB_Sequence<CompItemRef> itemRefs;
    ORB_Sequence<PropertyValue> properties;
    *nodes.at(0, 1) = Node(newId("Node"));
    // The nodes sequence goes in with one element, so a load that only appended, or left the
    // sequence alone when no rows are found, would show up in the sum.
    ASSERT_EQ(graph.get()->loadGraph(nodes, connectors, connectedNodes, segments, labels, itemRefs, properties), 0)
        << raisedText();
    // Seven lengths that cannot be negative add up to 0 only if each of them is 0.
    EXPECT_EQ(nodes.length + connectors.length + connectedNodes.length + segments.length + labels.length +
                  itemRefs.length + properties.length,
              0);
    EXPECT_EQ(graph.get()->components().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GraphVersionTest, TheComponentsAreTheNodesConnectorsAndConnectedNodesWithoutSegments) {
    const Graph graph = exampleGraph();
    const ORB_Sequence<Component> components = graph.get()->components();
    std::string kinds;
    for (int32_t i = 0; i < components.length; ++i)
        kinds += std::string(components[i].objectId().className.chars()) + " ";
    // The string fixes the order as well as the kinds: nodes first, then connectors, then
    // connected nodes.
    EXPECT_EQ(kinds, "Node Connector ConnectedNode ");
    // The graph does have segments, so their absence above is not due to an empty table.
    EXPECT_EQ(graph.get()->segments().length, 3);
}

TEST_F(GraphVersionTest, RemovingTheContentsRunsEveryStatement) {
    const Graph graph = exampleGraph();
    // Makes one statement of the removal fail. The six tables checked below must be emptied all
    // the same, while the result still reports the failure.
    run("DROP TABLE conn3");
    // Commits the example rows and the drop, so that neither depends on the transaction in which
    // the removal fails.
    run("COMMIT WORK");
    EXPECT_EQ(graph.get()->removeContents(), -1);
    const std::string ofGraph = " WHERE c_diagram = '" + text(graph.objectId()) + "'";
    for (const char* table : {"node3", "cono3", "segment3", "label3", "compitr3", "propval3"}) {
        EXPECT_EQ(select(std::string("SELECT COUNT(*) FROM ") + table + ofGraph), "0\n") << table;
    }
}

TEST_F(GraphVersionTest, ADeactivatedGraphIsCopiedFromItsStoredFile) {
    const Graph source = exampleGraph();
    // Read before the deactivation, which takes the graph's rows out of the tables.
    const std::string types = contentRows("segment", "c_type", source.objectId());
    ASSERT_EQ(deactivate(asDiagram(source)), 0) << raisedText();
    const Graph target = newGraph();
    // Gives the target a node of its own, so that the copy has something to replace; a copy that
    // only added rows would leave "Old" beside "Class".
    ASSERT_EQ((storeContent<FSGraph>(target, [](FSGraph& info) { new FINode(&info, String("Old")); })), 0)
        << raisedText();
    const FileVersion from(static_cast<FileVersion_proxy*>(source.get()));
    ASSERT_EQ(inTransaction([&] { return target.get()->copy(from); }), 0) << raisedText();
    EXPECT_EQ(contentRows("node", "c_type", target.objectId()), "Class\n") << "the old node was deleted";
    EXPECT_EQ(contentRows("segment", "c_type", target.objectId()), types);
    // The join finds the connector only if its c_from names a stored node. The source's rows are
    // gone at this point, so an end still carrying the source's identifier would match nothing and
    // the count would be 0.
    EXPECT_EQ(select("SELECT COUNT(*) FROM conn3 c JOIN node3 n ON n.c_id = c.c_from WHERE c.c_diagram = '" +
                     text(target.objectId()) + "'"),
              "1\n")
        << "the connector's ends were re-made";
    // The copy reads the stored file without bringing the source's own rows back.
    EXPECT_EQ(contentCounts(source.objectId()), "0 0 0 0 0 0 0 0 0");
}

TEST_F(GraphVersionTest, ASelectionDeclaresTheItemsTheGraphUsesButDoesNotDeclare) {
    const Graph graph = exampleGraph();
    const Diagram diagram = asDiagram(graph);
    // The graph declares Widget itself; attr is left to the system version.
    const Item widget = diagramProject->findCreateItem(String("Widget"), ItemType("class"), Item());
    ASSERT_EQ(inTransaction([&] { return diagram.get()->import(widget); }), 0) << raisedText();
    // Status 1 is the working case, in which the missing item is declared; status 2 below is the
    // frozen one, which must be asked for nothing. The plain pointer gives access to declared,
    // while the handle holds the object.
    auto* working = new DeclaringSystemVersion(1);
    const SystemVersion workingVersion(working);
    ASSERT_EQ(graph.get()->prepareSelection(workingVersion), 0) << raisedText();
    EXPECT_EQ(working->declared, std::vector<std::string>{"attr 3"});
    auto* frozen = new DeclaringSystemVersion(2);
    const SystemVersion frozenVersion(frozen);
    ASSERT_EQ(graph.get()->prepareSelection(frozenVersion), 0) << raisedText();
    EXPECT_TRUE(frozen->declared.empty());
    // A deactivated graph is activated first.
    ASSERT_EQ(deactivate(diagram), 0) << raisedText();
    // Drops what the proxy remembers of the graph, so that the selection starts from the stored,
    // deactivated state.
    graph.get()->clearCache();
    // Run inside a transaction because the activation writes the content rows and the status back.
    ASSERT_EQ(inTransaction([&] { return graph.get()->prepareSelection(frozenVersion); }), 0) << raisedText();
    EXPECT_EQ(storedStatus(asVersion(diagram)), "2\n");
    EXPECT_EQ(contentRows("node", "c_type", diagram.objectId()), "Class\n");
}

TEST_F(GraphVersionTest, ARefusedReadLockRestoresNothing) {
    const Graph graph = exampleGraph();
    const Diagram diagram = asDiagram(graph);
    ASSERT_EQ(deactivate(diagram), 0) << raisedText();
    graph.get()->clearCache();
    // The lock double now refuses each "lock" request. It is set only after the deactivation, so
    // that this step runs with the usual answers.
    locks.answers["lock"] = coretest::LockClientDouble::Answer::refuse;
    // Leaves only the errors of the activation in the list examined below.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(activate(diagram), -1);
    const std::vector<int> numbers = raisedNumbers();
    // The refusal may stand anywhere in the list, but the error of the activation as a whole has
    // to come last.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 112170), numbers.end()) << raisedText();
    EXPECT_EQ(numbers.back(), 112121);
    EXPECT_EQ(contentCounts(diagram.objectId()), "0 0 0 0 0 0 0 0 0");
    // The status stays as the deactivation left it, in step with the empty content tables.
    EXPECT_EQ(storedStatus(asVersion(diagram)), "3\n");
}

}  // namespace
}  // namespace graph_version_test
}  // namespace diagramversiontest
