// SystemVersionGroups: the group versions a system version selects, the part of
// SystemVersion_proxy that owns its group link list (SystemGroupLinkList_proxy.h). The version
// makes the part with itself and holds it; the part reaches the version through its public
// operations only (the row, the modify check, the system, the configuration, the group copy's
// contents) and answers the version's group version operations, which forward to it.
//
// A system version selects at most one version of each group of its own system, through the
// links of the list; groups belong to the system, their versions to a configuration. A working
// group version is selected by at most one system version; a version of another system is never
// selected, only copied in.
//
// Selecting activates a deactivated version; deselecting deactivates a version that no active
// system version links any more (a working one is frozen first). createGroupVersion, derive and
// deselect run in a repository transaction level of their own; select, remove and the copy join
// the caller's. The part's own steps select and deselect through the part itself, never through
// the version's virtual operations. The copy brings a group version of another system version
// in by mode:
//     0 groupAndContents  the file versions and work items it holds there, then the version
//     1 contentsOnly      the file versions and work items only
//     2 groupOnly         the version only: a frozen version of the own system is selected, any
//                         other gives its contents to a new version of the group of its name
//                         here, made when missing
// any other mode copies nothing after the checks.
//
// Failures are raised with module systemv; each operation names its messages below, the raise
// sites are the kLine constants. A null group version or filter gets 112173 with its class name
// first, then the operation's closing message naming "?".
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/Group.h"
#include "repository/GroupFilter.h"
#include "repository/GroupVersion.h"
#include "repository/LinkObject.h"
#include "repository/RepositoryObject.h"
#include "repository/SystemGroupLink.h"
#include "repository/SystemGroupLinkList.h"
#include "repository/SystemVersion.h"
#include "templates/ORB_Sequence.h"

class GroupVersion_proxy;
class SystemVersion_proxy;

class SystemVersionGroups {
public:
    // The copy modes; any other value copies nothing.
    static constexpr int kGroupAndContents = 0;
    static constexpr int kContentsOnly = 1;
    static constexpr int kGroupVersionOnly = 2;

    // The group versions of version, which holds the part and outlives it.
    explicit SystemVersionGroups(SystemVersion_proxy& version) : version_(version) {}
    SystemVersionGroups(const SystemVersionGroups&) = delete;
    SystemVersionGroups& operator=(const SystemVersionGroups&) = delete;

    // The group link list's handle, which the version's row, creation and cache set and its
    // accessor answers.
    SystemGroupLinkList& list() { return list_; }

    // The selected version of the group, or of the group of that name; the links of the group
    // of that name, of the version and of the group (the list's). Null when none or when the
    // version's row cannot be loaded, without a message of their own.
    GroupVersion findGroupVersion(const Group& group);
    GroupVersion findGroupVersion(const String& name);
    SystemGroupLink findGroupVersionLink(const String& name);
    SystemGroupLink findGroupVersionLink(const GroupVersion& version);
    SystemGroupLink findGroupVersionLink(const Group& group);
    // A new version of the group name (made when the system has none) in the version's
    // configuration, selected with status 1, in a transaction level; null after 112333 (the
    // system reuses corporate group versions) or 112172 (a version of the group is selected
    // already), each closed by 112133 (the text of the group's full name).
    GroupVersion createGroupVersion(const String& name);
    // A new version derived from version (of this system) in the configuration of
    // configVersion, selected with status 1, in a transaction level; null after 112191 (a
    // version of another system) or a failed step, closed by 112137 (the version, the system
    // version).
    GroupVersion derive(const GroupVersion& version, const ConfigVersion& configVersion);
    // version selected with status in place of its group's version selected so far: 0 (also
    // when it is selected already), or -1 after 112191 (another system's version), 112194 (a
    // working version linked elsewhere) or a failed step, closed by 112163 (the version, the
    // system version).
    int select(const GroupVersion& version, LinkObject::LinkStatus status);
    // version no longer selected, in a transaction level: 0, or -1 after 112173 (no link, the
    // text of the link's full name) or a failed step, closed by 112139 (the version, the system
    // version).
    int deselect(const GroupVersion& version);
    // version no longer selected and removed from its group: 0, or -1 after 112209 (not a
    // leaf), 112182 (linked elsewhere, with the count) or 112155 (its link could not be
    // removed), or a failed step; each but 112155 closed by 112157 (the version).
    int remove(const GroupVersion& version);
    // version of fromSv brought in as mode says (nothing for fromSv itself): 0, or -1 after
    // the modify check or the read right on version, or after 112132 for a failed step (the
    // version, the system version).
    int copy(const GroupVersion& version, const SystemVersion& fromSv, const ConfigVersion& fromCtx,
             const ConfigVersion& toCtx, int mode);
    // The group versions (type 0, the filter's own passed over), local file versions (1) or
    // declarations (2) of the version that filter matches; empty for another type.
    ORB_Sequence<RepositoryObject> filterResult(const GroupFilter& filter);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    // 112333: createGroupVersion while the system reuses corporate group versions
    static constexpr int kLineReusing = 3210;
    // 112172: createGroupVersion, a version of the group is selected already
    static constexpr int kLineGroupExists = 3215;
    // 112133 (the group's full name): after each failed step of createGroupVersion
    static constexpr int kLineGroupNotCreated = 3220;
    // 112191: derive of another system's version
    static constexpr int kLineGroupDeriveOtherSystem = 3230;
    // 112137 (the version, the system version): after 3230
    static constexpr int kLineGroupDeriveOtherSystemClosed = 3231;
    // 112137 (the version, the system version): derive, no new version made or selected
    static constexpr int kLineGroupNotDerived = 3235;
    // 112191: select of another system's version
    static constexpr int kLineGroupSelectOtherSystem = 3240;
    // 112194: select of a working version linked elsewhere
    static constexpr int kLineLinkedElsewhere = 3245;
    // 112163 (the version, the system version): after each failed step of select
    static constexpr int kLineGroupNotSelected = 3250;
    // 112173 (the link's full name): deselect, no link
    static constexpr int kLineNoLink = 3255;
    // 112139 (the version, the system version): after each failed step of deselect
    static constexpr int kLineGroupNotDeselected = 3260;
    // 112209 (the version): remove of a version that is no leaf
    static constexpr int kLineGroupNotLeaf = 3265;
    // 112182 (the version, the count): remove of a version linked elsewhere
    static constexpr int kLineLinked = 3270;
    // 112155 (the version, the system version): remove, the link could not be removed
    static constexpr int kLineGroupLinkNotRemoved = 3275;
    // 112157 (the version): after each failed step of remove
    static constexpr int kLineNotDeleted = 3280;
    // 112132 (the version, the system version): after each failed step of the copy
    static constexpr int kLineGroupNotCopied = 3290;

    // Pushes message naming object and the system version at line: -1.
    int closing(int message, int line, const RepositoryObject& object);
    // Pushes the not-created message for the group version of name: a null group version.
    static GroupVersion groupNotCreated(const String& name);
    // Pushes the not-deleted message naming version.
    static void groupNotDeleted(const RepositoryObject& version);
    // The steps of createGroupVersion in its level: null at the first failure.
    GroupVersion newGroupVersion(const String& name);
    // The steps of select after the checks of the version: 0 or -1.
    int linkVersion(GroupVersion_proxy* version, LinkObject::LinkStatus status);
    // The steps of deselect in its level: 0 or -1.
    int unlinkVersion(GroupVersion_proxy* version);
    // The steps of the copy: 0 or -1 after 112132.
    int copyGroupContents(GroupVersion_proxy* version, const SystemVersion& fromSv, const ConfigVersion& fromCtx,
                          const ConfigVersion& toCtx);
    int copyGroupVersion(GroupVersion_proxy* version);
    // Whether version's group belongs to the system version's system.
    bool ownSystem(GroupVersion_proxy* version);

    SystemVersion_proxy& version_;
    SystemGroupLinkList list_;
};
