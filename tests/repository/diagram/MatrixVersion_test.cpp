// Tests of the matrix versions over the real tables: the row data of label and item types, in
// chain order with each row's collected cells in chain order, the statement as the trace shows
// it and a label type holding a quote, refused without the read right; a matrix of two row
// chains, whose load answers every row and whose background the matrix file refuses while the
// rows stay; a restore whose file info refuses the attach, which gives its read lock up; the
// copy of another matrix's content, from the repository and from a deactivated version's file.
#include "DiagramVersionFixture.h"

#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/Row_proxy.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>
#include <string>

namespace diagramversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace matrix_version_test {
namespace {

// The constant exists for its initializer, which runs during static initialization and so
// registers the environment before gtest starts the tests.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// The fixture supplies the three steps of the row data tests: buildRows fills a file-info matrix
// to be stored, selections forms the question put to loadRowData, and rowDataText flattens the
// answer into one string, so that a single comparison checks order, items and property counts.
class MatrixVersionTest : public DiagramVersionTest {
protected:
    // Rows A -> B -> C; cells x -> y -> z in B (y without a matching reference), w in C; A, x and
    // z labelled "name" naming classes, z's label also "it's" naming an attribute; a property on
    // x and one on the matrix's label.
    void buildRows(FSMatrix& info) {
        // The last argument of a row or cell is its predecessor, null at the start of a chain, and
        // a cell also names its row. Each part therefore has to be built after the one it follows.
        FIRow* a = new FIRow(&info, String("A"), nullptr);
        FIRow* b = new FIRow(&info, String("B"), a);
        FIRow* c = new FIRow(&info, String("C"), b);
        FICell* x = new FICell(&info, String("x"), b, nullptr);
        FICell* y = new FICell(&info, String("y"), b, x);
        FICell* z = new FICell(&info, String("z"), b, y);
        FICell* w = new FICell(&info, String("w"), c, nullptr);
        // Makes a label of the given type whose value is the name, with one item reference of the
        // given item type. The name comes back as the item name in rowDataText, so "Alpha" on A
        // reads "A[Alpha]". The label is returned so that a caller can hang a property on it.
        const auto label = [](FIComponent* part, const char* type, const char* name, const char* itemType) {
            FILabel* made = new FILabel(part, String(type));
            made->setValue(String(name));
            new FICompItemRef(made, String(itemType), 0, -1, 1);
            return made;
        };
        // The labels are made out of chain order, z before x, so that x before z in the expected
        // text does not merely repeat the order of creation.
        label(a, "name", "Alpha", "class");
        label(z, "name", "Zeta", "class");
        label(x, "name", "Xi", "class");
        // With this second label z has two matching references once both label types are asked
        // for, and its items then read "ZetaOmega".
        label(z, "it's", "Omega", "attribute");
        // No test asks for the label type "note", so y and row C have references that never match.
        // C stays out of the answer even though its cell w has a matching one.
        label(y, "note", "Ypsilon", "class");
        label(w, "name", "Wau", "class");
        x->setProperty(String("colour"), String("red"));
        label(c, "note", "Gamma", "class")->setProperty(String("hidden"), String("1"));
    }
    // Writes each row as type[items](cells)/properties and each cell as type:items/properties,
    // where properties is a count. Cell x with item Xi and its one property gives "x:Xi/1".
    static std::string rowDataText(const ORB_Sequence<RowData>& data) {
        std::string text;
        for (int32_t i = 0; i < data.length; ++i) {
            const RowData& row = data[i];
            text += std::string(row.row->type().chars()) + "[";
            for (int32_t k = 0; k < row.items.length; ++k)
                text += (k > 0 ? " " : "") + std::string(row.items[k]->itemName().chars());
            text += "](";
            for (int32_t c = 0; c < row.cells.length; ++c) {
                const CellData& cell = row.cells[c];
                text += (c > 0 ? " " : "") + std::string(cell.cell->type().chars()) + ":";
                // A cell's items are joined without a blank, unlike a row's, because the blank
                // already separates the cells.
                for (int32_t k = 0; k < cell.items.length; ++k) text += std::string(cell.items[k]->itemName().chars());
                text += "/" + std::to_string(cell.properties.length);
            }
            // Every row ends with a blank, the last one too, so the expected strings must end with
            // one.
            text += ")/" + std::to_string(row.properties.length) + " ";
        }
        return text;
    }
    // Turns pairs of label type and item type into the argument of loadRowData. An empty item type
    // puts no condition on the item type.
    static ORB_Sequence<RowItemSelection> selections(std::initializer_list<std::pair<const char*, const char*>> asked) {
        ORB_Sequence<RowItemSelection> all;
        for (const auto& one : asked) {
            // Asking for the element at the current length, with 1 as second argument, extends the
            // sequence by one and gives the new element to fill.
            RowItemSelection* selection = all.at(all.length, 1);
            selection->labelType = String(one.first);
            selection->itemType = String(one.second);
        }
        return all;
    }
};

TEST_F(MatrixVersionTest, RowDataComeInChainOrderWithTheCollectedCells) {
    const Matrix matrix = newMatrix();
    ASSERT_EQ((storeContent<FSMatrix>(matrix, [&](FSMatrix& info) { buildRows(info); })), 0) << raisedText();
    ORB_Sequence<RowData> data;
    // The mark is taken after the content is stored, so the statements checked below are those of
    // this load alone.
    const std::size_t mark = trace().size();
    ASSERT_EQ(matrix.get()->loadRowData(selections({{"name", ""}}), data), 0) << raisedText();
    // C has a matching reference only in its cell: it is not collected; y has none.
    EXPECT_EQ(rowDataText(data), "A[Alpha]()/0 ");
    const std::string statements = traceSince(mark);
    // The fragments are compared with their leading and inner blanks, so a change to the layout of
    // the statements breaks this test even if their meaning stays the same. The v_row fragments
    // belong to the search for rows, the v_cell ones to that for cells.
    for (const char* quoted : {"          v_row.c_diagram =", "and v_itemRef.c_component = v_row.c_id",
                               "and v_itemRef.c_labeltype =", "and           v_item.c_id = v_itemRef.c_item",
                               "         v_cell.c_diagram =", "and v_itemRef.c_component = v_cell.c_id"}) {
        EXPECT_NE(statements.find(quoted), std::string::npos) << quoted << "\n" << statements;
    }
    EXPECT_EQ(statements.find("c_itemtype"), std::string::npos) << "no item type was asked for";

    // A row with a matching reference gets its cells; the quote stays within one literal.
    ASSERT_EQ(inTransaction([&] {
                  // B had no label so far and was therefore missing above. This edit gives it a
                  // matching reference of its own, which brings its cells into the next answer.
                  FSMatrix info;
                  if (info.edit(matrix) != 0) return -1;
                  // The first row is A, so its successor is B.
                  FIRow* b = info.firstRow()->next;
                  FILabel* label = new FILabel(b, String("it's"));
                  label->setValue(String("Beta"));
                  new FICompItemRef(label, String("attribute"), 0, -1, 1);
                  // The result of the save is kept so that the info can be cleared on success and
                  // on failure alike before the lambda returns it.
                  const int saved = info.save();
                  info.clear();
                  return saved;
              }),
              0)
        << raisedText();
    // A reference counts if it fits either pair: A by name and class, B by "it's" and attribute, z
    // by both. The sequence still holds the first answer, and the expected text shows that it is
    // replaced, not extended.
    ASSERT_EQ(matrix.get()->loadRowData(selections({{"name", "class"}, {"it's", "attribute"}}), data), 0)
        << raisedText();
    EXPECT_EQ(rowDataText(data), "A[Alpha]()/0 B[Beta](x:Xi/1 z:ZetaOmega/0)/0 ");
    // Without any selection the call succeeds and empties the sequence, which held two rows
    // before.
    ASSERT_EQ(matrix.get()->loadRowData(ORB_Sequence<RowItemSelection>(), data), 0);
    EXPECT_EQ(data.length, 0);
}

TEST_F(MatrixVersionTest, RowDataNeedTheReadRight) {
    const Matrix matrix = newMatrix();
    ASSERT_EQ((storeContent<FSMatrix>(matrix, [&](FSMatrix& info) { buildRows(info); })), 0) << raisedText();
    ORB_Sequence<RowData> data;
    // One row is put in beforehand, so that the length of 1 checked at the end shows that a
    // refused load leaves the caller's sequence as it was.
    data.at(0, 1)->row = Row(newId("Row"));
    // The content has to be stored before this line, because clearing the client is what takes the
    // read right away.
    client.clear();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(matrix.get()->loadRowData(selections({{"name", ""}}), data), -1);
    // This has to be an ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112149) << raisedText();
    EXPECT_EQ(data.length, 1) << "rows untouched";
}

TEST_F(MatrixVersionTest, AMatrixOfTwoRowChainsLoadsEveryRowAndKeepsThemWhenItCannotBeWritten) {
    const Matrix matrix = newMatrix();
    ASSERT_EQ((storeContent<FSMatrix>(matrix,
                                      [](FSMatrix& info) {
                                          FIRow* a = new FIRow(&info, String("A"), nullptr);
                                          new FIRow(&info, String("B"), a);
                                          FIRow* c = new FIRow(&info, String("C"), nullptr);
                                          // C is taken out of its links before D is put behind it.
                                          // This leaves two chains, A with B and C with D.
                                          c->unlink();
                                          new FIRow(&info, String("D"), c);
                                      })),
              0)
        << raisedText();
    ORB_Sequence<Row> rowsOut;
    ORB_Sequence<Cell> cells;
    ORB_Sequence<CompLabel> labels;
    ORB_Sequence<CompItemRef> itemRefs;
    ORB_Sequence<PropertyValue> properties;
    ASSERT_EQ(matrix.get()->loadMatrix(rowsOut, cells, labels, itemRefs, properties), 0) << raisedText();
    // The load finds all four rows whatever their links, while rows() follows one chain and so
    // gives two.
    EXPECT_EQ(rowsOut.length, 4);
    EXPECT_EQ(matrix.get()->rows().length, 2) << "rows() keeps its chain";
    ExceptionHandler::instance().clear();
    // Deactivating has to write the content to the matrix file first. That fails, so the removal
    // of the rows must not happen.
    EXPECT_EQ(deactivate(asDiagram(matrix)), -1);
    const std::vector<int> numbers = raisedNumbers();
    // The cause may stand anywhere among the messages, but the last one has to be that of the
    // deactivation itself.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 170008), numbers.end()) << raisedText();
    EXPECT_EQ(numbers.back(), 112136);
    // The 4 stands for the rows, all still in their table; the other kinds of content were never
    // stored.
    EXPECT_EQ(contentCounts(matrix.objectId()), "0 0 0 0 4 0 0 0 0");
}

TEST_F(MatrixVersionTest, ARefusedAttachGivesTheReadLockUp) {
    const Matrix matrix = newMatrix();
    // The version's file says graph: the restore finds no graph to attach.
    run("UPDATE file3 SET c_class = 2 WHERE c_id = '" + text(handleId(matrix.get()->file())) + "'");
    run("COMMIT WORK");
    // The file may already be loaded with its old class. Without this the version could go on
    // using the cached value, and the restore would not meet the mismatch.
    matrix.get()->file().get()->clearCache();
    // Storing the content may have taken locks as well, so the calls are forgotten to count only
    // those of the restore.
    locks.calls.clear();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(matrix.get()->restoreBackground(), -1);
    EXPECT_EQ(locks.callsOf("lock ").size(), 1u);
    EXPECT_EQ(locks.callsOf("unlock ").size(), 1u) << "the read lock is given up";
}

TEST_F(MatrixVersionTest, AnotherMatrixIsCopiedFromTheRepositoryAndFromItsStoredFile) {
    const Matrix source = newMatrix();
    ASSERT_EQ((storeContent<FSMatrix>(source, [&](FSMatrix& info) { buildRows(info); })), 0) << raisedText();
    const Matrix target = newMatrix();
    // The target gets a row of its own, so that the copy has something to replace and not only
    // something to add.
    ASSERT_EQ((storeContent<FSMatrix>(target, [](FSMatrix& info) { new FIRow(&info, String("Old"), nullptr); })), 0)
        << raisedText();
    // Reads the row types from the table itself, one per line and sorted, so the result depends
    // neither on loaded objects nor on the fetch order.
    const auto rowTypes = [&](const Matrix& m) {
        return select("SELECT c_type FROM row3 WHERE c_diagram = '" + text(m.objectId()) + "' ORDER BY c_type");
    };
    const FileVersion sourceVersion(static_cast<FileVersion_proxy*>(source.get()));
    locks.calls.clear();
    ASSERT_EQ(inTransaction([&] { return target.get()->copy(sourceVersion); }), 0) << raisedText();
    EXPECT_EQ(rowTypes(target), "A\nB\nC\n") << "the old row was deleted by the save";
    EXPECT_EQ(locks.callsOf("unlock ").size(), locks.callsOf("lock ").size()) << "every lock given up";
    // The four cells are x, y and z of row B and w of row C.
    EXPECT_EQ(select("SELECT COUNT(*) FROM cell3 WHERE c_diagram = '" + text(target.objectId()) + "'"), "4\n");

    // From the stored file of a deactivated source.
    ASSERT_EQ(deactivate(asDiagram(source)), 0) << raisedText();
    const Matrix fresh = newMatrix();
    ASSERT_EQ(inTransaction([&] { return fresh.get()->copy(sourceVersion); }), 0) << raisedText();
    EXPECT_EQ(rowTypes(fresh), "A\nB\nC\n");
    EXPECT_EQ(contentCounts(source.objectId()), "0 0 0 0 0 0 0 0 0") << "the source stays deactivated";

    // The source is no matrix.
    const Graph graph = newGraph();
    ExceptionHandler::instance().clear();
    // The graph is passed as a plain file version, so the wrong kind shows only at run time. The
    // target refuses it with the cause first and its own message last.
    EXPECT_EQ(target.get()->copy(FileVersion(static_cast<FileVersion_proxy*>(graph.get()))), -1);
    const std::vector<int> numbers = raisedNumbers();
    // The size is asserted because the next line indexes the last element but one.
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_EQ(numbers[numbers.size() - 2], 112197);
    EXPECT_EQ(numbers.back(), 112132);
}

TEST_F(MatrixVersionTest, AVersionWhoseFileIsNoMatrixHasNoRowsAndRefusesItsCalls) {
    const Matrix matrix = newMatrix();
    ASSERT_EQ((storeContent<FSMatrix>(matrix, [&](FSMatrix& info) { buildRows(info); })), 0) << raisedText();
    run("UPDATE file3 SET c_class = 2 WHERE c_id = '" + text(handleId(matrix.get()->file())) + "'");
    run("COMMIT WORK");
    matrix.get()->file().get()->clearCache();
    ExceptionHandler::instance().clear();
    // The plain accessors answer with empty sequences and raise nothing, whereas the load and the
    // save below fail with the cause 112197 followed by a number of their own.
    EXPECT_EQ(matrix.get()->rows().length, 0);
    EXPECT_EQ(matrix.get()->allCells().length, 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
    ORB_Sequence<Row> rowsOut;
    ORB_Sequence<Cell> cells;
    ORB_Sequence<CompLabel> labels;
    ORB_Sequence<CompItemRef> itemRefs;
    ORB_Sequence<PropertyValue> properties;
    EXPECT_EQ(matrix.get()->loadMatrix(rowsOut, cells, labels, itemRefs, properties), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112197, 112149})) << raisedText();
    ExceptionHandler::instance().clear();
    ORB_Sequence<ItemDelta> deltas;
    // All sequences are empty, so the refusal depends on the class of the file and not on the data
    // handed over.
    EXPECT_EQ(matrix.get()->saveMatrix(ORB_Sequence<FIRow>(), ORB_Sequence<FICell>(), ORB_Sequence<FILabel>(),
                                       ORB_Sequence<FICompItemRef>(), ORB_Sequence<FIProperty>(), deltas),
              -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112197, 112162})) << raisedText();
}

TEST_F(MatrixVersionTest, RowsWithoutHeadComeInFetchOrderAndAContentRemovalRunsEveryStatement) {
    const Matrix matrix = newMatrix();
    ASSERT_EQ((storeContent<FSMatrix>(matrix, [&](FSMatrix& info) { buildRows(info); })), 0) << raisedText();
    // Every row has a previous row: the chain has no head.
    run("UPDATE row3 SET c_previous = c_id");
    run("COMMIT WORK");
    const ORB_Sequence<Row> held = matrix.get()->rows();
    // The rows are held so that their objects can be reached, and their caches are dropped so that
    // the next rows() reads the changed column.
    for (int32_t i = 0; i < held.length; ++i) held[i].get()->clearCache();
    const ORB_Sequence<Row> all = matrix.get()->rows();
    std::string types;
    for (int32_t i = 0; i < all.length; ++i) types += std::string(all[i]->type().chars());
    // The database does not promise a fetch order, so the types are sorted and only their
    // completeness is checked.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, "ABC") << "every row, in fetch order";
    // Without its table the removal of the rows must fail. The other four tables had content,
    // among it four cells and seven labels, and must be emptied all the same, so the removal may
    // not stop at the first error.
    run("DROP TABLE row3");
    run("COMMIT WORK");
    EXPECT_EQ(matrix.get()->removeContents(), -1);
    const std::string ofMatrix = " WHERE c_diagram = '" + text(matrix.objectId()) + "'";
    for (const char* table : {"cell3", "label3", "compitr3", "propval3"}) {
        EXPECT_EQ(select(std::string("SELECT COUNT(*) FROM ") + table + ofMatrix), "0\n") << table;
    }
}

}  // namespace
}  // namespace matrix_version_test
}  // namespace diagramversiontest
