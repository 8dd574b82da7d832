// The base of the link rows (module linkobj). See repository/version/LinkObject_proxy.h.
#include "repository/version/LinkObject_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/version/VersionClassName.h"
#include "repository/version/Version_proxy.h"

// The bases that the most derived class builds (the repository object's among them) may be
// left without identity; each constructor then assigns it.
LinkObject_proxy::LinkObject_proxy(const OBID& id) {
    if (stateWord() == kNoId) setId(id, kNotFetched);
}

LinkObject_proxy::LinkObject_proxy(const DatabaseObject& row, int readNow) {
    if (stateWord() == kNoId) setId(rowIdentifier(row), kPresent);
    // With readNow 0 the link still takes its identifier from the row; only its columns are left
    // unread.
    if (readNow == 0) return;
    ControlledObject_proxy::readRow(row);
    LinkObject_proxy::readRow(row);
}

LinkObject_proxy::LinkObject_proxy(LinkObject::LinkStatus status, const ORB_ClassInfo& info, const TableOwner& owner)
    : status_(status) {
    // The owner's table id goes into the new identifier. The state is kPresent at once, as there
    // is no stored row to fetch yet.
    if (stateWord() == kNoId) setId(newObjectId(info, static_cast<uint32_t>(owner.tableId())), kPresent);
}

LinkObject_proxy::~LinkObject_proxy() = default;

void LinkObject_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    status_ = 0;
}

LinkObject::LinkStatus LinkObject_proxy::status() {
    // A caller cannot tell a failed load from a stored status of 0.
    return static_cast<LinkObject::LinkStatus>(ensureLoaded() == 0 ? status_ : 0);
}

Version LinkObject_proxy::ownerVersion() {
    // A link class that overrides neither this nor linkedVersion() cannot change its status:
    // status(newStatus) stops at its null check.
    return Version();
}

Version LinkObject_proxy::linkedVersion() {
    return Version();
}

int LinkObject_proxy::status(LinkObject::LinkStatus newStatus) {
    // Loading comes first, because a load after the assignment below would replace the new status
    // with the stored one.
    if (ensureLoaded() != 0) return -1;
    const Version linked = linkedVersion();
    const Version owner = ownerVersion();
    if (linked.isNull() || owner.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNoVersion) << kVersionClassName;
        return -1;
    }
    // The right on the linked version and the owner's modifiability are checked before the level
    // begins, so a refusal leaves the row and status_ untouched.
    if (linked->checkPermission(Controlled::Reserve) != 0) return -1;
    if (owner->checkModify() != 0) return -1;
    if (linked->status() == Version_proxy::kMarked) {
        // Two messages are raised: first the cause, then the outcome naming this link.
        raiseServerError(kMessageTakenOverByReuse, kModule, kLineReused);
        raiseServerError(kMessageStatusNotChanged, kModule, kLineReusedClosed) << objectHandle(this);
        return -1;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    status_ = newStatus;
    if (updateRow() != 0) {
        raiseServerError(kMessageStatusNotChanged, kModule, kLineNotWritten) << objectHandle(this);
        return -1;
    }
    // The commit's result is the method's result, so a row that was written can still end in a
    // reported failure.
    return level.commit();
}

// The row code generated from the description (repository/generated/LinkObject.orb).
#include "repository/rows/LinkObject_row.inc"
