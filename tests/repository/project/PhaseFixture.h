// Test support for the phases and their lists: a project of table id 7 (a project of the
// access fixture's corporate, at the fixture's level, its directory under the test's
// repository directory, its phase list the fixture's, its configuration list the one a test
// gives it), doubles of the classes that land after the phase (a system list stored in
// "systeml7" holding systems stored in "system7", systems, and phase versions keyed by
// configuration and number, read through the row kind "PhaseVersion" from "phasev7" rows of
// "c_id" and "c_object"), makers of the tests' own that make them, and a fixture over the
// custom file fixture with project 7's tables from "proj_create" and the tables of the
// doubles, every class record the phase needs at the level, and the makers and the row kind
// installed.
#pragma once

#include "tests/repository/corporate/CustomFixture.h"
#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"
#include "orb/ORB_admin.h"
#include "repository/project/Project_proxy.h"
#include "tests/repository/core/RowFixture.h"
#include "tests/repository/project/TestConfigVersion.h"

#include "tests/repository/project/ProjectScript.h"
#include "repository/core/HandleAccess.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/SystemList_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/project/ConfigList_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseList_proxy.h"
#include "repository/project/PhaseMakers.h"
#include "repository/project/PhaseVersionList_proxy.h"
#include "repository/project/Phase_proxy.h"

#include <map>
#include <string>
#include <vector>

namespace phasetest {

using namespace customtest;

constexpr int kProjectTable = 7;

// Project 7 of the fixture's corporate at the fixture's level; its phase and configuration
// lists are the ones the test gives it, and it finds its configurations in the latter.
class ProjectD : public Project_proxy {
public:
    ProjectD(const Corporate& corp, const SecurityLevel& level) : Project_proxy(corp, kProjectTable, String("P")), level_(level) {}
    const std::type_info& typeId() const override { return typeid(ProjectD); }
    SecurityLevel securityLevel() override { return level_; }
    PhaseList phaseList() override { return phases; }
    ConfigList configList() override { return configs; }
    Config findConfig(const String& name) override {
        return configs.isNull() ? Config() : configs.get()->find(name);
    }

    // No items of its own; the configuration versions follow a frozen version with
    // followAnswer, each call noted ("<version identifier> <status>").
    Item findCreateItem(const String&, const ItemType&, Item) override { return Item(); }
    Item findQualifiedItem(const Item&) override { return Item(); }
    Item findCreateQualifiedItem(const Item&) override { return Item(); }
    int checkConfigVersions(const Version& version, int linkStatus) override {
        followed.push_back(std::string(version.get()->id().asString().chars()) + " " + std::to_string(linkStatus));
        return followAnswer;
    }

    PhaseList phases;
    ConfigList configs;
    std::vector<std::string> followed;
    int followAnswer = 0;

private:
    SecurityLevel level_;
};

// A system of an item and type, its row in "system7".
class SystemD : public System_proxy {
public:
    SystemD(const Phase& phase, const Item& item, const SystemType& type, Item::Scope scope)
        : ORB_proxy(OBID::create("System", kRunImplemId, kProjectTable), kPresent),
          phase_(phase), item_(item), type_(type), scope_(scope) {}
    const std::type_info& typeId() const override { return typeid(SystemD); }
    String tableName() override { return String("system7"); }
    TableOwner* tableOwner() override { return phase_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    SecurityLevel securityLevel() override { return phase_.get()->securityLevel(); }
    Corporate corporate() override { return phase_.get()->corporate(); }
    String fullName() override { return String("System ") + name(); }
    String name() override { return item_.isNull() ? String() : item_.get()->name(); }
    SystemType type() override { return type_; }
    Item item() override { return item_; }
    Phase phase() override { return phase_; }

    // Its row alone: the system has no lists and versions here.
    int create() override { return ControlledObject_proxy::create(); }
    int destroy() override { return ControlledObject_proxy::destroy(); }
    int copyRights(const RightsIndex& rights) override { return ControlledObject_proxy::copyRights(rights); }

    Item::Scope scope() const { return scope_; }

private:
    Phase phase_;
    Item item_;
    SystemType type_;
    Item::Scope scope_;
};

// A system list of a phase, its row in "systeml7"; its systems are kept in memory.
class SystemListD : public SystemList_proxy {
public:
    explicit SystemListD(const Phase& phase)
        : ORB_proxy(OBID::create("SystemList", kRunImplemId, kProjectTable), kPresent),
          ControlledList_proxy(SystemList_classInfo, ControlledObject(static_cast<ControlledObject_proxy*>(phase.get())),
                               kProjectTable),
          phase_(phase) {}
    const std::type_info& typeId() const override { return typeid(SystemListD); }
    String tableName() override { return String("systeml7"); }
    TableOwner* tableOwner() override { return phase_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { ControlledList_proxy::describeColumns(row); }
    String fullName() override { return String("Systems of ") + phase_.get()->name(); }
    ORB_Sequence<System> systems() override { return held; }
    ORB_Sequence<ControlledObject> members() override {
        ORB_Sequence<ControlledObject> all;
        for (int32_t i = 0; i < held.length; ++i) {
            *all.at(all.length, 1) = ControlledObject(static_cast<ControlledObject_proxy*>(held[i].get()));
        }
        return all;
    }
    System find(const String& name, const SystemType& type) override {
        for (int32_t i = 0; i < held.length; ++i) {
            if (held[i].get()->name() == name && held[i].get()->type() == type) return held[i];
        }
        return System();
    }
    int insert(const System& system) override {
        if (ControlledList_proxy::insert(ControlledObject(static_cast<ControlledObject_proxy*>(system.get()))) != 0) {
            return -1;
        }
        *held.at(held.length, 1) = system;
        return 0;
    }
    // Drops the systems, which hold their phase.
    void release() { held = ORB_Sequence<System>(); }

    ORB_Sequence<System> held;

private:
    Phase phase_;
};

// A configuration, present and never stored, compared by identity.
class ConfigD : public Config_proxy {
public:
    ConfigD() : ConfigD(OBID::create("Config", kRunImplemId, kProjectTable)) {}
    const std::type_info& typeId() const override { return typeid(ConfigD); }
    String tableName() override { return String("config7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }

private:
    explicit ConfigD(const OBID& id) : ORB_proxy(id, kPresent), Config_proxy(id) {}
};

// A version of a phase in a configuration, its row in "phasev7" ("c_id", "c_object").
class PhaseVersionD : public NeutralLevelVersion<NeutralFinderOf<PhaseVersion_proxy>> {
public:
    PhaseVersionD(const Phase& phase, const Config& config, const VersionNumber& number)
        : ORB_proxy(OBID::create("PhaseVersion", kRunImplemId, kProjectTable), kPresent),
          NeutralLevelVersion(phase, PhaseVersion(), config, number),
          phase_(phase) {}
    const std::type_info& typeId() const override { return typeid(PhaseVersionD); }
    String tableName() override { return String("phasev7"); }
    TableOwner* tableOwner() override { return phase_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
    void writeRow(DatabaseObject& row) override {
        row.add("c_id", id());
        row.add("c_object", handleId(phase_));
    }
    void readRow(const DatabaseObject&) override {}
    SecurityLevel securityLevel() override { return phase_.get()->securityLevel(); }
    String fullName() override { return String("Version ") + versionNumber().text(); }
    int checkSystemRename(const System&, const Item&) override {
        ++renameChecks;
        return renameAnswer;
    }
    // Its insert is the controlled object's create: the row and the class's create right; it
    // has no link list to pass rights to.
    int create() override { return ControlledObject_proxy::create(); }
    int copyRights(const RightsIndex& rights) override { return ControlledObject_proxy::copyRights(rights); }
    int status() override { return statusValue; }

    int statusValue = kWorking;
    int renameChecks = 0;
    int renameAnswer = 0;

private:
    Phase phase_;
};

// A configuration version, never stored: what a selection names.
class ConfigVersionD : public NeutralLevelVersion<TestConfigVersion> {
public:
    ConfigVersionD() : ORB_proxy(OBID::create("ConfigVersion", kRunImplemId, kProjectTable), kPresent) {}
    const std::type_info& typeId() const override { return typeid(ConfigVersionD); }
    String tableName() override { return String("configv7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
};

// The phase versions a test made, by identifier: what the tests' row kind finds for a row.
inline std::map<std::string, PhaseVersion>& knownVersions() {
    static std::map<std::string, PhaseVersion> versions;
    return versions;
}

inline void describeVersionColumns(DatabaseObject& row) {
    RepositoryObject_proxy::describeColumns(row);
    row.addOBIDColumn("c_object");
}

inline RepositoryObject versionFromRow(const DatabaseObject& row) {
    const auto found = knownVersions().find(rowIdentifier(row).asString().chars());
    if (found == knownVersions().end()) return RepositoryObject();
    return RepositoryObject(static_cast<RepositoryObject_proxy*>(found->second.get()));
}

// An item of the project, present and never stored.
class ItemD : public Item_proxy {
public:
    ItemD(const Project& project, const char* name)
        : ItemD(OBID::create("Item", kRunImplemId, kProjectTable), project, name) {}
    String fullName() override { return String("Item ") + itemName(); }

private:
    ItemD(const OBID& id, const Project& project, const char* name)
        : RepositoryObject_proxy(id, kPresent), Item_proxy(id, project, Item(), String(name), ItemType("I")) {}
};

// Makers of the doubles; the system lists and versions they made are kept for the test.
class MakersD : public PhaseMakers {
public:
    SystemList newSystemList(const Phase& phase) override {
        if (refuseLists) return PhaseMakers::newSystemList(phase);
        const SystemList made(new SystemListD(phase));
        lists.push_back(made);
        return made;
    }
    System newSystem(const Phase& phase, const Item& item, const SystemType& type, Item::Scope scope) override {
        return System(new SystemD(phase, item, type, scope));
    }
    PhaseVersion newPhaseVersion(const Phase& phase, const PhaseVersion&, const Config& config,
                                 const VersionNumber& number) override {
        auto* made = new PhaseVersionD(phase, config, number);
        const PhaseVersion version(made);
        knownVersions()[made->id().asString().chars()] = version;
        return version;
    }

    bool refuseLists = false;
    // Kept until the test ends, when their systems are dropped.
    std::vector<SystemList> lists;
};

class PhaseTest : public CustomTest {
protected:
    void SetUp() override {
        CustomTest::SetUp();
        ASSERT_EQ(runProjectScript("proj_create", kProjectTable), 0) << raisedText();
        for (const char* name : {"Phase", "PhaseList", "PhaseVersionList", "PhaseVersion", "System", "SystemList",
                                 "SystemVersionList", "FileList", "GroupList", "File", "FileVersionList", "Group",
                                 "GroupVersionList", "SystemVersion"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        corpProxy->repository = repoText();
        projectProxy = newProject();
        project = Project(projectProxy);
        ASSERT_EQ(projectProxy->directory().create(1), 0) << raisedText();
        listProxy = new PhaseList_proxy(project);
        projectProxy->phases = PhaseList(listProxy);
        ASSERT_EQ(listProxy->create(), 0) << raisedText();
        PhaseMakers::install(&makers);
        RowKinds::set("PhaseVersion", {&describeVersionColumns, &versionFromRow});
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        RowKinds::set("PhaseVersion", {});
        PhaseMakers::install(nullptr);
        for (const SystemList& list : makers.lists) dynamic_cast<SystemListD*>(list.get())->release();
        makers.lists.clear();
        knownVersions().clear();
        phases.clear();
        projectProxy->phases = PhaseList();
        project = Project();
        CustomTest::TearDown();
    }

    // The project of the test, not yet created: a test may give its own class.
    virtual ProjectD* newProject() { return new ProjectD(corp, level); }

    // Runs a project script of the installation for the table id: 0 or -1.
    int runProjectScript(const char* name, int tableId) {
        return projecttest::runProjectScript(name, tableId, kDatabaseName);
    }

    // A new phase of the project, created and entered in the list in a committed transaction
    // (outside the chain); null after a failed expectation.
    Phase newPhase(const char* name, const char* type = "T") {
        Phase made(new Phase_proxy(project, String(name), String(type)));
        const int result = inTransaction([&] {
            if (made.get()->create() != 0) return -1;
            return listProxy->add(made);
        });
        EXPECT_EQ(result, 0) << name << "\n" << raisedText();
        phases.push_back(made);
        return result == 0 ? made : Phase();
    }

    // The chain A, B, C, ... of new phases, each moved behind the one before.
    std::vector<Phase> chainOf(const std::vector<const char*>& names) {
        std::vector<Phase> made;
        for (const char* name : names) {
            made.push_back(newPhase(name));
            if (made.size() > 1) {
                EXPECT_EQ(inTransaction([&] { return made.back().get()->moveBehind(made[made.size() - 2]); }), 0)
                    << raisedText();
            }
        }
        return made;
    }

    // A system of the phase named by a new item, made in a committed transaction; null on
    // failure.
    System newSystem(const Phase& phase, const char* item, int defineItem, const char* type = "DFD") {
        System made;
        inTransaction([&] {
            made = phase.get()->createSystem(Item(new ItemD(project, item)), SystemType(type), defineItem);
            return made.isNull() ? -1 : 0;
        });
        return made;
    }

    // A version of the phase for config, made in a committed transaction; null on failure.
    PhaseVersion newVersion(const Phase& phase, const Config& config) {
        PhaseVersion made;
        inTransaction([&] {
            made = phase.get()->createPhaseVersion(config);
            return made.isNull() ? -1 : 0;
        });
        return made;
    }

    // The lines the stock client prints for a query, the open transaction committed first.
    std::string query(const std::string& sql) {
        run("COMMIT WORK");
        const testsupport::ProgramResult result =
            testsupport::runProgram({"sqlite3", dir.file(std::string(kDatabaseName) + ".db"), sql});
        return result.output + result.errors;
    }

    // The stored chain: "name|previous|next" lines in name order ("-" for nil).
    std::string storedLinks() {
        return query("SELECT p.c_name, coalesce(a.c_name, '-'), coalesce(b.c_name, '-') FROM phase7 p "
                     "LEFT JOIN phase7 a ON a.c_id = p.c_previous LEFT JOIN phase7 b ON b.c_id = p.c_next "
                     "ORDER BY p.c_name");
    }

    // Whether the stored chain is one: one nil previous, one nil next, every pair agreeing.
    ::testing::AssertionResult chainConsistent() {
        const std::string heads = query("SELECT count(*) FROM phase7 WHERE c_previous = '0' OR c_previous IS NULL");
        const std::string tails = query("SELECT count(*) FROM phase7 WHERE c_next = '0' OR c_next IS NULL");
        const std::string broken =
            query("SELECT count(*) FROM phase7 p JOIN phase7 n ON n.c_id = p.c_next WHERE n.c_previous <> p.c_id");
        const std::string brokenBack =
            query("SELECT count(*) FROM phase7 n JOIN phase7 p ON p.c_id = n.c_previous WHERE p.c_next <> n.c_id");
        if (heads == "1\n" && tails == "1\n" && broken == "0\n" && brokenBack == "0\n") {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "heads " << heads << "tails " << tails << "broken " << broken
                                             << brokenBack << storedLinks();
    }

    ProjectD* projectProxy = nullptr;
    Project project;
    PhaseList_proxy* listProxy = nullptr;
    MakersD makers;
    std::vector<Phase> phases;
};

}  // namespace phasetest
