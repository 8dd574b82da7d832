// Test support for the corporate root object: the row fixture's database (made as dbinit
// makes it) with the corporate tables built by the installation's "corp_create", the
// repository's classes registered, a directory of all repositories in the temporary directory,
// a client named "owner" whose user the corporate finds by name, and the project classes'
// makers over a project list and projects of the tests.
#pragma once

#include "tests/repository/core/AccessFixture.h"

#include "repository/core/Transaction.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/corporate/ProjectMakers.h"
#include "repository/project/ProjectClassMakers.h"
#include "repository/project/ProjectList_proxy.h"
#include "repository/project/Project_proxy.h"

#include <map>
#include <string>
#include <vector>

namespace roottest {

using namespace coretest;

// The client in force: the scripted client whose user is the corporate's user of its name;
// with superUser set it holds "SuperUser" at every level, as a client whose user's link to
// the role is active by default does.
class NamedClient : public ScriptedClient {
public:
    User currentUser(const Corporate& corporate) override {
        return corporate.isNull() ? User() : corporate.get()->findUser(name);
    }
    int hasRole(const SecurityLevel& level) override { return superUser ? 1 : ScriptedClient::hasRole(level); }

    bool superUser = false;
};

// A project of the corporate with its own table id, present; its create step answers what
// the test sets, storing its row when that is 0.
class ProjectD : public Project_proxy {
public:
    ProjectD(const Corporate& corporate, long tableId, const String& name) : Project_proxy(corporate, tableId, name) {}
    // A project of no corporate whose identifier carries its table id.
    ProjectD(const String& name, int tableId)
        : ORB_proxy(OBID::create("Project", kRunImplemId, static_cast<uint32_t>(tableId)), kPresent),
          Project_proxy(Corporate(), tableId, name) {}
    const std::type_info& typeId() const override { return typeid(ProjectD); }
    int createControlledClasses() override { return 0; }
    int create() override { return createAnswer != 0 ? createAnswer : Persistent_proxy::insertRow(); }
    // A project made so has no lists to pass rights to: its own part takes them.
    int copyRights(const RightsIndex& rights) override { return ControlledObject_proxy::copyRights(rights); }

    int createAnswer = 0;
};

// The corporate's project list, stored in "projectl0"; passing rights fails without a word when
// the test says so.
class ProjectListD : public ProjectList_proxy {
public:
    explicit ProjectListD(const Corporate& corporate)
        : RepositoryObject_proxy(ProjectList_classInfo, 0u),
          ControlledList_proxy(ProjectList_classInfo, ControlledObject(corporate.get()), 0u),
          ProjectList_proxy(corporate) {}
    const std::type_info& typeId() const override { return typeid(ProjectListD); }
    int copyRights(const RightsIndex& rights) override {
        return refuseRights ? -1 : ProjectList_proxy::copyRights(rights);
    }

    bool refuseRights = false;
};

// The project classes' makers over the doubles: each call is logged; a new project's create
// step answers projectAnswer, unless the test asks for real projects.
class MakersD : public ProjectClassMakers {
public:
    ProjectList newProjectList(const Corporate& corporate) override {
        log.push_back("newProjectList");
        if (refuseList) return ProjectMakers::newProjectList(corporate);
        list = new ProjectListD(corporate);
        return ProjectList(list);
    }
    Project newProject(const Corporate& corporate, long tableId, const String& name) override {
        log.push_back("newProject " + std::string(name.chars()) + " " + std::to_string(tableId));
        if (realProjects) return ProjectClassMakers::newProject(corporate, tableId, name);
        auto* made = new ProjectD(corporate, tableId, name);
        made->createAnswer = projectAnswer;
        return Project(made);
    }
    int addToIndex(const ProjectList& in, const Project& project) override {
        log.push_back("addToIndex " + std::string(project.get()->name().chars()));
        return ProjectClassMakers::addToIndex(in, project);
    }

    ProjectListD* list = nullptr;
    int projectAnswer = 0;
    bool refuseList = false;
    // New projects are the project class's own, not doubles.
    bool realProjects = false;
    std::vector<std::string> log;
};

// The row fixture with the repository's classes, the corporate tables made by the installation's
// script, the directory "repos" for the repositories, the named client, and the makers.
class RootTest : public RowTest {
protected:
    void SetUp() override {
        RowTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        repository_registerClasses();
        ORB_admin::instance()->fillRegistry();
        ProjectMakers::install(&makers);
#ifdef STRATMIG_TOOL_DIR
        ZQUBEnvironment::instance()->set("ZQ_dbtooldir", STRATMIG_TOOL_DIR, ZQVar::PW);
#endif
        reposDir = dir.path() + "/repos";
        ASSERT_EQ(::mkdir(reposDir.c_str(), 0755), 0);
    }
    void TearDown() override {
        if (Transaction::active()) Transaction::abort();
        corp = Corporate();
        ProjectMakers::install(nullptr);
        RowTest::TearDown();
    }

    // A new corporate named name under the repositories' directory, not yet stored.
    Corporate_proxy* newCorporate(const char* name = "corp1") {
        auto* made = new Corporate_proxy(String(name), String(reposDir.c_str()));
        corp = Corporate(made);
        return made;
    }

    // A new corporate whose tables are made and whose storage is built, committed.
    Corporate_proxy* builtCorporate(const char* name = "corp1") {
        Corporate_proxy* made = newCorporate(name);
        EXPECT_EQ(made->runCreateScript(), 0) << raisedText();
        EXPECT_EQ(made->create(), 0) << raisedText();
        run("COMMIT WORK");
        return made;
    }

    // The names of the columns of table, in order, as the stock client reports them.
    std::vector<std::string> tableColumns(const std::string& table) {
        run("COMMIT WORK");
        const testsupport::ProgramResult result = testsupport::runProgram(
            {"sqlite3", dir.file(std::string(kDatabaseName) + ".db"), "PRAGMA table_info(" + table + ")"});
        std::vector<std::string> names;
        std::size_t at = 0;
        while (at < result.output.size()) {
            const std::size_t end = result.output.find('\n', at);
            const std::string line = result.output.substr(at, end - at);
            const std::size_t first = line.find('|');
            names.push_back(line.substr(first + 1, line.find('|', first + 1) - first - 1));
            at = end == std::string::npos ? result.output.size() : end + 1;
        }
        return names;
    }

    // The lines the stock client prints for a query.
    std::string query(const std::string& sql) {
        run("COMMIT WORK");
        const testsupport::ProgramResult result =
            testsupport::runProgram({"sqlite3", dir.file(std::string(kDatabaseName) + ".db"), sql});
        return result.output + result.errors;
    }

    NamedClient client;
    MakersD makers;
    std::string reposDir;
    Corporate corp;
};

}  // namespace roottest
