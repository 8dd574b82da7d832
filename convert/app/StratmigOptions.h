// StratmigOptions: the command line of stratmig, the database tools' options
// (database/DbToolOptions.h) and the second positional argument, the repository directory:
//     stratmig -d <directory> [options] databaseName repositoryDir
//
// Beyond the database tools' rules: the database is always made new, so a password asked for
// on the terminal is asked twice and must not be empty. parse never asks for it (mayPrompt
// answers false): the driver checks first what needs no password (convert/app/RunTargets.h)
// and then calls askPassword. A command line that does not parse ends its error stack with
// MESSAGE 195070, which names "-help", below ERROR 11042 (the stack prints newest first, so
// it is the last line); right under the count error (11039, 11040) a MESSAGE names the real
// mistake where one is plain: the one name given and the one missing (195125), an option
// after the names (195126), a word too many (195127), an option that took the next option as
// its value (195128, also under a failed check of the targets). One more note after the four
// of the database tools says what -s and -h do here.
//
// Two requests are answered before any of that (answerRequest): "--help" anywhere before
// "--" prints this platform's help text on standard output (the usage, the options, the
// settings, the exit statuses and an example), and "--version" the start banner's line
// alone; both end the run with status 0. "-help", "?" and "-exthelp" stay the tool family's
// own help request (status 1, the family's usage text on the stack).
//
// One per run, on the main thread.
#pragma once

#include "base/String.h"
#include "database/DbToolOptions.h"

class Database;

class StratmigOptions : public DbToolOptions {
public:
    StratmigOptions(Database& database, int& argc, char**& argv);

    // Answers "--help" or "--version" on standard output: true when one was there (the
    // caller then ends with 0), false otherwise.
    bool answerRequest() const;

    // DbToolOptions::parse, which asks for no password here; on a command-line error the
    // stack also carries the hints above.
    int parse() override;
    // False: parse leaves the password to askPassword.
    bool mayPrompt() override;

    // RunTargets::check of the parsed database and repository directory; under its
    // messages MESSAGE 195128 when an option took the next option as its value. 0 or -1.
    int checkTargets(const String& repositoryDir) const;
    // Asks for the new database's password on the terminal (twice) unless -P or -p gave it:
    // 0, or -1 with the reason on the error stack.
    int askPassword();

    // The repository directory, "." until parse stored it.
    const String& repositoryDir() const { return repositoryDir_; }

private:
    void addHints() const;
    void addHelpHint() const;
    // MESSAGE 195128 for the first option whose value is a declared option's word; false
    // when there is none.
    bool addValueHint(int index) const;
    bool isOptionWord(const String& word) const;

    int& argc_;
    char**& argv_;
    String repositoryDir_;
};
