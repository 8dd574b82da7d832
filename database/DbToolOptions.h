// DbToolOptions: the command-line options of every tool that works on one repository
// database.
//
// It declares the database name as the first positional argument and the options
//     -s server    database server name          -h host      database server hostname
//     -d directory database directory            -p crypted   crypted password for DBA user
//     -P plain     plain password for DBA user
// whose values ToolOptions::parse stores into the connection parameters of a Database
// (database/Database.h); the user is always "DBA". The help text ends with four notes on the
// server configurations. Making an option set also sets ZQ_dbms to "sqlany" (mode PW).
//
//     DbToolOptions options(theDatabase(), argc, argv);
//     options.addArg("repositoryDir", &repositoryDir);
//     if (options.parse() < 0) { ... the error stack says why ... }
//
// After parse the database holds its password in scrambled form (crypted flag 1): -P (plain,
// scrambled here) wins over -p (already scrambled), and without either the password is asked
// for on the terminal (database/PasswordPrompt.h). Whenever this class itself changes a
// connection parameter of the database that holds the connection, it disconnects that
// database first, so that the next connect uses the new values.
//
// The database must outlive the option set. One thread.
#pragma once

#include "base/String.h"
#include "base/ToolOptions.h"

class Database;

class DbToolOptions : public ToolOptions {
public:
    // The user every tool connects as.
    static constexpr const char* kUser = "DBA";
    // The name of the first positional argument, the database's name.
    static constexpr const char* kDatabaseNameArgument = "databaseName";

    // Works on the caller's argument count and vector (ToolOptions(argc, argv)).
    DbToolOptions(Database& database, int& argc, char**& argv);
    // Splits commandLine into words (ToolOptions(commandLine)).
    DbToolOptions(Database& database, const String& commandLine);
    ~DbToolOptions() override;

    // ToolOptions::parse (its -1 answered as is), then: the server name and the host are
    // lower-cased; the password is taken from -P (scrambled), else -p (as written), else the
    // prompt when mayPrompt answers true (catalogue text 110036 without a user name, else
    // 110037 with it) and -1 when the error stack then holds any message; finally an empty
    // host and an empty server name each take the value of ZQ_masterserver when that is set
    // (as written). 0 or -1.
    int parse() override;

    // Whether parse may ask for the password on the terminal: true.
    virtual bool mayPrompt();
    // Says that the tool makes the database new: the prompt then refuses an empty password
    // (ERROR 110071) and asks a second time (text 110073), and two different answers fail
    // (ERROR 110072). Without a terminal the prompt's failure carries ERROR 110070, which
    // says that -P or -p gives the password.
    void setNewDatabase(bool newDatabase) { newDatabase_ = newDatabase; }

    // The password prompt of the terminal (PasswordPrompt::getPassword).
    static String getPassword(const String& prompt);

    // The command line of the database server process for database: prefix, then " -s "
    // and the server name (when not empty), " -h " and the host (when not empty), " -d "
    // and the directory (when not "."), " -p " and the password in scrambled form (when not
    // empty; scrambled here when held plain), and " " with the database name. Each value is
    // written with quoteArg (base/ArgVector.h), so that splitArgs, and so DbToolOptions on
    // the line, reads back exactly the values held. The result carries the scrambled
    // password for the server that receives it: never print or log it.
    static String serverCommandLine(const Database& database, const String& prefix);

    Database& database() const { return *database_; }

protected:
    // The prompt of parse, for an option set whose mayPrompt answered false during parse and
    // that asks once its own checks have passed: when neither -P nor -p was given, nor a
    // password taken with takePlainPassword, the password is asked for as parse asks for it
    // (with the refusals of setNewDatabase); otherwise nothing happens. 0, or -1 with the
    // reason on the error stack.
    int promptUnlessGiven();
    // Takes plain as the database's password as -P gives it (scrambled, crypted flag 1), for
    // a password that an option set of its own read elsewhere: 0, or -1 when it cannot be
    // scrambled.
    int takePlainPassword(const String& plain);

private:
    void declare();
    void addNotes();
    // Disconnects the database first when it is the connected one.
    void releaseConnection();
    int takePassword();
    int promptForPassword();
    int confirmNewPassword(const String& answer);
    void applyMasterServer();

    Database* database_;
    String plainPassword_;
    String cryptedPassword_;
    bool newDatabase_ = false;
    bool passwordTaken_ = false;
};
