// Statements through the embedded-SQL client against a real database file: prepared
// statements with descriptor areas, cursors, values cut to fit and read in pieces, long
// binaries through connection variables, the engine's error codes and its transactions.
#include "platform/esql/SqlCode.h"
#include "tests/platform/EsqlFixture.h"
#include "tests/platform/RunProgram.h"

#include <iterator>

// The file's names apart from those of the other files compiled in one unit with it.
namespace esql_statement_test {

using namespace platformtest;

namespace {

// Drives the client's dbpp_ calls and compares result codes, descriptor entries and stored rows
// with the expected ones. Each test starts with table t, and its calls share the communication
// area ca, whose sqlcode tells of the latest call and so must be read before the next one. A query
// is prepared, its areas are described or bound, and then it is either executed straight into an
// area or opened as a cursor, fetched and, for long values, read on in pieces. Inserted rows stay
// in an open transaction until a commit, so several tests also read the database file through a
// second program.
constexpr char kCursor[] = "SSACursor";
constexpr int32_t kShortText = 255;     // a string output of 255 bytes holds 254 characters
constexpr int32_t kPieceLength = 4098;  // a counted piece: 2-byte count and 4096 bytes
constexpr size_t kPieceBytes = 4096;
constexpr int32_t kUnknownLength = 32767;  // what describe reports for a value of no declared size

// Adds table t and the helpers for inserting, opening, piecewise reading and piecewise sending.
// The helpers leave their last result in ca, so a test that wants a code or message must read it
// before calling another one.
class EsqlStatementTest : public EsqlTest {
protected:
    void SetUp() override {
        EsqlTest::SetUp();
        // Creating a table commits by itself, so a second connection finds t from the start, with
        // no rows, even before a test commits anything.
        mustExec("CREATE TABLE t (c_id VARCHAR(40) PRIMARY KEY, c_n INTEGER, c_s LONG VARCHAR, "
                 "c_b LONG BINARY)");
    }

    // Inserts a row with a text through a host value.
    void insertText(const std::string& id, int32_t number, const std::string& text) {
        SqlStatementNumber statement = 0;
        dbpp_prepare_describe(&ca, &statement, "INSERT INTO t (c_id, c_n, c_s) VALUES (?, ?, ?)", nullptr);
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // without the row.
        ASSERT_EQ(ca.sqlcode, 0) << message();
        Area input = makeArea(3);
        // The entries take writable pointers, so the const arguments are copied. The copies must
        // live until the execute call below, because the area holds just their addresses.
        std::string idText = id, sText = text;
        // The length counts the closing NUL: the id "a" is bound with length 2.
        setEntry(input->sqlvar[0], DT_STRING, int32_t(idText.size() + 1), &idText[0]);
        setEntry(input->sqlvar[1], DT_INT, sizeof number, &number);
        setEntry(input->sqlvar[2], DT_STRING, int32_t(sText.size() + 1), &sText[0]);
        dbpp_execute_into(&ca, statement, input.get(), nullptr);
        ASSERT_EQ(ca.sqlcode, 0) << message();
        dbpp_dropstmt(&ca, &statement);
    }

    // Opens the cursor on a SELECT without host values; answers the statement.
    SqlStatementNumber openSelect(const std::string& text) {
        // One cursor name serves the whole fixture, and opening it while it is open is an error. A
        // caller must therefore drop the returned statement, which also closes the cursor, before
        // it calls this again.
        SqlStatementNumber statement = 0;
        dbpp_prepare_describe(&ca, &statement, text.c_str(), nullptr);
        // EXPECT is used because GoogleTest's ASSERT macros work only in functions returning void.
        // After a failed prepare the open is still tried, and its failure is recorded too.
        EXPECT_EQ(ca.sqlcode, 0) << message();
        dbpp_open(&ca, kCursor, statement, nullptr);
        EXPECT_EQ(ca.sqlcode, 0) << message();
        return statement;
    }

    // Reads a column of the current row from `offset` in counted pieces until the indicator
    // says nothing more follows; answers the pieces' bytes and counts them.
    std::string readPieces(unsigned column, uint32_t offset, int32_t type, int& pieces) {
        // Needs an open cursor standing on a row; columns count from 1. The offset is where the
        // caller's own reading stopped, so the result can be appended to what it already has.
        Area piece = makeArea(1);
        Counted buffer(kPieceBytes);
        setEntry(piece->sqlvar[0], type + DT_NULLS_ALLOWED, kPieceLength, buffer.data());
        std::string result;
        pieces = 0;
        do {
            // The offset grows by the bytes received so far. For a text of 10000 bytes begun at
            // 254 the calls ask for 254, 4350 and 8446, and the last one brings the remaining
            // 1554.
            dbpp_get_data(&ca, kCursor, column, offset + uint32_t(result.size()), piece.get());
            EXPECT_GE(ca.sqlcode, 0) << message();
            // Leaves before the buffer and the indicator are read, since after a failed call they
            // may still hold the previous piece and the loop might not end.
            if (ca.sqlcode < 0) break;
            result += buffer.value();
            ++pieces;
        } while (*piece->sqlvar[0].sqlind > 0);
        return result;
    }

    // Fills the connection variable tmpbin with `bytes`, piece by piece, as a long binary is sent.
    void sendLongBinary(const std::string& bytes, int& pieceStatements) {
        // The variable must not exist yet, so a caller that sends twice on one connection has to
        // drop it in between.
        mustExec("CREATE VARIABLE tmpbin LONG BINARY");
        // Gives the appending below a value to start from. For empty input the loop does not run,
        // and this assignment alone makes the stored value a blob of length 0.
        mustExec("SET tmpbin = ''");
        Area piece = makeArea(1);
        Counted buffer(kPieceBytes);
        // The entry is bound once to the buffer's memory, and each pass refills that same memory.
        // This holds as long as setting the buffer does not move its data.
        setEntry(piece->sqlvar[0], DT_BINARY, kPieceLength, buffer.data());
        pieceStatements = 0;
        // For 8193 bytes the pieces start at 0, 4096 and 8192; substr cuts the last one to the
        // single byte left.
        for (size_t at = 0; at < bytes.size(); at += kPieceBytes) {
            buffer.set(bytes.substr(at, kPieceBytes));
            // Each piece gets a statement of its own, prepared, executed and dropped, and the
            // variable carries the growing value from one to the next.
            SqlStatementNumber statement = 0;
            dbpp_prepare_describe(&ca, &statement, "SET tmpbin = tmpbin || :binbuffer", nullptr);
            ASSERT_EQ(ca.sqlcode, 0) << message();
            dbpp_execute_into(&ca, statement, piece.get(), nullptr);
            ASSERT_EQ(ca.sqlcode, 0) << message();
            dbpp_dropstmt(&ca, &statement);
            ++pieceStatements;
        }
    }

    // Runs the sqlite3 program on the database file, which is a separate connection and so sees
    // committed data only. Columns come back separated by a bar, and each row ends with a newline.
    std::string outside(const std::string& statement) { return sqlite3Output(database, statement); }
};

TEST_F(EsqlStatementTest, DescribesAndFetchesSeveralRows) {
    insertText("b", 2, "second");
    insertText("a", 1, "first");
    insertText("c", 3, "third");
    SqlStatementNumber statement = 0;
    Area output = makeArea(1);
    // Cleared beforehand, so that the 2 checked below can only have come from the describe.
    output->sqld = 0;
    dbpp_prepare_describe(&ca, &statement, "SELECT DISTINCT c_id, c_n FROM t ORDER BY c_id", output.get());
    ASSERT_EQ(ca.sqlcode, 0) << message();
    EXPECT_EQ(output->sqld, 2);  // two columns, though the area has room for one
    EXPECT_STREQ(output->sqlvar[0].sqlname, "c_id");
    EXPECT_EQ(output->sqlvar[0].sqltype & ~DT_NULLS_ALLOWED, DT_VARCHAR);

    // The count from the first describe tells how large the area must be; the same statement is
    // then described again without preparing it anew.
    output = makeArea(2);
    dbpp_describe(&ca, statement, output.get(), SQL_DESCRIBE_OUTPUT);
    ASSERT_EQ(output->sqld, 2);
    EXPECT_EQ(output->sqlvar[1].sqltype & ~DT_NULLS_ALLOWED, DT_INT);
    Area input = makeArea(1);
    dbpp_describe(&ca, statement, input.get(), SQL_DESCRIBE_INPUT);
    EXPECT_EQ(input->sqld, 0);

    char id[kShortText];
    int32_t number = 0;
    setEntry(output->sqlvar[0], DT_STRING, kShortText, id);
    setEntry(output->sqlvar[1], DT_INT, sizeof number, &number);
    dbpp_open(&ca, kCursor, statement, nullptr);
    ASSERT_EQ(ca.sqlcode, 0) << message();
    std::string seen;
    // The rows went in as b, a, c, so the expected text also shows that the ordering was applied.
    for (int row = 0; row < 3; ++row) {
        dbpp_fetch(&ca, kCursor, output.get());
        ASSERT_EQ(ca.sqlcode, 0) << message();
        seen += std::string(id) + std::to_string(number) + " ";
    }
    EXPECT_EQ(seen, "a1 b2 c3 ");
    dbpp_fetch(&ca, kCursor, output.get());
    EXPECT_EQ(ca.sqlcode, esql::SQL_NOT_FOUND);
    dbpp_close(&ca, kCursor);
    EXPECT_EQ(ca.sqlcode, 0);
    // Reaching the end of the rows did not close the cursor, so the first close succeeds and this
    // second one finds nothing open.
    dbpp_close(&ca, kCursor);
    EXPECT_EQ(ca.sqlcode, esql::SQL_CURSOR_NOT_OPEN);
    // Closing the cursor leaves the statement prepared. Dropping it also sets the caller's number
    // to 0, so it cannot be used again by mistake.
    dbpp_dropstmt(&ca, &statement);
    EXPECT_EQ(statement, 0u);
}

TEST_F(EsqlStatementTest, DescribesColumnTypesAndLengthsByTheirDeclaredTypes) {
    // A declared column type with the type and length that describe should report for it. The type
    // is given without the null flag, which is added when comparing.
    struct Case {
        const char* declared;
        int32_t type;
        int32_t length;
    };
    // For character and binary columns with a usable size, the reported length is that size plus
    // the count stored in front of the bytes. Numbers report their plain width, with no count.
    const Case cases[] = {
        {"VARCHAR(40)", DT_VARCHAR, 40 + SQL_COUNT_SIZE},
        {"LONG VARCHAR", DT_VARCHAR, kUnknownLength},
        {"BINARY(16)", DT_BINARY, 16 + SQL_COUNT_SIZE},
        {"INTEGER", DT_INT, 4},
        {"SMALLINT", DT_SMALLINT, 2},
        {"DOUBLE", DT_DOUBLE, 8},
        {"REAL", DT_FLOAT, 4},
        {"DATE", DT_STRING, kUnknownLength},
        // Sizes no counted entry can have read as no size at all.
        {"VARCHAR(2147483647)", DT_VARCHAR, kUnknownLength},
        {"VARCHAR(99999999999999999999)", DT_VARCHAR, kUnknownLength},
        {"BINARY(-5)", DT_BINARY, kUnknownLength},
    };
    std::string columns;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Builds a column list such as "c0 VARCHAR(40), c1 LONG VARCHAR", so a column's number is
        // also its index in the cases.
        columns += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].declared;
    }
    mustExec("CREATE TABLE kinds (" + columns + ")");
    SqlStatementNumber statement = 0;
    Area output = makeArea(unsigned(std::size(cases)));
    dbpp_prepare_describe(&ca, &statement, "SELECT * FROM kinds", output.get());
    ASSERT_EQ(ca.sqlcode, 0) << message();
    ASSERT_EQ(output->sqld, int32_t(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SQLVAR& entry = output->sqlvar[i];
        // No column is declared NOT NULL, so each reported type carries the null flag.
        EXPECT_EQ(entry.sqltype, cases[i].type + DT_NULLS_ALLOWED) << cases[i].declared;
        EXPECT_EQ(entry.sqllen, cases[i].length) << cases[i].declared;
        EXPECT_EQ(std::string(entry.sqlname), "c" + std::to_string(i));
    }
    dbpp_dropstmt(&ca, &statement);
}

TEST_F(EsqlStatementTest, HostValuesAreCountedAndBoundInOrder) {
    insertText("a", 1, "x");
    insertText("b", 2, "y");
    SqlStatementNumber statement = 0;
    dbpp_prepare_describe(&ca, &statement, "SELECT c_n FROM t WHERE c_id = ? AND c_s = ?", nullptr);
    ASSERT_EQ(ca.sqlcode, 0) << message();
    Area input = makeArea(2);
    dbpp_describe(&ca, statement, input.get(), SQL_DESCRIBE_INPUT);
    EXPECT_EQ(input->sqld, 2);
    char id[] = "b", s[] = "y";
    setEntry(input->sqlvar[0], DT_STRING, sizeof id, id);
    setEntry(input->sqlvar[1], DT_STRING, sizeof s, s);
    Area output = makeArea(1);
    // The column is an INTEGER but the host variable has 16 bits: the value is converted to the
    // type of the entry, which works here because 2 fits.
    int16_t number = 0;
    setEntry(output->sqlvar[0], DT_SMALLINT, sizeof number, &number);
    dbpp_execute_into(&ca, statement, input.get(), output.get());
    EXPECT_EQ(ca.sqlcode, 0) << message();
    EXPECT_EQ(number, 2);

    // The statement has two markers, and the area now claims a single value. The mismatch is
    // reported instead of running with one value unbound.
    input->sqld = 1;
    dbpp_execute_into(&ca, statement, input.get(), output.get());
    EXPECT_EQ(ca.sqlcode, esql::SQL_HOST_VALUES);
    // The entry still points at s, so changing the array changes the bound value. The pair b and z
    // matches no row, and a query executed without a cursor then gives the not-found code.
    s[0] = 'z';
    input->sqld = 2;
    dbpp_execute_into(&ca, statement, input.get(), output.get());
    EXPECT_EQ(ca.sqlcode, esql::SQL_NOT_FOUND);
}

TEST_F(EsqlStatementTest, CutsALongTextTo254CharactersWithWarning101) {
    const std::string text(300, 'x');
    insertText("a", 1, text);
    SqlStatementNumber statement = openSelect("SELECT c_s, c_id FROM t");
    Area output = makeArea(2);
    char s[kShortText], id[kShortText];
    setEntry(output->sqlvar[0], DT_STRING, kShortText, s);
    setEntry(output->sqlvar[1], DT_STRING, kShortText, id);
    dbpp_fetch(&ca, kCursor, output.get());
    EXPECT_EQ(ca.sqlcode, esql::SQL_TRUNCATED);
    EXPECT_EQ(std::string(s), text.substr(0, kShortText - 1));
    // For a cut value the indicator holds the full length, here 300, while 0 marks one that
    // arrived whole. The warning covers the fetch as a whole, and the second column is still
    // delivered.
    EXPECT_EQ(*output->sqlvar[0].sqlind, 300);
    EXPECT_STREQ(id, "a");
    EXPECT_EQ(*output->sqlvar[1].sqlind, 0);
    dbpp_dropstmt(&ca, &statement);
}

TEST_F(EsqlStatementTest, ReadsA10000CharacterTextInPieces) {
    std::string text;
    // The alphabet repeats every 26 characters, and neither 254 nor 4096 is a multiple of 26, so a
    // piece read twice or from a wrong offset would change the text.
    for (int i = 0; i < 10000; ++i) text += char('a' + i % 26);
    insertText("a", 1, text);
    SqlStatementNumber statement = openSelect("SELECT c_n, c_s FROM t");
    Area output = makeArea(2);
    int32_t number = 0;
    char s[kShortText];
    setEntry(output->sqlvar[0], DT_INT, sizeof number, &number);
    setEntry(output->sqlvar[1], DT_STRING, kShortText, s);
    dbpp_fetch(&ca, kCursor, output.get());
    ASSERT_EQ(ca.sqlcode, esql::SQL_TRUNCATED);
    ASSERT_GT(*output->sqlvar[1].sqlind, 0);
    std::string received = s;
    int pieces = 0;
    // The fetched part is 254 characters long, so reading goes on at offset 254 of column 2
    // without a gap or an overlap.
    received += readPieces(2, uint32_t(received.size()), DT_VARCHAR, pieces);
    EXPECT_EQ(received, text);
    EXPECT_EQ(pieces, 3);  // 254 with the row, then 4096, 4096 and 1554
    dbpp_dropstmt(&ca, &statement);
}

TEST_F(EsqlStatementTest, KeepsATrailingBlankAndMarksNull) {
    insertText("a", 1, "abc ");
    // Leaves c_n and c_s null. The id n sorts after a, so this row comes with the second fetch.
    mustExec("INSERT INTO t (c_id) VALUES ('n')");
    SqlStatementNumber statement = openSelect("SELECT c_s, c_n FROM t ORDER BY c_id");
    Area output = makeArea(2);
    char s[kShortText];
    int32_t number = 7;
    setEntry(output->sqlvar[0], DT_STRING, kShortText, s);
    setEntry(output->sqlvar[1], DT_INT, sizeof number, &number);
    dbpp_fetch(&ca, kCursor, output.get());
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(std::string(s), "abc ");
    dbpp_fetch(&ca, kCursor, output.get());
    EXPECT_EQ(ca.sqlcode, 0);
    // A null gives indicator -1 and also clears the host variable. Otherwise s would still hold
    // "abc " and number the 1 of the first row.
    EXPECT_EQ(*output->sqlvar[0].sqlind, -1);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(*output->sqlvar[1].sqlind, -1);
    EXPECT_EQ(number, 0);
    dbpp_dropstmt(&ca, &statement);
}

TEST_F(EsqlStatementTest, StoresLongBinariesThroughAConnectionVariable) {
    std::string bytes;
    for (int i = 0; i < 8193; ++i) bytes += char((i * 7) % 256);  // NUL and 0xFF among them
    int pieceStatements = 0;
    sendLongBinary(bytes, pieceStatements);
    EXPECT_EQ(pieceStatements, 3);  // 4096, 4096 and 1 bytes
    mustExec("INSERT INTO 'DBA'.t (c_id, c_b) VALUES ('long', tmpbin)");
    // Needed before the next send, which creates a variable of the same name.
    mustExec("DROP VARIABLE tmpbin");

    int emptyPieces = 0;
    sendLongBinary("", emptyPieces);
    EXPECT_EQ(emptyPieces, 0);
    mustExec("INSERT INTO t (c_id, c_b) VALUES ('empty', tmpbin)");
    mustExec("COMMIT WORK");
    // The first row was inserted under the owner name 'DBA' and the second without one, and both
    // are found in the same table. The type blob shows that the bytes were not stored as text,
    // even for the empty value.
    EXPECT_EQ(outside("SELECT c_id, typeof(c_b), length(c_b) FROM t ORDER BY c_id"),
              "empty|blob|0\nlong|blob|8193\n");

    SqlStatementNumber statement = openSelect("SELECT c_b FROM t WHERE c_id = 'long'");
    Area output = makeArea(1);
    // The slot has room for its count and the bytes within 255 in total, so the fetch delivers
    // just the start of the value and the pieces supply the rest.
    Counted slot(kShortText - SQL_COUNT_SIZE);
    setEntry(output->sqlvar[0], DT_BINARY, slot.length(), slot.data());
    dbpp_fetch(&ca, kCursor, output.get());
    ASSERT_EQ(ca.sqlcode, esql::SQL_TRUNCATED);
    std::string received = slot.value();
    EXPECT_EQ(received.size(), size_t(kShortText - SQL_COUNT_SIZE));
    int pieces = 0;
    received += readPieces(1, uint32_t(received.size()), DT_BINARY, pieces);
    EXPECT_EQ(received, bytes);
    dbpp_dropstmt(&ca, &statement);
}

TEST_F(EsqlStatementTest, ConnectionVariablesExistOnce) {
    mustExec("CREATE VARIABLE tmpbin LONG BINARY");
    EXPECT_EQ(exec("CREATE VARIABLE tmpbin LONG BINARY"), esql::SQL_ITEM_EXISTS);
    mustExec("SET tmpbin = ''");  // empties what an earlier statement left
    mustExec("DROP VARIABLE tmpbin");
    EXPECT_EQ(exec("DROP VARIABLE tmpbin"), esql::SQL_VARIABLE_NOT_FOUND);
    // Assigning to a dropped variable fails; SET does not create one.
    EXPECT_EQ(exec("SET tmpbin = ''"), esql::SQL_VARIABLE_NOT_FOUND);
}

TEST_F(EsqlStatementTest, MapsEngineErrorsToTheirCodes) {
    insertText("a", 1, "x");
    struct ErrorCase {
        const char* statement;
        int32_t code;
        const char* text;
    };
    // The cases run in order on one connection, after the row a has been inserted but not
    // committed, so the first one collides with it.
    const ErrorCase cases[] = {
        {"INSERT INTO t (c_id) VALUES ('a')", esql::SQL_PRIMARY_KEY, "Primary key for table 't' is not unique"},
        {"SELECT c_id FROM nosuch", esql::SQL_TABLE_NOT_FOUND, "Table 'nosuch' not found"},
        {"SELECT c_nosuch FROM t", esql::SQL_COLUMN_NOT_FOUND, "Column 'c_nosuch' not found"},
        {"SELEKT c_id FROM t", esql::SQL_SYNTAX, "Syntax error near 'SELEKT'"},
        {"CREATE TABLE t (a INTEGER)", esql::SQL_ITEM_EXISTS, "Item 't' already exists"},
        {"DELETE FROM t; DELETE FROM t", esql::SQL_SYNTAX, "Syntax error near ' DELETE FROM t'"},
        {"GRANT CONNECT TO DBA IDENTIFIED", esql::SQL_SYNTAX, "Syntax error near 'GRANT'"},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(exec(c.statement), c.code) << c.statement;
        // The message belongs to the latest call, so it is read before anything else is executed.
        EXPECT_EQ(message(), c.text) << c.statement;
    }
    EXPECT_EQ(outside("SELECT count(*) FROM t"), "0\n");  // nothing committed yet
    mustExec("COMMIT WORK");
    // The row survived the errors above. It also shows that the text with two DELETE statements
    // was refused as a whole, without running the first one.
    EXPECT_EQ(outside("SELECT count(*) FROM t"), "1\n");
}

TEST_F(EsqlStatementTest, UpdateOrDeleteTouchingNoRowGives100) {
    insertText("a", 1, "x");
    EXPECT_EQ(exec("UPDATE t SET c_n = 5 WHERE c_id = 'none'"), esql::SQL_NOT_FOUND);
    EXPECT_EQ(exec("DELETE FROM t WHERE c_id = 'none'"), esql::SQL_NOT_FOUND);
    EXPECT_EQ(exec("UPDATE 'DBA'.t SET c_n = 5 WHERE c_id = 'a'"), 0);
    // Code 100 is for UPDATE and DELETE: an INSERT whose SELECT yields no row still succeeds.
    EXPECT_EQ(exec("INSERT INTO t (c_id) SELECT c_id FROM t WHERE 0"), 0);
    EXPECT_EQ(exec("DELETE FROM t"), 0);
}

TEST_F(EsqlStatementTest, NumbersOutOfRangeAreErrorsNotWrongValues) {
    mustExec("INSERT INTO t (c_id, c_n) VALUES ('big', 70000)");
    SqlStatementNumber statement = 0;
    dbpp_prepare_describe(&ca, &statement, "SELECT c_n FROM t", nullptr);
    Area output = makeArea(1);
    int16_t small = 0;
    setEntry(output->sqlvar[0], DT_SMALLINT, sizeof small, &small);
    dbpp_execute_into(&ca, statement, nullptr, output.get());
    // 70000 does not fit 16 bits, whose largest value is 32767. The same statement remains usable
    // after the error and is executed again with a wider variable.
    EXPECT_EQ(ca.sqlcode, esql::SQL_OUT_OF_RANGE);
    int32_t number = 0;
    setEntry(output->sqlvar[0], DT_INT, sizeof number, &number);
    dbpp_execute_into(&ca, statement, nullptr, output.get());
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(number, 70000);
}

TEST_F(EsqlStatementTest, CursorCallsNeedAnOpenCursorWithARow) {
    insertText("a", 1, "x");
    Area piece = makeArea(1);
    Counted buffer(kPieceBytes);
    setEntry(piece->sqlvar[0], DT_VARCHAR, kPieceLength, buffer.data());
    dbpp_fetch(&ca, kCursor, nullptr);
    EXPECT_EQ(ca.sqlcode, esql::SQL_CURSOR_NOT_OPEN);
    SqlStatementNumber statement = openSelect("SELECT c_s FROM t");
    // The cursor is open but stands before its first row, so there is no value to read yet.
    dbpp_get_data(&ca, kCursor, 1, 0, piece.get());
    EXPECT_EQ(ca.sqlcode, esql::SQL_NO_CURRENT_ROW);
    // Opening an open cursor is refused and leaves it as it was: the fetch that follows still gets
    // the row.
    dbpp_open(&ca, kCursor, statement, nullptr);
    EXPECT_EQ(ca.sqlcode, esql::SQL_CURSOR_OPEN);
    // A fetch without an area moves to the row without delivering values, which can then be read
    // one by one with dbpp_get_data.
    dbpp_fetch(&ca, kCursor, nullptr);
    EXPECT_EQ(ca.sqlcode, 0);
    // The query has one column, so 2 is out of range. The row stays current, as the next call
    // shows.
    dbpp_get_data(&ca, kCursor, 2, 0, piece.get());
    EXPECT_EQ(ca.sqlcode, esql::SQL_BAD_DESCRIPTOR);
    dbpp_get_data(&ca, kCursor, 1, 0, piece.get());
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(buffer.value(), "x");
    dbpp_dropstmt(&ca, &statement);  // closes the cursor as well
    dbpp_fetch(&ca, kCursor, nullptr);
    EXPECT_EQ(ca.sqlcode, esql::SQL_CURSOR_NOT_OPEN);
    // The drop set the number to 0, which names no statement.
    dbpp_execute_into(&ca, statement, nullptr, nullptr);
    EXPECT_EQ(ca.sqlcode, esql::SQL_STATEMENT_INVALID);
}

TEST_F(EsqlStatementTest, ANullCursorNameNamesNoCursor) {
    insertText("a", 1, "x");
    SqlStatementNumber statement = 0;
    dbpp_prepare_describe(&ca, &statement, "SELECT c_id FROM t", nullptr);
    ASSERT_EQ(ca.sqlcode, 0) << message();
    dbpp_open(&ca, "", statement, nullptr);  // a cursor whose name is empty
    ASSERT_EQ(ca.sqlcode, 0) << message();
    // Null is not taken for the empty name, although a cursor of that name is open. The two
    // refused calls leave that cursor alone, so it can still be fetched from and closed.
    dbpp_fetch(&ca, nullptr, nullptr);
    EXPECT_EQ(ca.sqlcode, esql::SQL_CURSOR_NOT_OPEN);
    dbpp_close(&ca, nullptr);
    EXPECT_EQ(ca.sqlcode, esql::SQL_CURSOR_NOT_OPEN);
    dbpp_fetch(&ca, "", nullptr);
    EXPECT_EQ(ca.sqlcode, 0) << message();
    dbpp_close(&ca, "");
    EXPECT_EQ(ca.sqlcode, 0) << message();
    dbpp_dropstmt(&ca, &statement);
}

TEST_F(EsqlStatementTest, CommitAndRollbackAreSeenFromASecondConnection) {
    mustExec("COMMIT WORK");
    insertText("kept", 1, "x");
    EXPECT_EQ(outside("SELECT count(*) FROM t"), "0\n");
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT c_id FROM t"), "kept\n");

    insertText("lost", 2, "y");
    mustExec("ROLLBACK WORK");
    EXPECT_EQ(outside("SELECT c_id FROM t"), "kept\n");
    // From outside, a row rolled back looks the same as one not yet committed. Counting on the
    // test's own connection tells them apart: 1 means that the row lost is really gone.
    SqlStatementNumber statement = 0;
    dbpp_prepare_describe(&ca, &statement, "SELECT count(*) FROM t", nullptr);
    Area output = makeArea(1);
    int32_t count = 0;
    setEntry(output->sqlvar[0], DT_INT, sizeof count, &count);
    dbpp_execute_into(&ca, statement, nullptr, output.get());
    EXPECT_EQ(count, 1);

    insertText("again", 3, "z");  // the transaction after ROLLBACK WORK is open
    // With 0 the connection is kept and the next insert works; with 1, below, the rollback also
    // ends the connection and clears it in ca.
    dbpp_rollback(&ca, 0);
    EXPECT_EQ(ca.sqlcode, 0);
    insertText("last", 4, "w");
    dbpp_rollback(&ca, 1);
    EXPECT_EQ(ca.connection, nullptr);
    EXPECT_EQ(outside("SELECT c_id FROM t"), "kept\n");
}

TEST_F(EsqlStatementTest, DataDefinitionCommitsWhatIsOpen) {
    insertText("a", 1, "x");
    mustExec("CREATE TABLE u (a INTEGER)");
    // Has nothing left to undo: CREATE TABLE had already committed the row before it and the new
    // table itself.
    mustExec("ROLLBACK WORK");
    EXPECT_EQ(outside("SELECT count(*) FROM t"), "1\n");
    EXPECT_EQ(outside("SELECT name FROM sqlite_master WHERE name = 'u'"), "u\n");

    insertText("b", 1, "y");  // c_n repeats: the index below cannot be made
    EXPECT_EQ(exec("CREATE UNIQUE INDEX t_n ON t (c_n)"), esql::SQL_INDEX_NOT_UNIQUE);
    mustExec("ROLLBACK WORK");
    EXPECT_EQ(outside("SELECT count(*) FROM t"), "2\n");  // committed before the index was tried
}

TEST_F(EsqlStatementTest, SetOptionIsStored) {
    Area value = makeArea(1);
    char one[] = "1";
    setEntry(value->sqlvar[0], DT_STRING, sizeof one, one);
    // Stored without a COMMIT, as the query from outside shows.
    dbpp_setoption(&ca, 0, "PUBLIC", "Isolation_level", value.get());
    EXPECT_EQ(ca.sqlcode, 0) << message();
    mustExec("SET OPTION PUBLIC.Blocking = 'On'");
    mustExec("SET TEMPORARY OPTION Date_format = 'YYYY'");
    // Date_format is missing because a temporary option is not written to the table. The quotes
    // around On belong to the statement and are not part of the value.
    EXPECT_EQ(outside("SELECT user_name, option_name, option_value FROM esql_options ORDER BY option_name"),
              "PUBLIC|Blocking|On\nPUBLIC|Isolation_level|1\n");
    // Setting an option to nothing removes its row, so of the two stored options one remains.
    mustExec("SET OPTION PUBLIC.Blocking =");
    EXPECT_EQ(outside("SELECT count(*) FROM esql_options"), "1\n");
}

TEST_F(EsqlStatementTest, BadDescriptorsAreRefused) {
    SqlStatementNumber statement = 0;
    dbpp_prepare_describe(&ca, &statement, "INSERT INTO t (c_id, c_b) VALUES ('a', ?)", nullptr);
    Area input = makeArea(1);
    Counted value(4);
    value.set("abcd");
    setEntry(input->sqlvar[0], DT_BINARY, 3, value.data());  // counts more than its length
    dbpp_execute_into(&ca, statement, input.get(), nullptr);
    EXPECT_EQ(ca.sqlcode, esql::SQL_BAD_DESCRIPTOR);
    // A type number the client does not know is refused before anything is inserted.
    setEntry(input->sqlvar[0], 999, 4, value.data());
    dbpp_execute_into(&ca, statement, input.get(), nullptr);
    EXPECT_EQ(ca.sqlcode, esql::SQL_BAD_DESCRIPTOR);
    // The count of 4 is now within the entry's length of 4. Had a refused attempt above inserted
    // its row, the primary key a would make this one fail.
    setEntry(input->sqlvar[0], DT_BINARY, 4, value.data());
    dbpp_execute_into(&ca, statement, input.get(), nullptr);
    EXPECT_EQ(ca.sqlcode, 0) << message();
    EXPECT_EQ(exec("COMMIT WORK"), 0);
    EXPECT_EQ(outside("SELECT hex(c_b) FROM t"), "61626364\n");
}

}  // namespace

}  // namespace esql_statement_test
