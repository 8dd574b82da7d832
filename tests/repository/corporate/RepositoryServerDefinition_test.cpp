// The repository server's definition values: the installation's program and host settings
// with their defaults, and the command line built from a database. Its calls of the name
// server are tested through the corporate's creation against the stand-in
// (CorporateOpen_test.cpp).
#include "repository/corporate/RepositoryServerDefinition.h"

#include "base/Scrambler.h"
#include "base/ZQEnvironment.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace repository_server_definition_test {

namespace {

TEST(RepositoryServerDefinition, TheInstallationNamesProgramAndHost) {
    EXPECT_EQ(RepositoryServerDefinition::program(), String("zqreposerver"));
    EXPECT_EQ(RepositoryServerDefinition::host(), String("localhost"));
}

TEST(RepositoryServerDefinition, AnEmptyOrMissingSettingTakesTheDefault) {
    const struct {
        const char* key;
        const char* value;
        String (*read)();
        const char* expected;
    } cases[] = {
        {RepositoryServerDefinition::kProgramSetting, "", &RepositoryServerDefinition::program, "zqreposerver"},
        {RepositoryServerDefinition::kHostSetting, "", &RepositoryServerDefinition::host, "localhost"},
        {RepositoryServerDefinition::kProgramSetting, "dbsrv7", &RepositoryServerDefinition::program, "dbsrv7"},
        {RepositoryServerDefinition::kHostSetting, "hosta", &RepositoryServerDefinition::host, "hosta"},
    };
    for (const auto& c : cases) {
        ZQUBEnvironment::instance()->set(c.key, c.value, ZQVar::PW);
        EXPECT_EQ(c.read(), String(c.expected)) << c.key << "=" << c.value;
        // A reload keeps what the program set; an empty value gives the default again.
        ZQUBEnvironment::instance()->set(c.key, "", ZQVar::PW);
    }
}

TEST(RepositoryServerDefinition, TheCommandLineCarriesThePasswordScrambled) {
    Database database(String(), String("eng"), String("/srv/db"), String("repo"), String("DBA"), String("plain1"));
    database.setPassword(String("plain1"), 0);
    const std::string line = RepositoryServerDefinition::commandLine(database).chars();
    ASSERT_EQ(line.rfind("zqreposerver -s eng -d /srv/db -p ", 0), 0u) << line;
    EXPECT_EQ(line.find("plain1"), std::string::npos) << line;
    const std::string scrambled = line.substr(std::string("zqreposerver -s eng -d /srv/db -p ").size());
    EXPECT_EQ(unscramble(String(scrambled.substr(0, scrambled.find(' ')).c_str())), String("plain1"));
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), "repo");
}

}  // namespace

}  // namespace repository_server_definition_test
