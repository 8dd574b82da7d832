// TestGroupVersion: a group version for the tests of the classes around it, over the program's
// GroupVersion_proxy. The group version answers its record, rows, keys and member indexes
// itself; what it leaves to the operations still to come (its ORB rows, the version's
// referrers and context) answers neutral values here: null handles, empty sequences, 0. Tests
// derive from it and override what they look at; the member indexes are open to them.
//
// useTestGroupVersions makes it the factory of "GroupVersion", the maker of the groups' new
// versions and the row kind "GroupVersion", so that identifiers, rows and new versions of
// group versions give test versions; the program has none of the three until the group
// version class is complete.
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
    ORB_Sequence<File> explicitFiles() override { return ORB_Sequence<File>(); }
    ORB_Sequence<GroupFileLink> fileLinks() override { return ORB_Sequence<GroupFileLink>(); }
    ORB_Sequence<Group> explicitSubgroups() override { return ORB_Sequence<Group>(); }
    ORB_Sequence<GroupGroupLink> subgroupLinks() override { return ORB_Sequence<GroupGroupLink>(); }
    ORB_Sequence<GroupFilter> filters() override { return ORB_Sequence<GroupFilter>(); }
    ORB_Sequence<SystemVersion> systemVersions() override { return ORB_Sequence<SystemVersion>(); }
    ORB_Sequence<SystemGroupLink> systemVersionLinks() override { return ORB_Sequence<SystemGroupLink>(); }
    ORB_Sequence<GroupFileSelector> fileSelectors() override { return ORB_Sequence<GroupFileSelector>(); }
    ORB_Sequence<GroupItemSelector> itemSelectors() override { return ORB_Sequence<GroupItemSelector>(); }
    int copy(const GroupVersion&) override { return 0; }
    int addExplicitSubgroup(const Group&) override { return 0; }
    int removeExplicitSubgroup(const Group&) override { return 0; }
    GroupVersion findExplicitSubgroupVersion(const SystemVersion&, const Group&) override { return GroupVersion(); }
    GroupVersion findExplicitSubgroupVersion(const SystemVersion&, const String&) override { return GroupVersion(); }
    ORB_Sequence<GroupVersion> subgroupVersions(const SystemVersion&) override { return ORB_Sequence<GroupVersion>(); }
    ORB_Sequence<GroupVersion> explicitSubgroupVersions(const SystemVersion&) override { return ORB_Sequence<GroupVersion>(); }
    ORB_Sequence<GroupVersion> filterSubgroupVersions(const SystemVersion&) override { return ORB_Sequence<GroupVersion>(); }
    int addExplicitFile(const File&) override { return 0; }
    int removeExplicitFile(const File&) override { return 0; }
    FileVersion findExplicitFileVersion(const SystemVersion&, const File&) override { return FileVersion(); }
    FileVersion findExplicitFileVersion(const SystemVersion&, const String&, const FileType&) override { return FileVersion(); }
    ORB_Sequence<FileVersion> fileVersions(const SystemVersion&) override { return ORB_Sequence<FileVersion>(); }
    ORB_Sequence<FileVersion> explicitFileVersions(const SystemVersion&) override { return ORB_Sequence<FileVersion>(); }
    ORB_Sequence<FileVersion> filterFileVersions(const SystemVersion&) override { return ORB_Sequence<FileVersion>(); }
    ORB_Sequence<FileVersion> subgroupFileVersions(const SystemVersion&) override { return ORB_Sequence<FileVersion>(); }
    ORB_Sequence<WorkItem> items(const SystemVersion&) override { return ORB_Sequence<WorkItem>(); }
    ORB_Sequence<WorkItem> filterItems(const SystemVersion&) override { return ORB_Sequence<WorkItem>(); }
    ORB_Sequence<WorkItem> subgroupItems(const SystemVersion&) override { return ORB_Sequence<WorkItem>(); }
    GroupFilter addFilter(const GroupFilter::GroupFilterType&, const String&, const String&, const String&, const String&) override { return GroupFilter(); }
    int removeFilter(const GroupFilter&) override { return 0; }
    GroupFilter findFilter(const GroupFilter::GroupFilterType&, const String&, const String&, const String&, const String&) override { return GroupFilter(); }
    ORB_Sequence<GroupFilter> subgroupFilters() override { return ORB_Sequence<GroupFilter>(); }
    ORB_Sequence<GroupFilter> fileFilters() override { return ORB_Sequence<GroupFilter>(); }
    ORB_Sequence<GroupFilter> itemFilters() override { return ORB_Sequence<GroupFilter>(); }
    GroupFileSelector addFileSelector(const ItemType&, Item::DecompositionFlags, const ORB_Sequence<String>&) override { return GroupFileSelector(); }
    GroupFileSelector findFileSelector(const ItemType&) override { return GroupFileSelector(); }
    int removeFileSelector(const ItemType&) override { return 0; }
    int removeFileSelector(const GroupFileSelector&) override { return 0; }
    GroupItemSelector addItemSelector(const FileType&, const ItemType&, ItemSelector::QualifiedType) override { return GroupItemSelector(); }
    ORB_Sequence<GroupItemSelector> findItemSelectors(const FileType&) override { return ORB_Sequence<GroupItemSelector>(); }
    GroupItemSelector findItemSelector(const FileType&, const ItemType&) override { return GroupItemSelector(); }
    int removeItemSelector(const FileType&, const ItemType&) override { return 0; }
    int removeItemSelector(const GroupItemSelector&) override { return 0; }
    ORB_Sequence<RepositoryObject> selectorEngine(const SystemVersion&, const ConfigVersion&) override { return ORB_Sequence<RepositoryObject>(); }
    ORB_Sequence<RepositoryObject> localSelectorEngine(const SystemVersion&, const ConfigVersion&) override { return ORB_Sequence<RepositoryObject>(); }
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
// the program's again), the groups' version maker and the row kind "GroupVersion"; answers the
// factory it replaced. stopTestGroupVersions takes the maker and the row kind back.
inline ORB_Factory useTestGroupVersions() {
    Group_proxy::setVersionMaker(&makeTestGroupVersion);
    RowKinds::set("GroupVersion", {&GroupVersion_proxy::describeColumns, &objectFromRow<GroupVersion_proxy>});
    return ORB_admin::instance()->setFactory(GroupVersion_classInfo, &makeTestGroupVersionProxy);
}

inline void stopTestGroupVersions() {
    Group_proxy::setVersionMaker(nullptr);
    RowKinds::set("GroupVersion", RowKinds::Kind());
}
