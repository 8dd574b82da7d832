// StratmigOptions: the driver's requests, the new database's password rules and the hints.
#include "convert/app/StratmigOptions.h"

#include "base/Banner.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "convert/app/RunTargets.h"

#include <cstring>
#include <iostream>

namespace {

constexpr char kProgramName[] = "stratmig";
constexpr char kRepositoryArgument[] = "repositoryDir";
// The number of names the command takes: databaseName and repositoryDir.
constexpr int kNames = 2;
constexpr char kEndOfOptions[] = "--";
constexpr char kHelpRequest[] = "--help";
constexpr char kVersionRequest[] = "--version";
// Pushed first with every command-line error of the option parser.
constexpr int kMessageCommandLine = 11042;
// Too few and too many positional arguments.
constexpr int kMessageTooFew = 11039;
constexpr int kMessageTooMany = 11040;
// "try 'stratmig -help'".
constexpr int kMessageHelpHint = 195070;
// The hints under the count errors.
constexpr int kMessageNameMissing = 195125;
constexpr int kMessageOptionAfterNames = 195126;
constexpr int kMessageWordTooMany = 195127;
constexpr int kMessageOptionAsValue = 195128;

constexpr char kLocalNote[] =
    "Here -s and -h are only kept in the server definition; the database is the local file "
    "<directory>/<databaseName>.db.\n";

ExceptionHandler& errors() { return ExceptionHandler::instance(); }

// The index of the newest message numbered number, or -1.
int newest(int number) {
    for (int at = errors().count() - 1; at >= 0; --at) {
        if (errors().at(at).number() == number) return at;
    }
    return -1;
}

bool given(const char* word, const char* request) {
    return std::strcmp(word, request) == 0;
}

}  // namespace

StratmigOptions::StratmigOptions(Database& database, int& argc, char**& argv)
    : DbToolOptions(database, argc, argv), argc_(argc), argv_(argv), repositoryDir_(".") {
    addArg(kRepositoryArgument, ToolDirectory(&repositoryDir_));
    setNewDatabase(true);
    addNote(kLocalNote);
}

bool StratmigOptions::answerRequest() const {
    for (int i = 1; i < argc_ && !given(argv_[i], kEndOfOptions); ++i) {
        if (given(argv_[i], kHelpRequest)) {
            std::cout << usage(false) << std::endl;
            return true;
        }
    }
    for (int i = 1; i < argc_ && !given(argv_[i], kEndOfOptions); ++i) {
        if (given(argv_[i], kVersionRequest)) {
            std::cout << startBanner(kProgramName) << std::endl;
            return true;
        }
    }
    return false;
}

int StratmigOptions::parse() {
    if (DbToolOptions::parse() == 0) return 0;
    addHints();
    addHelpHint();
    return -1;
}

bool StratmigOptions::mayPrompt() {
    return false;
}

int StratmigOptions::checkTargets(const String& repositoryDir) const {
    const int before = errors().count();
    if (RunTargets::check(database(), repositoryDir) == 0) return 0;
    addValueHint(before);
    return -1;
}

int StratmigOptions::askPassword() {
    return promptUnlessGiven();
}

// Under the count error, what went wrong: an option that took the next option as its value;
// with one name, the missing one; with too many words, an option among the names, else the
// first word too many.
void StratmigOptions::addHints() const {
    const int tooFew = newest(kMessageTooFew);
    const int at = tooFew >= 0 ? tooFew : newest(kMessageTooMany);
    if (at < 0 || addValueHint(at)) return;
    if (at == tooFew) {
        if (argCount() == 1) {
            errors().insertAt(at, Message(MESSAGE, kMessageNameMissing)
                                      << kRepositoryArgument << arg(0) << kDatabaseNameArgument);
        }
        return;
    }
    for (int i = 0; i < argCount(); ++i) {
        if (!isOptionWord(arg(i))) continue;
        errors().insertAt(at, Message(MESSAGE, kMessageOptionAfterNames)
                                  << arg(i) << kDatabaseNameArgument << kRepositoryArgument);
        return;
    }
    errors().insertAt(at, Message(MESSAGE, kMessageWordTooMany)
                              << arg(kNames) << kDatabaseNameArgument << kRepositoryArgument);
}

bool StratmigOptions::addValueHint(int index) const {
    const int end = firstArgIndex() >= 0 ? firstArgIndex() : argc_;
    for (int i = 1; i + 1 < end && !given(argv_[i], kEndOfOptions); ++i) {
        const ToolOption* option = isOptionWord(argv_[i]) ? findOption(argv_[i] + 1) : nullptr;
        if (option == nullptr || option->isSwitch()) continue;
        if (!isOptionWord(argv_[i + 1])) {
            ++i;  // the value
            continue;
        }
        errors().insertAt(index, Message(MESSAGE, kMessageOptionAsValue)
                                     << option->name() << argv_[i + 1] << option->description());
        return true;
    }
    return false;
}

bool StratmigOptions::isOptionWord(const String& word) const {
    return word.length() > 1 && word[0] == '-' && findOption(word.chars() + 1) != nullptr;
}

// Puts the hint right below the first ERROR 11042, keeping every message's place otherwise.
void StratmigOptions::addHelpHint() const {
    for (int at = 0; at < errors().count(); ++at) {
        if (errors().at(at).number() != kMessageCommandLine) continue;
        errors().insertAt(at, Message(MESSAGE, kMessageHelpHint) << kProgramName);
        return;
    }
}
