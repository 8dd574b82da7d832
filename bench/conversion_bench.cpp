// Conversion speed of the program stratmig over scaled samples of a 6.1 repository
// (support/SampleRepository.h), each converted from end to end by the program of this build
// beside the stand-in server (its own state file), into a new database made by the engine
// tools:
//   * rows: the sample with 100,000 rows added to project one's tables. In the same run the
//     same dump files are restored bare by the table engine in this process, each into a table
//     of its own 6.1 dump layout (support/SampleLayouts.h) in a new database: no reader, no
//     look-up, no SQL template, no file work. Counters: the program's and the bare restore's
//     rows per second (every row of every dump file) and `ratio`, the program's time over the
//     bare restore's.
//   * files: the sample with 1,000 deactivated file versions, each with its 6.1 edit history;
//     the program moves every stored version into the compressed store. Counter: stored
//     versions per second.
// The program's time is its process's, from start to exit (the database creation and the
// server definition included). A run that fails, a converted project one without the added
// rows, or a bare restore that does not hold every dumped row, ends the benchmark with status 1.
//
//     ZQ_HOME=$PWD/home build/bench/bench/conversion_bench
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

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kAddedRows = 100000;
constexpr int kDeactivatedVersions = 1000;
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

// Every row of every dump file of the sample.
long sampleRows(const sample::SampleOptions& options) {
    long rows = 0;
    for (const sample::TableRows& tables :
         {sample::corporateRows(options), sample::projectOneRows(options), sample::projectTwoRows(options)}) {
        for (const auto& table : tables) rows += static_cast<long>(table.second.size());
    }
    return rows;
}

// The program on the sample in directory name into a database of that name; its time.
double runProgram(const std::string& name) {
    testsupport::ServicesProcess services;
    if (!services.start()) fail("the stand-in did not start: " + services.errors());
    const Clock::time_point start = Clock::now();
    const testsupport::ProgramResult run =
        testsupport::runProgram({std::string(STRATMIG_BENCH_BINARY_DIR) + "/bin/stratmig",
                                 services.brokerPortArgument(), kOrbTimeout, "-d", workspace().path(), "-P",
                                 kPassword, name, workspace().file(name)});
    const double seconds = secondsSince(start);
    if (run.status != 0) fail("stratmig failed:\n" + run.output + run.errors);
    if (services.stop() != 0) fail("the stand-in did not stop: " + services.errors());
    return seconds;
}

// The rows of table in the database file, read by the stock sqlite3 client.
long tableRows(const std::string& databaseFile, const std::string& table) {
    return std::atol(testsupport::sqlite3Output(databaseFile, "SELECT count(*) FROM " + table).c_str());
}

// The rows of every table of the sample's tables with the table id given, in the database file.
long tablesRows(const std::string& databaseFile, const std::vector<std::string>& tables, int tableId) {
    long rows = 0;
    for (const std::string& baseName : tables) rows += tableRows(databaseFile, baseName + std::to_string(tableId));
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

void runStatement(const std::string& text) {
    DbTransaction transaction(theDatabase());
    theDatabase().newStatement(String(text.c_str()));
    if (theDatabase().execute() != 0 || transaction.commit(0) != 0) fail("statement failed: " + text);
}

// The process's database connected to a new database file.
void connectBareDatabase() {
    static QuietMessenger quiet;
    theImplemId = kBareImplemId;
    SSADbHandler::install();
    std::string error;
    if (!esql::createDatabaseFile(workspace().file("bare.db"), kPageSize, kPassword, error)) fail(error);
    Database& database = theDatabase();
    database.setDirectory(String(workspace().path().c_str()));
    database.setDatabaseName(String("bare"));
    database.setUserName(String(SSADbHandler::kUser));
    database.setPassword(String(kPassword), 0);
    if (SSADbHandler::of(database)->connect() != 0) fail("cannot connect the bare database");
}

// The empty tables of one dump directory's tables, made before the timing.
std::vector<LayoutDumper*> makeTables(const std::vector<std::string>& tables, int tableId) {
    std::vector<LayoutDumper*> dumpers;
    for (const std::string& baseName : tables) {
        const sample::TableLayout* layout = sample::layoutOf(baseName);
        if (layout == nullptr) fail("no layout for " + baseName);
        dumpers.push_back(new LayoutDumper(*layout, tableId));
        runStatement(dumpers.back()->definition());
    }
    return dumpers;
}

// Restores the sample in directory name, written with options, bare; its time.
double restoreBare(const std::string& name, const sample::SampleOptions& options) {
    connectBareDatabase();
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
    std::vector<std::vector<LayoutDumper*>> dumpers;
    for (const auto& set : sets) dumpers.push_back(makeTables(set.tables, set.tableId));
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < dumpers.size(); ++i) {
        for (LayoutDumper* dumper : dumpers[i]) {
            if (dumper->restore(String(sets[i].dumpDir.c_str())) != 0) fail("bare restore failed");
        }
    }
    const double seconds = secondsSince(start);
    for (auto& set : dumpers) {
        for (LayoutDumper* dumper : set) delete dumper;
    }
    if (SSADbHandler::of(theDatabase())->disconnect() != 0) fail("cannot disconnect the bare database");
    long restored = 0;
    for (const auto& set : sets) restored += tablesRows(workspace().file("bare.db"), set.tables, set.tableId);
    if (restored != sampleRows(options)) fail("the bare restore wrote " + std::to_string(restored) + " rows");
    return seconds;
}

// ---- the benchmarks ----

void BM_ConvertRows(benchmark::State& state) {
    sample::SampleOptions options;
    options.extraRows = kAddedRows;
    writeSample("rows", options);
    const long rows = sampleRows(options);
    for (auto _ : state) {
        const double program = runProgram("rows");
        const long converted = tablesRows(workspace().file("rows.db"), sample::projectTables(), kProjectOneTable);
        if (converted < kAddedRows) fail("project one holds " + std::to_string(converted) + " rows");
        const double bare = restoreBare("rows", options);
        state.SetIterationTime(program);
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["program_rows_per_s"] = static_cast<double>(rows) / program;
        state.counters["bare_rows_per_s"] = static_cast<double>(rows) / bare;
        state.counters["ratio"] = program / bare;
    }
}
BENCHMARK(BM_ConvertRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ConvertFiles(benchmark::State& state) {
    sample::SampleOptions options;
    options.extraDeactivatedVersions = kDeactivatedVersions;
    const sample::SampleManifest manifest = writeSample("files", options);
    const double files = static_cast<double>(manifest.storedVersions.size());
    for (auto _ : state) {
        const double program = runProgram("files");
        state.SetIterationTime(program);
        state.counters["files"] = files;
        state.counters["files_per_s"] = files / program;
    }
}
BENCHMARK(BM_ConvertFiles)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The stand-in server of this build.
    setenv("STRATMIG_BINARY_DIR", STRATMIG_BENCH_BINARY_DIR, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
