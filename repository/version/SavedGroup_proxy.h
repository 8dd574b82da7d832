// SavedGroup_proxy: the snapshots of one group of a system (module svdgrp). Each save of a
// group version makes a numbered saved group version (SavedGroupVersion_proxy) holding the
// file versions and declarations the group selected then; a saved group promoted to the
// corporate refers to one corporate group, made on demand under a name.
//
// The row lives in "svdgrp" followed by the table id of the identifier, that of the system's
// project; its columns are those of its description, repository/generated/SavedGroup.orb.
// The name is a keyed value without an index: the system finds its
// saved groups with a query (SystemSavedGroups). The conversion restores the table unchanged.
//
// Its versions are not held in memory: every call that needs them reads the rows of "svdgrpv"
// of the project whose "c_object" is the saved group, in the database's order. Removing the
// last version through removeVersion removes the saved group through its system; destroy
// takes every version with it and tells the group to forget it (GroupSavedGroupCalls). The
// corporate group forgets it through SavedGroupCalls.
//
// Accessors fetch the row first and answer a null handle or an empty name when that fails.
// Failures are raised with module svdgrp at the lines of the kLine constants below; each
// operation says which messages it raises.
#pragma once

#include "base/String.h"
#include "repository/Corporate.h"
#include "repository/CorporateGroup.h"
#include "repository/FileVersion.h"
#include "repository/Group.h"
#include "repository/Project.h"
#include "repository/SavedGroup.h"
#include "repository/SavedGroupVersion.h"
#include "repository/SavedGroup_operations.h"
#include "repository/System.h"
#include "repository/User.h"
#include "repository/WorkItem.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/corporate/SavedGroupCalls.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

// The image getter name() of the saved group's interface answers savedGroupName(), so that
// the repository object's name (its full name, what messages insert) stays apart from it.
class SavedGroupNames : public virtual SavedGroup_operations {
public:
    virtual String savedGroupName() = 0;
    String name() override { return savedGroupName(); }
};

class SavedGroup_proxy : public virtual ControlledObject_proxy,
                         public virtual SavedGroupNames,
                         public virtual SavedGroupCalls {
public:
    // An existing saved group, not yet fetched.
    explicit SavedGroup_proxy(const OBID& id);
    // The saved group of a result row; the row is read when read is not 0.
    SavedGroup_proxy(const DatabaseObject& row, int read);
    // A new saved group (present, not stored) of group in the tables of system's project,
    // which is fetched first when it is not yet; its maker creates it.
    SavedGroup_proxy(const System& system, const String& name, const Group& group);
    ~SavedGroup_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow, readRow: The controlled part, then the own columns
    // (repository/generated/SavedGroup.orb).
    // tableName: "svdgrp" followed by the table id of the identifier.
    // tableBaseName: "svdgrp": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The saved group of a fetched row: the proxy the ORB holds for its "c_id", else the
    // factory's; a proxy not yet fetched or stale reads the row (joining the cache).
#include "repository/rows/SavedGroup_members.inc"

    // The text of fullName of the name.
    String fullName() override;
    // The project's corporate; null without a project.
    Corporate corporate() override;
    // The controlled part's; the handles become null and the name's index holders re-file
    // it. The name keeps its value.
    void clearCache() override;
    // ControlledObject_proxy's: the class record must allow creation, then the row is
    // inserted: 0 or -1.
    int create() override;
    // The class record's destroy check, every version destroyed and the group's link
    // dropped inside a transaction level, then the saved group's own rights and row: 0 or -1.
    // 112140 with the identifier when the class record refuses destroy, the versions could
    // not be read, a version could not be destroyed or a later step failed without a message
    // of its own.
    int destroy() override;
    // The system's security level; null without a system.
    SecurityLevel securityLevel() override;

    // The stored values, after the fetch; "" or null handles when it fails.
    using SavedGroupNames::name;
    String savedGroupName() override;
    CorporateGroup corporateGroup() override;
    Group group() override;
    System system() override;
    // The system's project; null without a system.
    Project project() override;
    // The versions in fetch order, inside a transaction level; empty on any failure (112159
    // with the identifier when the database failed reading them). No right is asked.
    ORB_Sequence<SavedGroupVersion> savedGroupVersions() override;
    // Destroys sgv, a version of this saved group; when no version is left the system
    // removes the saved group: 0 or -1. No version given is refused with 112173 (the class
    // name), another saved group's version with 112210 (the version, then the saved group),
    // with nothing destroyed.
    int removeVersion(const SavedGroupVersion& sgv) override;
    // The project's table owner; null without a project.
    TableOwner* tableOwner() override;

    // The saved group's corporate group; when it has none, the one its corporate makes or
    // finds for it under name, stored in the row, inside a transaction level. Null on
    // failure, with the reporting left to the caller.
    CorporateGroup findOrCreateCorporateGroup(const String& name);
    // After the modify check the group (respectively the corporate group) becomes null and
    // the row is stored, inside a transaction level: 0 or -1.
    int clearGroup();
    int clearCorporateGroup() override;
    // 1 without versions, else the highest version number plus 1; -1 when the database
    // fails. Nothing is reserved.
    int nextVersionNumber();
    // A new stored version numbered next, holding the file versions and declaring the work
    // items' items with their properties, its declarations put away in its items file; all
    // in one transaction level. Null on failure, nothing of the version left: 112147 with the
    // file version or work item, then the identifier, when one could not be added; 112133
    // with message 112069 with the number and the saved group when the version or its items
    // file could not be made without a message of its own.
    SavedGroupVersion createVersion(const ORB_Sequence<FileVersion>& fileVersions,
                                    const ORB_Sequence<WorkItem>& workItems, const String& comment,
                                    const User& creator);

    // The text of message 112057 with the name: how messages name a saved group.
    static String fullName(const String& name);

protected:
    // For test classes that name the identity themselves.
    SavedGroup_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "svdgrp";
    static constexpr int kLineVersionNotCreated = 170;  // 112133: the new version or its items file
    static constexpr int kLineFileVersionNotAdded = 180;  // 112147: a file version not added
    static constexpr int kLineWorkItemNotAdded = 185;  // 112147: a work item not added
    static constexpr int kLineVersionsNotRead = 220;  // 112159: savedGroupVersions
    static constexpr int kLineNoVersion = 235;  // 112173: removeVersion without version
    static constexpr int kLineOtherSavedGroup = 240;  // 112210: another saved group's version
    static constexpr int kLineDestroyRefused = 260;  // 112140: the class record refuses destroy
    static constexpr int kLineVersionsUnread = 265;  // 112140: the versions not read
    static constexpr int kLineVersionNotDestroyed = 270;  // 112140: a version not destroyed
    static constexpr int kLineStepFailed = 275;  // 112140: a later step failed silently

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The "svdgrpv" table of the project.
    String versionTable();
    // Steps of destroy inside its level: the versions, then the group's link.
    int destroyParts(const ORB_Sequence<SavedGroupVersion>& versions);
    // The steps of createVersion after the version's creation, in its level: 0 or -1.
    int fillVersion(SavedGroupVersion_proxy* version, const ORB_Sequence<FileVersion>& fileVersions,
                    const ORB_Sequence<WorkItem>& workItems);
    // Stores the row after the modify check, inside a transaction level; change runs first.
    template <class Change>
    int storeCleared(Change change);

    KeyedValue<String> name_;
    System system_;
    Group group_;
    CorporateGroup corporateGroup_;
};
