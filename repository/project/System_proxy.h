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
// Failures are raised with module system:
//     112133 (346 the directory or a list could not be created; 366 no item for
//             create(name, itemType); the system. 463 listing the configuration's versions
//             failed, 473 after 112144; the text of 112069 with "?" and the system. 489 the
//             version list refused the new version; the version. createFile: 899 no item,
//             936 after 112186, 943 and 949 the look-up failed, 954 after 112172, 963 the file
//             list refused the file; the file's text. createGroup: 1028 after 112332, 1036
//             after 112333, 1042 the look-up failed, 1046 after 112172, 1052 the group was not
//             created or not added; the group's text)
//     112207 (384 groups are left, with the group list; 387 saved groups are left, with the
//             text "SavedGroupList"; the system)
//     112140 (394 destroy failed; the system)
//     112125 (421 a list refused the rights; the system)
//     112144 (472 no free version number)
//     112133 (475 no system version class is installed; the text of 112069 with "?")
//     112159 (762 selectedVersion could not be read, the text of 112290; 998 findGroup could
//             not be read, the group's text)
//     112186 (935 the item of createFile belongs to another project; the item)
//     112172 (953 the file exists; 1045 the group exists)
//     112332 (1027 a group of the system has versions)
//     112333 (1035 a version of the system reuses corporate group versions)
// and those of the saved groups (repository/version/SystemSavedGroups.h).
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
    // "system": the table engine's base name.
    // The system of a fetched row: the proxy the ORB holds for its "c_id", else a new one,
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
    // The version that context selects of this system; null when none or on failure.
    SystemVersion selectedVersion(const ConfigVersion& context) override;
    // Empties the selected-version memo.
    void forgetSelectionCache() override;
    // 1 when a version of the system links a corporate group version, else 0.
    int reusesCorporateGroups() override;
    // A new working version for config, numbered after base (none: the first free number),
    // of the base's initial scope, else the system's; inside the caller's transaction. Null on
    // failure.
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
    // for a non-zero scopePhase, else 3 (system); null on failure.
    File createFile(const String& name, const ItemType& itemType, int scopePhase, const FileType& type,
                    File::FileClass fileClass) override;
    File createFile(const Item& item, int scopePhase, const FileType& type, File::FileClass fileClass) override;
    ORB_Sequence<Group> groups() override;
    // The group of that name (white space removed, cut to 80); null when none or on failure.
    Group findGroup(const String& name) override;
    // A new group of that name, refused once a group has versions or a version reuses
    // corporate groups; null on failure.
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
    // and the controlled object's parts: 0 or -1.
    int create() override;
    // The project's item of that name and type (found or made) names the system, then create().
    int create(const String& name, const ItemType& itemType);
    // Refused while groups, saved groups or versions are left; the file list, the group list
    // and the directory stay: 0 or -1.
    int destroy() override;
    // The lists first, then the custom level's and the own rights: 0 or -1.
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
    static constexpr int kLineNotCreated = 346;
    static constexpr int kLineNoItem = 366;
    static constexpr int kLineGroupsLeft = 384;
    static constexpr int kLineSavedGroupsLeft = 387;
    static constexpr int kLineNotDestroyed = 394;
    static constexpr int kLineRightsNotPassed = 421;
    static constexpr int kLineVersionsNotListed = 463;
    static constexpr int kLineNoNumber = 472;
    static constexpr int kLineNoNumberClosed = 473;
    static constexpr int kLineVersionNotAdded = 489;
    static constexpr int kLineSelectionNotRead = 762;
    static constexpr int kLineFileNoItem = 899;
    static constexpr int kLineFileOtherProject = 935;
    static constexpr int kLineFileOtherProjectClosed = 936;
    static constexpr int kLineFileByNameFailed = 943;
    static constexpr int kLineFileByItemFailed = 949;
    static constexpr int kLineFileExists = 953;
    static constexpr int kLineFileExistsClosed = 954;
    static constexpr int kLineFileNotAdded = 963;
    static constexpr int kLineGroupNotRead = 998;
    static constexpr int kLineGroupsVersioned = 1027;
    static constexpr int kLineGroupsVersionedClosed = 1028;
    static constexpr int kLineGroupsReused = 1035;
    static constexpr int kLineGroupsReusedClosed = 1036;
    static constexpr int kLineGroupLookUpFailed = 1042;
    static constexpr int kLineGroupExists = 1045;
    static constexpr int kLineGroupExistsClosed = 1046;
    static constexpr int kLineGroupNotAdded = 1052;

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
