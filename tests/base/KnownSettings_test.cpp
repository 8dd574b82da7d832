// KnownSettings: every setting name the project's code and its installation file spell is
// known, so that the start-up's warning about unknown command-line settings never fires for a
// setting some module reads; names compare normalised, per-tool variants by their base name.
#include "base/KnownSettings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace known_settings_test {

namespace {

namespace fs = std::filesystem;

// The source folders of the program (not the tests, which make up names of their own).
const char* const kSourceFolders[] = {"base", "templates", "orb", "services", "database", "repository",
                                      "convert", "platform", "support"};

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every "ZQ_..." string literal of the sources, and every name the installation file sets.
std::set<std::string> spelledNames(const std::string& source) {
    const std::regex setting(R"(^(ZQ_[A-Za-z0-9_]+)=)", std::regex::multiline);
    std::set<std::string> names;
    for (const char* folder : kSourceFolders) {
        for (const auto& entry : fs::recursive_directory_iterator(source + "/" + folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            const std::string text = fileText(entry.path());
            for (std::size_t at = text.find("\"ZQ_"); at != std::string::npos; at = text.find("\"ZQ_", at + 1)) {
                std::size_t end = at + 1;
                while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
                // "ZQ_" alone is the prefix itself, and a name ending in '_' is a prefix too.
                const std::string name = text.substr(at + 1, end - at - 1);
                if (name.size() > 3 && name.back() != '_') names.insert(name);
            }
        }
    }
    const std::string installation = fileText(source + "/home/etc/zqenv.zqenv");
    for (std::sregex_iterator at(installation.begin(), installation.end(), setting), end; at != end; ++at) {
        names.insert((*at)[1].str());
    }
    return names;
}

TEST(KnownSettingsTest, EveryNameTheCodeSpellsIsKnown) {
    const std::set<std::string> names = spelledNames(std::getenv("STRATMIG_SOURCE_DIR"));
    // The scan itself must find the names it is about.
    ASSERT_TRUE(names.count("ZQ_orb_timeout") == 1 && names.count("ZQ_dbinitialpassword") == 1);
    for (const std::string& name : names) EXPECT_TRUE(KnownSettings::isKnown(name.c_str())) << name;
}

TEST(KnownSettingsTest, NamesCompareNormalisedAndByTheirBaseName) {
    struct Case {
        const char* name;
        bool known;
    };
    const Case cases[] = {
        {"ZQ_orb_timeout", true},       {"ZQ_ORB_TIMEOUT", true},      {"ZQ_Brokerport", true},
        {"ZQ_font__editor", true},      {"ZQ_services_state", true},   {"ZQ_progress_delay", true},
        {"ZQ_orb_timout", false},       {"ZQ_orb", false},             {"zq_orb_timeout", false},
        {"ZQ_timeout__orb", false},     {"ZQ_", false},
    };
    for (const Case& c : cases) EXPECT_EQ(KnownSettings::isKnown(c.name), c.known) << c.name;
}

}  // namespace

}  // namespace known_settings_test
