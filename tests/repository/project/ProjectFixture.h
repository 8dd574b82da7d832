// Test support for the projects and their list: the corporate of the corporate tests, built in
// the temporary directory (its tables from "corp_create"), the project class as the factory of
// "Project", the client holding "SuperUser" at the corporate, and helpers that store project
// rows with the tables "proj_create" makes, corporate group versions a project defines (rows of
// "crpgrp0", "crpgrpv0" and the project's "svdgrpv", with the saved group doubles of the
// corporate group tests) and system versions that reuse them (rows of the reusing project's
// "syscplink").
#pragma once

#include "tests/repository/corporate/CorporateFixture.h"
#include "tests/repository/corporate/RootFixture.h"

#include "tests/repository/project/ProjectScript.h"
#include "tests/repository/version/TestSystemVersion.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"
#include "tests/support/DescribedRow.h"

#include <string>
#include <utility>
#include <vector>

namespace projecttest {

using namespace roottest;

// The text form of an identifier, as the rows hold it ("0" for the nil identifier).
inline std::string idText(const OBID& id) { return id.isNil() ? "0" : id.asString().chars(); }

// A system version of a project, for the reuse links that name it.
class SystemVersionD : public TestSystemVersion {
public:
    SystemVersionD(const Project& project, int tableId)
        : SystemVersionD(OBID::create("SystemVersion", kRunImplemId, static_cast<uint32_t>(tableId)), project) {}
    String tableName() override { return String("systemv"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    Project project() override { return project_; }

private:
    SystemVersionD(const OBID& id, const Project& project)
        : ORB_proxy(id, kPresent), TestSystemVersion(id), project_(project) {}

    Project project_;
};

class ProjectTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        corpProxy = builtCorporate();
        client.hold(corpProxy->securityLevel(), corpProxy->findRole(String("SuperUser")));
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        systemVersions.clear();
        savedGroupVersions.clear();
        savedGroups.clear();
        projects.clear();
        RootTest::TearDown();
    }

    // The corporate's project list.
    ProjectList_proxy* list() { return corpProxy->projectList().get(); }

    // A project of the corporate with its tables, its row stored with status and entered in
    // the list.
    Project_proxy* storedProject(const char* name, int tableId, int status = 1) {
        auto* made = new Project_proxy(corp, tableId, String(name));
        projects.push_back(Project(made));
        EXPECT_EQ(runProjectScript("proj_create", tableId), 0) << raisedText();
        EXPECT_EQ(made->Persistent_proxy::insertRow(), 0) << raisedText();
        EXPECT_EQ(made->setStatus(status), 0) << raisedText();
        EXPECT_EQ(list()->enter(Project(made)), 0) << raisedText();
        run("DROP TABLE IF EXISTS svdgrpv" + std::to_string(tableId));
        run("CREATE TABLE svdgrpv" + std::to_string(tableId) + " (c_id VARCHAR(80) PRIMARY KEY, c_crpgrpv VARCHAR(80))");
        run("COMMIT WORK");
        return made;
    }

    // Runs a project script of the installation for the table id: 0 or -1.
    int runProjectScript(const char* name, int tableId) {
        return projecttest::runProjectScript(name, tableId, kDatabaseName);
    }

    // A corporate group version that project definer defines (its group, its version row and
    // a saved group version row in the definer's "svdgrpv").
    OBID definedVersion(Project_proxy* definer) {
        const uint32_t tableId = static_cast<uint32_t>(definer->ownerId());
        const OBID group = OBID::create("CorporateGroup", kRunImplemId, 0);
        const OBID version = OBID::create("CorporateGroupVersion", kRunImplemId, 0);
        // The group and its version name a saved group and its version, which the ORB holds.
        auto* savedGroup = new corporatetest::SavedGroupD(log, Project(definer));
        savedGroups.push_back(SavedGroup(savedGroup));
        auto* savedGroupVersion = new corporatetest::SavedGroupVersionD(log, "saved", Project(definer));
        savedGroupVersions.push_back(SavedGroupVersion(savedGroupVersion));
        const OBID saved = savedGroup->id();
        const OBID savedVersion = savedGroupVersion->id();
        run(testsupport::DescribedRow(&CorporateGroup_proxy::describeColumns)
                .set("c_id", group)
                .set("c_corporate", corpProxy->id())
                .set("c_project", definer->id())
                .set("c_svdgrp", saved)
                .set("c_name", "G" + idText(group))
                .insert("crpgrp0"));
        run(testsupport::DescribedRow(&CorporateGroupVersion_proxy::describeColumns)
                .set("c_id", version)
                .set("c_object", group)
                .set("c_versionnr", 1)
                .set("c_svdgrpv", savedVersion)
                .set("c_comments", "c")
                .insert("crpgrpv0"));
        run("INSERT INTO svdgrpv" + std::to_string(tableId) + " VALUES ('" + idText(savedVersion) + "', '" +
            idText(version) + "')");
        run("COMMIT WORK");
        return version;
    }

    // A system version of project user that reuses version (a row of the user's "syscplink").
    void reuse(Project_proxy* user, const OBID& version) {
        auto* made = new SystemVersionD(Project(user), user->ownerId());
        systemVersions.push_back(SystemVersion(made));
        const std::string tid = std::to_string(user->ownerId());
        run("INSERT INTO syscplink" + tid + " VALUES ('" +
            idText(OBID::create("SystemCorporateLink", kRunImplemId, static_cast<uint32_t>(user->ownerId()))) + "', 0, '" +
            idText(made->id()) + "', '" + idText(version) + "')");
        run("COMMIT WORK");
    }

    // The status stored in project0 for the project.
    std::string storedStatus(const Project_proxy* project) {
        return query("SELECT c_status FROM project0 WHERE c_id = '" + idText(project->id()) + "'");
    }

    // How many UPDATE statements since a trace length name the table.
    int updatesOf(const std::string& table, std::size_t since) const {
        const std::string text = traceSince(since);
        int found = 0;
        for (std::size_t at = text.find("UPDATE " + table); at != std::string::npos;
             at = text.find("UPDATE " + table, at + 1)) {
            ++found;
        }
        return found;
    }

    Corporate_proxy* corpProxy = nullptr;
    std::vector<Project> projects;
    std::vector<SystemVersion> systemVersions;
    std::vector<SavedGroup> savedGroups;
    std::vector<SavedGroupVersion> savedGroupVersions;
    corporatetest::Log log;
};

}  // namespace projecttest
