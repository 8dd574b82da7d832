// SSAQuery through the global-database operations against a real database file: every kind
// of statement, values of every type in and out, single-row and several-row reads, long
// texts and long binaries in pieces, the where values after a long value, binary host values
// cut to 255 bytes, and engine errors reported with the engine's code and text.
#include "database/SSAQuery.h"

#include "base/Binary.h"
#include "base/Date.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "database/Database.h"
#include "database/DirectoryText.h"
#include "database/LongValue.h"
#include "database/SSADbHandler.h"
#include "orb/OBID.h"
#include "platform/esql/DatabaseFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace ssa_query_test {

namespace {

// The same constant goes to createDatabaseFile and to setPassword, so connect opens the file with
// the password it was created with.
constexpr char kPassword[] = "secret";
constexpr int kPageSize = 4096;

// There is no column c_text: a long text named c_text is spread over c_text_t, a state number, and
// c_text_s, the characters. Only c_id carries a constraint, so a test inserts just the columns it
// needs and the others stay null.
constexpr char kCreateTable[] =
    "CREATE TABLE item0 (c_id VARCHAR(40) PRIMARY KEY, c_name VARCHAR(254), c_dir VARCHAR(254), "
    "c_path VARCHAR(254), c_version VARCHAR(40), c_ref VARCHAR(40), c_bin BINARY(255), "
    "c_date INTEGER, c_short SMALLINT, c_int INTEGER, c_long INTEGER, c_float REAL, "
    "c_text_t SMALLINT, c_text_s LONG VARCHAR, c_blob LONG BINARY)";

// Keeps the order of the error stack, so comparing the whole vector checks the number of messages
// and their sequence as well as the codes.
std::vector<int> stackNumbers() {
    std::vector<int> numbers;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) numbers.push_back(errors.at(i).number());
    return numbers;
}

std::string stackText() {
    std::string text;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) text += std::string(errors.at(i).text().chars()) + "\n";
    return text;
}

// A text of length characters that does not repeat within a piece, so that a piece read
// from a wrong offset shows.
std::string varyingText(size_t length) {
    std::string text;
    // The characters run from '!' to '~', so no blank occurs and the text never ends in one. The
    // term i / 91 shifts the pattern: index 0 gives '!', and index 94, where i * 7 alone would
    // give '!' again, gives the next character, a double quote.
    for (size_t i = 0; i < length; ++i) text += char('!' + (i * 7 + i / 91) % 94);
    return text;
}

// length bytes, every byte value among them (zero included).
Binary varyingBytes(size_t length) {
    std::string bytes;
    // 31 is odd, so the first 256 positions take each byte value once; shorter results lack some.
    // The term i / 256 then shifts the sequence: byte 0 is 0 but byte 256 is 1, which makes a
    // piece read from a wrong offset differ.
    for (size_t i = 0; i < length; ++i) bytes += char((i * 31 + i / 256) % 256);
    return Binary(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Googletest builds a new fixture object for each test, so each one works on its own directory,
// database file and empty table. The error stack is the exception: it is one shared instance and
// has to be cleared by hand.
class SSAQueryTest : public ::testing::Test {
protected:
    // The order matters: the handler is installed and the file exists before the Database
    // connects, and the table is created over that connection. A failed ASSERT here keeps the test
    // body from running.
    void SetUp() override {
        SSADbHandler::install();
        ExceptionHandler::instance().clear();
        std::string error;
        ASSERT_TRUE(esql::createDatabaseFile(dir.file("repo.db"), kPageSize, kPassword, error)) << error;
        // The directory and the name "repo" have to lead to the file repo.db created above, so the
        // file name and these arguments change together.
        db_ = std::make_unique<Database>(String(), String(), String(dir.path().c_str()), String("repo"),
                                         String("DBA"), String());
        db_->setPassword(String(kPassword), 0);
        ASSERT_EQ(SSADbHandler::of(db())->connect(), 0) << stackText();
        db().newStatement(kCreateTable);
        ASSERT_EQ(db().execute(), 0) << stackText();
    }
    // Disconnects only while this database is still the connected one, because
    // StatementsFailWithoutAConnection has already disconnected by itself. The stack is cleared so
    // that messages a test provoked don't reach the next one.
    void TearDown() override {
        if (Database::connected() == db_.get()) SSADbHandler::of(db())->disconnect();
        db_.reset();
        ExceptionHandler::instance().clear();
    }

    Database& db() { return *db_; }

    // Inserts a row of an identifier and a name.
    void insertNamed(const char* id, const char* name) {
        // A statement is built by calls on the database: a new... call starts it, the following
        // calls add its parts, and execute runs it.
        db().newInsert();
        db().insertInto("item0");
        db().insertValue("c_id", id);
        db().insertValue("c_name", String(name));
        // ASSERT in a helper leaves only the helper, not the calling test. It also needs a void
        // function, which is why number and text, which return values, use EXPECT.
        ASSERT_EQ(db().execute(), 0) << stackText();
    }
    // One number of the engine's own computing, read through an int column.
    int number(const std::string& expression, const char* id) {
        // A select that finds no row leaves its variables alone, so a failed read returns -1, a
        // number no test expects.
        int result = -1;
        db().newSelect();
        db().select(expression.c_str(), &result);
        db().from("item0");
        db().where("c_id = ", id);
        EXPECT_EQ(db().execute(), 0) << stackText();
        return result;
    }
    // The expression enters the select list as written, so a test can have the engine itself
    // compute substr, typeof or coalesce and compare what is really stored, apart from the long
    // value reading under test.
    std::string text(const std::string& expression, const char* id) {
        String result;
        db().newSelect();
        db().select(expression.c_str(), &result);
        db().from("item0");
        db().where("c_id = ", id);
        EXPECT_EQ(db().execute(), 0) << stackText();
        return result.chars();
    }
    void insertLongText(const char* id, const std::string& value) {
        db().newInsert();
        db().insertInto("item0");
        db().insertValue("c_id", id);
        // The length is passed along, so the String does not depend on finding the end of the text
        // by itself. The LongText type is what makes the statement write c_text_t and c_text_s
        // instead of a column c_text.
        db().insertValue("c_text", LongText(String(value.c_str(), static_cast<unsigned>(value.size()))));
        ASSERT_EQ(db().execute(), 0) << stackText();
    }
    void insertLongBinary(const char* id, const Binary& value) {
        db().newInsert();
        db().insertInto("item0");
        db().insertValue("c_id", id);
        db().insertValue("c_blob", LongBinary(value));
        ASSERT_EQ(db().execute(), 0) << stackText();
    }
    // The long text of a row, read by execute (one row) and by fetch (a row list).
    void readLongText(const char* id, String& single, String& fetched) {
        LongText value;
        db().newSelect();
        db().select("c_text", &value);
        db().from("item0");
        db().where("c_id = ", id);
        EXPECT_EQ(db().execute(), 0) << stackText();
        single = value;
        // A second variable, not the first one again: otherwise a fetch that delivered nothing
        // would still show the text left by execute and the test would pass.
        LongText listed;
        db().newSelect();
        db().select("c_text", &listed);
        db().from("item0");
        db().where("c_id = ", id);
        EXPECT_EQ(db().fetch(), 0) << stackText();
        fetched = listed;
        // The fetch after the only row reports the end of the rows with -1 and status 100. It also
        // finishes the statement, which is dropped at that point and would otherwise stay open
        // behind the next one.
        EXPECT_EQ(db().fetch(), -1);
        EXPECT_EQ(db().status(), 100);
    }
    void readLongBinary(const char* id, Binary& single, Binary& fetched) {
        LongBinary value;
        db().newSelect();
        db().select("c_blob", &value);
        db().from("item0");
        db().where("c_id = ", id);
        EXPECT_EQ(db().execute(), 0) << stackText();
        single = value;
        // As with the long text, a fresh variable keeps the result of execute from passing as the
        // result of fetch.
        LongBinary listed;
        db().newSelect();
        db().select("c_blob", &listed);
        db().from("item0");
        db().where("c_id = ", id);
        EXPECT_EQ(db().fetch(), 0) << stackText();
        fetched = listed;
        EXPECT_EQ(db().fetch(), -1);
    }

    // Declared before db_ so that it is destroyed after it: the directory must outlive the
    // database whose file lies in it.
    testsupport::TempDir dir;
    std::unique_ptr<Database> db_;
};

// ---- statement texts of long values ----

TEST_F(SSAQueryTest, LongValueTexts) {
    LongText text;
    LongBinary binary;
    String name;
    struct Case {
        std::string expected;
        Query* query;
    };
    // The statements are only built, never executed, so they all exist side by side until the loop
    // below compares and drops them.
    std::vector<Case> cases;
    {
        Query* q = db().newSelect();
        // The alias may come as a prefix of the column or as the third argument; both end up as
        // v_i, the form the from clause gives to i.
        q->select("i.c_name", &name);
        q->select("c_text", &text, "i");
        q->from("item0", "i");
        // One select of a long text yields two columns, the state first and the characters second.
        cases.push_back({"SELECT v_i.c_name,v_i.c_text_t,v_i.c_text_s FROM item0 v_i", q});
    }
    {
        Query* q = db().newSelect();
        q->select("c_blob", &binary);
        q->from("item0");
        cases.push_back({"SELECT c_blob FROM item0", q});
    }
    {
        Query* q = db().newInsert();
        q->insertInto("item0");
        q->insertValue("c_id", "x");
        q->insertValue("c_text", LongText("abc "));
        // The state is written into the statement as a number while the characters are a host
        // value. "abc " ends in a blank, which gives state 2.
        cases.push_back({"INSERT INTO item0 (c_id,c_text_t,c_text_s) VALUES (?,2,?)", q});
    }
    {
        Query* q = db().newInsert();
        q->insertInto("item0");
        q->insertValue("c_blob", LongBinary(varyingBytes(3)));
        cases.push_back({"INSERT INTO item0 (c_blob) VALUES (tmpbin)", q});
    }
    {
        Query* q = db().newUpdate();
        q->update("item0");
        q->setValue("c_name", "n");
        q->setValue("c_text", LongText(String(varyingText(300).c_str())));
        q->where("c_id = ", "x");
        // 300 characters exceed the 254 of the short form, hence state 3. The two blanks before
        // the last question mark are expected: one belongs to the condition "c_id = ", the other
        // is put in front of the placeholder.
        cases.push_back({"UPDATE item0 SET c_name=?,c_text_t=3,c_text_s=? WHERE c_id =  ?", q});
    }
    {
        Query* q = db().newUpdate();
        q->update("item0");
        q->setValue("c_blob", LongBinary(varyingBytes(3)));
        cases.push_back({"UPDATE item0 SET c_blob=tmpbin", q});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(c.query->buildText(db()).chars()), c.expected);
        // Execute and the last fetch drop their statement, but these never run, so each has to be
        // dropped here.
        db().dropQuery(c.query);
    }
}

TEST_F(SSAQueryTest, CountsInputAndOutputEntries) {
    LongText text;
    String name;
    int n = 0;
    Query* select = db().newSelect();
    select->select("c_name", &name);
    select->select("c_int", &n);
    select->select("c_text", &text);
    select->from("item0");
    select->where("c_id = ", "x");
    // c_name and c_int take one entry each and c_text takes two, for its state and its characters,
    // which makes 4. The where value is the single input.
    EXPECT_EQ(select->outputCount(), 4);
    EXPECT_EQ(select->inputCount(), 1);
    db().dropQuery(select);

    Query* update = db().newUpdate();
    update->update("item0");
    update->setValue("c_name", "n");
    update->setValue("c_blob", LongBinary(varyingBytes(5)));
    update->where("c_id = ", "x");
    // The long binary travels in the connection variable and takes no input entry.
    EXPECT_EQ(update->inputCount(), 2);
    EXPECT_EQ(update->outputCount(), 0);
    db().dropQuery(update);
}

// ---- every kind of statement ----

TEST_F(SSAQueryTest, ValuesOfEveryTypeRoundTrip) {
    const OBID id(0x7F000001u, 12345u);
    // The length is given because the first byte is zero, which would end the data at once if it
    // were taken as a C string.
    const Binary bytes("\x00\x01\xff", 3);
    db().newInsert();
    db().insertInto("item0");
    db().insertValue("c_id", "row");
    // Quotes, a semicolon and a question mark would end the literal or count as a placeholder if
    // the value were pasted into the statement; as a host value they must come back untouched.
    db().insertValue("c_name", String("O'Neil; \"quoted\" ?"));
    db().insertValue("c_dir", DirectoryText(""));
    db().insertValue("c_path", PathName("/repo/dir/file.txt"));
    db().insertValue("c_version", VersionNumber("1.2.3"));
    db().insertValue("c_ref", id);
    db().insertValue("c_bin", bytes);
    db().insertValue("c_date", Date(1000000000));
    db().insertValue("c_short", static_cast<short>(-3));
    db().insertValue("c_int", 42);
    db().insertValue("c_long", 100000L);
    // 1.5 has an exact binary form, so the value read from the REAL column can be compared with ==
    // further down.
    db().insertValue("c_float", 1.5f);
    ASSERT_EQ(db().execute(), 0) << stackText();

    String name;
    // Starts with a text other than the expected one, so the "." checked below, the form in which
    // an empty directory comes back, can only stem from the read.
    DirectoryText directory("unchanged");
    PathName path;
    VersionNumber version;
    OBID ref;
    Binary binary;
    Date date;
    short shortNumber = 0;
    int intNumber = 0;
    long longNumber = 0;
    float floatNumber = 0;
    db().newSelect();
    db().select("p.c_name", &name);
    db().select("c_dir", &directory, "p");
    db().select("c_path", &path, "p");
    db().select("c_version", &version);
    db().select("c_ref", &ref);
    db().select("c_bin", &binary);
    db().select("c_date", &date);
    db().select("c_short", &shortNumber);
    db().select("c_int", &intNumber);
    db().select("c_long", &longNumber);
    db().select("c_float", &floatNumber);
    db().from("item0", "p");
    db().where("p.c_id = ", "row");
    ASSERT_EQ(db().execute(), 0) << stackText();
    EXPECT_STREQ(name.chars(), "O'Neil; \"quoted\" ?");
    EXPECT_STREQ(directory.chars(), ".");
    EXPECT_STREQ(path.fullName(), "/repo/dir/file.txt");
    EXPECT_STREQ(version.text().chars(), "1.2.3");
    EXPECT_EQ(ref, id);
    EXPECT_EQ(binary, bytes);
    EXPECT_EQ(date.seconds(), 1000000000);
    EXPECT_EQ(shortNumber, -3);
    EXPECT_EQ(intNumber, 42);
    EXPECT_EQ(longNumber, 100000L);
    EXPECT_EQ(floatNumber, 1.5f);
    EXPECT_TRUE(stackNumbers().empty());
}

TEST_F(SSAQueryTest, NilIdentifierIsWrittenAndReadAsZero) {
    db().newInsert();
    db().insertInto("item0");
    db().insertValue("c_id", "row");
    db().insertValue("c_ref", OBID());
    ASSERT_EQ(db().execute(), 0) << stackText();
    EXPECT_EQ(text("c_ref", "row"), "0");
    // Starts as a non-nil identifier, so isNil below proves that the read has overwritten it. The
    // table holds one row, so the select needs no condition.
    OBID ref(1u, 2u);
    db().newSelect();
    db().select("c_ref", &ref);
    db().from("item0");
    ASSERT_EQ(db().execute(), 0);
    EXPECT_TRUE(ref.isNil());
}

TEST_F(SSAQueryTest, UpdateDeleteDistinctAndLiteralStatements) {
    insertNamed("a", "first");
    insertNamed("b", "second");
    insertNamed("c", "second");

    db().newUpdate();
    db().update("item0");
    db().setValue("c_name", String("changed"));
    db().setValue("c_int", 7);
    db().where("c_id = ", "b");
    ASSERT_EQ(db().execute(), 0) << stackText();
    EXPECT_EQ(text("c_name", "a"), "first");
    EXPECT_EQ(text("c_name", "b"), "changed");
    EXPECT_EQ(number("c_int", "b"), 7);

    // All values literal: executed without preparation.
    db().newDelete();
    // Only row b has 7 in c_int. In a and c the column is null, which no comparison matches, so
    // they survive.
    db().deleteFrom("item0");
    db().where("c_int = ", 7);
    ASSERT_EQ(db().execute(), 0) << stackText();
    // A where value: prepared.
    db().newDelete();
    db().deleteFrom("item0");
    db().where("c_id = ", "a");
    ASSERT_EQ(db().execute(), 0) << stackText();

    db().newStatement("INSERT INTO item0 (c_id, c_name) VALUES ('d', 'second')");
    ASSERT_EQ(db().execute(), 0) << stackText();

    String name;
    std::vector<std::string> names;
    db().newSelectDistinct();
    db().select("c_name", &name);
    db().from("item0");
    while (db().fetch() == 0) names.push_back(name.chars());
    // Fetch returns -1 both at the end of the rows and on an error; only status 100 shows that the
    // loop ended because no row was left.
    EXPECT_EQ(db().status(), 100);
    EXPECT_EQ(names, std::vector<std::string>{"second"});
    // Rows c and d both exist and both hold "second", so the single name above is the work of
    // DISTINCT and not of a missing row.
    EXPECT_EQ(number("count(*)", "c") + number("count(*)", "d"), 2);
}

TEST_F(SSAQueryTest, ChangingNoRowGives100WithoutAMessage) {
    insertNamed("a", "first");
    db().newUpdate();
    db().update("item0");
    db().setValue("c_name", String("x"));
    db().where("c_id = ", "absent");
    // The return value is the same as for an error. A caller tells the two apart by status 100 and
    // the empty error stack.
    EXPECT_EQ(db().execute(), -1);
    EXPECT_EQ(db().status(), 100);
    db().newDelete();
    db().deleteFrom("item0");
    // The number is written into the statement as a literal, so this delete runs without
    // preparation, while the update above is prepared; both ways must report 100.
    db().where("c_int = ", 99);
    EXPECT_EQ(db().execute(), -1);
    EXPECT_EQ(db().status(), 100);
    EXPECT_TRUE(stackNumbers().empty());
    EXPECT_EQ(text("c_name", "a"), "first");
}

// ---- reading ----

TEST_F(SSAQueryTest, SingleRowSelectWithoutRowGives100AndKeepsTheVariables) {
    insertNamed("a", "first");
    String name("unchanged");
    int n = 5;
    db().newSelect();
    db().select("c_name", &name);
    db().select("c_int", &n);
    db().from("item0");
    db().where("c_id = ", "absent");
    EXPECT_EQ(db().execute(), -1);
    EXPECT_EQ(db().status(), 100);
    EXPECT_TRUE(stackNumbers().empty());
    EXPECT_STREQ(name.chars(), "unchanged");
    EXPECT_EQ(n, 5);
    // The statement is dropped even though it found no row, so nothing is left behind for the next
    // one.
    EXPECT_EQ(db().queries().count(), 0);
}

// The rows are inserted as b, c, a, so the expected order can come only from the order by clause
// and not from the order of insertion.
TEST_F(SSAQueryTest, FetchesSeveralRowsInOrder) {
    insertNamed("b", "second");
    insertNamed("c", "third");
    insertNamed("a", "first");
    String id;
    String name;
    std::vector<std::string> rows;
    db().newSelect();
    db().select("c_id", &id);
    db().select("c_name", &name);
    db().from("item0");
    db().orderBy("c_id");
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(db().fetch(), 0) << stackText();
        rows.push_back(std::string(id.chars()) + "=" + name.chars());
    }
    EXPECT_EQ(db().fetch(), -1);
    EXPECT_EQ(db().status(), 100);
    EXPECT_EQ(rows, (std::vector<std::string>{"a=first", "b=second", "c=third"}));
    // The fetch that reports the end also drops the statement.
    EXPECT_EQ(db().queries().count(), 0);
    EXPECT_TRUE(stackNumbers().empty());
}

// The engine holds a short text column to its declared width: a longer value is refused
// with the engine's code and text and nothing of the statement is stored, so no later read
// can deliver a cut value as a success. Values that fit, up to the width, read back whole.
TEST_F(SSAQueryTest, ShortTextsBeyondTheDeclaredWidthAreRefusedOnWrite) {
    const std::string value = varyingText(300);
    db().newInsert();
    db().insertInto("item0");
    db().insertValue("c_id", "a");
    db().insertValue("c_name", String(value.c_str()));
    EXPECT_EQ(db().execute(), -1);
    // The status keeps the engine's negative code, while the stack holds it as the positive 638,
    // followed by 110032 for the failed statement.
    EXPECT_EQ(db().status(), -638);
    ASSERT_EQ(stackNumbers(), (std::vector<int>{638, 110032}));
    EXPECT_STREQ(ExceptionHandler::instance().at(0).text().chars(),
                 "Right truncation of string data: item0.c_name holds at most 254 bytes");
    ExceptionHandler::instance().clear();
    // count(*) gives one row holding 0 when nothing matches, so this read succeeds even though the
    // refused row is absent.
    EXPECT_EQ(number("count(*)", "a"), 0);

    const std::string widest = varyingText(254);
    insertNamed("b", widest.c_str());
    EXPECT_EQ(text("c_name", "b"), widest);
    EXPECT_EQ(number("length(c_name)", "b"), 254);

    // The limit holds for an update too: 254 bytes were accepted above, 255 are refused here, and
    // the old value must remain whole.
    db().newUpdate();
    db().update("item0");
    db().setValue("c_name", String(varyingText(255).c_str()));
    db().where("c_id = ", "b");
    EXPECT_EQ(db().execute(), -1);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{638, 110032}));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(text("c_name", "b"), widest);
    EXPECT_TRUE(stackNumbers().empty());
}

// Every width counts, not only 254, also for values written as literals, and the width is
// one of bytes, as the read slots count them.
TEST_F(SSAQueryTest, EveryDeclaredWidthIsHeldInBytes) {
    // c_id is declared with 40 bytes, so 41 letters are one too many.
    db().newStatement(("INSERT INTO item0 (c_id) VALUES ('" + std::string(41, 'v') + "')").c_str());
    EXPECT_EQ(db().execute(), -1);
    ASSERT_FALSE(stackNumbers().empty());
    EXPECT_EQ(stackNumbers().front(), 638);
    EXPECT_NE(stackText().find("item0.c_id holds at most 40 bytes"), std::string::npos) << stackText();
    ExceptionHandler::instance().clear();

    std::string twoByteLetters;
    // These two bytes are one letter in UTF-8. 128 letters make 256 bytes, which is over the width
    // of 254 although the number of letters is far below it.
    for (int i = 0; i < 128; ++i) twoByteLetters += "\xc3\xa9";
    db().newInsert();
    db().insertInto("item0");
    db().insertValue("c_id", "e");
    db().insertValue("c_name", String(twoByteLetters.c_str()));
    EXPECT_EQ(db().execute(), -1);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{638, 110032}));
    ExceptionHandler::instance().clear();
    // 254 bytes are exactly 127 letters, so the cut splits none. The identifier "e" can be used
    // again because the refused insert stored no row.
    insertNamed("e", twoByteLetters.substr(0, 254).c_str());
    EXPECT_EQ(text("c_name", "e"), twoByteLetters.substr(0, 254));
}

// ---- long texts ----

TEST_F(SSAQueryTest, LongTextsRoundTripWithTheirStates) {
    struct Case {
        const char* id;
        std::string value;
        int state;
        std::string stored;
    };
    const std::string tenThousand = varyingText(10000);
    const std::string exactPiece = varyingText(254 + 4096);  // the row's part, then one whole piece
    // State 1 marks a text of up to 254 characters, state 3 a longer one. State 2 marks a short
    // text ending in a blank, stored with '@' in place of that blank. The lengths 254 and 255
    // stand on both sides of the limit.
    const Case cases[] = {
        {"long", tenThousand, 3, tenThousand},
        {"piece", exactPiece, 3, exactPiece},
        {"blank", "abc ", 2, "abc@"},
        {"empty", "", 1, ""},
        {"short", varyingText(254), 1, varyingText(254)},
        {"longest", varyingText(255), 3, varyingText(255)},
    };
    // All rows are stored before the first read, so a read that ignored its where value would meet
    // the wrong text. The longest one needs several pieces: 10000 - 254 = 9746 characters, that is
    // two pieces of 4096 and one of 1554.
    for (const Case& c : cases) insertLongText(c.id, c.value);
    for (const Case& c : cases) {
        EXPECT_EQ(number("c_text_t", c.id), c.state) << c.id;
        EXPECT_EQ(number("length(c_text_s)", c.id), static_cast<int>(c.stored.size())) << c.id;
        EXPECT_EQ(text("substr(c_text_s, 1, 200)", c.id), c.stored.substr(0, 200)) << c.id;
        String single;
        String fetched;
        readLongText(c.id, single, fetched);
        EXPECT_EQ(std::string(single.chars(), single.length()), c.value) << c.id;
        EXPECT_EQ(std::string(fetched.chars(), fetched.length()), c.value) << c.id;
    }
    EXPECT_TRUE(stackNumbers().empty()) << stackText();
}

TEST_F(SSAQueryTest, SelectOfOnlyALongTextWithOtherRows) {
    insertLongText("a", varyingText(5000));
    insertLongText("b", "b ");
    LongText value;
    std::vector<std::string> values;
    db().newSelect();
    db().select("c_text", &value);
    db().from("item0");
    // The order names the real column c_text_s, since c_text exists only as the name of the pair.
    db().orderBy("c_text_s");
    while (db().fetch() == 0) values.push_back(std::string(value.chars(), value.length()));
    EXPECT_EQ(db().status(), 100) << stackText();
    ASSERT_EQ(values.size(), 2u);
    // "b@" sorts after the varying text, which begins with '!'.
    EXPECT_EQ(values[0], varyingText(5000));
    EXPECT_EQ(values[1], "b ");
}

// The host values are the name, the long text and the identifier, in that order. If the long text
// shifted the ones after it, the condition would miss row b or change another row, hence the check
// that a still has its old text.
TEST_F(SSAQueryTest, UpdateWithALongTextBindsTheWhereValueAfterIt) {
    insertLongText("a", "old a");
    insertLongText("b", "old b");
    const std::string value = varyingText(6000);
    db().newUpdate();
    db().update("item0");
    db().setValue("c_name", String("named"));
    db().setValue("c_text", LongText(String(value.c_str())));
    db().where("c_id = ", "b");
    ASSERT_EQ(db().execute(), 0) << stackText();
    String single;
    String fetched;
    readLongText("b", single, fetched);
    EXPECT_EQ(std::string(single.chars()), value);
    readLongText("a", single, fetched);
    EXPECT_STREQ(single.chars(), "old a");
    EXPECT_EQ(text("c_name", "b"), "named");
}

// ---- binaries ----

TEST_F(SSAQueryTest, LongBinariesRoundTripInPieces) {
    struct Case {
        const char* id;
        size_t size;
    };
    // The sizes sit at the borders: 8193 is two pieces of 4096 and one more byte, 4096 is exactly
    // one piece, and 255 and 300 lie on either side of the limit for short binaries. An empty
    // binary must be stored as a blob of length 0, not as null.
    const Case cases[] = {{"pieces", 8193}, {"empty", 0}, {"short", 255}, {"onePiece", 4096}, {"row", 300}};
    for (const Case& c : cases) insertLongBinary(c.id, varyingBytes(c.size));
    for (const Case& c : cases) {
        EXPECT_EQ(text("typeof(c_blob)", c.id), "blob") << c.id;
        EXPECT_EQ(number("length(c_blob)", c.id), static_cast<int>(c.size)) << c.id;
        Binary single;
        Binary fetched;
        readLongBinary(c.id, single, fetched);
        EXPECT_EQ(single, varyingBytes(c.size)) << c.id;
        EXPECT_EQ(fetched, varyingBytes(c.size)) << c.id;
    }
    EXPECT_TRUE(stackNumbers().empty()) << stackText();
}

// The long binary takes no placeholder, so the where value directly follows the name among the
// host values. Rows a and c show that no other row was changed.
TEST_F(SSAQueryTest, UpdateWithALongBinaryAndAWhereValueChangesTheRightRow) {
    insertLongBinary("a", varyingBytes(10));
    insertLongBinary("b", varyingBytes(20));
    insertNamed("c", "other");
    const Binary replacement = varyingBytes(5000);
    db().newUpdate();
    db().update("item0");
    db().setValue("c_name", String("changed"));
    db().setValue("c_blob", LongBinary(replacement));
    db().where("c_id = ", "b");
    ASSERT_EQ(db().execute(), 0) << stackText();
    Binary single;
    Binary fetched;
    readLongBinary("b", single, fetched);
    EXPECT_EQ(single, replacement);
    readLongBinary("a", single, fetched);
    EXPECT_EQ(single, varyingBytes(10));
    EXPECT_EQ(text("c_name", "b"), "changed");
    // Row a was inserted without a name, so the column is null; coalesce turns that into a text
    // that can be compared.
    EXPECT_EQ(text("coalesce(c_name, 'none')", "a"), "none");
    EXPECT_EQ(text("c_name", "c"), "other");

    // A second statement with a long binary reuses the connection variable, emptied first.
    db().newUpdate();
    db().update("item0");
    // 7 bytes after 5000: anything left in the variable from the statement before would make this
    // value longer.
    db().setValue("c_blob", LongBinary(varyingBytes(7)));
    db().where("c_id = ", "a");
    ASSERT_EQ(db().execute(), 0) << stackText();
    readLongBinary("a", single, fetched);
    EXPECT_EQ(single, varyingBytes(7));
    readLongBinary("b", single, fetched);
    EXPECT_EQ(single, replacement);
}

// Unlike a short text that is too long, which is refused, a binary host value is shortened and
// stored: execute returns 0 and only message 110041 tells of the loss.
TEST_F(SSAQueryTest, BinaryHostValueLongerThan255BytesIsCut) {
    const Binary value = varyingBytes(300);
    db().newInsert();
    db().insertInto("item0");
    db().insertValue("c_id", "a");
    db().insertValue("c_bin", value);
    EXPECT_EQ(db().execute(), 0);
    EXPECT_EQ(stackNumbers(), std::vector<int>{110041});
    EXPECT_EQ(number("length(c_bin)", "a"), 255);
    Binary read;
    db().newSelect();
    db().select("c_bin", &read);
    db().from("item0");
    ASSERT_EQ(db().execute(), 0);
    EXPECT_EQ(read, Binary(value.data(), 255));
}

// ---- engine errors ----

TEST_F(SSAQueryTest, DuplicatePrimaryKeyReportsTheEngineCodeAndText) {
    insertNamed("a", "first");
    db().newInsert();
    db().insertInto("item0");
    db().insertValue("c_id", "a");
    db().insertValue("c_name", String("again"));
    EXPECT_EQ(db().execute(), -1);
    EXPECT_EQ(db().status(), -193);
    EXPECT_EQ(SSADbHandler::lastSqlCode(), -193);
    // The engine's own message comes first and the one with the statement's text second; the
    // checks on at(0) and at(1) rely on this order.
    ASSERT_EQ(stackNumbers(), (std::vector<int>{193, 110032}));
    ExceptionHandler& errors = ExceptionHandler::instance();
    EXPECT_EQ(errors.at(0).severity(), ERROR);
    EXPECT_NE(std::string(errors.at(0).text().chars()).find("item0"), std::string::npos) << stackText();
    EXPECT_NE(std::string(errors.at(1).text().chars()).find("INSERT INTO item0 (c_id,c_name)"),
              std::string::npos);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(text("c_name", "a"), "first");
}

TEST_F(SSAQueryTest, UnknownTableReportsTheEngineCode) {
    struct Case {
        const char* name;
        bool prepared;  // with a where value, the statement is prepared
    };
    // The same error has to be reported alike whether it arises on direct execution or in a
    // prepared statement. The stack is cleared on each turn because the comparison covers all of
    // it.
    for (const Case& c : {Case{"immediate", false}, Case{"prepared", true}}) {
        ExceptionHandler::instance().clear();
        db().newDelete();
        db().deleteFrom("nosuchtable");
        if (c.prepared) db().where("c_id = ", "a");
        EXPECT_EQ(db().execute(), -1) << c.name;
        EXPECT_EQ(db().status(), -141) << c.name;
        EXPECT_EQ(stackNumbers(), (std::vector<int>{141, 110032})) << c.name;
    }
    ExceptionHandler::instance().clear();
    String name;
    db().newSelect();
    db().select("c_name", &name);
    db().from("nosuchtable");
    EXPECT_EQ(db().fetch(), -1);
    EXPECT_EQ(db().status(), -141);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{141, 110032}));
    // A select that fails on its first fetch is dropped as well, just as one that ran to its end.
    EXPECT_EQ(db().queries().count(), 0);
}

TEST_F(SSAQueryTest, StatementsFailWithoutAConnection) {
    SSADbHandler::of(db())->disconnect();
    // Removes whatever the disconnect may have reported, so that the first message checked below
    // comes from the select.
    ExceptionHandler::instance().clear();
    String name;
    db().newSelect();
    db().select("c_name", &name);
    db().from("item0");
    db().where("c_id = ", "a");
    EXPECT_EQ(db().execute(), -1);
    EXPECT_NE(db().status(), 0);
    // Only the first message is fixed here, and of the status only that it is not 0; further
    // messages may follow.
    EXPECT_EQ(stackNumbers().front(), 110001);
}

}  // namespace

}  // namespace ssa_query_test
