// The copy and the snapshot of a group version (module groupv). See
// repository/files/GroupVersionCopy.h.
#include "repository/files/GroupVersionCopy.h"

#include "base/ErrorStack.h"
#include "message/Messages112.h"
#include "orb/ORB_narrow.h"
#include "repository/File.h"
#include "repository/Group.h"
#include "repository/GroupFileSelector.h"
#include "repository/GroupFilter.h"
#include "repository/GroupItemSelector.h"
#include "repository/Project.h"
#include "repository/WorkItem.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/GroupVersionRows.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SavedGroup_proxy.h"

#include <cstdint>

using namespace groupVersionRows;

namespace {

// The reason of the locks that a snapshot takes on the file versions it freezes.
constexpr char kSnapshotReason[] = "snapshot";

}  // namespace

// ---- copy ----

int GroupVersionCopy::copy(const GroupVersion& other) {
    // The handle is built up front because both raises in this function name the source next to
    // this version.
    const RepositoryObject source = objectHandle(other.get());
    if (refusedNull(other)) {
        raiseServerError(kMessageNotCopied, kModule, kLinePropertiesNotCopied) << source << objectHandle(&version_);
        return -1;
    }
    if (version_.ensureLoaded() != 0) return -1;
    // A version copied onto itself already has its own properties: replacing them by
    // themselves would only risk them.
    const bool self = other.get() == &version_;
    if (version_.checkCopy(widened<Version>(other)) != 0 ||
        (!self && version_.copyProperties(PropertyObject(other.get())) != 0)) {
        raiseServerError(kMessageNotCopied, kModule, kLinePropertiesNotCopied) << source << objectHandle(&version_);
        return -1;
    }
    // By now the properties have been copied, and nothing here takes them back if copyDefinition
    // fails.
    return copyDefinition(loadedProxy(other));
}

// Everything of the source is read before the first addition, so that a copy onto itself
// meets only what was there before it started.
int GroupVersionCopy::copyDefinition(GroupVersion_proxy* source) {
    const RepositoryObject from = objectHandle(source);
    // The five reads return plain sequences without a status, so an empty one can mean "none" or
    // "not read". The growth of the error stack across them is what tells the two apart: 3 errors
    // before and 4 after means one read failed.
    const int before = errors().count();
    const ORB_Sequence<GroupFilter> sourceFilters = source->filters();
    const ORB_Sequence<File> sourceFiles = source->explicitFiles();
    const ORB_Sequence<Group> sourceSubgroups = source->explicitSubgroups();
    const ORB_Sequence<GroupFileSelector> sourceFileSelectors = source->fileSelectors();
    const ORB_Sequence<GroupItemSelector> sourceItemSelectors = source->itemSelectors();
    // One test covers all five reads. Stopping here leaves this version's filters, members and
    // selectors as they were, because no addition has been tried yet.
    if (errors().count() > before) {
        raiseServerError(kMessageNotCopied, kModule, kLineSourceUnread) << from << objectHandle(&version_);
        return -1;
    }
    // Each loop below tests this flag, so the first refusal also keeps the later loops from
    // starting. If the third of five filters is refused, the first two stay, and no file, subgroup
    // or selector is tried.
    bool added = true;
    for (int32_t i = 0; added && i < sourceFilters.length; ++i) {
        // Only the filter's five values go over; addFilter makes a new filter for this version,
        // and the source keeps its own.
        GroupFilter_proxy* filter = loadedProxy(sourceFilters[i]);
        added = !version_
                     .addFilter(filter->filterType(), filter->namePattern(), filter->typePattern(), filter->propName(),
                                filter->propPattern())
                     .isNull();
    }
    for (int32_t i = 0; added && i < sourceFiles.length; ++i) added = version_.addExplicitFile(sourceFiles[i]) == 0;
    // Subgroups come after the files and before the selectors. A refused subgroup, which
    // GroupVersionContents.h declares as the answer for any group, therefore leaves the files
    // added and the selectors untried.
    for (int32_t i = 0; added && i < sourceSubgroups.length; ++i) {
        added = version_.addExplicitSubgroup(sourceSubgroups[i]) == 0;
    }
    // The file types go over as the selector holds them, so that no type changes on the way.
    for (int32_t i = 0; added && i < sourceFileSelectors.length; ++i) {
        GroupFileSelector_proxy* selector = loadedProxy(sourceFileSelectors[i]);
        added = !version_
                     .addFileSelector(selector->itemType(),
                                      static_cast<Item::DecompositionFlags>(selector->decompFlagBits()),
                                      selector->fileTypes())
                     .isNull();
    }
    for (int32_t i = 0; added && i < sourceItemSelectors.length; ++i) {
        GroupItemSelector_proxy* selector = loadedProxy(sourceItemSelectors[i]);
        added =
            !version_.addItemSelector(selector->fileType(), selector->itemType(), selector->qualifiedType()).isNull();
    }
    if (added) return 0;
    raiseServerError(kMessageNotCopied, kModule, kLineNotAdded) << from << objectHandle(&version_);
    return -1;
}

// ---- snapshot ----

SavedGroupVersion GroupVersionCopy::snapshot(const SystemVersion& systemVersion, const ConfigVersion& context,
                                             const String& comment) {
    // The conditions run left to right, and snapshotSelection starts only with both arguments
    // given and the row loaded. Whatever fails, made is null and 112254 closes the stack; an empty
    // selection thus leaves 112247 followed by 112254.
    const SavedGroupVersion made = refusedNull(systemVersion) || refusedNull(context) || version_.ensureLoaded() != 0
                                       ? SavedGroupVersion()
                                       : snapshotSelection(systemVersion, context, comment);
    if (made.isNull()) raiseServerError(kMessageNoSnapshot, kModule, kLineNoSnapshot) << objectHandle(&version_);
    return made;
}

// Works in the order collect, freeze, record. The freezing comes before the saved group is looked
// up, so a failure after it returns null with the file versions already frozen; nothing in this
// function undoes that.
SavedGroupVersion GroupVersionCopy::snapshotSelection(const SystemVersion& systemVersion,
                                                      const ConfigVersion& context, const String& comment) {
    OBIDSet fileSet;
    OBIDSet itemSet;
    if (version_.collectSelected(systemVersion, context, fileSet, itemSet) != 0) return SavedGroupVersion();
    ORB_Sequence<FileVersion> fileVersions;
    ORB_Sequence<WorkItem> workItems;
    setToSequence(fileSet, fileVersions);
    setToSequence(itemSet, workItems);
    // Only a selection empty on both sides is refused. With 0 file versions and 2 work items the
    // snapshot goes on, and freezeSelected has nothing to do.
    if (fileVersions.length == 0 && workItems.length == 0) {
        raiseServerError(kMessageNothingSelected, kModule, kLineNothingSelected) << objectHandle(&version_);
        return SavedGroupVersion();
    }
    if (freezeSelected(fileVersions, comment) != 0) return SavedGroupVersion();
    Group_proxy* holder = loadedProxy(version_.group());
    SavedGroup_proxy* saved = holder == nullptr ? nullptr : loadedProxy(holder->findCreateSavedGroup());
    // A missing group or saved group leaves creator null as well, so the single test below covers
    // those two and an unknown user before saved is dereferenced.
    const User creator = saved == nullptr ? User() : currentUser();
    if (creator.isNull()) return SavedGroupVersion();
    return saved->createVersion(fileVersions, workItems, comment, creator);
}

// Stops at the first version that cannot be loaded, locked or frozen; those handled before it stay
// frozen.
int GroupVersionCopy::freezeSelected(const ORB_Sequence<FileVersion>& versions, const String& comment) {
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        if (version == nullptr) return -1;
        // A version that is not working, or is incorporated, is passed over without an error. It
        // still belongs to the snapshot, because createVersion receives the whole sequence and not
        // just the versions frozen here.
        if (version->status() != Version_proxy::kWorking || version->incorporation() != 0) continue;
        // The lock comes first, and || keeps freeze from running when addItem fails, so no version
        // is changed here without having been added to the transaction.
        if (Transaction::addItem(objectHandle(version), String(kSnapshotReason)) != 0 ||
            version->freeze(comment) != 0) {
            return -1;
        }
    }
    return 0;
}

// Goes from the version to its project, on to the corporate and then to the user. A null on the
// way skips the remaining steps and yields a null user, which makes snapshotSelection give up.
User GroupVersionCopy::currentUser() {
    const int before = errors().count();
    Project_proxy* tables = loadedProxy(version_.project());
    Corporate_proxy* corporation = tables == nullptr ? nullptr : loadedProxy(tables->corporate());
    const User user = corporation == nullptr ? User() : corporation->currentUser();
    // A user found while the stack grew is dropped too, so a saved version never gets a creator
    // from a look-up that reported errors.
    return errors().count() > before ? User() : user;
}
