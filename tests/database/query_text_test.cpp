// Statement texts built by Query through the Database's building operations, byte for byte,
// with ZQ_dbowner unset; host values and where values beside the texts; the class operations
// quoteString, splitQualifiedName and qualifyAliases.
#include "tests/database/RecordingEngine.h"

#include "base/Date.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "database/DirectoryText.h"
#include "database/LongValue.h"
#include "orb/OBID.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace query_text_test {

namespace {

using testdb::RecordingEngine;

// A non-nil identifier whose text form the expected texts use for "<ID>".
const OBID& sampleId() {
    // Built once, on the first call, because the constructor takes only two of the numbers and the
    // rest are assigned one by one. Every caller then gets a reference to the same object.
    static const OBID id = [] {
        OBID made(0x7F000001u, 1000u);
        made.sequence = 42;
        made.className = "Corporate";
        made.implemId = 3;
        return made;
    }();
    return id;
}

// Targets of the result columns (they must outlive the statements).
OBID idTarget;
// The statements built below are given the address of such a target. They stand at namespace scope
// because the build functions capture nothing.
String stringTarget;
int intTarget = 0;
LongText longTextTarget;

// One statement and all that should reach the engine for it. The cases fill the members by
// position, so a new member or a changed order touches every case.
struct TextCase {
    const char* name;
    // A plain function pointer, to which a lambda converts only when it has no captures. The
    // function only builds; the test executes.
    void (*build)(Database& db);
    std::string expected;  // "<ID>" stands for the quoted text form of sampleId()
    // The texts behind the "?" markers of inserted or set columns, in marker order. Texts of
    // conditions are expected in whereValues instead, so a value on the wrong side fails the case.
    std::vector<std::string> hostTexts;
    std::vector<std::string> whereValues;
    // Only the number of binaries is compared here; QueryBinaryValue checks their bytes.
    size_t hostBinaries;
    bool longInput;
};

// Puts the quoted sample identifier in place of each "<ID>". Quotes are added without doubling,
// which is right only while the sample's class name holds none. The search restarts at the
// beginning each time, so it ends only because the inserted text does not itself hold "<ID>".
std::string withId(std::string text) {
    std::string quotedId = std::string("'") + sampleId().asString().chars() + "'";
    for (size_t at = text.find("<ID>"); at != std::string::npos; at = text.find("<ID>")) {
        text.replace(at, 4, quotedId);
    }
    return text;
}

const std::vector<TextCase>& textCases() {
    // Static, so that pointers to the cases stay good: QueryRecycled keeps the address of each one
    // while it runs.
    static const std::vector<TextCase> cases = {
        {"SelectWithQualifierAndIdentifierCondition",
         [](Database& db) {
             // The qualifier "p" becomes "v_p" in the column, the table alias and the condition,
             // while c_name, given none, stays bare. Two blanks stand before the value: one ends
             // the condition text, the other is put before each value.
             db.newSelect();
             db.select("c_id", &idTarget, "p");
             db.select("c_name", &stringTarget);
             db.from("corporate0", "p");
             db.where("p.c_id = ", sampleId());
         },
         "SELECT v_p.c_id,c_name FROM corporate0 v_p WHERE v_p.c_id =  <ID>", {}, {}, 0, false},
        {"OrderByMakesSelectDistinct",
         [](Database& db) {
             db.newSelect();
             db.select("c_id", &idTarget, "p");
             db.select("c_name", &stringTarget);
             db.from("corporate0", "p");
             db.where("p.c_id = ", sampleId());
             db.orderBy("c_name");
         },
         "SELECT DISTINCT v_p.c_id,c_name FROM corporate0 v_p WHERE v_p.c_id =  <ID> ORDER BY c_name",
         {}, {}, 0, false},
        {"InsertNilIdentifierIntAndString",
         [](Database& db) {
             // The table is named after the values here, yet the text has it first, so the order
             // of these calls is free. The nil identifier is written as '0' and the number as
             // itself; only the String becomes a marker.
             db.newInsert();
             db.insertValue("c_id", OBID());
             db.insertValue("c_n", 5);
             db.insertValue("c_s", String("text"));
             db.insertInto("corporate0");
         },
         "INSERT INTO corporate0 (c_id,c_n,c_s) VALUES ('0',5,?)", {"text"}, {}, 0, false},
        {"UpdateWithIdentifierCondition",
         [](Database& db) {
             db.newUpdate();
             db.update("corporate0");
             db.setValue("c_n", 7);
             db.where("c_id = ", sampleId());
         },
         "UPDATE corporate0 SET c_n=7 WHERE c_id =  <ID>", {}, {}, 0, false},
        {"DeleteWithoutCondition",
         [](Database& db) {
             db.newDelete();
             db.deleteFrom("corporate0");
         },
         "DELETE FROM corporate0", {}, {}, 0, false},
        {"LiteralStatementEndsInOneBlank",
         [](Database& db) { db.newStatement("COMMIT WORK"); }, "COMMIT WORK ", {}, {}, 0, false},
        {"LiteralStatementPiecesEachFollowedByABlank",
         [](Database& db) {
             // The blank follows every piece, the last included: "SET OPTION x", "=" and 3 give
             // "SET OPTION x = 3 ".
             db.newStatement("SET OPTION x");
             db.appendText("=");
             db.appendText(3);
         },
         "SET OPTION x = 3 ", {}, {}, 0, false},
        {"NumbersDatesAndFloats",
         [](Database& db) {
             // All four are written into the text itself, so no host value is expected. The date
             // appears as its plain number, 86400.
             db.newInsert();
             db.insertInto("t");
             db.insertValue("c_f", 1.5f);
             db.insertValue("c_d", Date(86400));
             db.insertValue("c_s", static_cast<short>(-3));
             db.insertValue("c_l", -70000L);
         },
         "INSERT INTO t (c_f,c_d,c_s,c_l) VALUES (1.500000,86400,-3,-70000)", {}, {}, 0, false},
        {"SelectDistinctWithoutOrder",
         [](Database& db) {
             db.newSelectDistinct();
             db.select("c_id", &idTarget);
             db.from("t");
         },
         "SELECT DISTINCT c_id FROM t", {}, {}, 0, false},
        {"OrderTextGetsAliasQualification",
         [](Database& db) {
             // An alias equal to the table name is still prefixed, giving "t v_t", and the
             // ordering text must follow it. The text count(*) holds no point and passes
             // unchanged.
             db.newSelect();
             db.select("count(*)", &intTarget);
             db.from("t", "t");
             db.orderBy("t.c_x");
         },
         "SELECT DISTINCT count(*) FROM t v_t ORDER BY v_t.c_x", {}, {}, 0, false},
        {"QualifiedColumnTextWinsOverQualifierArgument",
         [](Database& db) {
             // Both a qualifier in the text and one as argument are given: "p" is used and "q"
             // appears nowhere.
             db.newSelect();
             db.select("p.c_name", &stringTarget, "q");
             db.from("project0", "p");
         },
         "SELECT v_p.c_name FROM project0 v_p", {}, {}, 0, false},
        {"TwoTablesAndConditionPiecesWithoutOperators",
         [](Database& db) {
             // Condition pieces are joined by one blank and nothing more, so the caller writes the
             // AND. Left out, the two conditions would stand side by side without an operator.
             db.newSelect();
             db.select("c_id", &idTarget, "a");
             db.from("tab1", "a");
             db.from("tab2", "b");
             db.where("a.c_id = b.c_ref");
             db.where("AND b.c_n = ", 4);
         },
         "SELECT v_a.c_id FROM tab1 v_a,tab2 v_b WHERE v_a.c_id = v_b.c_ref AND v_b.c_n =  4", {}, {},
         0, false},
        {"TextValuesInWhereTravelAsWhereValues",
         [](Database& db) {
             // Four kinds of text value all become "?" and are listed in the order of the where
             // calls; hostTexts stays empty although the statement has markers.
             db.newSelect();
             db.select("c_id", &idTarget);
             db.from("t");
             db.where("c_name = ", String("x"));
             db.where("AND c_dir = ", DirectoryText("d"));
             db.where("AND c_path = ", PathName("a/b.c"));
             db.where("AND c_z = ", "zt");
         },
         "SELECT c_id FROM t WHERE c_name =  ? AND c_dir =  ? AND c_path =  ? AND c_z =  ?", {},
         {"x", "d", "a/b.c", "zt"}, 0, false},
        {"NumbersDatesFloatsAndNilIdentifierInWhere",
         [](Database& db) {
             db.newDelete();
             db.deleteFrom("t");
             db.where("c_d = ", Date(5));
             db.where("AND c_f = ", 0.25f);
             db.where("AND c_l = ", 9L);
             db.where("AND c_s = ", static_cast<short>(-2));
             db.where("AND c_ref = ", OBID());
         },
         "DELETE FROM t WHERE c_d =  5 AND c_f =  0.250000 AND c_l =  9 AND c_s =  -2 AND c_ref =  '0'",
         {}, {}, 0, false},
        {"VersionNumbersAreQuotedLiterals",
         [](Database& db) {
             // A version number is written as a quoted literal and a String as a marker, both in
             // one SET list, so the number of host texts can be smaller than the number of
             // columns.
             db.newUpdate();
             db.update("t");
             db.setValue("c_v", VersionNumber("1.2"));
             db.setValue("c_w", String("w"));
             db.where("c_v = ", VersionNumber("1.1"));
         },
         "UPDATE t SET c_v='1.2',c_w=? WHERE c_v =  '1.1'", {"w"}, {}, 0, false},
        {"BinariesPathsDirectoriesAndTextsAreHostValues",
         [](Database& db) {
             // Four markers, but the values are split by kind: three in hostTexts and one in
             // hostBinaries. The first marker belongs to the binary, so an index into hostTexts is
             // not a marker's position.
             db.newInsert();
             db.insertInto("t");
             db.insertValue("c_b", Binary("ab", 2));
             db.insertValue("c_p", PathName("dir/f.txt"));
             db.insertValue("c_dir", DirectoryText("x/y"));
             db.insertValue("c_c", "zero");
         },
         "INSERT INTO t (c_b,c_p,c_dir,c_c) VALUES (?,?,?,?)", {"dir/f.txt", "x/y", "zero"}, {}, 1,
         false},
        {"LongValueAddsNoColumn",
         [](Database& db) {
             // The long value leaves no trace in the text, neither a column nor a marker. The flag
             // longInput is the one thing that shows it was given.
             db.newInsert();
             db.insertInto("t");
             db.insertValue("c_id", sampleId());
             db.insertValue("c_text", LongText("long"));
         },
         "INSERT INTO t (c_id) VALUES (<ID>)", {}, {}, 0, true},
        {"SelectOfOnlyALongColumnHasNoOrdinaryColumn",
         [](Database& db) {
             // The two blanks after SELECT enclose an empty column list: the long column is kept
             // apart from the ordinary ones and is not written.
             db.newSelect();
             db.select("p.c_text", &longTextTarget);
             db.from("t", "p");
         },
         "SELECT  FROM t v_p", {}, {}, 0, false},
        {"OnlyTheFirstTableOfAChangeCounts",
         [](Database& db) {
             db.newDelete();
             db.deleteFrom("first0");
             db.deleteFrom("second0");
         },
         "DELETE FROM first0", {}, {}, 0, false},
    };
    return cases;
}

// Runs each case on a database of its own. The pointer lets the database be made inside SetUp,
// after the engine is installed; as a plain member it would be made before SetUp ran and take its
// handler too early.
class QueryTextTest : public ::testing::TestWithParam<TextCase> {
protected:
    void SetUp() override {
        RecordingEngine::install();
        RecordingEngine::instance().reset();
        ExceptionHandler::instance().clear();
        db_ = std::make_unique<Database>();
    }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    std::unique_ptr<Database> db_;
};

TEST_P(QueryTextTest, SendsTheExactText) {
    const TextCase& c = GetParam();
    c.build(*db_);
    db_->execute();
    const auto& sent = RecordingEngine::instance().sent;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, withId(c.expected));
    EXPECT_EQ(sent[0].hostTexts, c.hostTexts);
    EXPECT_EQ(sent[0].whereValues, c.whereValues);
    EXPECT_EQ(sent[0].hostBinaries.size(), c.hostBinaries);
    EXPECT_EQ(sent[0].hasLongInput, c.longInput);
    // An executed statement leaves no query behind in the database's list.
    EXPECT_EQ(db_->queries().count(), 0);
}

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Statements, QueryTextTest, ::testing::ValuesIn(textCases()),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// A handler that reuses its queries gets one query recycled statement after statement: every
// statement, of whatever kind and in whatever order, is sent with the same text and values as
// from a new query, and the values taken from the caller are released once it has run.
TEST(QueryRecycled, SendsTheSameTextsAndValuesAsANewQuery) {
    RecordingEngine::install();
    RecordingEngine& engine = RecordingEngine::instance();
    engine.reset();
    // With this on, the handler hands out one query again and again, so anything a statement
    // leaves in it would show in the next.
    engine.reuseQueries = true;
    ExceptionHandler::instance().clear();
    Database db;
    // Forward, backward, forward again: for cases A, B, C the order is A B C C B A A B C.
    // Neighbours thus follow each other in both directions, and the first and last case also
    // follow themselves.
    std::vector<const TextCase*> order;
    for (const TextCase& c : textCases()) order.push_back(&c);
    for (auto it = textCases().rbegin(); it != textCases().rend(); ++it) order.push_back(&*it);
    for (const TextCase& c : textCases()) order.push_back(&c);
    const Query* first = nullptr;
    for (const TextCase* c : order) {
        // Emptied for each statement, so that sent[0] is the one just built.
        engine.sent.clear();
        c->build(db);
        // The first query's address is the reference: an equal address for every later statement
        // shows that the query really was recycled, without which the text checks would prove
        // nothing about reuse.
        if (first == nullptr) first = db.currentQuery();
        EXPECT_EQ(db.currentQuery(), first) << c->name;
        db.execute();
        ASSERT_EQ(engine.sent.size(), 1u) << c->name;
        EXPECT_EQ(engine.sent[0].text, withId(c->expected)) << c->name;
        EXPECT_EQ(engine.sent[0].hostTexts, c->hostTexts) << c->name;
        EXPECT_EQ(engine.sent[0].whereValues, c->whereValues) << c->name;
        EXPECT_EQ(engine.sent[0].hostBinaries.size(), c->hostBinaries) << c->name;
        EXPECT_EQ(engine.sent[0].hasLongInput, c->longInput) << c->name;
        EXPECT_EQ(db.queries().count(), 0) << c->name;
    }
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);

    // The host text and the where text are held by nothing but their own Strings afterwards.
    const String host = String("host ") + "text";
    const String where = String("where ") + "text";
    // One value goes through SET and one through WHERE, since the two are kept in separate lists
    // and each has to be released.
    db.newUpdate();
    db.update("t");
    db.setValue("c_a", host);
    db.where("c_b = ", where);
    ASSERT_EQ(db.execute(), 0);
    // Strings share a counted buffer. A count of 1 means host is its only holder again; 2 would
    // mean that the recycled query still keeps the caller's value.
    EXPECT_EQ(host.buffer()->refcount, 1u);
    EXPECT_EQ(where.buffer()->refcount, 1u);
    engine.reset();
}

TEST(QueryBinaryValue, TravelsUnchangedBesideTheMarker) {
    RecordingEngine::install();
    RecordingEngine::instance().reset();
    Database db;
    // A zero byte would cut the value short if it were handled as a C string, and the quote and
    // semicolon would change the statement if it were written into the text.
    const unsigned char bytes[] = {0x00, '\'', ';', 0xFF};
    db.newInsert();
    db.insertInto("t");
    db.insertValue("c_b", Binary(bytes, sizeof bytes));
    ASSERT_EQ(db.execute(), 0);
    const auto& sent = RecordingEngine::instance().sent;
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].hostBinaries.size(), 1u);
    EXPECT_EQ(sent[0].hostBinaries[0], Binary(bytes, sizeof bytes));
}

// The text sent for an INSERT of one value into column c.
template <class T>
std::string insertedText(const T& value) {
    // Installs and resets on each call, so the sent text is this value's alone. The type T picks
    // the insertValue overload under test.
    RecordingEngine::install();
    RecordingEngine::instance().reset();
    Database db;
    db.newInsert();
    db.insertInto("t");
    db.insertValue("c", value);
    EXPECT_EQ(db.execute(), 0);
    const auto& sent = RecordingEngine::instance().sent;
    // If nothing was sent the empty text is returned, so the caller's comparison fails instead of
    // an index running past the end.
    return sent.empty() ? std::string() : sent[0].text;
}

// A float is written as printf's "%f" writes it: ties at the seventh decimal, the largest and
// smallest floats, negative zero and the values that are no numbers included.
TEST(QueryFloatText, IsThePrintfFixedForm) {
    // The fractions over 128 are exact ties: 1/128 is 0.0078125 and becomes 0.007812, while 3/128
    // is 0.0234375 and becomes 0.023438, as the tie goes to the even digit. Rounding halves
    // upwards would fail the first.
    const float cases[] = {0.0f, -0.0f, 1.5f, 0.25f, 0.1f, -2.75f, 1.0f / 128, 3.0f / 128, 5.0f / 128,
                           -3.0f / 128, 5e-7f, 4.9999999e-7f, 1e-7f, 16777216.0f, 123456.789f, 1e20f,
                           std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    for (float value : cases) {
        // The longest text is that of the negated largest float: a sign, 39 digits, the point and
        // 6 decimals, 47 characters and the closing zero.
        char expected[64];
        std::snprintf(expected, sizeof expected, "%f", static_cast<double>(value));
        EXPECT_EQ(insertedText(value), std::string("INSERT INTO t (c) VALUES (") + expected + ")") << expected;
    }
}

// Floats of every exponent, with mantissas near their ends and ties at the seventh decimal,
// in a WHERE and in an INSERT, one after the other through one database: each text is the
// "%f" form of the float.
TEST(QueryFloatText, IsThePrintfFixedFormForEveryExponent) {
    std::vector<float> values;
    // Stops at 254 because exponent 255 encodes infinities and NaN, which the test above covers.
    // Exponent 0 gives the zeros and the denormal floats.
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
        for (std::uint32_t mantissa : {0u, 1u, 2u, 0x400000u, 0x2AAAAAu, 0x7FFFFEu, 0x7FFFFFu}) {
            for (std::uint32_t sign : {0u, 0x80000000u}) {
                // Puts the float together from its IEEE 754 fields: sign 0, exponent 127 and
                // mantissa 0x400000 give 0x3FC00000, which is 1.5. The bits are then copied with
                // memcpy, as reading them through a cast pointer would be undefined.
                const std::uint32_t bits = sign | (exponent << 23) | mantissa;
                float value = 0;
                std::memcpy(&value, &bits, sizeof value);
                values.push_back(value);
            }
        }
    }
    // Ties and near ties of the sixth decimal: odd multiples of 2^-k around a millionth.
    for (int k = 21; k <= 30; ++k) {
        // An odd number below 64 needs at most six bits, so each of these products is exact as a
        // float. For k = 21, odd = 1 is about 0.00000048 and prints as 0.000000, while odd = 3 is
        // about 0.00000143 and prints as 0.000001.
        for (int odd = 1; odd < 64; odd += 2) values.push_back(std::ldexp(static_cast<float>(odd), -k));
    }
    // 8388607.5 is the largest float that still has a fraction; the last three are 2^40, 2^41 and
    // 2^42.
    for (float value : {0.5e-6f, 1.5e-6f, 2.5e-6f, 0.0000125f, 1.0000005f, 8388607.5f, 1099511627776.0f,
                        1099511627776.0f * 2, 1099511627776.0f * 4}) {
        values.push_back(value);
        values.push_back(-value);
    }
    RecordingEngine::install();
    RecordingEngine::instance().reset();
    Database db;
    for (float value : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%f", static_cast<double>(value));
        db.newInsert();
        db.insertInto("t");
        db.insertValue("c", value);
        ASSERT_EQ(db.execute(), 0);
        db.newDelete();
        db.deleteFrom("t");
        // This condition text has no blank at its end, so only the blank put before each value
        // shows and the expected text has one, not two.
        db.where("c =", value);
        ASSERT_EQ(db.execute(), 0);
        const auto& sent = RecordingEngine::instance().sent;
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].text, std::string("INSERT INTO t (c) VALUES (") + expected + ")") << expected;
        EXPECT_EQ(sent[1].text, std::string("DELETE FROM t WHERE c = ") + expected) << expected;
        // Emptied each time round, or the check for exactly two statements would fail at the
        // second value.
        RecordingEngine::instance().sent.clear();
    }
}

// An identifier is its quoted text form; a quote in its class name is doubled.
TEST(QueryIdentifierText, IsTheQuotedTextForm) {
    OBID quoteInName = sampleId();
    quoteInName.className = "O'Brien";
    OBID largest = sampleId();
    // Every number at its greatest gives the longest numeric part, and a class name of two quotes
    // must come out as four.
    largest.hostId = largest.timeStamp = largest.sequence = largest.implemId = largest.extra = 0xFFFFFFFFu;
    largest.className = "''";
    OBID noName = sampleId();
    noName.className = String();
    OBID nonAscii = sampleId();
    // A two-byte UTF-8 character followed by 0xFF, which is never valid UTF-8: the name has to
    // pass byte for byte.
    nonAscii.className = "Caf\xc3\xa9\xff";
    nonAscii.extra = 0x01020304u;
    OBID onlySequence;
    onlySequence.sequence = 1;
    const OBID cases[] = {sampleId(), quoteInName, OBID(), largest, noName, nonAscii, onlySequence};
    for (const OBID& id : cases) {
        // The expected text comes from the general route, asString and then quoteString, with "0"
        // for a nil identifier.
        const std::string quoted = Query::quoteString(id.isNil() ? String("0") : id.asString()).chars();
        EXPECT_EQ(insertedText(id), "INSERT INTO t (c) VALUES (" + quoted + ")");
    }
    // States the doubled quote literally, independent of quoteString. The position found must
    // equal the length of the text before the value, 26, so the literal starts right after the
    // bracket.
    EXPECT_EQ(insertedText(quoteInName).find("'O''Brien:"), std::string("INSERT INTO t (c) VALUES (").size());
}

// Identifiers one after the other in the same column of a recycled query, repeated and changed
// in one number or one byte of the class name, with a number and other identifiers in that
// column between: each text holds the quoted text form of its own identifier.
TEST(QueryIdentifierText, RepeatedAndChangedIdentifiersInOneColumn) {
    RecordingEngine::install();
    RecordingEngine& engine = RecordingEngine::instance();
    engine.reset();
    engine.reuseQueries = true;
    OBID changedExtra = sampleId();
    changedExtra.extra = 9;
    OBID changedName = sampleId();
    changedName.className = "Corporatf";
    OBID sameNameApart = sampleId();
    // The same characters as the sample's class name, but joined at run time, so this identifier
    // is equal in content without being a copy of the sample.
    sameNameApart.className = String("Corpor") + "ate";
    // The order matters: repeats stand side by side, and the sample returns after each kind of
    // change. A text kept from the previous identifier would be wrong at a change, and one kept
    // from an earlier identifier would be wrong at a return.
    const OBID ids[] = {sampleId(), sampleId(), changedExtra, sampleId(), changedName, sameNameApart,
                        OBID(), OBID(), sampleId()};
    Database db;
    for (const OBID& id : ids) {
        db.newInsert();
        db.insertInto("t");
        db.insertValue("c", id);
        db.insertValue("d", 1);
        ASSERT_EQ(db.execute(), 0);
        // The second statement puts a number in the same column and has one column fewer, so a
        // leftover identifier or a leftover "d" would show.
        db.newInsert();
        db.insertInto("t");
        db.insertValue("c", 5);
        ASSERT_EQ(db.execute(), 0);
    }
    const auto& sent = engine.sent;
    ASSERT_EQ(sent.size(), 2 * (sizeof ids / sizeof ids[0]));
    for (std::size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i) {
        const String quoted = Query::quoteString(ids[i].isNil() ? String("0") : ids[i].asString());
        // Each identifier made two statements: the one at i = 2 is in sent[4], and its number
        // statement in sent[5]. The text is made with its length, not up to the first zero.
        EXPECT_EQ(sent[2 * i].text, "INSERT INTO t (c,d) VALUES (" + std::string(quoted.chars(), quoted.length()) + ",1)")
            << i;
        EXPECT_EQ(sent[2 * i + 1].text, "INSERT INTO t (c) VALUES (5)") << i;
    }
    engine.reset();
}

// A class name holding a zero character keeps the value text that the quoted text form of
// OBID::asString gives, byte for byte over its whole length.
TEST(QueryIdentifierText, OfAClassNameWithAZeroIsTheQuotedTextFormToo) {
    RecordingEngine::install();
    RecordingEngine::instance().reset();
    OBID id = sampleId();
    // The length is given because the literal, read as a C string, would end after "ab".
    id.className = String("ab\0cd", 5);
    const String expected = Query::quoteString(id.asString());
    Database db;
    Query* query = db.newInsert();
    ASSERT_NE(query, nullptr);
    db.insertInto("t");
    db.insertValue("c", id);
    // The query is looked at before any execution, as the value's whole length can be compared
    // there.
    ASSERT_EQ(query->columns().length, 1);
    const String& value = query->columns().at(0, 0)->second;
    // Equal lengths are required first, which keeps memcmp inside both texts; a string comparison
    // would stop at the zero and miss "cd".
    ASSERT_EQ(value.length(), expected.length());
    EXPECT_EQ(std::memcmp(value.chars(), expected.chars(), expected.length()), 0);
    db.dropQuery();
}

TEST(QueryLongValues, LaterLongValueReplacesEarlierOne) {
    RecordingEngine::install();
    Database db;
    Query* query = db.newUpdate();
    ASSERT_NE(query, nullptr);
    db.setValue("c_a", LongText("first"));
    db.setValue("c_b", LongBinary(Binary("xy", 2)));
    ASSERT_NE(query->longInput(), nullptr);
    // The holder answers null for the kind it is not, so these two checks tell that the binary
    // took the text's place.
    EXPECT_EQ(query->longInput()->asLiteralInfo(), nullptr);
    ASSERT_NE(query->longInput()->asBinaryInfo(), nullptr);
    EXPECT_EQ(query->longInput()->columnName(), "c_b");
    EXPECT_EQ(query->longInput()->asBinaryInfo()->value(), Binary("xy", 2));
    // Neither long value was counted as an ordinary column.
    EXPECT_EQ(query->columns().length, 0);
    db.dropQuery();
}

TEST(QueryLongValues, StatementWithTwoLongValuesIsRefusedRatherThanLosingOne) {
    RecordingEngine::install();
    Database db;
    ExceptionHandler& errors = ExceptionHandler::instance();
    errors.clear();
    ASSERT_NE(db.newInsert(), nullptr);
    db.insertInto("t");
    db.insertValue("c_text", LongText("long text"));
    db.insertValue("c_bin", LongBinary(Binary("xy", 2)));
    // The engine is not reset in this test, so the texts are compared with those from before the
    // call rather than with an empty list.
    const auto sentBefore = RecordingEngine::instance().texts();
    EXPECT_EQ(db.execute(), -1);
    EXPECT_EQ(RecordingEngine::instance().texts(), sentBefore) << "nothing reaches the engine";
    // Ensures that the index below is not negative. The expected number is the last but one on the
    // stack, as a further error is pushed after it.
    ASSERT_GE(errors.count(), 2);
    EXPECT_EQ(errors.at(errors.count() - 2).number(), 110043);
    errors.clear();
}

TEST(QueryLongValues, SelectOfLongTextMakesAReadingHolderWithItsQualifier) {
    RecordingEngine::install();
    Database db;
    LongText target;
    Query* query = db.newSelect();
    ASSERT_NE(query, nullptr);
    db.select("p.c_text", &target);
    ASSERT_NE(query->longOutput(), nullptr);
    DBLiteralInfo* holder = query->longOutput()->asLiteralInfo();
    ASSERT_NE(holder, nullptr);
    // The name is split at its point, and the holder keeps the bare qualifier "p"; the "v_" prefix
    // belongs to the statement's text only.
    EXPECT_EQ(holder->columnName(), "c_text");
    EXPECT_EQ(holder->qualifier(), "p");
    // The holder keeps the caller's address, so the target must live as long as the query may
    // write to it.
    EXPECT_EQ(holder->target(), &target);
    EXPECT_EQ(holder->state(), longTextUnknown);
    EXPECT_EQ(query->variables().count(), 0);
    db.dropQuery();
}

TEST(QueryQuoteString, DoublesQuotesAndNothingElse) {
    EXPECT_EQ(Query::quoteString("O'Neil"), "'O''Neil'");
    EXPECT_EQ(Query::quoteString(""), "''");
    EXPECT_EQ(Query::quoteString("a\\b;c\"d"), "'a\\b;c\"d'");
    // Two quotes are doubled to four, and the enclosing pair makes six.
    EXPECT_EQ(Query::quoteString("''"), "''''''");
}

TEST(QuerySplitQualifiedName, SplitsAtTheLastPoint) {
    // Both arguments are read and overwritten: the name loses everything up to its last point, and
    // that part replaces the qualifier "q".
    String name("a.b.c");
    String qualifier("q");
    Query::splitQualifiedName(name, qualifier);
    EXPECT_EQ(name, "c");
    EXPECT_EQ(qualifier, "a.b");

    // Without a point both stay as they were, so a qualifier passed as argument is kept.
    String plain("c_name");
    String kept("p");
    Query::splitQualifiedName(plain, kept);
    EXPECT_EQ(plain, "c_name");
    EXPECT_EQ(kept, "p");
}

struct AliasCase {
    const char* text;
    const char* expected;
};

class QualifyAliasesTest : public ::testing::TestWithParam<AliasCase> {};

TEST_P(QualifyAliasesTest, InsertsThePrefixBeforeQualifiers) {
    EXPECT_EQ(std::string(Query::qualifyAliases(GetParam().text).chars()), GetParam().expected);
}

// The word directly before a point gets "v_", digits included, so 1.5 turns into v_1.5 unless its
// point is escaped: the backslash is dropped and the point stays plain. Of x.y.z only y is
// prefixed. Text between quotes is left alone, and a doubled quote inside it does not end that
// protection.
INSTANTIATE_TEST_SUITE_P(
    Texts, QualifyAliasesTest,
    ::testing::Values(AliasCase{"a.c_x = b.c_y", "v_a.c_x = v_b.c_y"},
                      AliasCase{"c_name = 'x.y'", "c_name = 'x.y'"},
                      AliasCase{"c_v = 1\\.5", "c_v = 1.5"},
                      AliasCase{"c_v = 1.5", "c_v = v_1.5"},
                      AliasCase{"x.y.z", "x.v_y.z"},
                      AliasCase{"p.c_id = ", "v_p.c_id = "},
                      AliasCase{"c_id = ", "c_id = "},
                      AliasCase{"", ""},
                      AliasCase{"\\a", "a"},
                      AliasCase{"c_n = 'it''s' AND t.c_m = 1", "c_n = 'it''s' AND v_t.c_m = 1"},
                      AliasCase{"(t.c_a)", "(v_t.c_a)"},
                      AliasCase{"my_tab9.c_a", "v_my_tab9.c_a"}));

}  // namespace

}  // namespace query_text_test
