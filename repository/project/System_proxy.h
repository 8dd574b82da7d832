// System_proxy: a named, typed unit of a phase (module system). A system is named by an item of
// the project, is versionable (its SystemVersionList holds its versions by configuration and
// number), owns its files (FileList) and groups (GroupList) and, as a custom level, a custom
// file list. Its directory is the phase's directory joined with the FSName of the system's
// identifier; the histories of its files and the "items" directory of its stored versions lie
// inside it.
//
// Row "system" followed by the project's table id (the extra word of the identifier); its
// columns are those of its description, repository/generated/System.orb (the item scope a
// short, sign-extended on reading; a nil mandatory reference is fatal for the reader, 110028).
// The item, the type and the name (the
// item's qualified name with '/') are index keys of the system list and of the phase-system
// link list; the name is not stored but rebuilt with the directory by every row read.
//
// selectedVersion remembers its last answer (the configuration version and the system version
// identifiers, with the phase's count of selection changes); a look-up that finds nothing
// leaves the memo empty, and clearCache, forgetSelectionCache, a question for another
// configuration version and a changed count (a configuration version selected another version
// of the phase) empty it.
//
// Failures are raised with module system at the lines of the kLine constants below; each
// operation says which messages it raises, the saved groups' in
// repository/version/SystemSavedGroups.h.
#pragma once

#include "base/String.h"
#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ConfigVersion.h"
#include "repository/ControlledList.h"
#include "repository/Corporate.h"
#include "repository/File.h"
#include "repository/FileList.h"
#include "repository/FileVersion.h"
#include "repository/Group.h"
#include "repository/GroupList.h"
#include "repository/Item.h"
#include "repository/Phase.h"
#include "repository/Project.h"
#include "repository/SavedGroup.h"
#include "repository/SecurityLevel.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/SystemVersionList.h"
#include "repository/System_operations.h"
#include "repository/Types.h"
#include "repository/VersionList.h"
#include "repository/core/SystemCalls.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/files/FSDir.h"
#include "repository/version/Versionable_proxy.h"
#include "repository/core/SystemKeyCalls.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class FullName;
class PackedObject;

class System_proxy : public virtual Versionable_proxy,
                     public virtual CustomLevel_proxy,
                     public virtual System_operations,
                     public SystemCalls,
                     public SystemKeyCalls {
public:
    // An existing system, not yet fetched.
    explicit System_proxy(const OBID& id);
    // The system of a result row; the row is read when read is not 0.
    System_proxy(const DatabaseObject& row, int read);
    // A new system of phase named by item, of the type and the initial item scope of its
    // versions (present, not yet stored), without lists.
    System_proxy(const Phase& phase, const Item& item, const SystemType& type, int iscope);
    ~System_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns: "system": the table engine's base name.
    // fromRow: The system of a fetched row: the proxy the ORB holds for its "c_id", else a new one,
    // read from the row when it is not yet fetched or stale.
#include "repository/rows/System_members.inc"

    // ---- attributes (after fetching; "" or null when the row cannot be loaded) ----
    // The item's own name; "<no item>" without item.
    String name() override;
    SystemType type() override;
    // The phase's project.
    Project project() override;
    Phase phase() override;
    Item item() override;
    SystemVersionList systemVersionList() override;
    FileList fileList() override;
    GroupList groupList() override;
    VersionList versionList() override;
    // The initial item scope of versions made without a base.
    int initialScope();
    // The directory ("." when the row cannot be loaded).
    FSDir directory() override;
    const FSDir& levelDirectory() override;
    // The phase's system list.
    ControlledList ownerList() override;

    // ---- versions ----
    // The version list's versions; empty when it cannot be read.
    ORB_Sequence<SystemVersion> systemVersions() override;
    // The versions of config in the list's index order; no read right is asked.
    ORB_Sequence<SystemVersion> systemVersions(const Config& config) override;
    // The version that context selects of this system; null when none or on failure (112159
    // with 112290's text when the selection cannot be read).
    SystemVersion selectedVersion(const ConfigVersion& context) override;
    // Empties the selected-version memo.
    void forgetSelectionCache() override;
    // 1 when a version of the system links a corporate group version, else 0.
    int reusesCorporateGroups() override;
    // A new working version for config, numbered after base (none: the first free number),
    // of the base's initial scope, else the system's; inside the caller's transaction. Null on
    // failure: 112133 with the text of 112069 with "?" and the system when listing the
    // configuration's versions failed or no number is free (after 112144), with the version
    // when the version list refused it.
    SystemVersion createVersion(const Config& config);
    SystemVersion createVersion(const Config& config, const SystemVersion& base);
    // The same for the configuration of the configuration version config.
    SystemVersion createVersion(const ConfigVersion& config, const SystemVersion& base) override;
    // The file version of the qualified name and type of fileVersion's file in the first
    // corporate group version reused by a version of the system that has one; null when none.
    FileVersion findReusedFileVersion(const FileVersion& fileVersion) override;

    // What makes a new system version, not yet created: a SystemVersion_proxy unless another
    // maker is installed (tests put doubles in its place).
    using VersionMaker = SystemVersion (*)(const System& system, const SystemVersion& base, const Config& config,
                                           const VersionNumber& number, int initialScope);
    // Installs maker (null: the system version class again).
    static void installVersionMaker(VersionMaker maker);

    // ---- files and groups ----
    ORB_Sequence<File> files() override;
    File findFile(const String& name, const FileType& type) override;
    File findFile(const Item& item, const FileType& type) override;
    // A new file of the project's item of that name and type (found or made); scope 1 (phase)
    // for a non-zero scopePhase, else 3 (system); null on failure. Each failure is closed by
    // 112133 with the file's text: no item, a null item (after 112173), another project's item
    // (after 112186 with the item), the look-up failed, the file exists (after 112172), the
    // file list refused the file.
    File createFile(const String& name, const ItemType& itemType, int scopePhase, const FileType& type,
                    File::FileClass fileClass) override;
    File createFile(const Item& item, int scopePhase, const FileType& type, File::FileClass fileClass) override;
    ORB_Sequence<Group> groups() override;
    // The group of that name (white space removed, cut to 80); null when none or on failure
    // (112159 with the group's text when it cannot be read).
    Group findGroup(const String& name) override;
    // A new group of that name, refused once a group has versions or a version reuses
    // corporate groups; null on failure. Each failure is closed by 112133 with the group's
    // text: a group has versions (after 112332), a version reuses corporate group versions
    // (after 112333), the look-up failed, the group exists (after 112172), the group was not
    // created or not added.
    Group createGroup(const String& name) override;
    // Every working version looks its link to file up, then the file list forgets its members.
    int fileItemChanged(const File& file, const Item& item) override;

    // ---- saved groups (repository/version/SystemSavedGroups.h) ----
    ORB_Sequence<SavedGroup> savedGroups() override;
    SavedGroup findSavedGroup(const String& name) override;
    int removeSavedGroup(const SavedGroup& savedGroup) override;

    // ---- the system's part of the bases ----
    // The project; null without one.
    TableOwner* tableOwner() override;
    // fullName of the name and type.
    String fullName() override;
    Corporate corporate() override;
    // The project's level.
    SecurityLevel securityLevel() override;
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // The bases' caches, then null handles, scope 0, "." and an empty memo; the indexes of the
    // item, type and name keys are told.
    void clearCache() override;
    // The three lists, the directory (at commit), the lists' rows, then the custom level's
    // and the controlled object's parts: 0 or -1 (112133 with the system when the directory or
    // a list could not be created).
    int create() override;
    // The project's item of that name and type (found or made) names the system, then create();
    // 112133 with the system when there is no item.
    int create(const String& name, const ItemType& itemType);
    // Refused while groups, saved groups or versions are left; the file list, the group list
    // and the directory stay: 0 or -1. 112207 with the system and the group list when groups
    // are left, with the text "SavedGroupList" when saved groups are; 112140 with the system
    // when the removal failed.
    int destroy() override;
    // The lists first, then the custom level's and the own rights: 0 or -1 (112125 with the
    // system when a list refused them).
    int copyRights(const RightsIndex& rights) override;
    // After the modify check and the phase's check, item names the system; the row is
    // stored: 0 or -1.
    int changeItem(const Item& item) override;

    // The item, type and name keys, the system fetched first when not yet fetched.
    static KeyedValue<Item>* itemKey(const System& system);
    static KeyedValue<String>* typeKey(const System& system);
    static KeyedValue<String>* nameKey(const System& system);
    // The same keys as the phase-system link lists follow them, the system fetched first.
    KeyedValue<String>& nameKey() override;
    KeyedValue<SystemType>& typeKey() override;
    KeyedValue<Item>& itemKey() override;
    // Message 112063 with the type, then the name: how messages name a system.
    static FullName fullName(const String& name, const SystemType& type);

protected:
    // For the classes below that name the identity themselves.
    System_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "system";
    static constexpr int kLineNotCreated = 346;  // 112133: the directory or a list not created
    static constexpr int kLineNoItem = 366;  // 112133: create(name, itemType) without item
    static constexpr int kLineGroupsLeft = 384;  // 112207: groups are left
    static constexpr int kLineSavedGroupsLeft = 387;  // 112207: saved groups are left
    static constexpr int kLineNotDestroyed = 394;  // 112140: destroy failed
    static constexpr int kLineRightsNotPassed = 421;  // 112125: a list refused the rights
    static constexpr int kLineVersionsNotListed = 463;  // 112133: the configuration's versions not listed
    static constexpr int kLineNoNumber = 472;  // 112144: no free version number
    static constexpr int kLineNoNumberClosed = 473;  // 112133 after kLineNoNumber
    static constexpr int kLineVersionNotAdded = 489;  // 112133: the version list refused the version
    static constexpr int kLineSelectionNotRead = 762;  // 112159: selectedVersion not read
    static constexpr int kLineFileNoItem = 899;  // 112133: createFile without item
    static constexpr int kLineFileOtherProject = 935;  // 112186: the item is another project's
    static constexpr int kLineFileOtherProjectClosed = 936;  // 112133 after kLineFileOtherProject or 112173
    static constexpr int kLineFileByNameFailed = 943;  // 112133: the look-up by name failed
    static constexpr int kLineFileByItemFailed = 949;  // 112133: the look-up by item failed
    static constexpr int kLineFileExists = 953;  // 112172: the file exists
    static constexpr int kLineFileExistsClosed = 954;  // 112133 after kLineFileExists
    static constexpr int kLineFileNotAdded = 963;  // 112133: the file list refused the file
    static constexpr int kLineGroupNotRead = 998;  // 112159: findGroup not read
    static constexpr int kLineGroupsVersioned = 1027;  // 112332: a group of the system has versions
    static constexpr int kLineGroupsVersionedClosed = 1028;  // 112133 after kLineGroupsVersioned
    static constexpr int kLineGroupsReused = 1035;  // 112333: a version reuses corporate group versions
    static constexpr int kLineGroupsReusedClosed = 1036;  // 112133 after kLineGroupsReused
    static constexpr int kLineGroupLookUpFailed = 1042;  // 112133: the group look-up failed
    static constexpr int kLineGroupExists = 1045;  // 112172: the group exists
    static constexpr int kLineGroupExistsClosed = 1046;  // 112133 after kLineGroupExists
    static constexpr int kLineGroupNotAdded = 1052;  // 112133: the group not created or not added

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // Reads the row when the system is not fetched yet (state 1).
    void fetchIfNotFetched();
    // The versions held in the version list's index, asking no right.
    ORB_Sequence<SystemVersion> heldVersions();
    // The attributes of a system not yet read.
    void resetAttributes();
    // The phase's directory joined with the system's FSName, and the name key of the item.
    void computeDerived();
    // The phase (project), fetched when not yet fetched; null without one.
    Phase fetchedPhase();
    Project fetchedProject();
    // The steps of create that make the lists and the directory.
    int createLists();
    // The steps of createFile(item, ...) inside its level; fileText names the file.
    File makeFile(const Item& item, int scope, const FileType& type, File::FileClass fileClass,
                  const String& fileText);
    // The steps of createGroup inside its level.
    Group makeGroup(const String& key, const String& groupText);
    // The direct query of findGroup inside its level.
    Group queryGroup(const String& key);
    // The query of selectedVersion inside its level.
    SystemVersion querySelectedVersion(const ConfigVersion& context);
    // The phase's count of selection changes (the row loaded first); 0 without a phase.
    unsigned phaseSelectionChanges();

    FSDir directory_;
    Phase phase_;
    SystemVersionList versionList_;
    FileList fileList_;
    GroupList groupList_;
    int iscope_ = 0;
    KeyedValue<Item> item_;
    KeyedValue<String> type_;
    KeyedValue<String> name_;
    OBID cachedContext_;
    OBID cachedSelected_;
    unsigned cachedChanges_ = 0;
};
