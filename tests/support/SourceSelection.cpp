// The selection of one test file's tests in a program that holds a whole test folder.
#include "tests/support/SourceSelection.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

namespace {

constexpr char kSourceOption[] = "--source=";

struct FileEnvironment {
    std::string file;
    std::unique_ptr<::testing::Environment> environment;
};

std::vector<FileEnvironment>& fileEnvironments() {
    static std::vector<FileEnvironment> registered;
    return registered;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool globMatches(const char* pattern, const char* end, const char* name) {
    if (pattern == end) return *name == '\0';
    if (*pattern == '*') return globMatches(pattern + 1, end, name) || (*name != '\0' && globMatches(pattern, end, name + 1));
    if (*name == '\0' || (*pattern != '?' && *pattern != *name)) return false;
    return globMatches(pattern + 1, end, name + 1);
}

// Whether name matches one of the ':'-separated patterns.
bool anyPatternMatches(const std::string& patterns, const std::string& name) {
    size_t start = 0;
    for (;;) {
        const size_t colon = patterns.find(':', start);
        const size_t stop = colon == std::string::npos ? patterns.size() : colon;
        if (globMatches(patterns.data() + start, patterns.data() + stop, name.c_str())) return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

// Whether name passes a GoogleTest filter ("positive:patterns[-negative:patterns]", with the
// wildcards '*' and '?'; an empty positive part passes every name).
bool passesFilter(const std::string& filter, const std::string& name) {
    const size_t dash = filter.find('-');
    const std::string positive = filter.substr(0, dash);
    const bool included = positive.empty() || anyPatternMatches(positive, name);
    return included && (dash == std::string::npos || !anyPatternMatches(filter.substr(dash + 1), name));
}

const char* sourceArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kSourceOption, sizeof kSourceOption - 1) == 0) return argv[i] + sizeof kSourceOption - 1;
    }
    return nullptr;
}

// Adds the environments of source to the program's global ones.
void addEnvironments(const char* source) {
    for (FileEnvironment& entry : fileEnvironments()) {
        if (entry.file == source) ::testing::AddGlobalTestEnvironment(entry.environment.release());
    }
}

// The state of every saver, put back in the reverse order.
class SavedState {
public:
    void save() {
        for (const StateSaver& saver : stateSavers()) restores_.push_back(saver());
    }
    void restore() {
        for (auto restore = restores_.rbegin(); restore != restores_.rend(); ++restore) (*restore)();
        restores_.clear();
    }

private:
    std::vector<std::function<void()>> restores_;
};

// Keeps the registered state around each test suite and each test and, when the program runs
// more than one file's tests, sets up the environments of the running test's file: from the
// start of its suite (before the suite's own set-up) to the end of the suite or to a test of
// another file.
class StateKeeper : public ::testing::EmptyTestEventListener {
public:
    explicit StateKeeper(bool fileEnvironments) : fileEnvironments_(fileEnvironments) {}

    void OnTestSuiteStart(const ::testing::TestSuite& suite) override {
        suiteState_.save();
        if (suite.total_test_count() > 0) enterFile(suite.GetTestInfo(0)->file());
    }
    void OnTestStart(const ::testing::TestInfo& test) override {
        enterFile(test.file());
        testState_.save();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { testState_.restore(); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override {
        leaveFile();
        suiteState_.restore();
    }

private:
    void enterFile(const char* path) {
        if (!fileEnvironments_) return;
        const std::string file = baseName(path);
        if (active_ && file == activeFile_) return;
        leaveFile();
        active_ = true;
        activeFile_ = file;
        for (FileEnvironment& entry : fileEnvironments()) {
            if (entry.file != file) continue;
            entry.environment->SetUp();
            started_.push_back(entry.environment.get());
        }
    }
    void leaveFile() {
        for (auto environment = started_.rbegin(); environment != started_.rend(); ++environment) {
            (*environment)->TearDown();
        }
        started_.clear();
        active_ = false;
    }

    const bool fileEnvironments_;
    bool active_ = false;
    std::string activeFile_;
    std::vector<::testing::Environment*> started_;
    SavedState suiteState_;
    SavedState testState_;
};

void installStateKeeper(bool fileEnvironments) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new StateKeeper(fileEnvironments));
}

}  // namespace

bool addFileEnvironment(const char* file, ::testing::Environment* environment) {
    fileEnvironments().push_back({baseName(file), std::unique_ptr<::testing::Environment>(environment)});
    return true;
}

bool selectSource(int argc, char** argv) {
    const char* source = sourceArgument(argc, argv);
    installStateKeeper(source == nullptr);
    if (!source) return true;
    addEnvironments(source);
    const ::testing::UnitTest& program = *::testing::UnitTest::GetInstance();
    const std::string given = GTEST_FLAG_GET(filter);
    bool found = false;
    std::string selected;
    for (int s = 0; s < program.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *program.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            if (baseName(test.file()) != source) continue;
            found = true;
            const std::string name = std::string(suite.name()) + "." + test.name();
            if (passesFilter(given, name)) selected += (selected.empty() ? "" : ":") + name;
        }
    }
    if (!found) {
        std::cerr << argv[0] << ": no test of " << source << " in this program\n";
        return false;
    }
    // A filter that passes no name when the given one leaves none of the file's tests.
    GTEST_FLAG_SET(filter, selected.empty() ? "-*" : selected);
    return true;
}

}  // namespace testsupport
