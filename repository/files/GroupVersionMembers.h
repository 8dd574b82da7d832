// GroupVersionMembers: the members of a group version resolved in one system version (module
// groupv): the subgroup versions reached through explicit subgroups and subgroup filters, the
// file versions of the file filters, the explicit files and the subgroups' files, and the work
// items of the item filters, the version's and its subgroup versions'.
//
// The public operations check the system version and the read access first and answer empty on
// failure. The members are built in identifier sets, so each appears once, in no defined order;
// the subgroup walk expands each version once and never lists its start. The collecting steps
// add to the caller's sets and answer 0 or -1, what was added before a failure staying; the
// selector closure (repository/files/GroupVersionSelectorClosure.h) builds on them. The two
// loops every resolution repeats live here once: whether any filter of a list matches an
// object, and a step run for each subgroup version of the version.
#pragma once

#include "repository/FileVersion.h"
#include "repository/GroupFilter.h"
#include "repository/GroupVersion.h"
#include "repository/SystemVersion.h"
#include "repository/WorkItem.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "templates/ORB_Sequence.h"

#include <cstdint>

class GroupVersionMembers {
public:
    // The members of version, which outlives the object.
    explicit GroupVersionMembers(GroupVersion_proxy& version) : version_(version) {}

    // The members in systemVersion, after the read check; empty on failure.
    ORB_Sequence<GroupVersion> subgroupVersions(const SystemVersion& systemVersion);
    ORB_Sequence<GroupVersion> explicitSubgroupVersions(const SystemVersion& systemVersion);
    ORB_Sequence<GroupVersion> filterSubgroupVersions(const SystemVersion& systemVersion);
    ORB_Sequence<FileVersion> fileVersions(const SystemVersion& systemVersion);
    ORB_Sequence<FileVersion> explicitFileVersions(const SystemVersion& systemVersion);
    ORB_Sequence<FileVersion> filterFileVersions(const SystemVersion& systemVersion);
    ORB_Sequence<FileVersion> subgroupFileVersions(const SystemVersion& systemVersion);
    ORB_Sequence<WorkItem> items(const SystemVersion& systemVersion);
    ORB_Sequence<WorkItem> filterItems(const SystemVersion& systemVersion);
    ORB_Sequence<WorkItem> subgroupItems(const SystemVersion& systemVersion);

    // The collecting steps into the caller's sets: 0 or -1.
    int collectSubgroupVersions(OBIDSet& set, const SystemVersion& systemVersion);
    int collectFilterSubgroupVersions(OBIDSet& set, const SystemVersion& systemVersion);
    int collectFilterFiles(OBIDSet& set, const SystemVersion& systemVersion);
    int collectExplicitFiles(OBIDSet& set);
    int collectSubgroupFiles(OBIDSet& set, const SystemVersion& systemVersion);
    int collectFilterItems(OBIDSet& set, const SystemVersion& systemVersion);
    int collectSubgroupItems(OBIDSet& set, const SystemVersion& systemVersion);
    int collectItems(OBIDSet& set, const SystemVersion& systemVersion);
    // The versions that systemVersion holds of the files, those of status 4 left out.
    static ORB_Sequence<FileVersion> fileVersionsOf(const OBIDSet& files, const SystemVersion& systemVersion);

    // Whether a filter of filters matches candidate, tried in the filters' order up to the
    // first that does.
    template <class Handle>
    static bool matchedByAny(const ORB_Sequence<GroupFilter>& filters, const Handle& candidate) {
        for (int32_t f = 0; f < filters.length; ++f) {
            if (loadedProxy(filters[f])->match(candidate) != 0) return true;
        }
        return false;
    }

    // step (GroupVersion_proxy*: 0 or -1) for each subgroup version of the version in
    // systemVersion, in their order: 0, or -1 at the first step that fails.
    template <class Step>
    int eachSubgroupVersion(const SystemVersion& systemVersion, Step step) {
        const ORB_Sequence<GroupVersion> subgroups = subgroupVersions(systemVersion);
        for (int32_t i = 0; i < subgroups.length; ++i) {
            if (step(loadedProxy(subgroups[i])) != 0) return -1;
        }
        return 0;
    }

private:
    GroupVersion_proxy& version_;
};
