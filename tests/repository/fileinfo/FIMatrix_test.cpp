// Tests of the matrix file info and its rows and cells: the chain heads, new records in their
// places, the moves and their conditions, the setters, destroying rows and cells, clear, the
// wire forms, the change lists after forgetting and saving; then over the repository (rows,
// cells, labels, references and property values of "proj_create" tables behind a matrix
// double): loading, importing another matrix and saving the copies, a failed save, the
// failures of the operations, the look-ups and the rebinding by a file change.
#include "MatrixFixture.h"

#include "repository/fileinfo/PIPropInfo.h"
#include "tests/support/AnsweringSet.h"
#include "tests/support/SourceSelection.h"
#include "tests/orb/XdrTestBuffer.h"

#include <functional>
#include <string>

namespace matrixtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace fimatrix_test {
namespace {

// The initialiser is there for its side effect: it registers the message environment for this file
// during static initialisation, and no test reads the constant.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Each test starts with an empty matrix already attached for editing. Tests that need stored
// content call load or edit, which first ends this attached edit; that is why a count of one quit
// can show up after the first load.
class FIMatrixTest : public MatrixTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the attachment below uses the matrix it
        // prepares.
        MatrixTest::SetUp();
        // Bound for editing without content: new records get identifiers of the matrix.
        ASSERT_EQ(fi.attachForEdit(matrix), 0) << raisedText();
    }
    // The new row enters the lists of fi, which destroys it with the rest in clear, so tests may
    // drop the returned pointer. Without a row to follow, it becomes the head of the chain.
    FIRow* newRow(const char* type, FIRow* after = nullptr) { return new FIRow(&fi, String(type), after); }
    // A null row gives a loose cell, which is listed in the matrix but belongs to no chain.
    FICell* newCell(FIRow* row, const char* type, FICell* after = nullptr) {
        return new FICell(&fi, String(type), row, after);
    }
    // Every record unchanged and the change lists empty, as after a load.
    void settle() { fi.changesSaved(); }
    // The types of the records of a list, in list order.
    template <class Record>
    static std::string types(const QZList<Record>& list) {
        // The text follows the list, which is in order of creation, while chainText follows the
        // links. Comparing the two shows that a move changes links and not list positions.
        std::string text;
        for (int i = 0; i < list.count(); ++i) text += (i > 0 ? " " : "") + std::string(list.at(i)->type.chars());
        return text;
    }
};

// ---- chains ----

TEST_F(FIMatrixTest, TheChainHeadsAndTailsFollowTheScan) {
    // Without rows there is neither head nor tail, so callers must expect null from both.
    EXPECT_EQ(fi.firstRow(), nullptr);
    EXPECT_EQ(fi.lastRow(), nullptr);
    FIRow* one = newRow("one");
    EXPECT_EQ(fi.firstRow(), one);
    EXPECT_EQ(fi.lastRow(), one);
    delete one;
    // Listed A, B, C with A -> B and C alone.
    FIRow* a = newRow("A");
    FIRow* b = newRow("B", a);
    // Given no row to follow, C goes in front of A. Taking it out again leaves two rows without a
    // previous one (A, C) and two without a next one (B, C); the row listed earlier wins at both
    // ends, hence A and B.
    FIRow* c = newRow("C");
    c->unlink();
    EXPECT_EQ(fi.firstRow(), a);
    EXPECT_EQ(fi.lastRow(), b);
    delete a;
    delete b;
    // Two lone rows C, D listed in that order: the earlier one.
    FIRow* d = newRow("D");
    // D was created in front of C, so both have to be unlinked to stand alone.
    c->unlink();
    d->unlink();
    EXPECT_EQ(fi.firstRow(), c);
    // With C gone, D is the only row left and must be head and tail at once.
    delete c;
    EXPECT_EQ(fi.firstRow(), d);
    EXPECT_EQ(fi.lastRow(), d);
}

TEST_F(FIMatrixTest, ANewRowGoesInFrontOrAfterItsRow) {
    FIRow* a = newRow("A");
    newRow("B", a);
    newRow("front");
    EXPECT_EQ(chainText(fi), "front() A() B()");
    // The last row is looked up before the new one exists, so "end" follows B.
    newRow("end", fi.lastRow());
    FIRow* middle = newRow("middle", a);
    EXPECT_EQ(chainText(fi), "front() A() middle() B() end()");
    EXPECT_TRUE(linksKept(fi));
    EXPECT_EQ(types(fi.rows()), "A B front end middle");
    // Linking later rows next to a created one changes its links but not its state: it stays
    // created and is not listed a second time.
    EXPECT_EQ(stateList(fi.rowChanges()), "1 1 1 1 1");
    EXPECT_EQ(middle->id.className, String("Row"));
    EXPECT_EQ(middle->id.extra, static_cast<uint32_t>(kProjectTableId));
    FIMatrix other;
    ASSERT_EQ(other.attachForEdit(otherMatrix), 0);
    // After a row of another matrix: in front.
    new FIRow(&other, String("first"), nullptr);
    // Row A belongs to fi and cannot be an anchor here, so the call acts as if no row had been
    // given: "foreign" lands before "first", and the chain of fi stays as it was.
    new FIRow(&other, String("foreign"), a);
    EXPECT_EQ(chainText(other), "foreign() first()");
    EXPECT_EQ(chainText(fi), "front() A() middle() B() end()");
}

TEST_F(FIMatrixTest, ANewCellGoesInFrontOfItsRowOrAfterItsCell) {
    FIRow* row = newRow("R");
    FIRow* other = newRow("S", row);
    FICell* x = newCell(row, "x");
    newCell(row, "y", x);
    newCell(row, "front");
    FICell* foreign = newCell(other, "s1");
    // After a cell of another row: in front of the row's cells.
    newCell(row, "w", foreign);
    FICell* loose = newCell(nullptr, "loose");
    // The order builds up as x, then x y, then front x y, then w front x y. The loose cell is
    // missing from this text though it is one of the six listed below.
    EXPECT_EQ(chainText(fi), "R(w front x y) S(s1)");
    EXPECT_TRUE(linksKept(fi));
    EXPECT_EQ(loose->row, nullptr);
    EXPECT_TRUE(loose->rowId.isNil());
    EXPECT_EQ(types(fi.cells()), "x y front s1 w loose");
    EXPECT_EQ(stateList(fi.cellChanges()), "1 1 1 1 1 1");
}

TEST_F(FIMatrixTest, MovesPlaceRowsAndMarkOnlyWhatChanged) {
    FIRow* a = newRow("A");
    FIRow* b = newRow("B", a);
    FIRow* c = newRow("C", b);
    // Settling resets the created states; otherwise the moves could not show as changes, because a
    // created record stays created.
    settle();
    // Null means the end of the chain for moveBefore and its front for moveAfter. Going from A B C
    // to B C A, A swaps a next for a previous row, B loses its previous and C gains a next, so all
    // three are marked.
    a->moveBefore(nullptr);
    EXPECT_EQ(chainText(fi), "B() C() A()");
    EXPECT_EQ(stateList(fi.rowChanges()), "3 3 3") << "every row's links changed";
    settle();
    a->moveAfter(nullptr);
    EXPECT_EQ(chainText(fi), "A() B() C()");
    settle();
    // Before its own next row, after its own previous row, and before or after itself: nothing.
    a->moveBefore(b);
    b->moveAfter(a);
    c->moveBefore(c);
    c->moveAfter(c);
    // A is already first and C already last, so these two moves must leave links, states and
    // change lists alone as well.
    a->moveAfter(nullptr);
    c->moveBefore(nullptr);
    EXPECT_EQ(chainText(fi), "A() B() C()");
    EXPECT_EQ(fi.rowChanges().count(), 0);
    EXPECT_EQ(stateList(fi.rows()), "0 0 0");
    // Taking C from the end and putting it behind A gives A C B; moving B before A then gives B A
    // C.
    c->moveAfter(a);
    EXPECT_EQ(chainText(fi), "A() C() B()");
    b->moveBefore(a);
    EXPECT_EQ(chainText(fi), "B() A() C()");
    EXPECT_TRUE(linksKept(fi));
    // A detached row and a row of another matrix do not move.
    FIRow detached(*a);
    detached.moveBefore(nullptr);
    FIMatrix other;
    ASSERT_EQ(other.attachForEdit(otherMatrix), 0);
    FIRow* foreign = new FIRow(&other, String("F"), nullptr);
    // Both directions are tried, since either the moved row or the anchor may be the one from the
    // other matrix.
    a->moveBefore(foreign);
    foreign->moveAfter(a);
    EXPECT_EQ(chainText(fi), "B() A() C()");
    EXPECT_EQ(chainText(other), "F()");
}

TEST_F(FIMatrixTest, CellsMoveWithinTheirRowOnly) {
    FIRow* row = newRow("R");
    FIRow* other = newRow("S", row);
    FICell* x = newCell(row, "x");
    FICell* y = newCell(row, "y", x);
    FICell* z = newCell(row, "z", y);
    FICell* s = newCell(other, "s");
    settle();
    x->moveBefore(nullptr);
    EXPECT_EQ(chainText(fi), "R(y z x) S(s)");
    // This restores x y z, and the next move puts z between x and y.
    x->moveAfter(nullptr);
    z->moveBefore(y);
    EXPECT_EQ(chainText(fi), "R(x z y) S(s)");
    settle();
    // The first two calls name a cell of another row as the anchor, and the third asks for the
    // place x already has. None may mark a cell; only setRow takes a cell across rows.
    x->moveBefore(s);
    s->moveAfter(y);
    x->moveBefore(z);
    EXPECT_EQ(chainText(fi), "R(x z y) S(s)");
    EXPECT_EQ(fi.cellChanges().count(), 0);
    EXPECT_TRUE(linksKept(fi));
}

TEST_F(FIMatrixTest, SetRowMovesACellIntoAnotherRowOfItsMatrix) {
    FIRow* row = newRow("R");
    FIRow* other = newRow("S", row);
    FICell* x = newCell(row, "x");
    FICell* y = newCell(row, "y", x);
    FICell* s = newCell(other, "s");
    settle();
    // With no cell to follow, y becomes the head of the new row, before s.
    y->setRow(other, nullptr);
    EXPECT_EQ(chainText(fi), "R(x) S(y s)");
    EXPECT_EQ(y->rowId, other->id);
    // The row's own cell list is in order of arrival, so s stands before y although the chain runs
    // y s.
    EXPECT_EQ(types(other->cells), "s y");
    EXPECT_EQ(stateList(fi.cellChanges()), "3 3 3") << "x lost its next, y and s were relinked";
    x->setRow(other, s);
    EXPECT_EQ(chainText(fi), "R() S(y s x)");
    // A null row takes the cell out of its row but not out of the matrix: it becomes loose, with a
    // nil row identifier, and can be put into a row again.
    x->setRow(nullptr, nullptr);
    EXPECT_EQ(chainText(fi), "R() S(y s)");
    EXPECT_EQ(x->row, nullptr);
    EXPECT_TRUE(x->rowId.isNil());
    EXPECT_EQ(row->cells.count(), 0);
    // After a cell of another row the cell stands alone in the row.
    x->setRow(row, s);
    EXPECT_EQ(x->row, row);
    EXPECT_EQ(x->previous, nullptr);
    EXPECT_EQ(x->next, nullptr);
    EXPECT_TRUE(linksKept(fi));
    // A row of another matrix: nothing.
    FIMatrix otherInfo;
    ASSERT_EQ(otherInfo.attachForEdit(otherMatrix), 0);
    FIRow* foreign = new FIRow(&otherInfo, String("F"), nullptr);
    // The target row belongs to another matrix, so the cell has to keep its row and the target
    // must gain nothing.
    s->setRow(foreign, nullptr);
    EXPECT_EQ(s->row, other);
    EXPECT_EQ(foreign->cells.count(), 0);
}

TEST_F(FIMatrixTest, HeightsAndWidthsMarkOnlyADifferentValueOfALiveRecord) {
    FIRow* row = newRow("R", nullptr);
    // Writing the field directly goes round the setter; it only prepares the value that the setter
    // is later given again.
    row->height = 2;
    FICell* cell = newCell(row, "x");
    FICell* loose = newCell(nullptr, "loose");
    settle();
    // Both values equal the current ones, 2 as set above and 0 as a new cell's width, so nothing
    // may enter the change lists.
    row->setHeight(2);
    cell->setWidth(0);
    EXPECT_EQ(fi.rowChanges().count() + fi.cellChanges().count(), 0);
    row->setHeight(3);
    // Values such as 1.5 and 0.125 are exact in binary floating point, which is why the tests can
    // compare them with plain equality.
    cell->setWidth(1.5f);
    loose->setWidth(4);
    EXPECT_EQ(row->height, 3.0f);
    EXPECT_EQ(cell->width, 1.5f);
    EXPECT_EQ(loose->width, 0.0f) << "a cell without row keeps its width";
    EXPECT_EQ(stateList(fi.rowChanges()), "3");
    EXPECT_EQ(stateList(fi.cellChanges()), "3");
    // Copies belong to no matrix, so their setters leave the copied values, 3 and 1.5, in place.
    FIRow detached(*row);
    detached.setHeight(9);
    FICell detachedCell(*cell);
    detachedCell.setWidth(9);
    EXPECT_EQ(detached.height, 3.0f);
    EXPECT_EQ(detachedCell.width, 1.5f);
}

TEST_F(FIMatrixTest, ACreatedRecordStaysCreatedAndListedOnce) {
    FIRow* row = newRow("R");
    // Neither state may replace "created", or a save would send a row the repository has never had
    // as a changed or removed one.
    row->setState(FIObject::kChanged);
    row->setState(FIObject::kRemoved);
    row->setHeight(4);
    EXPECT_EQ(row->state, FIObject::kCreated);
    EXPECT_EQ(fi.rowChanges().count(), 1);
    // Only the unchanged state takes effect on a created record. Until the next save the list
    // therefore holds a record whose own state says unchanged.
    row->setState(FIObject::kUnchanged);
    EXPECT_EQ(row->state, FIObject::kUnchanged);
    EXPECT_EQ(fi.rowChanges().count(), 1) << "it leaves the list only at a save";
}

// ---- destruction, clear, forgetting and saving the changes ----

TEST_F(FIMatrixTest, DestroyingALoadedRowLeavesDeletedRecordsAndLinksItsNeighbours) {
    FIRow* a = newRow("A");
    FIRow* b = newRow("B", a);
    FIRow* c = newRow("C", b);
    FICell* x = newCell(b, "x");
    newCell(b, "y", x);
    settle();
    // The identifier is copied now because b is gone after the delete, and it is needed to
    // recognise the record left behind.
    const OBID bId = b->id;
    delete b;
    EXPECT_EQ(chainText(fi), "A() C()");
    EXPECT_TRUE(linksKept(fi));
    EXPECT_EQ(fi.rows().count(), 2);
    EXPECT_EQ(fi.cells().count(), 0);
    ASSERT_EQ(fi.rowChanges().count(), 3);
    // A lost its next row and C its previous one, so both are listed as changed before the deleted
    // record of B.
    EXPECT_EQ(stateList(fi.rowChanges()), "3 3 2");
    EXPECT_EQ(fi.rowChanges().at(2)->id, bId);
    // The entry is a separate record that only carries the identifier and the deleted state to the
    // next save; it belongs to no matrix.
    EXPECT_EQ(fi.rowChanges().at(2)->fileInfo, nullptr);
    // Destroying a row destroys its cells too, and each loaded cell leaves its own deleted record.
    EXPECT_EQ(stateList(fi.cellChanges()), "2 2");
    EXPECT_EQ(fi.components().count(), 2);
    EXPECT_EQ(a->next, c);
    // A created row leaves nothing behind.
    FIRow* fresh = newRow("fresh", c);
    newCell(fresh, "z");
    // The row and its cell z were never saved, so both leave the change lists entirely. C was
    // already marked and is not listed again.
    delete fresh;
    EXPECT_EQ(stateList(fi.rowChanges()), "3 3 2");
    EXPECT_EQ(stateList(fi.cellChanges()), "2 2");
}

TEST_F(FIMatrixTest, DestroyingACellLinksItsNeighbours) {
    FIRow* row = newRow("R");
    FICell* x = newCell(row, "x");
    FICell* y = newCell(row, "y", x);
    newCell(row, "z", y);
    settle();
    delete y;
    EXPECT_EQ(chainText(fi), "R(x z)");
    // x and z are relinked and marked first, then the deleted record of y is added.
    EXPECT_EQ(stateList(fi.cellChanges()), "3 3 2");
    EXPECT_EQ(row->cells.count(), 2);
    EXPECT_TRUE(linksKept(fi));
}

TEST_F(FIMatrixTest, ClearWhileEditingEndsTheEditAndMakesNoDeletedRecords) {
    FIRow* row = newRow("R");
    newCell(row, "x");
    settle();
    fi.clear();
    EXPECT_EQ(matrixD->quits, 1);
    EXPECT_EQ(fi.editing(), 0);
    EXPECT_TRUE(fi.matrix().isNull());
    // Clearing must not pass through the path of single deletions, which would leave deleted
    // records behind to be saved.
    EXPECT_EQ(fi.components().count() + fi.rows().count() + fi.cells().count(), 0);
    EXPECT_EQ(fi.rowChanges().count() + fi.cellChanges().count(), 0);
    fi.clear();
    EXPECT_EQ(matrixD->quits, 1) << "a closed matrix quits nothing";
}

TEST_F(FIMatrixTest, ForgettingTheChangesKeepsTheRecordsAndTheirChains) {
    FIRow* a = newRow("A");
    FIRow* b = newRow("B", a);
    FICell* x = newCell(b, "x");
    settle();
    // Adding C behind B changes B's next link, which gives the states 0, 3 and 1 for A, B and C
    // checked below.
    newRow("C", b);
    delete x;
    fi.forgetChanges();
    EXPECT_EQ(fi.rowChanges().count() + fi.cellChanges().count(), 0);
    EXPECT_EQ(stateList(fi.rows()), "0 3 1") << "the live states stay";
    EXPECT_EQ(chainText(fi), "A() B() C()");
    EXPECT_EQ(fi.findRow(b->id), b);
}

TEST_F(FIMatrixTest, ChangesSavedSettlesTheRowsAndCells) {
    FIRow* a = newRow("A");
    FICell* x = newCell(a, "x");
    newCell(a, "y", x);
    settle();
    a->setHeight(5);
    delete x;
    // Saving drops the deleted record of x and sets the relinked y back to unchanged, so one cell
    // with state 0 remains.
    fi.changesSaved();
    EXPECT_EQ(fi.rowChanges().count() + fi.cellChanges().count(), 0);
    EXPECT_EQ(stateList(fi.rows()), "0");
    EXPECT_EQ(stateList(fi.cells()), "0");
}

TEST_F(FIMatrixTest, RowsAndCellsTravelInTheirWireForms) {
    FIRow* a = newRow("A");
    FIRow* b = newRow("B", a);
    b->height = 0.125f;
    b->sourceId = newId("Row");
    FICell* x = newCell(b, "x");
    FICell* y = newCell(b, "y", x);
    y->width = 100;
    orbtest::Encoder out;
    // Links travel as identifiers and not as pointers. The records read back therefore know their
    // neighbours' identifiers, while previous, row and fileInfo stay null until a matrix links
    // them.
    out.stream() << *b << *y;
    ASSERT_TRUE(out.stream().good());
    orbtest::Decoder in(out.bytes());
    FIRow row;
    FICell cell;
    in.stream() >> row >> cell;
    ASSERT_TRUE(in.stream().good());
    EXPECT_EQ(row.id, b->id);
    EXPECT_EQ(row.sourceId, b->sourceId);
    EXPECT_EQ(row.state, FIObject::kCreated);
    EXPECT_EQ(row.type, String("B"));
    EXPECT_EQ(row.previousId, a->id);
    EXPECT_TRUE(row.nextId.isNil());
    EXPECT_EQ(row.height, 0.125f);
    EXPECT_EQ(row.previous, nullptr);
    EXPECT_EQ(row.cells.count(), 0);
    EXPECT_EQ(cell.rowId, b->id);
    EXPECT_EQ(cell.previousId, x->id);
    EXPECT_TRUE(cell.nextId.isNil());
    EXPECT_EQ(cell.width, 100.0f);
    EXPECT_EQ(cell.row, nullptr);
    EXPECT_EQ(cell.fileInfo, nullptr);
    // A cut stream leaves its fail flag.
    std::vector<char> bytes = out.bytes();
    // The missing bytes belong to the cell, which was written last, so the failure must show after
    // the second read.
    bytes.resize(bytes.size() - 2);
    orbtest::Decoder cut(bytes);
    FIRow first;
    FICell second;
    cut.stream() >> first >> second;
    EXPECT_FALSE(cut.stream().good());
}

// ---- over the repository ----

TEST_F(FIMatrixTest, LoadingGivesUnchangedRecordsLinkedAsStored) {
    storeExample(matrix);
    ASSERT_EQ(fi.load(matrix), 0) << raisedText();
    EXPECT_EQ(fi.editing(), 0);
    EXPECT_EQ(chainText(fi), "A() B(x y)");
    EXPECT_TRUE(linksKept(fi));
    EXPECT_EQ(stateList(fi.rows()), "0 0");
    EXPECT_EQ(stateList(fi.cells()), "0 0");
    // Building and linking the loaded records must not count as editing, or a save straight after
    // a load would send them all.
    EXPECT_EQ(fi.rowChanges().count() + fi.cellChanges().count() + fi.labelChanges().count(), 0);
    FIRow* rowA = fi.firstRow();
    EXPECT_EQ(rowA->id, a.id);
    EXPECT_EQ(rowA->height, 12.5f);
    EXPECT_EQ(rowA->next->firstCell()->id, x.id);
    EXPECT_EQ(rowA->next->firstCell()->width, 0.125f);
    ASSERT_EQ(rowA->labels.count(), 1);
    EXPECT_EQ(rowA->labels.at(0)->value, String("Widget"));
    ASSERT_EQ(rowA->labels.at(0)->itemRefs.count(), 1);
    EXPECT_EQ(rowA->labels.at(0)->itemRefs.at(0)->name, String("Widget"));
    ASSERT_EQ(rowA->next->firstCell()->properties.count(), 1);
    EXPECT_EQ(rowA->next->firstCell()->getPropertyValue(String("colour")), String("red"));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(FIMatrixTest, AnImportedMatrixIsSavedAsCreatedCopiesAfterTheLastRow) {
    // P is the one stored row of the target, so the import has a last row to attach the copies to.
    const FIRow p0 = rowRecord("P", 1);
    storeParts(matrix, {&p0}, {});
    storeExample(otherMatrix);
    ASSERT_EQ(fi.edit(matrix), 0) << raisedText();
    EXPECT_EQ(matrixD->edits, 1);
    ASSERT_EQ(fi.importFrom(otherMatrix), 0) << raisedText();
    EXPECT_EQ(chainText(fi), "P() A() B(x y)");
    EXPECT_TRUE(linksKept(fi));
    FIRow* p = fi.firstRow();
    EXPECT_EQ(p->state, FIObject::kChanged) << "the former last row";
    FIRow* copyA = p->next;
    FIRow* copyB = copyA->next;
    FICell* copyX = copyB->firstCell();
    FICell* copyY = copyX->next;
    // A copy gets an identifier of its own and keeps the original's in sourceId. That is how the
    // look-up below finds copyA by the identifier of the stored row A.
    EXPECT_EQ(copyA->sourceId, a.id);
    EXPECT_NE(copyA->id, a.id);
    EXPECT_EQ(copyA->id.className, String("Row"));
    EXPECT_EQ(copyX->sourceId, x.id);
    EXPECT_EQ(copyX->id.className, String("Cell"));
    EXPECT_EQ(fi.findRow(Row(a.id)), copyA) << "found by the identifier it was copied from";

    // The delta pairs the identifier of an item with that of the item reference it resolves. The
    // double hands it back from the save, and the last check finds the item in the reference.
    ItemDelta delta;
    delta.first = storedItem("Resolved").objectId();
    delta.second = copyA->labels.at(0)->itemRefs.at(0)->id;
    *matrixD->deltas.at(0, 1) = delta;
    ASSERT_EQ(fi.save(), 0) << raisedText();
    ASSERT_EQ(matrixD->sent.size(), 1u);
    const SentChanges& sent = matrixD->sent[0];
    // Newest first: P entered the row changes last.
    ASSERT_EQ(sent.rows.length, 3);
    EXPECT_EQ(sent.rows[0].id, p->id);
    EXPECT_EQ(sent.rows[0].state, FIObject::kChanged);
    EXPECT_EQ(sent.rows[0].nextId, copyA->id);
    for (int32_t i = 1; i < 3; ++i) EXPECT_EQ(sent.rows[i].state, FIObject::kCreated) << i;
    // The order of the two created rows is not fixed here, so they are told apart by identifier.
    const FIRow& sentA = sent.rows[1].id == copyA->id ? sent.rows[1] : sent.rows[2];
    const FIRow& sentB = sent.rows[1].id == copyA->id ? sent.rows[2] : sent.rows[1];
    EXPECT_EQ(sentA.id, copyA->id);
    EXPECT_EQ(sentA.previousId, p->id);
    EXPECT_EQ(sentA.nextId, copyB->id);
    EXPECT_EQ(sentB.previousId, copyA->id);
    EXPECT_EQ(sentA.height, 12.5f);
    ASSERT_EQ(sent.cells.length, 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sent.cells[i].rowId, copyB->id) << i;
        EXPECT_EQ(sent.cells[i].state, FIObject::kCreated) << i;
    }
    const FICell& sentX = sent.cells[0].id == copyX->id ? sent.cells[0] : sent.cells[1];
    EXPECT_EQ(sentX.nextId, copyY->id);
    EXPECT_EQ(sentX.width, 0.125f);
    ASSERT_EQ(sent.labels.length, 1);
    // Labels, references and properties must point at the copies; with the stored identifiers they
    // would still belong to the other matrix.
    EXPECT_EQ(sent.labels[0].componentId, copyA->id);
    ASSERT_EQ(sent.itemRefs.length, 1);
    EXPECT_EQ(sent.itemRefs[0].labelId, copyA->labels.at(0)->id);
    ASSERT_EQ(sent.properties.length, 1);
    EXPECT_EQ(sent.properties[0].objectId, copyX->id);
    // After the save every record is unchanged and the resolved item is kept.
    EXPECT_EQ(fi.rowChanges().count() + fi.cellChanges().count() + fi.labelChanges().count() +
                  fi.itemRefChanges().count() + fi.propertyChanges().count(),
              0);
    EXPECT_EQ(stateList(fi.rows()), "0 0 0");
    EXPECT_EQ(copyA->labels.at(0)->itemRefs.at(0)->itemId(), delta.first);
}

TEST_F(FIMatrixTest, AFailedSaveLeavesTheListsAndStatesAndCanBeRepeated) {
    storeExample(matrix);
    ASSERT_EQ(fi.edit(matrix), 0) << raisedText();
    fi.firstRow()->setHeight(7);
    // Deleting x relinks y, so the cell list holds y as changed and then x as deleted: "3 2".
    delete fi.firstRow()->next->firstCell();
    matrixD->saveAnswer = -1;
    EXPECT_EQ(fi.save(), -1);
    EXPECT_EQ(stateList(fi.rowChanges()), "3");
    EXPECT_EQ(stateList(fi.cellChanges()), "3 2");
    matrixD->saveAnswer = 0;
    EXPECT_EQ(fi.save(), 0);
    // The double records the refused attempt as well. The second one carries the same one row and
    // two cells, so nothing was lost by the failure.
    ASSERT_EQ(matrixD->sent.size(), 2u);
    EXPECT_EQ(matrixD->sent[1].rows.length, 1);
    EXPECT_EQ(matrixD->sent[1].cells.length, 2);
    EXPECT_EQ(fi.rowChanges().count() + fi.cellChanges().count(), 0);
}

TEST_F(FIMatrixTest, LoadingAgainReplacesTheContentAndAFailedLoadMatrixBuildsNothing) {
    storeExample(matrix);
    ASSERT_EQ(fi.load(matrix), 0);
    EXPECT_EQ(matrixD->quits, 1) << "the attached edit ended";
    ASSERT_EQ(fi.load(matrix), 0);
    EXPECT_EQ(chainText(fi), "A() B(x y)");
    EXPECT_EQ(fi.rows().count(), 2);
    matrixD->loadAnswer = -1;
    // The old content goes before the new is asked for, so a refused load leaves an empty matrix
    // that is still attached, and raises no message of its own.
    EXPECT_EQ(fi.load(matrix), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(fi.rows().count(), 0);
    EXPECT_EQ(fi.matrix(), matrix);
}

TEST_F(FIMatrixTest, InconsistentStoredLinksAreKeptButNoLinkOutlivesItsRecord) {
    // A -> B and C -> B (two rows naming one next row), D and E each other's previous and next (a
    // chain without head); in A the cells x -> y -> x.
    FIRow ra = rowRecord("A", 1);
    FIRow rb = rowRecord("B", 2);
    FIRow rc = rowRecord("C", 3);
    FIRow rd = rowRecord("D", 4);
    FIRow re = rowRecord("E", 5);
    chain<FIRow>({&ra, &rb});
    // Only C's next link is set; B still names A as its previous row, so the link from C to B has
    // no counterpart.
    rc.nextId = rb.id;
    chain<FIRow>({&rd, &re});
    rd.previousId = re.id;
    re.nextId = rd.id;
    FICell cx = cellRecord(ra, "x", 1);
    FICell cy = cellRecord(ra, "y", 2);
    chain<FICell>({&cx, &cy});
    cy.nextId = cx.id;
    storeParts(matrix, {&ra, &rb, &rc, &rd, &re}, {&cx, &cy});
    ASSERT_EQ(fi.load(matrix), 0) << raisedText();
    FIRow* a = fi.findRow(ra.id);
    FIRow* b = fi.findRow(rb.id);
    FIRow* c = fi.findRow(rc.id);
    ASSERT_EQ(a->next, b);
    ASSERT_EQ(c->next, b);
    EXPECT_EQ(b->previous, a);
    EXPECT_TRUE(linksKept(fi));
    // B names only A as its previous row, yet C points to it too. Both next links must be cleared,
    // or C would keep a pointer to a destroyed row.
    delete b;
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(stateList(fi.rowChanges()), "3 3 2");
    FICell* y = fi.findCell(cy.id);
    // y names x both as next and as previous, so one deletion has to clear both links.
    delete fi.findCell(cx.id);
    EXPECT_EQ(y->next, nullptr);
    EXPECT_EQ(y->previous, nullptr);
    EXPECT_TRUE(linksKept(fi));
    // The chain that comes back on itself is destroyed with the rest.
    fi.clear();
    EXPECT_EQ(fi.components().count(), 0);
}

using testsupport::AnsweringSet;

TEST_F(FIMatrixTest, TheFailuresNameTheMatrix) {
    // The numbers are listed in the order in which the messages are raised, and the text is looked
    // for in the last of them.
    struct Case {
        const char* name;
        std::function<int(FIMatrix&)> call;
        std::vector<int> numbers;
        const char* named;
    };
    const Case cases[] = {
        {"save without matrix", [](FIMatrix& m) { return m.save(); }, {112258, 112162}, "?"},
        {"save while not editing",
         [this](FIMatrix& m) {
             // Loading attaches the matrix without starting an edit, which is the state this case
             // needs before the save.
             m.load(matrix);
             return m.save();
         },
         {112259, 112162}, "Matrix M"},
        {"importFrom without matrix", [this](FIMatrix& m) { return m.importFrom(otherMatrix); }, {112258, 112149},
         "Matrix N"},
        {"load of null", [](FIMatrix& m) { return m.load(Matrix()); }, {112258, 112149}, "?"},
        {"edit of null", [](FIMatrix& m) { return m.edit(Matrix()); }, {112258, 112141}, "?"},
        {"attachForEdit of null", [](FIMatrix& m) { return m.attachForEdit(Matrix()); }, {112258, 112141}, "?"},
    };
    for (const Case& c : cases) {
        // Messages left from the case before would otherwise be counted among the numbers of this
        // one.
        ExceptionHandler::instance().clear();
        // A fresh object is needed because fi is already attached for editing and would not fail
        // in these ways.
        FIMatrix m;
        EXPECT_EQ(c.call(m), -1) << c.name;
        EXPECT_EQ(raisedNumbers(), c.numbers) << c.name << "\n" << raisedText();
        // This has to stop the test, since back() on an empty list is undefined.
        ASSERT_FALSE(raised().empty());
        EXPECT_NE(raised().back().text.find(c.named), std::string::npos) << c.name << "\n" << raisedText();
        EXPECT_EQ(m.editing(), 0) << c.name;
    }
}

TEST_F(FIMatrixTest, TheRepositoryAndThePropertySetDecideEditing) {
    AnsweringSet set;
    FIMatrix m;
    m.setPropertySet(&set);
    set.answer = -1;
    EXPECT_EQ(m.attachForEdit(matrix), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112141});
    EXPECT_NE(raisedText().find("Matrix M"), std::string::npos) << raisedText();
    EXPECT_EQ(m.matrix(), matrix) << "the matrix stays attached";
    EXPECT_EQ(m.editing(), 0);
    ExceptionHandler::instance().clear();
    // The same refusal by the property set raises no message here, unlike in attachForEdit. The
    // set is asked before the repository, so the double counts no edit.
    EXPECT_EQ(m.edit(matrix), -1);
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(matrixD->edits, 0);
    set.answer = 0;
    // Now the set agrees and the repository refuses. The content has been loaded by then and stays
    // readable, but neither may count as being edited.
    matrixD->editAnswer = -1;
    storeExample(matrix);
    EXPECT_EQ(m.edit(matrix), -1);
    EXPECT_EQ(chainText(m), "A() B(x y)") << "the content stays loaded";
    EXPECT_EQ(m.editing(), 0);
    matrixD->editAnswer = 0;
    ASSERT_EQ(m.edit(matrix), 0);
    EXPECT_EQ(m.editing(), 1);
    EXPECT_EQ(set.editing(), 1);
    m.clear();
    EXPECT_EQ(set.editing(), 0);
    // The set is detached before both objects go out of scope, so the matrix keeps no pointer to
    // it.
    m.setPropertySet(nullptr);
}

TEST_F(FIMatrixTest, AnEditingPropertySetIsSavedFirstAndItsFailureStopsTheSave) {
    AnsweringSet set;
    FIMatrix m;
    m.setPropertySet(&set);
    ASSERT_EQ(m.edit(matrix), 0) << raisedText();
    new FIRow(&m, String("R"), nullptr);
    set.saveAnswer = -1;
    EXPECT_EQ(m.save(), -1);
    EXPECT_EQ(set.saves, 1);
    // The set failed first, so nothing may have reached the repository and the new row must still
    // be waiting in the change list.
    EXPECT_TRUE(matrixD->sent.empty());
    EXPECT_EQ(m.rowChanges().count(), 1);
    set.saveAnswer = 0;
    EXPECT_EQ(m.save(), 0);
    // The repeated save goes through the set again before it sends the matrix changes.
    EXPECT_EQ(set.saves, 2);
    EXPECT_EQ(matrixD->sent.size(), 1u);
    m.clear();
    m.setPropertySet(nullptr);
}

TEST_F(FIMatrixTest, LookUpsNarrowThePartAndMatchTheIdOrTheSourceId) {
    storeExample(matrix);
    ASSERT_EQ(fi.load(matrix), 0);
    FIRow* rowA = fi.firstRow();
    FICell* cellX = rowA->next->firstCell();
    const Row storedA(a.id);
    const Cell storedX(x.id);
    // The handle has only the general component type, so the look-up has to find out whether a row
    // or a cell is behind it before it can search.
    EXPECT_EQ(fi.findMatrixComponent(MatrixComponent(storedA.get())), rowA);
    EXPECT_EQ(fi.findMatrixComponent(MatrixComponent(storedX.get())), cellX);
    EXPECT_EQ(fi.findMatrixComponent(MatrixComponent()), nullptr);
    EXPECT_EQ(fi.findPart(DiagramPart(storedX.get())), cellX);
    const ORB_Sequence<CompLabel> labels = storedA.get()->labels();
    ASSERT_EQ(labels.length, 1);
    EXPECT_EQ(fi.findPart(DiagramPart(labels[0].get())), rowA->labels.at(0));
    EXPECT_EQ(fi.findPart(DiagramPart()), nullptr);
    EXPECT_EQ(fi.findRow(Row()), nullptr);
    EXPECT_EQ(fi.findCell(storedX), cellX);
    // An identifier that no record carries gives null, the same answer as a null handle.
    EXPECT_EQ(fi.findRow(Row(newId("Row"))), nullptr);
}

TEST_F(FIMatrixTest, AFileChangeOfTheMatrixRebindsItAndItsPropertySet) {
    PIPropInfo set;
    fi.setPropertySet(&set);
    ORB_Sequence<FileChange> changes;
    // This entry names another matrix and must be skipped. The next one matches; the third names
    // the same matrix with a different target, so the first match has to win.
    changes.at(0, 1)->first = newId("Matrix");
    changes.at(0, 1)->second = newId("Matrix");
    changes.at(1, 1)->first = matrix.objectId();
    changes.at(1, 1)->second = otherMatrix.objectId();
    changes.at(2, 1)->first = matrix.objectId();
    changes.at(2, 1)->second = newId("Matrix");
    fi.applyItemChanges(Item(), String("new"), ORB_Sequence<ItemChange>(), changes);
    EXPECT_EQ(fi.matrix(), otherMatrix);
    // The cast brings the matrix proxy to its property object base, so that both sides compare as
    // pointers of one type.
    EXPECT_EQ(set.propertyObject().get(), static_cast<PropertyObject_proxy*>(otherMatrix.get()));
    // The set is local and is destroyed before fi, so it must be detached here.
    fi.setPropertySet(nullptr);
}

}  // namespace
}  // namespace fimatrix_test
}  // namespace matrixtest
