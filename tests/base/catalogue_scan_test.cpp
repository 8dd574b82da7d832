// Keeps the catalogue complete: scans the program's sources for pushed message numbers (in the
// forms the convention of base/Message.h names) and checks that the installation's catalogue
// in home/etc/message has a text for each, and that every catalogue file there loads cleanly.
#include "base/ExceptionHandler.h"
#include "base/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace catalogue_scan_test {

namespace {

namespace fs = std::filesystem;

// Top-level folders that are not part of the program.
const std::set<std::string> skippedFolders = {"tests", "bench", "home", "cmake", "scripts"};

fs::path sourceRoot() {
    const char* root = std::getenv("STRATMIG_SOURCE_DIR");
    if (root && *root) return root;
    // This file lies in <root>/tests/base.
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

// The text with comments blanked out (line ends kept, so that line numbers stay right);
// string and character literals are left as they are.
std::string withoutComments(const std::string& text) {
    std::string out = text;
    enum { code, lineComment, blockComment, stringLiteral, charLiteral } state = code;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (state) {
            case code:
                if (c == '/' && next == '/') { state = lineComment; out[i] = ' '; }
                else if (c == '/' && next == '*') { state = blockComment; out[i] = ' '; }
                else if (c == '"') state = stringLiteral;
                else if (c == '\'') state = charLiteral;
                break;
            case lineComment:
                if (c == '\n') state = code; else out[i] = ' ';
                break;
            case blockComment:
                if (c == '*' && next == '/') { out[i] = out[i + 1] = ' '; ++i; state = code; }
                else if (c != '\n') out[i] = ' ';
                break;
            case stringLiteral:
            case charLiteral:
                if (c == '\\') ++i;
                else if (c == (state == stringLiteral ? '"' : '\'')) state = code;
                break;
        }
    }
    return out;
}

// The push forms of base/Message.h's convention.
const std::regex& pushForm() {
    static const std::regex form(
        R"(\b(?:MESSAGE|WARNING|ERROR|SYSERR|INTERNAL|FATAL|kFaultFatal|kFaultError)\s*,\s*([0-9]+)\b)"
        R"(|\b\w*Cleanup\s+\w+\s*[({]\s*([0-9]+)\b)"
        R"(|\b\w*Cleanup\s*[({]\s*([0-9]+)\b)"
        R"(|\bsetNumber\s*\(\s*([0-9]+)\b)"
        R"(|\bkMessage\w*\s*=\s*([0-9]+)\b)"
        R"(|\bMessage\s*::\s*(?:info|warning|error|fatal)\s*\(\s*([0-9]+)\b)");
    return form;
}

bool isWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether a push form can start with the identifier word: each form starts with a whole
// identifier, so a match can start only where one of these does.
bool beginsPushForm(const std::string& word) {
    static const std::set<std::string> leading = {"MESSAGE", "WARNING",     "ERROR",       "SYSERR",
                                                  "INTERNAL", "FATAL",      "kFaultFatal", "kFaultError",
                                                  "setNumber", "Message"};
    const std::string cleanup = "Cleanup";
    return leading.count(word) != 0 || word.rfind("kMessage", 0) == 0 ||
           (word.size() >= cleanup.size() &&
            word.compare(word.size() - cleanup.size(), cleanup.size(), cleanup) == 0);
}

// Whether a push form matches the code from at, where the identifier [at, wordEnd) begins.
bool pushFormAt(const std::string& code, std::size_t at, std::size_t wordEnd, std::smatch& match) {
    if (!beginsPushForm(code.substr(at, wordEnd - at))) return false;
    // The form's leading \b looks at the character before at.
    const auto flags = std::regex_constants::match_continuous |
                       (at > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default);
    return std::regex_search(code.begin() + static_cast<std::ptrdiff_t>(at), code.end(), match, pushForm(),
                             flags);
}

// The pushed message numbers of one source text, each with the line it is on. The expression
// is tried only where an identifier that can begin a form begins, in the text's order and each
// after the last match's end, which finds what searching the whole text finds: searching the
// whole program's sources with it took about a minute in the sanitizer build.
std::vector<std::pair<int, int>> pushedNumbers(const std::string& source) {
    const std::string code = withoutComments(source);
    std::vector<std::pair<int, int>> found;
    int line = 1;
    std::size_t counted = 0;
    for (std::size_t at = 0; at < code.size();) {
        if (!isWordCharacter(code[at])) { ++at; continue; }
        std::size_t wordEnd = at;
        while (wordEnd < code.size() && isWordCharacter(code[wordEnd])) ++wordEnd;
        std::smatch match;
        if (!pushFormAt(code, at, wordEnd, match)) { at = wordEnd; continue; }
        for (std::size_t group = 1; group < match.size(); ++group) {
            if (!match[group].matched) continue;
            const std::size_t position = at + static_cast<std::size_t>(match.position(group));
            for (; counted < position; ++counted) line += code[counted] == '\n';
            const int number = std::stoi(match[group].str());
            if (number != 0) found.emplace_back(number, line);
        }
        at += static_cast<std::size_t>(match.length(0));
    }
    return found;
}

bool isSourceFile(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h" || extension == ".cc" || extension == ".hpp" ||
           extension == ".in";
}

// Every pushed number of the program, with the first place it is pushed.
std::map<int, std::string> scanSources() {
    std::map<int, std::string> numbers;
    const fs::path root = sourceRoot();
    for (const fs::directory_entry& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name.empty() || name[0] == '.' || name.rfind("build", 0) == 0 ||
            skippedFolders.count(name)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
            if (!entry.is_regular_file() || !isSourceFile(entry.path())) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            for (const auto& [number, line] : pushedNumbers(text.str())) {
                const std::string site =
                    fs::relative(entry.path(), root).string() + ":" + std::to_string(line);
                numbers.emplace(number, site);
            }
        }
    }
    return numbers;
}

class CatalogueScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMessageCatalogueDirectory(String((sourceRoot() / "home/etc/message").string().c_str()));
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        ExceptionHandler::instance().clear();
        setMessageCatalogueDirectory(String());
    }
};

TEST_F(CatalogueScanTest, ScannerFindsEveryForm) {
    const std::string sample =
        "stack.add(ERROR, 11015) << path;\n"
        "Message w(WARNING,\n    1003);\n"
        "MethodCleanup guard(12034);\n"
        "guard.setNumber( 12035 );\n"
        "reportFault(kFaultFatal, 11002, {a});\n"
        "constexpr int kMessageOutOfMemory = 10000;\n"
        "// add(ERROR, 99999) in a comment\n"
        "/* add(ERROR, 88888) */ Message(SYSERR, code); add(ERROR, 0);\n"
        "const char* s = \"// not a comment\"; add(FATAL, 11004);\n"
        "Messenger::report(Message::info(120037) << name);\n"
        "report(Message :: warning( 120040 )); Message::error(195011); Message::fatal(11001);\n";
    const std::vector<std::pair<int, int>> expected = {
        {11015, 1}, {1003, 3},     {12034, 4},    {12035, 5},    {11002, 6},   {10000, 7},
        {11004, 10}, {120037, 11}, {120040, 12}, {195011, 12}, {11001, 12}};
    EXPECT_EQ(pushedNumbers(sample), expected);
}

TEST_F(CatalogueScanTest, EveryPushedNumberHasACatalogueText) {
    const std::map<int, std::string> numbers = scanSources();
    // The scan reaches the sources: the custom-file reader pushes 11006.
    ASSERT_TRUE(numbers.count(11006)) << "no sources scanned under " << sourceRoot();
    ExceptionHandler& stack = ExceptionHandler::instance();
    for (const auto& [number, site] : numbers) {
        const Message message(ERROR, number);
        const bool found = stack.count() == 0 &&
                           std::string(message.text().chars()) != "(Message not available)";
        std::ostringstream printed;
        stack.printTo(printed);
        EXPECT_TRUE(found) << "message " << number << " (pushed at " << site
                           << ") has no catalogue text:\n" << printed.str();
        stack.clear();
    }
}

// The named numbers the build generated from the catalogue's records
// (<build>/generated/messages/message/Messages<module>.h): each constant is the number of a
// record of its module whose text the catalogue gives, and that record carries its name.
TEST_F(CatalogueScanTest, EveryNamedNumberIsTheNumberOfTheRecordCarryingItsName) {
    const char* build = std::getenv("STRATMIG_BINARY_DIR");
    ASSERT_TRUE(build != nullptr && *build != '\0');
    const fs::path headers = fs::path(build) / "generated/messages/message";
    const std::regex constant(R"(^constexpr int (kMessage\w+) = ([0-9]+);$)");
    const std::regex headerName(R"(Messages([0-9]+)\.h)");
    const std::regex namedRecord(R"(^\s*([0-9]+)\s*[|!].*#\s*(kMessage\w+)\s*$)");
    int named = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(headers)) {
        std::smatch match;
        const std::string file = entry.path().filename().string();
        ASSERT_TRUE(std::regex_match(file, match, headerName)) << "stray file " << file;
        const int module = std::stoi(match[1].str());
        std::ifstream catalogue(sourceRoot() / "home/etc/message" / ("message." + std::to_string(module)));
        ASSERT_TRUE(catalogue.good()) << file << " has no catalogue file";
        std::map<int, std::string> recordName;
        for (std::string line; std::getline(catalogue, line);) {
            std::smatch record;
            if (std::regex_match(line, record, namedRecord)) {
                recordName[std::stoi(record[1].str())] = record[2].str();
            }
        }
        std::ifstream header(entry.path());
        for (std::string line; std::getline(header, line);) {
            std::smatch found;
            if (!std::regex_match(line, found, constant)) continue;
            const int number = std::stoi(found[2].str());
            EXPECT_EQ(number / 1000, module) << found[1] << " in " << file;
            EXPECT_EQ(recordName[number % 1000], found[1].str()) << number << " in " << file;
            const Message message(ERROR, number);
            EXPECT_NE(std::string(message.text().chars()), "(Message not available)") << found[1];
            ExceptionHandler::instance().clear();
            ++named;
        }
    }
    EXPECT_GT(named, 0);
}

TEST_F(CatalogueScanTest, EveryCatalogueFileLoadsCleanly) {
    const std::regex catalogueName(R"(message\.([0-9]+))");
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(sourceRoot() / "home/etc/message")) {
        std::smatch match;
        const std::string name = entry.path().filename().string();
        ASSERT_TRUE(std::regex_match(name, match, catalogueName)) << "stray file " << name;
        const int module = std::stoi(match[1].str());
        EXPECT_EQ(MessageModule::getModule(module)->status(), 0) << name;
        std::ostringstream printed;
        ExceptionHandler::instance().printTo(printed);
        EXPECT_EQ(printed.str(), "") << name;
        ExceptionHandler::instance().clear();
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace

}  // namespace catalogue_scan_test
