// The contents of a system version (module systemv). See
// repository/version/SystemVersionContents.h.
#include "repository/version/SystemVersionContents.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/version/ExternalLinkList_proxy.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemFileReferenceList_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemGroupLinkList_proxy.h"
#include "repository/version/SystemVersionQueries.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {

// A selected file reference follows the configuration version; freezing fixes it.
constexpr int kSelectedReference = 1;
// The configuration versions follow a frozen version's links of this status.
constexpr int kFollowedLinkStatus = 2;

// The version a link selects; null for a null link.
FileVersion linkedFileVersion(const SystemFileLink& link) {
    // A look-up that found nothing arrives here as a null link, so the test on held is what keeps
    // fileVersion from being called through a null pointer.
    SystemFileLink_proxy* held = loadedProxy(link);
    return held == nullptr ? FileVersion() : held->fileVersion();
}

}  // namespace

// The message names the system version even when one of its members caused the failure. Always
// returning -1 lets the freezing steps raise and fail in one statement.
int SystemVersionContents::refused(int message, int line) {
    raiseServerError(message, kModule, line) << persistentObjectText(&version_);
    return -1;
}

ORB_Sequence<FileVersion> SystemVersionContents::localFileVersions() {
    // A list that cannot be loaded gives an empty sequence, the same answer as a list without
    // members. Callers that must know the difference compare the error stack before and after, as
    // allFileVersions does. The other list readers below follow the same pattern.
    SystemFileLinkList_proxy* list = loadedProxy(version_.fileLinkList());
    return list == nullptr ? ORB_Sequence<FileVersion>() : list->fileVersions();
}

ORB_Sequence<SystemFileLink> SystemVersionContents::fileVersionLinks() {
    // Reads the same list as localFileVersions but answers the links themselves, for callers that
    // need the link and not just the version it selects.
    SystemFileLinkList_proxy* list = loadedProxy(version_.fileLinkList());
    return list == nullptr ? ORB_Sequence<SystemFileLink>() : list->fileLinks();
}

ORB_Sequence<SystemFileReference> SystemVersionContents::fileVersionReferences() {
    // Freezing works on these reference objects, since the selected status and makeFixed belong to
    // the reference and not to the file version behind it.
    SystemFileReferenceList_proxy* list = loadedProxy(version_.fileReferenceList());
    return list == nullptr ? ORB_Sequence<SystemFileReference>() : list->references();
}

ORB_Sequence<FileVersion> SystemVersionContents::referredFileVersions() {
    SystemFileReferenceList_proxy* list = loadedProxy(version_.fileReferenceList());
    return list == nullptr ? ORB_Sequence<FileVersion>() : list->fileVersions();
}

ORB_Sequence<ExternalLink> SystemVersionContents::externalLinks() {
    ExternalLinkList_proxy* list = loadedProxy(version_.externalLinkList());
    return list == nullptr ? ORB_Sequence<ExternalLink>() : list->externalLinks();
}

ORB_Sequence<GroupVersion> SystemVersionContents::groupVersions() {
    // These are the group versions that freezeGroupVersions goes through.
    SystemGroupLinkList_proxy* list = loadedProxy(version_.groupLinkList());
    return list == nullptr ? ORB_Sequence<GroupVersion>() : list->groupVersions();
}

ORB_Sequence<SystemGroupLink> SystemVersionContents::groupVersionLinks() {
    SystemGroupLinkList_proxy* list = loadedProxy(version_.groupLinkList());
    return list == nullptr ? ORB_Sequence<SystemGroupLink>() : list->groupLinks();
}

ORB_Sequence<SystemCorporateLink> SystemVersionContents::corporateGroupVersionLinks() {
    // The corporate links sit in a list of their own and are not part of groupVersions, so
    // freezeGroupVersions does not reach them.
    SystemCorporateLinkList_proxy* list = loadedProxy(version_.corporateLinkList());
    return list == nullptr ? ORB_Sequence<SystemCorporateLink>() : list->links();
}

ORB_Sequence<PropertyReference> SystemVersionContents::propertyReferences() {
    PropertyReferenceList_proxy* list = loadedProxy(version_.propertyReferenceList());
    return list == nullptr ? ORB_Sequence<PropertyReference>() : list->propertyReferences();
}

ORB_Sequence<FileVersion> SystemVersionContents::allFileVersions() {
    // One count serves both reads: the second is reached only if the first added no message, so
    // any growth found after it comes from the second.
    const int mark = ExceptionHandler::instance().count();
    ORB_Sequence<FileVersion> all = localFileVersions();
    if (errorStackGrewSince(mark)) return ORB_Sequence<FileVersion>();
    const ORB_Sequence<FileVersion> referred = referredFileVersions();
    if (errorStackGrewSince(mark)) return ORB_Sequence<FileVersion>();
    // Writing at index all.length extends the sequence by one, and the length is read afresh on
    // each pass. With 3 local and 2 referred versions the writes go to indexes 3 and 4, giving 5
    // entries.
    for (int32_t i = 0; i < referred.length; ++i) *all.at(all.length, 1) = referred[i];
    return all;
}

ORB_Sequence<PhaseVersion> SystemVersionContents::phaseVersions() {
    // Phase versions are not a list this version owns but the result of a query about it, so its
    // row has to be loaded first. A failed load gives an empty sequence, just like a version that
    // no phase holds.
    if (version_.ensureLoaded() != 0) return ORB_Sequence<PhaseVersion>();
    return SystemVersionQueries(version_).phaseVersions();
}

ORB_Sequence<PhaseSystemLink> SystemVersionContents::phaseVersionLinks() {
    if (version_.ensureLoaded() != 0) return ORB_Sequence<PhaseSystemLink>();
    return SystemVersionQueries(version_).phaseVersionLinks();
}

SystemFileLink SystemVersionContents::findFileVersionLink(const FileVersion& version) {
    // The overloads differ only in the key they hand to the list's own find. A null link can mean
    // no match or a list that did not load.
    SystemFileLinkList_proxy* list = loadedProxy(version_.fileLinkList());
    return list == nullptr ? SystemFileLink() : list->find(version);
}

SystemFileLink SystemVersionContents::findFileVersionLink(const File& file) {
    SystemFileLinkList_proxy* list = loadedProxy(version_.fileLinkList());
    return list == nullptr ? SystemFileLink() : list->find(file);
}

SystemFileLink SystemVersionContents::findFileVersionLink(const String& name, const FileType& type) {
    SystemFileLinkList_proxy* list = loadedProxy(version_.fileLinkList());
    return list == nullptr ? SystemFileLink() : list->find(name, type);
}

SystemFileLink SystemVersionContents::findFileVersionLink(const Item& item, const FileType& type) {
    SystemFileLinkList_proxy* list = loadedProxy(version_.fileLinkList());
    return list == nullptr ? SystemFileLink() : list->find(item, type);
}

FileVersion SystemVersionContents::findFileVersion(const File& file) {
    // The look-up's answer goes straight to linkedFileVersion without a check in between, because
    // that helper accepts a null link. The other two overloads work the same way.
    return linkedFileVersion(findFileVersionLink(file));
}

FileVersion SystemVersionContents::findFileVersion(const String& name, const FileType& type) {
    return linkedFileVersion(findFileVersionLink(name, type));
}

FileVersion SystemVersionContents::findFileVersion(const Item& item, const FileType& type) {
    return linkedFileVersion(findFileVersionLink(item, type));
}

SystemFileReference SystemVersionContents::findFileReference(const String& name, const String& type) {
    // Only the references are searched, so a file version held through a local link is not found
    // here. The type is given as text, not as a FileType as in the link look-ups.
    SystemFileReferenceList_proxy* list = loadedProxy(version_.fileReferenceList());
    return list == nullptr ? SystemFileReference() : list->find(name, type);
}

ExternalLink SystemVersionContents::findExternalLink(const String& name, const String& type) {
    ExternalLinkList_proxy* list = loadedProxy(version_.externalLinkList());
    return list == nullptr ? ExternalLink() : list->find(name, type);
}

int SystemVersionContents::checkFileVersionAbsent(const Item& item, const FileType& type, int raise) {
    // The look-up answers null both when nothing is held and when it failed. Without this count a
    // failed read would pass for absence, and the caller could go on to add a second file version
    // of the same item and type.
    const int mark = ExceptionHandler::instance().count();
    const FileVersion held = findFileVersion(item, type);
    if (errorStackGrewSince(mark)) return -1;
    if (held.isNull()) return 0;
    // With raise 0 the caller gets the same -1 without this message; messages raised by the
    // look-up itself stay on the stack in either case.
    if (raise != 0) raiseServerError(kMessageExists, kModule, kLineFileVersionPresent);
    return -1;
}

// ---- freezing ----

// The contents first, then the version: a failing step leaves the level to roll back what
// the steps before it froze.
int SystemVersionContents::freeze(const String& comments) {
    // Loading comes before the level is opened, so a version that cannot be read fails without
    // starting one.
    if (version_.ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // A working external file leaves two messages: the one raised inside the step, then this one
    // saying that the version was not frozen.
    if (freezeLocalFileVersions(comments) != 0) return refused(kMessageNotFrozen, kLineFileVersionsNotFrozen);
    if (fixSelectedFileReferences() != 0) return refused(kMessageNotFrozen, kLineReferencesNotFixed);
    if (freezeGroupVersions(comments) != 0) return refused(kMessageNotFrozen, kLineGroupVersionsNotFrozen);
    // The version itself is frozen only after its file versions, references, group versions and
    // custom file versions. A failure of either call here returns -1 without a message from this
    // class.
    if (version_.freezeCustomFileVersions(comments) != 0 || version_.freezeVersion(comments) != 0) return -1;
    // This step comes last because the configuration versions follow the links of a version that
    // is already frozen. Having no ProjectCalls counts as a failure, since committing then would
    // leave the configuration versions behind.
    ProjectCalls* tables = callsOf<ProjectCalls>(version_.project());
    if (tables == nullptr ||
        tables->checkConfigVersions(Version(static_cast<Version_proxy*>(&version_)), kFollowedLinkStatus) != 0) {
        return refused(kMessageNotFrozen, kLineConfigVersionsNotFollowed);
    }
    // The commit decides the result: if it fails, the freeze has failed even though every step
    // succeeded.
    return level.commit();
}

// A working version of an external file is the file outside the repository: it cannot be
// frozen with the system version.
int SystemVersionContents::freezeLocalFileVersions(const String& comments) {
    // Without this count a list that could not be read would look like one with no members, and
    // the freeze would go on with its file versions still working.
    const int mark = ExceptionHandler::instance().count();
    // Only the local file versions are frozen; referred ones are covered by fixing their
    // references instead.
    const ORB_Sequence<FileVersion> versions = localFileVersions();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        if (version->status() != Version_proxy::kWorking) continue;
        // The test is made as each version comes up, not ahead of the loop. If the third of three
        // working versions is external, the first two are already frozen when -1 is returned.
        // Within freeze the transaction level undoes that; this step opens no level of its own, so
        // a direct caller has to provide one.
        if (version->isExternal() != 0) return refused(kMessageExternalWorking, kLineExternalWorking);
        if (version->freeze(comments) != 0) return -1;
    }
    return 0;
}

int SystemVersionContents::fixSelectedFileReferences() {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<SystemFileReference> references = fileVersionReferences();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < references.length; ++i) {
        SystemFileReference_proxy* reference = loadedProxy(references[i]);
        // A reference in any other status is skipped without error. One left selected would keep
        // following the configuration version after the system version was frozen.
        if (reference->status() == kSelectedReference && reference->makeFixed() != 0) return -1;
    }
    return 0;
}

int SystemVersionContents::freezeGroupVersions(const String& comments) {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<GroupVersion> versions = groupVersions();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        GroupVersion_proxy* version = loadedProxy(versions[i]);
        // Only working group versions are frozen, so those already frozen or deactivated keep
        // their status. A failure adds no message here; freeze raises the one for the group
        // versions.
        if (version->status() == Version_proxy::kWorking && version->freeze(comments) != 0) return -1;
    }
    return 0;
}
