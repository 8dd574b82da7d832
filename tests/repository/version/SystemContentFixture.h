// Test support for the system version record, its file and group links and its file
// references: doubles of a configuration, groups and group versions, the lists a system
// version owns (recording when they forget their members), and a system version of the
// property reference fixture's project whose context, changeability and refused actions a
// test sets and which counts the changes of its file links; and a fixture over the property reference fixture (table id 3) with the tables
// "systemv3", "sysfilink3", "sysgrlink3", "sysfiref3", "cnfphlink3" and "phsyslink3", the
// class records of the system version, the links and the references, TestSystemVersion as the
// factory of system versions, a "document" system version, two files of a "system" system
// with their versions, two configurations, the reference and corporate link lists, and a
// stored system version row naming them.
#pragma once

#include "TestSystemVersion.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/repository/core/PropRefFixture.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/repository/files/FilePropRefFixture.h"

#include "convert/TableDump.h"
#include "database/DbTransaction.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "repository/version/SystemFileReferenceList_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/files/Group_proxy.h"
#include "tests/repository/files/TestGroupVersion.h"
#include "support/DumpWriter.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "tests/support/DescribedRow.h"

#include <string>
#include <vector>

namespace systemtest {

using namespace coretest;
using corporatetest::layout;
using filestest::ContextD;
using filestest::FileD;
using filestest::FileVersionD;

inline OBID newId(const char* className) {
    return OBID::create(className, kRunImplemId, kTableId);
}

// The row operations the doubles below leave alone.
#define SYSTEM_TEST_NOT_STORED(table)                     \
    String tableName() override { return String(table); } \
    TableOwner* tableOwner() override { return nullptr; } \
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }

// A configuration, present and never stored, compared by identity.
class ConfigD : public Config_proxy {
public:
    ConfigD() : ConfigD(newId("Config")) {}
    SYSTEM_TEST_NOT_STORED("config3")
    const std::type_info& typeId() const override { return typeid(ConfigD); }

private:
    explicit ConfigD(const OBID& id) : ORB_proxy(id, kPresent), Config_proxy(id) {}
};

// A group, and a version of it.
class GroupD : public Group_proxy {
public:
    GroupD() : ORB_proxy(newId("Group"), kPresent) {}
    SYSTEM_TEST_NOT_STORED("group3")
};

class GroupVersionD : public TestGroupVersion {
public:
    explicit GroupVersionD(const Group& group) : ORB_proxy(newId("GroupVersion"), kPresent), group_(group) {}
    SYSTEM_TEST_NOT_STORED("groupv3")
    Group group() override { return group_; }

private:
    Group group_;
};

// The property reference fixture's system version with a context, a changeability and
// refused actions a test sets (a refused action gets 112105, "testsysv" line 1).
class ContentSystemVersion : public SystemVersionDouble {
public:
    ContentSystemVersion(const Project& project, const System& system, const Corporate& corp, const SecurityLevel& level)
        : ORB_proxy(newId("SystemVersion"), kPresent), SystemVersionDouble(project, system, corp, level) {}

    ConfigVersion currentContext() override { return context; }
    void fileLinkChanged() override {
        ++fileLinkChanges;
        SystemVersionDouble::fileLinkChanged();
    }
    int isChangeable() override { return changeable; }
    using SystemVersionDouble::checkPermission;
    int checkPermission(int action) override {
        if ((action & refused) == 0) return SystemVersionDouble::checkPermission(action);
        raiseServerError(112105, "testsysv", 1) << "modify" << objectHandle(this) << "Role B";
        return -1;
    }

    ConfigVersion context;
    int changeable = 1;
    int refused = 0;
    int fileLinkChanges = 0;
};

class SystemContentTest : public PropRefTest {
protected:
    void SetUp() override {
        ZQUBEnvironment::instance()->set("ZQ_verbose_exceptions", "1", ZQVar::PW);
        PropRefTest::SetUp();
        programFactory = useTestSystemVersions();
        run(testsupport::DescribedRow::createTable("systemv3", &SystemVersion_proxy::describeColumns));
        for (const char* link : {"sysfilink3 (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER, c_status INTEGER, "
                                 "c_systemv VARCHAR(80), c_file VARCHAR(80), c_filev VARCHAR(80))",
                                 "sysgrlink3 (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER, c_status INTEGER, "
                                 "c_systemv VARCHAR(80), c_group VARCHAR(80), c_groupv VARCHAR(80))"}) {
            run(std::string("CREATE TABLE ") + link);
        }
        run(testsupport::DescribedRow::createTable("sysfiref3", &SystemFileReference_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("cnfphlink3", &ConfigPhaseLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("phsyslink3", &PhaseSystemLink_proxy::describeColumns));
        for (const char* classId : {"SystemVersion", "SystemFileLink", "SystemGroupLink", "SystemFileReference"}) {
            records.push_back(makeRecord(classId, kAllActions));
        }
        dynamic_cast<SystemDouble*>(system.get())->systemType = String("document");
        documentVersionProxy = new ContentSystemVersion(project, system, corp, level);
        documentVersion = SystemVersion(documentVersionProxy);
        fileSystemProxy = new SystemDouble(level);
        fileSystem = System(fileSystemProxy);
        context = ConfigVersion(new ContextD());
        otherContext = ConfigVersion(new ContextD());
        fileProxy = new FileD("a", project);
        fileProxy->inSystem = fileSystem;
        file = File(fileProxy);
        otherProxy = new FileD("b", project);
        otherProxy->inSystem = fileSystem;
        other = File(otherProxy);
        firstVersion = FileVersion(new FileVersionD("a 1", file, project, 1000));
        secondVersion = FileVersion(new FileVersionD("a 2", file, project, 2000));
        otherVersion = FileVersion(new FileVersionD("b 1", other, project, 1000));
        fileProxy->selected[context.get()] = firstVersion;
        fileProxy->selected[otherContext.get()] = secondVersion;
        documentVersionProxy->context = context;
        dynamic_cast<SystemDouble*>(system.get())->tables = project.get()->tableOwner();
        config = Config(new ConfigD());
        otherConfig = Config(new ConfigD());
        references = SystemFileReferenceList(new SystemFileReferenceList_proxy(newId("SystemFileReferenceList")));
        corporateLinks = SystemCorporateLinkList(new SystemCorporateLinkList_proxy(newId("SystemCorporateLinkList")));
        client.hold(level, role("owner"));
        run("COMMIT WORK");
    }
    void TearDown() override {
        references = SystemFileReferenceList();
        corporateLinks = SystemCorporateLinkList();
        config = otherConfig = Config();
        fileProxy->selected.clear();
        firstVersion = secondVersion = otherVersion = FileVersion();
        file = other = File();
        context = otherContext = ConfigVersion();
        documentVersion = SystemVersion();
        fileSystem = System();
        records.clear();
        PropRefTest::TearDown();
    }

    // Every later UPDATE of table fails in the engine.
    void refuseUpdates(const std::string& table) {
        run("CREATE TRIGGER refused BEFORE UPDATE ON " + table + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        run("COMMIT WORK");
    }

    // The text of a handle's identifier as a column holds it ("0" for a null handle).
    template <class Handle>
    static std::string idText(const Handle& handle) {
        const OBID id = handleId(handle);
        return id.isNil() ? "0" : id.asString().chars();
    }
    static std::string idText(const OBID& id) { return id.isNil() ? "0" : id.asString().chars(); }

    // A row written directly into table.
    void insert(const char* table, const DatabaseObject& row) {
        theDatabase().newInsert();
        theDatabase().insertInto(table);
        theDatabase().insertRow(row);
        EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
    }

    // The identifier of a list of the document version whose dumped row (rights 0, new-child
    // rights 1) the table engine restored into table, emptied first.
    template <class Proxy>
    OBID restoredList(const char* className, const std::string& table) {
        const OBID dumped = newId(className);
        dumpwriter::DumpFile dump;
        dump.record(testsupport::DescribedRow(&Proxy::describeColumns)
                        .set("c_id", dumped)
                        .set("c_owner", documentVersion.get()->id())
                        .set("c_hasncacl", 1)
                        .dumpRecord());
        EXPECT_TRUE(dump.writeTo(dir.file(table + ".tbl")));
        run("DELETE FROM " + table);
        run("COMMIT WORK");
        testing::internal::CaptureStdout();
        int restored = -1;
        {
            DbTransaction pass(theDatabase());
            EXPECT_EQ(pass.status(), 0) << raisedText();
            TableDump<Proxy> restorer(static_cast<int>(kTableId));
            restored = restorer.restore(String(dir.path().c_str()));
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table " + table + " ...\n");
        EXPECT_EQ(restored, 0) << raisedText();
        return dumped;
    }

    // A "systemv3" row of the system in configuration with scope, based on the document
    // version and naming the owned lists, and its identifier.
    OBID insertVersionRow(const Config& configuration, int scope = 3, const char* number = "1.2") {
        const OBID id = newId("SystemVersion");
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_hasacl", 0);
        row.add("c_customfvlinkl", newId("LevelCustomFileLinkList"));
        row.add("c_object", system.get()->id());
        row.add("c_basev", documentVersion.get()->id());
        row.add("c_versionnr", VersionNumber(number));
        row.add("c_status", static_cast<short>(2));
        row.add("c_comments", "frozen for the release");
        row.add("c_creator", "owner");
        row.add("c_updator", "other");
        row.add("c_createtime", Date(1000));
        row.add("c_updatetime", Date(2000));
        row.add("c_freezetime", Date(3000));
        row.add("c_config", handleId(configuration));
        row.add("c_sysfilinkl", newId("SystemFileLinkList"));
        row.add("c_sysfirefl", references.get()->id());
        row.add("c_extlinkl", newId("ExternalLinkList"));
        row.add("c_sysgrlinkl", newId("SystemGroupLinkList"));
        row.add("c_syscplinkl", corporateLinks.get()->id());
        row.add("c_proprefl", newId("PropertyReferenceList"));
        row.add("c_iscope", static_cast<short>(scope));
        insert("systemv3", row);
        return id;
    }

    std::vector<ControlledClass> records;
    ORB_Factory programFactory = nullptr;
    ContentSystemVersion* documentVersionProxy = nullptr;
    SystemVersion documentVersion;
    SystemDouble* fileSystemProxy = nullptr;
    System fileSystem;
    ConfigVersion context;
    ConfigVersion otherContext;
    FileD* fileProxy = nullptr;
    File file;
    FileD* otherProxy = nullptr;
    File other;
    FileVersion firstVersion;
    FileVersion secondVersion;
    FileVersion otherVersion;
    Config config;
    Config otherConfig;
    SystemFileReferenceList references;
    SystemCorporateLinkList corporateLinks;
};

}  // namespace systemtest
