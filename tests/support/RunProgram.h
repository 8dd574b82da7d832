// Runs a program of the build or of the system for a test, with an argument vector (never
// through a shell), and answers its exit status and what it wrote. The program's standard
// input is empty; its output goes through files in a temporary directory.
#pragma once

#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

struct ProgramResult {
    int status = -1;  // the exit status; -1 when the program could not run or did not exit
    std::string output;
    std::string errors;
};

// Runs `arguments` (the first is the program, looked up in PATH when it has no '/'), with the
// process environment less every variable whose name is in `unset`, plus `extra` (NAME=value).
inline ProgramResult runProgram(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& extra = {},
                                const std::vector<std::string>& unset = {}) {
    testsupport::TempDir capture;
    std::string outPath = capture.file("out"), errPath = capture.file("err");
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        bool drop = false;
        for (const std::string& name : unset) drop = drop || text.compare(0, name.size() + 1, name + "=") == 0;
        if (!drop) environment.push_back(text);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ProgramResult result;
    int rc = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.errors = std::strerror(rc);
        return result;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.output = testsupport::TempDir::read(outPath);
    result.errors = testsupport::TempDir::read(errPath);
    return result;
}

// Runs the stock sqlite3 client on `database` with one statement; answers its standard output.
inline std::string sqlite3Output(const std::string& database, const std::string& statement) {
    return runProgram({"sqlite3", database, statement}).output;
}

}  // namespace testsupport
