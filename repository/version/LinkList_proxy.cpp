// The base of the link lists (module linklist). See repository/version/LinkList_proxy.h.
#include "repository/version/LinkList_proxy.h"

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/version/LinkObject_proxy.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/Versionable_proxy.h"

namespace {

constexpr char kFollowComments[] = "Frozen for following link";

// A working version that may not be removed is frozen instead.
constexpr int kFreezeLinkedVersionWhenKept = 1;

// The table id of the owner version's tables, where its new list lives.
uint32_t listOwnerTableIdOf(const ControlledObject& owner) {
    return owner.isNull() ? 0 : static_cast<uint32_t>(owner.get()->ownerTableId());
}

}  // namespace

// The bases that the most derived class builds (the repository object's among them) may be
// left without identity; each constructor then assigns it.
LinkList_proxy::LinkList_proxy(const OBID& id) : ControlledList_proxy(id, kNotFetched) {
    if (stateWord() == kNoId) setId(id, kNotFetched);
}

LinkList_proxy::LinkList_proxy(const DatabaseObject& row, int readNow) : ControlledList_proxy(row, 0) {
    if (stateWord() == kNoId) setId(rowIdentifier(row), kPresent);
    // The call names its class, so only the controlled list's columns are read here; a derived
    // class must read its own.
    if (readNow != 0) ControlledList_proxy::readRow(row);
}

LinkList_proxy::LinkList_proxy(const ORB_ClassInfo& info, const ControlledObject& owner)
    : ControlledList_proxy(info, owner) {
    if (stateWord() == kNoId) setId(newObjectId(info, listOwnerTableIdOf(owner)), kPresent);
}

LinkList_proxy::~LinkList_proxy() = default;

// Returns -1 so that a caller can raise the error and leave in one statement; line tells which
// step failed.
int LinkList_proxy::notDestroyed(int line) {
    raiseServerError(kMessageNotDestroyed, kModule, line) << objectHandle(this);
    return -1;
}

int LinkList_proxy::destroy() {
    if (checkPermission(Controlled::Destroy) != 0) return notDestroyed(kLineDestroyRefused);
    ExceptionHandler& errors = ExceptionHandler::instance();
    // links() has no error result, so a failure is seen by the message count: 2 before and 3 after
    // means the read failed. An empty answer with the count unchanged is an empty list, and the
    // destroy goes on.
    const int mark = errors.count();
    const ORB_Sequence<LinkObject> all = links();
    if (errors.count() > mark) return notDestroyed(kLineLinksFailed);
    for (int32_t i = 0; i < all.length; ++i) {
        // The first failure ends the loop: the links before it are already dropped, and the list
        // itself is not destroyed.
        if (dropLink(all[i]) != 0) return -1;
    }
    return ControlledList_proxy::destroy();
}

int LinkList_proxy::dropLink(const LinkObject& link) {
    // Read now, because the link that leads to the version is destroyed in the next step.
    const Version linked = link->linkedVersion();
    if (removeLink(link) != 0 || link->destroy() != 0) return notDestroyed(kLineLinkNotDropped);
    if (linked.isNull()) return 0;
    if (linked->status() == Version_proxy::kWorking) {
        const Versionable object = linked->object();
        if (object.isNull() || object->removeVersion(linked, kFreezeLinkedVersionWhenKept) != 0) {
            return notDestroyed(kLineVersionNotRemoved);
        }
        return 0;
    }
    // A version that is not working stays with its object and is only deactivated, once no active
    // referrer is left. The count is taken after the link is destroyed; at 1 or more the version
    // stays active.
    if (linked->activeReferrerCount() == 0 && linked->deactivate() != 0) {
        return notDestroyed(kLineVersionNotDeactivated);
    }
    return 0;
}

int LinkList_proxy::follow(const Version& version, LinkObject::LinkStatus status) {
    if (version.isNull()) return 0;
    const LinkObject link = findLink(version);
    // These cases are no failure: 0 means that nothing had to move as well as that the link moved.
    if (link.isNull() || status == 0 || link->status() != status) return 0;
    const Version old = link->linkedVersion();
    // The link moves only forward along one line. If 2 and 3 follow one another from 1, a link on
    // 2 moves to 3; if both branch from 1, their common base is 1, not 2, and the link stays.
    if (old.isNull() || version->commonBaseVersion(old) != old) return 0;
    // The owner is read while the link still exists, since createLink needs it after the old link
    // is gone.
    const Version owner = link->ownerVersion();
    if (removeLink(link) != 0 || link->destroy() != 0 || createLink(owner, version, status).isNull()) {
        raiseServerError(kMessageNotFollowed, kModule, kLineNotMoved) << objectHandle(version.get())
                                                                     << objectHandle(this);
        return -1;
    }
    // The old version is frozen only after the new link exists, so a failed move does not freeze
    // it.
    if (old->status() == Version_proxy::kWorking && old->freeze(String(kFollowComments)) != 0) {
        raiseServerError(kMessageNotFollowed, kModule, kLineOldNotFrozen) << objectHandle(this);
        return -1;
    }
    return 0;
}
