// Test support for the matrix file infos and files: a matrix double (over the generated neutral
// matrix) of the diagram fixture's project 7, whose "loadMatrix" answers its own parts of the
// tables "row7", "cell7", "label7", "compitr7" and "propval7" (or the answer the test sets),
// whose "saveMatrix" records the sequences it is sent and answers a result and item deltas the
// test sets, and whose edit and quit count; helpers that store rows, cells, labels, references
// and property values of a matrix as the change appliers do (built from their records, inserted,
// then updated with their links); and the text of a matrix's chains.
#pragma once

#include "tests/repository/diagram/DiagramFixture.h"

#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/PartQuery.h"
#include "repository/diagram/Row_proxy.h"
#include "repository/fileinfo/FSMatrix.h"
#include "repository/diagram/Matrix_proxy.h"

#include <string>
#include <vector>

namespace matrixtest {

using namespace diagramtest;

// What one "saveMatrix" was sent.
struct SentChanges {
    ORB_Sequence<FIRow> rows;
    ORB_Sequence<FICell> cells;
    ORB_Sequence<FILabel> labels;
    ORB_Sequence<FICompItemRef> itemRefs;
    ORB_Sequence<FIProperty> properties;
};

// A matrix of a project, never stored itself.
class MatrixD : public NeutralVersion<NeutralKeeperOf<Matrix_proxy>> {
public:
    MatrixD(const Project& project, const char* name) : ORB_proxy(newId("Matrix"), kPresent), project_(project), name_(name) {}
    String tableName() override { return String("filev7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
    String fullName() override { return name_; }
    Project project() override { return project_; }
    int edit() override {
        ++edits;
        return editAnswer;
    }
    int quit() override {
        ++quits;
        return 0;
    }
    int loadMatrix(ORB_Sequence<Row>& rows, ORB_Sequence<Cell>& cells, ORB_Sequence<CompLabel>& labels,
                   ORB_Sequence<CompItemRef>& itemRefs, ORB_Sequence<PropertyValue>& properties) override {
        ++loads;
        if (loadAnswer != 0) return loadAnswer;
        rows = parts<Row>(&Row_proxy::describeColumns, &Row_proxy::fromRow, "row");
        cells = parts<Cell>(&Cell_proxy::describeColumns, &Cell_proxy::fromRow, "cell");
        labels = parts<CompLabel>(&CompLabel_proxy::describeColumns, &CompLabel_proxy::fromRow, "label");
        itemRefs = parts<CompItemRef>(&CompItemRef_proxy::describeColumns, &CompItemRef_proxy::fromRow, "compitr");
        properties = parts<PropertyValue>(&PropertyValue_proxy::describeColumns, &PropertyValue_proxy::fromRow, "propval");
        return 0;
    }
    int saveMatrix(const ORB_Sequence<FIRow>& rowChanges, const ORB_Sequence<FICell>& cellChanges,
                   const ORB_Sequence<FILabel>& labelChanges, const ORB_Sequence<FICompItemRef>& itemRefChanges,
                   const ORB_Sequence<FIProperty>& propertyChanges, ORB_Sequence<ItemDelta>& itemChanges) override {
        sent.push_back({rowChanges, cellChanges, labelChanges, itemRefChanges, propertyChanges});
        itemChanges.append(deltas);
        return saveAnswer;
    }

    int edits = 0;
    int editAnswer = 0;
    int quits = 0;
    int loads = 0;
    int loadAnswer = 0;
    int saveAnswer = 0;
    ORB_Sequence<ItemDelta> deltas;
    std::vector<SentChanges> sent;

private:
    // The parts of the table base of table id 7 whose "c_diagram" is this matrix.
    template <class Handle>
    ORB_Sequence<Handle> parts(void (*describe)(DatabaseObject&), Handle (*fromRow)(const DatabaseObject&),
                               const char* base) {
        return selectParts<Handle>(describe, fromRow, base, kProjectTableId, "c_diagram = ", id(),
                                   {112159, "matrixtest", 0, objectHandle(this)});
    }

    Project project_;
    String name_;
};

// "type" of each row along the chain from firstRow, each followed by its cells' types along
// its chain in parentheses: "A(x y) B()". A chain that comes back on itself ends with "...".
inline std::string chainText(const FIMatrix& matrix) {
    std::string text;
    int budget = 1000;
    for (const FIRow* row = matrix.firstRow(); row != nullptr; row = row->next) {
        if (--budget < 0) return text + "...";
        text += (text.empty() ? "" : " ") + std::string(row->type.chars()) + "(";
        std::string cells;
        for (const FICell* cell = row->firstCell(); cell != nullptr; cell = cell->next) {
            if (--budget < 0) return text + cells + "...";
            cells += (cells.empty() ? "" : " ") + std::string(cell->type.chars());
        }
        text += cells + ")";
    }
    return text;
}

// Whether every pointer of the matrix's rows and cells goes with its identifier, and every
// cell of a row names that row.
inline bool linksKept(const FIMatrix& matrix) {
    const auto idOf = [](const FIObject* record) { return record != nullptr ? record->id : OBID::nil(); };
    for (int i = 0; i < matrix.rows().count(); ++i) {
        const FIRow* row = matrix.rows().at(i);
        if (row->previousId != idOf(row->previous) || row->nextId != idOf(row->next)) return false;
        for (int c = 0; c < row->cells.count(); ++c) {
            if (row->cells.at(c)->row != row) return false;
        }
    }
    for (int i = 0; i < matrix.cells().count(); ++i) {
        const FICell* cell = matrix.cells().at(i);
        if (cell->previousId != idOf(cell->previous) || cell->nextId != idOf(cell->next)) return false;
        if (cell->rowId != idOf(cell->row)) return false;
    }
    return true;
}

// The states of a list's records, in list order: "1 3 2".
template <class Record>
std::string stateList(const QZList<Record>& list) {
    std::string text;
    for (int i = 0; i < list.count(); ++i) text += (i > 0 ? " " : "") + std::to_string(list.at(i)->state);
    return text;
}

class MatrixTest : public DiagramTest {
protected:
    void SetUp() override {
        DiagramTest::SetUp();
        matrixD = new MatrixD(project, "Matrix M");
        matrix = Matrix(matrixD);
        otherMatrixD = new MatrixD(project, "Matrix N");
        otherMatrix = Matrix(otherMatrixD);
    }
    void TearDown() override {
        fi.clear();
        fs.clear();
        matrix = otherMatrix = Matrix();
        DiagramTest::TearDown();
    }

    static Diagram asDiagram(const Matrix& m) { return Diagram(static_cast<Diagram_proxy*>(m.get())); }

    // A row record of the type and height (identifier of table id 7, no neighbours).
    static FIRow rowRecord(const char* type, float height) {
        FIRow record;
        record.id = newId("Row");
        record.type = String(type);
        record.height = height;
        return record;
    }
    // A cell record of a row, of the type and width.
    static FICell cellRecord(const FIRow& row, const char* type, float width) {
        FICell record;
        record.id = newId("Cell");
        record.rowId = row.id;
        record.type = String(type);
        record.width = width;
        return record;
    }
    // Links the records of the list, in that order, as a chain.
    template <class Record>
    static void chain(std::vector<Record*> records) {
        for (std::size_t i = 0; i + 1 < records.size(); ++i) {
            records[i]->nextId = records[i + 1]->id;
            records[i + 1]->previousId = records[i]->id;
        }
    }
    // The rows and cells of m stored as the appliers store them: every part built from its
    // record and inserted (without links), then each updated from its record (the links made
    // to parts that exist by then).
    std::vector<Component> storeParts(const Matrix& m, const std::vector<const FIRow*>& rows,
                                      const std::vector<const FICell*>& cells) {
        std::vector<Component> parts;
        for (const FIRow* record : rows) parts.push_back(asComponent(Row(new Row_proxy(asDiagram(m), *record))));
        for (const FICell* record : cells) parts.push_back(asComponent(Cell(new Cell_proxy(asDiagram(m), *record))));
        for (const Component& part : parts) EXPECT_EQ(part.get()->create(), 0) << raisedText();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(dynamic_cast<Row_proxy*>(parts[i].get())->updateFrom(*rows[i]), 0) << raisedText();
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(dynamic_cast<Cell_proxy*>(parts[rows.size() + i].get())->updateFrom(*cells[i]), 0)
                << raisedText();
        }
        return parts;
    }
    // A stored label of a part of m.
    CompLabel storeLabel(const Matrix& m, const Component& component, const char* type, const char* value) {
        const CompLabel label(new CompLabel_proxy(asDiagram(m), labelRecord(component, type, value)));
        EXPECT_EQ(label.get()->create(), 0) << raisedText();
        return label;
    }
    // A stored reference of m over a span of a label, naming item.
    CompItemRef storeRef(const Matrix& m, const CompLabel& label, int begin, int length, const Item& item) {
        const CompItemRef ref(new CompItemRef_proxy(asDiagram(m), refRecord(label, begin, length), item));
        EXPECT_EQ(ref.get()->create(), 0) << raisedText();
        return ref;
    }
    // A stored property value of a part.
    PropertyValue storeProperty(const Component& part, const char* name, const char* value) {
        const PropertyObject object(static_cast<PropertyObject_proxy*>(part.get()));
        const PropertyValue stored(new PropertyValue_proxy(object, String(name), String(value)));
        EXPECT_EQ(stored.get()->create(), 0) << raisedText();
        return stored;
    }
    template <class Handle>
    static Component asComponent(const Handle& part) {
        return Component(static_cast<Component_proxy*>(part.get()));
    }

    // In m, rows A (12.5) -> B (20), and in B cells x (0.125) -> y (100); A carries a label
    // "Widget" with a reference to all of it, x a property "colour" = "red".
    void storeExample(const Matrix& m) {
        a = rowRecord("A", 12.5f);
        b = rowRecord("B", 20.0f);
        chain<FIRow>({&a, &b});
        x = cellRecord(b, "x", 0.125f);
        y = cellRecord(b, "y", 100.0f);
        chain<FICell>({&x, &y});
        const std::vector<Component> parts = storeParts(m, {&a, &b}, {&x, &y});
        const CompLabel label = storeLabel(m, parts[0], "name", "Widget");
        storeRef(m, label, 0, -1, storedItem("Widget"));
        storeProperty(parts[2], "colour", "red");
    }

    // The matrix file infos of the tests, plain and stored (cleared before the fixture's
    // objects go).
    FIMatrix fi;
    FSMatrix fs;
    MatrixD* matrixD = nullptr;
    Matrix matrix;
    MatrixD* otherMatrixD = nullptr;
    Matrix otherMatrix;
    FIRow a;
    FIRow b;
    FICell x;
    FICell y;
};

}  // namespace matrixtest
