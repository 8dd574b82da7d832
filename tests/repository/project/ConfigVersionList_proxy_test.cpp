// Tests of the configuration version lists: versions kept and found by number, a second
// version of one number refused, a number of another letter case, the rows read again with
// the list and after a restore, reading without the configuration version class, and a leaving
// member that is no configuration version or none.
#include "ConfigFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/project/ConfigVersionList_proxy.h"
#include "support/DumpWriter.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/SourceSelection.h"

#include <map>
#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace config_version_list_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

std::vector<int> numbers() { return coretest::raisedNumbers(); }

// Both the raw pointer and the handle name one list object: the tests call through list, while
// versionList is the handle that is dropped before the base fixture goes down.
class ConfigVersionListTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // A configuration of the fixture's project, present and never stored.
        config = Config(new Config_proxy(project, String("C")));
        list = new ConfigVersionList_proxy(config);
        versionList = ConfigVersionList(list);
        // The list is stored in a transaction of its own. A failed assertion in SetUp keeps the
        // test body from running, and the messages are cleared afterwards so that a test can
        // compare exactly what it raised itself.
        ASSERT_EQ(inTransaction([&] { return list->create(); }), 0) << raisedText();
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        // The handles are let go before the base TearDown, the list ahead of the configuration it
        // was made with. The pointer list is not reset and must not be used after this.
        versionList = ConfigVersionList();
        config = Config();
        ConfigTest::TearDown();
    }

    // Makes the object only: neither create nor add is called, so the number is still free in the
    // list.
    ConfigVersion made(const char* number) { return madeConfigVersion(config, VersionNumber(number)); }

    // A version numbered number, stored and in the list.
    ConfigVersion stored(const char* number) {
        // The version's own row comes first and the list entry second. If create fails, the lambda
        // returns -1 without calling add. The check is an EXPECT, so the version is returned even
        // then and the test goes on.
        const ConfigVersion version = made(number);
        EXPECT_EQ(inTransaction([&] { return version.get()->create() != 0 ? -1 : list->add(version); }), 0)
            << raisedText();
        return version;
    }

    // Keeps the order in which the list hands its versions out, so a comparison checks the order
    // as well as the numbers.
    std::vector<std::string> listedNumbers() {
        std::vector<std::string> found;
        const ORB_Sequence<ConfigVersion> all = list->configVersions();
        for (int32_t i = 0; i < all.length; ++i) found.push_back(all[i].get()->versionNumber().text().chars());
        return found;
    }

    Config config;
    ConfigVersionList_proxy* list = nullptr;
    ConfigVersionList versionList;
};

TEST(ConfigVersionListRow, TheColumnListInOrder) {
    EXPECT_EQ(corporatetest::layout(&ConfigVersionList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(ConfigVersionList_proxy::tableBaseName(), "configvl");
}

TEST_F(ConfigVersionListTest, VersionsAreFoundByTheirNumberAsGiven) {
    const ConfigVersion one = stored("1");
    const ConfigVersion two = stored("2");
    const ConfigVersion ten = stored("10");
    EXPECT_EQ(list->find(VersionNumber("2")).get(), two.get());
    EXPECT_EQ(list->find(VersionNumber("10")).get(), ten.get());
    EXPECT_TRUE(list->find(VersionNumber("3")).isNull());
    // The versions went in as 1, 2, 10 and come out as 1, 10, 2: the order is that of the text,
    // not of entry and not of the numeric value.
    EXPECT_EQ(listedNumbers(), (std::vector<std::string>{"1", "10", "2"}));
    EXPECT_EQ(list->versions().length, 3);
    EXPECT_EQ(list->members().length, 3);
    EXPECT_EQ(list->config().get(), config.get());
    EXPECT_EQ(list->project().get(), projectProxy);
    // The table's name is the base name "configvl" with 7 appended, the number the other tables of
    // this project carry too.
    EXPECT_EQ(list->tableName(), String("configvl7"));
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(one.get()->versionNumber().text(), String("1"));
}

TEST_F(ConfigVersionListTest, ANumberOfAnotherLetterCaseIsAnotherNumber) {
    const ConfigVersion version = stored("1.a");
    EXPECT_TRUE(list->find(VersionNumber("1.A")).isNull());
    // A version number holds no white space: blanks asked with the number are gone already.
    EXPECT_EQ(VersionNumber(" 1 .a").text(), String("1.a"));
    // The blanks before and after the 1 are both dropped, so this asks for "1.a", the very text
    // that was stored.
    EXPECT_EQ(list->find(VersionNumber(" 1 .a")).get(), version.get());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ConfigVersionListTest, ASecondVersionOfOneNumberIsRefused) {
    stored("1.1");
    // The second version is another object with no row of its own; its number alone makes add
    // refuse it. The list still holds one version afterwards.
    EXPECT_EQ(list->add(made("1.1")), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{112092, 112147})) << raisedText();
    EXPECT_NE(raisedText().find("configvl\", line 142"), std::string::npos) << raisedText();
    EXPECT_EQ(list->configVersions().length, 1);
}

TEST_F(ConfigVersionListTest, TheRowsAreReadAgainWithTheList) {
    const ConfigVersion first = stored("1");
    const ConfigVersion second = stored("2");
    // The rows are committed before the list gives up what it holds, so the next call has to find
    // both versions through the table.
    run("COMMIT WORK");
    list->unload();
    EXPECT_EQ(listedNumbers(), (std::vector<std::string>{"1", "2"})) << raisedText();
    // Reading again gives the same object and not a second one for the same row: the pointers are
    // compared, not the numbers.
    EXPECT_EQ(list->find(VersionNumber("2")).get(), second.get());
}

TEST_F(ConfigVersionListTest, WithoutTheConfigurationVersionClassNothingIsRead) {
    stored("1");
    run("COMMIT WORK");
    // An empty row kind leaves the list with no way to make a version from a row. The committed
    // row is still there, so the length of 0 below comes from the refusal and not from an empty
    // table.
    RowKinds::set("ConfigVersion", {});
    list->unload();
    // The mark is taken after the unload, so the trace behind it covers the reading alone. That it
    // holds no "FROM configv7" shows that the refusal comes before the query.
    const std::size_t mark = trace().size();
    EXPECT_EQ(list->configVersions().length, 0);
    EXPECT_NE(std::find(numbers().begin(), numbers().end(), 112159), numbers().end()) << raisedText();
    EXPECT_NE(raisedText().find("configvl\", line 124"), std::string::npos) << raisedText();
    EXPECT_EQ(traceSince(mark).find("FROM configv7"), std::string::npos);
}

TEST_F(ConfigVersionListTest, ALeavingMemberMustBeAConfigurationVersion) {
    const ConfigVersion version = stored("1");
    // A phase version is a controlled object as well, so it passes as the argument's type; that it
    // is no configuration version can only be found out at run time.
    const PhaseVersion other = newVersion(newPhase("A"), config);
    ASSERT_FALSE(other.isNull()) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(other.get()))), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112156 161"}) << raisedText();
    EXPECT_EQ(list->configVersions().length, 1);
    ExceptionHandler::instance().clear();
    // No member at all is a null argument.
    EXPECT_EQ(list->removeMember(ControlledObject()), -1);
    // The null argument raises a message of its own first, then the same refusal as the wrong
    // class did. Neither call takes the stored version out of the list.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112156 161"})) << raisedText();
    EXPECT_EQ(list->configVersions().length, 1);
    ExceptionHandler::instance().clear();
    // With the right class the same call succeeds, which shows that the two refusals above were
    // due to their arguments.
    EXPECT_EQ(inTransaction([&] {
                  return list->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(version.get())));
              }),
              0)
        << raisedText();
    EXPECT_EQ(list->configVersions().length, 0);
}

TEST_F(ConfigVersionListTest, ARestoredListIsItsConfigurationsVersions) {
    const ConfigVersion version = stored("1");
    const OBID listId = list->id();
    OBID dumped = listId;
    // The dump carries another implementation number than the run. The query further down expects
    // the identifiers the list and the configuration had before, so the restore has to replace
    // this number in the owner column as well as in the identifier.
    dumped.implemId = 0x00050001u;
    OBID owner = config.get()->id();
    owner.implemId = 0x00050001u;
    dumpwriter::DumpRecord record;
    // The four values follow the column order checked in TheColumnListInOrder: identifier, 0,
    // owner, 0.
    record.obid(dumped).integer(0).obid(owner).integer(0);
    dumpwriter::DumpFile file;
    file.record(record);
    ASSERT_TRUE(file.writeTo(dir.file("configvl7.tbl")));
    // The stored row is removed and the removal committed, so that whatever the query finds later
    // can only have come from the dump.
    run("DELETE FROM configvl7");
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    {
        // The block ends the dump and its transaction before the captured output and the restored
        // row are looked at.
        DbTransaction pass(theDatabase());
        TableDump<ConfigVersionList_proxy> dump(kProjectTable);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table configvl7 ...\n");
    EXPECT_EQ(query("SELECT c_id, c_owner FROM configvl7"), idText(listId) + "|" + idText(config.get()->id()) + "\n");
    // The list has to read again after the restore. The version's own row in configv7 was not
    // touched, so it is found under its number as the same object.
    list->unload();
    EXPECT_EQ(list->find(VersionNumber("1")).get(), version.get()) << raisedText();
}

}  // namespace
}  // namespace config_version_list_proxy_test
}  // namespace phasetest
