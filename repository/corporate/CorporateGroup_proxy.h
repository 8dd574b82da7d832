// CorporateGroup_proxy: a saved group of a system published at corporate level under a name,
// so that systems of other projects can reuse it (module crpgrp). Its row lives in "crpgrp"
// followed by the table id of its identifier (the corporate's); its columns are those of its
// description, repository/generated/CorporateGroup.orb. The
// group belongs to its corporate, which keeps it in an index by name (nameKey), but its owner
// is the project of the saved group it was made from: ownerId() and tableOwner() are the
// project's, while rights are decided at the corporate's security level.
//
// The numbered versions are not held in memory: every call that needs them reads the rows of
// "crpgrpv" of the corporate's table id whose "c_object" is the group. A group that loses its
// last version through removeVersion leaves its corporate (Corporate::removeCorporateGroup);
// destroy takes every version with it and the saved group's link to the group (SavedGroupCalls).
//
// Accessors load the row first and answer a null handle, an empty text or 0 when that fails
// or when the project or corporate is missing. Failures are raised with module crpgrp at the
// lines of the kLine constants below; each operation says which messages it raises. A group
// without corporate gets 112173 with the class name.
#pragma once

#include "repository/Corporate.h"
#include "repository/CorporateGroup.h"
#include "repository/CorporateGroupVersion.h"
#include "repository/CorporateGroup_operations.h"
#include "repository/Project.h"
#include "repository/SavedGroup.h"
#include "repository/SavedGroupVersion.h"
#include "repository/core/ControlledObject_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class CorporateGroup_proxy : public virtual ControlledObject_proxy, public virtual CorporateGroup_operations {
public:
    // An existing group, not yet fetched.
    explicit CorporateGroup_proxy(const OBID& id);
    // The group of a result row; the row is read when read is not 0.
    CorporateGroup_proxy(const DatabaseObject& row, int read);
    // A new group (present, not yet stored) of corporate, in the corporate's tables.
    CorporateGroup_proxy(const Corporate& corporate, const Project& project, const SavedGroup& savedGroup,
                         const String& name);
    ~CorporateGroup_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "crpgrp" followed by the table id of the identifier.
    // tableBaseName: "crpgrp": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The group of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/CorporateGroup_members.inc"

    // fullName of the name.
    String fullName() override;
    // The stored values; null handles or an empty name when the group cannot be loaded.
    Corporate corporate() override;
    String groupName() override;
    SavedGroup savedGroup() override;
    Project project() override;
    // The project's owner id; 0 without a project.
    int ownerId() override;
    // The controlled part; the handles become null and the name's index entries re-file.
    void clearCache() override;
    // ControlledObject_proxy's: the class record must exist and allow creation when it
    // supports it, then the row is inserted: 0 or -1.
    int create() override;
    // The class record's destroy check, every version destroyed, the saved group's link
    // cleared and the group's rights and row deleted, in one transaction level: 0 or -1.
    // 112140 with the identifier when the class record supports destroy and refuses it,
    // reading the versions failed, a version could not be destroyed or a later step failed
    // without a message of its own.
    int destroy() override;
    // The corporate's security level.
    SecurityLevel securityLevel() override;

    // The group's versions in fetch order, inside a transaction level; empty on any failure
    // (112159 with the identifier when the database failed reading them).
    ORB_Sequence<CorporateGroupVersion> corporateGroupVersions() override;
    // Destroys cgv, a version of this group, after the modify check; the group leaves its
    // corporate when no version is left: 0 or -1. 112155 with the version and the identifier
    // closes a null version (after 112173), a group that may not be modified, a version of
    // another group (after 112210), a version not destroyed, and a failed removal of the
    // emptied group that raised nothing of its own.
    int removeVersion(const CorporateGroupVersion& cgv) override;
    // The project's table owner; null without a project.
    TableOwner* tableOwner() override;

    // A new stored version published from savedGroupVersion with the next number and
    // comments, inside a transaction level; a null handle on failure: 112133 with message
    // 112069 with the number and the group when the version could not be created, with "?"
    // as the number after 112173 for a null saved group version.
    CorporateGroupVersion createVersion(const SavedGroupVersion& savedGroupVersion, const String& comments);
    // 1 without versions, else the highest version number plus 1; -1 when the database
    // fails or the group has no corporate.
    int nextVersionNumber();

    // The group's name key, fetched first when not yet fetched: the corporate's index key.
    static KeyedValue<String>* nameKey(const CorporateGroup& group);
    // The text of message 112010 with the name: how messages name a group.
    static String fullName(const String& name);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "crpgrp";
    static constexpr int kLineDestroyRefused = 201;  // 112140: the class record refuses destroy
    static constexpr int kLineVersionsUnread = 211;  // 112140: reading the versions failed
    static constexpr int kLineVersionNotDestroyed = 224;  // 112140: a version not destroyed
    static constexpr int kLineStepFailed = 229;  // 112140: a later step failed silently
    static constexpr int kLineNextNumberNoCorporate = 240;  // 112173: nextVersionNumber without corporate
    static constexpr int kLineNullSavedGroupVersion = 266;  // 112173: a null saved group version
    static constexpr int kLineNullSavedGroupVersionClosing = 267;  // 112133 after kLineNullSavedGroupVersion
    static constexpr int kLineVersionNotCreated = 275;  // 112133: the new version not created
    static constexpr int kLineVersionsNoCorporate = 405;  // 112173: corporateGroupVersions without corporate
    static constexpr int kLineVersionsFailed = 415;  // 112159: the versions not read
    static constexpr int kLineNullVersion = 447;  // 112173: a null version
    static constexpr int kLineNullVersionClosing = 448;  // 112155 after kLineNullVersion
    static constexpr int kLineNotModifiable = 452;  // 112155: the group may not be modified
    static constexpr int kLineOtherGroup = 456;  // 112210: a version of another group
    static constexpr int kLineOtherGroupClosing = 457;  // 112155 after kLineOtherGroup
    static constexpr int kLineRemoveNotDestroyed = 462;  // 112155: the version not destroyed
    static constexpr int kLineRemoveNoCorporate = 466;  // 112173: removeVersion without corporate
    static constexpr int kLineGroupNotRemoved = 467;  // 112155: the emptied group not removed

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The corporate, after 112173 at line when it is missing.
    Corporate requireCorporate(int line);
    // Steps of destroy inside its level: the versions, the saved group's link, the own part.
    int destroyParts(const ORB_Sequence<CorporateGroupVersion>& versions);

    Corporate corporate_;
    Project project_;
    SavedGroup savedGroup_;
    KeyedValue<String> name_;
};
