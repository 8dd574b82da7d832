// Test support for the repository transaction: the row fixture's real database and lock
// double (repository/core/RowFixture.h) with the corporate table "transobj0", the action log
// double installed over the installation's transaction record, and a served request in
// progress (an accepted reply of a context without connection, made current), through which
// a commit or an abort reports a failure locally.
#pragma once

#include "ActionLogDouble.h"
#include "RowFixture.h"

#include "orb/BOA.h"
#include "orb/ReplyContext.h"
#include "orb/ReplyHeader.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionObject.h"

#include <memory>
#include <string>
#include <vector>

namespace coretest {

class TransactionTestBase : public RowTest {
protected:
    void SetUp() override {
        RowTest::SetUp();
        run("CREATE TABLE transobj0 (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254))");
        // The fixture's tables are committed here, not by the test's first statement (which
        // may run in a child process limited in what it may write).
        run("COMMIT WORK");
        request_.reply().setAccepted(request_.verifier());
        BOA::pushContext(&request_);
    }
    void TearDown() override {
        BOA::removeContext(&request_);
        if (Transaction::active()) Transaction::abort();
        Transaction::clearItems();
        RowTest::TearDown();
    }

    // Whether the request in progress was marked failed.
    bool requestFailed() { return request_.reply().accepted.status == AcceptedReply::kFailed; }

    // What a second connection sees of the database file, without committing anything of
    // this connection: the rows of the statement's result, one per line.
    std::string fileRows(const std::string& statement) const {
        return testsupport::sqlite3Output(dir.file(std::string(kDatabaseName) + ".db"), statement);
    }
    std::string sampleRows() const { return fileRows("SELECT c_name FROM sample3 ORDER BY rowid"); }
    std::string recordRows() const { return fileRows("SELECT c_name FROM transobj0"); }

    // A new Sample inserted in the open transaction (logged as changed).
    Sample created(const char* name, int number) {
        Sample sample(new Sample_proxy(String(name), number));
        EXPECT_EQ(sample->insertRow(), 0) << raisedText();
        return sample;
    }

    // The transaction record's lock calls (type 7) of the lock double.
    std::vector<std::string> recordLocks() const {
        std::vector<std::string> found;
        for (const std::string& call : locks.callsOf("lock ")) {
            if (call.find(" 7 ") != std::string::npos) found.push_back(call);
        }
        return found;
    }

    TransactionObject record{TransactionObject::identifierSetting().chars()};
    ActionLogDouble log{&record};
    std::vector<std::string> journal;

private:
    ReplyContext request_;
};

}  // namespace coretest
