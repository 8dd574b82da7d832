// Test support for the storing actions of the edit-history program: a storage directory of
// real files, command lines run with "-p" and that directory, and the pieces of the files the
// actions write (identification lines carry the current time, so tests take them from the
// file and check their form).
#pragma once

#include "base/ZQHost.h"
#include "convert/RecordFile.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fsctest {

class ModuleStoreTest : public FscTest {
protected:
    void TearDown() override {
        RecordFile::failWritesAfter(-1);
        FscTest::TearDown();
    }

    // Runs the module's command line: module, the arguments, "-p" and the storage directory.
    int run(const std::string& module, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), module);
        arguments.push_back("-p");
        arguments.push_back(store_.path());
        return runArguments(arguments);
    }
    // The same at verbosity 0, as the conversion runs the program.
    int runQuiet(const std::string& module, std::vector<std::string> arguments) {
        arguments.push_back("-v");
        arguments.push_back("0");
        return run(module, arguments);
    }

    // Writes a working file outside the storage directory; answers its path.
    std::string working(const std::string& name, const std::string& text) { return work_.write(name, text); }
    std::string workPath(const std::string& name) const { return work_.file(name); }

    int create(const std::string& module, const std::string& text, std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {"-create", "-i", working(module + ".initial", text)};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runQuiet(module, arguments);
    }
    int update(const std::string& module, const std::string& text, std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {"-u", "-i", working(module + ".work", text)};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runQuiet(module, arguments);
    }
    // The text of edit spec, extracted with -e ... -fw; "(failed)" when the run fails.
    std::string extract(const std::string& module, const std::string& spec) {
        std::string target = workPath(module + ".extracted");
        if (runQuiet(module, {"-e", spec, "-o", target, "-fw"}) != 0) return "(failed)";
        return testsupport::TempDir::read(target);
    }

    std::string history(const std::string& module) const { return testsupport::TempDir::read(store_.file(module + ".e")); }
    std::string source(const std::string& module) const { return testsupport::TempDir::read(store_.file(module + ".s")); }
    bool exists(const std::string& name) const {
        struct stat status;
        return ::stat(store_.file(name).c_str(), &status) == 0;
    }

    // The lines of text without their newlines.
    static std::vector<std::string> linesOf(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // Whether line is an identification line of this user: "R", the user, three blanks and
    // a ctime text.
    static bool isIdentification(const std::string& line) {
        static const std::regex form("R " + std::string(ZQ_Host::userName()) +
                                     "   (Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                     "[ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}");
        return std::regex_match(line, form);
    }

    // The identification line of this user with the fixture's date.
    static std::string idLine() { return HistoryFixture::id(ZQ_Host::userName()); }

    // The history with the date of every identification line (checked for its form) set to
    // the fixture's date. The ctime text has a fixed width, so every offset stays right and
    // the result can be compared with a history laid out by HistoryFixture.
    static std::string withFixedDates(const std::string& history) {
        std::string text;
        for (const std::string& line : linesOf(history)) text += (isIdentification(line) ? idLine() : line) + "\n";
        return text;
    }

    testsupport::TempDir store_;
    testsupport::TempDir work_;
};

}  // namespace fsctest
