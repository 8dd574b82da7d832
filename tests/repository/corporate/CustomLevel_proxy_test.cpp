// Custom levels: the one column a level adds to its class's table.
#include "CustomColumns.h"

#include "repository/corporate/CustomLevel_proxy.h"

#include <gtest/gtest.h>

namespace customtest {
namespace {

TEST(CustomLevelColumns, ALevelAddsOnlyItsCustomFileList) {
    EXPECT_EQ(layout(&CustomLevel_proxy::describeColumns), (std::vector<std::string>{"c_customfl 1"}));
}

}  // namespace
}  // namespace customtest
