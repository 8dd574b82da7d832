// Database: running statements and scripts, the query list and current-query rules, the
// skipped state, transactions, the numbered errors, engine reports and handler ownership.
// The engine is the recording stand-in of RecordingEngine.h.
#include "tests/database/RecordingEngine.h"

#include "base/MessageCatalogue.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "orb/OBID.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace database_test {

namespace {

using testdb::RecordingEngine;
using testdb::stackEntries;
using testdb::textField;
using Texts = std::vector<std::string>;

// Fixture around one Database whose statements end up in the recording engine. The database is not
// connected until a test calls connect(), which matters because transactions are refused on any
// other database.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order counts: the Database takes its handler in its constructor, so one built before
        // the engine is installed could be left without a handler.
        RecordingEngine::install();
        engine().reset();
        ExceptionHandler::instance().clear();
        db_ = std::make_unique<Database>();
    }
    void TearDown() override {
        // Unset before the reset below, because destroying the connected database also disconnects
        // it. The stack is cleared last so that it also loses anything pushed on the way.
        Database::setConnected(nullptr);
        db_.reset();
        ExceptionHandler::instance().clear();
    }

    static RecordingEngine& engine() { return RecordingEngine::instance(); }
    Database& db() { return *db_; }
    void connect() { Database::setConnected(db_.get()); }
    int stackSize() const { return ExceptionHandler::instance().count(); }
    // Answers 0 for an empty stack, so a missing message shows up as a wrong number and not as a
    // bad index.
    int topNumber() const {
        ExceptionHandler& errors = ExceptionHandler::instance();
        return errors.count() > 0 ? errors.at(errors.count() - 1).number() : 0;
    }
    // Sends one DELETE of table through the database.
    int deleteFrom(const char* table) {
        // The DELETE has no condition, and its query leaves the list whether execute succeeds or
        // fails, so a test can call this repeatedly without dropping anything.
        db().newDelete();
        db().deleteFrom(table);
        return db().execute();
    }

    std::unique_ptr<Database> db_;
};

// ---- parameters ----

TEST_F(DatabaseTest, DefaultsAndSixTextConstructor) {
    EXPECT_EQ(db().directory(), ".");
    EXPECT_TRUE(db().host().isEmpty());
    EXPECT_TRUE(db().databaseName().isEmpty());
    EXPECT_EQ(db().crypted(), 1);
    EXPECT_EQ(db().status(), 0);
    EXPECT_EQ(db().currentQuery(), nullptr);
    ASSERT_NE(db().ownHandler(), nullptr);
    EXPECT_EQ(db().handler(), db().ownHandler());

    // The texts are host, server, directory, database name, user and password, in that order. A
    // password given here counts as crypted; only setPassword with 0 marks it as plain.
    Database six("host", "server", "/data", "repo", "DBA", "secret");
    EXPECT_EQ(six.host(), "host");
    EXPECT_EQ(six.server(), "server");
    EXPECT_EQ(six.directory(), "/data");
    EXPECT_EQ(six.databaseName(), "repo");
    EXPECT_EQ(six.userName(), "DBA");
    EXPECT_EQ(six.password(), "secret");
    EXPECT_EQ(six.crypted(), 1);
}

TEST_F(DatabaseTest, CopyMakesItsOwnHandlerAndKeepsAForeignActiveOne) {
    Database source("h", "s", "d", "n", "u", "p");
    source.setPassword("plain", 0);
    Database copy(source);
    EXPECT_EQ(copy.databaseName(), "n");
    EXPECT_EQ(copy.password(), "plain");
    EXPECT_EQ(copy.crypted(), 0);
    ASSERT_NE(copy.ownHandler(), nullptr);
    // A copy has to build its own handler, since a handler refers back to one database. With a
    // shared one, the copy's statements would run for the source.
    EXPECT_NE(copy.ownHandler(), source.ownHandler());
    EXPECT_EQ(copy.handler(), copy.ownHandler());
    EXPECT_EQ(&copy.ownHandler()->database(), &copy);

    // A handler set from outside is different: the copy takes over the same pointer. It lives on
    // the stack here, so a Database must not delete a handler that it did not make itself.
    testdb::RecordingHandler foreign(source, engine());
    source.setHandler(&foreign);
    Database second(source);
    EXPECT_EQ(second.handler(), &foreign);
}

TEST_F(DatabaseTest, AssignmentCopiesTextsAndNeverBorrowsTheOthersOwnHandler) {
    Database other("h", "s", "d", "n", "u", "p");
    other.setPassword("plain", 0);
    // The status describes this object's last operation, so the assignment leaves it alone: 100 is
    // still there after the texts, the password and its crypted flag have been replaced.
    db().setStatus(100);
    db() = other;
    EXPECT_EQ(db().host(), "h");
    EXPECT_EQ(db().password(), "plain");
    EXPECT_EQ(db().crypted(), 0);
    EXPECT_EQ(db().status(), 100);
    EXPECT_EQ(db().handler(), db().ownHandler());

    testdb::RecordingHandler foreign(other, engine());
    other.setHandler(&foreign);
    db() = other;
    EXPECT_EQ(db().handler(), &foreign);
}

TEST_F(DatabaseTest, DestroyingTheConnectedDatabaseDisconnectsIt) {
    connect();
    // The member is destroyed early so that the effect can be checked. TearDown resets the pointer
    // again, which does nothing on an empty unique_ptr.
    db_.reset();
    EXPECT_EQ(engine().disconnects, 1);
    EXPECT_EQ(Database::connected(), nullptr);
}

// ---- running ----

TEST_F(DatabaseTest, ExecuteWithoutStatementFailsWith110021) {
    // With no statement started, execute and fetch fail in the same way, before anything reaches
    // the engine.
    EXPECT_EQ(db().execute(), -1);
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(stackEntries().size(), 1u);
    EXPECT_EQ(topNumber(), 110021);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(db().fetch(), -1);
    EXPECT_EQ(topNumber(), 110021);
    EXPECT_TRUE(engine().sent.empty());
}

TEST_F(DatabaseTest, SelectWithoutRowGivesStatus100AndNoMessage) {
    OBID id;
    db().newSelect();
    db().select("c_id", &id);
    db().from("t");
    db().where("c_name = ", "none");
    // No rows were given to the engine, so the SELECT finds none. The result is -1 as for an
    // error, and only the status of 100 and the empty stack tell the two apart; a caller must look
    // at the status.
    EXPECT_EQ(db().execute(), -1);
    EXPECT_EQ(db().status(), 100);
    EXPECT_EQ(stackSize(), 0);
    EXPECT_EQ(db().queries().count(), 0);
}

TEST_F(DatabaseTest, ExecuteOfASelectDeliversTheFirstRow) {
    // Two rows are on offer and execute delivers only the first one into the bound variable;
    // reading further rows takes fetch.
    engine().rows = {{textField("first")}, {textField("second")}};
    String name;
    db().newSelect();
    db().select("c_name", &name);
    db().from("t");
    EXPECT_EQ(db().execute(), 0);
    EXPECT_EQ(name, "first");
    EXPECT_EQ(db().status(), 0);
}

TEST_F(DatabaseTest, FetchOverThreeRowsThenStatus100AndTheEarlierQueryIsCurrentAgain) {
    engine().rows = {{textField("a")}, {textField("b")}, {textField("c")}};
    // This query is started but not run. It is there to show which query becomes current once the
    // inner one is finished.
    Query* outer = db().newSelect();
    String outerName;
    db().select("c_name", &outerName);
    db().from("outer0");

    Query* inner = db().newSelect();
    String name;
    db().select("c_name", &name);
    db().from("t");
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        // The first fetch sends the statement and reads a row, and the later ones only read on,
        // which is why a single statement is recorded at the end.
        ASSERT_EQ(db().fetch(inner), 0);
        seen.push_back(name.chars());
    }
    EXPECT_EQ(seen, (Texts{"a", "b", "c"}));
    EXPECT_EQ(db().queries().count(), 2);
    // The fourth fetch finds no row: it answers -1 with status 100, removes the inner query from
    // the list and makes the outer one current. The pointer inner must not be used after this.
    EXPECT_EQ(db().fetch(inner), -1);
    EXPECT_EQ(db().status(), 100);
    EXPECT_EQ(stackSize(), 0);
    EXPECT_EQ(db().queries().count(), 1);
    EXPECT_EQ(db().currentQuery(), outer);
    EXPECT_EQ(engine().sent.size(), 1u);  // the rows were read by one run

    EXPECT_EQ(db().dropQuery(), 0);
    EXPECT_EQ(db().currentQuery(), nullptr);
    EXPECT_EQ(db().queries().count(), 0);
}

TEST_F(DatabaseTest, DroppingAnEarlierQueryKeepsTheCurrentOne) {
    Query* first = db().newSelect();
    Query* second = db().newSelect();
    // Naming a query drops that one only, so the newer query stays current. Without an argument
    // dropQuery takes the current query, and it answers 0 even when none is left.
    EXPECT_EQ(db().dropQuery(first), 0);
    EXPECT_EQ(db().currentQuery(), second);
    EXPECT_EQ(db().queries().count(), 1);
    EXPECT_EQ(db().dropQuery(), 0);
    EXPECT_EQ(db().dropQuery(), 0);  // nothing left: still 0
    EXPECT_TRUE(engine().sent.empty());
}

TEST_F(DatabaseTest, FailingStatementLeavesEngineMessageThen110032WithTheText) {
    // The engine's code is kept with its sign as the status, -193, while the message carries the
    // number 193. The 110032 that follows adds the statement's text, with the value 1 written into
    // it.
    engine().failWhenTextStartsWith("INSERT", -193, "primary key not unique");
    db().newInsert();
    db().insertInto("t");
    db().insertValue("c_n", 1);
    EXPECT_EQ(db().execute(), -1);
    EXPECT_EQ(db().status(), -193);
    EXPECT_EQ(stackEntries(),
              (Texts{"193:primary key not unique",
                     "110032:The database statement failed: INSERT INTO t (c_n) VALUES (1)"}));
    EXPECT_EQ(db().queries().count(), 0);
}

TEST_F(DatabaseTest, FailureWithNonNegativeStatusPushesNothing) {
    // Only a negative status produces messages. At 100 the call still answers -1, but the stack
    // stays empty.
    engine().failWhenTextStartsWith("DELETE", 100, "");
    EXPECT_EQ(deleteFrom("t"), -1);
    EXPECT_EQ(db().status(), 100);
    EXPECT_EQ(stackSize(), 0);
}

TEST_F(DatabaseTest, StatementWithoutTableFailsWith110034And110032) {
    // No table was named, so the statement is refused before it reaches the engine. The text in
    // the message starts at " SET", which explains the two blanks after the colon.
    db().newUpdate();
    db().setValue("c_n", 7);
    EXPECT_EQ(db().execute(), -1);
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(stackEntries(), (Texts{"110034:The database statement names no table.",
                                     "110032:The database statement failed:  SET c_n=7"}));
    EXPECT_TRUE(engine().sent.empty());
}

TEST_F(DatabaseTest, SelectWithoutColumnsFailsWith110033And110032) {
    db().newSelect();
    db().from("t");
    // The check for missing columns happens in fetch too, before anything is sent, and the refused
    // query is removed from the list.
    EXPECT_EQ(db().fetch(), -1);
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(stackEntries(), (Texts{"110033:The SELECT statement has no result columns.",
                                     "110032:The database statement failed: SELECT  FROM t"}));
    EXPECT_TRUE(engine().sent.empty());
    EXPECT_EQ(db().queries().count(), 0);
}

TEST_F(DatabaseTest, BuildingWithoutAStartedStatementIsIgnored) {
    // The cast picks the overload for int, as a bare nullptr names no type. Each of these calls
    // finds no current query and returns without effect, so the mistake first shows as 110021 in
    // execute.
    db().select("c_id", static_cast<int*>(nullptr));
    db().from("t");
    db().insertValue("c", 1);
    db().where("c = ", 2);
    db().orderBy("c");
    db().appendText("x");
    EXPECT_EQ(db().execute(), -1);
    EXPECT_EQ(topNumber(), 110021);
}

TEST_F(DatabaseTest, WithoutHandlerNoQueryIsMade) {
    setDbHandlerMaker(nullptr);
    Database bare;
    // Put back at once for the sake of later objects. It does not help bare, which was built
    // without a handler and stays that way.
    RecordingEngine::install();
    EXPECT_EQ(bare.handler(), nullptr);
    EXPECT_EQ(bare.newSelect(), nullptr);
    EXPECT_EQ(bare.currentQuery(), nullptr);
    EXPECT_EQ(bare.checkError(), 0);
    EXPECT_EQ(bare.runScript("a;b", 1), -1);
    EXPECT_EQ(topNumber(), 110021);
}

// ---- outside input stays a value ----

TEST_F(DatabaseTest, HostileTextReachesTheEngineAsOneValue) {
    // The text holds what could end a literal or a statement: quotes of both kinds, a semicolon, a
    // backslash and a comment sign.
    const String hostile("x'); DROP TABLE corporate0; --\\' \"; 'O''Neil'");
    db().newInsert();
    db().insertInto("corporate0");
    db().insertValue("c_name", hostile);
    ASSERT_EQ(db().execute(), 0);
    db().newUpdate();
    db().update("corporate0");
    db().setValue("c_name", hostile.chars());
    db().where("c_name = ", hostile);
    ASSERT_EQ(db().execute(), 0);

    const auto& sent = engine().sent;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].text, "INSERT INTO corporate0 (c_name) VALUES (?)");
    EXPECT_EQ(sent[0].hostTexts, Texts{hostile.chars()});
    // The statement carries a question mark and the text travels beside it, unchanged, as a host
    // value. The two blanks before the last mark are the one that ends "c_name = " and one added
    // by where. The value of the condition is recorded separately from the one being set.
    EXPECT_EQ(sent[1].text, "UPDATE corporate0 SET c_name=? WHERE c_name =  ?");
    EXPECT_EQ(sent[1].hostTexts, Texts{hostile.chars()});
    EXPECT_EQ(sent[1].whereValues, Texts{hostile.chars()});
}

TEST_F(DatabaseTest, QuotedLiteralOfHostileTextIsOneLiteral) {
    const String hostile("a';b\\';c");
    // For a';b\';c the quotes are doubled and the backslash stays as it is, giving 'a'';b\'';c'.
    // The semicolons do no harm here, since newStatement sends its text whole and does not split
    // it as runScript does.
    db().newStatement("SET x = " + Query::quoteString(hostile));
    ASSERT_EQ(db().execute(), 0);
    ASSERT_EQ(engine().sent.size(), 1u);
    EXPECT_EQ(engine().sent[0].text, "SET x = 'a'';b\\'';c' ");
}

// ---- scripts ----

TEST_F(DatabaseTest, RunScriptSkipsLeadingBlanksAndEmptyStatements) {
    // Leading blanks are skipped but trailing ones are kept: the first piece is "a " and gets one
    // more blank, hence "a  ". The piece between the two semicolons is only white space and is not
    // sent.
    EXPECT_EQ(db().runScript("  a ; ; b;", 0), 0);
    // Each statement is sent as a literal statement: its text and one blank.
    EXPECT_EQ(engine().texts(), (Texts{"a  ", "b "}));
    EXPECT_EQ(db().queries().count(), 0);
}

TEST_F(DatabaseTest, RunScriptSplitsAtEverySemicolonAndTakesTheLastPieceWithoutOne) {
    // Quotes are not looked at, so the literal 'a;b' is cut into two statements. Text that may
    // hold a semicolon therefore has to go through newStatement or be bound as a value.
    EXPECT_EQ(db().runScript("\t\nINSERT INTO t VALUES ('a;b');\r\n  last", 0), 0);
    EXPECT_EQ(engine().texts(), (Texts{"INSERT INTO t VALUES ('a ", "b') ", "last "}));
}

TEST_F(DatabaseTest, RunScriptOfOnlyWhiteSpaceSendsNothing) {
    // Pieces that are empty or only white space are passed over, and a script made of nothing else
    // succeeds.
    EXPECT_EQ(db().runScript(" \t\r\n; ;", 0), 0);
    EXPECT_EQ(db().runScript("", 0), 0);
    EXPECT_TRUE(engine().sent.empty());
}

TEST_F(DatabaseTest, RunScriptStopsAtTheFirstFailureUnlessToldToContinue) {
    engine().failWhenTextStartsWith("bad", -131, "syntax error");
    EXPECT_EQ(db().runScript("one;bad;three", 0), -1);
    EXPECT_EQ(engine().texts(), (Texts{"one ", "bad "}));

    engine().sent.clear();
    // With 1 the script goes on after a failure, yet the result is still -1 although "three"
    // succeeded. Only the list of sent statements was cleared above, so the rule that makes "bad"
    // fail still holds.
    EXPECT_EQ(db().runScript("one;bad;three", 1), -1);
    EXPECT_EQ(engine().texts(), (Texts{"one ", "bad ", "three "}));
}

TEST_F(DatabaseTest, RunScriptCountsANonNegativeStatusAsSuccess) {
    engine().failWhenTextStartsWith("none", 100, "");
    // The flag says to stop at a failure, but a status of 100 does not count as one, so "after" is
    // still sent.
    EXPECT_EQ(db().runScript("none;after", 0), 0);
    EXPECT_EQ(engine().texts(), (Texts{"none ", "after "}));
    EXPECT_EQ(stackSize(), 0);
}

// ---- transactions ----

TEST_F(DatabaseTest, BeginThenCommitWithoutStatementSendsNothing) {
    connect();
    // Beginning only marks the transaction as pending. Until a statement runs the engine knows
    // nothing of it, so there is nothing for commit or rollback to send.
    EXPECT_EQ(db().beginTransaction(0), 0);
    EXPECT_EQ(db().inTransaction(), 1);
    EXPECT_EQ(db().transactionPending(), 1);
    EXPECT_EQ(db().commit(), 0);
    EXPECT_EQ(db().inTransaction(), 0);
    EXPECT_TRUE(engine().sent.empty());

    EXPECT_EQ(db().beginTransaction(0), 0);
    EXPECT_EQ(db().rollback(), 0);
    EXPECT_TRUE(engine().sent.empty());
}

TEST_F(DatabaseTest, OneCommitWorkBeforeTheFirstStatementOnly) {
    connect();
    ASSERT_EQ(db().beginTransaction(0), 0);
    // The first statement triggers a COMMIT WORK ahead of itself, which ends any work still open
    // in the engine, and clears the pending mark, so the second statement goes out alone. The
    // blank after COMMIT WORK shows that it is sent as a literal statement; built statements have
    // none.
    ASSERT_EQ(deleteFrom("first0"), 0);
    EXPECT_EQ(db().transactionPending(), 0);
    ASSERT_EQ(deleteFrom("second0"), 0);
    ASSERT_EQ(db().commit(), 0);
    EXPECT_EQ(engine().texts(),
              (Texts{"COMMIT WORK ", "DELETE FROM first0", "DELETE FROM second0", "COMMIT WORK "}));
    EXPECT_EQ(db().inTransaction(), 0);
    EXPECT_EQ(db().queries().count(), 0);
}

TEST_F(DatabaseTest, RollbackSendsRollbackWork) {
    connect();
    ASSERT_EQ(db().beginTransaction(0), 0);
    // Without this statement the rollback would send nothing, as the transaction would still be
    // pending.
    ASSERT_EQ(deleteFrom("t"), 0);
    ASSERT_EQ(db().rollback(), 0);
    EXPECT_EQ(engine().texts(), (Texts{"COMMIT WORK ", "DELETE FROM t", "ROLLBACK WORK "}));
}

TEST_F(DatabaseTest, StatementsOutsideATransactionSendNoCommit) {
    ASSERT_EQ(deleteFrom("t"), 0);
    EXPECT_EQ(engine().texts(), Texts{"DELETE FROM t"});
}

TEST_F(DatabaseTest, TheStatementBeingExecutedIsCurrentAgainAfterTheTransactionStart) {
    connect();
    ASSERT_EQ(db().beginTransaction(0), 0);
    Query* statement = db().newDelete();
    db().deleteFrom("t");
    // openTransaction runs inside the statement's execution; afterwards the current query is
    // again the statement, so its removal leaves none.
    ASSERT_EQ(db().openTransaction(), 0);
    EXPECT_EQ(db().currentQuery(), statement);
    EXPECT_EQ(engine().texts(), Texts{"COMMIT WORK "});
    ASSERT_EQ(db().execute(), 0);
    EXPECT_EQ(db().currentQuery(), nullptr);
}

TEST_F(DatabaseTest, FailingTransactionStartKeepsTheStatementFromTheEngine) {
    connect();
    // When the opening COMMIT WORK fails, the DELETE is given up unsent. Its status is -1 and not
    // the engine's -101, and 110032 appears only for the COMMIT WORK.
    engine().failWhenTextStartsWith("COMMIT", -101, "not connected");
    ASSERT_EQ(db().beginTransaction(0), 0);
    EXPECT_EQ(deleteFrom("t"), -1);
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(engine().texts(), Texts{"COMMIT WORK "});
    EXPECT_EQ(stackEntries(),
              (Texts{"101:not connected", "110032:The database statement failed: COMMIT WORK "}));
    EXPECT_EQ(db().queries().count(), 0);
}

TEST_F(DatabaseTest, CommitDeletesUnfinishedQueries) {
    connect();
    ASSERT_EQ(db().beginTransaction(0), 0);
    ASSERT_EQ(deleteFrom("t"), 0);
    // These two queries are never run or dropped. Commit deletes them with the transaction, so
    // pointers from newSelect must not be kept beyond it.
    db().newSelect();
    db().newSelect();
    EXPECT_EQ(db().queries().count(), 2);
    ASSERT_EQ(db().commit(), 0);
    EXPECT_EQ(db().queries().count(), 0);
    EXPECT_EQ(db().currentQuery(), nullptr);
}

TEST_F(DatabaseTest, CommitOrRollbackWithoutTransactionFail) {
    connect();
    // The two calls use different numbers, 110024 for commit and 110025 for rollback, and both set
    // the status to -1.
    EXPECT_EQ(db().commit(), -1);
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(topNumber(), 110024);
    EXPECT_EQ(db().rollback(), -1);
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(topNumber(), 110025);
    EXPECT_TRUE(engine().sent.empty());
}

TEST_F(DatabaseTest, SecondBeginFailsWith110023AndChangesNothing) {
    connect();
    ASSERT_EQ(db().beginTransaction(0), 0);
    // The refused call leaves the first transaction as it was, still pending, so it can be used
    // and ended normally.
    EXPECT_EQ(db().beginTransaction(0), -1);
    EXPECT_EQ(db().status(), -1);
    EXPECT_EQ(topNumber(), 110023);
    EXPECT_EQ(db().inTransaction(), 1);
    EXPECT_EQ(db().transactionPending(), 1);
}

TEST_F(DatabaseTest, TransactionsOnADatabaseThatIsNotConnectedFailWith110001) {
    // Set beforehand to show that a refusal for want of a connection pushes 110001 but leaves the
    // status alone, unlike the refusals 110023 to 110025, which set it to -1.
    db().setStatus(100);
    EXPECT_EQ(db().beginTransaction(0), -1);
    EXPECT_EQ(topNumber(), 110001);
    EXPECT_EQ(db().status(), 100);
    EXPECT_EQ(db().commit(), -1);
    EXPECT_EQ(db().rollback(), -1);
    EXPECT_EQ(stackSize(), 3);
    EXPECT_EQ(db().status(), 100);

    Database other;
    // That some database is connected is not enough; it has to be this one.
    Database::setConnected(&other);
    EXPECT_EQ(db().beginTransaction(0), -1);
    EXPECT_EQ(db().inTransaction(), 0);
    // Done before other goes out of scope, so that its destructor does not find itself the
    // connected database.
    Database::setConnected(nullptr);
}

TEST_F(DatabaseTest, LockModeIsRecordedOnlyWhenZQDblockmodeIs1) {
    connect();
    ZQUBEnvironment* environment = ZQUBEnvironment::instance();
    ASSERT_EQ(environment->set("ZQ_dblockmode", "0", ZQVar::PW), 0);
    // A lock mode of 5 is asked for, but with the variable at 0 it is not recorded and lockMode()
    // stays 0; the transaction itself begins normally.
    ASSERT_EQ(db().beginTransaction(5), 0);
    EXPECT_EQ(db().lockMode(), 0);
    ASSERT_EQ(db().commit(), 0);

    ASSERT_EQ(environment->set("ZQ_dblockmode", "1", ZQVar::PW), 0);
    ASSERT_EQ(db().beginTransaction(5), 0);
    EXPECT_EQ(db().lockMode(), 5);
    ASSERT_EQ(db().commit(), 0);
    // The environment is one shared object that the fixture does not reset, so the value has to be
    // put back here for later tests.
    environment->set("ZQ_dblockmode", "0", ZQVar::PW);
}

// ---- check, skipped state, reports ----

TEST_F(DatabaseTest, CheckUsesTheConnectedDatabase) {
    // check() is static and works on the connected database. Without one it answers -1 with
    // 110001; with one it passes on the engine's code and records it as that database's status.
    EXPECT_EQ(Database::check(), -1);
    EXPECT_EQ(topNumber(), 110001);
    connect();
    engine().checkCode = -193;
    EXPECT_EQ(Database::check(), -193);
    EXPECT_EQ(db().status(), -193);
}

TEST_F(DatabaseTest, SkippedDatabaseSendsNothingUntilATransactionBegins) {
    connect();
    // When the engine answers kSkipped, checkError puts the database into the skipped state. From
    // then on execute and fetch answer -1 without sending anything or pushing a message, and still
    // remove their queries.
    engine().checkCode = Database::kSkipped;
    ASSERT_EQ(db().checkError(), Database::kSkipped);
    EXPECT_TRUE(db().isSkipped());
    EXPECT_EQ(deleteFrom("t"), -1);
    EXPECT_EQ(db().status(), Database::kSkipped);
    db().newSelect();
    int n = 0;
    db().select("c_n", &n);
    db().from("t");
    EXPECT_EQ(db().fetch(), -1);
    EXPECT_TRUE(engine().sent.empty());
    EXPECT_EQ(db().queries().count(), 0);
    EXPECT_EQ(stackSize(), 0);

    // Beginning a transaction is what ends the skipped state here; the DELETE that was refused
    // before now goes through.
    ASSERT_EQ(db().beginTransaction(0), 0);
    EXPECT_FALSE(db().isSkipped());
    EXPECT_EQ(deleteFrom("t"), 0);
    EXPECT_EQ(engine().texts(), (Texts{"COMMIT WORK ", "DELETE FROM t"}));
}

TEST_F(DatabaseTest, CommitOfAnOpenTransactionEndsTheSkippedState) {
    connect();
    ASSERT_EQ(db().beginTransaction(0), 0);
    // A statement must run first so that the transaction is really open and commit has something
    // to send.
    ASSERT_EQ(deleteFrom("t"), 0);
    engine().checkCode = Database::kSkipped;
    db().checkError();
    ASSERT_TRUE(db().isSkipped());
    EXPECT_EQ(db().commit(), 0);
    EXPECT_FALSE(db().isSkipped());
}

class LogCapture {
public:
    // buffer_ is declared before saved_, so it is ready when std::clog is switched over to it.
    LogCapture() : saved_(std::clog.rdbuf(buffer_.rdbuf())) {}
    ~LogCapture() { std::clog.rdbuf(saved_); }
    std::string text() const { return buffer_.str(); }

private:
    std::ostringstream buffer_;
    std::streambuf* saved_;
};

TEST_F(DatabaseTest, ReportWritesMessagesAndWarningsToTheLogAndPushesTheRest) {
    LogCapture log;
    // An unusual fill character shows whether report leaves the stream as it found it. The number
    // is padded with zeros to six digits, so 42 becomes 000042, while 1234567 is longer and is
    // written in full.
    std::clog.fill('#');
    db().report(Message(MESSAGE, 42, MessageTemplate::literal("hello")));
    db().report(Message(WARNING, 1234567, MessageTemplate::literal("wide")));
    db().report(Message(ERROR, 193, MessageTemplate::literal("engine failed")));
    db().report(Message(SYSERR, 2, MessageTemplate::literal("system")));
    EXPECT_EQ(log.text(), "(DBMS): [000042]: hello\n(DBMS): [1234567]: wide\n");
    EXPECT_EQ(std::clog.fill(), '#');
    // The fill belongs to std::clog itself, not to the captured buffer, so LogCapture does not
    // restore it.
    std::clog.fill(' ');
    EXPECT_EQ(stackEntries(), (Texts{"193:engine failed", "2:system"}));
}

TEST(DatabaseCatalogue, EveryMessageOfThisLayerHasAText) {
    // This is a plain test without the fixture, so it has to clear the stack itself before
    // counting on it. The final count shows that reading a text from the catalogue pushes nothing.
    // A new message number has to be added to the list by hand.
    ExceptionHandler::instance().clear();
    for (int number : {110001, 110021, 110023, 110024, 110025, 110032, 110033, 110034, 10202}) {
        Message message(ERROR, number);
        EXPECT_NE(std::string(message.text().chars()), "(Message not available)") << number;
    }
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST(GlobalDatabase, IsOneObject) {
    EXPECT_EQ(theDatabase().directory(), ".");
    // What one call's object is given, the next call's object holds.
    theDatabase().setHost("one object");
    EXPECT_EQ(theDatabase().host(), "one object");
    // The object outlives the test, so the host is emptied again for whoever uses it next.
    theDatabase().setHost("");
}

}  // namespace

}  // namespace database_test
