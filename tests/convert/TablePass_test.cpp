// The table pass against a real database file and dump files from the test dump writer: the
// steps in order in one scope, the instances built one by one and destroyed in the reverse
// order while the scope still exists, the first failure ending the pass (later instances never
// built, earlier tables committed, the failing table rolled back), the table suffix naming
// every dump file and table, a scope that cannot begin, the three step builders, and a fix-up
// step after the tables.
#include "convert/TablePass.h"

#include "tests/convert/RestoreFixture.h"

#include "base/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace table_pass_test {

namespace {

using namespace restoretest;
using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;

// Three tables of the sample layout under their own base names.
struct Alpha_proxy : Sample_proxy {
    static const char* tableBaseName() { return "alpha"; }
};
struct Beta_proxy : Sample_proxy {
    static const char* tableBaseName() { return "beta"; }
};
struct Gamma_proxy : Sample_proxy {
    static const char* tableBaseName() { return "gamma"; }
};

// A 6.1 reader of the sample layout with the name first: the new row gets the name with "new "
// before it.
struct OldSample_proxy {
    static void describe(DatabaseObject& row) {
        row.addOBIDColumn("c_id");
        row.addIntColumn("c_number");
        row.addStringColumn("c_name");
    }
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
        newRow.set("c_id", oldRow.getOBID("c_id"));
        newRow.set("c_name", String("new ") + oldRow.getString("c_name"));
        newRow.set("c_number", oldRow.getInt("c_number"));
        return 0;
    }
};

// What the tracked instances saw: "build <table>", "destroy <table>" and whether the pass's
// scope still existed when the instance was destroyed.
std::vector<std::string> events;

void noteDestruction(const String& table) {
    events.push_back(std::string("destroy ") + table.chars() +
                     (DbTransaction::innermost() != nullptr ? " in scope" : " after scope"));
}

template <class X_proxy>
struct TrackedDump : TableDump<X_proxy> {
    explicit TrackedDump(int tableId) : TableDump<X_proxy>(tableId) {
        events.push_back(std::string("build ") + this->tableName().chars());
    }
    ~TrackedDump() override { noteDestruction(this->tableName()); }
};

template <class OldX_proxy, class X_proxy>
struct TrackedConverter : TableConverter<OldX_proxy, X_proxy> {
    explicit TrackedConverter(int tableId) : TableConverter<OldX_proxy, X_proxy>(tableId) {
        events.push_back(std::string("build ") + this->dumpName().chars());
    }
    ~TrackedConverter() override { noteDestruction(this->dumpName()); }
};

// The fix-up of the tests: notes that it ran, the scope it ran in and what it found committed
// in "alpha0", and answers fixUpAnswer.
int fixUpAnswer = 0;
int fixUpSawAlpha = -1;
CommitWatcher* fixUpWatcher = nullptr;

int testFixUp() {
    events.push_back(std::string("fix-up") + (DbTransaction::innermost() != nullptr ? " in scope" : " after scope"));
    fixUpSawAlpha = fixUpWatcher->visibleRows("alpha0");
    return fixUpAnswer;
}

template <class X_proxy>
TableStep trackedRestore() {
    return {X_proxy::tableBaseName(), TableStepKind::restored, &restoreTableStep<TrackedDump<X_proxy>>};
}

template <class X_proxy>
TableStep trackedConvert() {
    return {X_proxy::tableBaseName(), TableStepKind::converted,
            &convertTableStep<TrackedConverter<OldSample_proxy, X_proxy>>};
}

// count rows of the sample layout, keys first to first + count - 1, names "<prefix><n>".
DumpFile rows(int first, int count, const std::string& prefix, std::uint32_t tableId = 0) {
    DumpFile file;
    for (int n = first; n < first + count; ++n) {
        file.record(DumpRecord()
                        .obid(dumpedId(static_cast<std::uint32_t>(n), tableId))
                        .string(prefix + std::to_string(n))
                        .integer(n));
    }
    return file;
}

// The same rows in the 6.1 layout of OldSample_proxy.
DumpFile oldRows(int first, int count, const std::string& prefix, std::uint32_t tableId = 0) {
    DumpFile file;
    for (int n = first; n < first + count; ++n) {
        file.record(DumpRecord()
                        .obid(dumpedId(static_cast<std::uint32_t>(n), tableId))
                        .integer(n)
                        .string(prefix + std::to_string(n)));
    }
    return file;
}

class TablePassTest : public RestoreTest {
protected:
    void SetUp() override {
        RestoreTest::SetUp();
        events.clear();
        fixUpAnswer = 0;
        fixUpSawAlpha = -1;
        fixUpWatcher = watcher.get();
        watcher->watched = "alpha0";
        for (const char* table : {"alpha", "beta", "gamma"}) {
            for (int suffix : {0, 7}) createTable(sampleTableDefinition(table + std::to_string(suffix)));
        }
    }

    // Runs the pass with the messenger's output captured into output.
    int runPass(int tableSuffix = 0) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int result = runTablePass(steps, dumpDir(), tableSuffix);
        output = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        return result;
    }

    // alpha restored, beta converted, gamma restored.
    const TableSteps steps = {trackedRestore<Alpha_proxy>(), trackedConvert<Beta_proxy>(),
                              trackedRestore<Gamma_proxy>()};
    std::string output;
};

TEST_F(TablePassTest, RunsTheStepsInOrderCommitsAndDestroysTheInstancesInReverseInsideTheScope) {
    writeDump("alpha0", rows(1, 2, "a"));
    writeDump("beta0", oldRows(1, 1, "b"));
    writeDump("gamma0", rows(1, 3, "g"));

    EXPECT_EQ(runPass(), 0) << stackText();
    EXPECT_EQ(events, (std::vector<std::string>{"build alpha0", "build beta0", "build gamma0",
                                                "destroy gamma0 in scope", "destroy beta0 in scope",
                                                "destroy alpha0 in scope"}));
    EXPECT_EQ(output, "Restoring table alpha0 ...\nConverting table beta0 ...\nRestoring table gamma0 ...\n");
    EXPECT_EQ(outsideRows("alpha0", "c_name"), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(outsideRows("beta0", "c_name"), (std::vector<std::string>{"new b1"}));
    EXPECT_EQ(outsideCount("gamma0"), 3);
    EXPECT_EQ(watcher->rollbacks, 0);
    EXPECT_TRUE(committedAndClosed());
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
    EXPECT_TRUE(stackEntries().empty()) << stackText();
}

TEST_F(TablePassTest, AMissingFirstDumpFailsAtOnceAndBuildsNoLaterInstance) {
    writeDump("beta0", oldRows(1, 1, "b"));
    writeDump("gamma0", rows(1, 1, "g"));

    EXPECT_EQ(runPass(), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"build alpha0", "destroy alpha0 in scope"}));
    ASSERT_FALSE(stackEntries().empty());
    EXPECT_EQ(stackEntries().front().number, 195007) << stackText();
    for (const char* table : {"alpha0", "beta0", "gamma0"}) EXPECT_EQ(outsideCount(table), 0) << table;
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
}

TEST_F(TablePassTest, AFailureAtALaterStepKeepsTheEarlierTablesAndRollsBackTheFailingOne) {
    writeDump("alpha0", rows(1, 3, "a"));
    writeDump("beta0", oldRows(1, 2, "b").record(DumpRecord().obid(dumpedId(1)).integer(0).string("again")));
    writeDump("gamma0", rows(1, 1, "g"));

    EXPECT_EQ(runPass(), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"build alpha0", "build beta0", "destroy beta0 in scope",
                                                "destroy alpha0 in scope"}));
    ASSERT_FALSE(stackEntries().empty());
    EXPECT_EQ(stackEntries().back().number, 195011) << stackText();
    EXPECT_EQ(outsideCount("alpha0"), 3);
    EXPECT_EQ(outsideCount("beta0"), 0);
    EXPECT_EQ(outsideCount("gamma0"), 0);
    EXPECT_EQ(watcher->rollbacks, 1);
    EXPECT_EQ(db().inTransaction(), 0);
}

TEST_F(TablePassTest, TheSuffixNamesEveryDumpFileAndEveryTable) {
    for (const char* table : {"alpha0", "gamma0"}) writeDump(table, rows(50, 1, "wrong"));
    writeDump("beta0", oldRows(50, 1, "wrong"));
    writeDump("alpha7", rows(1, 1, "a", 7));
    writeDump("beta7", oldRows(1, 2, "b", 7));
    writeDump("gamma7", rows(1, 3, "g", 7));

    EXPECT_EQ(runPass(7), 0) << stackText();
    EXPECT_EQ(output, "Restoring table alpha7 ...\nConverting table beta7 ...\nRestoring table gamma7 ...\n");
    EXPECT_EQ(outsideRows("alpha7", "c_name"), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(outsideRows("beta7", "c_name"), (std::vector<std::string>{"new b1", "new b2"}));
    EXPECT_EQ(outsideCount("gamma7"), 3);
    for (const char* table : {"alpha0", "beta0", "gamma0"}) EXPECT_EQ(outsideCount(table), 0) << table;
}

TEST_F(TablePassTest, AScopeThatCannotBeginRunsNoStep) {
    writeDump("alpha0", rows(1, 1, "a"));
    ASSERT_EQ(watcher->disconnect(), 0) << stackText();

    EXPECT_EQ(runPass(), -1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(output, "");
    EXPECT_FALSE(stackEntries().empty());
}

TEST_F(TablePassTest, TheStepBuildersBindTheClassesBaseNameKindAndTable) {
    const TableStep restored = restoredStep<Alpha_proxy>();
    EXPECT_STREQ(restored.baseName, "alpha");
    EXPECT_EQ(restored.kind, TableStepKind::restored);
    const TableStep converted = convertedStep<OldSample_proxy, Beta_proxy>();
    EXPECT_STREQ(converted.baseName, "beta");
    EXPECT_EQ(converted.kind, TableStepKind::converted);

    // The converted rows go to the table of the table id they carry.
    writeDump("alpha7", rows(1, 2, "a", 7));
    writeDump("beta7", oldRows(1, 1, "b", 0).record(DumpRecord().obid(dumpedId(2, 7)).integer(2).string("c")));
    testing::internal::CaptureStdout();
    EXPECT_EQ(runTablePass({restored, converted}, dumpDir(), 7), 0) << stackText();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(outsideRows("alpha7", "c_name"), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(outsideRows("beta0", "c_name"), (std::vector<std::string>{"new b1"}));
    EXPECT_EQ(outsideRows("beta7", "c_name"), (std::vector<std::string>{"new c"}));
}

// A fix-up closes the pass: it runs after every table is committed, inside the pass's scope,
// and its answer is the pass's.
TEST_F(TablePassTest, AFixUpRunsAfterTheTablesAndItsFailureEndsThePass) {
    const TableStep fixUp = fixUpStep<&testFixUp>();
    EXPECT_EQ(fixUp.baseName, nullptr);
    EXPECT_EQ(fixUp.kind, TableStepKind::fixUp);
    const TableSteps withFixUp = {trackedRestore<Alpha_proxy>(), fixUp};
    writeDump("alpha0", rows(1, 2, "a"));

    for (int answer : {0, -1}) {
        SCOPED_TRACE(answer);
        events.clear();
        fixUpAnswer = answer;
        fixUpSawAlpha = -1;
        // An empty table for each run (createTable runs any statement in a committed scope);
        // the watcher looks at a table that is there meanwhile.
        watcher->watched = "sqlite_master";
        createTable("DROP TABLE alpha0");
        createTable(sampleTableDefinition("alpha0"));
        watcher->watched = "alpha0";
        testing::internal::CaptureStdout();
        EXPECT_EQ(runTablePass(withFixUp, dumpDir(), 0), answer) << stackText();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(events, (std::vector<std::string>{"build alpha0", "fix-up in scope", "destroy alpha0 in scope"}));
        EXPECT_EQ(fixUpSawAlpha, 2);
        // A failing fix-up leaves the committed table as it is.
        EXPECT_EQ(outsideCount("alpha0"), 2);
        EXPECT_EQ(DbTransaction::innermost(), nullptr);
        EXPECT_EQ(db().inTransaction(), 0);
    }
}

// A table that fails ends the pass before the fix-up.
TEST_F(TablePassTest, AFailingTableRunsNoFixUp) {
    const TableSteps withFixUp = {trackedRestore<Alpha_proxy>(), trackedConvert<Beta_proxy>(), fixUpStep<&testFixUp>()};
    writeDump("alpha0", rows(1, 1, "a"));

    testing::internal::CaptureStdout();
    EXPECT_EQ(runTablePass(withFixUp, dumpDir(), 0), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(events, (std::vector<std::string>{"build alpha0", "build beta0", "destroy beta0 in scope",
                                                "destroy alpha0 in scope"}));
    EXPECT_EQ(outsideCount("alpha0"), 1);
}

}  // namespace

}  // namespace table_pass_test
