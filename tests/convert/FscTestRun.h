// Test support for the edit-history program: the program's streams captured in temporary
// files, the error stack's texts, command lines run through fscMain, and code run as one
// module of a storage directory, each test bounded in time.
#pragma once

#include "base/ExceptionHandler.h"
#include "convert/FscActions.h"
#include "convert/FscMain.h"
#include "convert/FscRun.h"
#include "tests/orb/Watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fsctest {

// Reads everything written to file so far.
inline std::string contentsOf(FILE* file) {
    std::fflush(file);
    long end = std::ftell(file);
    std::string text(static_cast<std::size_t>(end > 0 ? end : 0), '\0');
    std::rewind(file);
    std::size_t got = text.empty() ? 0 : std::fread(&text[0], 1, text.size(), file);
    text.resize(got);
    std::fseek(file, 0, SEEK_END);
    return text;
}

// The texts on the error stack, oldest first.
inline std::vector<std::string> errorTexts() {
    std::vector<std::string> texts;
    ExceptionHandler& stack = ExceptionHandler::instance();
    for (int i = 0; i < stack.count(); ++i) texts.emplace_back(stack.at(i).text().chars());
    return texts;
}

// The texts of the ERROR messages on the stack, oldest first.
inline std::vector<std::string> errorMessages() {
    std::vector<std::string> texts;
    ExceptionHandler& stack = ExceptionHandler::instance();
    for (int i = 0; i < stack.count(); ++i) {
        if (stack.at(i).severity() == ERROR) texts.emplace_back(stack.at(i).text().chars());
    }
    return texts;
}

// Runs fscMain with "fsc" and arguments.
inline int runArguments(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "fsc");
    std::vector<char*> vector;
    for (std::string& argument : arguments) vector.push_back(&argument[0]);
    vector.push_back(nullptr);
    return fscMain(static_cast<int>(arguments.size()), vector.data());
}

// The longest a test of the program may take, far beyond what any takes on a loaded machine.
constexpr int kTestBoundMs = 120 * 1000;

// Ends the process with a failure naming the test when it is still running after
// kTestBoundMs: a loop of the program that never ends (a hash walk gone astray, a read that
// never reaches its end) then fails at once by its name, not by the suite's time-out.
inline std::unique_ptr<orbtest::Watchdog> boundTheTest() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    return std::make_unique<orbtest::Watchdog>(kTestBoundMs, [name] {
        ADD_FAILURE() << name << " did not end within " << kTestBoundMs / 1000 << " s";
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    });
}

// Base of the program's tests: an empty error stack, the program's streams in temporary
// files, the standard action table, a bound on the test's time.
class FscTest : public ::testing::Test {
protected:
    void SetUp() override {
        bound_ = boundTheTest();
        ExceptionHandler::instance().clear();
        in_ = std::tmpfile();
        out_ = std::tmpfile();
        err_ = std::tmpfile();
        setFscStreams(in_, out_, err_);
        resetFscActions();
    }

    void TearDown() override {
        resetFscActions();
        fscCleanup();
        setFscStreams(nullptr, nullptr, nullptr);
        std::fclose(in_);
        std::fclose(out_);
        std::fclose(err_);
        ExceptionHandler::instance().clear();
        bound_.reset();
    }

    std::string output() const { return contentsOf(out_); }
    std::string errorOutput() const { return contentsOf(err_); }
    // Replaces what the program reads from its input stream.
    void setInput(const std::string& text) {
        std::rewind(in_);
        std::fwrite(text.data(), 1, text.size(), in_);
        std::fflush(in_);
        std::rewind(in_);
    }

    // Runs body as a module of the storage directory: the run state at its defaults, then the
    // directory and the module set. Answers fscModuleScope's result.
    template <class Body>
    int inModule(const std::string& directory, const std::string& module, Body&& body) {
        FscRun& run = fsc();
        run.resetRun();
        run.storageDirectory = directory.c_str();
        run.setModule(module.c_str());
        return fscModuleScope(body);
    }

    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    FILE* err_ = nullptr;
    std::unique_ptr<orbtest::Watchdog> bound_;
};

}  // namespace fsctest
