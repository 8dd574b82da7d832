// One test program per test folder, one CTest entry per test file: the program's main runs
// the tests of the one source file its option "--source=<file>" names (the basename, as in
// "string_test.cpp"), so that each file's tests still run in a process of their own, in their
// own order, with a fresh set of process-wide singletons, as when each file was a program.
//
// A test file that needs a global environment registers it with addFileEnvironment instead of
// ::testing::AddGlobalTestEnvironment: the program sets it up only when it runs that file's
// tests. Run for one file, the program sets the file's environments up once; run whole (or for
// several files' tests), it sets a file's environments up before each test of that file and
// tears them down after it, so that a file's environment never reaches another file's tests,
// in whatever order the tests run.
//
// Process state that a test may change and that later tests read (tables filled once,
// values read once from the configuration) is kept with keepAcrossTests: the program saves
// it before each test and puts it back after it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

// Saves some process state and answers what puts it back.
using StateSaver = std::function<std::function<void()>()>;

// Registers environment (taken over) for the tests of file (__FILE__, or __BASE_FILE__ in a
// header); answers true, for a namespace-scope constant.
bool addFileEnvironment(const char* file, ::testing::Environment* environment);

// The savers registered with keepAcrossTests. (Both are defined here, so that a program that
// shares a fixture header without the test main, such as a benchmark, links.)
inline std::vector<StateSaver>& stateSavers() {
    static std::vector<StateSaver> registered;
    return registered;
}
// Registers saver: before each test the program calls it, after the test (its fixture and the
// file's environments gone) it calls what the saver answered; the last registered is put back
// first. Answers true, for a namespace-scope constant (an inline one in a header registers
// once per program).
inline bool keepAcrossTests(StateSaver saver) {
    stateSavers().push_back(std::move(saver));
    return true;
}

// Called by main after ::testing::InitGoogleTest: narrows the filter to the tests of the file
// named by "--source=" among the arguments (within any filter given) and adds that file's
// environments; without the option every test may run, each with its own file's environments.
// It also installs the keeping of state across tests. Answers false, with a message on
// standard error, when the program holds no test of the named file.
bool selectSource(int argc, char** argv);

}  // namespace testsupport
