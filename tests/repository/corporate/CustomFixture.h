// Test support for the custom files: a custom level of the tests' own (over the access
// fixture's level and corporate, its directory the test's repository directory), and a fixture
// over the access fixture with the tables of table id 3 the custom files use ("customf3",
// "customfl3", "customfv3", "customfvl3", "mergelink3", "lvlcflink3"), the class records of the four classes
// supporting every action, the client holding "owner" at the level, a served request in
// progress and the file store's action log, so that the file-system actions of a transaction
// reach the disk at its commit. The fixture's level has its custom file list.
#pragma once

#include "tests/repository/core/AccessFixture.h"
#include "tests/repository/files/FileStoreFixture.h"

#include "base/Message.h"
#include "orb/BOA.h"
#include "orb/ReplyContext.h"
#include "orb/ReplyHeader.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionObject.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CustomFileList_proxy.h"
#include "repository/corporate/CustomFileVersionList_proxy.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/files/FSActionLogFile.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/version/LevelCustomFileLink_proxy.h"
#include "repository/version/MergeLink_proxy.h"
#include "tests/support/DescribedRow.h"

#include <string>
#include <vector>

namespace customtest {

using namespace coretest;

// A custom level of table id kTableId at the access fixture's level, whose directory is the
// test's; its row is never stored, its create, destroy and rights are its custom level parts.
class TestLevel : public virtual CustomLevel_proxy {
public:
    TestLevel(const SecurityLevel& security, const Corporate& corp, const String& directory)
        : ORB_proxy(OBID::create("Project", kRunImplemId, kTableId), kPresent),
          security_(security), corp_(corp), directory_(directory) {}

    const std::type_info& typeId() const override { return typeid(TestLevel); }
    String fullName() override { return String("Level L"); }
    String tableName() override { return String("level3"); }
    TableOwner* tableOwner() override { return &owner_; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    SecurityLevel securityLevel() override { return security_; }
    Corporate corporate() override { return corp_; }
    const FSDir& levelDirectory() override { return directory_; }
    int create() override { return createCustomLevel(); }
    int destroy() override { return destroyCustomLevel(); }
    int copyRights(const RightsIndex& rights) override { return copyCustomLevelRights(rights); }

private:
    SecurityLevel security_;
    Corporate corp_;
    FSDir directory_;
    TableOwner owner_{static_cast<int>(kTableId)};
};

// The text form of an identifier, as the rows hold it.
inline std::string idText(const OBID& id) { return id.asString().chars(); }

using filestoretest::leftTemporaries;
using storetest::listing;
using storetest::pathExists;

class CustomTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        run("CREATE TABLE transobj0 (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254))");
        run(testsupport::DescribedRow::createTable("customf3", &CustomFile_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("customfl3", &CustomFileList_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("customfvl3", &CustomFileVersionList_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("customfv3", &CustomFileVersion_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("mergelink3", &MergeLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("lvlcflink3", &LevelCustomFileLink_proxy::describeColumns));
        for (const char* name : {"CustomFile", "CustomFileList", "CustomFileVersion", "CustomFileVersionList"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        client.hold(level, role("owner"));
        request_.reply().setAccepted(request_.verifier());
        BOA::pushContext(&request_);
        Message catalogue(ERROR, 112133);
        previousLog_ = FSActionLogFile::setUp();
        ASSERT_EQ(FSDir(repoText()).create(1), 0) << raisedText();
        Transaction::setLogDirectory(repoText());
        levelProxy_ = new TestLevel(level, corp, repoText());
        customLevel = CustomLevel(levelProxy_);
        ASSERT_EQ(levelProxy_->create(), 0) << raisedText();
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        Transaction::clearItems();
        FSActionLogFile::instance().abort();
        FSActionLogFile::instance().releaseRecord();
        FSActionLog::install(previousLog_);
        BOA::removeContext(&request_);
        customLevel = CustomLevel();
        records.clear();
        AccessTest::TearDown();
    }

    std::string repo() const { return dir.file("repo"); }
    String repoText() const { return String(repo().c_str()); }

    // A new custom file of the fixture's level, its own transaction committed.
    CustomFile newFile(const char* name, const char* type) {
        const CustomFile made = customLevel.get()->createCustomFile(String(name), String(type));
        EXPECT_FALSE(made.isNull()) << raisedText();
        return made;
    }

    // Runs step inside a transaction level, as a request does: the level's commit, or -1
    // when begin or the step failed (the level then rolls back).
    template <class Step>
    int inTransaction(Step step) {
        TransactionOnLevel transaction;
        if (transaction.begin() != 0 || step() != 0) return -1;
        return transaction.commit();
    }

    // A new version of file after base (null: the first), in a committed transaction.
    CustomFileVersion newVersion(const CustomFile& file, const CustomFileVersion& base = CustomFileVersion()) {
        CustomFileVersion made;
        EXPECT_EQ(inTransaction([&] {
                      made = file.get()->createCustomFileVersion(base);
                      return made.isNull() ? -1 : 0;
                  }),
                  0)
            << raisedText();
        return made;
    }

    // The client's role "owner" is prohibited the action bits on object from now on: its
    // rights row says so and the object reads its rights again.
    void prohibit(ControlledObject_proxy* object, int actions) {
        run("UPDATE roleright3 SET c_prohibited = " + std::to_string(actions) + " WHERE c_object = '" +
            idText(object->id()) + "'");
        run("COMMIT WORK");
        object->unload();
        ExceptionHandler::instance().clear();
    }

    // The working file of a version, on disk.
    std::string workingFile(const CustomFileVersion& version) {
        return version.get()->workingPath().fullName();
    }

    // The count of rows of a table, committed first.
    std::string count(const std::string& table) { return rows("count(*)", table); }

    TestLevel* levelProxy_ = nullptr;
    CustomLevel customLevel;
    std::vector<ControlledClass> records;

private:
    ReplyContext request_;
    FSActionLog* previousLog_ = nullptr;
};

}  // namespace customtest
