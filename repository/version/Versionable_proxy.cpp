// The objects that have versions (module versable). See
// repository/version/Versionable_proxy.h.
#include "repository/version/Versionable_proxy.h"

#include "base/Message.h"
#include "base/Messenger.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "message/Messages118.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/Transaction.h"
#include "repository/version/VersionClassName.h"
#include "repository/version/VersionList_proxy.h"
#include "repository/version/Version_proxy.h"

namespace {

// The reason of the write locks a removal takes.
constexpr char kRemovalReason[] = "removal";

}  // namespace

// Guards the link between an object and its versions on removal. destroy refuses while versions()
// still has members, so a caller has to empty the list first, for instance with removeVersion.
// Both methods, like versions(), reach the list through the virtual versionList(), so the concrete
// class's answer decides what they work on. The constructors only settle the identity, and only
// when no other constructor has set it before.
Versionable_proxy::Versionable_proxy(const OBID& id) {
    if (stateWord() == kNoId) setId(id, kNotFetched);
}

Versionable_proxy::Versionable_proxy(const DatabaseObject& row, int readNow) {
    // ControlledObject_proxy is a virtual base, built once by the most derived class before this
    // body runs. An identity it already holds is kept; the row's is taken only in state kNoId.
    if (stateWord() == kNoId) setId(rowIdentifier(row), kPresent);
    if (readNow != 0) ControlledObject_proxy::readRow(row);
}

Versionable_proxy::Versionable_proxy(const ORB_ClassInfo& info, const TableOwner& owner) {
    if (stateWord() == kNoId) setId(newObjectId(info, static_cast<uint32_t>(owner.tableId())), kPresent);
}

Versionable_proxy::~Versionable_proxy() = default;

// With this null answer versions() is empty and destroy gets past its first check, but then ends
// at the missing list with -1.
VersionList Versionable_proxy::versionList() {
    return VersionList();
}

ORB_Sequence<Version> Versionable_proxy::versions() {
    const VersionList list = versionList();
    return list.isNull() ? ORB_Sequence<Version>() : list->versions();
}

int Versionable_proxy::destroy() {
    if (versions().length != 0) {
        raiseServerError(kMessageVersionsLeft, kModule, kLineVersionsLeft) << persistentObjectText(this);
        raiseServerError(kMessageNotDeleted, kModule, kLineVersionsLeftClosed) << persistentObjectText(this);
        return -1;
    }
    const VersionList list = versionList();
    if (list.isNull() || list->destroy() != 0) {
        raiseServerError(kMessageNotDeleted, kModule, kLineListNotDestroyed) << persistentObjectText(this);
        return -1;
    }
    // An object held by no list skips this step and still succeeds; a list that exists must accept
    // the removal.
    const ControlledList owner = ownerList();
    if (!owner.isNull() && owner->removeMember(ControlledObject(this)) != 0) {
        raiseServerError(kMessageNotDeleted, kModule, kLineNotRemovedFromOwner) << persistentObjectText(this);
        return -1;
    }
    return 0;
}

int Versionable_proxy::removeVersion(const Version& version, int freezeWhenKept) {
    // Raises the closing message at the given line and yields -1, so each failure below can end in
    // a single return.
    const auto notRemoved = [&version](int line) {
        raiseServerError(kMessageNotDeleted, kModule, line) << objectHandle(version.get());
        return -1;
    };
    if (version.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNullVersion) << kVersionClassName;
        return notRemoved(kLineNullVersionClosed);
    }
    Version_proxy* removed = version.operator->();
    if (removed->object().get() != this) {
        raiseServerError(kMessageOtherOwner, kModule, kLineOtherObject)
            << objectHandle(removed) << persistentObjectText(this);
        return notRemoved(kLineOtherObjectClosed);
    }
    if (removed->isRemovable() == 0) {
        // A result of 0 covers both removed and kept. A version that is not removable and no
        // longer working gives 0 even when freezeWhenKept is 1.
        if (freezeWhenKept == 0 || removed->status() != Version_proxy::kWorking) return 0;
        return removed->freeze(FullName(kMessageKeptComment).text());
    }
    if (removed->isWorking() == 1 && Transaction::addItem(objectHandle(removed), kRemovalReason) != 0) {
        return notRemoved(kLineVersionNotLocked);
    }
    Messenger::report(Message::info(kMessageRemoving) << objectHandle(removed));
    const VersionList list = versionList();
    if (list.isNull()) return notRemoved(kLineNoList);
    if (Transaction::addItem(objectHandle(list.get()), kRemovalReason) != 0) return notRemoved(kLineListNotLocked);
    // The entry goes before the version itself: if removeMember fails, destroy is not called and
    // the version still exists.
    if (list->removeMember(widened<ControlledObject>(version)) != 0 || removed->destroy() != 0) {
        return notRemoved(kLineVersionNotRemoved);
    }
    return 0;
}
