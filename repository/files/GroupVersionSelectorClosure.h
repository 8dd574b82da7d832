// GroupVersionSelectorClosure: the closure of a group version's selection under its selectors
// (module groupv). The start sets are the version's own members in a system version (its
// filter and explicit files' versions, its filter items); the item selectors then give the
// work items of the new file versions and the file selectors the file versions of the new
// work items, alternately, until an iteration finds nothing new. The start items reach the file
// selectors once, in the first iteration; at the end the definitions of the files' own items
// join the items. The merged closure adds that of every subgroup version, each from its own
// start sets. No right is asked by collectSelected; the engines check the read access.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/FileVersion.h"
#include "repository/RepositoryObject.h"
#include "repository/SystemVersion.h"
#include "repository/WorkItem.h"
#include "repository/core/OBIDSet.h"
#include "templates/ORB_Sequence.h"

class GroupVersion_proxy;

class GroupVersionSelectorClosure {
public:
    // The closure of version, which outlives the object.
    explicit GroupVersionSelectorClosure(GroupVersion_proxy& version) : version_(version) {}

    // The version's own closure, every work item before the first file version; empty on
    // failure.
    ORB_Sequence<RepositoryObject> localSelectorEngine(const SystemVersion& systemVersion, const ConfigVersion& context);
    // The local closures of the version and of each subgroup version, merged.
    ORB_Sequence<RepositoryObject> selectorEngine(const SystemVersion& systemVersion, const ConfigVersion& context);
    // The identifiers of those closures added to files and items: 0 or -1.
    int collectSelected(const SystemVersion& systemVersion, const ConfigVersion& context, OBIDSet& files,
                        OBIDSet& items);

private:
    // The start sets.
    ORB_Sequence<FileVersion> ownFileVersions(const SystemVersion& systemVersion);
    ORB_Sequence<WorkItem> localItems(const SystemVersion& systemVersion);
    // The iterations from the start sets to the closure: 0.
    int runSelectors(const SystemVersion& systemVersion, const ConfigVersion& context,
                     const ORB_Sequence<FileVersion>& startFiles, const ORB_Sequence<WorkItem>& startItems,
                     ORB_Sequence<FileVersion>& outFiles, ORB_Sequence<WorkItem>& outItems);
    // What one half of an iteration finds that the sets did not hold, added to them.
    OBIDSet selectItems(OBIDSet& allItems, const OBIDSet& newFiles, const ConfigVersion& context);
    OBIDSet selectFiles(const SystemVersion& systemVersion, OBIDSet& allFiles, const OBIDSet& newItems);
    // The version's own closure into files and items: 0 or -1.
    int collectLocalSelected(const SystemVersion& systemVersion, const ConfigVersion& context, OBIDSet& files,
                             OBIDSet& items);

    GroupVersion_proxy& version_;
};
