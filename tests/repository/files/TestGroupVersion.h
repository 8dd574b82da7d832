// TestGroupVersion: a group version for the tests of the classes around it, over the program's
// GroupVersion_proxy. The group version answers its record, rows, keys, members, filters,
// selectors, lineage, copy and snapshot itself; what leads out of the tables a test makes (the
// linking system versions and the context, the derived versions, copy and snapshot) answers
// neutral values here: null handles, empty sequences, 0. Tests derive from it and override what
// they look at; the member indexes are open to them.
//
// useTestGroupVersions makes it the factory of "GroupVersion" and the maker of the groups' new
// versions, so that identifiers, rows and new versions of group versions give test versions;
// stopTestGroupVersions gives the groups the program's maker again.
#pragma once

#include "tests/repository/NeutralVersion.h"

#include "orb/ORB_admin.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/RowKinds.h"

#include <typeinfo>

class TestGroupVersion : public NeutralVersion<GroupVersion_proxy> {
public:
    // A version not yet fetched: what the factory makes.
    explicit TestGroupVersion(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    // A new version of group, present and not yet stored.
    TestGroupVersion(const Group& group, const GroupVersion& base, const Config& config, const VersionNumber& number)
        : NeutralVersion(group, base, config, number) {}

    const std::type_info& typeId() const override { return typeid(*this); }

    using GroupVersion_proxy::explicitFileIndex;
    using GroupVersion_proxy::explicitSubgroupIndex;
    using GroupVersion_proxy::fileSelectorIndex;
    using GroupVersion_proxy::itemSelectorIndex;

    // The rows that the group version does not answer itself.
    ORB_Sequence<GroupVersion> derivedGroupVersions() override { return ORB_Sequence<GroupVersion>(); }
    int copy(const GroupVersion&) override { return 0; }
    SavedGroupVersion snapshot(const SystemVersion&, const ConfigVersion&, const String&) override { return SavedGroupVersion(); }

protected:
    // For a derived double whose constructor names the identity.
    TestGroupVersion() = default;
};

inline ORB_proxy* makeTestGroupVersionProxy(const OBID& id) {
    return new TestGroupVersion(id);
}

inline GroupVersion makeTestGroupVersion(const Group& group, const GroupVersion& base, const Config& config,
                                         const VersionNumber& number) {
    return GroupVersion(new TestGroupVersion(group, base, config, number));
}

// Makes TestGroupVersion the factory of "GroupVersion" in the ORB as it is now (a fresh ORB has
// the program's again) and the groups' version maker; answers the factory it replaced. The row
// kind "GroupVersion" reads rows through the factory, so rows give test versions too.
// stopTestGroupVersions gives the groups the program's maker and the row kind the program's
// entry again.
inline ORB_Factory useTestGroupVersions() {
    Group_proxy::setVersionMaker(&makeTestGroupVersion);
    RowKinds::set("GroupVersion", {&GroupVersion_proxy::describeColumns, &objectFromRow<GroupVersion_proxy>});
    return ORB_admin::instance()->setFactory(GroupVersion_classInfo, &makeTestGroupVersionProxy);
}

inline void stopTestGroupVersions() {
    Group_proxy::setVersionMaker(nullptr);
    RowKinds::set("GroupVersion", {&GroupVersion_proxy::describeColumns, &objectFromRow<GroupVersion_proxy>});
}
