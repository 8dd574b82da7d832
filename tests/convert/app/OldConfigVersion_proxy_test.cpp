// The reader of the 6.1 configuration version table against a real database file: two rows
// converted through its TableConverter into "configv7", every column copied but the creator,
// which the 7.1 row stores by the name the user table's reader recorded (empty for a nil or
// unknown user), and "c_updator" left empty.
#include "tests/convert/app/ReaderFixture.h"

#include "convert/app/OldConfigVersion_proxy.h"
#include "convert/app/OldUser_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace readertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace old_config_version_proxy_test {
namespace {

using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;

class ConfigVersionReaderTest : public ReaderTest {};

TEST_F(ConfigVersionReaderTest, CopiesTheRowWithTheCreatorByName) {
    createTable("user0", &User_proxy::describeColumns);
    createTable("configv7", &ConfigVersion_proxy::describeColumns);
    const OBID carla = dumpedId("User");
    writeDump("user0", DumpFile().record(DumpRecord().obid(carla).string("carla").obid(dumpedId("Corporate"))));
    ASSERT_EQ((convertTable<OldUser_proxy, User_proxy>(0)), 0) << raisedText();

    const OBID first = dumpedId("ConfigVersion", 7), second = dumpedId("ConfigVersion", 7);
    const OBID links = dumpedId("LevelCustomFileLinkList", 7), config = dumpedId("Config", 7);
    const OBID base = dumpedId("ConfigVersion", 7), phaseLinks = dumpedId("ConfigPhaseLinkList", 7);
    const OBID nil = OBID::nil();
    writeDump("configv7", DumpFile()
                              .record(DumpRecord().obid(first).integer(1).obid(links).obid(config).obid(base)
                                          .string("1.3").shortValue(2).string("frozen").obid(carla).integer(100)
                                          .integer(200).integer(300).obid(phaseLinks))
                              .record(DumpRecord().obid(second).integer(0).obid(nil).obid(config).obid(nil)
                                          .string("1").shortValue(1).string("").obid(dumpedId("User"))
                                          .integer(0).integer(0).integer(0).obid(nil)));
    ASSERT_EQ((convertTable<OldConfigVersion_proxy, ConfigVersion_proxy>(7)), 0) << raisedText();

    EXPECT_EQ(rows("configv7", &ConfigVersion_proxy::describeColumns),
              (std::vector<std::string>{
                  line({stored(first), "1", stored(links), stored(config), stored(base), "1.3", "2", "frozen",
                        "carla", "", "100", "200", "300", stored(phaseLinks)}),
                  line({stored(second), "0", "0", stored(config), "0", "1", "1", "", "", "", "0", "0", "0", "0"})}));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

}  // namespace
}  // namespace old_config_version_proxy_test
}  // namespace readertest
