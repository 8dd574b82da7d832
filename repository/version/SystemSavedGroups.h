// SystemSavedGroups: the saved-group operations of one system (module system), the rows
// "savedGroups()", "findSavedGroup(String const & name)" and "removeSavedGroup(SavedGroup const
// & savedGroup)" of the class System, which the system class answers through this. They work
// on the "svdgrp" table of the system's project directly, not through a list object, and read
// without any right.
//
// Failures are raised with module system at the lines of the kLine constants below; each
// operation says which messages it raises.
#pragma once

#include "base/String.h"
#include "repository/SavedGroup.h"
#include "repository/System.h"
#include "templates/ORB_Sequence.h"

class SystemSavedGroups {
public:
    explicit SystemSavedGroups(const System& system);

    // Every saved group of the system in fetch order, inside a transaction level; empty on
    // failure (112159 with the system when the query failed).
    ORB_Sequence<SavedGroup> savedGroups();
    // The system's saved group named name without white space (at most 80 characters),
    // bound as a value; null when there is none or on failure (112159 with the text of the
    // saved group's full name, 112057 with the reduced name, when the query failed).
    SavedGroup findSavedGroup(const String& name);
    // Destroys savedGroup, one of the system's, after the system's modify check, inside a
    // transaction level: 0 or -1. 112155 with the saved group and the system closes no saved
    // group given (after 112173 with "SavedGroup"), another system's (after 112210 with the
    // saved group and the system), a system that may not be modified and a saved group that
    // could not be destroyed.
    int removeSavedGroup(const SavedGroup& savedGroup);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "system";
    static constexpr int kLineFindFailed = 1084;  // 112159: findSavedGroup's query failed
    static constexpr int kLineListFailed = 1139;  // 112159: savedGroups' query failed
    static constexpr int kLineNoSavedGroup = 1162;  // 112173: no saved group given
    static constexpr int kLineOtherSystem = 1163;  // 112210: another system's saved group
    static constexpr int kLineOtherSystemClosing = 1164;  // 112155 after kLineNoSavedGroup, kLineOtherSystem
    static constexpr int kLineNotModifiable = 1169;  // 112155: the system may not be modified
    static constexpr int kLineNotDestroyed = 1172;  // 112155: the saved group not destroyed

    // The "svdgrp" table of the system's project.
    String table();

    System system_;
};
