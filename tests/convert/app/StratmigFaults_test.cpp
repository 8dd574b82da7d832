// The program stratmig beside a stand-in that fails on cue (docs/stand-in.md, "Faults on
// cue"): one that ends right after answering its k-th call, and one that refuses every lock
// request after its k-th call, for k spread over a whole run counted first. Every run ends with
// status 0 (the fault came after the run's last call) or 1, never by a signal; a failed run
// prints a numbered message that names the lost or refused service and its address, the end
// banner last, leaves every 6.1 file as it was and a database that SQLite finds sound, and,
// when it made the database, ends its stack with the line that names the file and its dberase.
#include "tests/convert/app/StratmigRun.h"

#include "tests/support/DirectoryTree.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_faults_test {

namespace {

using namespace stratmigtest;

// Points spread over a counted run; every call when the run makes fewer.
constexpr int kPoints = 20;
// A short call time-out: a call to a peer that is gone must not hold a run for long.
constexpr char kShortTimeout[] = "-ZQ_orb_timeout=3000";

// The k values: kPoints of 1..calls, evenly spread, the first and the last call among them.
std::vector<int> spread(int calls) {
    std::set<int> points;
    if (calls <= kPoints) {
        for (int k = 1; k <= calls; ++k) points.insert(k);
    } else {
        for (int i = 0; i < kPoints; ++i) points.insert(1 + i * (calls - 1) / (kPoints - 1));
    }
    return {points.begin(), points.end()};
}

// The count the stand-in writes when it stops with a fault set, or -1.
int answeredCalls(const std::string& log) {
    static const std::regex line("zqservices: answered ([0-9]+) calls");
    std::smatch found;
    return std::regex_search(log, found, line) ? std::stoi(found[1].str()) : -1;
}

// A numbered line of the printed stack that names the lock manager or the name server and
// where the run found it (its host and the port of the broker there).
bool namesAPeer(const std::string& errors) {
    static const std::regex peer("^ERROR \\[[0-9]+\\]: .*(lock manager|name server) at [^ ]+ \\(broker port [0-9]+\\)");
    for (const std::string& line : linesOf(errors)) {
        if (std::regex_search(line, peer)) return true;
    }
    return false;
}

// A report of the sanitizers: undefined behaviour, a bad address, a leak.
bool sanitizerReport(const std::string& errors) {
    return errors.find("runtime error:") != std::string::npos || errors.find("Sanitizer") != std::string::npos;
}

class StratmigFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sample::writeSampleRepository(pristine(), SampleOptions(), nullptr, error)) << error;
    }

    std::string pristine() const { return dir.file("pristine"); }

    struct Run {
        ProgramResult result;
        std::string standInLog;
        std::string changed;  // the 6.1 entries changed or gone
        std::string integrity;
        std::string database;  // the database file, when the run left one
    };

    // One conversion of a fresh copy of the sample beside a stand-in started with setting.
    Run convertBeside(const std::string& setting, int index) {
        const std::string repository = dir.file("run" + std::to_string(index) + "/acme");
        fs::create_directories(fs::path(repository).parent_path());
        fs::copy(pristine(), repository, fs::copy_options::recursive);
        const auto before = testsupport::treeOf(repository);
        Run run;
        testsupport::ServicesProcess services;
        if (!services.start({setting})) {
            ADD_FAILURE() << "the stand-in did not start: " << services.errors();
            return run;
        }
        const std::string databaseDir = fs::path(repository).parent_path().string();
        run.result = testsupport::runProgram({stratmig(), services.brokerPortArgument(), kShortTimeout, "-d",
                                              databaseDir, "-P", kPassword, "faulty", repository});
        if (services.running()) services.stop();
        run.standInLog = services.errors();
        run.changed = changedEntries(before, testsupport::treeOf(repository));
        const std::string database = databaseDir + "/faulty.db";
        run.integrity = fs::exists(database) ? testsupport::sqlite3Output(database, "PRAGMA integrity_check") : "ok\n";
        if (fs::exists(database)) run.database = database;
        return run;
    }

    // The entries of before that after lacks or holds with other contents (a run may add files
    // aside).
    static std::string changedEntries(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& after) {
        std::string changed;
        for (const auto& [path, bytes] : before) {
            const auto found = after.find(path);
            if (found == after.end() || found->second != bytes) changed += path + "\n";
        }
        return changed;
    }

    // The calls one complete run makes of the stand-in.
    int countedRun(const char* setting) {
        const Run counted = convertBeside(std::string(setting) + "=1000000000", 0);
        EXPECT_EQ(counted.result.status, 0) << counted.result.output << counted.result.errors;
        const int calls = answeredCalls(counted.standInLog);
        EXPECT_GT(calls, 0) << counted.standInLog;
        return calls;
    }

    void expectSound(const Run& run, const std::string& what) {
        const ProgramResult& result = run.result;
        ASSERT_TRUE(result.status == 0 || result.status == 1)
            << what << ": status " << result.status << "\n" << result.output << result.errors;
        EXPECT_TRUE(endsWithEndBanner(result.output) || endsWithEndBanner(result.output, "Repository not converted.") ||
                    endsWithEndBanner(result.output, "Error converting project tables.") ||
                    endsWithEndBanner(result.output, "Faild to adjust server definition."))
            << what << "\n" << result.output;
        EXPECT_EQ(run.integrity, "ok\n") << what;
        EXPECT_FALSE(sanitizerReport(result.errors)) << what << "\n" << result.errors;
        if (result.status == 0) return;
        EXPECT_FALSE(hasLine(result.errors, kSuccessLine)) << what << "\n" << result.errors;
        EXPECT_TRUE(namesAPeer(result.errors)) << what << ": no message names the peer\n" << result.errors;
        // The exit's own calls to the services that are gone fail quietly.
        for (const char* exitCall : {"unregisterObjectHost", "reportServerExit"}) {
            EXPECT_EQ(result.errors.find(exitCall), std::string::npos) << what << "\n" << result.errors;
        }
        EXPECT_EQ(run.changed, "") << what << ": the 6.1 tree changed";
        // The database the run made is named last, with the command that erases it.
        if (run.database.empty()) {
            EXPECT_EQ(result.errors.find("[195140]"), std::string::npos) << what << "\n" << result.errors;
            return;
        }
        const std::vector<std::string> lines = linesOf(result.errors);
        ASSERT_FALSE(lines.empty()) << what;
        EXPECT_EQ(lines.back(), leftDatabaseLine(run.database, false)) << what << "\n" << result.errors;
    }

    testsupport::TempDir dir;
};

TEST_F(StratmigFaultTest, AStandInThatStopsAfterAnyCallEndsTheRunWithStatus0Or1) {
    const int calls = countedRun("-ZQ_services_stopafter");
    int index = 1;
    for (const int k : spread(calls)) {
        const std::string what = "stopped after call " + std::to_string(k) + " of " + std::to_string(calls);
        expectSound(convertBeside("-ZQ_services_stopafter=" + std::to_string(k), index++), what);
        if (HasFatalFailure()) return;
    }
}

TEST_F(StratmigFaultTest, AStandInThatRefusesLocksAfterAnyCallEndsTheRunWithStatus0Or1) {
    const int calls = countedRun("-ZQ_services_refuselocksafter");
    int index = 1;
    for (const int k : spread(calls)) {
        const std::string what = "locks refused after call " + std::to_string(k) + " of " + std::to_string(calls);
        expectSound(convertBeside("-ZQ_services_refuselocksafter=" + std::to_string(k), index++), what);
        if (HasFatalFailure()) return;
    }
}

}  // namespace

}  // namespace stratmig_faults_test
