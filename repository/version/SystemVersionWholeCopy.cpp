// Copying and deriving a whole system version (module systemv). See
// repository/version/SystemVersionWholeCopy.h.
#include "repository/version/SystemVersionWholeCopy.h"

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "orb/BOA.h"
#include "orb/ReplyContext.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/Transaction.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "repository/version/SystemCorporateLink_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "repository/version/SystemVersionGroups.h"
#include "repository/version/SystemVersion_proxy.h"

#include <cstdint>

namespace {

// Fills one system version with the contents of another, and derives a new version by creating it,
// freezing its base while that is still working, and running the same fill on the new one. The
// check, the custom file versions and the properties come first and fail without a closing
// message. From the declarations on, the steps run in a fixed order and share one error-stack
// mark, so that a single closing message covers whatever stopped them. File versions go before
// group versions, because the latter are brought over without their members.
constexpr char kModule[] = "systemv";

constexpr int kLineNotCopied = 3610;
constexpr int kLineNotDerived = 3650;

constexpr int kWorking = 1;
constexpr SystemVersion::GroupVersionCopyMode kGroupOnly =
    static_cast<SystemVersion::GroupVersionCopyMode>(SystemVersionGroups::kGroupOnly);

// The mark is a count, not a flag: with 3 messages on the stack at the mark, a count of 3 lets the
// copy go on and a count of 4 stops it. This is how a list read that returns a sequence and no
// status can still be seen to have failed.
bool grewSince(int mark) {
    return ExceptionHandler::instance().count() > mark;
}

}  // namespace

int SystemVersionWholeCopy::notCopied(const RepositoryObject& other) {
    raiseServerError(kMessageNotCopied, kModule, kLineNotCopied) << other << persistentObjectText(&version_);
    return -1;
}

int SystemVersionWholeCopy::copy(const SystemVersion& other, const ConfigVersion& configTo) {
    if (version_.ensureLoaded() != 0) return -1;
    if (refusedNull(other)) return notCopied(RepositoryObject());
    SystemVersion_proxy* source = loadedProxy(other);
    // checkCopy stands first, so a refused source leaves the custom file versions and the
    // properties of this version untouched. The chain stops at the first result other than 0.
    if (version_.checkCopy(Version(static_cast<Version_proxy*>(source))) != 0 ||
        version_.copyCustomFileVersionsFrom(CustomLevelVersion(static_cast<CustomLevelVersion_proxy*>(source))) != 0 ||
        version_.copyProperties(PropertyObject(static_cast<PropertyObject_proxy*>(source))) != 0) {
        return -1;
    }
    // Taken only now, so that messages the steps above left behind without failing do not stop the
    // content steps.
    const int mark = ExceptionHandler::instance().count();
    if (copyContents(source, configTo, mark) != 0) return notCopied(objectHandle(source));
    return 0;
}

int SystemVersionWholeCopy::copyContents(SystemVersion_proxy* other, const ConfigVersion& configTo, int mark) {
    if (version_.copyItems(ItemKeeper(static_cast<ItemKeeper_proxy*>(other))) != 0) return -1;
    if (copyFileVersions(other, mark) != 0 || copyGroupVersions(other, configTo, mark) != 0) return -1;
    if (copyLinksAndReferences(other, mark) != 0 || copyCorporateLinks(other, mark) != 0) return -1;
    return copyPropertyReferences(other, mark);
}

// In the order of the other version's file link list; a version that stands for its source
// as it is (selected) commits nothing.
int SystemVersionWholeCopy::copyFileVersions(SystemVersion_proxy* other, int mark) {
    const ORB_Sequence<SystemFileLink> links = other->fileVersionLinks();
    // An empty sequence may mean a version without links or a list that could not be read; the
    // error count tells the two apart.
    if (grewSince(mark)) return -1;
    for (int32_t i = 0; i < links.length; ++i) {
        const FileVersion source = loadedProxy(links[i])->fileVersion();
        // Gives back the source itself when it could be selected as it is, otherwise the version
        // here that received its contents. The comparison below relies on that difference.
        const FileVersion standing = version_.copyInFileVersion(source);
        if (standing.isNull()) return -1;
        if (standing != source && makePermanent(standing) != 0) return -1;
    }
    return 0;
}

int SystemVersionWholeCopy::makePermanent(const FileVersion& made) {
    // The begin must follow the commit, since the remaining steps need an open transaction again.
    // The notice comes after both, so the client hears only of file versions that were committed.
    if (Transaction::commit() != 0 || Transaction::begin() != 0) return -1;
    FullName notice(kMessageNewFileVersion);
    notice << objectHandle(made.get());
    String line = notice.text();
    line += String("\n");
    BOA::currentContext()->info(line);
    return 0;
}

// The member file versions came in with the file versions: the group versions alone follow.
int SystemVersionWholeCopy::copyGroupVersions(SystemVersion_proxy* other, const ConfigVersion& configTo, int mark) {
    const ORB_Sequence<SystemGroupLink> links = other->groupVersionLinks();
    if (grewSince(mark)) return -1;
    const SystemVersion from(other);
    for (int32_t i = 0; i < links.length; ++i) {
        const GroupVersion version = loadedProxy(links[i])->groupVersion();
        if (version_.copy(version, from, ConfigVersion(), configTo, kGroupOnly) != 0) return -1;
    }
    return 0;
}

int SystemVersionWholeCopy::copyLinksAndReferences(SystemVersion_proxy* other, int mark) {
    const ORB_Sequence<ExternalLink> links = other->externalLinks();
    if (grewSince(mark)) return -1;
    for (int32_t i = 0; i < links.length; ++i) {
        if (version_.copy(links[i]).isNull()) return -1;
    }
    const ORB_Sequence<SystemFileReference> references = other->fileVersionReferences();
    if (grewSince(mark)) return -1;
    for (int32_t i = 0; i < references.length; ++i) {
        if (version_.copy(references[i]).isNull()) return -1;
    }
    return 0;
}

// The corporate group versions are linked as they are; nothing of their contents is copied.
int SystemVersionWholeCopy::copyCorporateLinks(SystemVersion_proxy* other, int mark) {
    const ORB_Sequence<CorporateGroupVersion> reused = other->reused();
    if (grewSince(mark)) return -1;
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    for (int32_t i = 0; i < reused.length; ++i) {
        const SystemCorporateLink link(new SystemCorporateLink_proxy(SystemVersion(&version_), reused[i]));
        // The link is stored before the list takes it in. The missing list is tested inside the
        // loop, so a source without reused group versions succeeds even when this version has no
        // list.
        if (list == nullptr || link.get()->create() != 0 || list->insert(link) != 0) return -1;
    }
    return 0;
}

// Property references point into their phase: between phases none is copied.
int SystemVersionWholeCopy::copyPropertyReferences(SystemVersion_proxy* other, int mark) {
    if (version_.phase() != other->phase()) return 0;
    const ORB_Sequence<PropertyReference> references = other->propertyReferences();
    if (grewSince(mark)) return -1;
    for (int32_t i = 0; i < references.length; ++i) {
        if (version_.copy(references[i]).isNull()) return -1;
    }
    return 0;
}

// A new version made before a later failure is left to the enclosing transaction, which
// aborts on the error.
SystemVersion SystemVersionWholeCopy::deriveVersion(const ConfigVersion& context) {
    if (version_.ensureLoaded() != 0) return SystemVersion();
    const SystemVersion self(&version_);
    SystemVersion made;
    // A null context and a system without its calls both leave made null, and both end in the one
    // error path below.
    if (!refusedNull(context)) {
        SystemCalls* system = callsOf<SystemCalls>(version_.system());
        if (system != nullptr) made = system->createVersion(context, self);
    }
    const String comments = FullName(kMessageDeriveComment).text();
    // The order of the tests matters: without a new version the base is not frozen, and a base
    // that is no longer working is not frozen a second time.
    const bool frozen = !made.isNull() && (version_.status() != kWorking || version_.freeze(comments) == 0);
    if (!frozen || made.get()->copy(self, context) != 0) {
        raiseServerError(kMessageNotDerived, kModule, kLineNotDerived) << persistentObjectText(&version_);
        return SystemVersion();
    }
    return made;
}
