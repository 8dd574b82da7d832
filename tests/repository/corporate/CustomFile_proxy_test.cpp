// Custom files: the row layout of "customf" and the text that names a file in messages.
#include "CustomColumns.h"

#include "repository/corporate/CustomFile_proxy.h"

#include <gtest/gtest.h>

namespace customtest {
namespace {

TEST(CustomFileColumns, ItsRowIsTheControlledColumnsThenLevelNameTypeAndVersionList) {
    EXPECT_EQ(layout(&CustomFile_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_level 1", "c_name 5", "c_type 5", "c_versionl 1"}));
    EXPECT_STREQ(CustomFile_proxy::tableBaseName(), "customf");
}

// The name comes first and the type second.
TEST(CustomFileNames, AFileIsNamedByItsNameThenItsType) {
    EXPECT_EQ(CustomFile_proxy::fullName(String("setup"), String("TCL")).text(),
              String("Custom file 'setup' of type 'TCL'"));
}

}  // namespace
}  // namespace customtest
