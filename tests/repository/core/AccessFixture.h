// Test support for the access control: doubles of a role, a user, a security level and a
// corporate (the generated classes' interfaces, answering only what the access control asks),
// a scripted client holding chosen roles per level, a controlled class of the tests' own
// (Door, table "door3"), and a fixture over the row fixture with the repository's classes
// registered, the tables "door3", "propval3",
// "roleright3" and "controlc3" made, a corporate with the roles
// "SuperUser", "A", "B" and the current user's personal role "owner", one level with the class
// record of Door, and one stored Door.
#pragma once

#include "PropertyFixture.h"

#include "repository/corporate/Corporate_proxy.h"
#include "repository/Registration.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/core/AccessClient.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "templates/AutoIndex.h"
#include "repository/core/PropertyValue_proxy.h"
#include "tests/support/DescribedRow.h"

#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

namespace coretest {

// A role of the corporate (table id 0), present and never stored, named in messages
// "Role <name>".
class RoleDouble : public virtual Role_proxy {
public:
    explicit RoleDouble(const String& name)
        : ORB_proxy(OBID::create("Role", kRunImplemId, 0), kPresent), Role_proxy(name, Corporate()) {}

    String fullName() override { return String("Role ") + roleName(); }
    String tableName() override { return String("role0"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
    ORB_Sequence<User> users(const SecurityLevel&) override { return ORB_Sequence<User>(); }
    ORB_Sequence<UserRoleLink> userLinks(const SecurityLevel&) override { return ORB_Sequence<UserRoleLink>(); }
    UserRoleLink findUserLink(const SecurityLevel&, const String&) override { return {}; }
};

// A user with a personal role, present and never stored.
class UserDouble : public virtual User_proxy {
public:
    UserDouble(const String& name, const Role& personal)
        : ORB_proxy(OBID::create("User", kRunImplemId, 0), kPresent), name_(name), personal_(personal) {}

    String fullName() override { return String("User ") + name_; }
    String userName() override { return name_; }
    Role personalRole() override { return personal_; }
    String tableName() override { return String("user0"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
    ORB_Sequence<Role> roles(const SecurityLevel&) override { return ORB_Sequence<Role>(); }
    ORB_Sequence<UserRoleLink> roleLinks(const SecurityLevel&) override { return ORB_Sequence<UserRoleLink>(); }
    UserRoleLink findRoleLink(const SecurityLevel&, const String&) override { return {}; }

private:
    String name_;
    Role personal_;
};

// A corporate whose roles and current user a test sets; it counts the role look-ups.
class CorporateDouble : public virtual Corporate_proxy {
public:
    CorporateDouble() : ORB_proxy(OBID::create("Corporate", kRunImplemId, 0), kPresent) {}
    // The corporate's hand-written bases (custom level, security level) each name their type.
    const std::type_info& typeId() const override { return typeid(CorporateDouble); }
    // A level version of no enclosing level.
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion&) override { return CustomLevelVersion(); }

    Role findRole(const String& name) override {
        lookedUp.push_back(name.chars());
        const auto found = roleNames.find(name.chars());
        return found == roleNames.end() ? Role() : found->second;
    }
    User currentUser() override { return user; }
    String tableName() override { return String("corporate0"); }
    TableOwner* tableOwner() override { return &owner_; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    ControlledClass findControlledClass(const RepositoryId&) override { return {}; }
    // The repository directory a test sets, else the corporate's own.
    FSDir repositoryDirectory() override {
        return repository.isEmpty() ? Corporate_proxy::repositoryDirectory() : FSDir(repository);
    }

    std::map<std::string, Role> roleNames;
    User user;
    String repository;
    std::vector<std::string> lookedUp;

    CorporateGroup findCorporateGroup(const String&) override { return {}; }
    CustomFile createCustomFile(const String&, const FileType&) override { return {}; }
    CustomFile findCustomFile(const String&, const FileType&) override { return {}; }
    CustomFileList customFileList() override { return {}; }
    CustomFileVersion copy(const CustomFileVersion&) override { return {}; }
    CustomFileVersion createCustomFileVersion(const String&, const FileType&) override { return {}; }
    CustomFileVersion derive(const CustomFileVersion&) override { return {}; }
    CustomFileVersion findCustomFileVersion(const CustomFile&) override { return {}; }
    CustomFileVersion findCustomFileVersion(const String&, const FileType&) override { return {}; }
    CustomFileVersion searchCustomFileVersion(const String&, const FileType&, const ConfigVersion&) override { return {}; }
    CustomLevel customLevel() override { return {}; }
    LevelCustomFileLink findCustomFileVersionLink(const CustomFile&) override { return {}; }
    LevelCustomFileLink findCustomFileVersionLink(const CustomFileVersion&) override { return {}; }
    LevelCustomFileLink findCustomFileVersionLink(const String&, const FileType&) override { return {}; }
    LevelCustomFileLinkList customFileVersionLinkList() override { return {}; }
    Location databaseDirectory() override { return {}; }
    Location directory() override { return {}; }
    Model createModel(const String&, const String&) override { return {}; }
    Model findModel(const String&, const String&) override { return {}; }
    ModelList modelList() override { return {}; }
    OBID getSMFactoryId() override { return {}; }
    ORB_Sequence<ControlledClass> controlledClasses() override { return ORB_Sequence<ControlledClass>(); }
    ORB_Sequence<CorporateGroup> corporateGroups() override { return ORB_Sequence<CorporateGroup>(); }
    ORB_Sequence<CustomFile> customFiles() override { return ORB_Sequence<CustomFile>(); }
    ORB_Sequence<CustomFileVersion> customFileVersions() override { return ORB_Sequence<CustomFileVersion>(); }
    ORB_Sequence<LevelCustomFileLink> customFileVersionLinks() override { return ORB_Sequence<LevelCustomFileLink>(); }
    ORB_Sequence<Model> models() override { return ORB_Sequence<Model>(); }
    ORB_Sequence<Project> projects() override { return ORB_Sequence<Project>(); }
    ORB_Sequence<Role> roles() override { return ORB_Sequence<Role>(); }
    ORB_Sequence<Role> effectiveRoles() override { return ORB_Sequence<Role>(); }
    ORB_Sequence<SecurityLevel> subLevels() override { return ORB_Sequence<SecurityLevel>(); }
    ORB_Sequence<String> findCustomFileNames(const FileType&) override { return ORB_Sequence<String>(); }
    ORB_Sequence<String> searchCustomFileNames(const FileType&, const ConfigVersion&) override { return ORB_Sequence<String>(); }
    ORB_Sequence<User> users() override { return ORB_Sequence<User>(); }
    ORB_Sequence<UserRoleLink> roleLinks(const User&) override { return ORB_Sequence<UserRoleLink>(); }
    Project createProject(const String&) override { return {}; }
    Project findProject(const String&) override { return {}; }
    ProjectList projectList() override { return {}; }
    Role createRole(const String&) override { return {}; }
    SecurityLevel superLevel() override { return {}; }
    String databaseHost() override { return {}; }
    String databaseName() override { return {}; }
    String databaseServer() override { return {}; }
    String databaseUser() override { return {}; }
    String dbms() override { return {}; }
    String name() override { return {}; }
    String release() override { return {}; }
    User createUser(const String&) override { return {}; }
    User findUser(const String&) override { return {}; }
    UserRoleLink createUserRoleLink(const String&, const Role&, UserRoleLink::Use) override { return {}; }
    UserRoleLink findUserRoleLink(const User&, const Role&) override { return {}; }
    int destroy() override { return -1; }
    int removeCorporateGroup(const CorporateGroup&) override { return -1; }
    int removeRole(const Role&) override { return -1; }
    int removeUser(const User&) override { return -1; }
    int copyCustomFileVersions(const CustomLevelVersion&) override { return -1; }
    int deselect(const CustomFileVersion&) override { return -1; }
    int remove(const CustomFileVersion&) override { return -1; }
    int select(const CustomFileVersion&) override { return -1; }
    int activate(const String&) override { return -1; }
    int deactivate(const String&) override { return -1; }
    void clientSecurityLevel(const SecurityLevel&) override {}
    int createControlledClasses() override { return 0; }
    // No local role creation and no guest: the users' and clients' fallbacks see none.
    Role createRole(const String&, int) override { return {}; }
    User guestUser() override { return {}; }
private:
    TableOwner owner_;
};

// A project-like level of table id kTableId whose class records a test sets.
class LevelDouble : public virtual SecurityLevel_proxy {
public:
    explicit LevelDouble(const Corporate& corp)
        : ORB_proxy(OBID::create("Project", kRunImplemId, kTableId), kPresent), corp_(corp) {}

    ControlledClass findControlledClass(const RepositoryId& classId) override {
        ++lookups;
        const auto found = records.find(classId.chars());
        return found == records.end() ? ControlledClass() : found->second;
    }
    Corporate corporate() override { return corp_; }
    String tableName() override { return String("level3"); }
    TableOwner* tableOwner() override { return &owner_; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }

    std::map<std::string, ControlledClass> records;
    int lookups = 0;

    ORB_Sequence<ControlledClass> controlledClasses() override { return ORB_Sequence<ControlledClass>(); }
    ORB_Sequence<Role> effectiveRoles() override { return ORB_Sequence<Role>(); }
    ORB_Sequence<SecurityLevel> subLevels() override { return ORB_Sequence<SecurityLevel>(); }
    ORB_Sequence<UserRoleLink> roleLinks(const User&) override { return ORB_Sequence<UserRoleLink>(); }
    SecurityLevel superLevel() override { return {}; }
    UserRoleLink createUserRoleLink(const String&, const Role&, UserRoleLink::Use) override { return {}; }
    UserRoleLink findUserRoleLink(const User&, const Role&) override { return {}; }
    int activate(const String&) override { return -1; }
    int deactivate(const String&) override { return -1; }
    int createControlledClasses() override { return 0; }
private:
    Corporate corp_;
    TableOwner owner_{static_cast<int>(kTableId)};
};

// The client in force while it lives: the roles it holds per level; "SuperUser" among them
// answers hasRole. It counts the hasRole questions.
class ScriptedClient : public AccessClient {
public:
    ScriptedClient() : previous_(install(this)) {}
    ~ScriptedClient() override { install(previous_); }
    ScriptedClient(const ScriptedClient&) = delete;
    ScriptedClient& operator=(const ScriptedClient&) = delete;

    void hold(const SecurityLevel& level, const Role& role) {
        std::unique_ptr<RoleIndex>& roles = levels_[keyOf(level)];
        if (!roles) roles = std::make_unique<RoleIndex>(&Role_proxy::nameKey);
        roles->add(role);
    }
    // Drops every role at every level.
    void clear() { levels_.clear(); }
    int hasRole(const SecurityLevel& level) override {
        ++hasRoleCalls;
        RoleIndex* roles = level.isNull() ? nullptr : effectiveRoles(level);
        return roles != nullptr && !roles->find(String("SuperUser")).isNull() ? 1 : 0;
    }
    RoleIndex* effectiveRoles(const SecurityLevel& level) override {
        const auto found = levels_.find(keyOf(level));
        return found == levels_.end() ? nullptr : found->second.get();
    }

    // The user name set, the corporate's current user; the context changes are recorded as
    // "activate LEVEL-ID ROLE-NAME", "roleRemoved ROLE-ID", "roleLinkRemoved LINK-NAME" and so on, and
    // answer 0.
    String clientName() override { return name; }
    User currentUser(const Corporate& corp) override { return corp.isNull() ? User() : corp.get()->currentUser(); }
    int activate(const SecurityLevel& level, const String& role) override {
        changes.push_back("activate " + keyOf(level) + " " + role.chars());
        return 0;
    }
    int deactivate(const SecurityLevel& level, const String& role) override {
        changes.push_back("deactivate " + keyOf(level) + " " + role.chars());
        return 0;
    }
    int forgetLevel(const SecurityLevel& level) override {
        changes.push_back("forgetLevel " + keyOf(level));
        return 0;
    }
    int roleRemoved(const Role& role) override {
        changes.push_back("roleRemoved " + keyOf(role));
        return 0;
    }
    int roleLinkRemoved(const UserRoleLink& link) override {
        changes.push_back(std::string("roleLinkRemoved ") + (link.isNull() ? "" : link.get()->fullName().chars()));
        return 0;
    }

    int hasRoleCalls = 0;
    String name{"owner"};
    std::vector<std::string> changes;

    template <class Handle>
    static std::string keyOf(const Handle& handle) {
        return handle.isNull() ? std::string() : static_cast<ORB_proxy*>(handle.get())->id().asString().chars();
    }

private:
    AccessClient* previous_;
    std::map<std::string, std::unique_ptr<RoleIndex>> levels_;
};

inline const ORB_MethodEntry kDoorMethods[] = {{"_packObject()", 0, nullptr}};
inline const ORB_ClassInfo kDoorInfo = {"Door", "Door", 1, kDoorMethods, {0, 0, 0}};

// A controlled object of the owner of table id kTableId at a level of a corporate.
class Door_proxy : public virtual ControlledObject_proxy {
public:
    explicit Door_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}
    Door_proxy(const SecurityLevel& level, const Corporate& corp)
        : RepositoryObject_proxy(kDoorInfo, kTableId), level_(level), corp_(corp) {}

    const std::type_info& typeId() const override { return typeid(Door_proxy); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Door_proxy)) return this;
        return ControlledObject_proxy::castTo(type);
    }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    String fullName() override { return String("Door"); }
    String tableName() override { return String("door3"); }
    TableOwner* tableOwner() override { return &owner_; }
    SecurityLevel securityLevel() override { return level_; }
    Corporate corporate() override { return corp_; }

    void setLevel(const SecurityLevel& level) { level_ = level; }

private:
    SecurityLevel level_;
    Corporate corp_;
    TableOwner owner_{static_cast<int>(kTableId)};
};

inline ORB_proxy* makeDoor(const OBID& id) { return new Door_proxy(id); }
inline const ORB_ClassRegistration kDoorRegistration[] = {{&kDoorInfo, &typeid(Door_proxy), &makeDoor}};

// Every action bit.
constexpr int kAllActions = 0x3ff;

// The row fixture with the repository's classes and Door registered, the access tables, a
// corporate with its roles and current user "owner", a level with Door's class record
// supporting every action, the scripted client (holding nothing), and one stored Door whose
// only right gives "owner" action 1.
class AccessTest : public RowTest {
protected:
    void SetUp() override {
        RowTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        repository_registerClasses();
        ORB_registerTable(kDoorRegistration, 1);
        ORB_admin::instance()->fillRegistry();
        run("CREATE TABLE door3 (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER)");
        run(testsupport::DescribedRow::createTable("propval3", &PropertyValue_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("roleright3", &RoleRight_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("controlc3", &ControlledClass_proxy::describeColumns));
        corpProxy = new CorporateDouble();
        corp = Corporate(corpProxy);
        for (const char* name : {"SuperUser", "A", "B", "owner"}) corpProxy->roleNames[name] = Role(new RoleDouble(name));
        corpProxy->user = User(new UserDouble("owner", role("owner")));
        levelProxy = new LevelDouble(corp);
        level = SecurityLevel(levelProxy);
        record = makeRecord("Door", kAllActions);
        door = Controlled(new Door_proxy(level, corp));
        client.hold(level, role("owner"));
        ASSERT_EQ(door->create(), 0) << raisedText();
        client.clear();
    }
    void TearDown() override {
        door = Controlled();
        record = ControlledClass();
        level = SecurityLevel();
        corp = Corporate();
        RowTest::TearDown();
    }

    // A stored class record of classId at the level with the actions mask, entered there.
    ControlledClass makeRecord(const char* classId, int actions) {
        const ControlledClass made(new ControlledClass_proxy(String(classId), String(classId), actions, level));
        EXPECT_EQ(made->create(), 0) << raisedText();
        levelProxy->records[classId] = made;
        return made;
    }

    Role role(const char* name) { return corpProxy->roleNames[name]; }
    Controlled_proxy* doorProxy() const { return door.get(); }

    // A right on object written directly as a "roleright3" row, and its identifier.
    OBID insertRight(const Controlled& object, const char* roleName, int allowed, int prohibited, int type = 1) {
        const OBID id = OBID::create("RoleRight", kRunImplemId, kTableId);
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_object", object.get()->id());
        row.add("c_role", role(roleName).get()->id());
        row.add("c_type", type);
        row.add("c_allowed", allowed);
        row.add("c_prohibited", prohibited);
        theDatabase().newInsert();
        theDatabase().insertInto("roleright3");
        theDatabase().insertRow(row);
        EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
        return id;
    }

    // A Door with "c_hasacl" hasAcl and the given rights {role, allowed, prohibited, type},
    // read afresh from its row at the level.
    Controlled doorWithRights(const std::vector<std::tuple<const char*, int, int, int>>& rights, int hasAcl = 1) {
        const OBID id = OBID::create("Door", kRunImplemId, kTableId);
        run(std::string("INSERT INTO door3 VALUES ('") + id.asString().chars() + "', " + std::to_string(hasAcl) + ")");
        const Controlled made(id);
        dynamic_cast<Door_proxy*>(made.get())->setLevel(level);
        for (const auto& [roleName, allowed, prohibited, type] : rights) {
            insertRight(made, roleName, allowed, prohibited, type);
        }
        return made;
    }

    // The rows of a table as the stock client sees them once the open transaction is
    // committed, one "a|b|..." line each, for the columns asked for.
    std::string rows(const std::string& columns, const std::string& table) {
        run("COMMIT WORK");
        const testsupport::ProgramResult result = testsupport::runProgram(
            {"sqlite3", dir.file(std::string(kDatabaseName) + ".db"),
             "SELECT " + columns + " FROM " + table + " ORDER BY rowid"});
        return result.output + result.errors;
    }

    // How many statements naming "roleright3" the trace holds.
    int rightsStatements() const {
        const std::string text = trace();
        int found = 0;
        for (std::size_t at = text.find("roleright3"); at != std::string::npos; at = text.find("roleright3", at + 1)) {
            ++found;
        }
        return found;
    }

    ScriptedClient client;
    CorporateDouble* corpProxy = nullptr;
    Corporate corp;
    LevelDouble* levelProxy = nullptr;
    SecurityLevel level;
    ControlledClass record;
    Controlled door;
};

}  // namespace coretest
