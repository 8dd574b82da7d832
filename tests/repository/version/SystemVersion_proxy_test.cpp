// The system version record: its column list, a new version in its project's tables, a
// stored row read back and written again unchanged, a row read only into a version not yet
// fetched or stale, the forgetting of its attributes, the keys of its system's version list,
// the file link list forgetting its links, a nil mandatory reference, the program's factory
// making a system version not yet fetched, a creation whose second list is refused, and
// removals refused before anything is touched.
#include "SystemContentFixture.h"

#include "orb/ORB_object.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/RowKinds.h"
#include "templates/AutoIndex2.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "tests/support/DescribedRow.h"

namespace systemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace system_version_proxy_test {
namespace {

// The content fixture, reading system versions through their row kind.
class SystemVersionTest : public SystemContentTest {
protected:
    // The system versions of every "systemv3" row, read through the row kind of the class.
    std::vector<SystemVersion> fetchedVersions() {
        const RowKinds::Kind kind = RowKinds::find("SystemVersion");
        EXPECT_TRUE(kind.isSet());
        std::vector<SystemVersion> versions;
        DatabaseObject row;
        kind.describeColumns(row);
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.selectRow(row);
        db.from("systemv3");
        while (db.fetch(query) == 0) {
            row.rewind();
            versions.push_back(handleFromRow<SystemVersion>(kind, row));
        }
        return versions;
    }

    static std::string allColumns() {
        DatabaseObject row;
        SystemVersion_proxy::describeColumns(row);
        std::string columns;
        for (int i = 0; i < row.count(); ++i) columns += (i == 0 ? "" : ", ") + std::string(row.field(i).name());
        return columns;
    }
};

TEST(SystemVersionColumns, TheControlledLevelAndVersionColumnsThenTheConfigurationTheSixListsAndTheScope) {
    EXPECT_EQ(layout(&SystemVersion_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_customfvlinkl 1", "c_object 1", "c_basev 1",
                                        "c_versionnr 5", "c_status 10", "c_comments 5", "c_creator 5", "c_updator 5",
                                        "c_createtime 12", "c_updatetime 12", "c_freezetime 12", "c_config 1",
                                        "c_sysfilinkl 1", "c_sysfirefl 1", "c_extlinkl 1", "c_sysgrlinkl 1",
                                        "c_syscplinkl 1", "c_proprefl 1", "c_iscope 10"}));
    EXPECT_STREQ(SystemVersion_proxy::tableBaseName(), "systemv");
}

TEST_F(SystemVersionTest, ANewVersionTakesItsProjectsTableIdAndWritesNothing) {
    const SystemVersion made(
        new TestSystemVersion(system, documentVersion, config, VersionNumber("2.1"), Item::PhaseScope));
    SystemVersion_proxy* proxy = made.get();
    EXPECT_STREQ(proxy->id().className.chars(), "SystemVersion");
    EXPECT_EQ(proxy->id().extra, kTableId);
    EXPECT_EQ(proxy->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(proxy->tableName(), String("systemv3"));
    EXPECT_EQ(SystemVersion_proxy::configKey(made)->value(), config);
    EXPECT_EQ(SystemVersion_proxy::versionNumberKey(made)->value(), VersionNumber("2.1"));
    EXPECT_EQ(proxy->Version_proxy::object().get(), static_cast<Versionable_proxy*>(system.get()));
    EXPECT_EQ(proxy->baseVersion().get(), static_cast<Version_proxy*>(documentVersion.get()));
    EXPECT_EQ(rows("c_id", "systemv3"), "");
    // Stored by the plain insert: the scope and no lists.
    ASSERT_EQ(proxy->insertStatement(), 0) << raisedText();
    EXPECT_EQ(rows("c_config, c_sysfilinkl, c_proprefl, c_iscope", "systemv3"),
              idText(config) + "|" + idText(OBID::nil()) + "|" + idText(OBID::nil()) + "|1\n");
}

// Every column survives reading the row and writing it again.
TEST_F(SystemVersionTest, AStoredRowReadsBackAndWritesAgainUnchanged) {
    const OBID id = insertVersionRow(config);
    const std::string stored = rows(allColumns(), "systemv3");
    run("CREATE TABLE stored AS SELECT * FROM systemv3");
    const std::vector<SystemVersion> read = fetchedVersions();
    ASSERT_EQ(read.size(), 1u) << raisedText();
    ASSERT_FALSE(read[0].isNull()) << raisedText();
    EXPECT_EQ(raisedNumbers(), std::vector<int>{}) << raisedText();
    SystemVersion_proxy* proxy = read[0].get();
    EXPECT_EQ(proxy->id().compare(id), 0);
    EXPECT_EQ(proxy->stateWord(), ORB_proxy::kPresent);
    EXPECT_NE(proxy->cacheEntry(), nullptr);
    EXPECT_EQ(SystemVersion_proxy::configKey(read[0])->value(), config);
    EXPECT_EQ(proxy->Version_proxy::status(), 2);
    run("DELETE FROM systemv3");
    ASSERT_EQ(proxy->insertStatement(), 0) << raisedText();
    EXPECT_EQ(rows(allColumns(), "systemv3"), stored);
}

// A present version ignores the row; a stale one takes it.
TEST_F(SystemVersionTest, ARowIsReadOnlyIntoAVersionNotYetFetchedOrStale) {
    insertVersionRow(config);
    const SystemVersion version = fetchedVersions().at(0);
    run("UPDATE systemv3 SET c_config = '" + idText(otherConfig) + "', c_versionnr = '1.3'");
    run("COMMIT WORK");
    EXPECT_EQ(fetchedVersions().at(0), version);
    EXPECT_EQ(SystemVersion_proxy::configKey(version)->value(), config);
    EXPECT_EQ(SystemVersion_proxy::versionNumberKey(version)->value(), VersionNumber("1.2"));
    version.get()->setStateWord(ORB_proxy::kStale);
    EXPECT_EQ(fetchedVersions().at(0), version);
    EXPECT_EQ(SystemVersion_proxy::configKey(version)->value(), otherConfig);
    EXPECT_EQ(SystemVersion_proxy::versionNumberKey(version)->value(), VersionNumber("1.3"));
}

// The index by configuration and number re-files the version under the configuration its
// next access reads anew; a version whose row has gone still holds the configuration it had.
TEST_F(SystemVersionTest, ClearingTheCacheKeepsTheConfigurationAndTheNextAccessReadsTheRowAgain) {
    insertVersionRow(config);
    const SystemVersion version = fetchedVersions().at(0);
    AutoIndex2<SystemVersion, Config, VersionNumber> versions(&SystemVersion_proxy::configKey,
                                                              &SystemVersion_proxy::versionNumberKey);
    ASSERT_EQ(versions.add(version), 0) << raisedText();
    version.get()->clearCache();
    EXPECT_EQ(version.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(versions.isSuspended(), 1);
    run("UPDATE systemv3 SET c_config = '" + idText(otherConfig) + "', c_iscope = 1");
    run("COMMIT WORK");
    const std::size_t before = trace().size();
    EXPECT_EQ(SystemVersion_proxy::configKey(version)->value(), otherConfig);
    EXPECT_NE(traceSince(before).find("FROM systemv3"), std::string::npos);
    EXPECT_EQ(versions.find(otherConfig, VersionNumber("1.2")), version);
    EXPECT_TRUE(versions.find(config, VersionNumber("1.2")).isNull());
    EXPECT_EQ(versions.count(), 1);
    run("DELETE FROM systemv3");
    ASSERT_EQ(version.get()->insertStatement(), 0) << raisedText();
    EXPECT_EQ(rows("c_iscope", "systemv3"), "1\n");

    version.get()->clearCache();
    run("DELETE FROM systemv3");
    run("COMMIT WORK");
    EXPECT_EQ(SystemVersion_proxy::configKey(version)->value(), otherConfig);
    EXPECT_EQ(raisedNumbers().back(), 112173) << raisedText();
}

// Without a list in memory there is nothing to forget; the version is read first.
TEST_F(SystemVersionTest, AChangedFileLinkFetchesTheVersionFirst) {
    const SystemVersion version(insertVersionRow(config));
    run("COMMIT WORK");
    ASSERT_FALSE(version.isNull()) << raisedText();
    EXPECT_EQ(version.get()->stateWord(), ORB_proxy::kNotFetched);
    version.get()->fileLinkChanged();
    EXPECT_EQ(version.get()->stateWord(), ORB_proxy::kPresent) << raisedText();
    const SystemVersion made(new TestSystemVersion(system, SystemVersion(), config, VersionNumber("1"), Item::SystemScope));
    ExceptionHandler::instance().clear();
    made.get()->fileLinkChanged();
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(SystemVersionTest, ANilConfigurationInAStoredRowEndsTheProcess) {
    const SystemVersion version(insertVersionRow(Config()));
    ASSERT_FALSE(version.isNull());
    EXPECT_DEATH(version.get()->ensureLoaded(), "FATAL \\[110028\\]: .*'c_config'");
}

// The program's factory makes a system version of the program's class from an identifier, not
// yet fetched.
TEST_F(SystemVersionTest, TheProgramsFactoryMakesASystemVersionNotYetFetched) {
    ORB_admin::instance()->setFactory(SystemVersion_classInfo, programFactory);
    const OBID id = OBID::create("SystemVersion", kRunImplemId, kTableId);
    const SystemVersion version(id);
    ASSERT_FALSE(version.isNull());
    const ORB_proxy* made = version.get();
    EXPECT_EQ(typeid(*made), typeid(SystemVersion_proxy));
    EXPECT_EQ(made->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(ORB_admin::findProxy(id), made);
}

// The lists are made in their order; the second refused ends the creation before the
// version's own row, and the caller's level takes the first list's row back.
TEST_F(SystemVersionTest, ACreationWhoseSecondListIsRefusedStoresNoVersionAndTheLevelTakesTheFirstBack) {
    run(testsupport::DescribedRow::createTable("sysfilinkl3", &SystemFileLinkList_proxy::describeColumns));
    records.push_back(makeRecord("SystemFileLinkList", kAllActions));
    run("COMMIT WORK");
    const SystemVersion made(new TestSystemVersion(system, documentVersion, config, VersionNumber("2.1"), Item::PhaseScope));
    const std::size_t before = trace().size();
    {
        TransactionOnLevel level;
        ASSERT_EQ(level.begin(), 0) << raisedText();
        EXPECT_EQ(made.get()->create(), -1);
        EXPECT_EQ(raisedLines().back(), "112133 520") << raisedText();
    }
    const std::string statements = traceSince(before);
    EXPECT_NE(statements.find("INSERT INTO sysfilinkl3"), std::string::npos) << statements;
    EXPECT_EQ(statements.find("INSERT INTO sysfirefl3"), std::string::npos) << statements;
    EXPECT_EQ(statements.find("INSERT INTO systemv3"), std::string::npos) << statements;
    EXPECT_EQ(rows("c_id", "sysfilinkl3"), "");
    EXPECT_EQ(rows("c_id", "systemv3"), "");
}

// A version others derive from is refused before a list or a declaration is touched.
TEST_F(SystemVersionTest, RemovingAVersionOthersDeriveFromIsRefusedWithNothingDeleted) {
    const OBID id = insertVersionRow(config);
    run("INSERT INTO systemv3 (c_id, c_basev) VALUES ('derived', '" + idText(id) + "')");
    run("COMMIT WORK");
    const SystemVersion version(id);
    const std::size_t before = trace().size();
    EXPECT_EQ(version.get()->destroy(), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112209 560"}) << raisedText();
    EXPECT_EQ(traceSince(before).find("DELETE"), std::string::npos) << traceSince(before);
    EXPECT_EQ(rows("count(*)", "systemv3"), "2\n");
}

// A version read from the database has not loaded its declarations: they are read first, and
// when they cannot be, nothing is destroyed.
TEST_F(SystemVersionTest, RemovingAVersionWhoseDeclarationsCannotBeReadIsRefusedWithNothingDeleted) {
    const SystemVersion version(insertVersionRow(config));
    run("COMMIT WORK");
    const std::size_t before = trace().size();
    EXPECT_EQ(version.get()->destroy(), -1);
    const std::vector<std::string> lines = raisedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "112140 565") << raisedText();
    EXPECT_NE(traceSince(before).find("wrkitem3"), std::string::npos) << traceSince(before);
    EXPECT_EQ(traceSince(before).find("DELETE"), std::string::npos) << traceSince(before);
    EXPECT_EQ(rows("count(*)", "systemv3"), "1\n");
}

}  // namespace
}  // namespace system_version_proxy_test
}  // namespace systemtest
