// TraceSql: the exact contents of the trace file for a connection, one INSERT, a failing
// statement and a disconnection; appending across runs; a trace file that cannot be made.
#include "tests/database/RecordingEngine.h"

#include "database/TraceSql.h"
#include "orb/OBID.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace trace_sql_test {

namespace {

using testdb::RecordingEngine;

// Each entry starts with this rule, including its leading newline, so even the first entry of a
// new file follows an empty line.
const std::string kRule = "\n" + std::string(36, '=') + "\n";

class TraceSqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordingEngine::install();
        RecordingEngine::instance().reset();
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // The tracer is shared by the whole process. Left open, it would carry over into
        // NothingIsWrittenWhileClosed, which relies on finding it closed.
        TraceSql::instance().close();
        ExceptionHandler::instance().clear();
    }

    std::string traceText() const { return testsupport::TempDir::read(path_); }

    testsupport::TempDir dir_;
    // Initialised from dir_, so dir_ has to stay declared before it.
    std::string path_ = dir_.file(TraceSql::kFileName);
};

TEST_F(TraceSqlTest, ConnectInsertFailureAndDisconnectEntries) {
    TraceSql& trace = TraceSql::instance();
    trace.setFileName(path_.c_str());
    ASSERT_EQ(trace.open(), 0);
    ASSERT_TRUE(trace.isOpen());
    // The test writes the connection entries itself; those for the INSERT and the DELETE come from
    // db.execute().
    trace.write(TraceSql::connectedEntry("repo"));

    Database db;
    db.newInsert();
    db.insertInto("corporate0");
    db.insertValue("c_id", OBID());
    db.insertValue("c_name", String("secret value"));
    ASSERT_EQ(db.execute(), 0);

    // An earlier message on the stack is listed too; a MESSAGE has no severity prefix.
    ExceptionHandler::instance().add(Message::literal(MESSAGE, "earlier note"));
    // Only texts that start with DELETE fail, so the INSERT above succeeds and leaves no failure
    // entry.
    RecordingEngine::instance().failWhenTextStartsWith("DELETE", -141, "table not found");
    db.newDelete();
    db.deleteFrom("missing0");
    ASSERT_EQ(db.execute(), -1);

    trace.write(TraceSql::disconnectedEntry("repo"));
    trace.close();
    EXPECT_FALSE(trace.isOpen());

    // The empty OBID is written in place as '0', while the string appears only as its ? marker. A
    // failure adds a second entry after the statement's own: status -141 is shown there as
    // [000141], without its sign and padded to six digits, and the newer error stands above the
    // earlier note.
    EXPECT_EQ(traceText(),
              kRule + "CONNECTED DATABASE 'repo'\n" +
              kRule + "INSERT INTO corporate0 (c_id,c_name) VALUES ('0',?)\n" +
              kRule + "DELETE FROM missing0\n" +
              kRule + "Previous query of type 5 failed, status code -141, exceptions:\n"
                      "ERROR [000141]: table not found\n"
                      "earlier note\n\n" +
              kRule + "DISCONNECTED DATABASE 'repo'\n");
    EXPECT_EQ(traceText().find("secret value"), std::string::npos);
}

TEST_F(TraceSqlTest, NothingIsWrittenWhileClosed) {
    TraceSql& trace = TraceSql::instance();
    trace.setFileName(path_.c_str());
    trace.write("lost");
    Database db;
    db.newStatement("COMMIT WORK");
    ASSERT_EQ(db.execute(), 0);
    EXPECT_FALSE(trace.isOpen());
    // A closed trace drops its entry but does not hold back the statement, which still reaches the
    // engine once.
    EXPECT_EQ(RecordingEngine::instance().sent.size(), 1u);
    EXPECT_EQ(dir_.read(path_), "");
}

TEST_F(TraceSqlTest, SecondRunAppendsToTheSameFile) {
    dir_.write(TraceSql::kFileName, "earlier run\n");
    {
        // The block ends this tracer's life without a close(), so its entry has to be in the file
        // by then for the final comparison to hold.
        TraceSql run;
        run.setFileName(path_.c_str());
        ASSERT_EQ(run.open(), 0);
        EXPECT_EQ(run.open(), 0);  // already open: nothing happens
        run.write("first");
    }
    TraceSql second;
    second.setFileName(path_.c_str());
    ASSERT_EQ(second.open(), 0);
    second.write("second");
    second.close();
    EXPECT_EQ(traceText(), "earlier run\n" + kRule + "first\n" + kRule + "second\n");
}

TEST_F(TraceSqlTest, FailedOpenPushesSystemErrorAnd10202AndIsNotTriedAgain) {
    TraceSql trace;
    // The parent directory is never created, which makes the open fail.
    const std::string unwritable = dir_.file("missing-directory/ssa.trace");
    trace.setFileName(unwritable.c_str());
    EXPECT_EQ(trace.open(), -1);
    EXPECT_TRUE(trace.openFailed());
    EXPECT_FALSE(trace.isOpen());
    ExceptionHandler& errors = ExceptionHandler::instance();
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.at(0).severity(), SYSERR);
    EXPECT_EQ(errors.at(1).severity(), ERROR);
    EXPECT_EQ(errors.at(1).number(), 10202);
    EXPECT_NE(std::string(errors.at(1).text().chars()).find(unwritable), std::string::npos);
    errors.clear();

    // A failed open sticks to the object even when the new path is usable: open() then answers 0
    // without opening or adding an error, so only isOpen() tells whether entries are written.
    trace.setFileName(path_.c_str());
    EXPECT_EQ(trace.open(), 0);
    EXPECT_FALSE(trace.isOpen());
    EXPECT_EQ(errors.count(), 0);
}

}  // namespace

}  // namespace trace_sql_test
