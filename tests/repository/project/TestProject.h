// TestProject: the project class made concrete for tests. The program makes no project yet:
// creating and removing projects, their configurations, phases and items (and the counterpart
// look-ups of items) are the project class's pure members until they are written. TestProject
// answers those with nothing (null handles, empty sequences, -1) and, for the creation, removal and passing of rights, what a
// test sets; everything else is the project class's own. Tests make it the factory of
// "Project" (useTestProjects) so that rows and identifiers give TestProjects.
#pragma once

#include "tests/repository/core/RowFixture.h"

#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "repository/Config.h"
#include "repository/ConfigVersion.h"
#include "repository/CustomLevelVersion.h"
#include "repository/Item.h"
#include "repository/Phase.h"
#include "repository/project/Project_proxy.h"

class TestProject : public Project_proxy {
public:
    // The four constructors of the project class.
    explicit TestProject(const OBID& id) : Project_proxy(id) {}
    TestProject(const DatabaseObject& row, int read) : Project_proxy(row, read) {}
    TestProject(const Corporate& corporate, long tableId, const String& name)
        : Project_proxy(corporate, tableId, name) {}
    TestProject(const Corporate& corporate, long tableId, const DatabaseObject& row)
        : Project_proxy(corporate, tableId, row) {}
    // A present project of no corporate with table id tableId, which its identifier carries
    // as well (unless the most derived class gives it another).
    explicit TestProject(int tableId)
        : Project_proxy(OBID::create("Project", coretest::kRunImplemId, static_cast<uint32_t>(tableId))) {
        setStateWord(kPresent);
        setTableId(tableId);
    }

    const std::type_info& typeId() const override { return typeid(TestProject); }

    // What the creation, removal and passing of rights answer; nothing is stored.
    int create() override { return createAnswer; }
    int destroy() override { return SecurityLevel_proxy::destroy(); }
    int copyRights(const RightsIndex&) override { return copyRightsAnswer; }
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion&) override { return CustomLevelVersion(); }

    ORB_Sequence<Config> configs() override { return ORB_Sequence<Config>(); }
    ORB_Sequence<ConfigVersion> configVersions() override { return ORB_Sequence<ConfigVersion>(); }
    ORB_Sequence<Phase> phases() override { return ORB_Sequence<Phase>(); }
    Config findConfig(const String&) override { return Config(); }
    Config createConfig(const String&) override { return Config(); }
    ConfigVersion findConfigVersion(const String&, const VersionNumber&) override { return ConfigVersion(); }
    ConfigVersion createConfigVersion(const Config&) override { return ConfigVersion(); }
    ConfigVersion createConfigVersion(const String&) override { return ConfigVersion(); }
    int remove(const ConfigVersion&) override { return -1; }
    using Project_proxy::remove;
    Phase findPhase(const String&, const PhaseType&) override { return Phase(); }
    Phase firstPhase() override { return Phase(); }
    Phase lastPhase() override { return Phase(); }
    Phase createFirstPhase(const String&, const PhaseType&) override { return Phase(); }
    Phase createPhaseBefore(const String&, const PhaseType&, const Phase&) override { return Phase(); }
    Phase createPhaseBehind(const String&, const PhaseType&, const Phase&) override { return Phase(); }
    Item findItem(const String&, const ItemType&, Item) override { return Item(); }
    Item findCreateItem(const String&, const ItemType&, Item) override { return Item(); }
    Item findQualifiedItem(const Item&) override { return Item(); }
    Item findCreateQualifiedItem(const Item&) override { return Item(); }

    int createAnswer = 0;
    int copyRightsAnswer = 0;
};

// The factory of "Project" that makes TestProjects.
inline ORB_proxy* makeTestProject(const OBID& id) { return new TestProject(id); }

// Makes TestProject the factory of "Project" (the classes registered).
inline void useTestProjects() { ORB_admin::instance()->setFactory(Project_classInfo, &makeTestProject); }
