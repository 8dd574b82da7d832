// StratmigOptions: the driver's requests, the new database's password rules and the hints.
#include "convert/app/StratmigOptions.h"

#include "base/Banner.h"
#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "convert/app/RunTargets.h"
#include "message/Messages11.h"
#include "message/Messages195.h"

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

constexpr char kLocalNote[] =
    "Here -s and -h are only kept in the server definition; the database is the local file "
    "<directory>/<databaseName>.db.\n";

// The answer to "--help": this platform's use of the command, at most 40 lines.
constexpr char kHelpText[] =
    "Usage: stratmig -d <directory> [options] databaseName repositoryDir\n"
    "\n"
    "Converts the 6.1 repository in repositoryDir (its tables dumped in repositoryDir/DBDUMP)\n"
    "into the new database file <directory>/<databaseName>.db, and the directory into the 7.1\n"
    "repository in place. Required: -d, databaseName (without \".db\") and repositoryDir, the\n"
    "options before the two names. Without -P or -p the password of the new database's user\n"
    "DBA is asked for on the terminal, twice.\n"
    "\n"
    "Options:\n"
    "  -d <directory>      the directory of the new database file (required; not \".\")\n"
    "  -P <password>       the password, plain (other local users can read it with ps)\n"
    "  -p <scrambled>      the password in the scrambled form the tools write (likewise)\n"
    "  -s <server>         the database server's name, kept only in the server definition\n"
    "  -h <host>           the database server's host, likewise\n"
    "  -ZQ_name=value      a setting for this run\n"
    "  --help, --version   this text, or the version line (status 0)\n"
    "  -help, ?, -exthelp  the tool family's usage text, on standard error (status 1)\n"
    "\n"
    "Settings (-ZQ_name=value, or ZQ_name='value;PW' in the environment, where a\n"
    "plain ZQ_name=value gives way to the installation's file, with a warning):\n"
    "  ZQ_HOME             the installation's home, with etc/ and templates/ (unset: the\n"
    "                      home/ beside bin/)\n"
    "  ZQ_brokerport       the port of the tool family's broker\n"
    "  ZQ_orb_timeout      how long a call to the family's servers may take, in milliseconds\n"
    "  ZQ_progress_delay   milliseconds before a long table shows its rows on a terminal\n"
    "\n"
    "Exit status: 0 after a complete conversion; 1 on any failure (the error stack on\n"
    "standard error says why); 128 + the signal's number when a signal ended the run:\n"
    "130 SIGINT (Ctrl-C), 143 SIGTERM, 129 SIGHUP.\n"
    "\n"
    "Example, beside the stand-in servers that scripts/with-services.sh starts and stops:\n"
    "  scripts/with-services.sh build/demo/bin/stratmig -d /srv/db acme /srv/repos/acme\n"
    "converts /srv/repos/acme into /srv/db/acme.db.";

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
            std::cout << kHelpText << std::endl;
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
