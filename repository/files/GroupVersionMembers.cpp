// The members of a group version resolved in a system version (module groupv). See
// repository/files/GroupVersionMembers.h.
#include "repository/files/GroupVersionMembers.h"

#include "orb/ORB_narrow.h"
#include "repository/File.h"
#include "repository/Group.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupVersionRows.h"
#include "repository/files/Group_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

using namespace groupVersionRows;

// The set holds the versions visited; the top call (an empty set) keeps this version in it for
// the whole walk, so the walk ends on a cycle and never lists the start.
int GroupVersionMembers::collectSubgroupVersions(OBIDSet& set, const SystemVersion& systemVersion) {
    const bool top = set.count() == 0;
    if (top) set.insert(version_.id());
    OBIDSet direct;
    if (collectFilterSubgroupVersions(direct, systemVersion) != 0) return -1;
    addToSet(direct, explicitSubgroupVersions(systemVersion));
    ValueSetIter<OBID> walk(direct);
    for (OBID* next = walk.first(); next != nullptr; next = walk.next()) {
        if (set.contains(*next)) continue;
        set.insert(*next);
        GroupVersion_proxy* subgroup = loadedProxy(handleOf<GroupVersion>(*next));
        if (subgroup == nullptr || GroupVersionMembers(*subgroup).collectSubgroupVersions(set, systemVersion) != 0) {
            return -1;
        }
    }
    if (top) set.remove(version_.id());
    return 0;
}

int GroupVersionMembers::collectFilterSubgroupVersions(OBIDSet& set, const SystemVersion& systemVersion) {
    const int before = errorCount();
    const ORB_Sequence<GroupFilter> filters = version_.subgroupFilters();
    const ORB_Sequence<GroupVersion> candidates = loadedProxy(systemVersion)->groupVersions();
    if (errorCount() > before) return -1;
    for (int32_t i = 0; i < candidates.length; ++i) {
        GroupVersion_proxy* candidate = loadedProxy(candidates[i]);
        if (candidate == nullptr || candidate->id() == version_.id()) continue;
        if (matchedByAny(filters, candidates[i])) set.insert(candidate->id());
    }
    return 0;
}

int GroupVersionMembers::collectFilterFiles(OBIDSet& set, const SystemVersion& systemVersion) {
    const int before = errorCount();
    const ORB_Sequence<FileVersion> versions = filterFileVersions(systemVersion);
    if (errorCount() > before) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        const File file = version == nullptr ? File() : version->file();
        if (!file.isNull()) set.insert(handleId(file));
    }
    return 0;
}

int GroupVersionMembers::collectExplicitFiles(OBIDSet& set) {
    GroupVersion_proxy::FileIndex* index = version_.explicitFileIndex();
    if (index == nullptr) return -1;
    addToSet(set, index->elements());
    return 0;
}

int GroupVersionMembers::collectSubgroupFiles(OBIDSet& set, const SystemVersion& systemVersion) {
    return eachSubgroupVersion(systemVersion, [&](GroupVersion_proxy* subgroup) {
        GroupVersionMembers members(*subgroup);
        return members.collectFilterFiles(set, systemVersion) != 0 || members.collectExplicitFiles(set) != 0 ? -1 : 0;
    });
}

ORB_Sequence<FileVersion> GroupVersionMembers::fileVersionsOf(const OBIDSet& files,
                                                              const SystemVersion& systemVersion) {
    ORB_Sequence<FileVersion> versions;
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    ValueSetIter<OBID> walk(files);
    for (OBID* file = walk.first(); file != nullptr; file = walk.next()) {
        const FileVersion version = holder->findFileVersion(handleOf<File>(*file));
        FileVersion_proxy* held = loadedProxy(version);
        // A version taken over by reuse is no member of a group's files.
        if (held != nullptr && held->status() != Version_proxy::kMarked) *versions.at(versions.length, 1) = version;
    }
    return versions;
}

int GroupVersionMembers::collectFilterItems(OBIDSet& set, const SystemVersion& systemVersion) {
    const int before = errorCount();
    const ORB_Sequence<WorkItem> found = filterItems(systemVersion);
    if (errorCount() > before) return -1;
    addToSet(set, found);
    return 0;
}

int GroupVersionMembers::collectSubgroupItems(OBIDSet& set, const SystemVersion& systemVersion) {
    return eachSubgroupVersion(systemVersion, [&](GroupVersion_proxy* subgroup) {
        return GroupVersionMembers(*subgroup).collectFilterItems(set, systemVersion);
    });
}

int GroupVersionMembers::collectItems(OBIDSet& set, const SystemVersion& systemVersion) {
    if (collectFilterItems(set, systemVersion) != 0) return -1;
    return collectSubgroupItems(set, systemVersion);
}

ORB_Sequence<GroupVersion> GroupVersionMembers::subgroupVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<GroupVersion> result;
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return result;
    OBIDSet set;
    if (collectSubgroupVersions(set, systemVersion) == 0) setToSequence(set, result);
    return result;
}

ORB_Sequence<GroupVersion> GroupVersionMembers::explicitSubgroupVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<GroupVersion> result;
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return result;
    const int before = errorCount();
    const ORB_Sequence<Group> subgroups = version_.explicitSubgroups();
    if (errorCount() > before) return result;
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    for (int32_t i = 0; i < subgroups.length; ++i) {
        const GroupVersion version = holder->findGroupVersion(subgroups[i]);
        if (!version.isNull()) *result.at(result.length, 1) = version;
    }
    return result;
}

ORB_Sequence<GroupVersion> GroupVersionMembers::filterSubgroupVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<GroupVersion> result;
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return result;
    OBIDSet set;
    if (collectFilterSubgroupVersions(set, systemVersion) == 0) setToSequence(set, result);
    return result;
}

ORB_Sequence<FileVersion> GroupVersionMembers::fileVersions(const SystemVersion& systemVersion) {
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return ORB_Sequence<FileVersion>();
    OBIDSet files;
    if (collectFilterFiles(files, systemVersion) != 0 || collectSubgroupFiles(files, systemVersion) != 0 ||
        collectExplicitFiles(files) != 0) {
        return ORB_Sequence<FileVersion>();
    }
    return fileVersionsOf(files, systemVersion);
}

ORB_Sequence<FileVersion> GroupVersionMembers::explicitFileVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<FileVersion> result;
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return result;
    const int before = errorCount();
    const ORB_Sequence<File> files = version_.explicitFiles();
    if (errorCount() > before) return result;
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    for (int32_t i = 0; i < files.length; ++i) {
        const FileVersion version = holder->findFileVersion(files[i]);
        if (!version.isNull()) *result.at(result.length, 1) = version;
    }
    return result;
}

ORB_Sequence<FileVersion> GroupVersionMembers::filterFileVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<FileVersion> result;
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return result;
    const ORB_Sequence<GroupFilter> filters = version_.fileFilters();
    if (filters.length == 0) return result;
    const ORB_Sequence<FileVersion> candidates = loadedProxy(systemVersion)->localFileVersions();
    for (int32_t i = 0; i < candidates.length; ++i) {
        if (matchedByAny(filters, candidates[i])) *result.at(result.length, 1) = candidates[i];
    }
    return result;
}

ORB_Sequence<FileVersion> GroupVersionMembers::subgroupFileVersions(const SystemVersion& systemVersion) {
    ORB_Sequence<FileVersion> result;
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return result;
    OBIDSet files;
    if (collectSubgroupFiles(files, systemVersion) != 0) return result;
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    ValueSetIter<OBID> walk(files);
    for (OBID* file = walk.first(); file != nullptr; file = walk.next()) {
        const FileVersion version = holder->findFileVersion(handleOf<File>(*file));
        if (!version.isNull()) *result.at(result.length, 1) = version;
    }
    return result;
}

ORB_Sequence<WorkItem> GroupVersionMembers::items(const SystemVersion& systemVersion) {
    ORB_Sequence<WorkItem> result;
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return result;
    OBIDSet set;
    if (collectItems(set, systemVersion) == 0) setToSequence(set, result);
    return result;
}

ORB_Sequence<WorkItem> GroupVersionMembers::filterItems(const SystemVersion& systemVersion) {
    ORB_Sequence<WorkItem> result;
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return result;
    const ORB_Sequence<GroupFilter> filters = version_.itemFilters();
    if (filters.length == 0) return result;
    const ORB_Sequence<WorkItem> candidates = loadedProxy(systemVersion)->definedItems();
    for (int32_t i = 0; i < candidates.length; ++i) {
        if (matchedByAny(filters, candidates[i])) *result.at(result.length, 1) = candidates[i];
    }
    return result;
}

ORB_Sequence<WorkItem> GroupVersionMembers::subgroupItems(const SystemVersion& systemVersion) {
    ORB_Sequence<WorkItem> result;
    if (refusedNull(systemVersion) || version_.readAccess() != 0) return result;
    OBIDSet set;
    if (collectSubgroupItems(set, systemVersion) == 0) setToSequence(set, result);
    return result;
}
