// DbToolOptions: the declarations of the database tools' options, the password rules of
// parse, and the database server's command line.
#include "database/DbToolOptions.h"

#include "base/ArgVector.h"
#include "base/ExceptionHandler.h"
#include "base/KeyNames.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "base/Scrambler.h"
#include "base/ZQEnvironment.h"
#include "base/ZQHost.h"
#include "base/ZQVar.h"
#include "database/Database.h"
#include "database/DatabaseHandler.h"
#include "database/PasswordPrompt.h"
#include "message/Messages110.h"

#include <unistd.h>

namespace {

// These names serve both the declarations and the later lookups of -p and -P, which differ only in
// case. The note texts spell -s, -h and -d out by hand, so a renamed option must be changed there
// too.
constexpr const char* kServerOption = "s";
constexpr const char* kHostOption = "h";
constexpr const char* kDirectoryOption = "d";
constexpr const char* kCryptedOption = "p";
constexpr const char* kPlainOption = "P";

// A null name falls back to the loopback name, so the help text has a host to show in either case.
String localHostName() {
    ZQ_Host local;
    return String(local.name() != nullptr ? local.name() : ZQ_Host::kLoopbackName);
}

// Built on each call because it contains the local host's name; the other notes are fixed texts.
String serverNote() {
    String note =
        "Note: the -s and -h options specify the name of the SSA-server\n"
        "      and the name of the host where the SSA-server is running;\n";
    note += "      the default for the -h option is the local host (" + localHostName() +
            "), the default for the -s\n";
    note +=
        "      option is the name of the database.\n"
        "      The -d option specifies the name of the directory where the\n"
        "      database files reside.\n"
        "      When no password is specified, the Orvane tools will prompt\n"
        "      for it.\n";
    return note;
}

const char* const kMasterSlaveNote =
    "Note for using the Orvane master/slave-server configuration:\n"
    "     The SSA-server (dbsrv50.exe) has to be started as an NT-service\n"
    "     on the master-server-host (Orvane option -h).\n"
    "     On slave-servers the dbclient.exe will be started automatically.\n"
    "     Note that when dbsrv50.exe is not started, the Orvane tools\n"
    "     will start dbeng50.exe instead, which prohibits several database servers.\n"
    "     Be sure to specify same server-name:\n"
    "          i.e. Orvane -s option == dbsrv50 -n option.\n";

const char* const kSingleServerNote =
    "Note for using the single server configuration:\n"
    "     Don't specify the -h option or be sure to specify your own\n"
    "     hostname after the Orvane -h option. The dbeng50.exe will\n"
    "     be started automatically.  When you specify the wrong value for\n"
    "     -h, dbclient.exe will be started which will be unable to find\n"
    "     a dbsrv50.exe.\n";

const char* const kEngineProgramsNote =
    "dbsrv50.exe, dbclient.exe and dbeng50.exe are programs of SQL Anywhere;\n"
    "see the SQL Anywhere documentation for details.\n";

// An undeclared option counts as not given. The test looks at given() and not at the option's
// value, so that takePassword can tell an empty password that was given from no password option.
bool optionGiven(const DbToolOptions& options, const char* name) {
    const ToolOption* option = options.findOption(name);
    return option != nullptr && option->given() != 0;
}

}  // namespace

DbToolOptions::DbToolOptions(Database& database, int& argc, char**& argv)
    : ToolOptions(argc, argv), database_(&database) {
    declare();
}

DbToolOptions::DbToolOptions(Database& database, const String& commandLine)
    : ToolOptions(commandLine), database_(&database) {
    declare();
}

DbToolOptions::~DbToolOptions() = default;

// Runs in the constructor, before a tool can add arguments of its own, which is what makes the
// database name the first positional one. The options hold addresses of the database's own fields,
// so the base parse writes there without passing through a setter.
void DbToolOptions::declare() {
    Database& db = *database_;
    addArg(kDatabaseNameArgument, &db.databaseNameField());
    releaseConnection();
    db.setUserName(kUser);
    addOption(kServerOption, &db.serverField(), 0, "database server name");
    addOption(kHostOption, &db.hostField(), 0, "database server hostname");
    addOption(kDirectoryOption, ToolDirectory(&db.directoryField()), 0, "database directory");
    // Both passwords go into members of this object first: takePassword still has to choose
    // between them, and the plain one must be scrambled before the database gets it.
    addOption(kCryptedOption, &cryptedPassword_, 0, "crypted password for DBA user");
    addOption(kPlainOption, &plainPassword_, 0, "plain password for DBA user");
    addNotes();
    // Takes effect on the shared environment as soon as an option set is constructed, even if
    // parse is never called.
    ZQUBEnvironment::instance()->set(ZQKey::dbms, ZQDbms::sqlany, ZQVar::PW);
}

void DbToolOptions::addNotes() {
    addNote(serverNote());
    addNote(kMasterSlaveNote);
    addNote(kSingleServerNote);
    addNote(kEngineProgramsNote);
}

// Does nothing for a database that is not the connected one or has no handler, so callers put it
// before a change without checking first.
void DbToolOptions::releaseConnection() {
    if (Database::connected() != database_ || database_->handler() == nullptr) return;
    database_->handler()->disconnect();
}

// An override that answers false lets parse succeed without setting a password; promptUnlessGiven
// can then ask later.
bool DbToolOptions::mayPrompt() {
    return true;
}

String DbToolOptions::getPassword(const String& prompt) {
    return PasswordPrompt::getPassword(prompt);
}

int DbToolOptions::parse() {
    // Must come first, since it fills the fields used below. The master server is applied last, so
    // its value is not lower-cased, and a failed password step returns before it is used.
    if (ToolOptions::parse() < 0) return -1;
    database_->serverField().toLower();
    database_->hostField().toLower();
    if (takePassword() != 0) return -1;
    applyMasterServer();
    return 0;
}

// With both options given, -P returns before -p is looked at. An empty -P is accepted as an empty
// password and brings up no prompt.
int DbToolOptions::takePassword() {
    if (optionGiven(*this, kPlainOption)) {
        String scrambled = scramble(plainPassword_);
        // Only a password too long for the scrambled form (or an unusable key) gives nothing.
        if (scrambled.isEmpty() && !plainPassword_.isEmpty()) return -1;
        releaseConnection();
        database_->setPassword(scrambled, 1);
        return 0;
    }
    if (optionGiven(*this, kCryptedOption)) {
        releaseConnection();
        database_->setPassword(cryptedPassword_, 1);
        return 0;
    }
    return mayPrompt() ? promptForPassword() : 0;
}

// passwordTaken_ is set only by takePlainPassword, not by a prompt, so calling this after parse
// has already prompted would ask a second time.
int DbToolOptions::promptUnlessGiven() {
    if (passwordTaken_ || optionGiven(*this, kPlainOption) || optionGiven(*this, kCryptedOption)) return 0;
    return promptForPassword();
}

int DbToolOptions::takePlainPassword(const String& plain) {
    const String scrambled = scramble(plain);
    if (scrambled.isEmpty() && !plain.isEmpty()) return -1;
    releaseConnection();
    database_->setPassword(scrambled, 1);
    // Set only after success: when scrambling fails, promptUnlessGiven still asks.
    passwordTaken_ = true;
    return 0;
}

int DbToolOptions::promptForPassword() {
    const String& user = database_->userName();
    String prompt = user.isEmpty() ? Message(MESSAGE, kMessagePromptPlain).text()
                                   : (Message(MESSAGE, kMessagePromptForUser) << user).text();
    // Only what the prompt itself pushes fails it: a message an earlier step left (a warning)
    // is no failed prompt.
    ExceptionHandler& stack = ExceptionHandler::instance();
    // With one warning already on the stack, before is 1: a count still at 1 after the prompt goes
    // on, a count of 2 fails.
    const int before = stack.count();
    String answer = getPassword(prompt);
    if (stack.count() > before) {
        // Without a terminal the system's error alone does not tell what to do.
        if (::isatty(STDIN_FILENO) == 0) stack.add(ERROR, kMessageNeedsPassword);
        return -1;
    }
    // Checked before the database is touched, so a refused answer leaves its connection and old
    // password as they were. Only a new database refuses an empty answer; otherwise it passes the
    // test below.
    if (newDatabase_ && confirmNewPassword(answer) != 0) return -1;
    String scrambled = scramble(answer);
    if (scrambled.isEmpty() && !answer.isEmpty()) return -1;
    releaseConnection();
    database_->setPassword(scrambled, 1);
    return 0;
}

// The password of a new database: not empty, and typed the same a second time. 0, or -1
// with the reason on the error stack.
int DbToolOptions::confirmNewPassword(const String& answer) {
    ExceptionHandler& stack = ExceptionHandler::instance();
    if (answer.isEmpty()) {
        stack.add(ERROR, kMessageEmptyPassword);
        return -1;
    }
    // As for the first prompt: only what this one pushes fails it.
    const int before = stack.count();
    const String again = getPassword((Message(MESSAGE, kMessagePromptAgain) << database_->userName()).text());
    if (stack.count() > before) return -1;
    // Compares the two answers as typed, before either is scrambled.
    if (again != answer) {
        stack.add(ERROR, kMessagePasswordsDiffer);
        return -1;
    }
    return 0;
}

void DbToolOptions::applyMasterServer() {
    ZQVar* master = ZQUBEnvironment::instance()->getVar(ZQKey::masterserver);
    if (master == nullptr) return;
    // Host and server are tested separately, each with its own disconnect, because either branch
    // may run alone: with -h given and no -s, only the server name takes the master's value.
    if (database_->host().isEmpty()) {
        releaseConnection();
        database_->setHost(master->value());
    }
    if (database_->server().isEmpty()) {
        releaseConnection();
        database_->setServer(master->value());
    }
}

// Leaving quoting aside, prefix "run", server "a", no host, directory ".", no password and name
// "db" give "run -s a db".
String DbToolOptions::serverCommandLine(const Database& database, const String& prefix) {
    String line = prefix;
    if (!database.server().isEmpty()) line += " -s " + quoteArg(database.server());
    if (!database.host().isEmpty()) line += " -h " + quoteArg(database.host());
    if (database.directory() != currentDirString()) line += " -d " + quoteArg(database.directory());
    if (!database.password().isEmpty()) {
        line += " -p ";
        // A password already flagged as crypted is written as held; scrambling it again would hand
        // the server a different one.
        line += quoteArg(database.crypted() ? database.password() : scramble(database.password()));
    }
    // Written even when empty, without an option letter, because declare reads the name as a
    // positional argument.
    line += " " + quoteArg(database.databaseName());
    return line;
}
