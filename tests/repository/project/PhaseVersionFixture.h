// Test support for the phase versions and their system links: the phase fixture (project 7's
// tables from "proj_create", the project, its phase list) with the phase version class as what
// the phase's makers make, the class's own row kind, and doubles of what lands beside the phase
// version: configuration versions stored in "configv7" (only "c_id" and "c_status" written)
// that find the phase versions a test gives them, systems stored in "system7" ("c_id",
// "c_hasacl", "c_item", "c_type") with the keys the link lists follow, and system versions
// stored in "systemv7" ("c_id", "c_status") of those systems whose status, freezing,
// activation and selections are the test's. The three are read back through row kinds of the
// tests' own ("c_id" alone, the object a test made), which note the order they make objects
// known in.
#pragma once

#include "repository/core/HandleAccess.h"
#include "tests/repository/project/PhaseFixture.h"
#include "tests/repository/version/TestSystemVersion.h"

#include "repository/core/SystemKeyCalls.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/PhaseSystemLinkList_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "tests/support/DescribedRow.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace phasetest {

// The objects the tests' row kinds find, by identifier text, and the kinds in the order the
// rows made them known.
struct KnownRows {
    std::map<std::string, RepositoryObject> objects;
    std::vector<std::string> made;
};

inline KnownRows& knownRows() {
    static KnownRows all;
    return all;
}

template <class Handle>
void know(const Handle& handle) {
    knownRows().objects[handle.get()->id().asString().chars()] =
        widened<RepositoryObject>(handle);
}

template <const char* kKind>
RepositoryObject knownRowObject(const DatabaseObject& row) {
    const auto found = knownRows().objects.find(rowIdentifier(row).asString().chars());
    knownRows().made.push_back(kKind);
    return found == knownRows().objects.end() ? RepositoryObject() : found->second;
}

inline constexpr char kSystemKind[] = "System";
inline constexpr char kSystemVersionKind[] = "SystemVersion";
inline constexpr char kConfigVersionKind[] = "ConfigVersion";

template <const char* kKind>
RowKinds::Kind knownRowKind() {
    return {&RepositoryObject_proxy::describeColumns, &knownRowObject<kKind>};
}

// A configuration version stored in "configv7", of a configuration, holding the phase
// versions a test gives it.
class StoredConfigVersionD : public ConfigVersionD {
public:
    explicit StoredConfigVersionD(const Config& config)
        : ORB_proxy(OBID::create("ConfigVersion", kRunImplemId, kProjectTable), kPresent), config_(config) {}
    Config config() override { return config_; }
    PhaseVersion findPhaseVersion(const Phase& phase) override {
        ++lookUps;
        const auto found = held.find(phase.get());
        return found == held.end() ? PhaseVersion() : found->second;
    }
    String fullName() override { return String("Configuration version"); }

    std::map<Phase_proxy*, PhaseVersion> held;
    int lookUps = 0;

private:
    Config config_;
};

// A system of the phase named by an item, stored in "system7", with the keys the link lists
// follow: the item's qualified name, the type and the item.
class SystemKeysD : public System_proxy {
public:
    SystemKeysD(const Phase& phase, const Item& item, const SystemType& type)
        : ORB_proxy(OBID::create("System", kRunImplemId, kProjectTable), kPresent),
          phase_(phase),
          name_(this, item.get()->qualifiedName('/')),
          type_(this, type),
          item_(this, item) {}
    const std::type_info& typeId() const override { return typeid(SystemKeysD); }
    String tableName() override { return String("system7"); }
    TableOwner* tableOwner() override { return phase_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { ControlledObject_proxy::describeColumns(row); }
    void writeRow(DatabaseObject& row) override {
        ControlledObject_proxy::writeRow(row);
        row.add("c_item", handleId(item_.value()));
        row.add("c_type", type_.value());
    }
    int create() override { return ControlledObject_proxy::create(); }
    SecurityLevel securityLevel() override { return phase_.get()->securityLevel(); }
    Corporate corporate() override { return phase_.get()->corporate(); }
    String fullName() override { return String("System ") + name_.value(); }
    String name() override { return item_.value().get()->name(); }
    SystemType type() override { return type_.value(); }
    Item item() override { return item_.value(); }
    Phase phase() override { return phase_; }
    Project project() override { return phase_.get()->project(); }

    KeyedValue<String>& nameKey() override { return name_; }
    KeyedValue<SystemType>& typeKey() override { return type_; }
    KeyedValue<Item>& itemKey() override { return item_; }
    void forgetSelectionCache() override {
        ++forgotten;
        System_proxy::forgetSelectionCache();
    }

    int forgotten = 0;

private:
    Phase phase_;
    KeyedValue<String> name_;
    KeyedValue<SystemType> type_;
    KeyedValue<Item> item_;
};

// A version of a system stored in "systemv7"; its status, referrers and scope-1 definitions
// are the test's, its freezing, activation and deactivation set the status and are noted.
class SystemVersionKD : public TestSystemVersion {
public:
    explicit SystemVersionKD(const System& system)
        : ORB_proxy(OBID::create("SystemVersion", kRunImplemId, kProjectTable), kPresent), system_(system) {}
    String tableName() override { return String("systemv7"); }
    TableOwner* tableOwner() override { return system_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
    void writeRow(DatabaseObject& row) override {
        row.add("c_id", id());
        row.add("c_status", static_cast<short>(statusValue));
    }
    void readRow(const DatabaseObject&) override {}
    SecurityLevel securityLevel() override { return system_.get()->securityLevel(); }
    Corporate corporate() override { return system_.get()->corporate(); }
    String fullName() override { return String("Version of ") + system_.get()->fullName(); }
    System system() override { return system_; }
    Project project() override { return system_.get()->project(); }
    Phase phase() override { return system_.get()->phase(); }
    int status() override { return statusValue; }
    // The version's part (working, its context kept) and the row.
    int create() override { return Version_proxy::create() != 0 ? -1 : ControlledObject_proxy::create(); }
    int freeze(const String& comments) override {
        notes.push_back("freeze " + std::string(comments.chars()));
        statusValue = kFrozen;
        return freezeAnswer;
    }
    int activate() override {
        notes.push_back("activate");
        statusValue = kFrozen;
        return 0;
    }
    int deactivate() override {
        notes.push_back("deactivate");
        statusValue = kDeactivated;
        return 0;
    }
    int referrerCount(int) override { return activeReferrers; }
    int declarationBlocked(const Item& item, Item::Scope) override {
        return defines.count(item.get()->id().asString().chars()) != 0 ? 1 : 0;
    }

    int statusValue = kWorking;
    int freezeAnswer = 0;
    int activeReferrers = 0;
    std::vector<std::string> notes;
    // The items, by identifier text, that the version defines at phase scope.
    std::map<std::string, int> defines;

private:
    System system_;
};

// The phase fixture's makers, whose new phase versions are of the phase version class.
class VersionMakersD : public PhaseMakers {
public:
    explicit VersionMakersD(MakersD& others) : others_(others) {}
    SystemList newSystemList(const Phase& phase) override { return others_.newSystemList(phase); }
    System newSystem(const Phase& phase, const Item& item, const SystemType& type, Item::Scope scope) override {
        return others_.newSystem(phase, item, type, scope);
    }
    PhaseVersion newPhaseVersion(const Phase& phase, const PhaseVersion& base, const Config& config,
                                 const VersionNumber& number) override {
        return PhaseVersion(new PhaseVersion_proxy(phase, base, config, number));
    }

private:
    MakersD& others_;
};

class PhaseVersionTest : public PhaseTest {
protected:
    void SetUp() override {
        PhaseTest::SetUp();
        for (const char* name :
             {"PhaseSystemLink", "PhaseSystemLinkList", "LevelCustomFileLinkList", "Item", "SystemVersion"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        run("DROP TABLE IF EXISTS system7");
        run("CREATE TABLE system7 (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER, c_item VARCHAR(80), "
            "c_type VARCHAR(254))");
        // The system version rows have the class's columns: the definitions' query reads them.
        run("DROP TABLE IF EXISTS systemv7");
        run(testsupport::DescribedRow::createTable("systemv7", &SystemVersion_proxy::describeColumns));
        PhaseMakers::install(&versionMakers_);
        RowKinds::set("PhaseVersion", {&PhaseVersion_proxy::describeColumns, &objectFromRow<PhaseVersion_proxy>});
        RowKinds::set(kSystemKind, knownRowKind<kSystemKind>());
        RowKinds::set(kSystemVersionKind, knownRowKind<kSystemVersionKind>());
        RowKinds::set(kConfigVersionKind, knownRowKind<kConfigVersionKind>());
        phase = newPhase("A");
        config = Config(new ConfigD());
        run("COMMIT WORK");
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        RowKinds::set(kConfigVersionKind, {});
        RowKinds::set(kSystemVersionKind,
                      {&SystemVersion_proxy::describeColumns, &objectFromRow<SystemVersion_proxy>});
        RowKinds::set(kSystemKind, {});
        knownRows() = KnownRows();
        systemVersions.clear();
        systems.clear();
        configVersions.clear();
        config = Config();
        phase = Phase();
        PhaseTest::TearDown();
        RowKinds::set("PhaseVersion", {&PhaseVersion_proxy::describeColumns, &objectFromRow<PhaseVersion_proxy>});
    }

    // The client's role may no longer create objects of the class from now on: the rights
    // row of its class record says so and the record reads its rights again.
    void refuseCreation(const char* className) {
        const ControlledClass record = levelProxy->records[className];
        run("UPDATE roleright3 SET c_prohibited = 2 WHERE c_object = '" + idText(handleId(record)) + "'");
        run("COMMIT WORK");
        record.get()->unload();
        ExceptionHandler::instance().clear();
    }

    // A version of the phase for the configuration (the fixture's unless given), based on
    // base, made in a committed transaction; null on failure.
    PhaseVersion phaseVersion(const Phase& of, const PhaseVersion& base = PhaseVersion(), Config in = Config()) {
        PhaseVersion made;
        inTransaction([&] {
            made = loadedProxy(of)->createPhaseVersion(in.isNull() ? config : in, base);
            return made.isNull() ? -1 : 0;
        });
        return made;
    }

    // A configuration version of the configuration with a "configv7" row of the status.
    ConfigVersion configVersion(int status = Version_proxy::kWorking, Config of = Config()) {
        const ConfigVersion made(new StoredConfigVersionD(of.isNull() ? config : of));
        run("INSERT INTO configv7 (c_id, c_status) VALUES ('" + idText(handleId(made)) + "', " +
            std::to_string(status) + ")");
        run("COMMIT WORK");
        know(made);
        configVersions.push_back(made);
        return made;
    }

    StoredConfigVersionD* configVersionProxy(const ConfigVersion& version) {
        return dynamic_cast<StoredConfigVersionD*>(version.get());
    }

    // A "cnfphlink7" row of configVersion selecting phaseVersion.
    OBID selects(const ConfigVersion& configVersion, const PhaseVersion& phaseVersion) {
        const OBID link = OBID::create("ConfigPhaseLink", kRunImplemId, kProjectTable);
        run(testsupport::DescribedRow(&ConfigPhaseLink_proxy::describeColumns)
                .set("c_id", link)
                .set("c_status", 1)
                .set("c_configv", handleId(configVersion))
                .set("c_phase", handleId(phase))
                .set("c_phasev", handleId(phaseVersion))
                .insert("cnfphlink7"));
        run("COMMIT WORK");
        return link;
    }

    // An item of the project stored in "item7", under qualifier (none by default).
    Item storedItem(const char* name, const Item& qualifier = Item()) {
        const Item made(new Item_proxy(OBID::create("Item", kRunImplemId, kProjectTable), project, qualifier,
                                       String(name), ItemType("module")));
        EXPECT_EQ(made.get()->insertRow(), 0) << raisedText();
        run("COMMIT WORK");
        return made;
    }

    // A system of the phase named by the item, of the type, stored.
    System storedSystem(const Item& item, const char* type = "DFD", const Phase& of = Phase()) {
        const System made(new SystemKeysD(of.isNull() ? phase : of, item, SystemType(type)));
        EXPECT_EQ(inTransaction([&] { return made.get()->create(); }), 0) << raisedText();
        know(made);
        systems.push_back(made);
        return made;
    }

    // A version of the system, stored with the status.
    SystemVersion storedSystemVersion(const System& system, int status = Version_proxy::kWorking) {
        auto* proxy = new SystemVersionKD(system);
        proxy->statusValue = status;
        const SystemVersion made(proxy);
        EXPECT_EQ(inTransaction([&] { return proxy->create(); }), 0) << raisedText();
        know(made);
        systemVersions.push_back(made);
        return made;
    }

    SystemVersionKD* systemVersionProxy(const SystemVersion& version) {
        return dynamic_cast<SystemVersionKD*>(version.get());
    }

    // The link list of a phase version.
    PhaseSystemLinkList_proxy* listOf(const PhaseVersion& version) {
        return loadedProxy(loadedProxy(version)->systemVersionLinkList());
    }

    // version selected by phaseVersion with status 1 through its list, in a committed
    // transaction; null on failure.
    PhaseSystemLink select(const PhaseVersion& phaseVersion, const SystemVersion& version) {
        LinkObject made;
        inTransaction([&] {
            made = listOf(phaseVersion)->createLink(widened<Version>(phaseVersion),
                                                    widened<Version>(version),
                                                    LinkObject::LinkStatus(1));
            return made.isNull() ? -1 : 0;
        });
        return handleAs<PhaseSystemLink>(made);
    }

    // Forgets a phase version, its list and links as the process holds them, so that the
    // next use reads them from the tables.
    void forget(const PhaseVersion& version) {
        listOf(version)->unload();
        version.get()->unload();
    }

    Phase phase;
    Config config;
    std::vector<ConfigVersion> configVersions;
    std::vector<System> systems;
    std::vector<SystemVersion> systemVersions;

private:
    VersionMakersD versionMakers_{makers};
};

}  // namespace phasetest
