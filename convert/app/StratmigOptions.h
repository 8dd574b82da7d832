// StratmigOptions: the command line of stratmig, the database tools' options
// (database/DbToolOptions.h) and the second positional argument, the repository directory:
//     stratmig -d <directory> [options] databaseName repositoryDir
//
// Beyond the database tools' rules: the database is always made new, so a password asked for
// on the terminal is asked twice and must not be empty. parse never asks for it (mayPrompt
// answers false): the driver checks first what needs no password (convert/app/RunTargets.h)
// and then calls askPassword. A command line that does not parse ends its error stack with
// MESSAGE 195070, which names "--help", below ERROR 11042 (the stack prints newest first, so
// it is the last line); right under the count error (11039, 11040) a MESSAGE names the real
// mistake where one is plain: the one name given and the one missing (195125), an option
// after the names (195126), a word too many (195127), an option that took the next option as
// its value (195128, also under a failed check of the targets); under "Option -h needs a
// value" (11037) MESSAGE 195135 says what -h is and that --help shows the usage. One more note
// after the four of the database tools says what -s and -h do here.
//
// The password may also come from a file that other users cannot read: "--password-file FILE"
// anywhere before "--" (found as "--help" is, and taken out of the vector before the options
// are parsed) gives the first line of FILE, "-" that of standard input
// (convert/app/PasswordFile.h); given twice, or with -P or -p, it is an error. Once the
// options are parsed, the values of -P and -p are overwritten ('*' for each character) in the
// process's argument vector, where other users read a process's command line
// (/proc/<pid>/cmdline, ps), and in the ORB's saved copy of the arguments, which the services
// are sent (orb/ORB_open.h): until then they are visible. The values of a -P or -p given after
// the names, which the parser refuses, are overwritten too.
//
// Two requests are answered before any of that (answerRequest): "--help" anywhere before
// "--" prints this platform's help text on standard output (the usage, the options, the
// settings, the exit statuses and an example), and "--version" the start banner's line
// alone; both end the run with status 0. "-help", "?" and "-exthelp" stay the tool family's
// own help request (status 1, the family's usage text on the stack).
//
// One per run, on the main thread.
#pragma once

#include "base/Message.h"
#include "base/String.h"
#include "database/DbToolOptions.h"

#include <functional>

class Database;

class StratmigOptions : public DbToolOptions {
public:
    StratmigOptions(Database& database, int& argc, char**& argv);

    // Answers "--help" or "--version" on standard output: true when one was there (the
    // caller then ends with 0), false otherwise.
    bool answerRequest() const;

    // Takes "--password-file FILE" out of the vector, then DbToolOptions::parse, which asks
    // for no password here, hides the values of -P and -p, and reads the password file when
    // one was given. On a command-line error the stack also carries the hints above.
    int parse() override;
    // False: parse leaves the password to askPassword.
    bool mayPrompt() override;

    // RunTargets::check of the parsed database and repository directory; under its
    // messages MESSAGE 195128 when an option took the next option as its value. 0 or -1.
    int checkTargets(const String& repositoryDir) const;
    // Asks for the new database's password on the terminal (twice) unless --password-file,
    // -P or -p gave it: 0, or -1 with the reason on the error stack (without a terminal,
    // under ERROR 110070 the MESSAGE 195136 that names --password-file).
    int askPassword();

    // The repository directory, "." until parse stored it.
    const String& repositoryDir() const { return repositoryDir_; }

private:
    int takePasswordFileOption();
    int readPasswordFile();
    void hidePasswords() const;
    static bool isPasswordOption(const ToolOption& option);
    // Overwrites the word at index, in the vector and in the ORB's saved copy.
    void hideValue(int index) const;
    // Calls visit with each option that takes a value and its value's index in the vector, as
    // the parser reads the options: from the first word to "--" or the first name. Answers the
    // index where it stopped.
    int walkOptionValues(const std::function<void(const ToolOption&, int)>& visit) const;
    void addHints() const;
    void addHelpHint() const;
    void addHostHint() const;
    void findValueHint();
    // Inserts at index MESSAGE 195128 for the first option whose value is a declared option's
    // word, found by parse before the passwords were hidden; false when there is none.
    bool addValueHint(int index) const;
    bool isOptionWord(const String& word) const;

    int& argc_;
    char**& argv_;
    String repositoryDir_;
    bool passwordFileGiven_ = false;
    String passwordFile_;
    bool hasValueHint_ = false;
    Message valueHint_;
};
