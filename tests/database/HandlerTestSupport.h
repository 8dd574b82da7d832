// Helpers for the tests of the engine binding's connection handler and the database tools:
// the error stack as numbers and texts, the stock sqlite3 client as a second look at a
// database file, a home root with the test's own hook templates, and configuration settings
// that are put back when the test ends.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/Location.h"
#include "base/Message.h"
#include "base/QZList.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "base/ZQ_PathName.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>


namespace handlertest {

inline std::vector<int> stackNumbers() {
    std::vector<int> numbers;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) numbers.push_back(errors.at(i).number());
    return numbers;
}

// The texts of the error stack, oldest first.
inline std::vector<std::string> stackTexts() {
    std::vector<std::string> texts;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) texts.push_back(errors.at(i).text().chars());
    return texts;
}

// Every text of the error stack in one, for failure output and "never shown" checks.
inline std::string stackDump() {
    std::string dump;
    for (const std::string& text : stackTexts()) dump += text + "\n";
    return dump;
}

inline bool fileExists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// Runs the stock sqlite3 client on file with one statement (an argument vector, no shell);
// answers what it printed on standard output.
inline std::string sqlite3Output(const std::string& file, const std::string& statement) {
    return testsupport::sqlite3Output(file, statement);
}

inline std::string installationHome() {
    const char* home = std::getenv("ZQ_HOME");
    if (home != nullptr && *home != '\0') return home;
    return std::string(std::getenv("STRATMIG_SOURCE_DIR")) + "/home";
}

inline void useHomeRoots(const std::vector<std::string>& roots) {
    QZList<Location> list;
    for (const std::string& root : roots) list.append(new Location(String(root.c_str())));
    ZQ_PathName::setSearchList(list);
}

// A home root of the test's own, searched before the installation's (or alone), holding
// templates/<name>.dbt for each given text. The installation's root alone is searched again
// when it goes away.
class HookRoot {
public:
    explicit HookRoot(const std::map<std::string, std::string>& templates, bool withInstallation = true) {
        mkdir(dir_.file("templates").c_str(), 0755);
        for (const auto& [name, text] : templates) dir_.write("templates/" + name + ".dbt", text);
        std::vector<std::string> roots = {dir_.path()};
        if (withInstallation) roots.push_back(installationHome());
        useHomeRoots(roots);
    }
    ~HookRoot() { useHomeRoots({installationHome()}); }
    HookRoot(const HookRoot&) = delete;
    HookRoot& operator=(const HookRoot&) = delete;

private:
    testsupport::TempDir dir_;
};

// Sets a configuration variable (mode PW) for the test; puts back its earlier value, or
// whenAbsent when it had none, at the end.
class Setting {
public:
    Setting(const char* name, const std::string& value, const std::string& whenAbsent = std::string())
        : name_(name) {
        ZQVar* variable = ZQUBEnvironment::instance()->getVar(name);
        previous_ = variable != nullptr ? variable->value().chars() : whenAbsent;
        ZQUBEnvironment::instance()->set(name, value.c_str(), ZQVar::PW);
    }
    ~Setting() { ZQUBEnvironment::instance()->set(name_.c_str(), previous_.c_str(), ZQVar::PW); }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    std::string name_;
    std::string previous_;
};

// Runs the test's steps in dir as the current directory, and goes back afterwards.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& dir) {
        char previous[4096];
        previous_ = getcwd(previous, sizeof previous) != nullptr ? previous : "/";
        entered_ = chdir(dir.c_str()) == 0;
    }
    ~CurrentDirectory() {
        if (entered_ && chdir(previous_.c_str()) != 0) std::abort();
    }
    bool entered() const { return entered_; }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::string previous_;
    bool entered_ = false;
};

}  // namespace handlertest
