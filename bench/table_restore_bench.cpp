// Restore throughput of the table engine: a dump file of 100,000 rows of a ten-column table
// restored into a real database file by TableDump (one INSERT per row through the database
// layer and the embedded-SQL client, a commit after every 1026 rows), beside the same rows
// inserted into a database file of the same settings with one plain SQLite prepared
// statement and the same commit cadence. Both report rows per second.
//
//     table_restore_bench --benchmark_min_time=1
#include "base/ExceptionHandler.h"
#include "base/Messenger.h"
#include "base/String.h"
#include "convert/CommonTableDumper.h"
#include "convert/ConversionGlobals.h"
#include "convert/TableDump.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/DbTransaction.h"
#include "database/SSADbHandler.h"
#include "orb/ImpDescriptor.h"
#include "orb/OBID.h"
#include "platform/esql/DatabaseFile.h"
#include "tests/database/DumpFixture.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kPageSize = 4096;
constexpr char kPassword[] = "bench";
constexpr char kTable[] = "bench0";
constexpr char kTableColumns[] =
    " (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254), c_owner VARCHAR(80), c_comment VARCHAR(254), "
    "c_path VARCHAR(254), c_status SMALLINT, c_count INTEGER, c_time INTEGER, c_size INTEGER, c_weight REAL)";
constexpr std::uint32_t kHostId = 0x0A000001u;
constexpr std::uint32_t kTimeStamp = 0x5F000000u;
const std::uint32_t kImplemId = makeImplemId(3, 1);

// The ten-column layout.
struct Bench_proxy {
    static const char* tableBaseName() { return "bench"; }
    static void describeColumns(DatabaseObject& row) {
        row.addOBIDColumn("c_id");
        row.addStringColumn("c_name");
        row.addOBIDColumn("c_owner");
        row.addStringColumn("c_comment");
        row.addPathColumn("c_path");
        row.addShortColumn("c_status");
        row.addIntColumn("c_count");
        row.addDateColumn("c_time");
        row.addIntColumn("c_size");
        row.addFloatColumn("c_weight");
    }
};

// One row's values, as both contenders write them.
struct BenchRow {
    std::string id;
    std::string name;
    std::string owner;
    std::string comment;
    std::string path;
    int status;
    int count;
    int time;
    int size;
    float weight;
};

std::string idText(std::uint32_t sequence, const char* className) {
    OBID id(kHostId, kTimeStamp);
    id.sequence = sequence;
    id.className = className;
    id.implemId = kImplemId;
    return id.asString().chars();
}

BenchRow makeRow(int n) {
    const auto sequence = static_cast<std::uint32_t>(n);
    return {idText(sequence, "File"),
            "file" + std::to_string(n) + ".c",
            idText(sequence / 100 + 1, "System"),
            "comment of row " + std::to_string(n),
            "/repo/project/src/dir" + std::to_string(n % 50),
            n % 7,
            n,
            1600000000 + n,
            n * 13 % 100000,
            static_cast<float>(n) / 4};
}

// Messages of severity MESSAGE (the per-table progress line) are not printed.
class QuietMessenger : public Messenger {
public:
    void message(const Message&) override {}
};

// A temporary directory holding the database files and the dump file; removed at exit.
class Workspace {
public:
    Workspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "stratmig-bench-XXXXXX").string();
        if (mkdtemp(&pattern[0]) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = pattern;
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

Workspace& workspace() {
    static Workspace space;
    return space;
}

void fail(const std::string& what) {
    std::cerr << what << '\n';
    ExceptionHandler::instance().printTo(std::cerr);
    std::exit(1);
}

// Writes the dump file of the ten-column table once.
void writeDumpFile() {
    dumpfixture::DumpFile file;
    for (int n = 1; n <= kRows; ++n) {
        const BenchRow row = makeRow(n);
        file.record(dumpfixture::DumpRecord()
                        .string(row.id)
                        .string(row.name)
                        .string(row.owner)
                        .string(row.comment)
                        .string(row.path)
                        .shortValue(static_cast<short>(row.status))
                        .integer(row.count)
                        .integer(row.time)
                        .integer(row.size)
                        .floatValue(row.weight));
    }
    if (!file.writeTo(workspace().file(std::string(kTable) + ".tbl"))) fail("cannot write the dump file");
}

// Runs one statement in its own committed transaction; a DELETE of no row is no failure.
void runStatement(const char* text) {
    DbTransaction transaction(theDatabase());
    theDatabase().newStatement(String(text));
    const bool ran = theDatabase().execute() == 0 || theDatabase().status() == Database::kNoRow;
    if (!ran || transaction.commit(0) != 0) fail(std::string("statement failed: ") + text);
}

// The global database connected to a new database file with the empty table.
void connectDatabase() {
    SSADbHandler::install();
    std::string error;
    if (!esql::createDatabaseFile(workspace().file("repo.db"), kPageSize, kPassword, error)) fail(error);
    Database& database = theDatabase();
    database.setDirectory(String(workspace().path().c_str()));
    database.setDatabaseName(String("repo"));
    database.setUserName(String(SSADbHandler::kUser));
    database.setPassword(String(kPassword), 0);
    if (SSADbHandler::of(database)->connect() != 0) fail("cannot connect");
    runStatement((std::string("CREATE TABLE ") + kTable + kTableColumns).c_str());
}

void prepareRestore() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    static QuietMessenger quiet;
    writeDumpFile();
    connectDatabase();
    theImplemId = kImplemId;
}

void BM_TableDumpRestore(benchmark::State& state) {
    prepareRestore();
    const String dumpDir(workspace().path().c_str());
    for (auto _ : state) {
        state.PauseTiming();
        runStatement("DELETE FROM bench0");
        state.ResumeTiming();
        DbTransaction pass(theDatabase());
        TableDump<Bench_proxy> dumper(0);
        if (dumper.restore(dumpDir) != 0) fail("restore failed");
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- the plain SQLite contender ----

void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) fail(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const std::string& text) { check(db, sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr), text.c_str()); }

sqlite3* openPlainDatabase() {
    sqlite3* db = nullptr;
    check(db, sqlite3_open(workspace().file("plain.db").c_str(), &db), "open");
    exec(db, "PRAGMA page_size = " + std::to_string(kPageSize));
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, std::string("CREATE TABLE IF NOT EXISTS ") + kTable + kTableColumns);
    return db;
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void insertPlainRows(sqlite3* db, sqlite3_stmt* insert, const std::vector<BenchRow>& rows) {
    exec(db, "BEGIN");
    int sinceCommit = 0;
    for (const BenchRow& row : rows) {
        bindText(insert, 1, row.id);
        bindText(insert, 2, row.name);
        bindText(insert, 3, row.owner);
        bindText(insert, 4, row.comment);
        bindText(insert, 5, row.path);
        sqlite3_bind_int(insert, 6, row.status);
        sqlite3_bind_int(insert, 7, row.count);
        sqlite3_bind_int(insert, 8, row.time);
        sqlite3_bind_int(insert, 9, row.size);
        sqlite3_bind_double(insert, 10, row.weight);
        check(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
        if (++sinceCommit == kRowsPerCommit) {
            exec(db, "COMMIT");
            exec(db, "BEGIN");
            sinceCommit = 0;
        }
    }
    exec(db, "COMMIT");
}

void BM_PlainSqliteInsert(benchmark::State& state) {
    std::vector<BenchRow> rows;
    rows.reserve(kRows);
    for (int n = 1; n <= kRows; ++n) rows.push_back(makeRow(n));
    sqlite3* db = openPlainDatabase();
    sqlite3_stmt* insert = nullptr;
    check(db,
          sqlite3_prepare_v2(db, "INSERT INTO bench0 VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr),
          "prepare");
    for (auto _ : state) {
        state.PauseTiming();
        exec(db, "DELETE FROM bench0");
        state.ResumeTiming();
        insertPlainRows(db, insert, rows);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.counters["rows_per_second"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_TableDumpRestore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSqliteInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
