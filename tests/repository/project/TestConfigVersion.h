// TestConfigVersion: the configuration version class with neutral answers for the tests whose
// doubles stand for a configuration version without its phase link list. Its own operations
// on phase versions and on the whole configuration version answer their reset values (null
// handles, empty sequences, 0), and its configuration, project, link list and base version
// are null. Its row, rights, corporate, level and custom level are the version's and the
// level version's parts alone (no link list is made, passed rights or destroyed); the status
// changes and the custom file versions are the class's own. Tests derive from it (usually
// through NeutralLevelVersion) and override what they look at.
#pragma once

#include "database/DatabaseObject.h"
#include "repository/Config.h"
#include "repository/ConfigPhaseLink.h"
#include "repository/ConfigPhaseLinkList.h"
#include "repository/ConfigVersion.h"
#include "repository/Corporate.h"
#include "repository/CustomLevel.h"
#include "repository/LinkObject.h"
#include "repository/Phase.h"
#include "repository/PhaseVersion.h"
#include "repository/Project.h"
#include "repository/SecurityLevel.h"
#include "repository/Types.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "templates/ORB_Sequence.h"

class TestConfigVersion : public virtual ConfigVersion_proxy {
public:
    using ConfigVersion_proxy::copy;
    using ConfigVersion_proxy::derive;
    using ConfigVersion_proxy::deselect;
    using ConfigVersion_proxy::remove;
    using ConfigVersion_proxy::select;

    ORB_Sequence<PhaseVersion> phaseVersions() override { return ORB_Sequence<PhaseVersion>(); }
    ORB_Sequence<ConfigPhaseLink> phaseVersionLinks() override { return ORB_Sequence<ConfigPhaseLink>(); }
    ORB_Sequence<ConfigVersion> derivedConfigVersions() override { return ORB_Sequence<ConfigVersion>(); }
    ConfigVersion derive() override { return ConfigVersion(); }
    int copy(const ConfigVersion&) override { return 0; }
    PhaseVersion findPhaseVersion(const String&, const PhaseType&) override { return PhaseVersion(); }
    PhaseVersion findPhaseVersion(const Phase&) override { return PhaseVersion(); }
    ConfigPhaseLink findPhaseVersionLink(const PhaseVersion&) override { return ConfigPhaseLink(); }
    ConfigPhaseLink findPhaseVersionLink(const Phase&) override { return ConfigPhaseLink(); }
    ConfigPhaseLink findPhaseVersionLink(const String&, const PhaseType&) override { return ConfigPhaseLink(); }
    PhaseVersion firstPhaseVersion() override { return PhaseVersion(); }
    PhaseVersion lastPhaseVersion() override { return PhaseVersion(); }
    PhaseVersion createPhaseVersion(const String&, const PhaseType&) override { return PhaseVersion(); }
    PhaseVersion createPhaseVersionBefore(const String&, const PhaseType&, const Phase&) override {
        return PhaseVersion();
    }
    PhaseVersion createPhaseVersionBehind(const String&, const PhaseType&, const Phase&) override {
        return PhaseVersion();
    }
    PhaseVersion derive(const PhaseVersion&) override { return PhaseVersion(); }
    int select(const PhaseVersion&, LinkObject::LinkStatus) override { return 0; }
    int deselect(const PhaseVersion&) override { return 0; }
    int remove(const PhaseVersion&) override { return 0; }
    Project project() override { return Project(); }
    Config config() override { return Config(); }
    ConfigPhaseLinkList phaseVersionLinkList() override { return ConfigPhaseLinkList(); }
    ConfigVersion baseConfigVersion() override { return ConfigVersion(); }

    void writeRow(DatabaseObject& row) override { Version_proxy::writeRow(row); }
    void readRow(const DatabaseObject& row) override { Version_proxy::readRow(row); }
    void clearCache() override { Version_proxy::clearCache(); }
    int create() override { return Version_proxy::create(); }
    int destroy() override { return Version_proxy::destroy(); }
    int copyRights(const RightsIndex& rights) override { return ControlledObject_proxy::copyRights(rights); }
    Corporate corporate() override { return Version_proxy::corporate(); }
    SecurityLevel securityLevel() override { return Version_proxy::securityLevel(); }
    CustomLevel customLevel() override { return CustomLevelVersion_proxy::customLevel(); }

protected:
    // For a derived double whose constructor names the identity.
    TestConfigVersion() = default;
};
