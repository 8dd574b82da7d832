// Test support for the configuration versions and their phase link lists: the phase version
// fixture (project 7's tables from "proj_create", the phase list, the phase version class, the
// systems and system versions of its rows) with a project that keeps its phase chain in its
// phase list and answers the configuration versions a test gives it, a configuration list of
// configurations whose new versions are of the configuration version class (read back through
// the class's own row kind), and the class records of the links and link lists.
#pragma once

#include "tests/repository/project/PhaseVersionFixture.h"

#include "repository/project/ConfigList_proxy.h"
#include "repository/project/ConfigPhaseLinkList_proxy.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/ConfigVersionClassMaker.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"

#include <string>
#include <vector>

namespace phasetest {

// Project 7 with its phase chain: the phases are found and made through its phase list, a new
// one entered before next (behind previous), or at the end for a null neighbour. Its
// configuration versions are those a test gives it, each question counted; the freezes of
// versions reach its own walk over them when a test asks for it.
class ChainProjectD : public ProjectD {
public:
    using ProjectD::ProjectD;
    const std::type_info& typeId() const override { return typeid(ChainProjectD); }
    ORB_Sequence<ConfigVersion> configVersions() override {
        ++configVersionQueries;
        return held;
    }
    Phase firstPhase() override { return list()->first(); }
    Phase lastPhase() override { return list()->last(); }
    Phase findPhase(const String& name, const PhaseType& type) override { return list()->find(name, type); }
    Phase createPhaseBefore(const String& name, const PhaseType& type, const Phase& next) override {
        return placed(name, type, next, true);
    }
    Phase createPhaseBehind(const String& name, const PhaseType& type, const Phase& previous) override {
        return placed(name, type, previous, false);
    }
    // The project's items are their own counterparts.
    Item findCreateQualifiedItem(const Item& item) override { return item; }
    // The fixture's answer, or with walkConfigVersions the project's own walk.
    int checkConfigVersions(const Version& version, int linkStatus) override {
        if (walkConfigVersions) return Project_proxy::checkConfigVersions(version, linkStatus);
        return ProjectD::checkConfigVersions(version, linkStatus);
    }

    ORB_Sequence<ConfigVersion> held;
    int configVersionQueries = 0;
    bool walkConfigVersions = false;

private:
    PhaseList_proxy* list() { return loadedProxy(phases); }
    Phase placed(const String& name, const PhaseType& type, const Phase& neighbour, bool before) {
        const Phase last = lastPhase();
        const Phase made(new Phase_proxy(Project(this), name, type));
        if (made.get()->create() != 0 || list()->add(made) != 0) return Phase();
        int moved = 0;
        if (!neighbour.isNull()) {
            moved = before ? made.get()->moveBefore(neighbour) : made.get()->moveBehind(neighbour);
        } else if (!last.isNull()) {
            moved = made.get()->moveBehind(last);
        }
        return moved == 0 ? made : Phase();
    }
};

// A version of a system the phase made: its contents copy answers copyAnswer, each source
// noted by identifier.
class CopyingSystemVersionD : public SystemVersionKD {
public:
    explicit CopyingSystemVersionD(const System& system)
        : ORB_proxy(OBID::create("SystemVersion", kRunImplemId, kProjectTable), kPresent), SystemVersionKD(system) {}
    using SystemVersionKD::copy;
    int copy(const SystemVersion& other, const ConfigVersion&) override {
        copiedFrom.push_back(idText(handleId(other)));
        return copyAnswer;
    }

    int copyAnswer = 0;
    std::vector<std::string> copiedFrom;
};

// A system a phase makes, stored like the fixture's systems; its new versions are
// CopyingSystemVersionDs stored in "systemv7", known to the row kinds, whose copy answers
// what the makers say.
class MadeSystemD : public SystemKeysD {
public:
    MadeSystemD(const Phase& phase, const Item& item, const SystemType& type, const int& copyAnswer)
        : ORB_proxy(OBID::create("System", kRunImplemId, kProjectTable), kPresent),
          SystemKeysD(phase, item, type),
          copyAnswer_(copyAnswer) {}
    const std::type_info& typeId() const override { return typeid(MadeSystemD); }
    // Its row alone: it has no lists to pass rights to.
    int copyRights(const RightsIndex& rights) override { return ControlledObject_proxy::copyRights(rights); }
    SystemVersion createVersion(const ConfigVersion&, const SystemVersion&) override {
        auto* proxy = new CopyingSystemVersionD(System(this));
        proxy->copyAnswer = copyAnswer_;
        const SystemVersion made(proxy);
        if (proxy->create() != 0) return SystemVersion();
        know(made);
        versions.push_back(made);
        return made;
    }

    std::vector<SystemVersion> versions;

private:
    const int& copyAnswer_;
};

// The makers of the configuration version tests: the phase fixture's system lists, the
// systems above and the phase version class.
class ConfigMakersD : public PhaseMakers {
public:
    explicit ConfigMakersD(MakersD& others) : others_(others) {}
    SystemList newSystemList(const Phase& phase) override { return others_.newSystemList(phase); }
    System newSystem(const Phase& phase, const Item& item, const SystemType& type, Item::Scope) override {
        const System made(new MadeSystemD(phase, item, type, copyAnswer));
        know(made);
        systems.push_back(made);
        return made;
    }
    PhaseVersion newPhaseVersion(const Phase& phase, const PhaseVersion& base, const Config& config,
                                 const VersionNumber& number) override {
        return PhaseVersion(new PhaseVersion_proxy(phase, base, config, number));
    }

    // What the contents copy of the versions of the systems made from now on answers.
    int copyAnswer = 0;
    std::vector<System> systems;

private:
    MakersD& others_;
};

class ConfigVersionTest : public PhaseVersionTest {
protected:
    void SetUp() override {
        PhaseVersionTest::SetUp();
        // The caller holds a read lock on every object: copies save the copied properties.
        locks.held = {LockClientDouble::kFirstLock};
        for (const char* name : {"Config", "ConfigList", "ConfigVersionList", "ConfigVersion", "ConfigPhaseLink",
                                 "ConfigPhaseLinkList"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        RowKinds::set(kConfigVersionKind, {&ConfigVersion_proxy::describeColumns, &objectFromRow<ConfigVersion_proxy>});
        ConfigVersionClassMaker::install();
        PhaseMakers::install(&configMakers);
        chainProject = dynamic_cast<ChainProjectD*>(projectProxy);
        configListProxy = new ConfigList_proxy(project);
        projectProxy->configs = ConfigList(configListProxy);
        ASSERT_EQ(inTransaction([&] { return configListProxy->create(); }), 0) << raisedText();
        cfg = newConfig("C");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        chainProject->held = ORB_Sequence<ConfigVersion>();
        for (const System& system : configMakers.systems) dynamic_cast<MadeSystemD*>(system.get())->versions.clear();
        configMakers.systems.clear();
        cfg = Config();
        configs.clear();
        projectProxy->configs = ConfigList();
        PhaseVersionTest::TearDown();
        RowKinds::set(kConfigVersionKind, {&ConfigVersion_proxy::describeColumns, &objectFromRow<ConfigVersion_proxy>});
    }

    ProjectD* newProject() override { return new ChainProjectD(corp, level); }

    // A new configuration of the project, created and entered in the list in a committed
    // transaction; null after a failed expectation.
    Config newConfig(const char* name) {
        const Config made(new Config_proxy(project, String(name)));
        const int result = inTransaction([&] {
            if (made.get()->create() != 0) return -1;
            return configListProxy->add(made);
        });
        EXPECT_EQ(result, 0) << name << "\n" << raisedText();
        configs.push_back(made);
        return result == 0 ? made : Config();
    }

    // A version of the configuration (the fixture's unless given) after base (null: the
    // first), made in a committed transaction and given to the project; null on failure.
    ConfigVersion newConfigVersion(Config of = Config(), const ConfigVersion& base = ConfigVersion()) {
        ConfigVersion made;
        inTransaction([&] {
            made = (of.isNull() ? cfg : of).get()->createVersion(base);
            return made.isNull() ? -1 : 0;
        });
        if (!made.isNull()) *chainProject->held.at(chainProject->held.length, 1) = made;
        return made;
    }

    // A version of the phase in the fixture's configuration, made in a committed
    // transaction; null on failure.
    PhaseVersion versionOf(const Phase& of, const PhaseVersion& base = PhaseVersion()) {
        return phaseVersion(of, base, cfg);
    }

    // version selected by configVersion with status, in a transaction of its own: the
    // answer of select.
    int choose(const ConfigVersion& configVersion, const PhaseVersion& version, int status = 1) {
        return inTransaction(
            [&] { return configVersion.get()->select(version, static_cast<LinkObject::LinkStatus>(status)); });
    }

    // The link list of a configuration version.
    ConfigPhaseLinkList_proxy* linksOf(const ConfigVersion& version) {
        return loadedProxy(loadedProxy(version)->phaseVersionLinkList());
    }

    // The phase versions a configuration version selects, as "phase name:version number" in
    // the order of the phase chain.
    std::vector<std::string> selection(const ConfigVersion& version) {
        std::vector<std::string> all;
        const ORB_Sequence<ConfigPhaseLink> links = version.get()->phaseVersionLinks();
        for (int32_t i = 0; i < links.length; ++i) {
            PhaseVersion_proxy* selected = loadedProxy(links[i].get()->phaseVersion());
            all.push_back(std::string(selected->phase().get()->name().chars()) + ":" +
                          selected->versionNumber().text().chars());
        }
        return all;
    }

    // The stored rows of "cnfphlink7": "configuration version|phase version|status" lines in
    // the order of the phase versions' numbers.
    std::string storedSelections() {
        return query("SELECT l.c_configv, l.c_phasev, l.c_status FROM cnfphlink7 l ORDER BY l.c_configv, l.c_phasev");
    }

    // The client's role "owner" is prohibited the action bits on object from now on (its
    // rights row in "roleright7" says so; the object reads its rights again).
    void prohibit(ControlledObject_proxy* object, int actions) {
        run("UPDATE roleright7 SET c_prohibited = " + std::to_string(actions) + " WHERE c_object = '" +
            idText(object->id()) + "'");
        run("COMMIT WORK");
        object->unload();
        ExceptionHandler::instance().clear();
    }

    // The stored status of a version of the tables.
    std::string storedStatus(const char* table, const OBID& id) {
        return query(std::string("SELECT c_status FROM ") + table + " WHERE c_id = '" + idText(id) + "'");
    }

    ConfigMakersD configMakers{makers};
    ChainProjectD* chainProject = nullptr;
    ConfigList_proxy* configListProxy = nullptr;
    Config cfg;
    std::vector<Config> configs;
};

}  // namespace phasetest
