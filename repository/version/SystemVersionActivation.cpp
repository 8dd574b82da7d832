// The activation and deactivation of a system version and the queries of what links it
// (module systemv). See repository/version/SystemVersionActivation.h.
#include "repository/version/SystemVersionActivation.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "repository/core/CatalogueText.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/version/SystemVersionQueries.h"
#include "repository/version/SystemVersion_proxy.h"

// Takes a system version into and out of use together with its file and group versions, and
// answers which versions link it. Activation prepares the contents first and then switches the
// version itself; deactivation switches the version first, then puts away its contents and saves
// the items last. The steps on file and group versions read sequences that cannot report an error,
// so they compare the error stack with a count taken beforehand. The linking questions are passed
// on to SystemVersionQueries. Raising and returning -1 in one call lets a caller fail in a single
// statement.
int SystemVersionActivation::refused(int message, int line) {
    raiseServerError(message, kModule, line) << persistentObjectText(&version_);
    return -1;
}

int SystemVersionActivation::activate() {
    // The chain stops at the first step that fails, so its order counts: the activating status is
    // written to the row before the items are loaded, and the file versions are prepared before
    // the group versions. One message covers whichever step failed.
    const bool prepared = version_.ensureLoaded() == 0 && version_.setStatus(Version_proxy::kActivating) == 0 &&
                          version_.updateRow() == 0 && version_.loadItems() == 0 &&
                          activateFileVersions() == 0 && activateGroupVersions() == 0;
    if (!prepared) {
        raiseServerError(kMessageNotActivated, kModule, kLineNotActivated) << persistentObjectText(&version_);
        // The object may already carry the activating status at this point, so its cache is
        // cleared before the failure is returned.
        version_.clearCache();
        return -1;
    }
    // The qualified name picks the base class's activate rather than one the system version
    // defines itself. A failure here clears the cache too but adds no message of this class.
    if (version_.Version_proxy::activate() != 0 || version_.activateCustomFileVersions() != 0) {
        version_.clearCache();
        return -1;
    }
    return 0;
}

int SystemVersionActivation::activateFileVersions() {
    // An empty sequence can mean no file versions or a failed read; only growth of the error stack
    // since this count tells the two apart.
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<FileVersion> versions = version_.allFileVersions();
    if (errorStackGrewSince(mark)) return -1;
    const SystemVersion self(&version_);
    for (int32_t i = 0; i < versions.length; ++i) {
        // A file version that is both local and referred is listed twice, so it is prepared twice.
        if (loadedProxy(versions[i])->prepareSelection(self) != 0) return -1;
    }
    return 0;
}

int SystemVersionActivation::activateGroupVersions() {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<GroupVersion> versions = version_.groupVersions();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        GroupVersion_proxy* version = loadedProxy(versions[i]);
        // Group versions in any other status are passed over and do not count as failures.
        if (version->status() == Version_proxy::kDeactivated && version->activate() != 0) return -1;
    }
    return 0;
}

// A deactivated version has its declarations in the items file already: writing them again
// would replace the file by an empty one.
int SystemVersionActivation::deactivate() {
    // The row is loaded first because the status read next decides whether anything is done at
    // all.
    if (version_.ensureLoaded() != 0) return -1;
    if (version_.status() == Version_proxy::kDeactivated) return 0;
    // The version's own status changes before the contents are looked at, because the steps below
    // count active users. In the opposite order this version could still count as a user of its
    // own file and group versions.
    if (version_.Version_proxy::deactivate() != 0 || version_.deactivateCustomFileVersions() != 0) return -1;
    // A file version that cannot be put away leaves two messages: one from the step naming the
    // file version, then this one naming the system version.
    if (deactivateFileVersions() != 0 || deactivateGroupVersions() != 0 ||
        version_.saveItems() != 0) {
        return refused(kMessageNotDeactivated, kLineNotDeactivated);
    }
    return 0;
}

// A version that an active system version still links stays; one only an active reference
// uses is frozen; any other is put away. A count that cannot be had fails the step rather
// than pass for a use.
int SystemVersionActivation::deactivateFileVersions() {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<FileVersion> versions = version_.allFileVersions();
    if (errorStackGrewSince(mark)) return -1;
    const String comments = catalogueMessageText(kMessageDeactivationComment);
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        const int links = version->referrerCount(1);
        if (links > 0) continue;
        // With links -1, references becomes -1 as well, neither branch runs and result stays -1,
        // so the step fails. With links 0 and references 0 the version is deactivated if unused.
        // With links 0 and references 2 a working version is frozen and any other is left alone
        // with result 0.
        const int references = links < 0 ? -1 : version->referenceCount(1);
        int result = -1;
        if (references == 0) {
            result = version->deactivateIfUnused();
        } else if (references > 0) {
            result = version->status() == Version_proxy::kWorking ? version->freeze(comments) : 0;
        }
        if (result != 0) {
            raiseServerError(kMessageNotDeactivated, kModule, kLineFileVersionNotDeactivated) << version->fullName();
            return -1;
        }
    }
    return 0;
}

int SystemVersionActivation::deactivateGroupVersions() {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<GroupVersion> versions = version_.groupVersions();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        GroupVersion_proxy* version = loadedProxy(versions[i]);
        const int links = version->referrerCount(1);
        // A failed count ends the step without a message from here; deactivate adds its own. Only
        // a count of exactly 0 leads to deactivation, and there is no freezing case as there is
        // for file versions.
        if (links < 0) return -1;
        if (links == 0 && version->deactivate() != 0) return -1;
    }
    return 0;
}

// ---- the linking queries ----

RepositoryObject SystemVersionActivation::referrer() {
    return SystemVersionQueries(version_).firstLinkingVersion();
}

RepositoryObject SystemVersionActivation::frozenReferrer() {
    return SystemVersionQueries(version_).firstNonWorkingLinkingVersion();
}

int SystemVersionActivation::referrerCount(int notDeactivatedOnly) {
    // A version that cannot be loaded gives -1, which callers must keep apart from 0, the answer
    // for no links.
    if (version_.ensureLoaded() != 0) return -1;
    return SystemVersionQueries(version_).linkCount(notDeactivatedOnly);
}

ConfigVersion SystemVersionActivation::findContext() {
    // Null alone does not tell a version that no configuration holds from one refused here; the
    // message on the error stack does.
    if (version_.status() != Version_proxy::kWorking) {
        raiseServerError(kMessageNotWorking, kModule, kLineContextNotWorking) << persistentObjectText(&version_);
        return ConfigVersion();
    }
    return SystemVersionQueries(version_).contextOf();
}
