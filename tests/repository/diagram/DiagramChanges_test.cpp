// Tests of the change appliers through "saveGraph" and "saveMatrix" over the real tables: empty
// sequences that only mark the version updated, a version of the other kind, the checks skipped
// while activating, a failing applier that ends the save, the links among created rows, the
// property records of deleted parts, the resolution of item references (a qualifier resolved in
// a later sweep, the "<unknown>" placeholder asked once, the item deltas of created and changed
// references); and the refusal of records that name another diagram's parts.
#include "DiagramVersionFixture.h"

#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>
#include <string>

namespace diagramversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace diagram_changes_test {
namespace {

// Drives the saving of diagram changes by handing over sequences of records and then reading the
// database tables back with SQL. A test fills a GraphChanges through the fixture's helpers, or
// builds the row and cell sequences itself, and links records by identifier. The save returns 0 or
// -1, fills the item deltas and leaves its error numbers in the exception handler. That handler
// keeps numbers between calls, so tests clear it before they look at a later save. Several queries
// have no diagram filter and count on the tables holding only the test's own rows.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The sequences of one "saveGraph".
struct GraphChanges {
    // The seven sequences down to properties are input, in the order in which saveGraph takes
    // them. Records refer to one another by identifier, not by position, so a record may name one
    // that stands later in its sequence.
    ORB_Sequence<FINode> nodes;
    ORB_Sequence<FIConnector> connectors;
    ORB_Sequence<FIConnectedNode> connectedNodes;
    ORB_Sequence<FISegment> segments;
    ORB_Sequence<FILabel> labels;
    ORB_Sequence<FICompItemRef> itemRefs;
    ORB_Sequence<FIProperty> properties;
    // Output: saveGraph fills it with pairs of an item, nil when the reference names none any
    // more, and the identifier of the item reference concerned.
    ORB_Sequence<ItemDelta> deltas;
};

class DiagramChangesTest : public DiagramVersionTest {
protected:
    // The changes are not const because the call writes the deltas into them. The other sequences
    // stay as the test built them, so a test can hand the same changes over again after a refusal.
    int save(const Graph& graph, GraphChanges& c) {
        return graph.get()->saveGraph(c.nodes, c.connectors, c.connectedNodes, c.segments, c.labels, c.itemRefs,
                                      c.properties, c.deltas);
    }
    // Appends one record and returns a pointer into the sequence. Tests go on using such pointers
    // after appending more records, so they depend on at() leaving earlier elements where they
    // are. The identifier is new even for a removed or changed state; a test that means an
    // existing node must overwrite it.
    static FINode* addNode(GraphChanges& c, const char* type, int state = FIObject::kCreated) {
        FINode* node = c.nodes.at(c.nodes.length, 1);
        node->id = newId("Node");
        node->type = String(type);
        node->state = state;
        return node;
    }
    // Takes any FIObject as the component because only its identifier is used; the component must
    // already have its identifier when the label is added.
    static FILabel* addLabel(GraphChanges& c, const FIObject& component, const char* value) {
        FILabel* label = c.labels.at(c.labels.length, 1);
        label->id = newId("CompLabel");
        label->componentId = component.id;
        label->type = String("name");
        label->value = String(value);
        label->state = FIObject::kCreated;
        return label;
    }
    static FICompItemRef* addRef(GraphChanges& c, const FILabel& label, const char* name, int scope,
                                 int state = FIObject::kCreated) {
        // The reference starts without a qualifier. A test that wants one sets qualifierId
        // afterwards, once the qualifying reference has its own identifier.
        FICompItemRef* ref = c.itemRefs.at(c.itemRefs.length, 1);
        ref->id = newId("CompItemRef");
        ref->labelId = label.id;
        ref->itemType = ItemType("class");
        // Both names get the same text, so a test that renames a reference has to set the two
        // together, as the emptied one below does.
        ref->name = ref->trimmedName = String(name);
        ref->nameBegin = 0;
        ref->nameLength = -1;
        ref->scope = scope;
        ref->state = state;
        return ref;
    }
    // The names of the items the deltas name ("-" for nil), in order.
    std::string deltaNames(const ORB_Sequence<ItemDelta>& deltas) {
        std::string text;
        // The separator goes before each entry but the first, so two deltas for Widget and for no
        // item read "Widget -".
        for (int32_t i = 0; i < deltas.length; ++i) {
            text +=
                (i > 0 ? " " : "") +
                (deltas[i].first.isNil() ? std::string("-") : std::string(Item(deltas[i].first)->itemName().chars()));
        }
        return text;
    }
    int unknownAsked() const {
        // Compares whole entries of the project's list, nil qualifier included, so requests for
        // items qualified by the placeholder are not counted.
        return static_cast<int>(std::count(diagramProject->asked.begin(), diagramProject->asked.end(),
                                           "<unknown>|<unknown>|" + keepertest::idText(OBID::nil())));
    }
};

TEST_F(DiagramChangesTest, SevenEmptySequencesOnlyMarkTheVersionUpdated) {
    const Graph graph = newGraph();
    // A marker value that no save would write: if it is gone afterwards, the save has touched the
    // version's row although it had no records to apply.
    run("UPDATE filev3 SET c_updator = 'nobody'");
    run("COMMIT WORK");
    GraphChanges changes;
    EXPECT_EQ(save(graph, changes), 0) << raisedText();
    EXPECT_EQ(changes.deltas.length, 0);
    EXPECT_NE(select("SELECT c_updator FROM filev3 WHERE c_id = '" + text(graph.objectId()) + "'"), "nobody\n");
    EXPECT_EQ(contentCounts(graph.objectId()), "0 0 0 0 0 0 0 0 0");
}

TEST_F(DiagramChangesTest, AVersionOfTheOtherKindIsRefused) {
    const Matrix matrix = newMatrix();
    // The matrix's file says matrix: as a graph it saves nothing.
    const Graph asGraph = handleAs<Graph>(matrix);
    EXPECT_TRUE(asGraph.isNull());
    const Graph graph = newGraph();
    // The handle conversion above already stops a matrix, so the mismatch is made underneath a
    // valid graph handle by changing the class in its file's row.
    run("UPDATE file3 SET c_class = 1 WHERE c_id = '" + text(handleId(graph.get()->file())) + "'");
    run("COMMIT WORK");
    // Without this the file object could go on answering with the class it read before the UPDATE,
    // and the save would not meet the mismatch.
    graph.get()->file().get()->clearCache();
    GraphChanges changes;
    addNode(changes, "Class");
    EXPECT_EQ(save(graph, changes), -1);
    // The specific cause comes first and 112162 last. The other refused graph saves below end with
    // 112162 too, so the number before it tells them apart.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112198, 112162})) << raisedText();
    EXPECT_EQ(contentCounts(graph.objectId()), "0 0 0 0 0 0 0 0 0");
    ExceptionHandler::instance().clear();
    ORB_Sequence<ItemDelta> deltas;
    EXPECT_EQ(matrix.get()->saveMatrix(ORB_Sequence<FIRow>(), ORB_Sequence<FICell>(), ORB_Sequence<FILabel>(),
                                       ORB_Sequence<FICompItemRef>(), ORB_Sequence<FIProperty>(), deltas),
              0)
        << raisedText();
}

TEST_F(DiagramChangesTest, WhileActivatingTheChecksAreSkipped) {
    const Graph graph = newGraph();
    ASSERT_EQ(inTransaction([&] { return graph.get()->freeze(String("done")); }), 0) << raisedText();
    GraphChanges changes;
    addNode(changes, "Class");
    EXPECT_EQ(save(graph, changes), -1) << "a frozen version cannot be changed";
    EXPECT_EQ(raisedNumbers().back(), 112162);
    ExceptionHandler::instance().clear();
    ASSERT_EQ(graph.get()->setStatus(5), 0);
    // The same changes, with the same node identifier, can be saved now because the refused
    // attempt wrote no row.
    EXPECT_EQ(save(graph, changes), 0) << raisedText();
    EXPECT_EQ(contentRows("node", "c_type", graph.objectId()), "Class\n");
}

TEST_F(DiagramChangesTest, AFailingApplierEndsTheSave) {
    const Graph graph = newGraph();
    GraphChanges changes;
    // This record is good and is written. The connector and connected node have only their from
    // end filled in.
    const FINode* node = addNode(changes, "Class");
    FIConnector* connector = changes.connectors.at(0, 1);
    connector->id = newId("Connector");
    connector->fromId = node->id;
    connector->state = FIObject::kCreated;
    FIConnectedNode* cono = changes.connectedNodes.at(0, 1);
    cono->id = newId("ConnectedNode");
    cono->fromId = node->id;
    cono->state = FIObject::kCreated;
    // Hangs on the node that does get written, so a label row would show up in the counts if the
    // save went on after the failure.
    addLabel(changes, *node, "N");
    EXPECT_EQ(save(graph, changes), -1);
    const std::vector<int> numbers = raisedNumbers();
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_EQ(numbers[numbers.size() - 2], 112402) << raisedText();
    EXPECT_EQ(numbers.back(), 112162);
    // No transaction level was open: the node written before stays, nothing after was written.
    EXPECT_EQ(contentCounts(graph.objectId()), "1 0 0 0 0 0 0 0 0");
}

TEST_F(DiagramChangesTest, CreatedRowsAndCellsLinkToOnesMadeLaterInTheSequence) {
    const Matrix matrix = newMatrix();
    ORB_Sequence<FIRow> rowsIn;
    // Position 0 holds the row that comes second in the chain. When it is written, the row it
    // names as previous has not been reached yet, so its link can only be set once both rows
    // exist.
    FIRow* second = rowsIn.at(0, 1);
    FIRow* first = rowsIn.at(1, 1);
    for (FIRow* row : {first, second}) {
        row->id = newId("Row");
        row->state = FIObject::kCreated;
    }
    first->type = String("first");
    second->type = String("second");
    first->nextId = second->id;
    second->previousId = first->id;
    ORB_Sequence<FICell> cellsIn;
    FICell* cell = cellsIn.at(0, 1);
    cell->id = newId("Cell");
    cell->rowId = second->id;
    cell->type = String("x");
    cell->state = FIObject::kCreated;
    ORB_Sequence<ItemDelta> deltas;
    ASSERT_EQ(matrix.get()->saveMatrix(rowsIn, cellsIn, ORB_Sequence<FILabel>(), ORB_Sequence<FICompItemRef>(),
                                       ORB_Sequence<FIProperty>(), deltas),
              0)
        << raisedText();
    // The outer joins keep the two ends of the chain, whose missing neighbour prints as an empty
    // column: "first||second" has no previous row, "second|first|" no next one.
    EXPECT_EQ(select("SELECT r.c_type, p.c_type, n.c_type FROM row3 r LEFT JOIN row3 p ON p.c_id = r.c_previous "
                     "LEFT JOIN row3 n ON n.c_id = r.c_next ORDER BY r.c_type"),
              "first||second\nsecond|first|\n");
    EXPECT_EQ(select("SELECT c.c_type, r.c_type FROM cell3 c JOIN row3 r ON r.c_id = c.c_row"), "x|second\n");
    // The chain is read through the links: first leads although it was handed over after second.
    const ORB_Sequence<Row> chain = matrix.get()->rows();
    ASSERT_EQ(chain.length, 2);
    EXPECT_EQ(chain[0].objectId(), first->id);
}

TEST_F(DiagramChangesTest, ThePropertiesOfADeletedPartAreSkipped) {
    const Graph graph = newGraph();
    GraphChanges made;
    FINode* node = addNode(made, "Class");
    FINode* other = addNode(made, "Other");
    FIProperty* property = made.properties.at(0, 1);
    property->id = newId("PropertyValue");
    property->objectId = node->id;
    property->name = String("colour");
    property->value = String("red");
    property->state = FIObject::kCreated;
    ASSERT_EQ(save(graph, made), 0) << raisedText();
    GraphChanges changes;
    // The copy keeps the stored node's identifier, which is what makes the record mean that node;
    // only the state differs.
    FINode* gone = changes.nodes.at(0, 1);
    *gone = *node;
    gone->state = FIObject::kRemoved;
    // A change to a property whose node is deleted by the same save. The record is passed over
    // without an error, and the stored "red" goes with the node.
    FIProperty* changed = changes.properties.at(0, 1);
    *changed = *property;
    changed->state = FIObject::kChanged;
    changed->value = String("blue");
    // Belongs to the node that stays, so it shows that skipping one property record does not end
    // the work on the rest.
    FIProperty* added = changes.properties.at(1, 1);
    added->id = newId("PropertyValue");
    added->objectId = other->id;
    added->name = String("size");
    added->value = String("3");
    added->state = FIObject::kCreated;
    ASSERT_EQ(save(graph, changes), 0) << raisedText();
    EXPECT_EQ(contentRows("node", "c_type", graph.objectId()), "Other\n");
    // Neither "red" nor "blue" is left, only the property added to the surviving node.
    EXPECT_EQ(select("SELECT c_name, c_value_s FROM propval3 ORDER BY c_name"), "size|3\n");
}

TEST_F(DiagramChangesTest, ItemReferencesResolveInSweepsAndReportTheirItems) {
    const Graph graph = newGraph();
    GraphChanges changes;
    FINode* node = addNode(changes, "Class");
    FILabel* label = addLabel(changes, *node, "Widget.attr");
    // Listed first: a reference qualified by the one after it; and two unqualified references
    // asking for qualification, which share one placeholder.
    FICompItemRef* attr = addRef(changes, *label, "attr", 3);
    FICompItemRef* widget = addRef(changes, *label, "Widget", 1);
    // Widget gets its item first, and only then can attr be looked up as qualified by it, although
    // attr comes earlier in the sequence.
    attr->qualifierId = widget->id;
    addRef(changes, *label, "Loose", 3);
    addRef(changes, *label, "Free", 3);
    // An empty name gives no item and no delta, yet its row is still written.
    addRef(changes, *label, "", 1);
    ASSERT_EQ(save(graph, changes), 0) << raisedText();
    EXPECT_EQ(unknownAsked(), 1) << "the placeholder is asked for once";
    // The inner join drops the reference without an item, which is why that one is counted
    // separately below. Loose and Free have scope 3 and no qualifier, so they hang under the
    // placeholder; Widget has scope 1 and stays unqualified.
    EXPECT_EQ(select("SELECT i.c_name, q.c_name FROM compitr3 r JOIN item3 i ON i.c_id = r.c_item LEFT JOIN item3 q ON "
                     "q.c_id = i.c_qualifier ORDER BY i.c_name"),
              "Free|<unknown>\nLoose|<unknown>\nWidget|\nattr|Widget\n");
    EXPECT_EQ(select("SELECT COUNT(*) FROM compitr3 WHERE c_item = '0' OR c_item IS NULL"), "1\n")
        << "the reference without a name has no item";
    // Five references were created, and the four with a name each report their item.
    EXPECT_EQ(changes.deltas.length, 4) << deltaNames(changes.deltas);

    // Changed: one still names its item, one names no item any more.
    GraphChanges again;
    FICompItemRef* same = again.itemRefs.at(0, 1);
    *same = *widget;
    same->state = FIObject::kChanged;
    // Changes the row but not the item it names, so this reference must not report a delta.
    same->nameLength = 6;
    FICompItemRef* emptied = again.itemRefs.at(1, 1);
    *emptied = *attr;
    // Qualifier and name go together, leaving attr with no item. Its delta therefore has a nil
    // item and attr's identifier.
    emptied->qualifierId = OBID::nil();
    emptied->name = emptied->trimmedName = String();
    emptied->state = FIObject::kChanged;
    FICompItemRef* untouched = again.itemRefs.at(2, 1);
    *untouched = *widget;
    // A new identifier makes a wrongly written record visible: the count below would be 6 instead
    // of 5.
    untouched->id = newId("CompItemRef");
    untouched->state = FIObject::kUnchanged;
    ASSERT_EQ(save(graph, again), 0) << raisedText();
    ASSERT_EQ(again.deltas.length, 1) << deltaNames(again.deltas);
    EXPECT_TRUE(again.deltas[0].first.isNil());
    EXPECT_EQ(again.deltas[0].second, attr->id);
    EXPECT_EQ(select("SELECT COUNT(*) FROM compitr3"), "5\n") << "the unchanged record wrote nothing";
}

TEST_F(DiagramChangesTest, RecordsNamingAnotherDiagramsPartsAreRefused) {
    const Graph graph = newGraph();
    const Graph other = newGraph();
    GraphChanges theirs;
    FINode* theirNode = addNode(theirs, "Theirs");
    FIProperty* theirProperty = theirs.properties.at(0, 1);
    theirProperty->id = newId("PropertyValue");
    theirProperty->objectId = theirNode->id;
    theirProperty->name = String("colour");
    theirProperty->value = String("red");
    theirProperty->state = FIObject::kCreated;
    ASSERT_EQ(save(other, theirs), 0) << raisedText();
    const std::string before = contentCounts(other.objectId());

    // Each case builds one offending record in otherwise empty changes, so the refusal can have no
    // other cause. The builders capture by reference and use the other diagram's node and
    // property, which outlive the loop.
    struct Case {
        const char* what;
        std::function<void(GraphChanges&)> build;
    } cases[] = {
        {"a deleted node of another diagram",
         [&](GraphChanges& c) {
             FINode* node = addNode(c, "Theirs", FIObject::kRemoved);
             node->id = theirNode->id;
         }},
        {"a changed node of another diagram",
         [&](GraphChanges& c) {
             FINode* node = addNode(c, "Mine", FIObject::kChanged);
             node->id = theirNode->id;
         }},
        {"a created node of another table",
         [&](GraphChanges& c) { addNode(c, "Class")->id = OBID::create("Node", kRunImplemId, 8); }},
        {"a created connector under a node's identifier",
         [&](GraphChanges& c) { addNode(c, "Class")->id = newId("Connector"); }},
        {"a property of another diagram's part",
         [&](GraphChanges& c) {
             FIProperty* property = c.properties.at(0, 1);
             *property = *theirProperty;
             // With a new identifier of its own, the record is foreign only through objectId,
             // which still names the other diagram's node.
             property->id = newId("PropertyValue");
             property->state = FIObject::kCreated;
         }},
        {"a changed property value of another diagram",
         [&](GraphChanges& c) {
             FIProperty* property = c.properties.at(0, 1);
             *property = *theirProperty;
             // Here the copied identifier stays, so the record aims at the stored property row
             // itself.
             property->value = String("blue");
             property->state = FIObject::kChanged;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphChanges changes;
        c.build(changes);
        ExceptionHandler::instance().clear();
        EXPECT_EQ(save(graph, changes), -1);
        const std::vector<int> numbers = raisedNumbers();
        // Guards the index below, which would wrap around with fewer than two numbers.
        ASSERT_GE(numbers.size(), 2u) << raisedText();
        EXPECT_EQ(numbers[numbers.size() - 2], 112401) << raisedText();
        EXPECT_EQ(numbers.back(), 112162);
        EXPECT_EQ(contentCounts(other.objectId()), before);
        EXPECT_EQ(contentCounts(graph.objectId()), "0 0 0 0 0 0 0 0 0");
    }
    // Counts alone would miss an update in place: the changed node would read "Mine" here and the
    // changed property "blue".
    EXPECT_EQ(select("SELECT c_type FROM node3 WHERE c_id = '" + text(theirNode->id) + "'"), "Theirs\n");
    EXPECT_EQ(select("SELECT c_value_s FROM propval3"), "red\n");
}

}  // namespace
}  // namespace diagram_changes_test
}  // namespace diagramversiontest
