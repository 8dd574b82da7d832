// Test support for the groups, group lists and the group version record over the program's
// classes: a system of the fixture's project and corporate holding a group list a test gives it, a
// named configuration, and a fixture over the group fixture with the project's group, group list,
// full group version, saved group, merge link, selection and member tables made, the class records
// of the lists and the saved group, TestGroupVersion as the factory and maker of group versions
// (unless a fixture asks for the program's), and a project at the fixture's level with the system.
#pragma once

#include "GroupFixture.h"
#include "TestGroupVersion.h"

#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/GroupList_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/version/MergeLink_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "tests/repository/project/TestConfigVersion.h"
#include "tests/support/DescribedRow.h"

#include <map>
#include <string>

namespace grouprecordtest {

using namespace groupstest;

inline OBID newId(const char* className) {
    return OBID::create(className, kRunImplemId, kTableId);
}

inline std::string idText(const OBID& id) {
    return id.asString().chars();
}

template <class Handle>
std::string idText(const Handle& handle) {
    return idText(handleId(handle));
}

// The project of the groups: table id 3 of the fixture's corporate at the fixture's level, where
// the class records are.
class GroupProjectD : public ProjectDouble {
public:
    GroupProjectD(const SecurityLevel& level, const Corporate& corp)
        : ORB_proxy(OBID::create("Project", kRunImplemId, kTableId), kPresent), level_(level), corp_(corp) {}
    const std::type_info& typeId() const override { return typeid(GroupProjectD); }
    SecurityLevel securityLevel() override { return level_; }
    Corporate corporate() override { return corp_; }

private:
    SecurityLevel level_;
    Corporate corp_;
};

// The system of the groups: of the groups' project and the fixture's corporate, with the group
// list a test gives it.
class GroupSystemD : public SystemDouble {
public:
    GroupSystemD(const SecurityLevel& level, const Project& project, const Corporate& corp)
        : ORB_proxy(newId("System"), kPresent), SystemDouble(level), corp_(corp) {
        inProject = project;
        tables = project.get()->tableOwner();
    }
    Corporate corporate() override { return corp_; }
    // Messages name it by its name.
    String name() override { return String("System"); }
    GroupList groupList() override { return groups; }
    // The file of files under "name|type"; null when none.
    using SystemDouble::findFile;
    File findFile(const String& name, const FileType& type) override {
        const auto found = files.find(std::string(name.chars()) + "|" + type.chars());
        return found == files.end() ? File() : found->second;
    }

    GroupList groups;
    std::map<std::string, File> files;

private:
    Corporate corp_;
};

// A configuration of the project with a name, present and never stored.
class NamedConfig : public Config_proxy {
public:
    NamedConfig(const Project& project, const char* name)
        : ORB_proxy(newId("Config"), kPresent), Config_proxy(project, String(name)) {}
    const std::type_info& typeId() const override { return typeid(NamedConfig); }
    String tableName() override { return String("config3"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
};

// A configuration version, present and never stored.
class ContextD : public NeutralLevelVersion<TestConfigVersion> {
public:
    ContextD() : ORB_proxy(newId("ConfigVersion"), kPresent) {}
    String tableName() override { return String("configv3"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
};

class GroupRecordTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        run("DROP TABLE groupv3");
        run(testsupport::DescribedRow::createTable("groupv3", &GroupVersion_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("group3", &Group_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("groupl3", &GroupList_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("svdgrp3", &SavedGroup_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("svdgrpv3", &SavedGroupVersion_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("file3", &File_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("mergelink3", &MergeLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("grpfisel3", &GroupFileSelector_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("grpitsel3", &GroupItemSelector_proxy::describeColumns));
        run("CREATE TABLE cnfphlink3 (c_id VARCHAR(80) PRIMARY KEY, c_configv VARCHAR(80), c_phasev VARCHAR(80))");
        run("CREATE TABLE phsyslink3 (c_id VARCHAR(80) PRIMARY KEY, c_phasev VARCHAR(80), c_systemv VARCHAR(80))");
        run(testsupport::DescribedRow::createTable("sysgrlink3", &SystemGroupLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("systemv3", &SystemVersion_proxy::describeColumns));
        for (const char* classId : {"GroupList", "SavedGroup", "SavedGroupVersion"}) {
            records.push_back(makeRecord(classId, kAllActions));
        }
        if (!programVersions) programFactory = useTestGroupVersions();
        groupProject = Project(new GroupProjectD(level, corp));
        systemProxy = new GroupSystemD(level, groupProject, corp);
        groupSystem = System(systemProxy);
        release = Config(new NamedConfig(groupProject, "Release"));
        other = Config(new NamedConfig(groupProject, "Other"));
        client.hold(level, role("owner"));
    }
    void TearDown() override {
        client.clear();
        release = other = Config();
        groupSystem = System();
        groupProject = Project();
        records.clear();
        if (!programVersions) {
            stopTestGroupVersions();
            ORB_admin::instance()->setFactory(GroupVersion_classInfo, programFactory);
        }
        GroupTest::TearDown();
    }

    // A new group of the system named name, created.
    Group createdGroup(const char* name) {
        const Group made(new Group_proxy(groupSystem, String(name)));
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        return made;
    }

    // The number texts of versions, in order.
    static std::vector<std::string> numbers(const ORB_Sequence<GroupVersion>& versions) {
        std::vector<std::string> all;
        for (int32_t i = 0; i < versions.length; ++i) all.push_back(versions[i].get()->versionNumber().text().chars());
        return all;
    }

    // Set by a fixture before SetUp: the group versions are the program's, not test versions.
    bool programVersions = false;
    ORB_Factory programFactory = nullptr;
    std::vector<ControlledClass> records;
    Project groupProject;
    GroupSystemD* systemProxy = nullptr;
    System groupSystem;
    Config release;
    Config other;
};

}  // namespace grouprecordtest
