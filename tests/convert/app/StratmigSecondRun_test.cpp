// The program stratmig (tests/convert/app/StratmigRun.h runs it) run a second time on the tree
// it converted, into a new database, as the README's example after the demo does: the line of
// totals counts as stored only the version that 6.1 kept compressed (in the singular), and the
// versions the first run stored as taken up from it, after the stored one.
#include "tests/convert/app/StratmigRun.h"

#include <regex>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_second_run_test {

namespace {

using namespace stratmigtest;

// The counts of the line of totals after the rows: the stored versions, then the rest of it.
const std::regex kTotals(R"(Converted [0-9]+ tables, [0-9]+ rows and ([0-9]+ stored versions?) in [0-9]+\.[0-9] s(.*)\.)");

// The line of totals, the last of standard error but the ORB log's; empty when there is none.
std::string totalsLine(const std::string& errors) {
    std::string last;
    for (const std::string& line : linesOf(errors)) {
        if (line.find("@stratmig|") == std::string::npos) last = line;
    }
    return last;
}

TEST_F(StratmigTest, ASecondRunCountsTheVersionsTheFirstStoredAsTakenUp) {
    const SampleManifest manifest = writeSample();
    long compressed = 0;
    for (const sample::StoredVersion& version : manifest.storedVersions) compressed += version.compressed ? 1 : 0;
    // The sample's one file whose 6.1 history is compressed already.
    ASSERT_EQ(compressed, 1);
    const long total = static_cast<long>(manifest.storedVersions.size());

    const ProgramResult first = convert("acme", repository());
    ASSERT_EQ(first.status, 0) << first.output << first.errors;
    std::smatch counts;
    const std::string firstLine = totalsLine(first.errors);
    ASSERT_TRUE(std::regex_match(firstLine, counts, kTotals)) << firstLine;
    EXPECT_EQ(counts[1].str(), std::to_string(total) + " stored versions");
    EXPECT_EQ(counts[2].str(), "");

    const ProgramResult second = convert("again", repository());
    ASSERT_EQ(second.status, 0) << second.output << second.errors;
    const std::string secondLine = totalsLine(second.errors);
    ASSERT_TRUE(std::regex_match(secondLine, counts, kTotals)) << secondLine;
    EXPECT_EQ(counts[1].str(), "1 stored version");
    EXPECT_EQ(counts[2].str(), "; " + std::to_string(total - compressed) + " taken up from an earlier run");
    EXPECT_EQ(rows("again", "project0"), 2);
}

}  // namespace

}  // namespace stratmig_second_run_test
