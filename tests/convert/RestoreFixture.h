// Test support for the table restore and convert engine: a real database file in a
// temporary directory connected as the global database, a handler that notes every engine
// commit together with the rows a second connection (the stock sqlite3 client) sees at that
// moment, dump files written with the test dump writer, and the error stack's contents.
#pragma once

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/DbTransaction.h"
#include "database/SSADbHandler.h"
#include "orb/ImpDescriptor.h"
#include "orb/OBID.h"
#include "orb/ProcessImplemId.h"
#include "platform/esql/DatabaseFile.h"
#include "support/DumpWriter.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>


namespace restoretest {

constexpr char kPassword[] = "secret";
constexpr int kPageSize = 4096;
constexpr char kDatabaseName[] = "repo";
// The implementation id the 6.1 release stored in the dumped identifiers, and this run's.
constexpr std::uint32_t kDumpImplemId = 0x00050001u;
const std::uint32_t kRunImplemId = makeImplemId(9, 2);
constexpr std::uint32_t kHostId = 0x0A000001u;
constexpr std::uint32_t kTimeStamp = 0x5F000000u;

// The table layout most tests restore: base name "sample", an identifier key, a text and
// a number.
struct Sample_proxy {
    static const char* tableBaseName() { return "sample"; }
    static void describeColumns(DatabaseObject& row) {
        row.addOBIDColumn("c_id");
        row.addStringColumn("c_name");
        row.addIntColumn("c_number");
    }
};

inline std::string sampleTableDefinition(const std::string& table) {
    return "CREATE TABLE " + table + " (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254), c_number INTEGER)";
}

// An identifier as the 6.1 release dumped it: class name, sequence, table id (extra).
inline OBID dumpedId(std::uint32_t sequence, std::uint32_t extra = 0, const char* className = "Sample") {
    OBID id(kHostId, kTimeStamp);
    id.sequence = sequence;
    id.className = className;
    id.implemId = kDumpImplemId;
    id.extra = extra;
    return id;
}

// A dump file of count rows of the sample layout, keys 1 to count, names "row<n>".
inline dumpwriter::DumpFile sampleDump(int count, std::uint32_t extra = 0) {
    dumpwriter::DumpFile file;
    for (int n = 1; n <= count; ++n) {
        file.record(dumpwriter::DumpRecord()
                        .obid(dumpedId(static_cast<std::uint32_t>(n), extra))
                        .string("row" + std::to_string(n))
                        .integer(n));
    }
    return file;
}

// Runs the stock sqlite3 client on file with one statement (an argument vector, no shell);
// answers what it printed on standard output, then on standard error.
inline std::string sqlite3Output(const std::string& file, const std::string& statement) {
    const testsupport::ProgramResult result = testsupport::runProgram({"sqlite3", file, statement});
    return result.status < 0 ? "spawn failed" : result.output + result.errors;
}

// The lines the client printed.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The engine handler of the tests: the stock one, which also notes, at every engine commit
// (not the one that starts a transaction), how many rows of the watched table a second
// connection sees, counts the rollbacks and every classified client call.
class CommitWatcher : public SSADbHandler {
public:
    CommitWatcher(Database& database, std::string file) : SSADbHandler(database), file_(std::move(file)) {}

    int openTransaction() override {
        opening_ = true;
        const int result = SSADbHandler::openTransaction();
        opening_ = false;
        return result;
    }
    int commit() override {
        const int result = SSADbHandler::commit();
        if (!opening_) commits.push_back(visibleRows(watched));
        return result;
    }
    int rollback() override {
        ++rollbacks;
        return SSADbHandler::rollback();
    }
    int checkError() override {
        ++clientCalls;
        return SSADbHandler::checkError();
    }

    // The rows of table that a second connection sees; -1 when the client's answer is no
    // number (it then shows in the failing expectation's message as "-1").
    int visibleRows(const std::string& table) const {
        const std::string output = sqlite3Output(file_, "SELECT COUNT(*) FROM " + table);
        try {
            return std::stoi(output);
        } catch (...) {
            ADD_FAILURE() << "sqlite3 said: " << output;
            return -1;
        }
    }

    std::string watched = "sample0";
    std::vector<int> commits;
    int rollbacks = 0;
    int clientCalls = 0;

private:
    std::string file_;
    bool opening_ = false;
};

struct StackEntry {
    int severity;
    int number;
    std::string text;
};

// The error stack, oldest first.
inline std::vector<StackEntry> stackEntries() {
    std::vector<StackEntry> entries;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) {
        const Message& message = errors.at(i);
        entries.push_back({message.severity(), message.number(), message.text().chars()});
    }
    return entries;
}

inline std::vector<int> stackNumbers() {
    std::vector<int> numbers;
    for (const StackEntry& entry : stackEntries()) numbers.push_back(entry.number);
    return numbers;
}

inline std::string stackText() {
    std::string text;
    for (const StackEntry& entry : stackEntries()) text += std::to_string(entry.number) + " " + entry.text + "\n";
    return text;
}

// The global database connected to a new database file "repo.db" of a temporary directory
// through a CommitWatcher, with this run's implementation id set. Tables are made with
// createTable; dump files go into dumpDir().
class RestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SSADbHandler::install();
        ExceptionHandler::instance().clear();
        std::string error;
        ASSERT_TRUE(esql::createDatabaseFile(databaseFile(), kPageSize, kPassword, error)) << error;
        Database& database = theDatabase();
        database.setDirectory(String(dir.path().c_str()));
        database.setDatabaseName(String(kDatabaseName));
        database.setUserName(String(SSADbHandler::kUser));
        database.setPassword(String(kPassword), 0);
        watcher = std::make_unique<CommitWatcher>(database, databaseFile());
        database.setHandler(watcher.get());
        ASSERT_EQ(watcher->connect(), 0) << stackText();
        theImplemId = kRunImplemId;
    }
    void TearDown() override {
        if (Database::connected() != nullptr) SSADbHandler::of(*Database::connected())->disconnect();
        theDatabase().setHandler(theDatabase().ownHandler());
        watcher.reset();
        theImplemId = 0;
        ExceptionHandler::instance().clear();
    }

    std::string databaseFile() const { return dir.file(std::string(kDatabaseName) + ".db"); }
    String dumpDir() const { return String(dir.path().c_str()); }
    Database& db() { return theDatabase(); }

    // Runs the statement in its own committed transaction; the watcher forgets that commit.
    void createTable(const std::string& definition) {
        {
            DbTransaction transaction(db());
            ASSERT_EQ(transaction.status(), 0) << stackText();
            db().newStatement(String(definition.c_str()));
            ASSERT_EQ(db().execute(), 0) << stackText();
            ASSERT_EQ(transaction.commit(0), 0) << stackText();
        }
        watcher->commits.clear();
        watcher->clientCalls = 0;
    }
    void writeDump(const std::string& table, const dumpwriter::DumpFile& file) {
        ASSERT_TRUE(file.writeTo(dir.file(table + ".tbl")));
    }
    // The rows of table as a second connection sees them, by the given columns, in
    // insertion order.
    std::vector<std::string> outsideRows(const std::string& table, const std::string& columns) {
        return lines(sqlite3Output(databaseFile(), "SELECT " + columns + " FROM " + table + " ORDER BY rowid"));
    }
    int outsideCount(const std::string& table) { return watcher->visibleRows(table); }
    // Whether the table step's final commit left the transaction to the next scope.
    bool committedAndClosed() { return db().inTransaction() == 0 && DbTransaction::beginPending(); }

    testsupport::TempDir dir;
    std::unique_ptr<CommitWatcher> watcher;
};

}  // namespace restoretest
