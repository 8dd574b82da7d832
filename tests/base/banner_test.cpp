// Version information and banners with ZQ_dbms unset, and the derivation of the label parts
// and the database-system letter for every value of ZQ_dbms.
#include "base/Banner.h"

#include "base/KeyNames.h"
#include "base/ZQEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace banner_test {

namespace {

// Comparing std::string objects compares the characters; two char pointers would be compared by
// address.
std::string text(const String& s) {
    return s.chars();
}

}  // namespace

TEST(VersionInfo, DerivesTheLetterOfEveryDatabaseSystem) {
    struct Case {
        const char* dbms;  // null: unset
        const char* label;
        const char* letter;
    } cases[] = {
        {nullptr, "V7.1.1", "?"},     {"ingres", "V7.1.1-A", "A"}, {"informix", "V7.1.1-B", "B"},
        {"sybase", "V7.1.1-D", "D"},  {"oracle", "V7.1.1-E", "E"}, {"sqlany", "V7.1.1-F", "F"},
        {"SQLANY", "V7.1.1-", ""},    {"db2", "V7.1.1-", ""},      {"", "V7.1.1-", ""},
    };
    for (const Case& c : cases) {
        String dbms(c.dbms);
        // Unset is passed as a null pointer, since an empty string is a different case: it gives
        // "V7.1.1-" with no letter.
        VersionInfo info = deriveVersionInfo("V7.1.1", "a date", c.dbms ? &dbms : nullptr);
        EXPECT_EQ(text(info.versionLabel), c.label) << (c.dbms ? c.dbms : "unset");
        EXPECT_EQ(text(info.dbmsInfo), c.letter);
        EXPECT_EQ(text(info.majorVersion), "7");
        EXPECT_EQ(text(info.minorVersion), "1");
        EXPECT_EQ(text(info.maintVersion), "1");
        EXPECT_EQ(text(info.dateLabel), "a date");
    }
}

TEST(VersionInfo, SplitsLabelAtFirstAndLastDot) {
    VersionInfo info = deriveVersionInfo("V10.22.3.4", "d", nullptr);
    EXPECT_EQ(text(info.majorVersion), "10");
    EXPECT_EQ(text(info.minorVersion), "22.3");
    EXPECT_EQ(text(info.maintVersion), "4");
}

TEST(Banner, BannerBytesWithoutDatabaseSystem) {
    // Both spellings must go before the first banner call, because the version information is
    // derived on first use. The assertion then stops the test if a value still comes from
    // somewhere else.
    unsetenv("ZQ_dbms");
    unsetenv("ZQ_DBMS");
    ASSERT_EQ(ZQUBEnvironment::instance()->getVar(ZQKey::dbms), nullptr)
        << "this test needs ZQ_dbms unset in the installation";
    // The order of these calls matters: startBanner remembers its program name, and endBanner
    // without a name, or with null, uses the one remembered last. Only the first letter is raised
    // to upper case, so "9lives" stays as it is.
    EXPECT_EQ(text(startBanner("stratmig")), "Stratmig V7.1.1\tFri Nov 28 19:38:21  1997");
    EXPECT_EQ(text(endBanner()), "Stratmig V7.1.1 finished") << "the remembered name";
    EXPECT_EQ(text(endBanner("dbinit")), "Dbinit V7.1.1 finished");
    EXPECT_EQ(text(startBanner("9lives")), "9lives V7.1.1\tFri Nov 28 19:38:21  1997");
    EXPECT_EQ(text(endBanner(nullptr)), "9lives V7.1.1 finished");
    EXPECT_EQ(text(endBanner("Stratmig")), "Stratmig V7.1.1 finished");
    EXPECT_EQ(text(dbmsInfo()), "?");
    EXPECT_EQ(text(versionLabel()), "V7.1.1");
    EXPECT_EQ(text(dateLabel()), "Fri Nov 28 19:38:21  1997");
    EXPECT_EQ(text(majorVersion()) + text(minorVersion()) + text(maintVersion()), "711");
}

}  // namespace banner_test
