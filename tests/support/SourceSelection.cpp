// The selection of one test file's tests in a program that holds a whole test folder.
#include "tests/support/SourceSelection.h"

#include "tests/support/DynamicType.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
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

// Adds the environments of source, or one of each class when source is null.
void addEnvironments(const char* source) {
    std::set<std::type_index> added;
    for (FileEnvironment& entry : fileEnvironments()) {
        const bool wanted = source ? entry.file == source : added.insert(dynamicType(*entry.environment)).second;
        if (wanted) ::testing::AddGlobalTestEnvironment(entry.environment.release());
    }
}

}  // namespace

bool addFileEnvironment(const char* file, ::testing::Environment* environment) {
    fileEnvironments().push_back({baseName(file), std::unique_ptr<::testing::Environment>(environment)});
    return true;
}

bool selectSource(int argc, char** argv) {
    const char* source = sourceArgument(argc, argv);
    addEnvironments(source);
    if (!source) return true;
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
