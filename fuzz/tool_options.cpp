// Fuzz target: the command lines of the console tools (base/ToolOptions.h), with the options
// every database tool declares (database/DbToolOptions.h) and an option and an argument of
// every other value kind, as a tool's own declarations add them.
//
// Input: a byte whose low bit chooses the form (0 an argument vector, the words separated by
// zero bytes; 1 one command-line text, which the option set splits into words), then the
// words or the text.
//
// Checks: a parse that fails or answers a help request leaves its messages on the stack; one
// that succeeds has the database name and the positional values, and its vector without the
// options holds the program name and exactly those values.
#include "fuzz/support/FuzzSupport.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/QZList.h"
#include "base/String.h"
#include "database/Database.h"
#include "database/DbToolOptions.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The option set keeps each word and the values it stores.
constexpr std::size_t kLengthFactor = 8;

// A database tool that never asks for the password on the terminal.
class QuietToolOptions : public DbToolOptions {
public:
    using DbToolOptions::DbToolOptions;
    bool mayPrompt() override { return false; }
};

// The values a tool's own declarations receive.
struct ToolValues {
    int verbose = 0;
    int count = 0;
    short level = 0;
    long limit = 0;
    String name;
    QZList<String> names;
    String directory;
    PathName path;
    String target;
    long amount = 0;
    QZList<String> rest;

    ~ToolValues() {
        names.clearAndDestroy();
        rest.clearAndDestroy();
    }

    void declare(ToolOptions& options) {
        options.addOption("v", &verbose, switchOption, "print every step");
        options.addOption("n", &count, 0, "a count");
        options.addOption("l", &level, extendedHelp, "a level");
        options.addOption("limit", &limit, 0, "a limit");
        options.addOption("name", &name, 0, "a name");
        options.addOption("names", &names, 0, "names");
        options.addOption("dir", ToolDirectory(&directory), 0, "a directory");
        options.addOption("file", &path, 0, "a file");
        options.addArg("target", &target);
        options.addOptionalArg("amount", &amount);
        options.addOptionalArg("rest", &rest);
    }
};

// The words of a vector, each ended by a zero byte (the last one may lack it).
std::vector<std::string> wordsOf(const std::string& bytes) {
    std::vector<std::string> words = {"dbtool"};
    std::string::size_type start = 0;
    while (start < bytes.size()) {
        std::string::size_type end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        words.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Parses: true when the command line was taken.
bool parsed(ToolOptions& options, const fuzzsupport::Run& run) {
    if (options.parse() == 0) return true;
    fuzzsupport::check(ExceptionHandler::instance().count() > run.start(), "a command line refused without a message");
    return false;
}

void checkParse(ToolOptions& options, int& argc, char**& argv, const fuzzsupport::Run& run) {
    if (!parsed(options, run)) return;
    fuzzsupport::check(options.argCount() >= 1, "a command line taken without its database name");
    options.removeOptions();
    fuzzsupport::check(argc == options.argCount() + 1, "the vector without options has another number of values");
    for (int i = 0; i < options.argCount(); ++i) {
        fuzzsupport::check(options.arg(i) == String(argv[i + 1]), "the vector without options holds another value");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    fuzzsupport::Input input(data, size);
    const bool text = (input.byte() & 1) != 0;
    const std::string bytes = input.rest();
    Database database;
    ToolValues values;
    if (text) {
        QuietToolOptions options(database, String(bytes.c_str()));
        values.declare(options);
        if (parsed(options, run)) {
            fuzzsupport::check(options.argCount() >= 1, "a command line taken without its database name");
        }
        return 0;
    }
    std::vector<std::string> words = wordsOf(bytes);
    std::vector<char*> vector;
    for (std::string& word : words) vector.push_back(&word[0]);
    vector.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    char** argv = vector.data();
    QuietToolOptions options(database, argc, argv);
    values.declare(options);
    checkParse(options, argc, argv, run);
    return 0;
}
