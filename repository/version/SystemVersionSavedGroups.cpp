// Saved group versions brought back into a system version (module systemv). See
// repository/version/SystemVersionSavedGroups.h.
#include "repository/version/SystemVersionSavedGroups.h"

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/QualifiedNames.h"
#include "repository/version/OwnSelection.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

#include <cstdint>

namespace {

// copyItems is handed the saved version as an item keeper; the cast to that base is checked when
// compiling, which needs the full class from its proxy header.
ItemKeeper asKeeper(SavedGroupVersion_proxy* version) {
    return ItemKeeper(static_cast<ItemKeeper_proxy*>(version));
}

}  // namespace

void SystemVersionSavedGroups::notRestored(int line, const RepositoryObject& version) {
    raiseServerError(kMessageNotRestored, kModule, line) << version;
}

int SystemVersionSavedGroups::restore(const SavedGroupVersion& version) {
    if (refusedNull(version)) {
        // The refusal has raised its own message already; this one closes it with an empty object,
        // as there is no saved version to name.
        notRestored(kLineRestoreNull, RepositoryObject());
        return -1;
    }
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    SavedGroupVersion_proxy* saved = loadedProxy(version);
    // The systems are compared before anything is selected, so a snapshot of another system is
    // refused with this version unchanged.
    if (saved->system() != version_.system()) {
        raiseServerError(kMessageOtherSystem, kModule, kLineRestoreOtherSystem);
        notRestored(kLineRestoreOtherSystemClosed, objectHandle(saved));
        return -1;
    }
    return reselect(version);
}

// A saved version whose number is the one selected here is left as it is: selecting it again
// would change nothing but the link.
int SystemVersionSavedGroups::reselect(const SavedGroupVersion& version) {
    SavedGroupVersion_proxy* saved = loadedProxy(version);
    const RepositoryObject named = objectHandle(saved);
    // fileVersions answers a sequence and no status, so a failed read shows only as a grown error
    // stack. With 2 messages before the call and 3 after, the restore ends with -1; with 2 and 2
    // an empty sequence is a valid snapshot without files, and the declarations are still copied.
    // The mark must therefore be taken before the call.
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<FileVersion> versions = saved->fileVersions();
    if (ExceptionHandler::instance().count() > mark) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* savedVersion = loadedProxy(versions[i]);
        File_proxy* file = loadedProxy(savedVersion->file());
        // The version selected here is looked up by qualified name and type. Without a file there
        // is nothing to look up: held stays null and the saved version goes straight to select.
        const FileVersion held = file == nullptr ? FileVersion()
                                                 : version_.findFileVersion(file->qualifiedName(kQualifiedNameSeparator),
                                                                            file->type());
        FileVersion_proxy* selected = loadedProxy(held);
        // The numbers are compared as text: saved "4" against selected "4" is skipped, against
        // selected "5" it is selected again.
        if (selected != nullptr && selected->versionNumber().text() == savedVersion->versionNumber().text()) continue;
        // The first refusal ends the loop; selections made in earlier turns are not taken back
        // here.
        if (version_.select(versions[i], kOwnSelection) != 0) {
            notRestored(kLineNotReselected, named);
            return -1;
        }
    }
    if (version_.copyItems(asKeeper(saved)) != 0) {
        notRestored(kLineItemsNotRestored, named);
        return -1;
    }
    return 0;
}

int SystemVersionSavedGroups::copy(const SavedGroupVersion& version, const ConfigVersion& ctx) {
    if (refusedNull(version)) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopyNull) << RepositoryObject() << persistentObjectText(&version_);
        return -1;
    }
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    SavedGroupVersion_proxy* saved = loadedProxy(version);
    // Unlike restore, copy asks for the read right on the saved version, and does so before its
    // declarations are loaded.
    if (saved->checkPermission(RepositoryObject_proxy::kReadAction) != 0) return -1;
    const RepositoryObject named = objectHandle(saved);
    // definedItems is read only after this load succeeded, so an unloaded snapshot is not mistaken
    // for one without declarations.
    if (saved->loadItems() != 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineItemsNotLoaded) << named << persistentObjectText(&version_);
        return -1;
    }
    const ORB_Sequence<WorkItem> items = saved->definedItems();
    const ORB_Sequence<FileVersion> versions = saved->fileVersions();
    // The order matters: the loaded declarations are discarded only after copyContents has worked
    // through the items. A failure of either step ends in the same message, so the messages below
    // it on the stack tell the two apart.
    if (version_.copyContents(versions, items, saved->system(), ctx) != 0 || saved->discardItems() != 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineContentsNotCopied) << named << persistentObjectText(&version_);
        return -1;
    }
    return 0;
}
