// Custom file versions: the row layout of "customfv".
#include "CustomColumns.h"

#include "repository/corporate/CustomFileVersion_proxy.h"

#include <gtest/gtest.h>

namespace customtest {
namespace {

TEST(CustomFileVersionColumns, ItsRowIsTheControlledColumnsThenTheVersionColumns) {
    EXPECT_EQ(layout(&CustomFileVersion_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_object 1", "c_basev 1", "c_versionnr 5",
                                        "c_status 10", "c_comments 5", "c_creator 5", "c_updator 5",
                                        "c_createtime 12", "c_updatetime 12", "c_freezetime 12"}));
    EXPECT_STREQ(CustomFileVersion_proxy::tableBaseName(), "customfv");
}

}  // namespace
}  // namespace customtest
