// SystemSavedGroups: the saved-group operations of one system (module system), the rows
// "savedGroups()", "findSavedGroup(String const & name)" and "removeSavedGroup(SavedGroup const
// & savedGroup)" of the class System, which the system class answers through this. They work
// on the "svdgrp" table of the system's project directly, not through a list object, and read
// without any right.
//
// Failures are raised with module system:
//     112159 (1084 findSavedGroup: the query failed; the text of the saved group's full
//             name, 112057 with the reduced name; 1139 savedGroups: the query failed; the
//             system)
//     112173 (1162 removeSavedGroup: no saved group was given; "SavedGroup")
//     112210 (1163 the saved group belongs to another system; the saved group, the system)
//     112155 (1164 after 1162 or 1163, 1169 the system may not be modified, 1172 the saved
//             group could not be destroyed; the saved group, the system)
#pragma once

#include "base/String.h"
#include "repository/SavedGroup.h"
#include "repository/System.h"
#include "templates/ORB_Sequence.h"

class SystemSavedGroups {
public:
    explicit SystemSavedGroups(const System& system);

    // Every saved group of the system in fetch order, inside a transaction level; empty on
    // failure.
    ORB_Sequence<SavedGroup> savedGroups();
    // The system's saved group named name without white space (at most 80 characters),
    // bound as a value; null when there is none or on failure.
    SavedGroup findSavedGroup(const String& name);
    // Destroys savedGroup, one of the system's, after the system's modify check, inside a
    // transaction level: 0 or -1.
    int removeSavedGroup(const SavedGroup& savedGroup);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "system";
    static constexpr int kLineFindFailed = 1084;
    static constexpr int kLineListFailed = 1139;
    static constexpr int kLineNoSavedGroup = 1162;
    static constexpr int kLineOtherSystem = 1163;
    static constexpr int kLineOtherSystemClosing = 1164;
    static constexpr int kLineNotModifiable = 1169;
    static constexpr int kLineNotDestroyed = 1172;

    // The "svdgrp" table of the system's project.
    String table();

    System system_;
};
