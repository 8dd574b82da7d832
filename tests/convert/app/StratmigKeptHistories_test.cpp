// The program stratmig on the sample 6.1 repository with an edit history whose position table
// is damaged at its end (its end-of-file line gone): the versions still convert, and the
// clean-up keeps the history with a warning that names it, counts it on the line of totals,
// and ends with status 0.
#include "tests/convert/app/StratmigRun.h"

#include <regex>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_kept_histories_test {

namespace {

using namespace stratmigtest;

// The text without its last line.
std::string withoutLastLine(const std::string& text) {
    const std::size_t end = text.find_last_of('\n', text.size() >= 2 ? text.size() - 2 : 0);
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

TEST_F(StratmigTest, AHistoryWhoseEditNamesCannotBeReadIsKeptNamedAndCounted) {
    const SampleManifest manifest = writeSample();
    std::string damaged;
    for (const sample::StoredVersion& version : manifest.storedVersions) {
        if (!version.compressed) damaged = version.historyDir + "/" + version.history + ".e";
    }
    ASSERT_FALSE(damaged.empty());
    const std::string text = testsupport::TempDir::read(damaged);
    ASSERT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1, 1), "Z") << text;
    dir.write(fs::path(damaged).lexically_relative(dir.path()).string(), withoutLastLine(text));

    const ProgramResult run = convert("kept", repository());
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_TRUE(hasLine(run.errors, "WARNING [195084]: The edit history '" + damaged +
                                        "' cannot be read (Cannot read end of file line): it stays as it is."))
        << run.errors;
    EXPECT_EQ(run.errors.find("ERROR ["), std::string::npos) << run.errors;
    const std::string source = damaged.substr(0, damaged.size() - 1) + "s";
    EXPECT_TRUE(fs::exists(damaged));
    EXPECT_TRUE(fs::exists(source));
    std::vector<std::string> deleted;
    for (const std::string& file : manifest.obsoleteFiles) {
        if (file != damaged && file != source) deleted.push_back(file);
    }
    EXPECT_EQ(removedFiles(run.errors), deleted) << run.errors;
    static const std::regex totals(
        R"(Converted [0-9]+ tables, [0-9]+ rows and [0-9]+ stored versions in [0-9]+\.[0-9] s; 1 6\.1 history kept\.)");
    int totalsLines = 0;
    for (const std::string& line : linesOf(run.errors)) totalsLines += std::regex_match(line, totals) ? 1 : 0;
    EXPECT_EQ(totalsLines, 1) << run.errors;
}

}  // namespace

}  // namespace stratmig_kept_histories_test
