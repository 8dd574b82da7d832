// Matrix rows and cells: their rows and the restore of both tables from dumps, the accessors,
// rows and cells built from their file-info records and updated from them, the refusal of a
// cell without row, and a row's cells along their chain.
#include "DiagramFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/Row_proxy.h"
#include "repository/fileinfo/FIMatrix.h"
#include "support/DumpWriter.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

#include <algorithm>
#include <cstring>

namespace diagramtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace row_proxy_test {
namespace {

using corporatetest::layout;

// Only the initializer matters: it registers the environment during static initialization, before
// gtest starts the tests.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

TEST(MatrixRows, TheColumnsInOrder) {
    // Each text is a column name and its type number. The vectors are compared element by element,
    // so moving a column fails the test just as changing its type does.
    EXPECT_EQ(layout(&Row_proxy::describeColumns), (std::vector<std::string>{"c_id 1", "c_diagram 1", "c_type 5",
                                                                            "c_previous 1", "c_next 1",
                                                                            "c_height 13"}));
    EXPECT_EQ(layout(&Cell_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_diagram 1", "c_type 5", "c_row 1", "c_previous 1", "c_next 1",
                                        "c_width 13"}));
    // These three columns of the base lead both lists above; the columns of a row or a cell follow
    // them.
    EXPECT_EQ(layout(&MatrixComponent_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_diagram 1", "c_type 5"}));
    // The base names carry no number. The tables used in the tests below are row7 and cell7.
    EXPECT_STREQ(Row_proxy::tableBaseName(), "row");
    EXPECT_STREQ(Cell_proxy::tableBaseName(), "cell");
}

// The bits of a float, to compare values bit for bit.
uint32_t bits(float value) {
    uint32_t word = 0;
    // Copying the bytes is the defined way to read a float's representation, where a cast of the
    // pointer would break the aliasing rules. Equal words mean that the value came through without
    // any rounding, and they also tell 0.0 from -0.0.
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// A cell of the graph that has no row, never stored before.
class RowlessCell : public Cell_proxy {
public:
    // ORB_proxy is a virtual base, so the most derived class has to initialize it itself. Only the
    // diagram is set, and the row stays nil, which is the state that create() must refuse.
    explicit RowlessCell(const Diagram& diagram) : ORB_proxy(newId("Cell"), kPresent) { setDiagram(diagram); }
};

// The helpers store rows and cells by statement, past create() and updateFrom() and their checks.
// That lets the tests build broken chains, cycles and cells without row, which they then read
// through the proxies.
class MatrixRowTest : public DiagramTest {
protected:
    // A row of the graph stored by statement; nil neighbours for null handles.
    OBID insertRow(const OBID& previous, const OBID& next, double height) {
        // The identifier is made here and returned, which suits rows, since the tests link none of
        // them to each other. insertCell takes its identifier from the caller instead, because a
        // cell may have to name a neighbour that is not stored yet.
        const OBID id = newId("Row");
        run(testsupport::DescribedRow(&Row_proxy::describeColumns)
                .set("c_id", id)
                .set("c_diagram", graph.objectId())
                .set("c_type", "line")
                .set("c_previous", previous)
                .set("c_next", next)
                .set("c_height", height)
                .insert("row7"));
        return id;
    }
    // A cell of a row stored by statement with the given identifier.
    void insertCell(const OBID& id, const OBID& row, const OBID& previous, const OBID& next) {
        // Type and width are the same for every cell stored this way; the 1.5 is the value the
        // test of the width expects after loading.
        run(testsupport::DescribedRow(&Cell_proxy::describeColumns)
                .set("c_id", id)
                .set("c_diagram", graph.objectId())
                .set("c_type", "box")
                .set("c_row", row)
                .set("c_previous", previous)
                .set("c_next", next)
                .set("c_width", 1.5)
                .insert("cell7"));
    }
    // The cells' identifiers of a sequence, in its order.
    static std::vector<OBID> ids(const ORB_Sequence<Cell>& cells) {
        std::vector<OBID> found;
        for (int32_t i = 0; i < cells.length; ++i) found.push_back(cells[i].objectId());
        return found;
    }
    // The dump holds the identifiers of the other run; the restore gives them this run's.
    static OBID otherRun(const OBID& id) {
        // Nil has to stay nil. With another implemId it would no longer be nil, and the end of a
        // chain would seem to have a neighbour.
        if (id.isNil()) return id;
        OBID dumped = id;
        // Only this part differs between the runs. The tests look the restored objects up by their
        // original identifiers, so a restore that kept the dumped value would not be found.
        dumped.implemId = 0x00050001u;
        return dumped;
    }
    // Restores the table of the dump file: its output line, after checking the result.
    template <class Proxy>
    std::string restore(const dumpwriter::DumpFile& dump, const char* table) {
        // The dump file takes the name of the table with ".tbl" in the directory that is handed to
        // the restorer below.
        EXPECT_TRUE(dump.writeTo(dir.file(std::string(table) + ".tbl")));
        // Ends the transaction of the preceding statements, so that the restore begins with one of
        // its own.
        run("COMMIT WORK");
        // Every capture needs its matching GetCapturedStdout, so there must be no return between
        // the two.
        testing::internal::CaptureStdout();
        int restored = -1;
        {
            // The transaction object lives only in this block, so it is finished before the output
            // is fetched and before the caller reads the restored rows.
            DbTransaction pass(theDatabase());
            EXPECT_EQ(pass.status(), 0) << raisedText();
            TableDump<Proxy> restorer(kProjectTableId);
            restored = restorer.restore(String(dir.path().c_str()));
        }
        const std::string output = testing::internal::GetCapturedStdout();
        // This is an EXPECT because gtest's ASSERT macros need a function returning void, and this
        // one returns the output.
        EXPECT_EQ(restored, 0) << raisedText();
        return output;
    }
};

TEST_F(MatrixRowTest, DumpedRowsRestoreWithTheirSixValues) {
    const OBID first = newId("Row");
    const OBID second = newId("Row");
    // The literal has more digits than a float can hold. The comparison by bits therefore checks
    // the rounded float itself and not a decimal text of it.
    const float height = 12.3456789f;
    // All identifiers of the record pass through otherRun, the links included, so the restore has
    // to convert each of those columns and not only c_id.
    const auto record = [&](const OBID& id, const OBID& previous, const OBID& next, float value) {
        return testsupport::DescribedRow(&Row_proxy::describeColumns)
            .set("c_id", otherRun(id))
            .set("c_diagram", otherRun(graph.objectId()))
            .set("c_type", "heading")
            .set("c_previous", otherRun(previous))
            .set("c_next", otherRun(next))
            .set("c_height", value)
            .dumpRecord();
    };
    dumpwriter::DumpFile dump;
    // The first record names the second as its next before that one is in the table, so the
    // restore may not depend on the neighbour being there.
    dump.record(record(first, OBID::nil(), second, height));
    dump.record(record(second, first, OBID::nil(), -0.1f));
    EXPECT_EQ(restore<Row_proxy>(dump, "row7"), "Restoring table row7 ...\n");

    const Row a(first);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(bits(a.get()->height()), bits(height)) << raisedText();
    EXPECT_EQ(a.get()->diagram(), graph);
    EXPECT_EQ(a.get()->type(), String("heading"));
    // The nil link of the dump comes back as a null handle, so the ends of the chain survive the
    // restore.
    EXPECT_TRUE(a.get()->previous().isNull());
    EXPECT_EQ(a.get()->next(), Row(second));
    const Row b(second);
    EXPECT_EQ(bits(b.get()->height()), bits(-0.1f));
    EXPECT_EQ(b.get()->previous(), a);
    EXPECT_TRUE(b.get()->next().isNull());
    EXPECT_EQ(a.get()->tableName(), String("row7"));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(MatrixRowTest, DumpedCellsRestoreWithTheirSevenValues) {
    // The cells need a row that exists in this run, since loading a stored cell without row ends
    // the process.
    const OBID row = insertRow(OBID::nil(), OBID::nil(), 20);
    const OBID first = newId("Cell");
    const OBID second = newId("Cell");
    const float width = 0.1f;
    const auto record = [&](const OBID& id, const OBID& previous, const OBID& next, float value) {
        return testsupport::DescribedRow(&Cell_proxy::describeColumns)
            .set("c_id", otherRun(id))
            .set("c_diagram", otherRun(graph.objectId()))
            .set("c_type", "box")
            .set("c_row", otherRun(row))
            .set("c_previous", otherRun(previous))
            .set("c_next", otherRun(next))
            .set("c_width", value)
            .dumpRecord();
    };
    dumpwriter::DumpFile dump;
    dump.record(record(first, OBID::nil(), second, width));
    dump.record(record(second, first, OBID::nil(), 100.0f));
    EXPECT_EQ(restore<Cell_proxy>(dump, "cell7"), "Restoring table cell7 ...\n");

    const Cell x(first);
    ASSERT_FALSE(x.isNull());
    // Reading the row comes first because it loads the cell. The width alone does not, and would
    // still be 0.
    EXPECT_EQ(x.get()->row(), Row(row)) << raisedText();
    EXPECT_EQ(bits(x.get()->width()), bits(width));
    EXPECT_EQ(x.get()->diagram(), graph);
    EXPECT_EQ(x.get()->type(), String("box"));
    EXPECT_TRUE(x.get()->previous().isNull());
    EXPECT_EQ(x.get()->next(), Cell(second));
    const Cell y(second);
    EXPECT_EQ(y.get()->previous(), x);
    EXPECT_TRUE(y.get()->next().isNull());
    EXPECT_EQ(bits(y.get()->width()), bits(100.0f));
    EXPECT_EQ(x.get()->tableName(), String("cell7"));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(MatrixRowTest, RowsAndCellsNameThemselvesByTheirDiagram) {
    const Row row(insertRow(OBID::nil(), OBID::nil(), 2));
    const OBID cellId = newId("Cell");
    insertCell(cellId, row.objectId(), OBID::nil(), OBID::nil());
    // The name consists of the kind and the diagram's name, so it does not tell two rows of one
    // graph apart.
    EXPECT_EQ(row.get()->fullName(), String("Row in Graph G"));
    EXPECT_EQ(Cell(cellId).get()->fullName(), String("Cell in Graph G"));
    // The tables' owner is the project, so rows and cells of one graph lie in tables with the same
    // number.
    EXPECT_EQ(row.get()->tableOwner()->tableId(), kProjectTableId);
    EXPECT_EQ(Cell(cellId).get()->tableOwner()->tableId(), kProjectTableId);
}

TEST_F(MatrixRowTest, AGoneRowAnswersEmptyValuesAndACellsWidthIsNotLoaded) {
    // Nothing is stored under this identifier. The accessors answer 0 and null handles and do not
    // fail.
    const Row gone(newId("Row"));
    EXPECT_EQ(gone.get()->height(), 0.0f);
    EXPECT_TRUE(gone.get()->previous().isNull());
    EXPECT_TRUE(gone.get()->next().isNull());
    const Row row(insertRow(OBID::nil(), OBID::nil(), 2));
    const OBID cellId = newId("Cell");
    insertCell(cellId, row.objectId(), OBID::nil(), OBID::nil());
    const Cell cell(cellId);
    // The order of these three lines matters: the width is 0 while nothing is loaded, row() loads
    // the cell, and only then does the width give the stored 1.5.
    EXPECT_EQ(cell.get()->width(), 0.0f);
    EXPECT_EQ(cell.get()->row(), row);
    EXPECT_EQ(cell.get()->width(), 1.5f);
    cell.get()->clearCache();
    // Dropping the cache takes the width back to 0 and not to a fresh read, so a caller has to
    // load the cell in some other way first.
    EXPECT_EQ(cell.get()->width(), 0.0f);
}

// ---- built from file-info records ----

TEST_F(MatrixRowTest, ARowFromItsRecordHasItsNeighboursOnlyAfterItsUpdate) {
    FIRow first;
    first.id = newId("Row");
    first.type = String("heading");
    first.height = 2.5f;
    FIRow second;
    second.id = newId("Row");
    // The second row exists only as a record and is never stored. Its identifier is all the link
    // needs.
    first.nextId = second.id;
    second.previousId = first.id;
    // The pointer is kept beside the handle to call the object directly and is used only while the
    // handle exists.
    auto* made = new Row_proxy(graph, first);
    const Row row(made);
    EXPECT_EQ(row.objectId(), first.id);
    EXPECT_EQ(made->diagram(), graph);
    EXPECT_EQ(made->type(), String("heading"));
    EXPECT_EQ(made->height(), 2.5f);
    // The constructor leaves the neighbours of the record aside, so create() writes both links as
    // nil, shown as 0 in the text below.
    EXPECT_TRUE(made->next().isNull());
    ASSERT_EQ(made->create(), 0) << raisedText();
    const std::string columns = "SELECT c_id, c_type, c_previous, c_next, c_height FROM row7";
    EXPECT_EQ(query(columns), rowText(first.id) + "|heading|0|0|2.5\n");
    first.height = 4;
    first.type = String("line");
    // The update writes the links along with type and height: c_next changes from 0 to the second
    // row's identifier, though first.nextId was set from the start.
    ASSERT_EQ(made->updateFrom(first), 0) << raisedText();
    EXPECT_EQ(query(columns), rowText(first.id) + "|line|0|" + rowText(second.id) + "|4.0\n");
    EXPECT_EQ(made->next(), Row(second.id));
    EXPECT_EQ(made->diagram(), graph);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(MatrixRowTest, ACellFromItsRecordHasItsRowAtOnceAndMayMoveToAnotherRow) {
    const OBID row = insertRow(OBID::nil(), OBID::nil(), 2);
    const OBID other = insertRow(OBID::nil(), OBID::nil(), 2);
    FICell record;
    record.id = newId("Cell");
    record.rowId = row;
    record.type = String("box");
    record.width = 0.5f;
    record.nextId = newId("Cell");
    auto* made = new Cell_proxy(graph, record);
    const Cell cell(made);
    // The row is taken over by the constructor, unlike the neighbours, because create() refuses a
    // cell without one.
    EXPECT_EQ(made->row(), Row(row));
    EXPECT_EQ(made->width(), 0.5f);
    EXPECT_TRUE(made->next().isNull());
    ASSERT_EQ(made->create(), 0) << raisedText();
    const std::string columns = "SELECT c_row, c_previous, c_next, c_width FROM cell7";
    EXPECT_EQ(query(columns), rowText(row) + "|0|0|0.5\n");
    record.rowId = other;
    record.width = 3;
    // The former next cell becomes the previous one, so the update has to write one link and clear
    // the other while it also changes the row.
    record.previousId = record.nextId;
    record.nextId = OBID::nil();
    ASSERT_EQ(made->updateFrom(record), 0) << raisedText();
    EXPECT_EQ(query(columns), rowText(other) + "|" + rowText(record.previousId) + "|0|3.0\n");
    // The cell now has a previous one and is no head. It is still listed, because a row without
    // any head gives its cells as fetched.
    EXPECT_EQ(ids(Row(other).get()->cells()), std::vector<OBID>{record.id});
    EXPECT_EQ(ids(Row(row).get()->cells()), std::vector<OBID>{});
}

TEST_F(MatrixRowTest, AnUpdateOfARowNeverInsertedFails) {
    FIRow record;
    record.id = newId("Row");
    const Row row(new Row_proxy(graph, record));
    // The row was built but never created, so there is nothing in the table for the update to
    // change, and that counts as an error.
    EXPECT_EQ(row.get()->updateFrom(record), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112124);
    FICell cellRecord;
    cellRecord.id = newId("Cell");
    const Cell cell(new Cell_proxy(graph, cellRecord));
    // The cell's record names no row, so it fails by the check on c_row, with another number than
    // the row above, before it could fail for not being stored.
    EXPECT_EQ(cell.get()->updateFrom(cellRecord), -1);
    EXPECT_EQ(raised().back().number, 112402) << "refused before the update: no row";
    EXPECT_EQ(query("SELECT COUNT(*) FROM row7"), "0\n");
}

TEST_F(MatrixRowTest, ACellWithoutRowIsNotStored) {
    const Cell cell(new RowlessCell(graph));
    EXPECT_EQ(cell.get()->create(), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112402})) << raisedText();
    // The message has to name the column, so that the missing value can be told from the text.
    EXPECT_NE(raised().back().text.find("c_row"), std::string::npos) << raisedText();
    EXPECT_EQ(query("SELECT COUNT(*) FROM cell7"), "0\n");
}

TEST_F(MatrixRowTest, AStoredCellWithoutRowEndsTheProcess) {
    const OBID cellId = newId("Cell");
    // create() would refuse this cell, so it is stored by statement to see what loading it does.
    insertCell(cellId, OBID::nil(), OBID::nil(), OBID::nil());
    // EXPECT_DEATH runs the call in a child process and looks for the number in its error output,
    // so the test program itself goes on.
    EXPECT_DEATH(Cell(cellId).get()->type(), "110028");
}

// ---- cells of a row ----

TEST_F(MatrixRowTest, CellsComeAlongTheirChainAndOnlyTheRowsOwn) {
    const OBID row = insertRow(OBID::nil(), OBID::nil(), 2);
    const OBID other = insertRow(OBID::nil(), OBID::nil(), 2);
    const OBID x = newId("Cell");
    const OBID y = newId("Cell");
    const OBID z = newId("Cell");
    // The cells are inserted as z, x, y, so the expected x, y, z has to come from the links and
    // not from the order of insertion.
    insertCell(z, row, y, OBID::nil());
    insertCell(x, row, OBID::nil(), y);
    insertCell(y, row, x, z);
    insertCell(newId("Cell"), other, OBID::nil(), OBID::nil());
    EXPECT_EQ(ids(Row(row).get()->cells()), (std::vector<OBID>{x, y, z})) << raisedText();
    const OBID empty = insertRow(OBID::nil(), OBID::nil(), 2);
    EXPECT_EQ(ids(Row(empty).get()->cells()), std::vector<OBID>{});
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(MatrixRowTest, TheLaterFetchedHeadWinsAndCellsOnlyReachableFromTheOtherAreMissing) {
    const OBID row = insertRow(OBID::nil(), OBID::nil(), 2);
    const OBID a = newId("Cell");
    const OBID a2 = newId("Cell");
    const OBID b = newId("Cell");
    // Both a and b have a nil predecessor, so the row has two heads, with a2 reachable only from
    // a.
    insertCell(a, row, OBID::nil(), a2);
    insertCell(a2, row, a, OBID::nil());
    insertCell(b, row, OBID::nil(), OBID::nil());
    const std::vector<OBID> found = ids(Row(row).get()->cells());
    // The database's fetch order decides which head comes later: ask it.
    const std::string order = query("SELECT c_id FROM cell7 WHERE c_row = '" + rowText(row) + "'");
    // The identifier found further back in the text was fetched later. If that is b, the result is
    // b alone and a and a2 are missing; otherwise it is a and a2, and b is missing.
    const bool bLater = order.find(rowText(b)) > order.find(rowText(a));
    const std::vector<OBID> expected = bLater ? std::vector<OBID>{b} : std::vector<OBID>{a, a2};
    EXPECT_EQ(found, expected) << order;
}

TEST_F(MatrixRowTest, CellsWithoutHeadComeInFetchOrderAndACycleEnds) {
    const OBID row = insertRow(OBID::nil(), OBID::nil(), 2);
    const OBID a = newId("Cell");
    const OBID b = newId("Cell");
    // Each cell names the other as previous and as next, so there is no head to start from.
    insertCell(a, row, b, b);
    insertCell(b, row, a, a);
    const std::vector<OBID> found = ids(Row(row).get()->cells());
    // Size and membership are checked without the order, which is up to the database.
    EXPECT_EQ(found.size(), 2u);
    EXPECT_TRUE(std::find(found.begin(), found.end(), a) != found.end());
    EXPECT_TRUE(std::find(found.begin(), found.end(), b) != found.end());

    const OBID cycled = insertRow(OBID::nil(), OBID::nil(), 2);
    const OBID h = newId("Cell");
    const OBID i = newId("Cell");
    const OBID j = newId("Cell");
    insertCell(h, cycled, OBID::nil(), i);
    insertCell(i, cycled, h, j);
    // The last link goes back to i. The walk takes h, i and j and stops on meeting i again, so
    // each cell appears once and the loop ends.
    insertCell(j, cycled, i, i);
    EXPECT_EQ(ids(Row(cycled).get()->cells()), (std::vector<OBID>{h, i, j}));
}

TEST_F(MatrixRowTest, ANextLinkIsFollowedWhateverRowItNames) {
    const OBID row = insertRow(OBID::nil(), OBID::nil(), 2);
    const OBID other = insertRow(OBID::nil(), OBID::nil(), 2);
    const OBID a = newId("Cell");
    const OBID b = newId("Cell");
    insertCell(a, row, OBID::nil(), b);
    // Cell b belongs to the other row but is the next of a. The walk follows the link without
    // comparing rows, so cells() can give a cell whose row() is a different one.
    insertCell(b, other, a, OBID::nil());
    EXPECT_EQ(ids(Row(row).get()->cells()), (std::vector<OBID>{a, b}));
}

TEST_F(MatrixRowTest, AFailedCellQueryRaisesAndRollsBack) {
    const OBID row = insertRow(OBID::nil(), OBID::nil(), 2);
    // The row is committed first, so that the rollback expected below cannot take it away.
    run("COMMIT WORK");
    run("DROP TABLE cell7");
    const std::size_t mark = trace().size();
    // An empty sequence is also what a row without cells gives, so only the message raised tells
    // the failure from it.
    EXPECT_EQ(Row(row).get()->cells().length, 0);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 112159);
    EXPECT_NE(raised().back().text.find("row"), std::string::npos) << raisedText();
    // The mark was set after the table was dropped, so this ROLLBACK comes from cells() and not
    // from the preparation.
    EXPECT_NE(traceSince(mark).find("ROLLBACK"), std::string::npos) << traceSince(mark);
}

}  // namespace
}  // namespace row_proxy_test
}  // namespace diagramtest
