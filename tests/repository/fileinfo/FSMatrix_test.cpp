// Tests of the matrix diagram file: the example matrix written line by line, its CR LF and LF
// forms read back into an equal matrix, reading after existing rows, the rounding of heights
// and widths, every failure of reading a file, the refusal to write content that lies off its
// chains (two row chains, a cell without row, chains that come back on themselves) with no
// file made, the failures of writing, and a matrix loaded from the repository written and read
// back with its labels, references and properties.
#include "MatrixFixture.h"

#include "repository/fileinfo/FSLabel.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace matrixtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace fsmatrix_test {
namespace {

// The constant exists so that its initializer runs: the call is made during static initialisation,
// before the tests start.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// Fourteen characters and the line feed, so the row count of a written file starts at offset 15.
constexpr char kMagicLine[] = "@(#)MATRIX 1.0\n";

std::string idLine(const OBID& id) {
    return std::string(id.asString().chars()) + "\n";
}

// The record of a cell without properties or labels.
std::string cellLines(const char* type, const char* width) {
    // The zeros before and after the type stand for the absent properties and labels. The width is
    // passed as text, so a case can put into the file exactly the characters it wants.
    return idLine(newId("Cell")) + "0\n" + type + "\n0\n" + width + "\n";
}

// The record of a row without properties or labels, with the records of its cells.
std::string rowLines(const char* type, const char* height, const std::vector<std::string>& cells = {}) {
    // The cell count is taken from the vector and so always agrees with the records that follow. A
    // case that needs a wrong or missing count has to write its lines by hand.
    std::string text = idLine(newId("Row")) + "0\n" + type + "\n0\n" + height + "\n" + std::to_string(cells.size()) + "\n";
    for (const std::string& cell : cells) text += cell;
    return text;
}

// Puts a carriage return before each line feed: "a\nb\n" becomes "a\r\nb\r\n". The text must have
// bare line feeds, as an existing carriage return would be doubled.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Gives each test fs, already attached for editing, and helpers to build the example, to spell out
// the file expected for it and to attach a second matrix that reads files back. Working on
// otherMatrix, the reader starts apart from the content built in fs.
class FSMatrixTest : public MatrixTest {
protected:
    void SetUp() override {
        MatrixTest::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can rely on fs being
        // attached.
        ASSERT_EQ(fs.attachForEdit(matrix), 0) << raisedText();
    }
    std::string path(const char* name) const { return dir.file(name); }
    // The severities stand in the order in which the messages were raised, so comparing the whole
    // list checks number, kind and order at once.
    static std::vector<int> severities() {
        std::vector<int> found;
        for (const Raised& entry : raised()) found.push_back(entry.severity);
        return found;
    }
    // Judged by opening the file for reading, so a file that cannot be opened counts as absent.
    static bool exists(const std::string& file) { return std::ifstream(file).good(); }

    // In fs: rows A (12.5) -> B (20), B holding x (0.125) -> y (100), made as an editor makes them.
    void buildExample() {
        // A null predecessor puts a row at the front, and rowA as predecessor puts B behind it;
        // cells follow the same rule within their row. The sizes are exact in binary and need at
        // most five digits, so they survive writing and reading without loss and can be compared
        // with ==.
        rowA = new FIRow(&fs, String("A"), nullptr);
        rowA->height = 12.5f;
        rowB = new FIRow(&fs, String("B"), rowA);
        rowB->height = 20.0f;
        cellX = new FICell(&fs, String("x"), rowB, nullptr);
        cellX->width = 0.125f;
        cellY = new FICell(&fs, String("y"), rowB, cellX);
        cellY->width = 100.0f;
    }
    // Needs buildExample() first, since it reads the identifiers of the rows and cells made there.
    // Order per row: identifier, 0, type, 0, height, cell count, then the cells; A ends with a
    // count of 0, B with 2 and the records of x and y.
    std::string exampleLines() const {
        return std::string(kMagicLine) + "2\n" + idLine(rowA->id) + "0\nA\n0\n12.5\n0\n" + idLine(rowB->id) +
               "0\nB\n0\n20\n2\n" + idLine(cellX->id) + "0\nx\n0\n0.125\n" + idLine(cellY->id) + "0\ny\n0\n100\n";
    }
    // A matrix of the other matrix's, which reads a file.
    void attachReader(FSMatrix& reader) { ASSERT_EQ(reader.attachForEdit(otherMatrix), 0) << raisedText(); }

    // Null until buildExample() has run; tests that build their own rows leave these four unset.
    FIRow* rowA = nullptr;
    FIRow* rowB = nullptr;
    FICell* cellX = nullptr;
    FICell* cellY = nullptr;
};

TEST_F(FSMatrixTest, TheExampleIsWrittenLineByLine) {
    buildExample();
    const std::string file = path("example.mtx");
    // The whole file is compared, not parts of it, so an extra blank, line or carriage return
    // fails the test.
    ASSERT_EQ(fs.save(PathName(file.c_str())), 0) << raisedText();
    EXPECT_EQ(testsupport::TempDir::read(file), exampleLines());
}

TEST_F(FSMatrixTest, BothLineEndsReadBackIntoAnEqualMatrix) {
    buildExample();
    const std::string lines = exampleLines();
    // Both passes write to the same file name, and each starts with a new reader, so the second
    // cannot profit from rows read in the first.
    for (const std::string& text : {lines, crlf(lines)}) {
        dir.write("example.mtx", text);
        FSMatrix reader;
        attachReader(reader);
        ASSERT_EQ(reader.load(PathName(path("example.mtx").c_str())), 0) << raisedText();
        EXPECT_EQ(chainText(reader), "A() B(x y)");
        EXPECT_TRUE(linksKept(reader));
        FIRow* a = reader.firstRow();
        FIRow* b = a->next;
        FICell* x = b->firstCell();
        FICell* y = x->next;
        EXPECT_EQ(a->height, 12.5f);
        EXPECT_EQ(b->height, 20.0f);
        EXPECT_EQ(x->width, 0.125f);
        EXPECT_EQ(y->width, 100.0f);
        // The identifier in the file ends up in sourceId, while the row itself gets a new one. So
        // a file can be read without its rows taking over the identity of those it was written
        // from.
        EXPECT_EQ(a->sourceId, rowA->id);
        EXPECT_EQ(y->sourceId, cellY->id);
        EXPECT_NE(a->id, rowA->id);
        // Rows and cells read from a file are pending changes in state 1, as new ones are, and not
        // content already stored.
        EXPECT_EQ(stateList(reader.rowChanges()), "1 1");
        EXPECT_EQ(stateList(reader.cellChanges()), "1 1");
        EXPECT_EQ(reader.findRow(Row(rowB->id)), b) << "found by its former identifier";
        reader.clear();
    }
}

TEST_F(FSMatrixTest, AFileIsReadAfterTheRowsTheMatrixHolds) {
    buildExample();
    dir.write("example.mtx", exampleLines());
    FSMatrix reader;
    attachReader(reader);
    FIRow* p = new FIRow(&reader, String("P"), nullptr);
    new FIRow(&reader, String("Q"), p);
    // Settles P and Q as saved, so that the changes listed below come from the load alone.
    reader.changesSaved();
    ASSERT_EQ(reader.load(PathName(path("example.mtx").c_str())), 0) << raisedText();
    EXPECT_EQ(chainText(reader), "P() Q() A() B(x y)");
    EXPECT_TRUE(linksKept(reader));
    // Linking A behind Q changes Q, which is listed with state 3, followed by the two new rows
    // with state 1. P keeps its neighbours and is not listed.
    EXPECT_EQ(stateList(reader.rowChanges()), "3 1 1") << "Q got its next";
}

TEST_F(FSMatrixTest, ValuesAreWrittenWithFiveDigitsAndEveryRowInChainOrder) {
    // C first, then A in front of it and B after A.
    new FIRow(&fs, String("C"), nullptr);
    // The rows are made in the order C, A, B but chained as A, B, C; a writer that followed the
    // order of creation would fail here. The cells of B are made in reverse too, y before x.
    FIRow* a = new FIRow(&fs, String("A"), nullptr);
    FIRow* b = new FIRow(&fs, String("B"), a);
    b->height = 12.345678f;
    FICell* y = new FICell(&fs, String("y"), b, nullptr);
    y->width = 1234567.0f;
    new FICell(&fs, String("x"), b, nullptr);
    ASSERT_EQ(chainText(fs), "A() B(x y) C()");
    const std::string file = path("three.mtx");
    ASSERT_EQ(fs.save(PathName(file.c_str())), 0) << raisedText();
    const std::string text = testsupport::TempDir::read(file);
    // Fifteen characters of first line and the two of "3\n" make 17.
    EXPECT_EQ(text.substr(0, 17), std::string(kMagicLine) + "3\n");
    // Five significant digits, not five decimals: 12.345678 becomes 12.346, and 1234567 becomes
    // 1.2346e+06. The 2 after the height is the cell count of B.
    EXPECT_NE(text.find("\nB\n0\n12.346\n2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ny\n0\n1.2346e+06\n"), std::string::npos) << text;
    // A height that was never set is written as 0; the last 0 is the cell count.
    EXPECT_NE(text.find("\nC\n0\n0\n0\n"), std::string::npos) << text;
    FSMatrix reader;
    attachReader(reader);
    ASSERT_EQ(reader.load(PathName(file.c_str())), 0) << raisedText();
    EXPECT_EQ(chainText(reader), "A() B(x y) C()");
    // The rounding is lasting: reading gives 12.346 and 1234600, not the values set above. The
    // exponent form is understood on reading.
    EXPECT_EQ(reader.firstRow()->next->height, 12.346f);
    EXPECT_EQ(reader.firstRow()->next->lastCell()->width, 1234600.0f);
    reader.clear();
    // A matrix without rows.
    fs.clear();
    // Saving over the earlier file replaces it completely; nothing of the three rows is left after
    // the count.
    ASSERT_EQ(fs.save(PathName(file.c_str())), 0) << raisedText();
    EXPECT_EQ(testsupport::TempDir::read(file), std::string(kMagicLine) + "0\n");
}

TEST_F(FSMatrixTest, EveryFailureOfReadingAFileHasItsMessages) {
    const std::string file = path("case.mtx");
    // The same two records serve several cases, with only the first line and the count in front of
    // them changing; each case reads them into its own matrix.
    const std::string rowsAB = rowLines("A", "1") + rowLines("B", "2", {cellLines("x", "3")});
    // A wrong first line of normal length gives the warning 170005 and the error 170006, but one
    // of 81 characters gives 170001, as an empty file does. A count of 0 ends the reading with
    // success, whatever follows. A count of 3 or -1 before two rows fails with 170001, yet both
    // rows have been read by then.
    struct Case {
        const char* what;
        std::string bytes;  // "-": no file at all
        int result;
        std::vector<int> severities;
        std::vector<int> numbers;  // of the messages other than the system error
        std::string inserted;      // by the last message; empty: the path
        // The chain expected after the load, failed or not. Rows read before the failure stay in
        // the matrix, even one whose own record breaks off: a record that ends after its type
        // still leaves "A()".
        const char* kept;
    } cases[] = {
        {"no file", "-", -1, {SYSERR, ERROR}, {10202}, "", ""},
        {"an empty file", "", -1, {ERROR}, {170001}, "", ""},
        {"a first line of 81 characters", std::string(81, 'x') + "\n0\n", -1, {ERROR}, {170001}, "", ""},
        {"another last digit", "@(#)MATRIX 1.1\n1\n" + rowLines("A", "1"), -1, {WARNING, ERROR}, {170005, 170006},
         "@(#)MATRIX 1.1", ""},
        {"no rows", std::string(kMagicLine) + "0\n", 0, {}, {}, "", ""},
        {"a count of 0 and more text", std::string(kMagicLine) + "0\n" + rowsAB, 0, {}, {}, "", ""},
        {"no row count", kMagicLine, -1, {ERROR}, {170001}, "", ""},
        {"a row count that is no number", std::string(kMagicLine) + "two\n" + rowsAB, -1, {ERROR}, {170001}, "", ""},
        {"more rows promised than held", std::string(kMagicLine) + "3\n" + rowsAB, -1, {ERROR}, {170001}, "",
         "A() B(x)"},
        {"a negative row count", std::string(kMagicLine) + "-1\n" + rowsAB, -1, {ERROR}, {170001}, "", "A() B(x)"},
        {"no cell count", std::string(kMagicLine) + "2\n" + idLine(newId("Row")) + "0\nA\n0\n1\nsome\n", -1, {ERROR},
         {170001}, "", "A()"},
        {"a row cut short", std::string(kMagicLine) + "1\n" + idLine(newId("Row")) + "0\nA\n", -1, {ERROR}, {170001},
         "", "A()"},
        {"exactly the rows promised", std::string(kMagicLine) + "2\n" + rowsAB, 0, {}, {}, "", "A() B(x)"},
    };
    for (const Case& c : cases) {
        // Takes away the file of the case before, so that a case without a file really finds none.
        std::remove(file.c_str());
        if (c.bytes != "-") dir.write("case.mtx", c.bytes);
        FSMatrix reader;
        attachReader(reader);
        // Drops messages left from earlier steps, so that only those of load() are compared.
        ExceptionHandler::instance().clear();
        EXPECT_EQ(reader.load(PathName(file.c_str())), c.result) << c.what;
        EXPECT_EQ(severities(), c.severities) << c.what << "\n" << raisedText();
        std::vector<int> numbers;
        for (const Raised& entry : raised()) {
            // The number of a system error depends on the platform and is left out; its severity
            // has been checked above.
            if (entry.severity != SYSERR) numbers.push_back(entry.number);
        }
        EXPECT_EQ(numbers, c.numbers) << c.what;
        if (!raised().empty()) {
            const std::string last = raised().back().text;
            EXPECT_NE(last.find(c.inserted.empty() ? file : c.inserted), std::string::npos) << c.what << ": " << last;
        }
        EXPECT_EQ(chainText(reader), c.kept) << c.what;
        // Also holds after a failed load: the rows that were kept must be linked properly in both
        // directions.
        EXPECT_TRUE(linksKept(reader)) << c.what;
    }
    // The warning names the line expected.
    dir.write("case.mtx", "@(#)MATRIX 1.1\n0\n");
    ExceptionHandler::instance().clear();
    EXPECT_EQ(fs.load(PathName(file.c_str())), -1);
    ASSERT_EQ(raised().size(), 2u);
    EXPECT_NE(raised()[0].text.find("@(#)MATRIX 1.0"), std::string::npos) << raised()[0].text;
}

TEST_F(FSMatrixTest, ContentOffItsChainsIsNotWritten) {
    const std::string file = path("refused.mtx");
    struct Case {
        const char* what;
        std::function<const FIObject*(FSMatrix&)> build;  // answers the record named
    } cases[] = {
        {"two row chains",
         [](FSMatrix& m) {
             FIRow* a = new FIRow(&m, String("A"), nullptr);
             new FIRow(&m, String("B"), a);
             // C goes in front of A and is taken out again, which leaves A -> B as a chain of its
             // own. D behind C then makes the second chain.
             FIRow* c = new FIRow(&m, String("C"), nullptr);
             c->unlink();
             new FIRow(&m, String("D"), c);
             // The chain from firstRow() is C -> D: A is the first row off it.
             return static_cast<const FIObject*>(a);
         }},
        {"a cell without row",
         [](FSMatrix& m) {
             // The row A is in order; only the cell, made with a null row, cannot be reached from
             // any chain.
             new FIRow(&m, String("A"), nullptr);
             return static_cast<const FIObject*>(new FICell(&m, String("loose"), nullptr, nullptr));
         }},
        {"a row chain that comes back",
         [](FSMatrix& m) {
             // The chain runs A, B, C and then B again, so B is the first row met twice and the
             // one named.
             FIRow* a = new FIRow(&m, String("A"), nullptr);
             FIRow* b = new FIRow(&m, String("B"), a);
             FIRow* c = new FIRow(&m, String("C"), b);
             c->setNext(b);
             return static_cast<const FIObject*>(b);
         }},
        {"a row chain without head",
         [](FSMatrix& m) {
             // A and B point at each other in both directions. Each has a previous row, so there
             // is no head to start from.
             FIRow* a = new FIRow(&m, String("A"), nullptr);
             FIRow* b = new FIRow(&m, String("B"), a);
             b->setNext(a);
             a->setPrevious(b);
             return static_cast<const FIObject*>(a);
         }},
        {"a cell chain that comes back",
         [](FSMatrix& m) {
             // From x the chain goes to y and back to x, which is therefore the cell named.
             FIRow* row = new FIRow(&m, String("A"), nullptr);
             FICell* x = new FICell(&m, String("x"), row, nullptr);
             FICell* y = new FICell(&m, String("y"), row, x);
             y->setNext(x);
             return static_cast<const FIObject*>(x);
         }},
        {"a cell off its row's chain",
         [](FSMatrix& m) {
             FIRow* row = new FIRow(&m, String("A"), nullptr);
             FICell* x = new FICell(&m, String("x"), row, nullptr);
             new FICell(&m, String("y"), row, x);
             // z is put in front of x and then unlinked: the chain is x -> y again, while z still
             // belongs to the matrix.
             FICell* z = new FICell(&m, String("z"), row, nullptr);
             z->unlink();
             return static_cast<const FIObject*>(z);
         }},
        {"a chain into another row's cells",
         [](FSMatrix& m) {
             // The chain of A's cells runs from x into y, which belongs to B. The message names y,
             // the cell met under the wrong row, and not x, whose link is at fault.
             FIRow* a = new FIRow(&m, String("A"), nullptr);
             FIRow* b = new FIRow(&m, String("B"), a);
             FICell* x = new FICell(&m, String("x"), a, nullptr);
             FICell* y = new FICell(&m, String("y"), b, nullptr);
             x->setNext(y);
             return static_cast<const FIObject*>(y);
         }},
    };
    for (const Case& c : cases) {
        std::remove(file.c_str());
        FSMatrix m;
        ASSERT_EQ(m.attachForEdit(matrix), 0);
        const FIObject* named = c.build(m);
        // Building the broken chains may raise messages of its own; they must not count among
        // those of save().
        ExceptionHandler::instance().clear();
        EXPECT_EQ(m.save(PathName(file.c_str())), -1) << c.what;
        // Exactly one message is expected, so the refusal stops at the first record found and adds
        // no general write error.
        EXPECT_EQ(raisedNumbers(), std::vector<int>{170008}) << c.what << "\n" << raisedText();
        ASSERT_FALSE(raised().empty());
        EXPECT_NE(raised()[0].text.find(file), std::string::npos) << raised()[0].text;
        EXPECT_NE(raised()[0].text.find(named->id.asString().chars()), std::string::npos) << c.what << ": "
                                                                                          << raised()[0].text;
        EXPECT_FALSE(exists(file)) << c.what;
    }
    // A file that is there stays as it was.
    dir.write("refused.mtx", "kept\n");
    FSMatrix m;
    ASSERT_EQ(m.attachForEdit(matrix), 0);
    new FICell(&m, String("loose"), nullptr, nullptr);
    EXPECT_EQ(m.save(PathName(file.c_str())), -1);
    // Opening the file for writing would have emptied it, so the unchanged text shows that the
    // chains are checked before that.
    EXPECT_EQ(testsupport::TempDir::read(file), "kept\n");
}

// A line feed in a text that the file keeps on one line makes the matrix unwritable: it is
// refused with the record named, before any file is made or replaced.
TEST_F(FSMatrixTest, ALineFeedInAOneLineTextIsNotWrittenAndTheFileKept) {
    const std::string file = path("refused.mtx");
    // The file gives a type one line, so this one would take two and shift each line after it for
    // the reader.
    const String broken("Row\ntype");
    struct Case {
        const char* what;
        std::function<const FIObject*(FSMatrix&)> build;  // answers the record named
    } cases[] = {
        {"a row type", [&](FSMatrix& m) { return new FIRow(&m, broken, nullptr); }},
        {"a cell type",
         [&](FSMatrix& m) { return new FICell(&m, broken, new FIRow(&m, String("A"), nullptr), nullptr); }},
        {"a property name of a cell",
         [&](FSMatrix& m) {
             FICell* x = new FICell(&m, String("x"), new FIRow(&m, String("A"), nullptr), nullptr);
             x->setProperty(broken, String("v"));
             // The record named is the property itself, not the cell that holds it.
             return x->findProperty(broken);
         }},
        {"an item type",
         [&](FSMatrix& m) {
             FILabel* l = new FILabel(new FIRow(&m, String("A"), nullptr), String("name"));
             l->setValue(String("Foo"));
             // The reference is two levels below the row, inside a label, so the check has to go
             // through labels and their references too; the message names the reference.
             return new FICompItemRef(l, broken, -1, -1, FICompItemRef::kSystemScope);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(file.c_str());
        FSMatrix m;
        ASSERT_EQ(m.attachForEdit(matrix), 0);
        const FIObject* named = c.build(m);
        // findProperty() returns a pointer that is dereferenced further down, so a null one ends
        // the test here.
        ASSERT_NE(named, nullptr);
        ExceptionHandler::instance().clear();
        EXPECT_EQ(m.save(PathName(file.c_str())), -1);
        EXPECT_EQ(raisedNumbers(), std::vector<int>{170009}) << raisedText();
        ASSERT_FALSE(raised().empty());
        EXPECT_NE(raised()[0].text.find(file), std::string::npos) << raised()[0].text;
        EXPECT_NE(raised()[0].text.find(named->id.asString().chars()), std::string::npos) << raised()[0].text;
        EXPECT_FALSE(exists(file));
        // The second half of each case: with a file in place the refusal must leave its bytes
        // alone, just as it made none before.
        dir.write("refused.mtx", "kept\n");
        EXPECT_EQ(m.save(PathName(file.c_str())), -1);
        EXPECT_EQ(testsupport::TempDir::read(file), "kept\n");
    }
}

TEST_F(FSMatrixTest, WritingFailuresHaveTheirMessages) {
    buildExample();
    // The directory "missing" is not made, so opening the file fails. That gives the same pair as
    // reading an absent file: the system error, then 10202 with the path.
    const std::string file = path("missing/example.mtx");
    EXPECT_EQ(fs.save(PathName(file.c_str())), -1);
    EXPECT_EQ(severities(), (std::vector<int>{SYSERR, ERROR}));
    ASSERT_EQ(raised().size(), 2u);
    EXPECT_EQ(raised()[1].number, 10202);
    EXPECT_NE(raised()[1].text.find(file), std::string::npos);
    ExceptionHandler::instance().clear();
    // The types alone come to 200 x 100 = 20000 characters, more than a usual stream buffer, so
    // output reaches the device while rows are still being written.
    for (int i = 0; i < 200; ++i) new FIRow(&fs, String(std::string(100, 'r').c_str()), fs.lastRow());
    // On Linux this device can be opened, but writes to it fail for lack of space. The failure
    // thus comes after the opening, with its own number 170003, and is reported once however many
    // writes fail.
    EXPECT_EQ(fs.save(PathName("/dev/full")), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{170003});
    EXPECT_NE(raised()[0].text.find("/dev/full"), std::string::npos);
}

TEST_F(FSMatrixTest, AMatrixLoadedFromTheRepositoryIsWrittenAndReadBackWithItsLabelsAndProperties) {
    fs.clear();
    storeExample(matrix);
    ASSERT_EQ(fs.load(matrix), 0) << raisedText();
    // Makes sure that the content really consists of the classes used for loaded records, so that
    // save() is tried on these and not on the FIRow and FICell objects the other tests build.
    ASSERT_NE(dynamic_cast<FSRow*>(fs.firstRow()), nullptr);
    ASSERT_NE(dynamic_cast<FSCell*>(fs.firstRow()->next->firstCell()), nullptr);
    ASSERT_NE(dynamic_cast<FSLabel*>(fs.firstRow()->labels.at(0)), nullptr);
    const std::string file = path("stored.mtx");
    ASSERT_EQ(fs.save(PathName(file.c_str())), 0) << raisedText();
    FSMatrix reader;
    attachReader(reader);
    ASSERT_EQ(reader.load(PathName(file.c_str())), 0) << raisedText();
    EXPECT_EQ(chainText(reader), "A() B(x y)");
    FIRow* readA = reader.firstRow();
    EXPECT_EQ(readA->sourceId, a.id);
    ASSERT_EQ(readA->labels.count(), 1);
    EXPECT_EQ(readA->labels.at(0)->value, String("Widget"));
    // A label read from a file counts as created, like the rows, although the one it was written
    // from came from the repository.
    EXPECT_EQ(readA->labels.at(0)->state, FIObject::kCreated);
    ASSERT_EQ(readA->labels.at(0)->itemRefs.count(), 1);
    EXPECT_EQ(readA->labels.at(0)->itemRefs.at(0)->name, String("Widget"));
    EXPECT_EQ(readA->labels.at(0)->itemRefs.at(0)->itemType, String("Class"));
    FICell* readX = readA->next->firstCell();
    EXPECT_EQ(readX->getPropertyValue(String("colour")), String("red"));
    // The property must refer to the new identifier of the cell read, not to the former one that
    // stands in the file.
    EXPECT_EQ(readX->properties.at(0)->objectId, readX->id);
    // One label, one reference and one property were read, and each is listed as a change of its
    // own, apart from the rows and cells that hold them.
    EXPECT_EQ(reader.labelChanges().count(), 1);
    EXPECT_EQ(reader.itemRefChanges().count(), 1);
    EXPECT_EQ(reader.propertyChanges().count(), 1);
}

}  // namespace
}  // namespace fsmatrix_test
}  // namespace matrixtest
