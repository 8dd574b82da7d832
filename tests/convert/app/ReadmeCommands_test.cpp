// The commands that README.md and the pages of docs/ show as runnable run as a reader would run
// them, so the pages cannot drift from the programs. A runnable block is the indented code block
// after a line "<!-- run: status N -->"; it must end with status N. A code block after a line
// "<!-- its output -->" is what the runnable block before it prints on standard output.
//
// The blocks run with bash from a scratch directory that holds the checkout's home/ and scripts/
// and this build as build/demo, with HOME there too (the stand-in's default state file). The
// demo prints its directory as the line "demo=<directory>", which a reader pastes into the
// shell: in a block, such a line with a directory of the demo's own form
// ("/tmp/stratmig-demo.Ab12Cd") stands for it and is replaced by this test's demo directory,
// which every block also finds in $demo, as a reader's shell keeps it. That directory holds what
// the demo leaves: the sample converted in place in "sample61", into "database/sample.db",
// beside the stand-in. A block of docs/ runs with an empty home directory of its own and leaves
// nothing behind in the checkout or the home directory.
#include "tests/convert/app/StratmigRun.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace stratmigtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace readme_commands_test {
namespace {

// A line the demo prints: "demo=" and the directory mktemp made from its template.
const std::regex kDemoLine(R"(^demo=/tmp/stratmig-demo\.[A-Za-z0-9]{6}$)", std::regex::multiline);
constexpr char kDemoTemplate[] = "\"${TMPDIR:-/tmp}/stratmig-demo.XXXXXX\"";
constexpr char kDemoPrint[] = "echo \"demo=$work\"";
constexpr char kDemoDatabase[] = "sample";
constexpr char kOutputMarker[] = "<!-- its output -->";
const std::regex kRunMarker(R"(<!-- run: status (\d+) -->)");
// A code block is indented by this many spaces.
constexpr std::size_t kIndent = 4;

struct PageBlock {
    std::string where;  // page:line of the marker
    int status = 0;
    std::string commands;
    bool hasOutput = false;
    std::string output;
};

std::vector<std::string> pageLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool isBlank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// The indented code block that follows line `from` after blank lines, without its indent; `from`
// is left on the first line after it. Empty when no code block follows.
std::string codeBlockAfter(const std::vector<std::string>& lines, std::size_t& from) {
    std::size_t i = from + 1;
    while (i < lines.size() && isBlank(lines[i])) ++i;
    std::string block;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (isBlank(line)) {
            block += "\n";
            continue;
        }
        if (line.compare(0, kIndent, std::string(kIndent, ' ')) != 0) break;
        block += line.substr(kIndent) + "\n";
    }
    while (block.size() > 1 && block[block.size() - 1] == '\n' && block[block.size() - 2] == '\n') block.pop_back();
    from = i;
    return block;
}

// Every runnable block of the page, with its output block when one follows; fails the test for
// a marker without a code block.
std::vector<PageBlock> runnableBlocks(const std::string& path, const std::string& name) {
    const std::vector<std::string> lines = pageLines(path);
    std::vector<PageBlock> blocks;
    std::size_t i = 0;
    while (i < lines.size()) {
        std::smatch match;
        if (!std::regex_match(lines[i], match, kRunMarker)) {
            ++i;
            continue;
        }
        PageBlock block;
        block.where = name + ":" + std::to_string(i + 1);
        block.status = std::stoi(match[1].str());
        block.commands = codeBlockAfter(lines, i);
        EXPECT_FALSE(block.commands.empty()) << block.where << ": a run marker without a code block";
        while (i < lines.size() && isBlank(lines[i])) ++i;
        if (i < lines.size() && lines[i] == kOutputMarker) {
            block.hasOutput = true;
            block.output = codeBlockAfter(lines, i);
        }
        blocks.push_back(block);
    }
    return blocks;
}

// Every path under directory (not following links), relative to it.
std::set<std::string> treeOf(const std::string& directory) {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        paths.insert(entry.path().lexically_relative(directory).string());
    }
    return paths;
}

class ReadmeCommandsTest : public StratmigTest {
protected:
    std::string source() const { return std::getenv("STRATMIG_SOURCE_DIR"); }
    std::string scratch() const { return dir.file("reader"); }
    std::string demo() const { return dir.file("demo"); }

    // The scratch directory as a reader's checkout, and the demo's result beside it.
    void prepare() {
        ASSERT_EQ(::mkdir(scratch().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((scratch() + "/build").c_str(), 0755), 0);
        fs::create_directory_symlink(source() + "/home", scratch() + "/home");
        fs::create_directory_symlink(source() + "/scripts", scratch() + "/scripts");
        fs::create_directory_symlink(std::getenv("STRATMIG_BINARY_DIR"), scratch() + "/build/demo");
        ASSERT_EQ(::mkdir(demo().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((demo() + "/database").c_str(), 0755), 0);
        std::string error;
        ASSERT_TRUE(sample::writeSampleRepository(demo() + "/sample61", SampleOptions(), nullptr, error)) << error;
        const ProgramResult run = testsupport::runProgram({stratmig(), services.brokerPortArgument(), kOrbTimeout,
                                                           "-d", demo() + "/database", "-P", kPassword,
                                                           kDemoDatabase, demo() + "/sample61"});
        ASSERT_EQ(run.status, 0) << run.errors;
    }

    ProgramResult runBlock(const PageBlock& block, const std::string& home) {
        const std::string commands =
            "cd '" + scratch() + "'\n" + std::regex_replace(block.commands, kDemoLine, "demo='" + demo() + "'");
        return testsupport::runProgram({"bash", "-c", commands}, {"HOME=" + home, "demo=" + demo()});
    }
};

TEST_F(ReadmeCommandsTest, EveryRunnableCommandOfThePagesRunsAsShown) {
    prepare();
    std::vector<std::string> pages = {"README.md"};
    for (const auto& entry : fs::directory_iterator(source() + "/docs")) {
        if (entry.path().extension() == ".md") pages.push_back("docs/" + entry.path().filename().string());
    }
    std::vector<PageBlock> blocks;
    for (const std::string& page : pages) {
        for (const PageBlock& block : runnableBlocks(source() + "/" + page, page)) blocks.push_back(block);
    }
    // A page whose markers no longer parse would pass with nothing run.
    ASSERT_FALSE(blocks.empty());
    for (const PageBlock& block : blocks) {
        SCOPED_TRACE(block.where);
        // A block of docs/ runs with a home directory of its own, which it must leave empty.
        const bool ofDocs = block.where.rfind("docs/", 0) == 0;
        const std::string home = ofDocs ? dir.file("home" + std::to_string(&block - blocks.data())) : scratch();
        if (ofDocs) fs::create_directory(home);
        const std::set<std::string> before = treeOf(scratch());
        const ProgramResult result = runBlock(block, home);
        EXPECT_EQ(result.status, block.status) << block.commands << "\n" << result.output << result.errors;
        if (block.hasOutput) {
            EXPECT_EQ(result.output, block.output);
        }
        if (ofDocs) {
            EXPECT_EQ(treeOf(scratch()), before) << block.commands;
            EXPECT_EQ(treeOf(home), std::set<std::string>()) << block.commands;
        }
    }
}

// The line that stands for the demo's in the pages is the one the demo prints.
TEST_F(ReadmeCommandsTest, ThePagesDemoLineHasTheFormTheDemoPrints) {
    std::ifstream script(source() + "/scripts/demo.sh");
    const std::string demo((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    EXPECT_NE(demo.find(kDemoPrint), std::string::npos);
    EXPECT_NE(demo.find(kDemoTemplate), std::string::npos);
    bool found = false;
    for (const PageBlock& block : runnableBlocks(source() + "/README.md", "README.md")) {
        found = found || std::regex_search(block.commands, kDemoLine);
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace readme_commands_test
}  // namespace stratmigtest
