// Conversion speed and memory of the program stratmig over scaled samples of a 6.1 repository
// (support/SampleRepository.h), each converted from end to end by the program of this build
// beside the stand-in server (its own state file), into a new database made by the engine
// tools. Every counter is a median of runs in turn, so that one run slowed by other work on the
// machine moves none of them, and every ratio compares sides measured in the same run.
//   * rows: the sample with 100,000 rows added to project one's tables (100,208 rows in all),
//     converted five times, each beside a bare restore of the same dump files by the table
//     engine in this process, each table into a table of its own 6.1 dump layout
//     (support/SampleLayouts.h): no reader, no look-up, no SQL template, no file work. The bare
//     restore is timed as a restore into a new database is: the file's creation, the
//     connection, the 159 tables made in one transaction, the rows and the close
//     (`bare_cpu_s`), and also its rows alone (`bare_rows_cpu_s`).
//     `cpu_ratio` is the median of the ratios of a program run's processor time to the whole
//     bare restore after it (the goal is at most 1.3), with `cpu_ratio_min` and
//     `cpu_ratio_max`; `rows_cpu_ratio` the same over the bare restore's rows alone. The sample
//     without added rows is converted and restored the same way: `marginal_cpu_ratio` is what
//     the added rows cost the program over what they cost the bare restore's rows,
//     (program_cpu_s - base_program_cpu_s) / (bare_rows_cpu_s - base_bare_rows_cpu_s).
//     The floor: every row of the converted database, read into memory first, loaded by plain
//     SQLite prepared statements in one transaction into a new file with the converted schema
//     (page size 4096, WAL, SQLite's default sync mode), timed from its first insert to its
//     close (`floor_cpu_s`, `floor_ratio` the program's processor time over it).
//   * million rows: the sample with 1,000,000 rows added (1,000,208 in all), written once;
//     five rounds, each on a copy of it (`cp -a`, `sync -f`): the program, the floor of its
//     converted database and the stock shell's import of that database's rows, in turn. The
//     import: every table's rows exported beforehand by the shell as CSV (untimed), then one
//     shell process, timed whole, that makes a new file like the program's (page size 4096,
//     WAL), the converted schema, and imports every file (`.import --csv`) in one
//     transaction. `wall_ratio` is the median of the five ratios of the program's wall time to
//     the floor's (goal at most 1.4), `import_ratio` to the import's (goal at most 1.0), each
//     with its `_min` and `_max`; also the wall and processor times of all three and
//     `floor_cpu_ratio`. Without the shell on PATH the import is left out, with a message.
//     With --large the same at 10,000,000 rows added (it holds some 8.5 GB of disk at its
//     peak, and is skipped with an error when less than 12 GB are free).
//   * files: the sample with 1,000 and with 10,000 deactivated file versions, each with its
//     6.1 edit history, converted five times each; each run's input is a copy of the written
//     sample made by `cp -a` and synced by `sync -f`, which is timed as the reference
//     (`copy_wall_s`, the median of the five copies; `copy_ratio` the median of the program's
//     wall times over it, goal at most 7 at 10,000). Also `program_cpu_s`, stored versions
//     per second, `peak_rss_mb` (the program's peak resident memory, read from /proc every 2
//     ms as it runs) and, at 10,000, `marginal_ms_per_version` ((processor time at 10,000 -
//     at 1,000) / 9,000; goal at most 0.5) and `peak_growth_mb` (goal at most 2). With
//     --large the same at 100,000 versions (goal at most 7.5).
//   * memory, only with --large (it writes samples of gigabytes): the peak resident memory of
//     one conversion of 1,000,000 and of 10,000,000 added rows (`peak_ratio`, goal at most
//     1.2), and of 10,000 and 100,000 stored versions (`peak_growth_mb`, goal at most 4).
// The program's time is its process's, from start to exit (the database creation and the
// server definition included); its processor time is its own and its children's (dbinit), as
// wait4 reports them. A run that fails, a converted project one without the added rows, or a
// bare restore that does not hold every dumped row, ends the benchmark with status 1.
//
//     ZQ_HOME=$PWD/home build/bench/bench/conversion_bench
//     ZQ_HOME=$PWD/home build/bench/bench/conversion_bench --large --benchmark_filter=Memory
//     ZQ_HOME=$PWD/home build/bench/bench/conversion_bench --large --benchmark_filter='TenMillion|Files/100000'
#include "base/ExceptionHandler.h"
#include "base/Messenger.h"
#include "base/String.h"
#include "convert/CommonTableDumper.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/DbTransaction.h"
#include "database/SSADbHandler.h"
#include "orb/ImpDescriptor.h"
#include "orb/ProcessImplemId.h"
#include "platform/esql/DatabaseFile.h"
#include "support/LayoutColumns.h"
#include "support/SampleLayouts.h"
#include "support/SampleObjects.h"
#include "support/SampleRepository.h"
#include "support/SampleTables.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ServicesProcess.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr int kAddedRows = 100000;
constexpr int kMillionRows = 1000000;
constexpr int kTenMillionRows = 10000000;
// The rows sample, and the sample without added rows, are each converted and restored bare
// this many times in turn, each time on a new copy; their counters are the medians, which a
// run slowed by other work on the machine does not move.
constexpr int kRowPairs = 5;
// The rows cases run this many rounds, and the files samples are converted this many times
// each.
constexpr int kRowRounds = 5;
constexpr int kFileRuns = 5;
// The free disk the ten-million-row case asks for: at its peak it holds some 8.5 GB (the
// sample, 1.7 GB; the converted database, 2.2 GB, with the floor's database and its log of as
// much each; or the CSV files, 2 GB, with the import's database and its log), and the rest of
// the machine keeps some room.
constexpr double kTenMillionRowsDisk = 12e9;
// The stock SQLite shell, whose import is the rows cases' second reference.
constexpr char kShellName[] = "sqlite3";
// A database's schema statements, tables (and anything else) before indexes.
constexpr char kSchemaQuery[] =
    "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
    " ORDER BY type = 'index', rowid";
constexpr int kFewVersions = 1000;
constexpr int kManyVersions = 10000;
constexpr int kMostVersions = 100000;
constexpr double kKilobytesPerMegabyte = 1024.0;
// How often the program's memory is looked at while it runs.
constexpr int kPollMilliseconds = 2;
constexpr int kPageSize = 4096;
constexpr char kPassword[] = "bench";
constexpr char kOrbTimeout[] = "-ZQ_orb_timeout=60000";
const implemId_t kBareImplemId = makeImplemId(3, 1);
// The table ids of the sample's corporate and projects.
constexpr int kCorporateTable = 0;
constexpr int kProjectOneTable = 1;
constexpr int kProjectTwoTable = 2;

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
    std::cerr << what << '\n';
    ExceptionHandler::instance().printTo(std::cerr);
    std::exit(1);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The progress lines of the bare restore are not printed.
class QuietMessenger : public Messenger {
public:
    void message(const Message&) override {}
};

testsupport::TempDir& workspace() {
    static testsupport::TempDir space;
    return space;
}

sample::SampleManifest writeSample(const std::string& name, const sample::SampleOptions& options) {
    sample::SampleManifest manifest;
    std::string error;
    if (!sample::writeSampleRepository(workspace().file(name), options, &manifest, error)) fail(error);
    return manifest;
}

// The processor time the process has used, in seconds.
double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsOf(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The high-water mark of a process's resident memory in kilobytes (VmHWM), 0 when unknown.
long peakKilobytesOf(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// One run of the program: its wall-clock time, its and its children's processor time, its peak
// resident memory.
struct ProgramRun {
    double wall = 0;
    double processor = 0;
    long peakKilobytes = 0;
};

// Runs arguments with the output in files of the workspace; fails the benchmark unless the
// program exits with 0.
ProgramRun runMeasured(const std::vector<std::string>& arguments) {
    const std::string out = workspace().file("program.out"), err = workspace().file("program.err");
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) fail("cannot run " + arguments[0]);
    int status = 0;
    rusage usage{};
    ProgramRun run;
    // The peak memory is the program's high-water mark as it runs: the maximum that wait4
    // reports starts from this process's own, which the spawned child shared until its exec.
    for (;;) {
        const pid_t waited = wait4(child, &status, WNOHANG, &usage);
        if (waited == child) break;
        if (waited < 0 && errno != EINTR) fail("cannot wait for " + arguments[0]);
        run.peakKilobytes = std::max(run.peakKilobytes, peakKilobytesOf(child));
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
    run.wall = secondsSince(start);
    run.processor = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail(arguments[0] + " failed:\n" + testsupport::TempDir::read(out) + testsupport::TempDir::read(err));
    }
    return run;
}

// The build whose programs (stratmig, dbinit, the stand-in) are run: STRATMIG_BINARY_DIR when
// set, so that a kept build of other code can be measured by the same benchmark, else this one.
std::string programBuild() {
    const char* build = std::getenv("STRATMIG_BINARY_DIR");
    return build != nullptr && *build != '\0' ? build : STRATMIG_BENCH_BINARY_DIR;
}

// The program on the sample in directory name into a database of that name.
ProgramRun runProgram(const std::string& name) {
    testsupport::ServicesProcess services;
    if (!services.start()) fail("the stand-in did not start: " + services.errors());
    const ProgramRun run =
        runMeasured({programBuild() + "/bin/stratmig", services.brokerPortArgument(),
                     kOrbTimeout, "-d", workspace().path(), "-P", kPassword, name, workspace().file(name)});
    if (services.stop() != 0) fail("the stand-in did not stop: " + services.errors());
    return run;
}

// The rows of each table named in the database file (-1 for a table that cannot be counted),
// read through SQLite, so that the benchmark needs no shell.
std::vector<long> rowsOfTables(const std::string& databaseFile, const std::vector<std::string>& tables) {
    std::vector<long> rows(tables.size(), -1);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        for (std::size_t i = 0; i < tables.size(); ++i) {
            sqlite3_stmt* statement = nullptr;
            const std::string text = "SELECT count(*) FROM \"" + tables[i] + "\"";
            if (sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW) {
                rows[i] = static_cast<long>(sqlite3_column_int64(statement, 0));
            }
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
    return rows;
}

// The rows of every table of the sample's tables with the table id given, in the database file.
long tablesRows(const std::string& databaseFile, const std::vector<std::string>& tables, int tableId) {
    std::vector<std::string> names;
    for (const std::string& baseName : tables) names.push_back(baseName + std::to_string(tableId));
    long rows = 0;
    for (long each : rowsOfTables(databaseFile, names)) rows += each;
    return rows;
}

// ---- the bare restore ----

// A table of a 6.1 dump layout, restored as it is.
class LayoutDumper : public CommonTableDumper {
public:
    LayoutDumper(const sample::TableLayout& layout, int tableId)
        : CommonTableDumper(layout.baseName, tableId, &theDatabase()), layout_(layout) {}

    void describe(DatabaseObject& row) override { sample::describeLayout(layout_, row); }

    // CREATE TABLE of the layout: the first column the key, a long text as its two columns.
    std::string definition() const {
        std::string text = "CREATE TABLE " + std::string(tableName().chars()) + " (";
        for (std::size_t i = 0; i < layout_.columns.size(); ++i) {
            const sample::Column& column = layout_.columns[i];
            const std::string name = column.name;
            if (i > 0) text += ", ";
            switch (column.type) {
                case sample::ColumnType::Id: text += name + " VARCHAR(80)"; break;
                case sample::ColumnType::Text: text += name + " VARCHAR(254)"; break;
                case sample::ColumnType::LongText: text += name + "_t SMALLINT, " + name + "_s LONG VARCHAR"; break;
                case sample::ColumnType::Short: text += name + " SMALLINT"; break;
                case sample::ColumnType::Float: text += name + " REAL"; break;
                default: text += name + " INTEGER"; break;
            }
            if (i == 0) text += " PRIMARY KEY";
        }
        return text + ")";
    }

private:
    const sample::TableLayout& layout_;
};

// The process's database connected to a new database file, name.db.
void connectBareDatabase(const std::string& name) {
    static QuietMessenger quiet;
    theImplemId = kBareImplemId;
    SSADbHandler::install();
    std::string error;
    if (!esql::createDatabaseFile(workspace().file(name + ".db"), kPageSize, kPassword, error)) fail(error);
    Database& database = theDatabase();
    database.setDirectory(String(workspace().path().c_str()));
    database.setDatabaseName(String(name.c_str()));
    database.setUserName(String(SSADbHandler::kUser));
    database.setPassword(String(kPassword), 0);
    if (SSADbHandler::of(database)->connect() != 0) fail("cannot connect the bare database");
}

// The empty tables of one dump directory's tables, added to dumpers; their definitions run in
// the transaction that is open.
void makeTables(const std::vector<std::string>& tables, int tableId, std::vector<LayoutDumper*>& dumpers) {
    for (const std::string& baseName : tables) {
        const sample::TableLayout* layout = sample::layoutOf(baseName);
        if (layout == nullptr) fail("no layout for " + baseName);
        dumpers.push_back(new LayoutDumper(*layout, tableId));
        theDatabase().newStatement(String(dumpers.back()->definition().c_str()));
        if (theDatabase().execute() != 0) fail("cannot make " + std::string(dumpers.back()->tableName().chars()));
    }
}

// The processor times of a bare restore: from the database file's creation to its close, and
// of its rows alone.
struct BareRun {
    double whole = 0;
    double rows = 0;
};

// Restores the sample in directory name, written with options, bare into name-bare.db, which
// is removed after its rows are counted.
BareRun restoreBare(const std::string& name, const sample::SampleOptions& options) {
    const std::string bareName = name + "-bare";
    const std::string root = workspace().file(name);
    const struct {
        std::string dumpDir;
        const std::vector<std::string>& tables;
        int tableId;
    } sets[] = {
        {root + "/DBDUMP", sample::corporateTables(), kCorporateTable},
        {root + "/" + sample::projectOneDir() + "/DBDUMP", sample::projectTables(), kProjectOneTable},
        {root + "/" + sample::projectTwoDir() + "/DBDUMP", sample::projectTables(), kProjectTwoTable},
    };
    BareRun run;
    const double start = processorSeconds();
    connectBareDatabase(bareName);
    std::vector<LayoutDumper*> dumpers;
    std::vector<std::size_t> setEnds;
    {
        DbTransaction transaction(theDatabase());
        for (const auto& set : sets) {
            makeTables(set.tables, set.tableId, dumpers);
            setEnds.push_back(dumpers.size());
        }
        if (transaction.commit(0) != 0) fail("cannot make the bare tables");
    }
    const double rowsStart = processorSeconds();
    std::size_t set = 0;
    for (std::size_t i = 0; i < dumpers.size(); ++i) {
        if (i == setEnds[set]) ++set;
        if (dumpers[i]->restore(String(sets[set].dumpDir.c_str())) != 0) fail("bare restore failed");
    }
    run.rows = processorSeconds() - rowsStart;
    for (LayoutDumper* dumper : dumpers) delete dumper;
    if (SSADbHandler::of(theDatabase())->disconnect() != 0) fail("cannot disconnect the bare database");
    run.whole = processorSeconds() - start;
    const std::string file = workspace().file(bareName + ".db");
    long restored = 0;
    for (const auto& each : sets) restored += tablesRows(file, each.tables, each.tableId);
    if (restored != sample::sampleRowCount(options)) fail("the bare restore wrote " + std::to_string(restored) + " rows");
    std::filesystem::remove(file);
    return run;
}

// ---- the floor ----

void check(sqlite3* db, int rc, const std::string& what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) fail(what + ": " + sqlite3_errmsg(db));
}

// A database file's schema statements (indexes last) and its tables' names.
struct Schema {
    std::vector<std::string> statements;
    std::vector<std::string> tables;
};

Schema schemaOf(const std::string& file) {
    Schema schema;
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), "open " + file);
    sqlite3_stmt* statement = nullptr;
    check(db, sqlite3_prepare_v2(db, kSchemaQuery, -1, &statement, nullptr), "schema");
    while (sqlite3_step(statement) == SQLITE_ROW) {
        schema.statements.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)));
        if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "table") {
            schema.tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return schema;
}

// The rows of a table copied out of the converted database, packed one value after another
// (a type byte, then 8 bytes of a number or a 4-byte length and the bytes of a text or a
// binary), so that ten million rows take about the room of the database file.
struct Table {
    std::string name;
    int columns = 0;
    long rows = 0;
    std::string values;
};

template <class Number>
void pack(std::string& values, Number number) {
    values.append(reinterpret_cast<const char*>(&number), sizeof number);
}

template <class Number>
Number unpack(const char*& at) {
    Number number;
    std::memcpy(&number, at, sizeof number);
    at += sizeof number;
    return number;
}

// The converted database's schema statements and every row of its tables.
void readConverted(const std::string& file, std::vector<std::string>& schema, std::vector<Table>& tables) {
    const Schema read = schemaOf(file);
    schema = read.statements;
    for (const std::string& name : read.tables) tables.push_back(Table{name, 0, 0, {}});
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), "open " + file);
    sqlite3_stmt* statement = nullptr;
    for (Table& table : tables) {
        check(db, sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table.name + "\"").c_str(), -1, &statement, nullptr),
              table.name);
        table.columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < table.columns; ++i) {
                const int type = sqlite3_column_type(statement, i);
                table.values += static_cast<char>(type);
                if (type == SQLITE_INTEGER) pack(table.values, sqlite3_column_int64(statement, i));
                if (type == SQLITE_FLOAT) pack(table.values, sqlite3_column_double(statement, i));
                if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                    const void* data = sqlite3_column_blob(statement, i);
                    const int size = sqlite3_column_bytes(statement, i);
                    pack(table.values, static_cast<std::int32_t>(size));
                    table.values.append(data ? static_cast<const char*>(data) : "", static_cast<std::size_t>(size));
                }
            }
            ++table.rows;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

// Binds the value packed at `at` and moves past it.
void bindNext(sqlite3_stmt* insert, int index, const char*& at) {
    const int type = *at++;
    switch (type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(insert, index, unpack<sqlite3_int64>(at)); break;
    case SQLITE_FLOAT: sqlite3_bind_double(insert, index, unpack<double>(at)); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const auto size = unpack<std::int32_t>(at);
        if (type == SQLITE_TEXT) sqlite3_bind_text(insert, index, at, size, SQLITE_STATIC);
        else sqlite3_bind_blob(insert, index, at, size, SQLITE_STATIC);
        at += size;
        break;
    }
    default: sqlite3_bind_null(insert, index); break;
    }
}

// The times of a floor load, from its first insert to its close.
struct FloorRun {
    double wall = 0;
    double processor = 0;
};

// The floor of the converted database: its rows, read into memory first, loaded by plain SQLite
// prepared statements in one transaction into a new file of its schema.
FloorRun loadFloor(const std::string& convertedFile) {
    std::vector<std::string> schema;
    std::vector<Table> tables;
    readConverted(convertedFile, schema, tables);
    const std::string file = workspace().file("floor.db");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
    sqlite3* db = nullptr;
    check(db, sqlite3_open(file.c_str(), &db), "open " + file);
    check(db, sqlite3_exec(db, ("PRAGMA page_size = " + std::to_string(kPageSize)).c_str(), nullptr, nullptr, nullptr),
          "page size");
    check(db, sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), "WAL");
    for (const std::string& statement : schema) {
        check(db, sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), statement);
    }
    const Clock::time_point wallStart = Clock::now();
    const double start = processorSeconds();
    check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "BEGIN");
    long loaded = 0;
    for (const Table& table : tables) {
        if (table.rows == 0) continue;
        std::string text = "INSERT INTO \"" + table.name + "\" VALUES (?";
        for (int i = 1; i < table.columns; ++i) text += ",?";
        sqlite3_stmt* insert = nullptr;
        check(db, sqlite3_prepare_v2(db, (text + ")").c_str(), -1, &insert, nullptr), text);
        const char* at = table.values.data();
        for (long row = 0; row < table.rows; ++row) {
            for (int i = 0; i < table.columns; ++i) bindNext(insert, i + 1, at);
            check(db, sqlite3_step(insert), "insert into " + table.name);
            sqlite3_reset(insert);
            ++loaded;
        }
        sqlite3_finalize(insert);
    }
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "COMMIT");
    if (sqlite3_close(db) != SQLITE_OK) fail("cannot close " + file);
    FloorRun run;
    run.processor = processorSeconds() - start;
    run.wall = secondsSince(wallStart);
    if (loaded == 0) fail("the floor loaded no row");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
    return run;
}

// ---- the benchmarks ----

// The median of the values (of the two middle ones when their number is even).
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Removes a run's converted tree and its database files.
void removeRun(const std::string& name) {
    std::filesystem::remove_all(workspace().file(name));
    for (const char* suffix : {".db", ".db-wal", ".db-shm"}) std::filesystem::remove(workspace().file(name + suffix));
}

// The processor times of kRowPairs program runs and bare restores in turn, each on a new copy
// of the sample written with options, in directories named prefix and the pair's number. What a
// pair wrote is removed after it, but for the first pair's converted database when asked.
struct Pairs {
    std::vector<double> programs, bares, bareRows, ratios, rowsRatios, walls;
};

Pairs runPairs(const std::string& prefix, const sample::SampleOptions& options, bool keepFirstDatabase) {
    Pairs pairs;
    for (int pair = 0; pair < kRowPairs; ++pair) {
        const std::string name = prefix + std::to_string(pair);
        writeSample(name, options);
        const ProgramRun program = runProgram(name);
        const long converted = tablesRows(workspace().file(name + ".db"), sample::projectTables(), kProjectOneTable);
        if (converted < options.extraRows) fail("project one holds " + std::to_string(converted) + " rows");
        const BareRun bare = restoreBare(name, options);
        pairs.programs.push_back(program.processor);
        pairs.bares.push_back(bare.whole);
        pairs.bareRows.push_back(bare.rows);
        pairs.ratios.push_back(program.processor / bare.whole);
        pairs.rowsRatios.push_back(program.processor / bare.rows);
        pairs.walls.push_back(program.wall);
        if (pair == 0 && keepFirstDatabase) {
            std::filesystem::remove_all(workspace().file(name));
        } else {
            removeRun(name);
        }
    }
    return pairs;
}

void BM_ConvertRows(benchmark::State& state) {
    sample::SampleOptions options;
    options.extraRows = kAddedRows;
    const long rows = sample::sampleRowCount(options);
    for (auto _ : state) {
        const Pairs added = runPairs("rows", options, true);
        const Pairs base = runPairs("base", sample::SampleOptions(), false);
        const FloorRun floor = loadFloor(workspace().file("rows0.db"));
        removeRun("rows0");
        const double program = median(added.programs);
        const double bareRows = median(added.bareRows);
        const double baseProgram = median(base.programs);
        const double baseBareRows = median(base.bareRows);
        state.SetIterationTime(median(added.walls));
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["program_cpu_s"] = program;
        state.counters["bare_cpu_s"] = median(added.bares);
        state.counters["bare_rows_cpu_s"] = bareRows;
        state.counters["floor_cpu_s"] = floor.processor;
        state.counters["cpu_ratio"] = median(added.ratios);
        state.counters["cpu_ratio_min"] = *std::min_element(added.ratios.begin(), added.ratios.end());
        state.counters["cpu_ratio_max"] = *std::max_element(added.ratios.begin(), added.ratios.end());
        state.counters["rows_cpu_ratio"] = median(added.rowsRatios);
        state.counters["floor_ratio"] = program / floor.processor;
        state.counters["base_program_cpu_s"] = baseProgram;
        state.counters["base_bare_rows_cpu_s"] = baseBareRows;
        state.counters["marginal_cpu_ratio"] = (program - baseProgram) / (bareRows - baseBareRows);
        state.counters["program_rows_per_s"] = static_cast<double>(rows) / median(added.walls);
        state.counters["bare_rows_per_s"] = static_cast<double>(rows) / bareRows;
        state.counters["load"] = loadAverage();
    }
}
BENCHMARK(BM_ConvertRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Copies a written sample with `cp -a` into a new directory and syncs its file system with
// `sync -f`: the wall time of both.
double copyAndSync(const std::string& from, const std::string& to) {
    const Clock::time_point start = Clock::now();
    const testsupport::ProgramResult copied = testsupport::runProgram({"cp", "-a", from, to});
    if (copied.status != 0) fail("cp -a failed: " + copied.errors);
    const testsupport::ProgramResult synced = testsupport::runProgram({"sync", "-f", to});
    if (synced.status != 0) fail("sync -f failed: " + synced.errors);
    return secondsSince(start);
}

// Syncs the file system of path, so that what was written before is on disk when a timing
// starts.
void syncFileSystemOf(const std::string& path) {
    if (testsupport::runProgram({"sync", "-f", path}).status != 0) fail("sync -f failed on " + path);
}

// The runs of a sample written once into the directory `pristine`: each on a copy of it (made
// as copyAndSync makes it), named pristine and the run's number, removed after it.
struct CopiedRuns {
    std::vector<ProgramRun> programs;
    std::vector<double> copies;
};

CopiedRuns runOnCopies(const std::string& pristine, int runs, const std::function<void(const std::string&)>& after) {
    CopiedRuns result;
    syncFileSystemOf(workspace().file(pristine));
    for (int run = 0; run < runs; ++run) {
        const std::string name = pristine + "-" + std::to_string(run);
        result.copies.push_back(copyAndSync(workspace().file(pristine), workspace().file(name)));
        result.programs.push_back(runProgram(name));
        if (after) after(name);
        removeRun(name);
    }
    return result;
}

std::vector<double> wallsOf(const std::vector<ProgramRun>& runs) {
    std::vector<double> walls;
    for (const ProgramRun& run : runs) walls.push_back(run.wall);
    return walls;
}

std::vector<double> processorsOf(const std::vector<ProgramRun>& runs) {
    std::vector<double> processors;
    for (const ProgramRun& run : runs) processors.push_back(run.processor);
    return processors;
}

double megabytes(long kilobytes) { return static_cast<double>(kilobytes) / kKilobytesPerMegabyte; }

double peakMegabytesOf(const std::vector<ProgramRun>& runs) {
    std::vector<double> peaks;
    for (const ProgramRun& run : runs) peaks.push_back(megabytes(run.peakKilobytes));
    return median(peaks);
}

// ---- the stock shell's import ----

// The stock SQLite shell on PATH; empty when there is none.
std::string findShell() {
    const char* path = std::getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + kShellName;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

long sum(const std::vector<long>& values) {
    long total = 0;
    for (long value : values) total += value;
    return total;
}

// The files of one import: the CSV file of each table that holds rows, exported by the shell
// from the converted database, the script that imports them, the new database and the rows
// it must hold.
struct Import {
    std::string script;
    std::string database;
    std::vector<std::string> csvFiles;
    long rows = 0;
};

// Exports the converted database's rows for the shell's import (untimed): each table with
// rows into a CSV file of its own (`.mode csv`, no header line), and writes the import's
// script: a new file of page size 4096 in WAL (as the program's), the converted schema, and
// in one transaction every file imported into its table.
Import exportForImport(const std::string& shell, const std::string& convertedFile, const std::string& name) {
    const Schema schema = schemaOf(convertedFile);
    const std::vector<long> rows = rowsOfTables(convertedFile, schema.tables);
    Import import;
    import.database = workspace().file(name + "-import.db");
    std::string exports = ".mode csv\n.headers off\n";
    std::string imports = "PRAGMA page_size = " + std::to_string(kPageSize) + ";\nPRAGMA journal_mode = WAL;\n";
    for (const std::string& statement : schema.statements) imports += statement + ";\n";
    imports += "BEGIN;\n";
    for (std::size_t i = 0; i < schema.tables.size(); ++i) {
        if (rows[i] <= 0) continue;
        const std::string& table = schema.tables[i];
        import.csvFiles.push_back(workspace().file(name + "-" + table + ".csv"));
        exports += ".once '" + import.csvFiles.back() + "'\nSELECT * FROM \"" + table + "\";\n";
        imports += ".import --csv '" + import.csvFiles.back() + "' \"" + table + "\"\n";
        import.rows += rows[i];
    }
    imports += "COMMIT;\n";
    const std::string exportScript = workspace().write(name + "-export.sql", exports);
    const testsupport::ProgramResult exported =
        testsupport::runProgram({shell, "-batch", "-bail", convertedFile, ".read " + exportScript});
    if (exported.status != 0) fail("the export for the import failed: " + exported.errors);
    std::filesystem::remove(exportScript);
    import.script = workspace().write(name + "-import.sql", imports);
    return import;
}

// The shell's import of what exportForImport wrote, timed as a whole process; fails the
// benchmark unless the new database holds every row. Its files are removed after.
ProgramRun runImport(const std::string& shell, const Import& import) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(import.database + suffix);
    syncFileSystemOf(workspace().path());
    const ProgramRun run = runMeasured({shell, "-batch", "-bail", import.database, ".read " + import.script});
    const long imported = sum(rowsOfTables(import.database, schemaOf(import.database).tables));
    if (imported != import.rows) {
        fail("the import holds " + std::to_string(imported) + " rows of " + std::to_string(import.rows));
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(import.database + suffix);
    for (const std::string& file : import.csvFiles) std::filesystem::remove(file);
    std::filesystem::remove(import.script);
    return run;
}

// The free bytes of the file system that holds path.
double freeBytesAt(const std::string& path) {
    struct statvfs status {};
    if (statvfs(path.c_str(), &status) != 0) return 0;
    return static_cast<double>(status.f_bavail) * static_cast<double>(status.f_frsize);
}

// The median of the ratios of a's values to b's, pair by pair, with the smallest and largest.
void ratioCounters(benchmark::State& state, const std::string& name, const std::vector<double>& a,
                   const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
    if (ratios.empty()) return;
    state.counters[name] = median(ratios);
    state.counters[name + "_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters[name + "_max"] = *std::max_element(ratios.begin(), ratios.end());
}

// The rows cases: the sample with `added` rows, written once into `pristine`; kRowRounds
// rounds, each on a copy of it: the program, the floor of its converted database and the
// shell's import of that database's rows (when the machine has the shell), in turn.
void measureRows(benchmark::State& state, int added, const std::string& pristine) {
    const double loadAtStart = loadAverage();
    const std::string shell = findShell();
    if (shell.empty()) std::cerr << "no " << kShellName << " on PATH: the shell's import is not measured\n";
    sample::SampleOptions options;
    options.extraRows = added;
    writeSample(pristine, options);
    for (auto _ : state) {
        std::vector<double> floorWalls, floorProcessors, importWalls, importProcessors;
        const CopiedRuns runs = runOnCopies(pristine, kRowRounds, [&](const std::string& name) {
            // The converted tree is not needed any more: only the database is read.
            std::filesystem::remove_all(workspace().file(name));
            const std::string converted = workspace().file(name + ".db");
            const FloorRun floor = loadFloor(converted);
            floorWalls.push_back(floor.wall);
            floorProcessors.push_back(floor.processor);
            if (shell.empty()) return;
            const Import exported = exportForImport(shell, converted, name);
            // Not needed for the import either: the disk holds one database fewer meanwhile.
            removeRun(name);
            const ProgramRun import = runImport(shell, exported);
            importWalls.push_back(import.wall);
            importProcessors.push_back(import.processor);
        });
        const std::vector<double> programWalls = wallsOf(runs.programs);
        const double programProcessor = median(processorsOf(runs.programs));
        state.SetIterationTime(median(programWalls));
        state.counters["rows"] = static_cast<double>(sample::sampleRowCount(options));
        state.counters["program_wall_s"] = median(programWalls);
        state.counters["floor_wall_s"] = median(floorWalls);
        ratioCounters(state, "wall_ratio", programWalls, floorWalls);
        state.counters["program_cpu_s"] = programProcessor;
        state.counters["floor_cpu_s"] = median(floorProcessors);
        state.counters["floor_cpu_ratio"] = programProcessor / median(floorProcessors);
        if (!importWalls.empty()) {
            state.counters["import_wall_s"] = median(importWalls);
            state.counters["import_cpu_s"] = median(importProcessors);
            ratioCounters(state, "import_ratio", programWalls, importWalls);
        }
        state.counters["peak_rss_mb"] = peakMegabytesOf(runs.programs);
        state.counters["load_start"] = loadAtStart;
        state.counters["load"] = loadAverage();
    }
    std::filesystem::remove_all(workspace().file(pristine));
}

void BM_ConvertMillionRows(benchmark::State& state) { measureRows(state, kMillionRows, "million"); }
BENCHMARK(BM_ConvertMillionRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same at ten million rows (--large), when the disk has room for it.
void BM_ConvertTenMillionRows(benchmark::State& state) {
    if (freeBytesAt(workspace().path()) < kTenMillionRowsDisk) {
        state.SkipWithError("too little free disk for ten million rows");
        return;
    }
    measureRows(state, kTenMillionRows, "tenmillion");
}

// The runs of the files sample by their number of added versions, for the marginal cost.
std::map<int, CopiedRuns>& fileRuns() {
    static std::map<int, CopiedRuns> runs;
    return runs;
}

void BM_ConvertFiles(benchmark::State& state) {
    const int versions = static_cast<int>(state.range(0));
    const std::string name = "files" + std::to_string(versions);
    sample::SampleOptions options;
    options.extraDeactivatedVersions = versions;
    const sample::SampleManifest manifest = writeSample(name, options);
    const double files = static_cast<double>(manifest.storedVersions.size());
    for (auto _ : state) {
        const CopiedRuns runs = runOnCopies(name, kFileRuns, nullptr);
        fileRuns()[versions] = runs;
        // Every run is held against the median of the copies: one copy slowed by other work on
        // the disk moves no run's ratio.
        const double copy = median(runs.copies);
        std::vector<double> copyRatios;
        for (const ProgramRun& run : runs.programs) copyRatios.push_back(run.wall / copy);
        const double wall = median(wallsOf(runs.programs));
        const double processor = median(processorsOf(runs.programs));
        const double peak = peakMegabytesOf(runs.programs);
        state.SetIterationTime(wall);
        state.counters["files"] = files;
        state.counters["program_wall_s"] = wall;
        state.counters["program_cpu_s"] = processor;
        state.counters["copy_wall_s"] = copy;
        state.counters["copy_ratio"] = median(copyRatios);
        state.counters["files_per_s"] = files / wall;
        state.counters["peak_rss_mb"] = peak;
        state.counters["load"] = loadAverage();
        const auto few = fileRuns().find(kFewVersions);
        if (versions == kManyVersions && few != fileRuns().end()) {
            const double added = kManyVersions - kFewVersions;
            state.counters["marginal_ms_per_version"] =
                (processor - median(processorsOf(few->second.programs))) / added * 1000;
            state.counters["peak_growth_mb"] = peak - peakMegabytesOf(few->second.programs);
        }
    }
    std::filesystem::remove_all(workspace().file(name));
}
BENCHMARK(BM_ConvertFiles)->Arg(kFewVersions)->Arg(kManyVersions)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the memory cases (--large) ----

// One conversion of the sample written with options: its run. The sample and the run are
// removed after it.
ProgramRun convertOnce(const std::string& name, const sample::SampleOptions& options) {
    writeSample(name, options);
    const ProgramRun run = runProgram(name);
    removeRun(name);
    return run;
}

// Converts a smaller and a larger sample once each: the peaks of both (`peak_rss_mb_` and the
// sizes' names), their ratio and their difference, and the times of each.
void measurePeaks(benchmark::State& state, const sample::SampleOptions& smaller, const std::string& smallerName,
                  const sample::SampleOptions& larger, const std::string& largerName) {
    for (auto _ : state) {
        const ProgramRun few = convertOnce("memory-" + smallerName, smaller);
        const ProgramRun many = convertOnce("memory-" + largerName, larger);
        state.SetIterationTime(many.wall);
        state.counters["peak_rss_mb_" + smallerName] = megabytes(few.peakKilobytes);
        state.counters["peak_rss_mb_" + largerName] = megabytes(many.peakKilobytes);
        state.counters["peak_ratio"] = megabytes(many.peakKilobytes) / megabytes(few.peakKilobytes);
        state.counters["peak_growth_mb"] = megabytes(many.peakKilobytes - few.peakKilobytes);
        for (const auto& run : {std::make_pair(smallerName, few), std::make_pair(largerName, many)}) {
            state.counters["wall_s_" + run.first] = run.second.wall;
            state.counters["cpu_s_" + run.first] = run.second.processor;
        }
        state.counters["load"] = loadAverage();
    }
}

// Rows: the goal is on peak_ratio.
void BM_MemoryRows(benchmark::State& state) {
    sample::SampleOptions fewer, more;
    fewer.extraRows = kMillionRows;
    more.extraRows = kTenMillionRows;
    measurePeaks(state, fewer, "1m", more, "10m");
}

// Stored versions: the goal is on peak_growth_mb.
void BM_MemoryVersions(benchmark::State& state) {
    sample::SampleOptions fewer, more;
    fewer.extraDeactivatedVersions = kManyVersions;
    more.extraDeactivatedVersions = kMostVersions;
    measurePeaks(state, fewer, "10k", more, "100k");
}

// The large cases (ten million rows, 100,000 stored versions, memory) are registered only
// when the command line asks for them with --large, which is taken out of it.
void registerLargeCases(int& argc, char** argv) {
    int kept = 1;
    bool large = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--large") {
            large = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (!large) return;
    for (auto* registered : {benchmark::RegisterBenchmark("BM_ConvertFiles", &BM_ConvertFiles)->Arg(kMostVersions),
                             benchmark::RegisterBenchmark("BM_ConvertTenMillionRows", &BM_ConvertTenMillionRows),
                             benchmark::RegisterBenchmark("BM_MemoryRows", &BM_MemoryRows),
                             benchmark::RegisterBenchmark("BM_MemoryVersions", &BM_MemoryVersions)}) {
        registered->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // SQLite in this process as the SQL client sets it in the program, without its count of the
    // memory it holds: the client's own setting comes too late here, after this process's first
    // SQLite calls (the bare restore's database file is made before it connects). The floor runs
    // so too.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // The stand-in server of the build measured (programBuild).
    setenv("STRATMIG_BINARY_DIR", STRATMIG_BENCH_BINARY_DIR, 0);
    registerLargeCases(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
