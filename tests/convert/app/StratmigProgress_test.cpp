// The progress display of stratmig: with standard error on a terminal and the delay set to 0,
// each table's row count is shown in place and erased when the table ends, so that what
// remains on the terminal is byte for byte what a pipe receives; a pipe gets none of it. Both
// end with the line of totals after the last "removing file" line.
#include "tests/convert/app/StratmigRun.h"
#include "tests/support/TerminalProgram.h"

#include "support/SampleTables.h"

#include <regex>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_progress_test {

namespace {

using namespace stratmigtest;
using testsupport::TerminalProgram;

// A rewrite of the line: back to its start, the count, erase to the end of the line.
const std::regex kShown("\r  ([a-z_0-9]+): ([0-9]+) rows\033\\[K");
// Erasing it at the table's end.
constexpr char kErased[] = "\r\033[K";
const std::regex kTotals(R"(Converted ([0-9]+) tables, ([0-9]+) rows and ([0-9]+) stored versions in [0-9]+\.[0-9] s\.)");

std::string withoutProgress(const std::string& text) {
    std::string plain = std::regex_replace(text, kShown, "");
    for (std::size_t at = plain.find(kErased); at != std::string::npos; at = plain.find(kErased)) {
        plain.erase(at, sizeof kErased - 1);
    }
    return plain;
}

// The lines of two runs made comparable: the totals line's time fixed, and the ORB log's lines
// (their time, process and ports differ from run to run) left out.
std::string comparable(const std::string& text) {
    std::string lines;
    for (const std::string& line : linesOf(text)) {
        if (line.find("@stratmig|") == std::string::npos) lines += line + "\n";
    }
    return std::regex_replace(lines, std::regex(R"(in [0-9]+\.[0-9] s\.)"), "in - s.");
}

class StratmigProgressTest : public StratmigTest {
protected:
    std::vector<std::string> conversion(const std::string& database) {
        return {stratmig(), services.brokerPortArgument(), kOrbTimeout, "-ZQ_progress_delay=0", "-d", dir.path(),
                "-P", kPassword, database, repository()};
    }
    // The rows of every table of the database but the SQL client's own.
    long allRows(const std::string& database) {
        long rows = 0;
        for (const std::string& table :
             linesOf(sql(database, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'esql_%'"))) {
            rows += this->rows(database, table);
        }
        return rows;
    }
};

TEST_F(StratmigProgressTest, ATerminalSeesEachTablesCountInPlaceAPipeNone) {
    const SampleManifest manifest = writeSample();
    TerminalProgram onTerminal(conversion("terminal"), TerminalProgram::kErrorsOnly);
    ASSERT_TRUE(onTerminal.started());
    const TerminalProgram::Result shown = onTerminal.finish();
    ASSERT_EQ(shown.status, 0) << shown.terminal;

    fs::remove_all(repository());
    writeSample();
    const ProgramResult piped = testsupport::runProgram(conversion("piped"));
    ASSERT_EQ(piped.status, 0) << piped.errors;

    // Every table with rows showed its count, and every count was erased again.
    int counts = 0;
    for (std::sregex_iterator at(shown.terminal.begin(), shown.terminal.end(), kShown), end; at != end; ++at) {
        ++counts;
        EXPECT_GT(std::stol((*at)[2].str()), 0) << (*at)[0].str();
        const std::size_t after = static_cast<std::size_t>(at->position() + at->length());
        // Nothing but another rewrite or the erasure follows a shown count.
        EXPECT_EQ(shown.terminal[after], '\r') << shown.terminal.substr(after, 40);
    }
    EXPECT_GT(counts, 10) << shown.terminal;
    EXPECT_NE(shown.terminal.find("\r  role0: "), std::string::npos) << shown.terminal;
    EXPECT_EQ(piped.errors.find('\r'), std::string::npos) << piped.errors;
    EXPECT_EQ(piped.errors.find('\033'), std::string::npos) << piped.errors;
    EXPECT_EQ(comparable(withoutProgress(shown.terminal)), comparable(piped.errors));
    EXPECT_EQ(shown.output, piped.output);

    // The totals: the last line, after the last "removing file" line, counting what was filled.
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(piped.errors)) {
        if (line.find("@stratmig|") == std::string::npos) lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 2u);
    std::smatch totals;
    ASSERT_TRUE(std::regex_match(lines.back(), totals, kTotals)) << lines.back();
    EXPECT_EQ(lines[lines.size() - 2], "removing file " + manifest.obsoleteFiles.back());
    EXPECT_GT(std::stol(totals[1].str()), 30);
    long dumped = 0;
    for (const sample::TableRows& rows : {sample::corporateRows(SampleOptions()), sample::projectOneRows(SampleOptions()),
                                          sample::projectTwoRows(SampleOptions())}) {
        for (const auto& table : rows) dumped += static_cast<long>(table.second.size());
    }
    // The rows the tables' steps inserted: the dumped ones less those a reader skips, and no
    // more than the database holds (the corporate also gains rows of its own).
    const long rows = std::stol(totals[2].str());
    EXPECT_GT(rows, dumped * 9 / 10);
    EXPECT_LE(rows, dumped);
    EXPECT_LE(rows, allRows("piped"));
    EXPECT_EQ(std::stoul(totals[1].str()), manifest.dumpFiles.size());
    EXPECT_EQ(std::stoul(totals[3].str()), manifest.storedVersions.size());
}

}  // namespace

}  // namespace stratmig_progress_test
