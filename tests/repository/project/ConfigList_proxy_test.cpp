// Tests of the configuration lists: the column list, names found without their white space
// and compared byte for byte, a second row of one name left out, adding a taken name after the
// rights passed, reading without the read right, members leaving, a failed load, a restored
// "config7" row read by the list, and the index following a rename.
#include "ConfigFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "support/DumpWriter.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>
#include <string>
#include <vector>

namespace phasetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace config_list_proxy_test {
namespace {

// Messages name their module and line.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

// The implementation id of the dumped repository, which the restore replaces by the run's.
constexpr implemId_t kDumpImplemId = 0x00050001u;

// The id comes in by value, so the caller's own keeps its implementation id; only the copy gets
// the dump's.
OBID asDumped(OBID id) {
    id.implemId = kDumpImplemId;
    return id;
}

// The names of a sequence of configurations, in its order.
std::vector<std::string> namesOf(const ORB_Sequence<Config>& configs) {
    std::vector<std::string> found;
    // Every entry must be a non-null handle. The order is kept, so a comparison with the result
    // also checks the order in which the list gives its members.
    for (int32_t i = 0; i < configs.length; ++i) found.push_back(configs[i].get()->name().chars());
    return found;
}

// A configuration list that counts the times the commit stores it: once per transaction that
// logged it as changed.
class CountingConfigList : public ConfigList_proxy {
public:
    // The most derived class builds the virtual bases, as the list's own constructor does.
    explicit CountingConfigList(const Project& project)
        : RepositoryObject_proxy(ConfigList_classInfo, static_cast<uint32_t>(kProjectTable)),
          ControlledList_proxy(ConfigList_classInfo, ControlledObject(static_cast<ControlledObject_proxy*>(project.get())),
                               static_cast<uint32_t>(kProjectTable)),
          ConfigList_proxy(project) {}
    int store() override {
        ++stores;
        // The call is counted before it is passed on, so a store that fails counts too.
        return ConfigList_proxy::store();
    }

    int stores = 0;
};

class ConfigListTest : public ConfigTest {
protected:
    // The fixture's SetUp calls this, stores the result and hands it to the project, so the
    // project's own lookups go through the counting list as well.
    ConfigList_proxy* newConfigList() override { return new CountingConfigList(project); }

    // The cast holds because configListProxy is set from newConfigList, which here makes a
    // CountingConfigList. An override in a further derived class would have to keep to that type.
    CountingConfigList* counting() { return static_cast<CountingConfigList*>(configListProxy); }

    // A "config7" row of the project named name, written directly: its identifier.
    OBID insertConfigRow(const char* name) {
        const OBID id = OBID::create("Config", kRunImplemId, kProjectTable);
        const OBID versions = OBID::create("ConfigVersionList", kRunImplemId, kProjectTable);
        // The row passes by both create and add, so a list already loaded does not know it: the
        // caller commits and unloads the list before reading. The version list's identifier is
        // only a value in c_versionl; no row is written for it here.
        run(testsupport::DescribedRow(&Config_proxy::describeColumns)
                .set("c_id", id)
                .set("c_project", projectProxy->id())
                .set("c_name", name)
                .set("c_versionl", versions)
                .insert("config7"));
        return id;
    }

    ControlledObject asMember(const ORB_proxy* proxy) {
        // The target type is checked at run time, so an object that is no ControlledObject_proxy
        // gives a null pointer to the handle. The const is cast away because the handle is built
        // from a non-const pointer.
        return ControlledObject(dynamic_cast<ControlledObject_proxy*>(const_cast<ORB_proxy*>(proxy)));
    }
};

TEST(ConfigListRow, TheColumnListInOrder) {
    EXPECT_EQ(corporatetest::layout(&ConfigList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
    EXPECT_STREQ(ConfigList_proxy::tableBaseName(), "configl");
}

TEST_F(ConfigListTest, TheListIsThatOfItsProjectAndNamedAfterIt) {
    EXPECT_EQ(configListProxy->tableName(), String("configl7"));
    EXPECT_EQ(configListProxy->project().get(), projectProxy);
    EXPECT_EQ(configListProxy->fullName(), ConfigList_proxy::listFullName(project).text());
    // The line above only shows that two ways to the name agree; this one pins the wording itself.
    EXPECT_EQ(configListProxy->fullName(), String("The configurations of P"));
    EXPECT_EQ(query("SELECT c_owner FROM configl7"), idText(projectProxy->id()) + "\n");
}

TEST_F(ConfigListTest, ANameIsFoundWithoutItsWhiteSpaceAndComparedByteForByte) {
    const Config abc = newConfig("abc");
    const Config other = newConfig("xyz");
    EXPECT_EQ(configListProxy->find(String(" abc ")).get(), abc.get());
    // White space inside the name is dropped too, not just at its ends: "a b\tc" is looked up as
    // "abc".
    EXPECT_EQ(configListProxy->find(String("a b\tc")).get(), abc.get());
    EXPECT_EQ(configListProxy->find(String("xyz")).get(), other.get());
    EXPECT_TRUE(configListProxy->find(String("ABC")).isNull());
    EXPECT_TRUE(configListProxy->find(String("xYz")).isNull());
    EXPECT_TRUE(configListProxy->find(String("abcd")).isNull());
    EXPECT_EQ(namesOf(configListProxy->configs()), (std::vector<std::string>{"abc", "xyz"}));
    EXPECT_EQ(configListProxy->members().length, 2);
    // The three misses above answer null without raising anything, so a caller can tell an unknown
    // name from a refusal only by what was raised.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(ConfigListTest, ASecondRowOfOneNameStaysOutOfTheIndex) {
    const OBID first = insertConfigRow("Dup");
    insertConfigRow("Dup");
    run("COMMIT WORK");
    // Unloading makes the next call read the rows again, including the two written past the list.
    configListProxy->unload();
    const ORB_Sequence<Config> held = configListProxy->configs();
    ASSERT_EQ(held.length, 1) << raisedText();
    // The two rows differ only in their identifiers, c_id and c_versionl, so the identifier shows
    // which one was kept: the one inserted first.
    EXPECT_EQ(held[0].get()->id().compare(first), 0);
    const std::vector<int> numbers = raisedNumbers();
    ASSERT_FALSE(numbers.empty());
    // Everything raised must be 112092, but how often is left open; the direct loadMembers below
    // is held to exactly one.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 112092), static_cast<long>(numbers.size())) << raisedText();
    // Loading again succeeds with the same one member.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(configListProxy->loadMembers(), 0);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112092}) << raisedText();
    EXPECT_EQ(configListProxy->configs().length, 1);
}

TEST_F(ConfigListTest, ATakenNameIsRefusedAfterTheRightsPassedAndTheListIsLogged) {
    // The rights for new children are set before any configuration is made, so that the one
    // refused below can show whether it received them.
    ASSERT_EQ(inTransaction([&] { return configListProxy->modifyNewChildRights(String("A"), 0x18, 0, 0); }), 0)
        << raisedText();
    const Config main = newConfig("Main");
    ASSERT_FALSE(main.isNull());
    const Config second(new Config_proxy(project, String("Main")));
    configs.push_back(second);
    // Creating a second "Main" succeeds and is committed; the name is checked only when the
    // configuration is added to the list.
    ASSERT_EQ(inTransaction([&] { return second.get()->create(); }), 0) << raisedText();
    // Earlier commits may have stored the list, so the count restarts just before the transaction
    // it is to measure.
    counting()->stores = 0;
    // Begin and commit are called directly so that the commit takes place although add answers -1.
    ASSERT_EQ(Transaction::begin(), 0) << raisedText();
    EXPECT_EQ(configListProxy->add(second), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112092 0", "112147 152"})) << raisedText();
    // The configuration took the list's new-child rights, and so did its version list.
    const RoleRight own = second.get()->findRight(String("A"));
    ASSERT_FALSE(own.isNull());
    // The 0x18 given to role A on the list is found on the refused configuration: add passes the
    // rights on before it checks the name, and the refusal does not take them back.
    EXPECT_EQ(own.get()->allowed(), 0x18u);
    EXPECT_FALSE(second.get()->configVersionList().get()->findNewChildRight(String("A")).isNull());
    ExceptionHandler::instance().clear();
    ASSERT_EQ(Transaction::commit(), 0) << raisedText();
    // The refused add still logged the list as changed, so the commit stores it once.
    EXPECT_EQ(counting()->stores, 1);
    ASSERT_EQ(configListProxy->configs().length, 1);
    EXPECT_EQ(configListProxy->find(String("Main")).get(), main.get());
}

TEST_F(ConfigListTest, ReadingNeedsTheReadRight) {
    newConfig("Main");
    prohibit(configListProxy, 0x08);
    // prohibit has unloaded the list and cleared the messages, so what is raised from here on
    // comes from this read.
    EXPECT_EQ(configListProxy->configs().length, 0);
    EXPECT_FALSE(raised().empty()) << "the refusal stays";
    const std::vector<int> refusal = raisedNumbers();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(configListProxy->members().length, 0);
    EXPECT_TRUE(configListProxy->find(String("Main")).isNull());
    // A null from find looks the same as an unknown name, so the first number raised is compared
    // with that of the refusal by configs().
    EXPECT_EQ(raisedNumbers().front(), refusal.front()) << raisedText();
}

TEST_F(ConfigListTest, OnlyConfigurationsLeaveTheList) {
    const Config main = newConfig("Main");
    const Phase phase = newPhase("A");
    ExceptionHandler::instance().clear();
    // A phase can be passed as a controlled object, but it is no configuration, so it is refused
    // with a message of its own and the list keeps its one member.
    EXPECT_EQ(configListProxy->removeMember(asMember(phase.get())), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112156 185"}) << raisedText();
    EXPECT_EQ(configListProxy->configs().length, 1);
    ExceptionHandler::instance().clear();
    // A null handle raises two messages, the second being the one a configuration that is no
    // longer a member gets below.
    EXPECT_EQ(configListProxy->removeMember(ControlledObject()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112156 169"})) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(inTransaction([&] { return configListProxy->removeMember(asMember(main.get())); }), 0) << raisedText();
    EXPECT_TRUE(configListProxy->find(String("Main")).isNull());
    // Not a member any more; the configuration itself stays.
    EXPECT_EQ(configListProxy->remove(main), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112156 169"}) << raisedText();
    EXPECT_EQ(storedName(main), "Main\n");
}

TEST_F(ConfigListTest, AFailedLoadLeavesNoMemberBehind) {
    newConfig("Main");
    run("DROP TABLE config7");
    run("COMMIT WORK");
    // Main was a member in memory until now. loadMembers goes to the table even so, and fails
    // because the table is gone.
    EXPECT_EQ(configListProxy->loadMembers(), -1);
    ASSERT_FALSE(raisedLines().empty());
    // Only the last message is pinned: the list adds its own, carrying its full name, after
    // whatever the database raised.
    EXPECT_EQ(raisedLines().back(), "112159 134") << raisedText();
    EXPECT_NE(raisedText().find(configListProxy->fullName().chars()), std::string::npos) << raisedText();
    // The earlier member is gone as well: a failed load leaves an empty list, not the previous
    // content.
    EXPECT_EQ(configListProxy->configs().length, 0);
    EXPECT_TRUE(configListProxy->find(String("Main")).isNull());
}

TEST_F(ConfigListTest, ARestoredConfigurationRowIsReadByTheList) {
    OBID dumped = OBID::create("Config", kDumpImplemId, kProjectTable);
    const OBID versions = OBID::create("ConfigVersionList", kDumpImplemId, kProjectTable);
    dumpwriter::DumpRecord record;
    // The fields go by position, not by name, so their order has to follow the columns of the
    // table. The project's identifier carries the dump's implementation id like the others, since
    // the restore replaces it there too.
    record.obid(dumped).integer(0).obid(OBID::nil()).obid(asDumped(projectProxy->id())).string("Restored");
    record.obid(versions);
    dumpwriter::DumpFile file;
    file.record(record);
    ASSERT_TRUE(file.writeTo(dir.file("config7.tbl")));
    run("COMMIT WORK");
    testing::internal::CaptureStdout();
    {
        // The block ends the pass before the list is read below.
        DbTransaction pass(theDatabase());
        TableDump<Config_proxy> dump(kProjectTable);
        EXPECT_EQ(dump.restore(String(dir.path().c_str())), 0) << raisedText();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table config7 ...\n");
    // The restore writes to the table and not to the list, which therefore has to be read anew.
    configListProxy->unload();
    const Config restored = configListProxy->find(String("Restored"));
    ASSERT_FALSE(restored.isNull()) << raisedText();
    // From here on dumped holds the identifier expected after the restore: the same one with the
    // run's implementation id.
    dumped.implemId = kRunImplemId;
    EXPECT_EQ(restored.get()->id().compare(dumped), 0);
    // Getting the live project back shows that the identifier in the project column was converted
    // as well, not only the row's own.
    EXPECT_EQ(restored.get()->project().get(), projectProxy);
    EXPECT_EQ(std::string(restored.get()->directory().path().chars()), expectedDirectory(restored));
    OBID versionList = versions;
    versionList.implemId = kRunImplemId;
    EXPECT_EQ(handleId(restored.get()->configVersionList()).compare(versionList), 0);
}

TEST_F(ConfigListTest, ARenamedConfigurationIsFoundUnderItsNewName) {
    const Config main = newConfig("Main");
    newConfig("Other");
    // Only the configuration is told its new name; the test never touches the list, so the checks
    // below show that the index was moved along with it.
    ASSERT_EQ(rename(main, "Zeta"), 0) << raisedText();
    EXPECT_EQ(configListProxy->find(String("Zeta")).get(), main.get());
    EXPECT_TRUE(configListProxy->find(String("Main")).isNull());
    // Main was added first, yet as Zeta it comes after Other: the list goes by name, not by the
    // order of adding.
    EXPECT_EQ(namesOf(configListProxy->configs()), (std::vector<std::string>{"Other", "Zeta"}));
    // Read again from the rows, the list gives the same.
    configListProxy->unload();
    EXPECT_EQ(namesOf(configListProxy->configs()), (std::vector<std::string>{"Other", "Zeta"})) << raisedText();
}

}  // namespace
}  // namespace config_list_proxy_test
}  // namespace phasetest
