// Tests of the transaction record: its process lock (taken once, kept when the release fails),
// its row in transobj0 written, read back and deleted on a real database (the deletion outside
// a repository transaction seen at once by the stock sqlite3 client), the installation's
// identifier setting, and identifier texts that name no record.
#include "RowFixture.h"

#include "orb/Principal.h"
#include "repository/core/TransactionObject.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace transaction_object_test {

using namespace coretest;

namespace {

using Answer = LockClientDouble::Answer;

// Identifier text for the records under test; two records built from it name the same row, while
// the installation's own setting is tried separately.
constexpr char kRecordText[] = "TransactionObject:UfwAAAQAAAAAAAAAEAAQAAQAAAAAA";
constexpr char kReason[] = "transaction in progress";
constexpr char kLogPath[] = "/srv/repo/tmp/host_42.trx";
// Number of characters after the colon in an identifier's text. With the 18 of
// "TransactionObject:" the whole text is 18 + 29 = 47 characters long.
constexpr int kCodeLength = 29;

// Adds the table transobj0 to the row fixture, with helpers that build the exact lock call and row
// text the tests compare against. Stored rows are checked through a separate client process, so
// uncommitted work does not show there.
class TransactionObjectTest : public RowTest {
protected:
    void SetUp() override {
        // The base must be set up first, since run() needs its open database.
        RowTest::SetUp();
        run("CREATE TABLE transobj0 (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254))");
    }

    // The lock call the record makes for this process with the reason.
    std::string lockCall(const TransactionObject& record, const char* reason) const {
        // The call is compared as a whole string, so the order of identifier, lock type 7, process
        // id, host, user and reason must match what the lock double writes down.
        const Principal* self = Principal::self();
        return "lock " + std::string(record.identifier().asString().chars()) + " 7 " + std::to_string(self->pid()) +
               " " + self->host().chars() + " " + self->user().chars() + " " + reason;
    }

    // The rows of transobj0 as the stock sqlite3 client reads the file: "c_id|c_name" lines.
    std::string rowsSeenOutside() const {
        const testsupport::ProgramResult result = testsupport::runProgram(
            {"sqlite3", dir.file(std::string(kDatabaseName) + ".db"), "SELECT c_id, c_name FROM transobj0"});
        // Error output is appended so that a client that fails with a message cannot pass for an
        // empty table where a test expects "".
        return result.output + result.errors;
    }

    static std::string rowLine(const TransactionObject& record, const char* path) {
        return std::string(record.identifier().asString().chars()) + "|" + path + "\n";
    }

    // Stores the record's row with the path and commits it.
    void storeCommitted(TransactionObject& record, const char* path) {
        // The ASSERT macros leave this helper, not the calling test, which carries on after a
        // failure here.
        ASSERT_EQ(theDatabase().beginTransaction(0), 0) << raisedText();
        record.storeLogName(PathName(path));
        ASSERT_EQ(theDatabase().commit(), 0) << raisedText();
        // The result of storeLogName is not looked at above, so a failed store shows up as a
        // message on the exception stack.
        ASSERT_TRUE(raised().empty()) << raisedText();
    }
};

TEST_F(TransactionObjectTest, TheInstallationNamesOneRecordOfItsOwn) {
    const String text = TransactionObject::identifierSetting();
    OBID id;
    ASSERT_EQ(id.fromString(text), 0) << text.chars();
    EXPECT_EQ(id.className, String("TransactionObject"));
    EXPECT_EQ(text.length(), std::strlen("TransactionObject:") + kCodeLength);
    EXPECT_EQ(id.asString(), text) << "the text is the identifier's own form";
    // The record shares the lock manager with other services, so its identifier must not hash to
    // the same value as any of these three.
    for (const char* other : {"ZQ_broker_id", "ZQ_nameserver_id", "ZQ_lockmanager_id"}) {
        OBID service;
        ASSERT_EQ(service.fromString(ZQUBEnvironment::instance()->getVar(other)->value()), 0) << other;
        EXPECT_NE(id.hash(), service.hash()) << other;
    }
    TransactionObject record(text.chars());
    EXPECT_EQ(record.identifier(), id);
    EXPECT_EQ(record.take(String(kReason)), 0) << raisedText();
}

TEST_F(TransactionObjectTest, ASecondTakeFailsWithoutAskingTheLockManager) {
    TransactionObject record(kRecordText);
    ASSERT_EQ(record.take(String(kReason)), 0) << raisedText();
    EXPECT_EQ(record.lock(), LockClientDouble::kFirstLock);
    // The second take gives a different reason on purpose: had it reached the lock double, the
    // list below would hold a second, distinguishable call. The refusal is told by -1 alone, with
    // no message raised.
    EXPECT_EQ(record.take(String("recover from old transaction")), -1);
    EXPECT_EQ(locks.calls, std::vector<std::string>{lockCall(record, kReason)});
    EXPECT_EQ(record.lock(), LockClientDouble::kFirstLock);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(TransactionObjectTest, ARefusedTakeHoldsNothing) {
    TransactionObject record(kRecordText);
    // Answers are set per kind of call; clearing the map puts the double back to granting.
    locks.answers["lock"] = Answer::refuse;
    EXPECT_EQ(record.take(String(kReason)), -1);
    // A lock number of 0 means that nothing is held, which is what lets the next take ask again.
    EXPECT_EQ(record.lock(), 0u);
    locks.answers.clear();
    EXPECT_EQ(record.take(String(kReason)), 0) << "nothing was held, so the next take asks again";
    EXPECT_EQ(locks.callsOf("lock ").size(), 2u);
}

TEST_F(TransactionObjectTest, AReleaseWithNothingHeldCallsNothing) {
    TransactionObject record(kRecordText);
    EXPECT_EQ(record.release(), 0);
    EXPECT_TRUE(locks.calls.empty());
}

TEST_F(TransactionObjectTest, AFailedReleaseKeepsTheLockForTheNextRelease) {
    TransactionObject record(kRecordText);
    ASSERT_EQ(record.take(String(kReason)), 0) << raisedText();
    const std::string unlock = "unlock " + std::to_string(LockClientDouble::kFirstLock);
    locks.answers["unlock"] = Answer::refuse;
    // A refused unlock must not reset the lock number: it is needed to try the release again, and
    // while it is set a new take answers -1.
    EXPECT_EQ(record.release(), -1);
    EXPECT_EQ(record.lock(), LockClientDouble::kFirstLock);
    EXPECT_EQ(record.take(String(kReason)), -1) << "still held";

    locks.answers.clear();
    EXPECT_EQ(record.release(), 0);
    EXPECT_EQ(record.lock(), 0u);
    // Two equal calls: the refused one and the one that succeeded. The release after them finds
    // lock number 0 and answers 0 without a third call.
    EXPECT_EQ(locks.callsOf("unlock"), (std::vector<std::string>{unlock, unlock}));
    EXPECT_EQ(record.release(), 0);
    EXPECT_EQ(locks.callsOf("unlock").size(), 2u);
}

// One unusable text; what becomes the end of the test's name, so it must be unique and made of
// letters and digits.
struct BadText {
    const char* what;
    const char* text;
};

class UnusableIdentifierTest : public TransactionObjectTest, public testing::WithParamInterface<BadText> {};

TEST_P(UnusableIdentifierTest, TakeFailsWith120015AndTheText) {
    TransactionObject record(GetParam().text);
    EXPECT_EQ(record.take(String(kReason)), -1);
    const std::vector<Raised> entries = raised();
    ASSERT_EQ(entries.size(), 1u) << raisedText();
    EXPECT_EQ(entries[0].severity, ERROR);
    EXPECT_EQ(entries[0].number, 120015);
    // The message quotes the text as given, for example "not an identifier is not a valid object
    // identifier."
    EXPECT_EQ(entries[0].text, std::string(GetParam().text) + " is not a valid object identifier.");
    // The text is checked before the lock is asked for, so a bad one never reaches the lock
    // double.
    EXPECT_TRUE(locks.calls.empty());
    EXPECT_EQ(record.lock(), 0u);
}

// The texts fail in different ways, among them no colon at all, a colon with no code after it, no
// class name before it, and a code longer than kCodeLength.
INSTANTIATE_TEST_SUITE_P(Texts, UnusableIdentifierTest,
                         testing::Values(BadText{"NotAnIdentifier", "not an identifier"}, BadText{"Unset", ""},
                                         BadText{"NoCode", "TransactionObject:"},
                                         BadText{"Nil", ":AAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
                                         BadText{"CodeTooLong", "TransactionObject:VfwAAAQAAAAAAAAAEAAQAAQAAAAAAAAAA"}),
                         [](const testing::TestParamInfo<BadText>& info) { return info.param.what; });

TEST_F(TransactionObjectTest, TheStoredPathIsReadBackByAnotherRecordOfTheSameIdentifier) {
    TransactionObject writer(kRecordText);
    EXPECT_EQ(writer.logPath().fullName(), std::string()) << "empty until read or set";
    storeCommitted(writer, kLogPath);
    EXPECT_EQ(rowsSeenOutside(), rowLine(writer, kLogPath));

    // A second object is used so that the path can come from the row and not from what the writer
    // holds in memory.
    TransactionObject reader(kRecordText);
    EXPECT_EQ(reader.readLogName(), 0) << raisedText();
    EXPECT_STREQ(reader.logPath().fullName(), kLogPath);
    EXPECT_EQ(reader.logPath(), PathName(kLogPath));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(TransactionObjectTest, ReadingWithNoRowLeavesThePathAsItWas) {
    TransactionObject record(kRecordText);
    storeCommitted(record, kLogPath);
    record.readLogName();
    ASSERT_STREQ(record.logPath().fullName(), kLogPath);
    ASSERT_EQ(record.clearLogName(), 0) << raisedText();

    // The old path survives a read that finds no row, so a caller must go by the answer -1, not by
    // whether logPath() is empty. A missing row raises no message.
    EXPECT_EQ(record.readLogName(), -1) << "no row";
    EXPECT_STREQ(record.logPath().fullName(), kLogPath);
    TransactionObject fresh(kRecordText);
    EXPECT_EQ(fresh.readLogName(), -1);
    EXPECT_STREQ(fresh.logPath().fullName(), "");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(TransactionObjectTest, ClearingOutsideATransactionDeletesTheRowAtOnce) {
    TransactionObject record(kRecordText);
    storeCommitted(record, kLogPath);
    ASSERT_EQ(rowsSeenOutside(), rowLine(record, kLogPath));
    // With no transaction open, clearLogName begins and commits one itself, which is why the
    // outside client sees the row gone straight away.
    EXPECT_EQ(record.clearLogName(), 0) << raisedText();
    EXPECT_EQ(theDatabase().inTransaction(), 0) << "the record's own transaction is over";
    EXPECT_EQ(rowsSeenOutside(), "");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(TransactionObjectTest, ClearingInsideATransactionJoinsIt) {
    TransactionObject record(kRecordText);
    storeCommitted(record, kLogPath);
    ASSERT_EQ(theDatabase().beginTransaction(0), 0) << raisedText();
    EXPECT_EQ(record.clearLogName(), 0) << raisedText();
    EXPECT_NE(theDatabase().inTransaction(), 0);
    // The delete waits for the surrounding transaction: the outside client still reads the row,
    // and the rollback below brings it back for this connection too.
    EXPECT_EQ(rowsSeenOutside(), rowLine(record, kLogPath)) << "not committed yet";
    ASSERT_EQ(theDatabase().rollback(), 0) << raisedText();
    EXPECT_EQ(rowsSeenOutside(), rowLine(record, kLogPath)) << "rolled back with the transaction";

    // The same delete again, this time committed, to show that the caller's commit is what makes
    // it final.
    ASSERT_EQ(theDatabase().beginTransaction(0), 0) << raisedText();
    EXPECT_EQ(record.clearLogName(), 0) << raisedText();
    ASSERT_EQ(theDatabase().commit(), 0) << raisedText();
    EXPECT_EQ(rowsSeenOutside(), "");
}

TEST_F(TransactionObjectTest, ClearingWithoutARowAnswersTheDeletesResult) {
    TransactionObject record(kRecordText);
    EXPECT_EQ(record.clearLogName(), -1) << "a DELETE that touches no row answers -1";
    // The transaction that clearLogName opened for itself must be ended on this path as well, or
    // it would stay open after the -1.
    EXPECT_EQ(theDatabase().inTransaction(), 0);
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(TransactionObjectTest, OnlyTheRecordsOwnRowIsCleared) {
    TransactionObject record(kRecordText);
    // A fresh identifier of the same class, so a delete that selected by class name, or had no
    // condition, would remove this row too and fail the test.
    const OBID otherId = OBID::create(String("TransactionObject"), kRunImplemId, 0);
    TransactionObject other(otherId.asString().chars());
    storeCommitted(other, "/elsewhere/other.trx");
    storeCommitted(record, kLogPath);
    EXPECT_EQ(record.clearLogName(), 0) << raisedText();
    EXPECT_EQ(rowsSeenOutside(), rowLine(other, "/elsewhere/other.trx"));
}

}  // namespace

}  // namespace transaction_object_test
