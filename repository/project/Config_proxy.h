// Config_proxy: a named line of configuration versions of a project (module config). A
// configuration is versionable (its ConfigVersionList holds its versions by number) and, as a
// custom level, owns a custom file list. Its directory is the project's directory joined with
// the FSName of the configuration's identifier, so a rename moves nothing on disk. A
// configuration is never destroyed.
//
// Row "config" followed by the project's table id (the extra word of the identifier); its
// columns are those of its description, repository/generated/Config.orb (a nil mandatory
// reference is fatal for the reader, 110028). The name is the key of the
// project's configuration list index (nameKey); names hold no white space, no '/' and no '\'
// and are at most 80 characters long.
//
// New versions are made through ConfigVersionMaker (repository/project/ConfigVersionMaker.h),
// in the caller's transaction level.
//
// Forgetting the cached attributes and a rename both tell the clients this process serves the
// configuration to that all their cached objects are stale (the local implementation of its
// identifier invalidates its clients); without such an implementation, as in the conversion,
// nothing is told.
//
// Failures are raised with module config at the lines of the kLine constants below; each
// operation says which messages it raises.
#pragma once

#include "base/String.h"
#include "repository/Config.h"
#include "repository/ConfigVersion.h"
#include "repository/ConfigVersionList.h"
#include "repository/Config_operations.h"
#include "repository/ControlledList.h"
#include "repository/Corporate.h"
#include "repository/Project.h"
#include "repository/SecurityLevel.h"
#include "repository/VersionList.h"
#include "repository/core/FullName.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/files/FSDir.h"
#include "repository/version/Versionable_proxy.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

class Config_proxy : public virtual Versionable_proxy,
                     public virtual CustomLevel_proxy,
                     public virtual Config_operations {
public:
    // Names are stored without white space, cut to this many characters.
    static constexpr int kMaxNameLength = 80;

    // An existing configuration, not yet fetched.
    explicit Config_proxy(const OBID& id);
    // The configuration of a result row; the row is read when read is not 0.
    Config_proxy(const DatabaseObject& row, int read);
    // A new configuration of project named name as given (present, not yet stored), without
    // a version list.
    Config_proxy(const Project& project, const String& name);
    ~Config_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns: "config": the table engine's base name.
    // fromRow: The configuration of a fetched row: the proxy the ORB holds for its "c_id", else a
    // new one, read from the row when it is not yet fetched or stale.
#include "repository/rows/Config_members.inc"

    // ---- attributes (after fetching; "" or null when the row cannot be loaded) ----
    String name() override;
    Project project() override;
    ConfigVersionList configVersionList() override;
    // The directory (the unloaded "." when the row cannot be loaded).
    const FSDir& directory();
    const FSDir& levelDirectory() override { return directory(); }

    // ---- versions ----
    // The version list's versions in number order; empty when they cannot be read.
    ORB_Sequence<ConfigVersion> configVersions() override;
    VersionList versionList() override;
    // A new working version, numbered after base (none: the first free number): null on
    // failure. 112133 with the text of 112069 for version "?" when the versions could not be
    // read or no number is free (after 112144); naming the version when the version list
    // refused it.
    ConfigVersion createVersion();
    ConfigVersion createVersion(const ConfigVersion& base);
    // The project's configuration list.
    ControlledList ownerList() override;

    // Renames the configuration to newName without white space, cut to 80 characters, while
    // every version is working: 0 or -1 (name and row unchanged). 112276 with the
    // configuration and the new name closes a refused modify permission and a version that
    // is not working or versions that could not be read (after 112337), both with the name as
    // passed; a name with '/' or '\' (after 112300), a name the project has or a failed
    // look-up (after 112172) and a row that could not be written, with the name as stored.
    int name(const String& newName) override;

    // ---- the configuration's part of the bases ----
    // The project; null without one.
    TableOwner* tableOwner() override;
    // configFullName of the name as held.
    String fullName() override;
    Corporate corporate() override;
    // The project's level.
    SecurityLevel securityLevel() override;
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // The clients told, the bases' caches, then null handles and "."; the name key's indexes
    // are told, the name stays.
    void clearCache() override;
    // The name check, the version list, the directory (at commit), the list's row, then the
    // custom level's and the controlled object's parts: 0 or -1. 112133 with the configuration
    // for a name with '/' or '\' (after 112300) and when the directory or the version list
    // could not be created.
    int create() override;
    // Always refused: -1 after 112140 with the configuration, nothing changed.
    int destroy() override;
    // The version list first, then the custom level's and the own rights: 0 or -1 (112125 with
    // the configuration when the version list refused them).
    int copyRights(const RightsIndex& rights) override;

    // The name key, the configuration fetched first when not yet fetched: the key of the
    // configuration list's index. Null for a null handle.
    static KeyedValue<String>* nameKey(const Config& config);
    // Message 112004 with the name: how messages name a configuration.
    static FullName configFullName(const String& name);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "config";
    static constexpr int kLineBadName = 239;  // 112133 after 112300: '/' or '\' in the name
    static constexpr int kLineNotCreated = 246;  // 112133: the directory or the version list
    static constexpr int kLineNotDestroyed = 274;  // 112140: destroy, always
    static constexpr int kLineRightsNotPassed = 299;  // 112125: the version list refused the rights
    static constexpr int kLineVersionsNotRead = 338;  // 112133: the versions not read
    static constexpr int kLineNoNumber = 347;  // 112144: no free version number
    static constexpr int kLineNoNumberClosing = 348;  // 112133 after kLineNoNumber
    static constexpr int kLineVersionNotAdded = 358;  // 112133: the version list refused the version
    static constexpr int kLineRenameRefused = 500;  // 112276: no modify permission
    static constexpr int kLineVersionNotWorking = 509;  // 112337: a version is not working
    static constexpr int kLineVersionNotWorkingClosing = 510;  // 112276 after kLineVersionNotWorking
    static constexpr int kLineRenameBadName = 517;  // 112276 after 112300: '/' or '\' in the name
    static constexpr int kLineNameUsed = 523;  // 112172: the project has the name
    static constexpr int kLineNameUsedClosing = 524;  // 112276 after kLineNameUsed, or a failed look-up
    static constexpr int kLineRenameNotWritten = 531;  // 112276: the row not written

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The attributes of a configuration not yet read.
    void resetAttributes();
    // The project's directory joined with the configuration's FSName.
    void computeDirectory();
    // The project, fetched when not yet fetched.
    Project fetchedProject();
    // Tells the clients served the configuration that their cached objects are stale.
    void resetClientCaches();
    // The steps of create after the name check.
    int createVersionList();
    // The rename steps inside its transaction level, after the permission check.
    int renameSteps(const String& newName);
    // 0 when every version is working, else -1 after 112337 (a version is not) and 112276.
    int requireWorkingVersions(const String& newName);
    // 112276 at line naming the configuration and name; -1.
    int renameFailed(int line, const String& name);

    Project project_;
    ConfigVersionList versionList_;
    FSDir directory_;
    KeyedValue<String> name_;
};
