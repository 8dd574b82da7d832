// The pieces under the SQL client: the password key derivation (checked against published
// vectors) and its cache, the reading of the engine's own statements, and the rewriting of
// statement texts for SQLite.
#include "platform/esql/KeyDerivation.h"
#include "platform/esql/StatementShape.h"
#include "platform/esql/StatementText.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace esql_internals_test {

namespace {

// Two lowercase digits for each byte, leading zero kept, so a failed comparison prints a readable
// key.
std::string hex(const esql::DerivedKey& key) {
    std::string text;
    // Two digits and the terminator that snprintf writes.
    char pair[3];
    for (uint8_t byte : key) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// A failed derivation is reported here but does not stop the caller, which then compares the hex
// of whatever the key holds; it starts as zeros.
std::string derived(const std::string& password, const std::string& salt, uint32_t rounds) {
    esql::DerivedKey key{};
    EXPECT_TRUE(esql::deriveKey(password, salt, rounds, key));
    return hex(key);
}

TEST(KeyDerivation, MatchesKnownKeys) {
    EXPECT_EQ(derived("password", "salt", 1), "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af");
    EXPECT_EQ(derived("password", "salt", 4096), "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43");
    // A password longer than a block of the hash.
    EXPECT_EQ(derived(std::string(100, 'k'), "salt", 3),
              "219c68bb88f1010f4a763b7c8fd58639c2280baf6820814c6d404891fcd85c3d");
    // Zero rounds is refused by the return value; one round, the first case above, is the smallest
    // count accepted here.
    esql::DerivedKey key{};
    EXPECT_FALSE(esql::deriveKey("password", "salt", 0, key));
}

// The cache gives the derived key, derives each (password, salt, rounds) once, and tells
// apart keys that differ in any of the three, a salt and password split differently too.
TEST(KeyDerivation, TheCacheDerivesEachKeyOnce) {
    // Keys cached by tests that ran earlier in the process would be found without a derivation and
    // upset the counts below.
    esql::forgetDerivedKeys();
    struct Case {
        const char* password;
        const char* salt;
        uint32_t rounds;
    };
    // With the salt put before the password, "saltX" + "password" and "salt" + "Xpassword" both
    // join to "saltXpassword", and the two cases with a 1 both to "salt1password". A cache that
    // looked keys up by such a joined string would give one case the key of the other.
    const Case cases[] = {
        {"password", "salt", 2}, {"password", "salt", 3}, {"passwordX", "salt", 2},
        {"password", "saltX", 2}, {"Xpassword", "salt", 2}, {"password", "salt1", 2},
        {"1password", "salt", 2},
    };
    for (const Case& c : cases) {
        // Read anew for each case, so the test depends on the rise of the counter and not on its
        // starting value.
        const uint64_t before = esql::derivedKeyCount();
        esql::DerivedKey first{}, again{};
        ASSERT_TRUE(esql::cachedKey(c.password, c.salt, c.rounds, first));
        ASSERT_TRUE(esql::cachedKey(c.password, c.salt, c.rounds, again));
        // Two calls, one derivation: a rise of 0 would mean the case was answered with another
        // case's key, a rise of 2 that the second call missed the cache.
        EXPECT_EQ(esql::derivedKeyCount(), before + 1) << c.password << " " << c.salt << " " << c.rounds;
        // derived() goes to deriveKey directly, past the cache, so it is an independent check of
        // the cached key. It comes after the count is compared, so it cannot affect that
        // comparison.
        EXPECT_EQ(hex(first), derived(c.password, c.salt, c.rounds));
        EXPECT_EQ(hex(again), hex(first));
    }
    // Leaves none of these keys behind for the tests that follow.
    esql::forgetDerivedKeys();
}

TEST(StatementText, RecognisesTheEngineStatements) {
    using esql::StatementKind;
    struct Case {
        const char* text;
        StatementKind kind;
    };
    // Keywords count in either case, after a comment and with a trailing blank or semicolon, but
    // not inside a string: the last text is a plain SELECT. UPDATE and DELETE are a kind apart
    // from INSERT, which falls under Sql, and SET is told apart by the word OPTION from an
    // assignment to a variable.
    const Case cases[] = {
        {"COMMIT WORK ", StatementKind::Commit},
        {"commit", StatementKind::Commit},
        {"ROLLBACK WORK", StatementKind::Rollback},
        {"ROLLBACK WORK RELEASE", StatementKind::RollbackRelease},
        {"ROLLBACK RELEASE;", StatementKind::RollbackRelease},
        {"GRANT CONNECT TO \"DBA\" IDENTIFIED BY \"pw\"", StatementKind::Grant},
        {"SET OPTION PUBLIC.Isolation_level = 1", StatementKind::SetOption},
        {"SET TEMPORARY OPTION Blocking = 'On'", StatementKind::SetOption},
        {"CREATE VARIABLE tmpbin LONG BINARY", StatementKind::CreateVariable},
        {"SET tmpbin = tmpbin || :binbuffer", StatementKind::SetVariable},
        {"DROP VARIABLE tmpbin", StatementKind::DropVariable},
        {"CREATE TABLE x (a INTEGER)", StatementKind::DataDefinition},
        {"drop table x", StatementKind::DataDefinition},
        {"ALTER TABLE x ADD b INTEGER", StatementKind::DataDefinition},
        {"UPDATE x SET a = 1", StatementKind::RowChange},
        {"/* note */ DELETE FROM x", StatementKind::RowChange},
        {"INSERT INTO x VALUES (1)", StatementKind::Sql},
        {"SELECT 'COMMIT WORK'", StatementKind::Sql},
    };
    for (const Case& c : cases) {
        esql::EngineStatement statement;
        std::string item;
        ASSERT_TRUE(esql::classifyStatement(c.text, statement, item)) << c.text;
        // Compared as int so that a mismatch prints as numbers.
        EXPECT_EQ(int(statement.kind), int(c.kind)) << c.text;
    }
}

TEST(StatementText, ReadsTheValuesOfEngineStatements) {
    esql::EngineStatement grant, option, variable;
    std::string item;
    ASSERT_TRUE(esql::classifyStatement("GRANT CONNECT TO \"DBA\" IDENTIFIED BY \"a\"\"b;c\"", grant, item));
    EXPECT_EQ(grant.user, "DBA");
    // Inside the quotes a doubled quote stands for one and a semicolon is an ordinary character:
    // "a""b;c" is read as a"b;c.
    EXPECT_EQ(grant.password, "a\"b;c");
    ASSERT_TRUE(esql::classifyStatement("SET OPTION PUBLIC.Isolation_level = 1", option, item));
    EXPECT_EQ(option.user, "PUBLIC");
    EXPECT_EQ(option.option, "Isolation_level");
    EXPECT_EQ(option.value, "1");
    EXPECT_FALSE(option.temporary);
    ASSERT_TRUE(esql::classifyStatement("SET tmpbin = tmpbin || :binbuffer;", variable, item));
    EXPECT_EQ(variable.variable, "tmpbin");
    // The closing semicolon is no part of the expression, while the host variable stays in it as
    // written.
    EXPECT_EQ(variable.expression, "tmpbin || :binbuffer");
}

// The item reported for a refused statement must not carry the password, be it quoted or bare in
// the text. The texts without one check just the refusal: a word too many, or a missing name.
TEST(StatementText, AMalformedGrantNamesNoPassword) {
    const char* malformed[] = {"GRANT CONNECT TO DBA IDENTIFIED BY \"secret\" extra",
                               "GRANT CONNECT DBA IDENTIFIED BY secret", "COMMIT WORK NOW",
                               "SET OPTION = 1", "DROP VARIABLE"};
    for (const char* text : malformed) {
        esql::EngineStatement statement;
        std::string item;
        EXPECT_FALSE(esql::classifyStatement(text, statement, item)) << text;
        EXPECT_EQ(item.find("secret"), std::string::npos);
    }
}

TEST(StatementText, DropsOwnerPrefixesAndNamesVariables) {
    // Stands in for the connection's list of variables. The name is folded before the comparison,
    // which is why TMPBIN in a text below counts as tmpbin.
    auto isVariable = [](const std::string& name) { return esql::foldName(name) == "tmpbin"; };
    struct Case {
        const char* text;
        const char* rewritten;
    };
    // A quoted string is dropped as an owner when a point and then a name follow at once, whatever
    // the string says ('it''s'.x becomes x); with a blank after the point it stays. A variable's
    // name is replaced where it stands alone, not after a point, where it is a column, nor inside
    // a string. Comments are left as they are.
    const Case cases[] = {
        {"INSERT INTO 'DBA'.corporate0 (c_id) VALUES ('0')", "INSERT INTO corporate0 (c_id) VALUES ('0')"},
        {"SELECT v_p.c_id FROM 'DBA'.corporate0 v_p,'DBA'.\"x\"", "SELECT v_p.c_id FROM corporate0 v_p,\"x\""},
        {"SELECT 'DBA'. x, 'a.b' FROM t", "SELECT 'DBA'. x, 'a.b' FROM t"},
        {"UPDATE t SET c_b=tmpbin WHERE c_id = 'tmpbin'",
         "UPDATE t SET c_b=@esql_variable_tmpbin WHERE c_id = 'tmpbin'"},
        {"SELECT t.tmpbin, TMPBIN FROM t", "SELECT t.tmpbin, @esql_variable_tmpbin FROM t"},
        {"SELECT 'it''s'.x -- 'DBA'.y", "SELECT x -- 'DBA'.y"},
    };
    for (const Case& c : cases) EXPECT_EQ(esql::rewriteForSqlite(c.text, isVariable), c.rewritten) << c.text;
}

}  // namespace

namespace {

// The text with its value literals lifted, and the kinds of the literals in order
// (t text, i integer, r real).
std::pair<std::string, std::string> lifted(const std::string& text) {
    esql::StatementText statement;
    statement.read(text.c_str());
    std::string out;
    std::vector<esql::Literal> literals;
    // No name is taken for a variable here, so any change in the text beyond a dropped owner
    // prefix comes from lifting literals.
    statement.rewrite([](const char*, size_t) { return false; }, out, &literals);
    std::string kinds;
    for (const esql::Literal& literal : literals) {
        kinds += literal.kind == esql::Literal::Kind::Text ? 't' : literal.kind == esql::Literal::Kind::Integer ? 'i' : 'r';
    }
    return {out, kinds};
}

TEST(StatementText, LiftsOnlyTheLiteralsThatAreValues) {
    struct Case {
        const char* text;
        const char* rewritten;
        const char* kinds;
    };
    // A literal is lifted where it is a whole value in VALUES or SET, or one side of a comparison
    // in WHERE. A minus sign stays in the text: -5 becomes -@esql_literal_2 with the literal 5.
    // Positions in ORDER BY and GROUP BY must stay, since a parameter there would be a constant
    // and no longer name a column. 9223372036854775808 is one past the largest 64-bit integer and
    // stays too. A numbered parameter stops all lifting: SQLite numbers a named parameter one past
    // the highest so far, so a lifted 3 before ?1 would itself become number 1 and share its
    // value.
    const Case cases[] = {
        {"INSERT INTO t (a,b,c) VALUES ('it''s',?,-5)",
         "INSERT INTO t (a,b,c) VALUES (@esql_literal_1,?,-@esql_literal_2)", "ti"},
        {"INSERT INTO t VALUES (1.5, 2e-3), (9223372036854775808, 0x1F)",
         "INSERT INTO t VALUES (@esql_literal_1, @esql_literal_2), (9223372036854775808, 0x1F)", "rr"},
        {"INSERT INTO t VALUES (1 + 2, CAST('3' AS VARCHAR(10)), X'00')",
         "INSERT INTO t VALUES (1 + 2, CAST('3' AS VARCHAR(10)), X'00')", ""},
        {"UPDATE t SET a=7,b='x' WHERE c_id = 'id' AND n >= 3 ORDER BY 1 LIMIT 2",
         "UPDATE t SET a=@esql_literal_1,b=@esql_literal_2 WHERE c_id = @esql_literal_3 AND n >= @esql_literal_4 "
         "ORDER BY 1 LIMIT 2", "itti"},
        {"SELECT 5, a = 1 FROM t WHERE b <> 'x' GROUP BY 1 HAVING COUNT(*) > 2 ORDER BY 2",
         "SELECT 5, a = 1 FROM t WHERE b <> @esql_literal_1 GROUP BY 1 HAVING COUNT(*) > 2 ORDER BY 2", "t"},
        {"SELECT a FROM t WHERE b << 2 = 8 AND c -> 1 AND d = 1 + 1 AND e BETWEEN 1 AND 3",
         "SELECT a FROM t WHERE b << 2 = @esql_literal_1 AND c -> 1 AND d = 1 + 1 AND e BETWEEN 1 AND 3", "i"},
        {"SELECT a FROM t WHERE b IN (SELECT c FROM u WHERE d = 'y' ORDER BY 1 LIMIT 1) OR (e = 2)",
         "SELECT a FROM t WHERE b IN (SELECT c FROM u WHERE d = @esql_literal_1 ORDER BY 1 LIMIT 1) OR (e = "
         "@esql_literal_2)", "ti"},
        {"DELETE FROM 'DBA'.t WHERE a = 'unterminated", "DELETE FROM t WHERE a = 'unterminated", ""},
        {"CREATE TABLE t (a INTEGER DEFAULT 5 CHECK (a = 5))", "CREATE TABLE t (a INTEGER DEFAULT 5 CHECK (a = 5))", ""},
        {"SELECT CASE WHEN a = 1 THEN 'x' END FROM t WHERE a = 1 COLLATE NOCASE",
         "SELECT CASE WHEN a = 1 THEN 'x' END FROM t WHERE a = 1 COLLATE NOCASE", ""},
        {"UPDATE t1 SET b = 3 WHERE a = ?1", "UPDATE t1 SET b = 3 WHERE a = ?1", ""},
        {"SELECT a FROM t WHERE b = ?2 AND c = 'x'", "SELECT a FROM t WHERE b = ?2 AND c = 'x'", ""},
        {"UPDATE t SET b = 3 WHERE a = ? 1", "UPDATE t SET b = @esql_literal_1 WHERE a = ? 1", "i"},
    };
    for (const Case& c : cases) {
        std::pair<std::string, std::string> result = lifted(c.text);
        EXPECT_EQ(result.first, c.rewritten) << c.text;
        // One letter for each lifted literal, so this also checks how many there are: "itti" means
        // four.
        EXPECT_EQ(result.second, c.kinds) << c.text;
    }
}

TEST(StatementText, ALiftedTextLiteralGivesItsCharacters) {
    const char* text = "INSERT INTO t VALUES ('O''Neil', '', '''')";
    esql::StatementText statement;
    statement.read(text);
    std::string out;
    std::vector<esql::Literal> literals;
    statement.rewrite([](const char*, size_t) { return false; }, out, &literals);
    ASSERT_EQ(literals.size(), 3u);
    // A literal holds its place in the text and not its characters, so it must be given the same
    // text it was read from. Its quotes are removed and doubled ones inside become one; the empty
    // string still counts as a literal.
    EXPECT_EQ(literals[0].text(text), "O'Neil");
    EXPECT_EQ(literals[1].text(text), "");
    EXPECT_EQ(literals[2].text(text), "'");
}

// The lifted form of a text and its literals, the whole way through the tokenizer.
struct Reading {
    std::string lifted;
    std::vector<esql::Literal> literals;
};

// The slow, complete reading that the shape's shortcut is measured against.
Reading readWholly(const char* text) {
    esql::StatementText statement;
    statement.read(text);
    Reading reading;
    statement.rewrite([](const char*, size_t) { return false; }, reading.lifted, &reading.literals);
    return reading;
}

// Kind, place, length and integer value in one string, so that two lists compare at once and a
// difference is readable. A real number is covered by its place and length alone.
std::string spans(const std::vector<esql::Literal>& literals) {
    std::string text;
    for (const esql::Literal& literal : literals)
        text += std::to_string(int(literal.kind)) + "@" + std::to_string(literal.start) + "+" +
                std::to_string(literal.length) + "=" + std::to_string(literal.integer) + " ";
    return text;
}

// A text matches the shape exactly when only its lifted literals differ, each of the kind
// it had; then its literals are the ones the tokenizer finds.
TEST(StatementShape, MatchesOnlyATextThatDiffersInItsLiteralValues) {
    const char* remembered = "INSERT INTO t (k,s,r) VALUES ('id',-5,2.5) /* 'x' */";
    Reading first = readWholly(remembered);
    // Three, not four: the 'x' in the closing comment is no literal, and so must match character
    // for character.
    ASSERT_EQ(first.literals.size(), 3u);
    esql::StatementShape shape;
    // The literals and the lifted form must come from this same text, as the literals are places
    // in it.
    shape.remember(remembered, first.literals, first.lifted, esql::StatementKind::Sql);
    struct Case {
        const char* text;
        bool matches;
    };
    // The minus sign belongs to the fixed text, so the digits are judged without it:
    // -9223372036854775807 fits, while the digits of -9223372036854775808 are one past the limit
    // and are refused, although the negative number itself would fit.
    const Case cases[] = {
        {"INSERT INTO t (k,s,r) VALUES ('id',-5,2.5) /* 'x' */", true},
        {"INSERT INTO t (k,s,r) VALUES ('O''Neil, ''x''',-9223372036854775807,1e-300) /* 'x' */", true},
        {"INSERT INTO t (k,s,r) VALUES ('',-0,0.000000) /* 'x' */", true},
        {"INSERT INTO t (k,s,r) VALUES ('caf\xc3\xa9',-12,340282346638528859811704183484516925440.000000) /* 'x' */", true},
        {"INSERT INTO t (k,s,r) VALUES ('id',-5,2.5) /* 'y' */", false},                    // outside a literal
        {"INSERT INTO t (k,s,q) VALUES ('id',-5,2.5) /* 'x' */", false},                    // a column
        {"INSERT INTO t (k,s,r) VALUES ('id',-5,2) /* 'x' */", false},                      // an integer for a real
        {"INSERT INTO t (k,s,r) VALUES ('id','5',2.5) /* 'x' */", false},                   // a text for an integer
        {"INSERT INTO t (k,s,r) VALUES ('id',-9223372036854775808,2.5) /* 'x' */", false},  // beyond 64 bits
        {"INSERT INTO t (k,s,r) VALUES ('id',-5x,2.5) /* 'x' */", false},                   // a name glued on
        {"INSERT INTO t (k,s,r) VALUES ('id',-5,2.5e) /* 'x' */", false},                   // no real number
        {"INSERT INTO t (k,s,r) VALUES ('id',-5,2.5) /* 'x' */ ", false},                   // longer
        {"INSERT INTO t (k,s,r) VALUES ('id',-5,2.5) /* 'x' ", false},                      // shorter
        {"INSERT INTO t (k,s,r) VALUES ('id,-5,2.5) /* 'x' */", false},                     // the quote moves
        {"INSERT INTO t (k,s,r) VALUES (id,-5,2.5) /* 'x' */", false},                      // a name for a text
        {"", false},
    };
    for (const Case& c : cases) {
        std::vector<esql::Literal> literals;
        ASSERT_EQ(shape.match(c.text, literals), c.matches) << c.text;
        // After a refusal the contents of the list are not looked at.
        if (!c.matches) continue;
        Reading whole = readWholly(c.text);
        // The same lifted form for every matching text is what lets one prepared statement serve
        // them all.
        EXPECT_EQ(whole.lifted, shape.lifted()) << c.text;
        EXPECT_EQ(spans(literals), spans(whole.literals)) << c.text;
    }
    shape.forget();
    std::vector<esql::Literal> literals;
    // Even the remembered text itself no longer matches once the shape is forgotten.
    EXPECT_FALSE(shape.match(remembered, literals));
}

// The value SQLite makes of a real literal's text.
double sqliteReal(const char* text) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT ?1", -1, &statement, nullptr);
    // SQLITE_STATIC makes SQLite use the caller's characters without copying them, so they must
    // stay in place until the statement is finalized.
    sqlite3_bind_text(statement, 1, text, -1, SQLITE_STATIC);
    sqlite3_step(statement);
    // The column still holds text; asking for it as a double makes SQLite convert it by its own
    // rules. This has to happen before the statement is finalized.
    double value = sqlite3_column_double(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal.
uint64_t bitsOf(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Exactly representable values are read without SQLite, to the bit SQLite reads them; every
// other literal is left to SQLite.
TEST(StatementText, ReadsARealLiteralItselfOnlyWhereItsValueIsExact) {
    // Each has an exact binary value, for example 12.5e-1 = 1.25 and 3.0517578125e-05 = 2^-15.
    const char* exact[] = {"0.000000", "2.5", "250000.250000", "1.", "007.5", "1e5", "1E+15", "12.5e-1",
                           "0.0000000000000000000000000", "3.0517578125e-05"};
    for (const char* text : exact) {
        // None of the texts is -1, so a result that was never written shows in the comparison.
        double value = -1;
        ASSERT_TRUE(esql::readExactReal(text, std::strlen(text), value)) << text;
        EXPECT_EQ(bitsOf(value), bitsOf(sqliteReal(text))) << text;
    }
    // A refusal does not prove a value inexact: 9007199254740992.0 is 2^53 and 1E+22 also fits a
    // double, yet both are left to SQLite. 9007199254740993.0, one more than 2^53, has no double
    // of its own. "5" is refused for having neither point nor exponent, and "1e", "1.5x" and the
    // empty text are no real numbers.
    const char* inexact[] = {"0.1", "0.100000", "4.9e-324", "1e23", "9007199254740993.0", "1.7976931348623157e308",
                             "123456789012345678901234567890.5", "2.2250738585072014e-308", "1e-23", "5", "1.5x",
                             "1e", "", "1E+22", "9007199254740992.0", "340282346638528859811704183484516925440.000000"};
    for (const char* text : inexact) {
        double value = -1;
        EXPECT_FALSE(esql::readExactReal(text, std::strlen(text), value)) << text;
    }
}

}  // namespace

}  // namespace esql_internals_test
