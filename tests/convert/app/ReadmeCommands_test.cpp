// The commands that README.md and the pages of docs/ show as runnable run as a reader would run
// them, so the pages cannot drift from the programs. A runnable block is the indented code block
// after a line "<!-- run: status N -->"; it must end with status N. A code block after a line
// "<!-- its output -->" is what the runnable block before it prints on standard output.
//
// The blocks run with bash from a scratch directory that holds the checkout's home/ and this
// build as build/demo, with HOME there too (the stand-in's default state file). The page's
// example demo directory "/tmp/stratmig-demo.Ab12Cd" stands for a directory that holds what the
// demo leaves: the sample converted into "database/sample.db" beside the stand-in.
#include "tests/convert/app/StratmigRun.h"

#include <sys/stat.h>

#include <fstream>
#include <regex>

namespace stratmigtest {
namespace {

constexpr char kExampleDemoDirectory[] = "/tmp/stratmig-demo.Ab12Cd";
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

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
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
        fs::create_directory_symlink(std::getenv("STRATMIG_BINARY_DIR"), scratch() + "/build/demo");
        ASSERT_EQ(::mkdir(demo().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((demo() + "/database").c_str(), 0755), 0);
        writeSample();
        const ProgramResult run = testsupport::runProgram({stratmig(), services.brokerPortArgument(), kOrbTimeout,
                                                           "-d", demo() + "/database", "-P", kPassword,
                                                           kDemoDatabase, repository()});
        ASSERT_EQ(run.status, 0) << run.errors;
    }

    ProgramResult runBlock(const PageBlock& block) {
        const std::string commands =
            "cd '" + scratch() + "'\n" + replaceAll(block.commands, kExampleDemoDirectory, demo());
        return testsupport::runProgram({"bash", "-c", commands}, {"HOME=" + scratch()});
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
        const ProgramResult result = runBlock(block);
        EXPECT_EQ(result.status, block.status) << block.commands << "\n" << result.output << result.errors;
        if (block.hasOutput) {
            EXPECT_EQ(result.output, block.output);
        }
    }
}

}  // namespace
}  // namespace stratmigtest
