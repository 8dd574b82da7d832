// EngineTools: running the engine's command-line tools, dbinit (makes a database file) and
// dberase (deletes one), for the connection handler (database/SSADbHandler.h).
//
// A tool runs as a child process started with an argument vector (posix_spawn), never
// through a shell: a file name with blanks, quotes or shell characters reaches the tool as
// one argument, exactly as written. Its standard input is /dev/null; its standard output and
// error are this process's. The caller waits for it to end.
//
// The tools are taken from the directory named by the setting ZQ_dbtooldir when it is set
// and not empty, else from the directory of the running executable (/proc/self/exe), so an
// installation keeps them beside the program.
//
// The initial DBA password of a new database (the setting ZQ_dbinitialpassword, "KVW" when
// unset) reaches dbinit through its environment, never its command line, so it does not show
// in process listings or in the command line that messages quote.
//
// One thread; the caller's process must not reap children behind its back.
#pragma once

#include "base/String.h"

#include <string>
#include <vector>

class EngineTools {
public:
    // The setting naming the directory of the tools.
    static constexpr const char* kToolDirectoryVariable = "ZQ_dbtooldir";
    // The setting holding the initial DBA password of a new database, and its default.
    static constexpr const char* kInitialPasswordVariable = "ZQ_dbinitialpassword";
    static constexpr const char* kDefaultInitialPassword = "KVW";
    // The program names of the tools.
    static constexpr const char* kInitTool = "dbinit";
    static constexpr const char* kEraseTool = "dberase";
    // The page size of a new database file.
    static constexpr int kPageSize = 4096;

    // The directory the tools are taken from: ZQ_dbtooldir, else the executable's directory,
    // else "." when neither is known.
    static String directory();
    // The initial DBA password of a new database (plain text).
    static String initialPassword();

    // The argument vector of "dbinit -c -p 4096 -t <logFile> <databaseFile>".
    static std::vector<std::string> initCommand(const String& databaseFile, const String& logFile);
    // The argument vector of "dberase -y -q <databaseFile>".
    static std::vector<std::string> eraseCommand(const String& databaseFile);

    // The words of arguments joined by single blanks: how messages show a command.
    static String commandLine(const std::vector<std::string>& arguments);

    // Starts arguments[0] (a path) with the argument vector and this process's environment,
    // in which every name = value of extraEnvironment ("NAME=value") replaces the variable of
    // that name (compared with its upper-case form too), and waits for it. Answers the exit
    // status (0 to 255), or -1 when it could not be started or waited for (the system error
    // is pushed as SYSERR) or ended by a signal (nothing pushed).
    static int run(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment);

    // run of a dbinit argument vector (initCommand) with the initial password in the tool's
    // environment.
    static int runInit(const std::vector<std::string>& arguments);
};
