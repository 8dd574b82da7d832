// The steps shared by the selecting versions. See repository/project/SelectionSteps.h.
#include "repository/project/SelectionSteps.h"

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/Persistent_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/version/LinkList_proxy.h"
#include "repository/version/LinkObject_proxy.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/Versionable_proxy.h"

namespace {

// The flag of removeVersion: a version that may not go is frozen instead.
constexpr int kSelectionStepsFreezeWhenKept = 1;
// referrerCount over every selecting version, deactivated ones included.
constexpr int kAllSelections = 0;

}  // namespace

// Takes a selected version out of a link list, or removes it from its object altogether, turning
// each failure into a server message and -1. Dropping removes the link first and then asks whether
// the version is still in use, while removal counts the selections before it touches a link.
// Nothing here undoes an earlier step when a later one fails, so that is left to the caller's
// transaction.
int SelectionSteps::dropSelection(LinkList_proxy& links, const LinkObject& link, const Version& selected) const {
    if (links.removeLink(link) != 0 || link->destroy() != 0) {
        return refuse(kMessageNotDeselected, lines_.linkNotDropped, selected);
    }
    Version_proxy* held = loadedProxy(selected);
    // The link is already gone, so this counts only the remaining active selections: 0 deactivates
    // the version, 2 leaves it active, and a negative count is a failure.
    const int active = held->activeReferrerCount();
    if (active < 0 || (active == 0 && held->deactivate() != 0)) {
        return refuse(kMessageNotDeselected, lines_.notDeactivated, selected);
    }
    return 0;
}

int SelectionSteps::remove(LinkList_proxy* links, const LinkObject& link, int mark, const Version& selected) const {
    Version_proxy* held = loadedProxy(selected);
    if (held->isLeaf() != 1) {
        raiseServerError(kMessageNotLeaf, module_, lines_.notLeaf) << objectHandle(held);
        return notDeleted(lines_.notLeafClosing, selected);
    }
    int count = held->referrerCount(kAllSelections);
    // Checked after counting, so one comparison catches messages from both the look-up and the
    // count: with mark 3, an error count of 4 stops here.
    if (links == nullptr || ExceptionHandler::instance().count() > mark) {
        return notDeleted(lines_.notCounted, selected);
    }
    // Count 1 with a link means this list is the sole selector, so its link goes. Count 1 with a
    // null link is someone else's selection, and count 2 leaves this link in place; both are
    // refused below.
    if (!link.isNull() && count == 1) {
        if (links->removeLink(link) != 0 || link->destroy() != 0) {
            return refuse(kMessageLinkNotRemoved, lines_.ownLinkNotRemoved, selected);
        }
        count = 0;
    }
    if (count != 0) {
        raiseServerError(kMessageLinked, module_, lines_.usedBy) << objectHandle(held) << count;
        return notDeleted(lines_.usedByClosing, selected);
    }
    Versionable_proxy* object = loadedProxy(held->object());
    if (object == nullptr || object->removeVersion(selected, kSelectionStepsFreezeWhenKept) != 0) {
        return notDeleted(lines_.notRemoved, selected);
    }
    return 0;
}

int SelectionSteps::refuse(int message, int line, const Version& selected) const {
    raiseServerError(message, module_, line) << objectHandle(selected.get()) << persistentObjectText(&selecting_);
    return -1;
}

int SelectionSteps::notDeleted(int line, const Version& selected) const {
    raiseServerError(kMessageNotDeleted, module_, line) << objectHandle(selected.get());
    return -1;
}
