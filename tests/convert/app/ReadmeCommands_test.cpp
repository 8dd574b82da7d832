// The commands that README.md and the pages of docs/ show as runnable run as a reader would run
// them, so the pages cannot drift from the programs. A runnable block is the indented code block
// after a line "<!-- run: status N -->"; it must end with status N. A code block after a line
// "<!-- its output -->" is what the runnable block before it prints on standard output.
//
// The blocks run with bash from a scratch directory that holds the checkout's home/ and scripts/
// and this build's programs as build/demo/bin, each with an empty home directory of its own, and
// leave nothing behind in the checkout or the home directory. TMPDIR names this test's
// directory, where a directory of the demo's own form ("stratmig-demo.Ab12Cd") holds what the
// demo leaves: the sample converted in place in "sample61", into "database/sample.db", beside the
// stand-in whose state file is "services/definitions"; build/demo/demo-directory names it, as the
// demo writes it there. A block finds it as a reader finds the directory the demo left in
// theirs, and every block also finds it in $demo, as a reader's shell keeps it.
#include "tests/convert/app/StratmigRun.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

namespace stratmigtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace readme_commands_test {
namespace {

// The directory the demo makes (mktemp's template), the line that prints it, the file in its
// build that names it and the stand-in's state file there; the pages' reading of that file and
// their state file.
constexpr char kDemoTemplate[] = "\"${TMPDIR:-/tmp}/stratmig-demo.XXXXXX\"";
constexpr char kDemoPrint[] = "echo \"demo=$work\"";
constexpr char kDemoRecord[] = "printf '%s\\n' \"$work\" > \"$build/demo-directory\"";
constexpr char kDemoState[] = "ZQ_services_state=\"$work/services/definitions;PW\"";
constexpr char kPagesDemoDirectory[] = "demo=$(cat build/demo/demo-directory)";
constexpr char kPagesDemoState[] = "ZQ_services_state=\"$demo/services/definitions;PW\"";
constexpr char kDemoDirectoryTemplate[] = "stratmig-demo.XXXXXX";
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

    // The scratch directory as a reader's checkout, and the demo's result beside it: its
    // directory made as the demo makes it, the sample converted there beside a stand-in whose
    // state file lies there too.
    void prepare() {
        ASSERT_EQ(::mkdir(scratch().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((scratch() + "/build").c_str(), 0755), 0);
        fs::create_directory_symlink(source() + "/home", scratch() + "/home");
        fs::create_directory_symlink(source() + "/scripts", scratch() + "/scripts");
        ASSERT_EQ(::mkdir((scratch() + "/build/demo").c_str(), 0755), 0);
        fs::create_directory_symlink(std::string(std::getenv("STRATMIG_BINARY_DIR")) + "/bin",
                                     scratch() + "/build/demo/bin");
        std::string made = dir.file(kDemoDirectoryTemplate);
        ASSERT_NE(::mkdtemp(made.data()), nullptr);
        demo_ = made;
        std::ofstream(scratch() + "/build/demo/demo-directory") << demo_ << "\n";
        ASSERT_EQ(::mkdir((demo_ + "/database").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((demo_ + "/services").c_str(), 0700), 0);
        std::string error;
        ASSERT_TRUE(sample::writeSampleRepository(demo_ + "/sample61", SampleOptions(), nullptr, error)) << error;
        ASSERT_EQ(services.stop(), 0) << services.errors();
        services.setStatePath(demo_ + "/services/definitions");
        ASSERT_TRUE(services.start()) << services.errors();
        const ProgramResult run = testsupport::runProgram({stratmig(), services.brokerPortArgument(), kOrbTimeout,
                                                           "-d", demo_ + "/database", "-P", kPassword,
                                                           kDemoDatabase, demo_ + "/sample61"});
        ASSERT_EQ(run.status, 0) << run.errors;
        // The blocks start their own stand-ins on the demo's state file.
        ASSERT_EQ(services.stop(), 0) << services.errors();
    }

    ProgramResult runBlock(const PageBlock& block, const std::string& home) {
        return testsupport::runProgram({"bash", "-c", "cd '" + scratch() + "'\n" + block.commands},
                                       {"HOME=" + home, "demo=" + demo_, "TMPDIR=" + dir.path()});
    }

    std::string demo_;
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
        const std::string home = dir.file("home" + std::to_string(&block - blocks.data()));
        fs::create_directory(home);
        const std::set<std::string> before = treeOf(scratch());
        const ProgramResult result = runBlock(block, home);
        EXPECT_EQ(result.status, block.status) << block.commands << "\n" << result.output << result.errors;
        if (block.hasOutput) {
            EXPECT_EQ(result.output, block.output);
        }
        EXPECT_EQ(treeOf(scratch()), before) << block.commands;
        EXPECT_EQ(treeOf(home), std::set<std::string>()) << block.commands;
    }
}

// The README finds the directory the demo makes, through the file of the demo's build that
// names it (not the newest such directory, which may be another account's), and its state file
// there, where the demo makes them.
TEST_F(ReadmeCommandsTest, TheReadmeFindsTheDemosDirectoryAndStateFileWhereTheDemoLeavesThem) {
    std::ifstream script(source() + "/scripts/demo.sh");
    const std::string demo((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    EXPECT_NE(demo.find(kDemoPrint), std::string::npos);
    EXPECT_NE(demo.find(kDemoTemplate), std::string::npos);
    EXPECT_NE(demo.find(kDemoRecord), std::string::npos);
    EXPECT_NE(demo.find(kDemoState), std::string::npos);
    bool directory = false;
    bool state = false;
    for (const PageBlock& block : runnableBlocks(source() + "/README.md", "README.md")) {
        directory = directory || block.commands.find(kPagesDemoDirectory) != std::string::npos;
        state = state || block.commands.find(kPagesDemoState) != std::string::npos;
    }
    EXPECT_TRUE(directory);
    EXPECT_TRUE(state);
}

// The example of "--help" runs from a reader's checkout with the demo's build as it stands: its
// script and program, given "--version" for the rest of the line, start the stand-in, run and
// stop it again.
TEST_F(ReadmeCommandsTest, TheHelpsExampleRunsFromTheCheckoutAsShown) {
    prepare();
    const ProgramResult help = testsupport::runProgram({stratmig(), "--help"});
    ASSERT_EQ(help.status, 0) << help.errors;
    const std::vector<std::string> lines = linesOf(help.output);
    std::string example;
    for (std::size_t i = 0; i + 1 < lines.size() && example.empty(); ++i) {
        if (lines[i].rfind("Example", 0) == 0) example = lines[i + 1];
    }
    std::istringstream words(example);
    std::string script, program;
    words >> script >> program;
    ASSERT_EQ(script, "scripts/with-services.sh") << help.output;
    const std::string home = dir.file("example-home");
    fs::create_directory(home);
    const std::set<std::string> before = treeOf(scratch());
    const ProgramResult run = testsupport::runProgram(
        {"bash", "-c", "cd '" + scratch() + "' && " + script + " " + program + " --version"},
        {"HOME=" + home, "TMPDIR=" + dir.path(), "ZQ_services_state=" + dir.file("example-definitions") + ";PW"},
        {"ZQSERVICES"});
    EXPECT_EQ(run.status, 0) << example << "\n" << run.output << run.errors;
    EXPECT_EQ(run.output.rfind("Stratmig V7.1.1-F", 0), 0u) << run.output;
    EXPECT_EQ(treeOf(scratch()), before);
    EXPECT_EQ(treeOf(home), std::set<std::string>());
}

}  // namespace
}  // namespace readme_commands_test
}  // namespace stratmigtest
