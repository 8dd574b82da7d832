// StratmigOptions: the command line of stratmig, the database tools' options
// (database/DbToolOptions.h) and the second positional argument, the repository directory:
//     stratmig [options] databaseName repositoryDir
//
// Beyond the database tools' rules: the database is always made new, so a password asked for
// on the terminal is asked twice and must not be empty; a command line that does not parse
// ends its error stack with MESSAGE 195070, which names "-help", below ERROR 11042 (the stack
// prints newest first, so it is the last line); and one more note after the four of the
// database tools says what -s and -h do here. Two requests are answered before any of that
// (answerRequest): "--help" anywhere before "--" prints the usage text on standard output, and
// "--version" the start banner's line alone; both end the run with status 0. "-help", "?" and
// "-exthelp" stay the tool family's own help request (status 1, the usage on the stack).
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

    // DbToolOptions::parse; on a command-line error the stack also carries MESSAGE 195070.
    int parse() override;

    // The repository directory, "." until parse stored it.
    const String& repositoryDir() const { return repositoryDir_; }

private:
    void addHelpHint();

    int& argc_;
    char**& argv_;
    String repositoryDir_;
};
