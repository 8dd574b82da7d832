// The closure of a group version's selection under its selectors (module groupv). See
// repository/files/GroupVersionSelectorClosure.h.
#include "repository/files/GroupVersionSelectorClosure.h"

#include "orb/ORB_narrow.h"
#include "repository/File.h"
#include "repository/GroupFileSelector.h"
#include "repository/GroupItemSelector.h"
#include "repository/Item.h"
#include "repository/core/HandleAccess.h"
#include "repository/files/File_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/GroupVersionMembers.h"
#include "repository/files/GroupVersionRows.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <cstdint>

using namespace groupVersionRows;

// Filter files and explicit files meet in one identifier set, so a file found both ways yields one
// version. A failed collection answers an empty sequence, just as a version without files does;
// the return value does not tell the two apart.
ORB_Sequence<FileVersion> GroupVersionSelectorClosure::ownFileVersions(const SystemVersion& systemVersion) {
    GroupVersionMembers members(version_);
    OBIDSet files;
    if (members.collectFilterFiles(files, systemVersion) != 0 || members.collectExplicitFiles(files) != 0) {
        return ORB_Sequence<FileVersion>();
    }
    return GroupVersionMembers::fileVersionsOf(files, systemVersion);
}

ORB_Sequence<WorkItem> GroupVersionSelectorClosure::localItems(const SystemVersion& systemVersion) {
    OBIDSet items;
    GroupVersionMembers(version_).collectFilterItems(items, systemVersion);
    ORB_Sequence<WorkItem> result;
    setToSequence(items, result);
    return result;
}

// The type of each new file picks the item selectors, and those turn the file version into work
// items under context. With allItems {a} and selectors that answer a, b and b again, found becomes
// {b} and allItems {a, b}: allItems is the memory of the whole run, found is what the next half
// has to work on.
OBIDSet GroupVersionSelectorClosure::selectItems(OBIDSet& allItems, const OBIDSet& newFiles,
                                                 const ConfigVersion& context) {
    OBIDSet found;
    ValueSetIter<OBID> walk(newFiles);
    for (OBID* id = walk.first(); id != nullptr; id = walk.next()) {
        const FileVersion version = handleOf<FileVersion>(*id);
        File_proxy* file = version.isNull() ? nullptr : loadedProxy(version.get()->file());
        if (file == nullptr) continue;
        const ORB_Sequence<GroupItemSelector> selectors = version_.findItemSelectors(file->type());
        for (int32_t s = 0; s < selectors.length; ++s) {
            const ORB_Sequence<WorkItem> items = loadedProxy(selectors[s])->process(version, context);
            for (int32_t i = 0; i < items.length; ++i) {
                // This test and the two insertions after it are what make the iteration end: an
                // item enters found the first time it is seen, and allItems does not shrink, so a
                // circle of selectors runs dry.
                if (items[i].isNull() || allItems.contains(handleId(items[i]))) continue;
                allItems.insert(handleId(items[i]));
                found.insert(handleId(items[i]));
            }
        }
    }
    return found;
}

// Mirror of selectItems() with one difference: an item type has at most one file selector, so a
// single lookup replaces the inner loop over selectors. An item whose type has no selector
// contributes no files and the walk goes on.
OBIDSet GroupVersionSelectorClosure::selectFiles(const SystemVersion& systemVersion, OBIDSet& allFiles,
                                                 const OBIDSet& newItems) {
    OBIDSet found;
    ValueSetIter<OBID> walk(newItems);
    for (OBID* id = walk.first(); id != nullptr; id = walk.next()) {
        const WorkItem workItem = handleOf<WorkItem>(*id);
        Item_proxy* item = workItem.isNull() ? nullptr : loadedProxy(workItem.get()->item());
        if (item == nullptr) continue;
        const GroupFileSelector selector = version_.findFileSelector(item->type());
        if (selector.isNull()) continue;
        const ORB_Sequence<FileVersion> versions = loadedProxy(selector)->process(workItem, systemVersion);
        for (int32_t i = 0; i < versions.length; ++i) {
            if (versions[i].isNull() || allFiles.contains(handleId(versions[i]))) continue;
            allFiles.insert(handleId(versions[i]));
            found.insert(handleId(versions[i]));
        }
    }
    return found;
}

// The start items reach the file selectors once, in the first iteration; afterwards only what
// an iteration found goes on. The files' own items join at the end and are not fed back.
int GroupVersionSelectorClosure::runSelectors(const SystemVersion& systemVersion, const ConfigVersion& context,
                                              const ORB_Sequence<FileVersion>& startFiles,
                                              const ORB_Sequence<WorkItem>& startItems,
                                              ORB_Sequence<FileVersion>& outFiles, ORB_Sequence<WorkItem>& outItems) {
    OBIDSet allFiles;
    addToSet(allFiles, startFiles);
    // A copy, not a second name for the same set: selectFiles() adds to allFiles while newFiles is
    // replaced in each round by the files just found.
    OBIDSet newFiles = allFiles;
    OBIDSet allItems;
    addToSet(allItems, startItems);
    bool first = true;
    for (;;) {
        OBIDSet pending = selectItems(allItems, newFiles, context);
        if (first) {
            // The start items are in allItems already, so selectItems() cannot report them as
            // found. Without this step they would not reach the file selectors. For start file f1
            // and start item w1, if f1 selects w2, the first pending set is {w2, w1}.
            addToSet(pending, startItems);
            first = false;
        }
        if (pending.count() == 0) break;
        newFiles = selectFiles(systemVersion, allFiles, pending);
        // No new files means no input for the item selectors, so another round could find nothing.
        // The loop can therefore end after either half.
        if (newFiles.count() == 0) break;
    }
    SystemVersion_proxy* holder = loadedProxy(systemVersion);
    ValueSetIter<OBID> walk(allFiles);
    // The walk covers the start files as well as the selected ones. A file without an item, or
    // whose item has no definition under context, adds nothing.
    for (OBID* id = walk.first(); id != nullptr; id = walk.next()) {
        const FileVersion version = handleOf<FileVersion>(*id);
        File_proxy* file = version.isNull() ? nullptr : loadedProxy(version.get()->file());
        const Item item = file == nullptr ? Item() : file->item();
        const WorkItem own = item.isNull() ? WorkItem() : holder->findDefinition(item, context);
        if (!own.isNull()) allItems.insert(handleId(own));
    }
    setToSequence(allFiles, outFiles);
    setToSequence(allItems, outItems);
    return 0;
}

int GroupVersionSelectorClosure::collectLocalSelected(const SystemVersion& systemVersion,
                                                      const ConfigVersion& context, OBIDSet& files, OBIDSet& items) {
    const ORB_Sequence<WorkItem> startItems = localItems(systemVersion);
    const ORB_Sequence<FileVersion> startFiles = ownFileVersions(systemVersion);
    ORB_Sequence<FileVersion> outFiles;
    ORB_Sequence<WorkItem> outItems;
    if (runSelectors(systemVersion, context, startFiles, startItems, outFiles, outItems) != 0) return -1;
    addToSet(files, outFiles);
    addToSet(items, outItems);
    return 0;
}

// What was added to files and items before a failure stays in them, so the two sets are complete
// only when 0 is returned.
int GroupVersionSelectorClosure::collectSelected(const SystemVersion& systemVersion, const ConfigVersion& context,
                                                 OBIDSet& files, OBIDSet& items) {
    if (refusedNull(systemVersion) || collectLocalSelected(systemVersion, context, files, items) != 0) return -1;
    return GroupVersionMembers(version_).eachSubgroupVersion(systemVersion, [&](GroupVersion_proxy* subgroup) {
        return GroupVersionSelectorClosure(*subgroup).collectLocalSelected(systemVersion, context, files, items);
    });
}

// The two output sequences become one by widening both to RepositoryObject. Both null tests and
// the access test come first, and a refusal answers the empty result.
ORB_Sequence<RepositoryObject> GroupVersionSelectorClosure::localSelectorEngine(const SystemVersion& systemVersion,
                                                                                const ConfigVersion& context) {
    ORB_Sequence<RepositoryObject> result;
    if (refusedNull(systemVersion) || refusedNull(context) || version_.readAccess() != 0) return result;
    const ORB_Sequence<FileVersion> startFiles = ownFileVersions(systemVersion);
    const ORB_Sequence<WorkItem> startItems = localItems(systemVersion);
    ORB_Sequence<FileVersion> outFiles;
    ORB_Sequence<WorkItem> outItems;
    runSelectors(systemVersion, context, startFiles, startItems, outFiles, outItems);
    for (int32_t i = 0; i < outItems.length; ++i) {
        *result.at(result.length, 1) = widened<RepositoryObject>(outItems[i]);
    }
    for (int32_t i = 0; i < outFiles.length; ++i) {
        *result.at(result.length, 1) = widened<RepositoryObject>(outFiles[i]);
    }
    return result;
}

ORB_Sequence<RepositoryObject> GroupVersionSelectorClosure::selectorEngine(const SystemVersion& systemVersion,
                                                                           const ConfigVersion& context) {
    ORB_Sequence<RepositoryObject> result;
    if (refusedNull(systemVersion) || refusedNull(context) || version_.readAccess() != 0) return result;
    // A set merges the closures, so an object selected by several subgroups is listed once. The
    // order of the result is then that of the set, and the items-before-files order of the local
    // engine does not carry over.
    OBIDSet objects;
    addToSet(objects, localSelectorEngine(systemVersion, context));
    GroupVersionMembers(version_).eachSubgroupVersion(systemVersion, [&](GroupVersion_proxy* subgroup) {
        addToSet(objects, subgroup->localSelectorEngine(systemVersion, context));
        // Answering 0 whatever the subgroup gave keeps the walk going, so a subgroup with an empty
        // closure does not cut off those after it.
        return 0;
    });
    setToSequence(objects, result);
    return result;
}
