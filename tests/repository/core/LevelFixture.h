// Test support for the security levels, roles, users and user-role links: a top level (the
// corporate of table id 0, over the generated Corporate placeholder, with real roles and users
// found by name and made through RoleCreator), a project level below it (table id 3, a
// project), a controlled class of table id 0 (Gate, table "gate0") beside Door of table id 3, and a fixture over the row fixture with the tables of both owners made,
// the scripted client installed (user name "owner", holding nothing) and the users "owner" and
// "admin" made without checks, "admin" linked to "SuperUser" at the top level with use 2.
#pragma once

#include "AccessFixture.h"

#include "orb/ORB_admin.h"
#include "repository/project/Project_proxy.h"
#include "tests/repository/core/RowFixture.h"
#include "repository/core/RoleCreator.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "tests/support/DescribedRow.h"

#include <map>
#include <string>
#include <vector>

namespace coretest {

// The corporate as the top level: roles and users of its maps (names taken without white
// space), projects of its list; the level operations are SecurityLevel_proxy's.
class TopLevel : public CorporateDouble, public virtual RoleCreator {
public:
    TopLevel() : ORB_proxy(OBID::create("Corporate", kRunImplemId, 0), kPresent) {}

    using CorporateDouble::createRole;
    Role createRole(const String& name, int check) override {
        const Role made(new Role_proxy(name, Corporate(this)));
        roleNames[name.chars()] = made;
        if (made.get()->create(check) == 0) return made;
        roleNames.erase(name.chars());
        return Role();
    }
    Role findRole(const String& name) override { return CorporateDouble::findRole(removeWhiteSpace(name, 80)); }
    User guestUser() override {
        ++guestLookups;
        const auto found = userNames.find("Guest");
        return found == userNames.end() ? User() : found->second;
    }
    User findUser(const String& name) override {
        ++userLookups;
        const auto found = userNames.find(removeWhiteSpace(name, 80).chars());
        return found == userNames.end() ? User() : found->second;
    }
    ORB_Sequence<Project> projects() override { return projectList; }
    ORB_Sequence<SecurityLevel> subLevels() override {
        ORB_Sequence<SecurityLevel> levels;
        for (int32_t i = 0; i < projectList.length; ++i) {
            *levels.at(levels.length, 1) = SecurityLevel(static_cast<SecurityLevel_proxy*>(projectList[i].get()));
        }
        return levels;
    }
    Corporate corporate() override { return Corporate(this); }

    ORB_Sequence<ControlledClass> controlledClasses() override { return SecurityLevel_proxy::controlledClasses(); }
    ControlledClass findControlledClass(const RepositoryId& classId) override {
        return SecurityLevel_proxy::findControlledClass(classId);
    }
    ORB_Sequence<UserRoleLink> roleLinks(const User& user) override { return SecurityLevel_proxy::roleLinks(user); }
    UserRoleLink createUserRoleLink(const String& userName, const Role& role, UserRoleLink::Use use) override {
        return SecurityLevel_proxy::createUserRoleLink(userName, role, use);
    }
    UserRoleLink findUserRoleLink(const User& user, const Role& role) override {
        return SecurityLevel_proxy::findUserRoleLink(user, role);
    }
    ORB_Sequence<Role> effectiveRoles() override { return SecurityLevel_proxy::effectiveRoles(); }
    int activate(const String& role) override { return SecurityLevel_proxy::activate(role); }
    int deactivate(const String& role) override { return SecurityLevel_proxy::deactivate(role); }
    int destroy() override { return SecurityLevel_proxy::destroy(); }
    int createControlledClasses() override { return classesResult; }

    std::map<std::string, User> userNames;
    ORB_Sequence<Project> projectList;
    int userLookups = 0;
    int guestLookups = 0;
    int classesResult = 0;
};

// A project below the top level, of table id kTableId.
class ProjectLevel : public Project_proxy {
public:
    explicit ProjectLevel(const Corporate& corp)
        : ORB_proxy(OBID::create("Project", kRunImplemId, kTableId), kPresent),
          Project_proxy(OBID::create("Project", kRunImplemId, kTableId)), corp_(corp) {
        setTableId(static_cast<int>(kTableId));
    }
    const std::type_info& typeId() const override { return typeid(ProjectLevel); }

    Corporate corporate() override { return corp_; }
    SecurityLevel superLevel() override {
        return corp_.isNull() ? SecurityLevel() : SecurityLevel(static_cast<SecurityLevel_proxy*>(corp_.get()));
    }
    int createControlledClasses() override { return 0; }
    String name() override { return String("project"); }

private:
    Corporate corp_;
};

inline const ORB_MethodEntry kGateMethods[] = {{"_packObject()", 0, nullptr}};
inline const ORB_ClassInfo kGateInfo = {"Gate", "Gate", 1, kGateMethods, {0, 0, 0}};

// A controlled object of the corporate (table id 0) at the top level.
class Gate_proxy : public virtual ControlledObject_proxy {
public:
    explicit Gate_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

    const std::type_info& typeId() const override { return typeid(Gate_proxy); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Gate_proxy)) return this;
        return ControlledObject_proxy::castTo(type);
    }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    String fullName() override { return String("Gate"); }
    String tableName() override { return String("gate0"); }
    TableOwner* tableOwner() override { return &owner_; }

private:
    TableOwner owner_{0};
};

inline ORB_proxy* makeGate(const OBID& id) { return new Gate_proxy(id); }
inline const ORB_ClassRegistration kGateRegistration[] = {{&kGateInfo, &typeid(Gate_proxy), &makeGate}};

class LevelTest : public RowTest {
protected:
    void SetUp() override {
        RowTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        repository_registerClasses();
        ORB_registerTable(kDoorRegistration, 1);
        ORB_registerTable(kGateRegistration, 1);
        ORB_admin::instance()->fillRegistry();
        for (const char* suffix : {"0", "3"}) makeTables(suffix);
        run(testsupport::DescribedRow::createTable("role0", &Role_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("user0", &User_proxy::describeColumns));
        run("CREATE TABLE door3 (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER)");
        run("CREATE TABLE gate0 (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER)");
        top = new TopLevel();
        corp = Corporate(top);
        topLevel = SecurityLevel(static_cast<SecurityLevel_proxy*>(top));
        projectProxy = new ProjectLevel(corp);
        project = SecurityLevel(static_cast<SecurityLevel_proxy*>(projectProxy));
        *top->projectList.at(0, 1) = Project(projectProxy);
        ASSERT_FALSE(top->createRole(String("SuperUser"), 0).isNull()) << raisedText();
        owner = makeUser("owner");
        admin = makeUser("admin");
        ASSERT_FALSE(link(admin, role("SuperUser"), topLevel, UserRoleLink::ActiveByDefault).isNull()) << raisedText();
        top->user = owner;
        ASSERT_TRUE(raised().empty()) << raisedText();
    }
    void TearDown() override {
        top->projectList.clear();
        top->userNames.clear();
        top->roleNames.clear();
        top->user = User();
        owner = User();
        admin = User();
        project = SecurityLevel();
        topLevel = SecurityLevel();
        corp = Corporate();
        RowTest::TearDown();
    }

    void makeTables(const std::string& suffix) {
        using testsupport::DescribedRow;
        run(DescribedRow::createTable("usrolink" + suffix, &UserRoleLink_proxy::describeColumns));
        run(DescribedRow::createTable("roleright" + suffix, &RoleRight_proxy::describeColumns));
        run(DescribedRow::createTable("controlc" + suffix, &ControlledClass_proxy::describeColumns));
        run(DescribedRow::createTable("propval" + suffix, &PropertyValue_proxy::describeColumns));
        run(DescribedRow::createTable("propitr" + suffix, &PropertyItemRef_proxy::describeColumns));
    }

    // A user of the corporate made without checks (with its personal role and link).
    User makeUser(const char* name) {
        const User made(new User_proxy(String(name), corp));
        top->userNames[name] = made;
        EXPECT_EQ(made.get()->create(0), 0) << raisedText();
        return made;
    }
    // A role of the corporate made without the check.
    Role makeRole(const char* name) { return top->createRole(String(name), 0); }
    Role role(const char* name) { return top->roleNames[name]; }
    // An unchecked link of user to role at level.
    UserRoleLink link(const User& user, const Role& granted, const SecurityLevel& at, UserRoleLink::Use use) {
        return at.get()->createUserRoleLinkLocal(user, granted, use, 0);
    }
    // The client holds role at level.
    void hold(const SecurityLevel& at, const char* name) { client.hold(at, role(name)); }

    // The SELECT statements of the trace that name table.
    int selects(const std::string& table, std::size_t since = 0) const {
        const std::string text = traceSince(since);
        int found = 0;
        for (std::size_t at = text.find("SELECT"); at != std::string::npos; at = text.find("SELECT", at + 1)) {
            const std::size_t end = text.find('\n', at);
            if (text.substr(at, end - at).find("FROM " + table) != std::string::npos) ++found;
        }
        return found;
    }
    std::size_t traceLength() const { return trace().size(); }
    // How many rows of table the stock client sees.
    int count(const std::string& table) {
        const std::string out = rows("COUNT(*)", table);
        return std::atoi(out.c_str());
    }
    std::string rows(const std::string& columns, const std::string& table) {
        run("COMMIT WORK");
        const testsupport::ProgramResult result = testsupport::runProgram(
            {"sqlite3", dir.file(std::string(kDatabaseName) + ".db"), "SELECT " + columns + " FROM " + table});
        return result.output + result.errors;
    }

    ScriptedClient client;
    TopLevel* top = nullptr;
    ProjectLevel* projectProxy = nullptr;
    Corporate corp;
    SecurityLevel topLevel;
    SecurityLevel project;
    User owner;
    User admin;
};

}  // namespace coretest
