// SystemVersionGroups: the group versions of a system version (module systemv). A system
// version selects at most one version of each group of its own system, through the links of
// its group link list (repository/version/SystemGroupLinkList_proxy.h); groups belong to the
// system, their versions to a configuration. A working group version is selected by at most
// one system version; a version of another system is never selected, only copied in.
//
// Selecting activates a deactivated version; deselecting deactivates a version that no active
// system version links any more (a working one is frozen first). createGroupVersion, derive and
// deselect run in a repository transaction level of their own; select, remove and the copy
// join the caller's. The copy brings a group version of another system version in by mode:
//     0 groupAndContents  the file versions and work items it holds there, then the version
//     1 contentsOnly      the file versions and work items only
//     2 groupOnly         the version only: a frozen version of the own system is selected,
//                         any other gives its contents to a new version of the group of its
//                         name here, made when missing
// any other mode copies nothing after the checks.
//
// Failures are raised with module systemv:
//     112333 (3210 createGroupVersion: the system reuses corporate group versions)
//     112172 (3215 createGroupVersion: a version of the group is selected already)
//     112133 (3220 after each failed step of createGroupVersion: the text of the group's full
//             name)
//     112191 (3230 derive, 3240 select: a version of another system), 112137 (3231 after it,
//             3235 the new version could not be made or selected; the version, the system
//             version)
//     112194 (3245 select: a working version is linked elsewhere), 112163 (3250 after each
//             failed step of select; the version, the system version)
//     112173 (3255 deselect: no link, the text of the link's full name), 112139 (3260 after
//             each failed step of deselect; the version, the system version)
//     112209 (3265 remove: not a leaf), 112182 (3270 linked elsewhere, with the count),
//             112155 (3275 its link could not be removed), 112157 (3280 after each failed
//             step; the version)
//     112132 (3290 after each failed step of the copy; the version, the system version)
// A null group version or filter gets 112173 with its class name first, then the operation's
// closing message naming "?".
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/Group.h"
#include "repository/GroupFilter.h"
#include "repository/GroupVersion.h"
#include "repository/LinkObject.h"
#include "repository/RepositoryObject.h"
#include "repository/SystemGroupLink.h"
#include "repository/SystemVersion.h"
#include "templates/ORB_Sequence.h"

class GroupVersion_proxy;
class SystemVersion_proxy;

class SystemVersionGroups {
public:
    // The copy modes; any other value copies nothing.
    static constexpr int kGroupAndContents = 0;
    static constexpr int kContentsOnly = 1;
    static constexpr int kGroupOnly = 2;

    // The group versions of version, which outlives the object.
    explicit SystemVersionGroups(SystemVersion_proxy& version) : version_(version) {}

    // The list's link of the group version, of the group or of the group named name, and the
    // linked version; null when none or when the row cannot be loaded.
    SystemGroupLink findLink(const GroupVersion& version);
    SystemGroupLink findLink(const Group& group);
    SystemGroupLink findLink(const String& name);
    GroupVersion findVersion(const Group& group);
    GroupVersion findVersion(const String& name);

    // A new version of the group name (made when the system has none) in the version's
    // configuration, selected with status 1; null after 112133.
    GroupVersion createGroupVersion(const String& name);
    // A new version derived from version in the configuration of configVersion, selected with
    // status 1; null after 112137.
    GroupVersion derive(const GroupVersion& version, const ConfigVersion& configVersion);
    // version selected with status in place of its group's version selected so far: 0 (also
    // when it is selected already), or -1 after 112163.
    int select(const GroupVersion& version, LinkObject::LinkStatus status);
    // version no longer selected: 0, or -1 after 112139.
    int deselect(const GroupVersion& version);
    // version no longer selected here and removed from its group: 0, or -1 after 112157.
    int remove(const GroupVersion& version);
    // version of fromSv brought in as mode says: 0, or -1 (after 112132 for a failed step).
    int copy(const GroupVersion& version, const SystemVersion& fromSv, const ConfigVersion& fromCtx,
             const ConfigVersion& toCtx, int mode);
    // The group versions (type 0, the filter's own passed over), local file versions (1) or
    // declarations (2) of the version that filter matches; empty for another type.
    ORB_Sequence<RepositoryObject> filterResult(const GroupFilter& filter);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    static constexpr int kLineReusing = 3210;
    static constexpr int kLineExists = 3215;
    static constexpr int kLineNotCreated = 3220;
    static constexpr int kLineDeriveOtherSystem = 3230;
    static constexpr int kLineDeriveOtherSystemClosed = 3231;
    static constexpr int kLineNotDerived = 3235;
    static constexpr int kLineSelectOtherSystem = 3240;
    static constexpr int kLineLinkedElsewhere = 3245;
    static constexpr int kLineNotSelected = 3250;
    static constexpr int kLineNoLink = 3255;
    static constexpr int kLineNotDeselected = 3260;
    static constexpr int kLineNotLeaf = 3265;
    static constexpr int kLineLinked = 3270;
    static constexpr int kLineLinkNotRemoved = 3275;
    static constexpr int kLineNotDeleted = 3280;
    static constexpr int kLineNotCopied = 3290;

    // Pushes the not-created message for the group version of name: a null group version.
    static GroupVersion notCreated(const String& name);
    // Pushes the not-deleted message naming version.
    static void notDeleted(const RepositoryObject& version);

    // The steps of createGroupVersion in its level: null at the first failure.
    GroupVersion newGroupVersion(const String& name);
    // The steps of select after the checks of the version: 0 or -1.
    int linkVersion(GroupVersion_proxy* version, LinkObject::LinkStatus status);
    // The steps of deselect in its level: 0 or -1.
    int unlinkVersion(GroupVersion_proxy* version);
    // The steps of the copy: 0 or -1 after 112132.
    int copyContents(GroupVersion_proxy* version, const SystemVersion& fromSv, const ConfigVersion& fromCtx,
                     const ConfigVersion& toCtx);
    int copyGroupVersion(GroupVersion_proxy* version);
    // Whether version's group belongs to the version's system.
    bool ownSystem(GroupVersion_proxy* version);
    // Pushes message naming object and the version at line: -1.
    int closing(int message, int line, const RepositoryObject& object);

    SystemVersion_proxy& version_;
};
