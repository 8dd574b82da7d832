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
// Failures are raised with module config:
//     112133 (239 the name holds '/' or '\', after 112300; 246 the directory or the version
//             list could not be created; the configuration.
//             createVersion: 338 the versions could not be read, 348 after 112144 at 347 no
//             free version number, both with the text of 112069 for version "?"; 358 the
//             version list refused the new version, naming it)
//     112140 (274 destroy, always; the configuration)
//     112125 (299 the version list refused the rights; the configuration)
//     112276 (rename, the configuration and the new name: 500 no modify permission; 510 after
//             112337 at 509 a version is not working, or the versions could not be read; 517
//             after 112300 the name holds '/' or '\'; 524 after 112172 at 523 the project has
//             a configuration of that name, or the look-up failed; 531 the row could not be
//             written. 500 and 510 give the name as passed, the others as it would be stored)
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
    // "config": the table engine's base name.
    // The configuration of a fetched row: the proxy the ORB holds for its "c_id", else a new
    // one, read from the row when it is not yet fetched or stale.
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
    // failure.
    ConfigVersion createVersion();
    ConfigVersion createVersion(const ConfigVersion& base);
    // The project's configuration list.
    ControlledList ownerList() override;

    // Renames the configuration to newName without white space, cut to 80 characters, while
    // every version is working: 0 or -1 (name and row unchanged).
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
    // custom level's and the controlled object's parts: 0 or -1.
    int create() override;
    // Always refused: -1 after 112140, nothing changed.
    int destroy() override;
    // The version list first, then the custom level's and the own rights: 0 or -1.
    int copyRights(const RightsIndex& rights) override;

    // The name key, the configuration fetched first when not yet fetched: the key of the
    // configuration list's index. Null for a null handle.
    static KeyedValue<String>* nameKey(const Config& config);
    // Message 112004 with the name: how messages name a configuration.
    static FullName configFullName(const String& name);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "config";
    static constexpr int kLineBadName = 239;
    static constexpr int kLineNotCreated = 246;
    static constexpr int kLineNotDestroyed = 274;
    static constexpr int kLineRightsNotPassed = 299;
    static constexpr int kLineVersionsNotRead = 338;
    static constexpr int kLineNoNumber = 347;
    static constexpr int kLineNoNumberClosing = 348;
    static constexpr int kLineVersionNotAdded = 358;
    static constexpr int kLineRenameRefused = 500;
    static constexpr int kLineVersionNotWorking = 509;
    static constexpr int kLineVersionNotWorkingClosing = 510;
    static constexpr int kLineRenameBadName = 517;
    static constexpr int kLineNameUsed = 523;
    static constexpr int kLineNameUsedClosing = 524;
    static constexpr int kLineRenameNotWritten = 531;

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
