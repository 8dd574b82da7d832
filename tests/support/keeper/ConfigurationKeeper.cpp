// The configuration as each test finds it. See ConfigurationKeeper.h.
#include "tests/support/keeper/ConfigurationKeeper.h"

#include "tests/support/SourceSelection.h"

#include "base/Banner.h"
#include "base/Location.h"
#include "base/QZList.h"
#include "base/ZQEnvironment.h"
#include "base/ZQ_PathName.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <strings.h>
#include <unistd.h>  // environ

namespace testsupport {

namespace {

using Variables = std::map<std::string, std::string>;

// Only the first three characters are compared without case, so "zq_home" counts; ZorquelUserEnv
// must match exactly.
bool isConfigurationVariable(const std::string& name) {
    return ::strncasecmp(name.c_str(), "ZQ_", 3) == 0 || name == "ZorquelUserEnv";
}

Variables configurationVariables() {
    Variables found;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        // The name ends at the first '=', so a value may itself contain '='.
        const char* equals = std::strchr(*entry, '=');
        if (equals == nullptr) continue;
        std::string name(*entry, static_cast<std::size_t>(equals - *entry));
        if (isConfigurationVariable(name)) found[name] = equals + 1;
    }
    return found;
}

void putBack(const Variables& saved) {
    // The loop walks a map copied from environ, so unsetenv can alter environ meanwhile. It
    // removes what the test added; the second loop restores what the test changed or removed.
    for (const auto& [name, value] : configurationVariables()) {
        if (saved.count(name) == 0) ::unsetenv(name.c_str());
    }
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
}

std::vector<std::string> homeRoots() {
    std::vector<std::string> texts;
    const QZList<Location>& roots = ZQ_PathName::searchList();
    for (int i = 0; i < roots.count(); ++i) texts.push_back(roots[i]->text().chars());
    return texts;
}

void putBackHomeRoots(const std::vector<std::string>& texts) {
    QZList<Location> roots;
    for (const std::string& text : texts) roots.append(new Location(String(text.c_str())));
    ZQ_PathName::setSearchList(roots);
}

// Registered at start-up: the folder programs link this object file itself.
const bool kConfigurationKept = keepAcrossTests([] {
    // The outer function takes the snapshot and hands it to the function it returns, which does
    // the putting back.
    Variables variables = configurationVariables();
    std::vector<std::string> roots = homeRoots();
    return [variables = std::move(variables), roots = std::move(roots)] {
        // The variables go back before reload, which reads them. The home roots are compared only
        // after that, so a change the reload makes to them is put right too.
        if (configurationVariables() != variables) {
            putBack(variables);
            ZQUBEnvironment::instance()->reload();
        }
        if (homeRoots() != roots) putBackHomeRoots(roots);
        forgetVersionInfo();
    };
});

}  // namespace

}  // namespace testsupport
