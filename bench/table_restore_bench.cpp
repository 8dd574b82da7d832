// Restore speed of the table engine beside plain SQLite, for 100,000 and 1,000,000 rows of a
// ten-column table, measured side by side in each iteration:
//   * the engine: TableDump restores the table's dump file into a real database file (one
//     INSERT per row through the database layer and the embedded-SQL client, which keep the
//     statement prepared and bind each row's values, a commit after every 1026 rows);
//   * the plain contender: the same rows go into a database file of the same settings (page
//     size, WAL journal, default synchronous mode) and the same schema through one SQLite
//     prepared statement, with the same commit cadence. It skips what the engine has to do
//     besides: it decodes no dump file and makes no value texts, and it binds its values
//     straight from memory (each batch of rows is made before its timing starts). It opens
//     its connection in SQLite's default threading mode; the engine's client opens its own
//     without SQLite's mutexes, since a connection of the client serves one thread.
// Both count the rows in their table afterwards; a wrong count ends the run with status 1.
//
// And the floor: the same rows through the same statement in one transaction (made in batches
// outside the timing).
//
// Counters: rows per second of either contender, `ratio` (the engine's wall-clock time over
// the plain contender's), `cpu_ratio` (the same for the processor time, which a machine busy
// with other work disturbs less; the goal is at most 1.2, at 100k and at 1M rows),
// `floor_cpu_s` (the floor's processor seconds) and `floor_cpu_ratio` (the engine's processor
// time over the floor's), `peak_rss_mb`, the process's peak resident memory during the
// engine's restore (its high-water mark is reset just before), which stays flat from 100k to
// 1M rows because rows are streamed, and `load`, the machine's load average over the last
// minute.
//
//     ZQ_HOME=$PWD/home build/bench/bench/table_restore_bench
#include "base/ExceptionHandler.h"
#include "base/Messenger.h"
#include "base/String.h"
#include "convert/CommonTableDumper.h"
#include "convert/TableDump.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/DbTransaction.h"
#include "database/SSADbHandler.h"
#include "orb/ImpDescriptor.h"
#include "orb/OBID.h"
#include "orb/ProcessImplemId.h"
#include "platform/esql/DatabaseFile.h"
#include "support/DumpWriter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kSmallRun = 100000;
constexpr int kLargeRun = 1000000;
constexpr int kPageSize = 4096;
constexpr double kKilobytesPerMegabyte = 1024.0;
constexpr char kPassword[] = "bench";
constexpr char kTable[] = "bench0";
constexpr char kTableColumns[] =
    " (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254), c_owner VARCHAR(80), c_comment VARCHAR(254), "
    "c_path VARCHAR(254), c_status SMALLINT, c_count INTEGER, c_time INTEGER, c_size INTEGER, c_weight REAL)";
constexpr std::uint32_t kHostId = 0x0A000001u;
constexpr std::uint32_t kTimeStamp = 0x5F000000u;
const std::uint32_t kImplemId = makeImplemId(3, 1);

using Clock = std::chrono::steady_clock;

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

// A temporary directory holding the database files and the dump files; removed at exit.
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

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The processor time the process has used, in seconds.
double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall-clock and processor time of one contender's run.
struct Timing {
    double wall = 0;
    double processor = 0;
};

// ---- peak resident memory ----

// Starts a new high-water mark of the resident memory at the present size (Linux).
void resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The high-water mark of the resident memory in kilobytes (VmHWM), 0 when unknown.
long peakMemoryKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// ---- the engine ----

// The directory of the dump file of `rows` rows, written once, record by record.
std::string dumpDirectory(int rows) {
    const std::string directory = workspace().file("dump" + std::to_string(rows));
    if (std::filesystem::exists(directory)) return directory;
    std::filesystem::create_directory(directory);
    dumpwriter::DumpFileStream file(directory + "/" + kTable + ".tbl");
    for (int n = 1; n <= rows; ++n) {
        const BenchRow row = makeRow(n);
        file.record(dumpwriter::DumpRecord()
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
    if (!file.close()) fail("cannot write the dump file");
    return directory;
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
    static bool connected = false;
    if (connected) return;
    connected = true;
    static QuietMessenger quiet;
    theImplemId = kImplemId;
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

// The number of rows in the engine's table, read through the database layer.
int engineRowCount() {
    int count = -1;
    Database& database = theDatabase();
    DbTransaction transaction(database);
    database.newSelect();
    database.select("COUNT(*)", &count);
    database.from(kTable);
    if (database.execute() != 0 || transaction.commit(0) != 0) fail("cannot count the restored rows");
    return count;
}

// Restores the dump file of `rows` rows into the emptied table; answers the time taken.
Timing restoreEngine(const std::string& dumpDir, int rows) {
    runStatement("DELETE FROM bench0");
    const Clock::time_point start = Clock::now();
    const double processorStart = processorSeconds();
    {
        DbTransaction pass(theDatabase());
        TableDump<Bench_proxy> dumper(0);
        if (dumper.restore(String(dumpDir.c_str())) != 0) fail("restore failed");
    }
    const Timing taken{seconds(Clock::now() - start), processorSeconds() - processorStart};
    const int counted = engineRowCount();
    if (counted != rows) fail("the engine wrote " + std::to_string(counted) + " rows of " + std::to_string(rows));
    return taken;
}

// ---- the plain SQLite contender ----

void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) fail(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const std::string& text) { check(db, sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr), text.c_str()); }

class PlainDatabase {
public:
    PlainDatabase() {
        check(db_, sqlite3_open(workspace().file("plain.db").c_str(), &db_), "open");
        exec(db_, "PRAGMA page_size = " + std::to_string(kPageSize));
        exec(db_, "PRAGMA journal_mode = WAL");
        exec(db_, std::string("CREATE TABLE IF NOT EXISTS ") + kTable + kTableColumns);
        check(db_, sqlite3_prepare_v2(db_, "INSERT INTO bench0 VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &insert_, nullptr),
              "prepare");
    }
    ~PlainDatabase() {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    PlainDatabase(const PlainDatabase&) = delete;
    PlainDatabase& operator=(const PlainDatabase&) = delete;

    // Inserts `rows` rows into the emptied table in transactions of kRowsPerCommit rows;
    // answers the time the inserts and commits took.
    Timing insert(int rows) {
        exec(db_, "DELETE FROM bench0");
        std::vector<BenchRow> batch;
        batch.reserve(kRowsPerCommit);
        Timing taken;
        for (int first = 1; first <= rows; first += kRowsPerCommit) {
            batch.clear();
            for (int n = first; n < first + kRowsPerCommit && n <= rows; ++n) batch.push_back(makeRow(n));
            const Clock::time_point start = Clock::now();
            const double processorStart = processorSeconds();
            insertBatch(batch);
            taken.wall += seconds(Clock::now() - start);
            taken.processor += processorSeconds() - processorStart;
        }
        const int counted = rowCount();
        if (counted != rows) fail("the plain contender wrote " + std::to_string(counted) + " rows of " + std::to_string(rows));
        return taken;
    }

    // The floor: `rows` rows into the emptied table in one transaction; answers the time the
    // inserts and the commit took (the rows are made in batches outside it).
    Timing insertInOneTransaction(int rows) {
        exec(db_, "DELETE FROM bench0");
        std::vector<BenchRow> batch;
        batch.reserve(kRowsPerCommit);
        Timing taken;
        const auto timed = [&taken](const auto& work) {
            const Clock::time_point start = Clock::now();
            const double processorStart = processorSeconds();
            work();
            taken.wall += seconds(Clock::now() - start);
            taken.processor += processorSeconds() - processorStart;
        };
        timed([this] { exec(db_, "BEGIN"); });
        for (int first = 1; first <= rows; first += kRowsPerCommit) {
            batch.clear();
            for (int n = first; n < first + kRowsPerCommit && n <= rows; ++n) batch.push_back(makeRow(n));
            timed([&] { insertRows(batch); });
        }
        timed([this] { exec(db_, "COMMIT"); });
        const int counted = rowCount();
        if (counted != rows) fail("the floor wrote " + std::to_string(counted) + " rows of " + std::to_string(rows));
        return taken;
    }

private:
    void bindText(int index, const std::string& text) {
        sqlite3_bind_text(insert_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }

    void insertBatch(const std::vector<BenchRow>& batch) {
        exec(db_, "BEGIN");
        insertRows(batch);
        exec(db_, "COMMIT");
    }

    void insertRows(const std::vector<BenchRow>& batch) {
        for (const BenchRow& row : batch) {
            bindText(1, row.id);
            bindText(2, row.name);
            bindText(3, row.owner);
            bindText(4, row.comment);
            bindText(5, row.path);
            sqlite3_bind_int(insert_, 6, row.status);
            sqlite3_bind_int(insert_, 7, row.count);
            sqlite3_bind_int(insert_, 8, row.time);
            sqlite3_bind_int(insert_, 9, row.size);
            sqlite3_bind_double(insert_, 10, row.weight);
            check(db_, sqlite3_step(insert_), "insert");
            sqlite3_reset(insert_);
        }
    }

    int rowCount() {
        sqlite3_stmt* count = nullptr;
        check(db_, sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM bench0", -1, &count, nullptr), "count");
        check(db_, sqlite3_step(count), "count");
        const int rows = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        return rows;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

PlainDatabase& plainDatabase() {
    static PlainDatabase plain;
    return plain;
}

// ---- side by side ----

void BM_RestoreBesidePlain(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::string dumpDir = dumpDirectory(rows);
    connectDatabase();
    Timing engine;
    Timing plain;
    Timing floor;
    long peakKilobytes = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const Timing restored = restoreEngine(dumpDir, rows);
        peakKilobytes = std::max(peakKilobytes, peakMemoryKilobytes());
        const Timing inserted = plainDatabase().insert(rows);
        const Timing floored = plainDatabase().insertInOneTransaction(rows);
        floor.wall += floored.wall;
        floor.processor += floored.processor;
        state.SetIterationTime(restored.wall);
        engine.wall += restored.wall;
        engine.processor += restored.processor;
        plain.wall += inserted.wall;
        plain.processor += inserted.processor;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["engine_rows_per_second"] = rows * iterations / engine.wall;
    state.counters["plain_rows_per_second"] = rows * iterations / plain.wall;
    state.counters["ratio"] = engine.wall / plain.wall;
    state.counters["cpu_ratio"] = engine.processor / plain.processor;
    state.counters["peak_rss_mb"] = static_cast<double>(peakKilobytes) / kKilobytesPerMegabyte;
    state.counters["floor_cpu_s"] = floor.processor / iterations;
    state.counters["floor_cpu_ratio"] = engine.processor / floor.processor;
    double load[1] = {0};
    state.counters["load"] = getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The small run is repeated to even out a busy machine; the large one shows that memory
// stays flat.
constexpr int kSmallRunIterations = 3;
BENCHMARK(BM_RestoreBesidePlain)->Arg(kSmallRun)->Iterations(kSmallRunIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreBesidePlain)->Arg(kLargeRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
