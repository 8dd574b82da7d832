// TestPhaseVersion: the phase version class made concrete for tests. The program makes no
// phase version yet: the operations on system versions, the copy of a whole phase version, the
// enclosing level version and the rename check are the class's pure members until they are
// written. TestPhaseVersion answers those with neutral values (null handles, 0) and what a test
// sets for the copy; everything else is the class's own. useTestPhaseVersions makes it the
// factory of "PhaseVersion", so that rows and identifiers give TestPhaseVersions; the makers of
// makeTestPhaseVersions let a phase create them.
#pragma once

#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "repository/CustomLevelVersion.h"
#include "repository/project/PhaseMakers.h"
#include "repository/project/PhaseVersion_proxy.h"

#include <string>
#include <typeinfo>

class TestPhaseVersion : public PhaseVersion_proxy {
public:
    // A version not yet fetched: what the factory makes.
    explicit TestPhaseVersion(const OBID& id) : ORB_proxy(id, kNotFetched), PhaseVersion_proxy(id) {}
    // A new version of phase, present and not yet stored.
    TestPhaseVersion(const Phase& phase, const PhaseVersion& base, const Config& config, const VersionNumber& number)
        : PhaseVersion_proxy(phase, base, config, number) {}

    const std::type_info& typeId() const override { return typeid(*this); }

    using PhaseVersion_proxy::copy;
    using PhaseVersion_proxy::derive;
    using PhaseVersion_proxy::deselect;
    using PhaseVersion_proxy::remove;
    using PhaseVersion_proxy::select;

    // The copy of a whole version: copyAnswer, the sources noted by identifier.
    int copy(const PhaseVersion& other) override {
        copiedFrom = other.isNull() ? std::string() : std::string(other.get()->id().asString().chars());
        return copyAnswer;
    }
    SystemVersion findSystemVersion(const System&) override { return SystemVersion(); }
    SystemVersion findSystemVersion(const String&, const SystemType&) override { return SystemVersion(); }
    SystemVersion findSystemVersion(const Item&, const SystemType&) override { return SystemVersion(); }
    PhaseSystemLink findSystemVersionLink(const SystemVersion&) override { return PhaseSystemLink(); }
    PhaseSystemLink findSystemVersionLink(const System&) override { return PhaseSystemLink(); }
    PhaseSystemLink findSystemVersionLink(const String&, const SystemType&) override { return PhaseSystemLink(); }
    PhaseSystemLink findSystemVersionLink(const Item&, const SystemType&) override { return PhaseSystemLink(); }
    SystemVersion createSystemVersion(const String&, const ItemType&, const SystemType&, const ConfigVersion&,
                                      int) override {
        return SystemVersion();
    }
    SystemVersion createSystemVersion(const Item&, const SystemType&, const ConfigVersion&, int) override {
        return SystemVersion();
    }
    SystemVersion derive(const SystemVersion&, const ConfigVersion&) override { return SystemVersion(); }
    SystemVersion copy(const SystemVersion&, const ConfigVersion&) override { return SystemVersion(); }
    int select(const SystemVersion&, LinkObject::LinkStatus) override { return 0; }
    int deselect(const SystemVersion&) override { return 0; }
    int remove(const SystemVersion&) override { return 0; }
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion&) override { return CustomLevelVersion(); }
    int checkSystemRename(const System&, const Item&) override { return 0; }

    int copyAnswer = 0;
    std::string copiedFrom;

protected:
    // For a derived double whose constructor names the identity.
    TestPhaseVersion() = default;
};

inline ORB_proxy* makeTestPhaseVersion(const OBID& id) {
    return new TestPhaseVersion(id);
}

// Makes TestPhaseVersion the factory of "PhaseVersion" in the ORB as it is now (a fresh ORB
// has the program's again), and answers the factory it replaced.
inline ORB_Factory useTestPhaseVersions() {
    return ORB_admin::instance()->setFactory(PhaseVersion_classInfo, &makeTestPhaseVersion);
}

// Makers whose new phase versions are TestPhaseVersions (systems and system lists as the
// defaults make them: none).
class TestPhaseVersionMakers : public PhaseMakers {
public:
    PhaseVersion newPhaseVersion(const Phase& phase, const PhaseVersion& base, const Config& config,
                                 const VersionNumber& number) override {
        return PhaseVersion(new TestPhaseVersion(phase, base, config, number));
    }
};
