// StratmigOptions: the driver's requests, the new database's password rules and the help hint.
#include "convert/app/StratmigOptions.h"

#include "base/Banner.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"

#include <cstring>
#include <iostream>

namespace {

constexpr char kProgramName[] = "stratmig";
constexpr char kEndOfOptions[] = "--";
constexpr char kHelpRequest[] = "--help";
constexpr char kVersionRequest[] = "--version";
// Pushed first with every command-line error of the option parser.
constexpr int kMessageCommandLine = 11042;
// "try 'stratmig -help'".
constexpr int kMessageHelpHint = 195070;

constexpr char kLocalNote[] =
    "Here -s and -h are only kept in the server definition; the database is the local file "
    "<directory>/<databaseName>.db.\n";

}  // namespace

StratmigOptions::StratmigOptions(Database& database, int& argc, char**& argv)
    : DbToolOptions(database, argc, argv), argc_(argc), argv_(argv), repositoryDir_(".") {
    addArg("repositoryDir", ToolDirectory(&repositoryDir_));
    setNewDatabase(true);
    addNote(kLocalNote);
}

bool StratmigOptions::answerRequest() const {
    for (int i = 1; i < argc_ && std::strcmp(argv_[i], kEndOfOptions) != 0; ++i) {
        if (std::strcmp(argv_[i], kHelpRequest) == 0) {
            std::cout << usage(false) << std::endl;
            return true;
        }
    }
    for (int i = 1; i < argc_ && std::strcmp(argv_[i], kEndOfOptions) != 0; ++i) {
        if (std::strcmp(argv_[i], kVersionRequest) == 0) {
            std::cout << startBanner(kProgramName) << std::endl;
            return true;
        }
    }
    return false;
}

int StratmigOptions::parse() {
    if (DbToolOptions::parse() == 0) return 0;
    addHelpHint();
    return -1;
}

// Puts the hint right below the first ERROR 11042, keeping every message's place otherwise.
void StratmigOptions::addHelpHint() {
    ExceptionHandler& stack = ExceptionHandler::instance();
    int at = 0;
    while (at < stack.count() && stack.at(at).number() != kMessageCommandLine) ++at;
    if (at == stack.count()) return;
    ExceptionHandler above;
    above = stack;
    for (int i = 0; i < at; ++i) above.removeAt(0);
    stack.removeFrom(at);
    stack.add(MESSAGE, kMessageHelpHint) << kProgramName;
    stack.append(above);
}
