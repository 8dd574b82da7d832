// The file versions of a system version, one at a time (module systemv). See
// repository/version/SystemVersionFileVersions.h.
#include "repository/version/SystemVersionFileVersions.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/Versionable_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

constexpr char kModule[] = "systemv";

// A refused operation usually leaves two messages on the error stack: first the cause, such as
// 112191, then the one that closes the operation, such as 112137. The order of the raise calls
// below keeps the cause beneath its closing message.
constexpr int kMessageNotCreated = 112133;
constexpr int kMessageNotLeaf = 112209;
constexpr int kMessageMissing = 112173;
constexpr int kMessageDeactivationComment = 112112;
constexpr int kMessageOtherSystem = 112191;
constexpr int kMessageNotDerived = 112137;
constexpr int kMessageMarkedText = 112098;
constexpr int kMessageMarked = 112242;
constexpr int kMessageMarkedNotCopied = 112304;
constexpr int kMessageNotCopied = 112132;
constexpr int kMessageUsedElsewhere = 112184;
constexpr int kMessageNotSelected = 112163;
constexpr int kMessageNotDeselected = 112139;
constexpr int kMessageNotRemoved = 112155;
constexpr int kMessageMarkedNotRemoved = 112248;
constexpr int kMessageNotDeleted = 112157;
constexpr int kMessageLinked = 112182;
constexpr int kMessageReferred = 112293;

// The lines of the raising sites.
constexpr int kLineFileVersionNotCreated = 1110;
// These values are passed as the line of a message. They are fixed labels and not positions in
// this source, so moving code must not change them. A name ending in Closed belongs to the closing
// message: 1205 goes with 112191 and 1206 with the 112137 that follows it.
constexpr int kLineDeriveOtherSystem = 1205;
constexpr int kLineDeriveOtherSystemClosed = 1206;
constexpr int kLineDeriveMarked = 1210;
constexpr int kLineDeriveMarkedClosed = 1211;
constexpr int kLineNotDerived = 1220;
constexpr int kLineCopyMarked = 1250;
constexpr int kLineCopyMarkedClosed = 1251;
constexpr int kLineUsedElsewhere = 1305;
constexpr int kLineSelectOtherSystem = 1310;
constexpr int kLineNotSelected = 1320;
constexpr int kLineDeselectMarked = 1350;
constexpr int kLineDeselectMarkedClosed = 1351;
constexpr int kLineRemoveMarked = 1405;
constexpr int kLineNotCopiedIn = 1460;
constexpr int kLineDeselectNoLink = 1505;
constexpr int kLineNotDeselected = 1510;
constexpr int kLineRemoveNotLeaf = 1550;
constexpr int kLineRemoveNotLeafClosed = 1551;
constexpr int kLineRemoveNotCounted = 1555;
constexpr int kLineLinkNotRemoved = 1560;
constexpr int kLineRemoveLinked = 1565;
constexpr int kLineRemoveReferred = 1566;
constexpr int kLineVersionNotRemoved = 1570;

// The status of the links this version makes for its own selections.
constexpr LinkObject::LinkStatus kOwnSelection = static_cast<LinkObject::LinkStatus>(1);
// A version not yet stored, or whose row cannot be read.
constexpr int kNoStatus = 0;
// What a message names for an object that is not there.
constexpr char kUnknown[] = "?";
constexpr int kWorking = Version_proxy::kWorking;
constexpr int kMarked = Version_proxy::kMarked;

// The text of a catalogue message, as a comment.
String messageText(int number) {
    return FullName(number).text();
}

// Whether the error stack holds more messages than mark.
bool grewSince(int mark) {
    // The lookups used here give a null handle both when nothing is found and when the lookup
    // fails; a grown error stack tells the two apart. The mark has to be taken before the call:
    // with mark 2 and a count of 3 afterwards, a null result is a failure, while with the count
    // still 2 it means not found.
    return ExceptionHandler::instance().count() > mark;
}

}  // namespace

int SystemVersionFileVersions::closing(int message, int line, const RepositoryObject& object) {
    // The fixed result lets an int method close and return in one statement. Methods that return a
    // handle call this for the message alone and then return a null handle themselves.
    raiseServerError(message, kModule, line) << object << persistentObjectText(&version_);
    return -1;
}

FileVersion SystemVersionFileVersions::createFileVersion(const String& name, const ItemType& itemType, int scopePhase,
                                                         const FileType& type, File::FileClass fileClass,
                                                         const ConfigVersion& configVersion) {
    if (version_.ensureLoaded() != 0) return FileVersion();
    ProjectCalls* tables = callsOf<ProjectCalls>(version_.project());
    // The name is turned into an item of the project, found or made, and the overload by item does
    // the rest. No transaction level is opened, so this method does not take back a new item when
    // a later step fails.
    const Item item = tables == nullptr ? Item() : tables->findCreateItem(name, itemType, Item());
    if (item.isNull()) return FileVersion();
    return createFileVersion(item, scopePhase, type, fileClass, configVersion);
}

FileVersion SystemVersionFileVersions::createFileVersion(const Item& item, int scopePhase, const FileType& type,
                                                         File::FileClass fileClass,
                                                         const ConfigVersion& configVersion) {
    if (refusedNull(item)) {
        raiseServerError(kMessageNotCreated, kModule, kLineFileVersionNotCreated) << String(kUnknown);
        return FileVersion();
    }
    // The steps push their own causes and return null at the first failure, so the closing 112133
    // is pushed in one place, whichever step failed.
    const FileVersion made = newFileVersion(item, scopePhase, type, fileClass, configVersion);
    if (!made.isNull()) return made;
    // The name is put together from the item and the type, because the failure may have come
    // before there was a file to name.
    raiseServerError(kMessageNotCreated, kModule, kLineFileVersionNotCreated)
        << File_proxy::makeFullName(loadedProxy(item)->name(), type).text();
    return FileVersion();
}

// The steps of createFileVersion by item: null at the first failure, its messages pushed.
FileVersion SystemVersionFileVersions::newFileVersion(const Item& item, int scopePhase, const FileType& type,
                                                      File::FileClass fileClass, const ConfigVersion& configVersion) {
    // This mark covers the whole method and is handed on to declareSelected, so a message pushed
    // by an earlier step still makes the declaration count as failed.
    const int mark = ExceptionHandler::instance().count();
    // The checks run from left to right and stop at the first that fails. They stand before the
    // file lookup so that a refusal leaves no new file behind.
    if (refusedNull(configVersion) || version_.checkModify() != 0 ||
        version_.checkFileVersionAbsent(item, type, 1) != 0) {
        return FileVersion();
    }
    System_proxy* holder = loadedProxy(version_.system());
    if (holder == nullptr) return FileVersion();
    File file = holder->findFile(item, type);
    // Without this test a failed lookup would look like a missing file, and the next line would
    // make a second one.
    if (grewSince(mark)) return FileVersion();
    // scopePhase and fileClass are used only when the file is made here; a file that is found is
    // taken as it is.
    if (file.isNull()) file = holder->createFile(item, scopePhase, type, fileClass);
    File_proxy* owner = loadedProxy(file);
    ConfigVersion_proxy* context = loadedProxy(configVersion);
    if (owner == nullptr || context == nullptr) return FileVersion();
    const FileVersion made = owner->newVersion(context->config(), FileVersion());
    FileVersion_proxy* version = loadedProxy(made);
    // The declaration needs the scope of the new version, so it can only follow newVersion. It
    // comes before the link, so a version whose item could not be declared is not linked.
    if (version == nullptr || declareSelected(item, version->initialScope(), mark) != 0) return FileVersion();
    // The link is made directly and not through select: the absence check above has already
    // passed, so there is no earlier version of the file to deselect.
    if (linkTo(made, kOwnSelection) != 0) return FileVersion();
    return made;
}

// A declaration that is only a phase reference counts as none.
int SystemVersionFileVersions::declareSelected(const Item& item, Item::Scope scope, int mark) {
    const WorkItem held = version_.findWorkItem(item);
    if (grewSince(mark)) return -1;
    WorkItem_proxy* declaration = loadedProxy(held);
    // An existing declaration of another scope is kept unchanged, even when its scope differs from
    // the one asked for.
    if (declaration != nullptr && declaration->scope() != Item::PhaseRefScope) return 0;
    const WorkItem declared = version_.declareItem(item, scope);
    // An item handed back together with a new message still counts as a failure.
    return declared.isNull() || grewSince(mark) ? -1 : 0;
}

// This makes the link and nothing more. Callers must first have made sure that no other version of
// the same file is linked, as newFileVersion does by its absence check and select by deselecting
// the previous version.
int SystemVersionFileVersions::linkTo(const FileVersion& version, LinkObject::LinkStatus status) {
    SystemFileLinkList_proxy* list = loadedProxy(version_.fileLinkList());
    if (list == nullptr) return -1;
    const Version owner(static_cast<Version_proxy*>(&version_));
    return list->createLink(owner, Version(version.get()), status).isNull() ? -1 : 0;
}

// Whether the version's file belongs to this version's system.
bool SystemVersionFileVersions::ownSystem(FileVersion_proxy* version) {
    return version->system() == version_.system();
}

FileVersion SystemVersionFileVersions::derive(const FileVersion& version, const ConfigVersion& configVersion) {
    if (version_.ensureLoaded() != 0) return FileVersion();
    if (refusedNull(version)) {
        closing(kMessageNotDerived, kLineNotDerived, RepositoryObject());
        return FileVersion();
    }
    FileVersion_proxy* source = loadedProxy(version);
    const RepositoryObject named = objectHandle(source);
    if (!ownSystem(source)) {
        raiseServerError(kMessageOtherSystem, kModule, kLineDeriveOtherSystem);
        closing(kMessageNotDerived, kLineDeriveOtherSystemClosed, named);
        return FileVersion();
    }
    if (source->status() == kMarked) {
        raiseServerError(kMessageMarked, kModule, kLineDeriveMarked) << messageText(kMessageMarkedText) << named;
        closing(kMessageNotDerived, kLineDeriveMarkedClosed, named);
        return FileVersion();
    }
    const FileVersion made = source->deriveVersion(configVersion);
    // The selection takes the place of the file's version selected so far, so the new version
    // replaces its source if that was the one selected. A derived version whose selection fails is
    // not removed here; undoing it is left to a transaction level of the caller.
    if (!made.isNull() && version_.select(made, kOwnSelection) == 0) return made;
    closing(kMessageNotDerived, kLineNotDerived, named);
    return FileVersion();
}

FileVersion SystemVersionFileVersions::copy(const FileVersion& version, const ConfigVersion&) {
    if (version_.ensureLoaded() != 0) return FileVersion();
    if (refusedNull(version)) {
        closing(kMessageNotCopied, kLineNotCopiedIn, RepositoryObject());
        return FileVersion();
    }
    FileVersion_proxy* source = loadedProxy(version);
    // Reused copies are refused at this point because copyInFileVersion does not test for them
    // itself.
    if (source->status() == kMarked) {
        const RepositoryObject named = objectHandle(source);
        raiseServerError(kMessageMarkedNotCopied, kModule, kLineCopyMarked) << messageText(kMessageMarkedText) << named;
        closing(kMessageNotCopied, kLineCopyMarkedClosed, named);
        return FileVersion();
    }
    return copyInFileVersion(version);
}

int SystemVersionFileVersions::select(const FileVersion& version, LinkObject::LinkStatus status) {
    if (refusedNull(version)) return closing(kMessageNotSelected, kLineNotSelected, RepositoryObject());
    // A version already linked here succeeds before the modify check, and its link keeps the
    // status it has, even if another status was passed.
    if (!version_.findFileVersionLink(version).isNull()) return 0;
    FileVersion_proxy* selected = loadedProxy(version);
    const RepositoryObject named = objectHandle(selected);
    // A working version may be selected in one system version at a time. A selection here has
    // already returned above, so a holder found now is treated as another system version and named
    // in the message.
    if (selected->status() == kWorking) {
        const SystemVersion holder = selected->workingSystemVersion();
        if (!holder.isNull()) {
            raiseServerError(kMessageUsedElsewhere, kModule, kLineUsedElsewhere) << named << objectHandle(holder.get());
            return closing(kMessageNotSelected, kLineNotSelected, named);
        }
    }
    // The modify check must come first, since selectChecked already changes things: it deselects
    // the previous version and may declare the item.
    if (version_.checkModify() != 0 || selectChecked(version) != 0) {
        return closing(kMessageNotSelected, kLineNotSelected, named);
    }
    // By now the previous version of the file is unlinked, so the new link keeps the rule of one
    // selected version for each file. prepareSelection runs only once the link exists.
    if (linkTo(version, status) != 0 || selected->prepareSelection(SystemVersion(&version_)) != 0) {
        return closing(kMessageNotSelected, kLineNotSelected, named);
    }
    return 0;
}

// A version without a file cannot be selected: that is a failure, not a selection done.
int SystemVersionFileVersions::selectChecked(const FileVersion& version) {
    FileVersion_proxy* selected = loadedProxy(version);
    File_proxy* file = loadedProxy(selected->file());
    if (file == nullptr) return -1;
    const int mark = ExceptionHandler::instance().count();
    // A version of another system is refused here; bringing one in goes through copyInFileVersion,
    // which copies its contents into a version of this system.
    if (file->system() != version_.system()) {
        raiseServerError(kMessageOtherSystem, kModule, kLineSelectOtherSystem);
        return -1;
    }
    const FileVersion previous = version_.findFileVersion(File(file));
    if (grewSince(mark)) return -1;
    // If version 1 of a file is linked and version 2 is being selected, version 1 is unlinked and
    // put to rest here, before the link to version 2 is made.
    if (!previous.isNull() && version_.deselect(previous) != 0) return -1;
    // The mark was taken before the lookup, so a message left by the deselection also makes this
    // step fail.
    return declareSelected(file->item(), selected->initialScope(), mark);
}

int SystemVersionFileVersions::deselect(const FileVersion& version) {
    if (refusedNull(version)) return closing(kMessageNotDeselected, kLineNotDeselected, RepositoryObject());
    FileVersion_proxy* released = loadedProxy(version);
    // Only the status decides here: any version that is not a reused copy goes on to
    // deselectFileVersion, which makes the modify check and reports a missing link.
    if (released->status() != kMarked) return deselectFileVersion(version);
    const RepositoryObject named = objectHandle(released);
    raiseServerError(kMessageMarked, kModule, kLineDeselectMarked) << messageText(kMessageMarkedText) << named;
    return closing(kMessageNotDeselected, kLineDeselectMarkedClosed, named);
}

// A version whose row cannot be read is named without module and line.
int SystemVersionFileVersions::remove(const FileVersion& version) {
    if (refusedNull(version)) return closing(kMessageNotRemoved, kLineVersionNotRemoved, RepositoryObject());
    FileVersion_proxy* removed = loadedProxy(version);
    const RepositoryObject named = objectHandle(removed);
    // The status is read once and tested twice: an unreadable row and a reused copy each end with
    // a message of their own before anything is changed.
    const int current = removed->status();
    if (current == kNoStatus) {
        ExceptionHandler::instance().add(ERROR, kMessageNotRemoved) << named << persistentObjectText(&version_);
        return -1;
    }
    if (current == kMarked) {
        raiseServerError(kMessageMarkedNotRemoved, kModule, kLineRemoveMarked) << named;
        return -1;
    }
    return removeFileVersion(version);
}

// ---- the internal file-version and link operations ----

FileVersion SystemVersionFileVersions::copyInFileVersion(const FileVersion& version) {
    FileVersion_proxy* source = loadedProxy(version);
    File_proxy* file = source == nullptr ? nullptr : loadedProxy(source->file());
    if (file == nullptr) return FileVersion();
    const FileVersion copied = copiedIn(source, file);
    if (copied.isNull()) closing(kMessageNotCopied, kLineNotCopiedIn, objectHandle(source));
    return copied;
}

// The steps of copyInFileVersion after the file: null at the first failure.
FileVersion SystemVersionFileVersions::copiedIn(FileVersion_proxy* source, File_proxy* file) {
    const FileVersion version(source);
    const int mark = ExceptionHandler::instance().count();
    const System owner = file->system();
    // An owner that could not be read must not be compared with this system, as the result would
    // choose the wrong branch below.
    if (grewSince(mark)) return FileVersion();
    // An own version that is not working can be shared between system versions, so it is selected
    // as it stands. An own working version may be held by another system version, which select
    // would refuse, so it takes the copying path like a version of another system.
    if (owner == version_.system() && source->status() != kWorking) {
        return version_.select(version, kOwnSelection) == 0 ? version : FileVersion();
    }
    ProjectCalls* tables = callsOf<ProjectCalls>(version_.project());
    // The source's item may belong to another project, so its counterpart in this version's
    // project is found or made by qualified name. The target is then looked up by that item and
    // not by the source's.
    const Item item = tables == nullptr ? Item() : tables->findCreateQualifiedItem(file->item());
    if (item.isNull()) return FileVersion();
    const FileType type = file->type();
    FileVersion target = version_.findFileVersion(item, type);
    if (grewSince(mark)) return FileVersion();
    if (target.isNull()) {
        // The scope phase follows the source: 0 when its initial scope is the system scope, 1 for
        // any other scope.
        const int scopePhase = source->initialScope() == Item::SystemScope ? 0 : 1;
        // createFileVersion also declares the item and selects the new version, so no select is
        // needed afterwards. If it fails, its 112133 lies on the stack beneath the 112132 pushed
        // by copyInFileVersion.
        target = createFileVersion(item, scopePhase, type, file->fileClass(), version_.currentContext());
    }
    FileVersion_proxy* receiver = loadedProxy(target);
    // An existing target stays selected and receives the contents of the source; the handle
    // returned is the target and not the version passed in.
    return receiver != nullptr && receiver->copy(version) == 0 ? target : FileVersion();
}

int SystemVersionFileVersions::deselectFileVersion(const FileVersion& version) {
    FileVersion_proxy* released = loadedProxy(version);
    const RepositoryObject named = objectHandle(released);
    if (version_.checkModify() != 0) return closing(kMessageNotDeselected, kLineNotDeselected, named);
    const int mark = ExceptionHandler::instance().count();
    // The unlinking and the change of the released version's state belong together, so they share
    // one level. Only the commit at the end completes it; the failure returns before that leave it
    // uncommitted.
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const SystemFileLink link = version_.findFileVersionLink(version);
    if (grewSince(mark)) return closing(kMessageNotDeselected, kLineNotDeselected, named);
    // A missing link is an error here, whereas select treats a version already selected as done. A
    // failed lookup has been sorted out just above, so null now really means not linked.
    if (link.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineDeselectNoLink)
            << SystemFileLink_proxy::fullName(SystemVersion(&version_), version).text();
        return closing(kMessageNotDeselected, kLineNotDeselected, named);
    }
    SystemFileLinkList_proxy* list = loadedProxy(version_.fileLinkList());
    const LinkObject asLink(static_cast<LinkObject_proxy*>(link.get()));
    // The order matters: putToRest counts the links that remain, so the link must be out of the
    // list and destroyed first. Otherwise the version would still count as used and would never be
    // put to rest.
    if (list->removeLink(asLink) != 0 || link.get()->destroy() != 0 || putToRest(released) != 0) {
        return closing(kMessageNotDeselected, kLineNotDeselected, named);
    }
    return level.commit();
}

// A version that no active system version links is deactivated, or frozen when an active
// reference still uses it. A count that cannot be had fails rather than pass for a use.
int SystemVersionFileVersions::putToRest(FileVersion_proxy* version) {
    const int links = version->referrerCount(1);
    // A count of 2 returns 0 and leaves the version as it is, a count of -1 returns -1, and only 0
    // goes on to the references.
    if (links != 0) return links < 0 ? -1 : 0;
    const int references = version->referenceCount(1);
    if (references < 0) return -1;
    if (references == 0) return version->deactivate();
    // Only a working version needs freezing; with any other status a version that is still
    // referred to is left unchanged, and that counts as success.
    return version->status() == kWorking ? version->freeze(messageText(kMessageDeactivationComment)) : 0;
}

int SystemVersionFileVersions::removeFileVersion(const FileVersion& version) {
    if (version_.checkModify() != 0) return -1;
    FileVersion_proxy* removed = loadedProxy(version);
    const RepositoryObject named = objectHandle(removed);
    const int mark = ExceptionHandler::instance().count();
    const SystemFileLink link = version_.findFileVersionLink(version);
    // Any answer other than 1 refuses the removal, so a failed query is treated like a version
    // that has successors.
    if (removed->isLeaf() != 1) {
        raiseServerError(kMessageNotLeaf, kModule, kLineRemoveNotLeaf) << named;
        raiseServerError(kMessageNotDeleted, kModule, kLineRemoveNotLeafClosed) << named;
        return -1;
    }
    // The counts are taken with 0, where putToRest passes 1 to count active users only: removal
    // has to respect every use, not just the active ones.
    int links = removed->referrerCount(0);
    const int references = removed->referenceCount(0);
    // This also catches a failure of the link lookup further up, because the mark was taken before
    // it. Nothing has been changed yet.
    if (grewSince(mark) || links < 0 || references < 0) {
        raiseServerError(kMessageNotDeleted, kModule, kLineRemoveNotCounted) << named;
        return -1;
    }
    // The link goes only when it is the sole use. With links 1 and a link found here, that one
    // link is this version's own; with links 2 another system version also holds the version, so
    // both links stay and the removal is refused below.
    if (!link.isNull() && references == 0 && links == 1) {
        SystemFileLinkList_proxy* list = loadedProxy(version_.fileLinkList());
        if (list->removeLink(widened<LinkObject>(link)) != 0 ||
            link.get()->destroy() != 0) {
            return closing(kMessageNotRemoved, kLineLinkNotRemoved, named);
        }
        // The link just destroyed was the only one, so the count is set to match and not read
        // again.
        links = 0;
    }
    if (links == 0 && references == 0) {
        Versionable_proxy* file = loadedProxy(removed->Version_proxy::object());
        // The version is removed through its file, which owns the list of versions. If this fails,
        // the link may already be gone; no level is opened here, so restoring it depends on the
        // caller's transaction.
        if (file != nullptr && file->removeVersion(Version(static_cast<Version_proxy*>(removed)), 0) == 0) return 0;
        raiseServerError(kMessageNotDeleted, kModule, kLineVersionNotRemoved) << named;
        return -1;
    }
    // Both causes can be reported together. With links 1 and references 3 the stack gets 112182
    // with 1, 112293 with 3 and then the closing 112157, and this version's own link is still in
    // place.
    if (links != 0) raiseServerError(kMessageLinked, kModule, kLineRemoveLinked) << named << links;
    if (references != 0) raiseServerError(kMessageReferred, kModule, kLineRemoveReferred) << named << references;
    raiseServerError(kMessageNotDeleted, kModule, kLineVersionNotRemoved) << named;
    return -1;
}
