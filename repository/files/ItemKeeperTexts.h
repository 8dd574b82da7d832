// ItemKeeperTexts: what the item keeper's classes (repository/files/ItemKeeper_proxy.h and the
// classes it delegates to) share when they raise: the version statuses they look at, the
// keeper's full name as messages give it, and a work item as the object a message names.
#pragma once

#include "base/String.h"
#include "message/Messages112.h"
#include "orb/ORB_object.h"
#include "repository/ItemKeeper.h"
#include "repository/RepositoryObject.h"
#include "repository/WorkItem.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/files/ItemKeeper_proxy.h"

namespace itemKeeperTexts {

// The version status of a put-away version and of a reused copy, and those in which a keeper
// takes declarations.
constexpr int kStatusPutAway = 3;
constexpr int kStatusMarked = 4;
constexpr int kStatusWorking = 1;
constexpr int kStatusActivating = 5;

// The keeper's full name (112027), as messages name it when it is not the first object.
inline String keeperText(const ItemKeeper& keeper) {
    FullName text(kMessageKeeperName);
    text << keeper;
    return text.text();
}

inline RepositoryObject objectOf(const WorkItem& workItem) {
    return objectHandle(workItem.get());
}

}  // namespace itemKeeperTexts
