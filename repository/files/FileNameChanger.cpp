// The name-change target of file versions. See repository/files/FileNameChanger.h.
#include "repository/files/FileNameChanger.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/VersionCalls.h"
#include "repository/files/FileVersionMover.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/WorkItem_proxy.h"

// Both handles start on the same version, so target() answers it before any rename has run. rename
// assigns changedVersion_ again only when nothing has to move or once the move has gone through.
FileNameChanger::FileNameChanger(const FileVersion& version, ConfigVersion context)
    : version_(version), changedVersion_(version), context_(context) {}

FileNameChanger::~FileNameChanger() = default;

RepositoryObject FileNameChanger::source() {
    return objectHandle(version_.get());
}

String FileNameChanger::description() {
    return version_.isNull() ? String() : version_.get()->fullName();
}

RepositoryObject FileNameChanger::lockTarget() {
    return source();
}

// A null version or a version without a file gives a null item. rename compares this result with
// the new item to tell whether anything changes.
Item FileNameChanger::referencedItem() {
    if (version_.isNull()) return Item();
    const File file = version_.get()->file();
    return file.isNull() ? Item() : file.get()->item();
}

RepositoryObject FileNameChanger::target() {
    return objectHandle(changedVersion_.get());
}

// The null test only guards the name() call. A null item still goes on to rename, which refuses it
// with its messages.
int FileNameChanger::retarget(const Item& newItem) {
    return rename(newItem, newItem.isNull() ? String() : newItem.get()->name(), 1);
}

int FileNameChanger::rename(const Item& newItem, const String&, int) {
    FileVersion_proxy* version = version_.get();
    // The test stops at the first null, so a null version is reported without the new item being
    // looked at.
    if (refusedNull(version_) || refusedNull(newItem)) {
        raiseServerError(kMessageRenameNotFollowed, kModule, kLineNullItem) << objectHandle(version) << objectHandle(newItem.get());
        return -1;
    }
    // This compares the proxies themselves and comes before the status test, so a rename to the
    // present item succeeds even for a version that is not working.
    if (newItem.get() == referencedItem().get()) {
        changedVersion_ = version_;
        return 0;
    }
    // Several calls below answer a handle rather than a code. The error count taken here lets the
    // later checks notice a failure that such a call left only on the stack.
    const int mark = ExceptionHandler::instance().count();
    File_proxy* file = loadedProxy(version->file());
    System_proxy* system = loadedProxy(version->system());
    if (file == nullptr || system == nullptr || errorStackGrewSince(mark)) return -1;
    // Tested before anything is moved, so a refusal here leaves the declaration and the version
    // where they were.
    if (version->status() != Version_proxy::kWorking) {
        const String newName = File_proxy::makeFullName(newItem.get()->name(), file->type()).text();
        raiseServerError(kMessageRenameNotFollowed, kModule, kLineNotWorking) << objectHandle(version) << newName;
        raiseServerError(kMessageNotChangeable, kModule, kLineNotWorkingClosed) << objectHandle(version);
        return -1;
    }
    const SystemVersion own = system->selectedVersion(context_);
    if (own.isNull() || errorStackGrewSince(mark)) return -1;
    const WorkItem declaration = own.get()->findDefinition(newItem, context_);
    if (errorStackGrewSince(mark)) return -1;
    // Finding no declaration is no failure: there is nothing to bring in, and the version is moved
    // all the same.
    if (!declaration.isNull()) {
        const ItemKeeper keeper = declaration->owner();
        if (keeper.isNull()) return -1;
        // The keeper and the system version are handles of different classes, so their identifiers
        // are compared. Equal identifiers mean the declaration is already in place, and
        // moveDeclaration is not called.
        if (handleId(keeper).compare(handleId(own)) != 0 && own.get()->moveDeclaration(declaration, 1).isNull()) {
            raiseServerError(kMessageRenameNotFollowed, kModule, kLineDeclarationNotMoved) << objectHandle(version)
                                                                                      << objectHandle(newItem.get());
            return -1;
        }
    }
    if (FileVersionMover(*file).moveVersion(version_, own, newItem, ConfigVersion()) != 0) {
        raiseServerError(kMessageRenameNotFollowed, kModule, kLineVersionNotMoved) << objectHandle(version)
                                                                              << objectHandle(newItem.get());
        return -1;
    }
    // A move that answered 0 but left errors on the stack still counts as failed, and
    // changedVersion_ is then not assigned.
    if (errorStackGrewSince(mark)) return -1;
    changedVersion_ = version_;
    VersionCalls* calls = callsOf<VersionCalls>(version_);
    return calls == nullptr ? -1 : calls->markUpdated();
}
