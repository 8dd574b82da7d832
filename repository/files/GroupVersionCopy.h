// GroupVersionCopy: the copy of one group version's definition into another, and the snapshot
// of a version's selection as a saved group version (module groupv).
//
// copy adds the other version's properties, filters, explicit files and subgroups and
// selectors to the version, in that order, and removes nothing: the first refused addition
// ends it (112132), the earlier ones staying. snapshot freezes the working file versions that
// the version selects in a system version (each locked for the transaction first) and records
// the selection as a new version of the group's saved group (112247 for an empty selection,
// every failure closed by 112254). Neither opens a transaction level of its own. The lines are
// those of the kLine constants below.
#pragma once

#include "base/String.h"
#include "repository/ConfigVersion.h"
#include "repository/FileVersion.h"
#include "repository/GroupVersion.h"
#include "repository/SavedGroupVersion.h"
#include "repository/SystemVersion.h"
#include "repository/User.h"
#include "templates/ORB_Sequence.h"

class GroupVersion_proxy;

class GroupVersionCopy {
public:
    // The copies into and of version, which outlives the object.
    explicit GroupVersionCopy(GroupVersion_proxy& version) : version_(version) {}

    // Adds the definition of other to the version: 0, or -1 after 112132.
    int copy(const GroupVersion& other);
    // The new saved group version of the selection, or null after 112254.
    SavedGroupVersion snapshot(const SystemVersion& systemVersion, const ConfigVersion& context,
                               const String& comment);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "groupv";
    static constexpr int kLinePropertiesNotCopied = 450;  // 112132: the properties not copied
    static constexpr int kLineSourceUnread = 455;  // 112132: the source not read
    static constexpr int kLineNotAdded = 460;  // 112132: an addition refused
    static constexpr int kLineNothingSelected = 470;  // 112247: an empty selection
    static constexpr int kLineNoSnapshot = 475;  // 112254: the snapshot failed

    // The steps of copy after the property copy: 0, or -1 after 112132.
    int copyDefinition(GroupVersion_proxy* source);
    // The steps of snapshot after the row was loaded: the new version, or null.
    SavedGroupVersion snapshotSelection(const SystemVersion& systemVersion, const ConfigVersion& context,
                                        const String& comment);
    // Locks and freezes each working, not incorporated file version of versions: 0 or -1.
    static int freezeSelected(const ORB_Sequence<FileVersion>& versions, const String& comment);
    // The current user of the corporate of the version's project; null when the stack grew.
    User currentUser();

    GroupVersion_proxy& version_;
};
