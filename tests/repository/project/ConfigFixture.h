// Test support for the configurations and their lists: numbered configuration versions (the
// class lands after the configuration) stored in "configv7" rows of "c_id" and "c_object" and
// read through the row kind "ConfigVersion", a maker of them that a test can make refuse or
// number as it likes, and a fixture over the phase fixture with the configuration classes'
// records, the project's configuration list (stored) which its findConfig asks, the row kind
// and the maker installed.
#pragma once

#include "PhaseFixture.h"

#include "repository/project/ConfigList_proxy.h"
#include "repository/project/ConfigVersionList_proxy.h"
#include "repository/project/ConfigVersionMaker.h"
#include "repository/project/Config_proxy.h"

#include <map>
#include <string>
#include <vector>

namespace phasetest {

// A numbered version of a configuration, its row in "configv7" ("c_id", "c_object"); its
// status is what the test sets.
class NumberedConfigVersionD : public NeutralLevelVersion<TestConfigVersion> {
public:
    NumberedConfigVersionD(const Config& config, const VersionNumber& number)
        : ORB_proxy(OBID::create("ConfigVersion", kRunImplemId, kProjectTable), kPresent),
          Version_proxy(ConfigVersion_classInfo, TableOwner(kProjectTable),
                        Versionable(static_cast<Versionable_proxy*>(config.get())), Version(), number),
          config_(config) {}
    const std::type_info& typeId() const override { return typeid(NumberedConfigVersionD); }
    String tableName() override { return String("configv7"); }
    TableOwner* tableOwner() override { return config_.get()->tableOwner(); }
    void describeRow(DatabaseObject& row) override { RepositoryObject_proxy::describeColumns(row); }
    void writeRow(DatabaseObject& row) override {
        row.add("c_id", id());
        row.add("c_object", handleId(config_));
    }
    void readRow(const DatabaseObject&) override {}
    SecurityLevel securityLevel() override { return config_.get()->securityLevel(); }
    Corporate corporate() override { return config_.get()->corporate(); }
    String fullName() override { return String("Config version ") + versionNumber().text(); }
    int create() override { return ControlledObject_proxy::create(); }
    int status() override { return statusValue; }

    int statusValue = kWorking;

private:
    Config config_;
};

// The configuration versions a test made, by identifier: what the row kind finds for a row.
inline std::map<std::string, ConfigVersion>& madeConfigVersions() {
    static std::map<std::string, ConfigVersion> versions;
    return versions;
}

inline RepositoryObject configVersionFromRow(const DatabaseObject& row) {
    const auto found = madeConfigVersions().find(rowIdentifier(row).asString().chars());
    if (found == madeConfigVersions().end()) return RepositoryObject();
    return RepositoryObject(static_cast<RepositoryObject_proxy*>(found->second.get()));
}

// A numbered version of config, known to the row kind; not stored.
inline ConfigVersion madeConfigVersion(const Config& config, const VersionNumber& number) {
    auto* proxy = new NumberedConfigVersionD(config, number);
    const ConfigVersion version(proxy);
    madeConfigVersions()[proxy->id().asString().chars()] = version;
    return version;
}

// The maker of the tests' versions: each asked base and number is kept; a number set in
// forcedNumber replaces the one asked for.
class ConfigVersionMakerD : public ConfigVersionMaker {
public:
    ConfigVersion newConfigVersion(const Config& config, const ConfigVersion& base,
                                   const VersionNumber& number) override {
        bases.push_back(base);
        asked.push_back(number.text().chars());
        return madeConfigVersion(config, forcedNumber.empty() ? number : forcedNumber);
    }

    std::vector<ConfigVersion> bases;
    std::vector<std::string> asked;
    VersionNumber forcedNumber;
};

class ConfigTest : public PhaseTest {
protected:
    void SetUp() override {
        PhaseTest::SetUp();
        for (const char* name : {"Config", "ConfigList", "ConfigVersionList", "ConfigVersion"}) {
            records.push_back(makeRecord(name, kAllActions));
        }
        run("DROP TABLE IF EXISTS configv7");
        run("CREATE TABLE configv7 (c_id VARCHAR(80) PRIMARY KEY, c_object VARCHAR(80))");
        RowKinds::set("ConfigVersion", {&describeVersionColumns, &configVersionFromRow});
        ConfigVersionMaker::install(&versionMaker);
        configListProxy = newConfigList();
        projectProxy->configs = ConfigList(configListProxy);
        ASSERT_EQ(inTransaction([&] { return configListProxy->create(); }), 0) << raisedText();
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        ConfigVersionMaker::install(nullptr);
        RowKinds::set("ConfigVersion", {});
        madeConfigVersions().clear();
        configs.clear();
        projectProxy->configs = ConfigList();
        PhaseTest::TearDown();
    }

    // The project's list, not yet stored: a test may give its own class.
    virtual ConfigList_proxy* newConfigList() { return new ConfigList_proxy(project); }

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

    // A version of config after base (null: the first), made in a committed transaction;
    // null on failure.
    ConfigVersion newConfigVersion(const Config& config, const ConfigVersion& base = ConfigVersion()) {
        ConfigVersion made;
        inTransaction([&] {
            made = config.get()->createVersion(base);
            return made.isNull() ? -1 : 0;
        });
        return made;
    }

    // Renames config in a level of its own, as the ORB row does: its answer.
    int rename(const Config& config, const std::string& newName) {
        return config.get()->name(String(newName.c_str()));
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

    // The stored name of config.
    std::string storedName(const Config& config) {
        return query("SELECT c_name FROM config7 WHERE c_id = '" + idText(config.get()->id()) + "'");
    }

    // The project's directory joined with the FSName of config: where its directory lies.
    std::string expectedDirectory(const Config& config) {
        return FSDir(projectProxy->directory(), FSName(config)).path().chars();
    }

    ConfigList_proxy* configListProxy = nullptr;
    ConfigVersionMakerD versionMaker;
    std::vector<Config> configs;
};

}  // namespace phasetest
