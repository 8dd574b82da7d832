// The file references and external links of a system version (module systemv). See
// repository/version/SystemVersionReferences.h.
#include "repository/version/SystemVersionReferences.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "repository/PropertyObject.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/version/ExternalLinkList_proxy.h"
#include "repository/version/ExternalLink_proxy.h"
#include "repository/version/SystemFileReferenceList_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

// Callers raise the specific cause first and this message last, so the error stack reads from
// cause to operation. The result is always -1, which lets the int operations return the call
// directly; the copy operations ignore it and return a null handle. A null object stands for an
// argument that was itself null.
int SystemVersionReferences::closing(int message, int line, const RepositoryObject& object) {
    raiseServerError(message, kModule, line) << object << persistentObjectText(&version_);
    return -1;
}

// ---- file references ----

SystemFileReference SystemVersionReferences::findFileReference(const String& name, const String& type) {
    // Loading the list can fail, and that gives the same null handle as a name and type that are
    // not there. A caller that must tell the two apart has to look at the error stack or load the
    // list again.
    SystemFileReferenceList_proxy* list = loadedProxy(version_.fileReferenceList());
    return list == nullptr ? SystemFileReference() : list->find(name, type);
}

// Always returns null, so a creation can raise the message and leave in one statement. The full
// name is built from the file and status because no reference may exist yet when a creation is
// refused.
SystemFileReference SystemVersionReferences::referenceNotCreated(const File& file, int status) {
    raiseServerError(kMessageNotCreated, kModule, kLineReferenceNotCreated)
        << SystemFileReference_proxy::fullName(SystemVersion(&version_), file, status).text();
    return SystemFileReference();
}

// Everything that can be refused without the database level is checked first; the project and the
// name are checked inside it. For a name and type already taken the stack gets 112172 at 1610,
// then 112133 at 1615. A begin or commit that fails returns null with no 112133 added here.
SystemFileReference SystemVersionReferences::createSelectedFileReference(const String& name, const String& type,
                                                                     const File& refFile,
                                                                     const ConfigVersion& refConfigVersion) {
    // The null check has to precede loadedProxy, whose result is dereferenced below. With no file
    // to name, the closing message is built from an empty File.
    if (refusedNull(refFile)) return referenceNotCreated(File(), SystemFileReference_proxy::kSelected);
    File_proxy* file = loadedProxy(refFile);
    if (version_.checkModify() != 0) return referenceNotCreated(refFile, SystemFileReference_proxy::kSelected);
    TransactionOnLevel level;
    if (level.begin() != 0) return SystemFileReference();
    if (file->project() != version_.project()) {
        raiseServerError(kMessageOtherProject, kModule, kLineReferenceOtherProject) << objectHandle(file);
        return referenceNotCreated(refFile, SystemFileReference_proxy::kSelected);
    }
    // A list that cannot be loaded also passes this test as "not taken". storeReference loads the
    // list again and fails on a null one, so no reference is created in that case.
    if (!findFileReference(name, type).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineReferenceExists);
        return referenceNotCreated(refFile, SystemFileReference_proxy::kSelected);
    }
    const SystemFileReference made(
        new SystemFileReference_proxy(name, type, SystemVersion(&version_), refConfigVersion, refFile));
    // Only a reference that is both created and in the list reaches the commit; each earlier
    // return leaves the level uncommitted.
    if (storeReference(made) != 0) return referenceNotCreated(refFile, SystemFileReference_proxy::kSelected);
    return level.commit() == 0 ? made : SystemFileReference();
}

// A fixed reference of a name and type taken already is refused by its closing message alone.
SystemFileReference SystemVersionReferences::createFixedFileReference(const String& name, const String& type,
                                                                  const FileVersion& refFileVersion,
                                                                  const ConfigVersion& refConfigVersion) {
    if (refusedNull(refFileVersion)) return referenceNotCreated(File(), SystemFileReference_proxy::kFixed);
    FileVersion_proxy* target = loadedProxy(refFileVersion);
    // The file is taken from the file version before any check, since each later refusal names the
    // reference by its file and not by the version.
    const File file = target->file();
    if (version_.checkModify() != 0) return referenceNotCreated(file, SystemFileReference_proxy::kFixed);
    TransactionOnLevel level;
    if (level.begin() != 0) return SystemFileReference();
    // The project compared is that of the file version itself, while the selected variant compares
    // that of the file.
    if (target->project() != version_.project()) {
        raiseServerError(kMessageOtherProject, kModule, kLineReferenceOtherProject) << objectHandle(target);
        return referenceNotCreated(file, SystemFileReference_proxy::kFixed);
    }
    if (!findFileReference(name, type).isNull()) {
        return referenceNotCreated(file, SystemFileReference_proxy::kFixed);
    }
    const SystemFileReference made(
        new SystemFileReference_proxy(name, type, SystemVersion(&version_), refConfigVersion, refFileVersion));
    if (storeReference(made) != 0) return referenceNotCreated(file, SystemFileReference_proxy::kFixed);
    return level.commit() == 0 ? made : SystemFileReference();
}

// The order matters: the list is loaded before anything is created, and the reference enters the
// list only after its create() succeeded. The first failing step skips the rest and gives -1. It
// opens no level, so it relies on the one its caller has begun.
int SystemVersionReferences::storeReference(const SystemFileReference& reference) {
    SystemFileReferenceList_proxy* list = loadedProxy(version_.fileReferenceList());
    return list == nullptr || reference.get()->create() != 0 || list->insert(reference) != 0 ? -1 : 0;
}

// A reference of the name and type there is already stands for the copy, unchanged.
SystemFileReference SystemVersionReferences::copy(const SystemFileReference& reference) {
    // A version whose row cannot be loaded ends the copy here without 112132; the later failures
    // all add it.
    if (version_.ensureLoaded() != 0) return SystemFileReference();
    if (refusedNull(reference)) {
        closing(kMessageNotCopied, kLineReferenceNotCopied, RepositoryObject());
        return SystemFileReference();
    }
    SystemFileReference_proxy* source = loadedProxy(reference);
    const RepositoryObject named = objectHandle(source);
    // Checking the project here, ahead of the creation, keeps the stack short: 112186 at 1630,
    // then 112132 at 1635, with no 112133 between them.
    if (source->project() != version_.project()) {
        raiseServerError(kMessageOtherProject, kModule, kLineReferenceCopyOtherProject) << named;
        closing(kMessageNotCopied, kLineReferenceNotCopied, named);
        return SystemFileReference();
    }
    const SystemFileReference existing = findFileReference(source->name(), source->type());
    // This return comes before copyProperties, so neither the target nor the properties of the
    // existing reference change, even when the source refers to another file.
    if (!existing.isNull()) return existing;
    SystemFileReference made;
    // The status decides which creation is used: a selected source passes on its file, any other
    // its file version. A source that is not selected and has no file version creates nothing;
    // made stays null and the test below turns that into 112132.
    if (source->status() == SystemFileReference_proxy::kSelected) {
        made = createSelectedFileReference(source->name(), source->type(), source->referredFile(),
                                           source->configVersion());
    } else if (!source->referredFileVersion().isNull()) {
        made = createFixedFileReference(source->name(), source->type(), source->referredFileVersion(),
                                        source->configVersion());
    }
    if (made.isNull() || made.get()->copyProperties(PropertyObject(source)) != 0) {
        closing(kMessageNotCopied, kLineReferenceNotCopied, named);
        return SystemFileReference();
    }
    return made;
}

// The modify check and the ownership check both run before the level is opened, so a refusal by
// either never begins one.
int SystemVersionReferences::remove(const SystemFileReference& reference) {
    if (refusedNull(reference)) return closing(kMessageLinkNotRemoved, kLineReferenceNotRemoved, RepositoryObject());
    SystemFileReference_proxy* removed = loadedProxy(reference);
    // Taken before the removal starts, so that every closing message can name the reference,
    // including the one after a failed destroy().
    const RepositoryObject named = objectHandle(removed);
    if (version_.checkModify() != 0) return closing(kMessageLinkNotRemoved, kLineReferenceNotRemoved, named);
    // Belonging to the same project is not enough: the reference must be of this very version. The
    // message is nevertheless 112186, the one used for another project.
    if (removed->systemVersion() != SystemVersion(&version_)) {
        raiseServerError(kMessageOtherProject, kModule, kLineReferenceOtherVersion) << named;
        return closing(kMessageLinkNotRemoved, kLineReferenceNotRemoved, named);
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    SystemFileReferenceList_proxy* list = loadedProxy(version_.fileReferenceList());
    // The reference leaves the list first and is destroyed only if that succeeded, so destroy() is
    // never called on one the list failed to give up.
    if (list == nullptr || list->remove(reference) != 0 || removed->destroy() != 0) {
        return closing(kMessageLinkNotRemoved, kLineReferenceNotRemoved, named);
    }
    return level.commit();
}

// ---- external links ----

ExternalLink SystemVersionReferences::findExternalLink(const String& name, const String& type) {
    ExternalLinkList_proxy* list = loadedProxy(version_.externalLinkList());
    return list == nullptr ? ExternalLink() : list->find(name, type);
}

ExternalLink SystemVersionReferences::externalLinkNotCreated(const PathName& path) {
    raiseServerError(kMessageNotCreated, kModule, kLineExternalLinkNotCreated)
        << ExternalLink_proxy::fullName(SystemVersion(&version_), path).text();
    return ExternalLink();
}

// The path names something outside the repository: it is kept as text, never opened.
ExternalLink SystemVersionReferences::createExternalLink(const String& name, const String& type, const PathName& path) {
    if (version_.checkModify() != 0) return externalLinkNotCreated(path);
    TransactionOnLevel level;
    if (level.begin() != 0) return ExternalLink();
    // findExternalLink answers null both for a free name and for a list that could not be loaded.
    // The error count taken before the call separates them: if it has grown, the creation stops
    // instead of treating the name as free.
    const int mark = ExceptionHandler::instance().count();
    const ExternalLink existing = findExternalLink(name, type);
    if (errorStackGrewSince(mark)) return externalLinkNotCreated(path);
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineLinkExists);
        return externalLinkNotCreated(path);
    }
    const ExternalLink made(new ExternalLink_proxy(SystemVersion(&version_), name, type, path));
    ExternalLinkList_proxy* list = loadedProxy(version_.externalLinkList());
    // Same order as storeReference: the list must be there, then the row is created, then the link
    // is inserted. Any failure leaves before the commit.
    if (list == nullptr || made.get()->create() != 0 || list->insert(made) != 0) return externalLinkNotCreated(path);
    return level.commit() == 0 ? made : ExternalLink();
}

// Unlike the copy of a file reference, a link already there is overwritten: it takes the source's
// path and then its properties. The source's project is not compared, as a link refers to nothing
// inside the repository.
ExternalLink SystemVersionReferences::copy(const ExternalLink& link) {
    if (version_.ensureLoaded() != 0) return ExternalLink();
    if (refusedNull(link)) {
        closing(kMessageNotCopied, kLineExternalLinkNotCopied, RepositoryObject());
        return ExternalLink();
    }
    ExternalLink_proxy* source = loadedProxy(link);
    // A null caused by an unreadable list needs no check here, because createExternalLink searches
    // again and refuses on the errors that search raises.
    ExternalLink target = findExternalLink(source->linkName(), source->linkType());
    bool placed = false;
    if (target.isNull()) {
        target = createExternalLink(source->linkName(), source->linkType(), source->path());
        placed = !target.isNull();
    } else {
        // Passing an argument to path() sets it, and 0 means it was accepted; path() without one,
        // as on the source, reads it.
        placed = loadedProxy(target)->path(source->path()) == 0;
    }
    // placed is tested first because target may be null when the creation failed; the short
    // circuit keeps copyProperties from being called on it.
    if (!placed || target.get()->copyProperties(PropertyObject(source)) != 0) {
        closing(kMessageNotCopied, kLineExternalLinkNotCopied, objectHandle(source));
        return ExternalLink();
    }
    return target;
}

// The level is open before the link is checked: a refusal ends it with the rest.
int SystemVersionReferences::remove(const ExternalLink& link) {
    if (refusedNull(link)) return closing(kMessageLinkNotRemoved, kLineExternalLinkNotRemoved, RepositoryObject());
    ExternalLink_proxy* removed = loadedProxy(link);
    const RepositoryObject named = objectHandle(removed);
    if (version_.checkModify() != 0) return closing(kMessageLinkNotRemoved, kLineExternalLinkNotRemoved, named);
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (removed->systemVersion() != SystemVersion(&version_)) {
        raiseServerError(kMessageOtherProject, kModule, kLineExternalLinkOtherVersion) << named;
        return closing(kMessageLinkNotRemoved, kLineExternalLinkNotRemoved, named);
    }
    ExternalLinkList_proxy* list = loadedProxy(version_.externalLinkList());
    // The link list removes by a handle of the base type, hence the cast; the file reference list
    // takes the reference handle itself.
    const ControlledObject member(static_cast<ControlledObject_proxy*>(removed));
    if (list == nullptr || list->removeMember(member) != 0 || removed->destroy() != 0) {
        return closing(kMessageLinkNotRemoved, kLineExternalLinkNotRemoved, named);
    }
    return level.commit();
}
