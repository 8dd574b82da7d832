// StratmigOptions: the driver's requests, the new database's password rules and channels,
// and the hints.
#include "convert/app/StratmigOptions.h"

#include "base/Banner.h"
#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "convert/app/PasswordFile.h"
#include "convert/app/RunTargets.h"
#include "database/SecretWipe.h"
#include "message/Messages11.h"
#include "message/Messages110.h"
#include "message/Messages195.h"
#include "orb/ORB_open.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr char kProgramName[] = "stratmig";
constexpr char kRepositoryArgument[] = "repositoryDir";
// The number of names the command takes: databaseName and repositoryDir.
constexpr int kNames = 2;
constexpr char kEndOfOptions[] = "--";
constexpr char kHelpRequest[] = "--help";
constexpr char kVersionRequest[] = "--version";
constexpr char kPasswordFileOption[] = "--password-file";
// The options whose values are passwords (-P plain, -p scrambled), and what overwrites them.
constexpr const char* kPasswordOptions[] = {"P", "p"};
constexpr char kHiddenCharacter = '*';
// The option that names the database server's host, typed alone for help at times.
constexpr char kHostOption[] = "-h";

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
    "options before the two names. Without --password-file, -P or -p the password of the new\n"
    "database's user DBA is asked for on the terminal, twice.\n"
    "\n"
    "Options:\n"
    "  -d <directory>      the directory of the new database file (required; not \".\")\n"
    "  --password-file <file>\n"
    "                      the password: the first line of <file>, which no other user may\n"
    "                      read or write (chmod 600); - reads it from standard input\n"
    "  -P <password>       the password, plain (others can read it with ps until it is parsed)\n"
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
    int parsed = takePasswordFileOption();
    // Before the passwords are hidden: the value of -P may be the option it took by mistake.
    findValueHint();
    if (parsed == 0) parsed = DbToolOptions::parse();
    hidePasswords();
    if (parsed == 0) parsed = readPasswordFile();
    if (parsed == 0) return 0;
    addHints();
    addHelpHint();
    return -1;
}

// Takes "--password-file FILE" out of the vector, which closes up behind it: 0, or -1 after
// ERROR 11042 and 195134 (no value) or 195133 (given twice).
int StratmigOptions::takePasswordFileOption() {
    int refusal = 0;
    int kept = 1;
    int i = 1;
    for (; i < argc_ && !given(argv_[i], kEndOfOptions); ++i) {
        if (!given(argv_[i], kPasswordFileOption)) {
            argv_[kept++] = argv_[i];
            continue;
        }
        if (refusal == 0 && i + 1 >= argc_) refusal = kMessagePasswordFileUnnamed;
        if (refusal == 0 && passwordFileGiven_) refusal = kMessagePasswordGivenTwice;
        passwordFileGiven_ = true;
        if (i + 1 < argc_) passwordFile_ = argv_[++i];
    }
    for (; i < argc_; ++i) argv_[kept++] = argv_[i];
    argv_[kept] = nullptr;
    argc_ = kept;
    if (refusal == 0) return 0;
    errors().add(ERROR, kMessageCommandLine) << programName();
    Message& refused = errors().add(ERROR, refusal);
    if (refusal == kMessagePasswordGivenTwice) refused << kPasswordFileOption;
    return -1;
}

// The password file's first line as the password, unless -P or -p gave one too: 0, or -1
// with the reason on the stack.
int StratmigOptions::readPasswordFile() {
    if (!passwordFileGiven_) return 0;
    for (const char* name : kPasswordOptions) {
        const ToolOption* option = findOption(name);
        if (option == nullptr || option->given() == 0) continue;
        errors().add(ERROR, kMessageCommandLine) << programName();
        errors().add(ERROR, kMessagePasswordGivenTwice) << String("-") + name;
        return -1;
    }
    std::string password;
    if (PasswordFile::read(passwordFile_, password) != 0) return -1;
    const int taken = takePlainPassword(String(password.c_str()));
    wipeSecret(password);
    return taken;
}

// Overwrites the values of -P and -p in the vector and in the ORB's saved copy of it: those the
// parser read, and those given after the names, where the parser reads no option and refuses the
// command line, but where the password would show all the same.
void StratmigOptions::hidePasswords() const {
    const int names = walkOptionValues([this](const ToolOption& option, int value) {
        if (isPasswordOption(option)) hideValue(value);
    });
    for (int i = names; i + 1 < argc_ && !given(argv_[i], kEndOfOptions); ++i) {
        const ToolOption* option = argv_[i][0] == '-' ? findOption(argv_[i] + 1) : nullptr;
        if (option != nullptr && isPasswordOption(*option)) hideValue(++i);
    }
}

bool StratmigOptions::isPasswordOption(const ToolOption& option) {
    for (const char* name : kPasswordOptions) {
        if (option.name() == name) return true;
    }
    return false;
}

void StratmigOptions::hideValue(int index) const {
    ORB_hideArgument(argv_[index], kHiddenCharacter);
    volatile char* c = argv_[index];
    for (; *c != '\0'; ++c) *c = kHiddenCharacter;
}

int StratmigOptions::walkOptionValues(const std::function<void(const ToolOption&, int)>& visit) const {
    int i = 1;
    for (; i + 1 < argc_ && !given(argv_[i], kEndOfOptions) && argv_[i][0] == '-'; ++i) {
        const ToolOption* option = findOption(argv_[i] + 1);
        if (option == nullptr || option->isSwitch()) continue;
        visit(*option, ++i);
    }
    return i;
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
    if (promptUnlessGiven() == 0) return 0;
    const int at = newest(kMessageNeedsPassword);
    if (at >= 0) errors().insertAt(at, Message(MESSAGE, kMessagePasswordFileHint));
    return -1;
}

// Under the count error, what went wrong: an option that took the next option as its value;
// with one name, the missing one; with too many words, an option among the names, else the
// first word too many.
void StratmigOptions::addHints() const {
    addHostHint();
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

// The first option whose value is itself a declared option's word, kept as its hint.
void StratmigOptions::findValueHint() {
    hasValueHint_ = false;
    walkOptionValues([this](const ToolOption& option, int value) {
        if (hasValueHint_ || !isOptionWord(argv_[value])) return;
        valueHint_ = Message(MESSAGE, kMessageOptionAsValue) << option.name() << argv_[value] << option.description();
        hasValueHint_ = true;
    });
}

bool StratmigOptions::addValueHint(int index) const {
    if (hasValueHint_) errors().insertAt(index, valueHint_);
    return hasValueHint_;
}

// "-h" as the last word, which the parser found without its value: what -h is, under 11037.
void StratmigOptions::addHostHint() const {
    const int at = newest(kMessageNeedsValue);
    if (at < 0 || argc_ < 2 || !given(argv_[argc_ - 1], kHostOption)) return;
    errors().insertAt(at, Message(MESSAGE, kMessageHostNeedsValue));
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
