// Banners when the configuration names the database system: the version label carries its
// letter (the version information is derived on first use; the program derives it again after
// each test).
#include "base/Banner.h"

#include "base/KeyNames.h"
#include "base/ZQEnvironment.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace banner_dbms_test {

TEST(Banner, BannerBytesWithDatabaseSystemSet) {
    ASSERT_EQ(ZQUBEnvironment::instance()->set(ZQKey::dbms, "sqlany", ZQVar::PW), 0);
    EXPECT_EQ(std::string(startBanner("stratmig").chars()),
              "Stratmig V7.1.1-F\tFri Nov 28 19:38:21  1997");
    EXPECT_EQ(std::string(endBanner(nullptr).chars()), "Stratmig V7.1.1-F finished");
    EXPECT_EQ(std::string(dbmsInfo().chars()), "F");
    EXPECT_EQ(std::string(majorVersion().chars()), "7");
    EXPECT_EQ(std::string(minorVersion().chars()), "1");
    EXPECT_EQ(std::string(maintVersion().chars()), "1");
}

}  // namespace banner_dbms_test
