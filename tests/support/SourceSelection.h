// One test program per test folder, one CTest entry per test file: the program's main runs
// the tests of the one source file its option "--source=<file>" names (the basename, as in
// "string_test.cpp"), so that each file's tests still run in a process of their own, in their
// own order, with a fresh set of process-wide singletons, as when each file was a program.
//
// A test file that needs a global environment registers it with addFileEnvironment instead of
// ::testing::AddGlobalTestEnvironment: the program sets it up only when it runs that file's
// tests (and once per environment class when it runs every test of the folder).
#pragma once

#include <gtest/gtest.h>

namespace testsupport {

// Registers environment (taken over) for the tests of file (__FILE__, or __BASE_FILE__ in a
// header); answers true, for a namespace-scope constant.
bool addFileEnvironment(const char* file, ::testing::Environment* environment);

// Called by main after ::testing::InitGoogleTest: narrows the filter to the tests of the file
// named by "--source=" among the arguments (within any filter given) and adds that file's
// environments. Without the option every test may run. Answers false, with a message on
// standard error, when the program holds no test of the named file.
bool selectSource(int argc, char** argv);

}  // namespace testsupport
