// The group versions of a system version (module systemv). See
// repository/version/SystemVersionGroups.h.
#include "repository/version/SystemVersionGroups.h"

#include "base/ErrorStack.h"
#include "message/Messages112.h"
#include "orb/ORB_narrow.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/OwnSelection.h"
#include "repository/version/SystemGroupLinkList_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// Only the links of system versions that are not deactivated.
constexpr int kActiveGroupLinksOnly = 1;
// Every link, of any system version.
constexpr int kAnyGroupLink = 0;
// A version kept by its group is frozen.
constexpr int kFreezeGroupVersionWhenKept = 1;

// The list's removeLink is handed the general LinkObject handle, so both callers that drop a link
// widen it here first.
LinkObject asLink(const SystemGroupLink& link) {
    return widened<LinkObject>(link);
}

// A null handle comes back when the link is null or cannot be loaded, so a caller that must tell
// "nothing selected" from a failed read has to watch the error stack as well.
GroupVersion linkedGroupVersion(const SystemGroupLink& link) {
    SystemGroupLink_proxy* held = loadedProxy(link);
    return held == nullptr ? GroupVersion() : held->groupVersion();
}

}  // namespace

// Closes a failure whose cause was raised earlier: the object and this system version are appended
// to the message. The result is a constant -1, so a failing step can report and return in one
// statement.
int SystemVersionGroups::closing(int message, int line, const RepositoryObject& object) {
    raiseServerError(message, kModule, line) << object << persistentObjectText(&version_);
    return -1;
}

void SystemVersionGroups::groupNotDeleted(const RepositoryObject& version) {
    raiseServerError(kMessageNotDeleted, kModule, kLineNotDeleted) << version;
}

// Takes the name rather than an object because no group version exists yet when creation fails;
// the full name is built from the text alone.
GroupVersion SystemVersionGroups::groupNotCreated(const String& name) {
    raiseServerError(kMessageNotCreated, kModule, kLineGroupNotCreated) << Group_proxy::makeFullName(name).text();
    return GroupVersion();
}

// Compares the two system handles, not names. derive and select refuse a version that fails this
// test, while copyGroupVersion takes it as the sign that the contents must be copied instead.
bool SystemVersionGroups::ownSystem(GroupVersion_proxy* version) {
    return version->system() == version_.system();
}

// ---- look-ups ----

SystemGroupLink SystemVersionGroups::findGroupVersionLink(const GroupVersion& version) {
    // The list is loaded on each look-up. A list that cannot be loaded gives the same null link as
    // a version that is not linked, which is why linkVersion, unlinkVersion and newGroupVersion
    // compare the error stack before and after.
    SystemGroupLinkList_proxy* list = loadedProxy(version_.groupLinkList());
    return list == nullptr ? SystemGroupLink() : list->find(version);
}

SystemGroupLink SystemVersionGroups::findGroupVersionLink(const Group& group) {
    SystemGroupLinkList_proxy* list = loadedProxy(version_.groupLinkList());
    return list == nullptr ? SystemGroupLink() : list->find(group);
}

SystemGroupLink SystemVersionGroups::findGroupVersionLink(const String& name) {
    SystemGroupLinkList_proxy* list = loadedProxy(version_.groupLinkList());
    return list == nullptr ? SystemGroupLink() : list->find(name);
}

GroupVersion SystemVersionGroups::findGroupVersion(const Group& group) {
    // The look-up goes through the link, so a group that exists in the system but has no version
    // selected here also answers null.
    return linkedGroupVersion(findGroupVersionLink(group));
}

GroupVersion SystemVersionGroups::findGroupVersion(const String& name) {
    return linkedGroupVersion(findGroupVersionLink(name));
}

// ---- creating, selecting, deselecting, removing ----

// Group versions of the system's own and reused corporate group versions exclude each other.
GroupVersion SystemVersionGroups::createGroupVersion(const String& name) {
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return groupNotCreated(name);
    SystemCalls* calls = callsOf<SystemCalls>(version_.system());
    // -1 stands for a system that cannot be asked. Any value but 0 refuses the creation, but only
    // a positive one raises the message about reused groups.
    const int reusing = calls == nullptr ? -1 : calls->reusesCorporateGroups();
    if (reusing != 0) {
        if (reusing > 0) raiseServerError(kMessageGroupsReused, kModule, kLineReusing);
        return groupNotCreated(name);
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return GroupVersion();
    // The closing message is pushed here once for whichever step of newGroupVersion failed; commit
    // is reached only after the new version has been made and selected.
    const GroupVersion made = newGroupVersion(name);
    if (made.isNull()) return groupNotCreated(name);
    return level.commit() == 0 ? made : GroupVersion();
}

GroupVersion SystemVersionGroups::newGroupVersion(const String& name) {
    // One mark serves both look-ups below: a null answer means "none" only as long as the stack
    // has not grown since this point.
    const int mark = errorStackCount();
    const GroupVersion selected = findGroupVersion(name);
    if (errorStackGrewSince(mark)) return GroupVersion();
    // Creation never replaces a selected version, unlike select. copyGroupVersion therefore
    // deselects the group's current version before it calls createGroupVersion.
    if (!selected.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineGroupExists);
        return GroupVersion();
    }
    System_proxy* owner = loadedProxy(version_.system());
    if (owner == nullptr) return GroupVersion();
    Group group = owner->findGroup(name);
    // Without this check a failed look-up would pass for a missing group, and a group of a name
    // that may already exist would be created.
    if (errorStackGrewSince(mark)) return GroupVersion();
    if (group.isNull()) group = owner->createGroup(name);
    Group_proxy* held = loadedProxy(group);
    // The group can be an old one that merely has no version selected here; it then gains a
    // further version in this system version's own configuration.
    const GroupVersion made = held == nullptr ? GroupVersion() : held->createVersion(version_.config());
    if (made.isNull() || select(made, kOwnSelection) != 0) return GroupVersion();
    return made;
}

// derive asks no modify right of its own: the selection of the new version does.
GroupVersion SystemVersionGroups::derive(const GroupVersion& version, const ConfigVersion& configVersion) {
    if (version_.ensureLoaded() != 0) return GroupVersion();
    if (refusedNull(version)) {
        closing(kMessageNoVersionDerived, kLineGroupNotDerived, RepositoryObject());
        return GroupVersion();
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return GroupVersion();
    GroupVersion_proxy* source = loadedProxy(version);
    // The handle is taken before any step can fail, so that each closing message below can name
    // the source version.
    const RepositoryObject named = objectHandle(source);
    if (!ownSystem(source)) {
        raiseServerError(kMessageOtherSystem, kModule, kLineGroupDeriveOtherSystem);
        closing(kMessageNoVersionDerived, kLineGroupDeriveOtherSystemClosed, named);
        return GroupVersion();
    }
    // The new version goes into the caller's configVersion, not into version_.config() as in
    // newGroupVersion. Selecting it also drops the group's version selected so far, which may be
    // the source itself.
    const GroupVersion made = source->deriveVersion(configVersion);
    if (made.isNull() || select(made, kOwnSelection) != 0) {
        closing(kMessageNoVersionDerived, kLineGroupNotDerived, named);
        return GroupVersion();
    }
    return level.commit() == 0 ? made : GroupVersion();
}

// The modify check comes first, also for a version that is linked already.
int SystemVersionGroups::select(const GroupVersion& version, LinkObject::LinkStatus status) {
    if (refusedNull(version)) return closing(kMessageNotSelected, kLineGroupNotSelected, RepositoryObject());
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    GroupVersion_proxy* selected = loadedProxy(version);
    const RepositoryObject named = objectHandle(selected);
    if (!ownSystem(selected)) {
        raiseServerError(kMessageOtherSystem, kModule, kLineGroupSelectOtherSystem);
        return closing(kMessageNotSelected, kLineGroupNotSelected, named);
    }
    // A version linked already is a success without further work: the existing link is kept and
    // the status passed in is not applied to it.
    if (!findGroupVersionLink(version).isNull()) return 0;
    // This system version has no link to it at this point, so a referrer of a working version must
    // be another one. Versions in other states may be shared and pass.
    if (selected->status() == Version_proxy::kWorking && !selected->referrer().isNull()) {
        raiseServerError(kMessageLinkedElsewhere, kModule, kLineLinkedElsewhere);
        return closing(kMessageNotSelected, kLineGroupNotSelected, named);
    }
    if (linkVersion(selected, status) != 0) return closing(kMessageNotSelected, kLineGroupNotSelected, named);
    return 0;
}

// Swaps the group's selection. If version 1 of a group is selected and version 2 is passed, the
// link to 1 is removed first, then 2 is linked and, when deactivated, activated. select opens no
// transaction level for this; derive and createGroupVersion call it inside theirs.
int SystemVersionGroups::linkVersion(GroupVersion_proxy* version, LinkObject::LinkStatus status) {
    const int mark = errorStackCount();
    const GroupVersion previous = findGroupVersion(version->group());
    if (errorStackGrewSince(mark)) return -1;
    // The old version has to go before the new link is made, since at most one version of a group
    // may be selected; a failed deselection leaves the new one unlinked.
    if (!previous.isNull() && deselect(previous) != 0) return -1;
    SystemGroupLinkList_proxy* list = loadedProxy(version_.groupLinkList());
    const Version owner(static_cast<Version_proxy*>(&version_));
    if (list == nullptr || list->createLink(owner, Version(version), status).isNull()) return -1;
    // Activation comes last, so a deactivated version is only woken once its link exists. A
    // version in any other state needs no change and gives 0.
    return version->status() == Version_proxy::kDeactivated && version->activate() != 0 ? -1 : 0;
}

int SystemVersionGroups::deselect(const GroupVersion& version) {
    if (refusedNull(version)) return closing(kMessageNotDeselected, kLineGroupNotDeselected, RepositoryObject());
    if (version_.checkModify() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // unlinkVersion has pushed its own closing message by now, so nothing is added here; the
    // commit is skipped on failure.
    if (unlinkVersion(loadedProxy(version)) != 0) return -1;
    return level.commit();
}

// A count that cannot be had fails the deselection rather than pass for a use.
int SystemVersionGroups::unlinkVersion(GroupVersion_proxy* version) {
    const GroupVersion released(version);
    const RepositoryObject named = objectHandle(version);
    const int mark = errorStackCount();
    const SystemGroupLink link = findGroupVersionLink(released);
    // A failed look-up must not be reported as a missing link, so the stack is checked before the
    // null test.
    if (errorStackGrewSince(mark)) return closing(kMessageNotDeselected, kLineGroupNotDeselected, named);
    if (link.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNoLink)
            << SystemGroupLink_proxy::fullName(SystemVersion(&version_), released).text();
        return closing(kMessageNotDeselected, kLineGroupNotDeselected, named);
    }
    SystemGroupLinkList_proxy* list = loadedProxy(version_.groupLinkList());
    // The link leaves the list before it is destroyed, and if the list refuses, the link object is
    // left alone.
    if (list->removeLink(asLink(link)) != 0 || link.get()->destroy() != 0) {
        return closing(kMessageNotDeselected, kLineGroupNotDeselected, named);
    }
    // Counted after this link is gone, so the number covers the remaining users. With two active
    // system versions linking it, 1 is left and the version stays as it is; when this was the
    // last, 0 is left and it is deactivated.
    const int links = version->referrerCount(kActiveGroupLinksOnly);
    if (links < 0 || (links == 0 && version->deactivate() != 0)) {
        return closing(kMessageNotDeselected, kLineGroupNotDeselected, named);
    }
    return 0;
}

// Does not go through deselect: the link is dropped directly, without the deactivation step,
// because the version itself is about to leave its group. No transaction level is opened here.
int SystemVersionGroups::remove(const GroupVersion& version) {
    if (refusedNull(version)) {
        groupNotDeleted(RepositoryObject());
        return -1;
    }
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    GroupVersion_proxy* removed = loadedProxy(version);
    const RepositoryObject named = objectHandle(removed);
    // The mark is set before the link look-up, but tested only after the count, so one test
    // catches a failure in either.
    const int mark = errorStackCount();
    const SystemGroupLink link = findGroupVersionLink(version);
    // Anything but a clear 1 refuses the removal, so an answer that could not be had is treated
    // like a version with successors.
    if (removed->isLeaf() != 1) {
        raiseServerError(kMessageNotLeaf, kModule, kLineGroupNotLeaf) << named;
        groupNotDeleted(named);
        return -1;
    }
    // Links of deactivated system versions count here too, unlike in unlinkVersion, since they
    // would still refer to the removed version.
    int links = removed->referrerCount(kAnyGroupLink);
    if (errorStackGrewSince(mark) || links < 0) {
        groupNotDeleted(named);
        return -1;
    }
    // The own link is dropped only when it is the sole one. With 2 links, one of them ours,
    // nothing is touched and the removal is refused below with the count 2; with 1 link that is
    // not ours, it is refused with 1.
    if (!link.isNull() && links == 1) {
        SystemGroupLinkList_proxy* list = loadedProxy(version_.groupLinkList());
        if (list->removeLink(asLink(link)) != 0 || link.get()->destroy() != 0) {
            return closing(kMessageLinkNotRemoved, kLineGroupLinkNotRemoved, named);
        }
        links = 0;
    }
    if (links != 0) {
        raiseServerError(kMessageLinked, kModule, kLineLinked) << named << links;
        groupNotDeleted(named);
        return -1;
    }
    // No link is left at this point, so the group can give the version up; the flag asks for a
    // version the group keeps to be frozen.
    Group_proxy* group = loadedProxy(removed->group());
    if (group == nullptr || group->removeVersion(Version(static_cast<Version_proxy*>(removed)), kFreezeGroupVersionWhenKept) != 0) {
        groupNotDeleted(named);
        return -1;
    }
    return 0;
}

// ---- the copy ----

int SystemVersionGroups::copy(const GroupVersion& version, const SystemVersion& fromSv, const ConfigVersion& fromCtx,
                              const ConfigVersion& toCtx, int how) {
    if (version_.ensureLoaded() != 0) return -1;
    if (refusedNull(version)) return closing(kMessageNotCopied, kLineGroupNotCopied, RepositoryObject());
    // Copying from this system version to itself has nothing to bring in and succeeds before any
    // right is checked.
    if (handleId(fromSv) == version_.id()) return 0;
    GroupVersion_proxy* copied = loadedProxy(version);
    // Two different rights are needed: modify on this system version, which receives, and read on
    // the group version, which is the source.
    if (version_.checkModify() != 0 || copied->checkPermission(RepositoryObject_proxy::kReadAction) != 0) return -1;
    // Contents go first in mode 0, and their failure ends the copy before any group version is
    // selected or made. A value such as 3 matches neither condition and returns 0.
    if ((how == kGroupAndContents || how == kContentsOnly) && copyGroupContents(copied, fromSv, fromCtx, toCtx) != 0) {
        return -1;
    }
    if ((how == kGroupAndContents || how == kGroupVersionOnly) && copyGroupVersion(copied) != 0) return -1;
    return 0;
}

int SystemVersionGroups::copyGroupContents(GroupVersion_proxy* version, const SystemVersion& fromSv,
                                           const ConfigVersion& fromCtx, const ConfigVersion& toCtx) {
    const RepositoryObject named = objectHandle(version);
    OBIDSet fileIds;
    OBIDSet itemIds;
    // The source version gathers ids of what fromSv holds in it under fromCtx; files and work
    // items are kept apart because copyContents takes them as separate sequences.
    if (version->collectSelected(fromSv, fromCtx, fileIds, itemIds) != 0) {
        return closing(kMessageNotCopied, kLineGroupNotCopied, named);
    }
    ORB_Sequence<FileVersion> files;
    ORB_Sequence<WorkItem> items;
    setToSequence(fileIds, files);
    setToSequence(itemIds, items);
    SystemVersion_proxy* from = loadedProxy(fromSv);
    const System origin = from == nullptr ? System() : from->system();
    // The qualified name binds the call to SystemVersion_proxy's own copyContents, bypassing any
    // override in a derived class. The origin system is null when fromSv could not be loaded.
    if (version_.SystemVersion_proxy::copyContents(files, items, origin, toCtx) != 0) return closing(kMessageNotCopied, kLineGroupNotCopied, named);
    return 0;
}

// Only a frozen version of the own system is shared; any other gives its contents to a new
// version of the group of its name here.
int SystemVersionGroups::copyGroupVersion(GroupVersion_proxy* version) {
    const RepositoryObject named = objectHandle(version);
    if (ownSystem(version) && version->status() == Version_proxy::kFrozen) {
        // Sharing needs no new version: select links the frozen one and replaces the group's
        // version selected here.
        if (select(GroupVersion(version), kOwnSelection) != 0) return closing(kMessageNotCopied, kLineGroupNotCopied, named);
        return 0;
    }
    Group_proxy* group = loadedProxy(version->group());
    System_proxy* owner = loadedProxy(version_.system());
    if (group == nullptr || owner == nullptr) return closing(kMessageNotCopied, kLineGroupNotCopied, named);
    // The name is what ties the two groups together, as the source group may belong to another
    // system where its handle means nothing to this one.
    const String name = group->name();
    const int mark = errorStackCount();
    const Group here = owner->findGroup(name);
    if (errorStackGrewSince(mark)) return closing(kMessageNotCopied, kLineGroupNotCopied, named);
    if (here.isNull()) {
        if (owner->createGroup(name).isNull()) return closing(kMessageNotCopied, kLineGroupNotCopied, named);
    } else {
        // createGroupVersion refuses a group with a selected version, so the current one is
        // released first; the new version then takes its place.
        const GroupVersion selected = findGroupVersion(here);
        if (errorStackGrewSince(mark) || (!selected.isNull() && deselect(selected) != 0)) {
            return closing(kMessageNotCopied, kLineGroupNotCopied, named);
        }
    }
    const GroupVersion made = createGroupVersion(name);
    // A failed creation gives a null handle and so no receiver, which puts both failures under the
    // same closing message. The contents are filled in only after the new version is selected.
    GroupVersion_proxy* receiver = loadedProxy(made);
    if (receiver == nullptr || receiver->copy(GroupVersion(version)) != 0) {
        return closing(kMessageNotCopied, kLineGroupNotCopied, named);
    }
    return 0;
}

// ---- filters ----

ORB_Sequence<RepositoryObject> SystemVersionGroups::filterResult(const GroupFilter& filter) {
    ORB_Sequence<RepositoryObject> matched;
    if (refusedNull(filter)) return matched;
    GroupFilter_proxy* held = loadedProxy(filter);
    // The filter's type picks which of this version's lists is searched; the matches are returned
    // as general object handles, so one result type serves the three kinds.
    switch (static_cast<int>(held->filterType())) {
    case GroupFilter::SubgroupFilter: {
        const ORB_Sequence<GroupVersion> versions = version_.groupVersions();
        const GroupVersion owner = held->groupVersion();
        for (int32_t i = 0; i < versions.length; ++i) {
            // The group version that owns the filter is skipped before match is asked, so it can
            // never appear in its own result.
            if (versions[i] == owner || held->match(versions[i]) == 0) continue;
            *matched.at(matched.length, 1) = objectHandle(versions[i].get());
        }
        break;
    }
    case GroupFilter::FileFilter: {
        const ORB_Sequence<FileVersion> versions = version_.localFileVersions();
        for (int32_t i = 0; i < versions.length; ++i) {
            // Writing at the current length appends, which keeps the matches in the order of the
            // searched list.
            if (held->match(versions[i]) != 0) *matched.at(matched.length, 1) = objectHandle(versions[i].get());
        }
        break;
    }
    case GroupFilter::ItemFilter: {
        const ORB_Sequence<WorkItem> items = version_.definedItems();
        for (int32_t i = 0; i < items.length; ++i) {
            if (held->match(items[i]) != 0) *matched.at(matched.length, 1) = objectHandle(items[i].get());
        }
        break;
    }
    default:
        break;
    }
    return matched;
}
