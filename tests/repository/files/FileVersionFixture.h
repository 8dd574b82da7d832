// Test support for the file versions and their lists: a system whose directory is the test's
// repository directory, a project that records the versions it is asked to let follow, a
// configuration and a context of it, a file version class of the tests' own that the files
// make for every file class, and a fixture over the property reference fixture (table id 3)
// with the tables of the files, file versions and their lists, the system versions and their
// links and references, the class records of the classes, a served request in progress and
// the file store's action log, so that the file-system actions of a transaction reach the
// disk at its commit.
#pragma once

#include "tests/repository/core/PropRefFixture.h"
#include "tests/repository/files/TestFile.h"
#include "tests/repository/project/TestConfigVersion.h"
#include "tests/repository/version/TestSystemVersion.h"

#include "base/Message.h"
#include "orb/BOA.h"
#include "orb/ReplyContext.h"
#include "orb/ReplyHeader.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/FSActionLogFile.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/files/FileVersionList_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/version/MergeLink_proxy.h"
#include "repository/version/SavedGroupFileLink_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "tests/support/DescribedRow.h"

#include <string>
#include <vector>

namespace fileversiontest {

using namespace coretest;

inline OBID newId(const char* className) {
    return OBID::create(className, kRunImplemId, kTableId);
}

#define FILEV_TEST_NOT_STORED(table)                      \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return nullptr; } \
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }

// A system of the fixture's project whose directory a test gives.
class DirectorySystem : public SystemDouble {
public:
    DirectorySystem(const SecurityLevel& level, const Project& project, const Corporate& corp, const String& directory)
        : ORB_proxy(newId("System"), kPresent), SystemDouble(level), project_(project), corp_(corp),
          directory_(directory) {
        tables = project.get()->tableOwner();
    }
    Project project() override { return project_; }
    Corporate corporate() override { return corp_; }
    int changeItem(const Item&) override { return -1; }
    FSDir directory() override { return FSDir(directory_); }
    int fileItemChanged(const File&, const Item&) override { return -1; }
    int reusesCorporateGroups() override { return reusing; }
    // These tests make no system versions and reuse no corporate file versions.
    SystemVersion createVersion(const ConfigVersion&, const SystemVersion&) override { return SystemVersion(); }
    FileVersion findReusedFileVersion(const FileVersion&) override { return FileVersion(); }

    int reusing = 0;

private:
    Project project_;
    Corporate corp_;
    String directory_;
};

// A project that records the versions it is asked to let follow, and answers followAnswer; with
// ownItems set, its items are their own counterparts.
class FollowingProject : public ProjectDouble, public virtual ProjectCalls {
public:
    FollowingProject() : ORB_proxy(newId("Project"), kPresent) {}
    const std::type_info& typeId() const override { return typeid(FollowingProject); }
    Item findCreateItem(const String&, const ItemType&, Item) override { return Item(); }
    // The item itself when it is this project's and ownItems is set; else none.
    Item findQualifiedItem(const Item& item) override {
        return ownItems && !item.isNull() && item.get()->project().get() == this ? item : Item();
    }
    Item findCreateQualifiedItem(const Item&) override { return Item(); }
    int checkConfigVersions(const Version& version, int linkStatus) override {
        followed.push_back(handleId(version));
        statuses.push_back(linkStatus);
        return followAnswer;
    }

    std::vector<OBID> followed;
    std::vector<int> statuses;
    int followAnswer = 0;
    bool ownItems = false;
};

// A configuration of a name, present and never stored.
class ConfigD : public Config_proxy {
public:
    explicit ConfigD(const char* name) : ConfigD(newId("Config"), name) {}
    const std::type_info& typeId() const override { return typeid(ConfigD); }
    FILEV_TEST_NOT_STORED("config3")
    String name() override { return name_; }

private:
    ConfigD(const OBID& id, const char* name) : ORB_proxy(id, kPresent), Config_proxy(id), name_(name) {}

    String name_;
};

// A configuration version of a configuration.
class ContextD : public NeutralLevelVersion<TestConfigVersion> {
public:
    explicit ContextD(const Config& config) : ORB_proxy(newId("ConfigVersion"), kPresent), config_(config) {}
    FILEV_TEST_NOT_STORED("configv3")
    Config config() override { return config_; }

private:
    Config config_;
};

// The file version class of the tests: what the files make for every class.
class TestVersion : public FileVersion_proxy {
public:
    explicit TestVersion(const OBID& id) : ORB_proxy(id, kNotFetched), FileVersion_proxy(id) {}
    TestVersion(const File& file, const FileVersion& base, const Config& config, const VersionNumber& number,
                int initialScope)
        : FileVersion_proxy(FileVersion_classInfo, file, base, config, number, initialScope) {}
    const std::type_info& typeId() const override { return typeid(TestVersion); }

    static FileVersion make(const File& file, const FileVersion& base, const Config& config,
                            const VersionNumber& number, int initialScope) {
        return FileVersion(new TestVersion(file, base, config, number, initialScope));
    }
};

class FileVersionTest : public PropRefTest {
protected:
    void SetUp() override {
        PropRefTest::SetUp();
        run("CREATE TABLE transobj0 (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254))");
        run(testsupport::DescribedRow::createTable("file3", &File_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("filevl3", &FileVersionList_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("filev3", &FileVersion_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("mergelink3", &MergeLink_proxy::describeColumns));
        run("CREATE TABLE systemv3 (c_id VARCHAR(80) PRIMARY KEY, c_status SMALLINT)");
        run(testsupport::DescribedRow::createTable("sysfilink3", &SystemFileLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("sysfiref3", &SystemFileReference_proxy::describeColumns));
        run("DROP TABLE fipropref3");
        run(testsupport::DescribedRow::createTable("fipropref3", &FilePropertyReference_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("sgrfilink3", &SavedGroupFileLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("cnfphlink3", &ConfigPhaseLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("phsyslink3", &PhaseSystemLink_proxy::describeColumns));
        for (const char* name : {"File", "FileVersion", "FileVersionList", "SystemVersion"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        programFiles = useTestFiles();
        programSystemVersions = useTestSystemVersions();
        // Saving a version's properties asks for this process's read lock.
        locks.held = {LockClientDouble::kFirstLock};
        for (int fileClass = 0; fileClass <= 4; ++fileClass) {
            File_proxy::setVersionMaker(fileClass, fileClass == 0 ? nullptr : &TestVersion::make);
        }
        client.hold(level, role("owner"));
        request_.reply().setAccepted(request_.verifier());
        BOA::pushContext(&request_);
        Message catalogue(ERROR, 112133);
        previousLog_ = FSActionLogFile::setUp();
        ASSERT_EQ(FSDir(repoText()).create(1), 0) << raisedText();
        Transaction::setLogDirectory(repoText());
        followingProxy = new FollowingProject();
        project = Project(followingProxy);
        // The files and their versions count their rights at the project.
        client.hold(SecurityLevel(static_cast<SecurityLevel_proxy*>(followingProxy)), role("owner"));
        fileSystem = System(new DirectorySystem(level, project, corp, repoText()));
        item = Item(new Item_proxy(newId("Item"), project, Item(), String("chart"), ItemType("class")));
        config = Config(new ConfigD("Release"));
        otherConfig = Config(new ConfigD("Trial"));
        context = ConfigVersion(new ContextD(config));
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
        for (int fileClass = 0; fileClass <= 4; ++fileClass) File_proxy::setVersionMaker(fileClass, nullptr);
        ORB_admin::instance()->setFactory(File_classInfo, programFiles);
        ORB_admin::instance()->setFactory(SystemVersion_classInfo, programSystemVersions);
        context = ConfigVersion();
        config = otherConfig = Config();
        item = Item();
        fileSystem = System();
        records.clear();
        PropRefTest::TearDown();
    }

    std::string repo() const { return dir.file("repo"); }
    String repoText() const { return String(repo().c_str()); }

    // Runs step inside a transaction level, as a request does: the level's commit, or -1
    // when begin or the step failed (the level then rolls back).
    template <class Step>
    int inTransaction(Step step) {
        TransactionOnLevel transaction;
        if (transaction.begin() != 0 || step() != 0) return -1;
        return transaction.commit();
    }

    // A new file of the system of the class, created in a committed transaction.
    File newFile(int fileClass, int scope = 3) {
        const File made(
            new TestFile(fileSystem, item, FileType("text"), scope, static_cast<File::FileClass>(fileClass)));
        EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), 0) << raisedText();
        return made;
    }

    // A new version of file in configuration after base (null: none), in a committed
    // transaction.
    FileVersion newVersion(const File& file, const Config& configuration,
                           const FileVersion& base = FileVersion()) {
        FileVersion made;
        EXPECT_EQ(inTransaction([&] {
                      made = file.get()->newVersion(configuration, base);
                      return made.isNull() ? -1 : 0;
                  }),
                  0)
            << raisedText();
        return made;
    }

    // A system version row of a status, and a link of it to version; the system version's
    // identifier.
    OBID linkSystemVersion(const FileVersion& version, int status) {
        const OBID systemVersion = newId("SystemVersion");
        run("INSERT INTO systemv3 VALUES ('" + text(systemVersion) + "', " + std::to_string(status) + ")");
        run(testsupport::DescribedRow(&SystemFileLink_proxy::describeColumns)
                .set("c_id", newId("SystemFileLink"))
                .set("c_status", 2)
                .set("c_systemv", systemVersion)
                .set("c_file", handleId(version.get()->file()))
                .set("c_filev", handleId(version))
                .insert("sysfilink3"));
        run("COMMIT WORK");
        return systemVersion;
    }

    // A system file reference of a status to version.
    void referTo(const FileVersion& version, int status, const OBID& systemVersion) {
        run(testsupport::DescribedRow(&SystemFileReference_proxy::describeColumns)
                .set("c_id", newId("SystemFileReference"))
                .set("c_name", "r")
                .set("c_type", "t")
                .set("c_systemv", systemVersion)
                .set("c_status", status)
                .set("c_reffile", handleId(version.get()->file()))
                .set("c_reffilev", handleId(version))
                .insert("sysfiref3"));
        run("COMMIT WORK");
    }

    // The status of version in its row.
    std::string storedStatus(const FileVersion& version) {
        return rows("c_status", "filev3 WHERE c_id = '" + text(handleId(version)) + "'");
    }

    static std::string text(const OBID& id) { return id.asString().chars(); }

    std::vector<ControlledClass> records;
    ORB_Factory programFiles = nullptr;
    ORB_Factory programSystemVersions = nullptr;
    FollowingProject* followingProxy = nullptr;
    System fileSystem;
    Item item;
    Config config;
    Config otherConfig;
    ConfigVersion context;

private:
    ReplyContext request_;
    FSActionLog* previousLog_ = nullptr;
};

}  // namespace fileversiontest
