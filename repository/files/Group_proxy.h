// Group_proxy: a named, versioned selection of the files and work items of one system (module
// group). The group holds only its name, its system, its version list and the saved group
// that keeps its snapshots; what it selects is defined per configuration by its versions
// (GroupVersion_proxy). The system creates its groups and holds them in its group list
// (GroupList_proxy); a group leaves that list when it is removed.
//
// The row lives in "group" followed by the table id of the system's project, which the
// group's identifier carries; its columns are those of its description,
// repository/generated/Group.orb (the saved group is nil while the group has none). The
// conversion restores the table through this column
// list. The name is a key that the group list and the system versions' group link lists index
// groups by (nameKey); clearing the cache keeps its value and makes its entries re-file.
//
// New versions are numbered within their configuration from the base's number (empty for a
// first version). They are group versions of the group version class, made through a maker that
// tests may replace (setVersionMaker).
//
// destroy refuses a group with versions before anything changes; the saved group is told to
// forget the group in the same transaction level as the removal, so a refused removal leaves
// it linked.
//
// Failures are raised with module group at the lines of the kLine constants below, the group
// named by its full name; each operation says which messages it raises.
// A null configuration given to groupVersions or createVersion gets 112173 ("Config") first;
// a null configuration version given to selectedVersion selects nothing, without a message.
#pragma once

#include "base/String.h"
#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ConfigVersion.h"
#include "repository/ControlledList.h"
#include "repository/Corporate.h"
#include "repository/Group.h"
#include "repository/GroupVersion.h"
#include "repository/GroupVersionList.h"
#include "repository/Group_operations.h"
#include "repository/Project.h"
#include "repository/SavedGroup.h"
#include "repository/SecurityLevel.h"
#include "repository/System.h"
#include "repository/core/FullName.h"
#include "repository/core/GroupKeyCalls.h"
#include "repository/version/GroupSavedGroupCalls.h"
#include "repository/version/Versionable_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

// The image getter name() of the group's interface answers groupName(), so that the repository
// object's name (its full name, what messages insert) stays apart from it.
class GroupNames : public virtual Group_operations {
public:
    virtual String groupName() = 0;
    String name() override { return groupName(); }
};

class Group_proxy : public Versionable_proxy,
                    public virtual GroupNames,
                    public virtual GroupKeyCalls,
                    public virtual GroupSavedGroupCalls {
public:
    // How a new version is made: a version of group in config numbered number with the base
    // (null for none), not yet created.
    using VersionMaker = GroupVersion (*)(const Group& group, const GroupVersion& base, const Config& config,
                                          const VersionNumber& number);

    // An existing group, not yet fetched: no system, list or saved group, an empty name.
    explicit Group_proxy(const OBID& id);
    // The group of a result row; the row is read when read is not 0.
    Group_proxy(const DatabaseObject& row, int read);
    // A new group of system named name (stored as given), in the tables of the system's
    // project; present but not yet stored, without version list until create.
    Group_proxy(const System& system, const String& name);
    ~Group_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "group" followed by the table id of the identifier.
    // tableBaseName: "group": the table's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The group of a fetched row: the proxy the ORB holds for its "c_id", else the
    // factory's; a group not yet fetched or stale takes the row (joining the cache). Null when no
    // proxy results.
#include "repository/rows/Group_members.inc"

    // The stored values, the row loaded first; "" or null handles when that fails.
    using GroupNames::name;
    String groupName() override;
    GroupVersionList groupVersionList() override;
    SavedGroup savedGroup() override;
    System system() override;
    // The system's project; null without a system.
    Project project() override;
    // The version list's versions (its read check, configuration then number); empty without
    // a list.
    ORB_Sequence<GroupVersion> groupVersions() override;
    // The versions of that very configuration, in the list's index order; empty on failure.
    ORB_Sequence<GroupVersion> groupVersions(const Config& config) override;
    // A new, created version in config, numbered as a first version, entered in the version
    // list; null on failure. 112133 naming the version "?" of the group closes existing
    // versions that could not be read, no number (after 112144) and a new version not
    // created or added.
    GroupVersion createVersion(const Config& config) override;
    // The same derived from base (null: a first version).
    GroupVersion createVersion(const Config& config, const GroupVersion& base);
    // The version that the configuration version selects through its phase and system
    // versions, in a transaction level; null when none (no message) or on failure (112160 with
    // the group and the configuration version when the statement failed).
    GroupVersion selectedVersion(const ConfigVersion& configVersion) override;

    // The saved group; when there is none, a new one of the group's system and name, created
    // and stored in the row inside a transaction level. Null on failure, the failing step's
    // message on the stack.
    SavedGroup findCreateSavedGroup();
    // After the modify check the saved group becomes null and the row is stored, inside a
    // transaction level: 0 or -1.
    int unlinkSavedGroup();
    // What the saved group asks when it is destroyed: unlinkSavedGroup.
    int clearSavedGroup() override;

    // The version list as a VersionList.
    VersionList versionList() override;
    // The system's group list; null without a system.
    ControlledList ownerList() override;

    // No system, list or saved group; the name keeps its value, its entries re-file.
    void clearCache() override;
    // The version list (made here) and its row, then the group's row: 0 or -1 (112133 when the
    // version list could not be created).
    int create() override;
    // In one transaction level: the versionable's removal (refused while versions are left),
    // the saved group's link dropped, then the row: 0 or -1 (112140).
    int destroy() override;
    // The version list takes the rights first, then the group: 0 or -1 (112125 when the
    // version list refused them).
    int copyRights(const RightsIndex& rights) override;

    // The name key (GroupKeyCalls), the group fetched first when not yet fetched.
    KeyedValue<String>& nameKey() override;

    // The system's project; null without one.
    TableOwner* tableOwner() override;
    // The text of makeFullName(name()).
    String fullName() override;
    // The system's corporate, and its project's security level (the project itself), at which
    // the group's rights are evaluated.
    Corporate corporate() override;
    SecurityLevel securityLevel() override;

    // Message 112026 with the name.
    static FullName makeFullName(const String& name);
    // The name key of group, fetched first when not yet fetched; null for a null handle.
    static KeyedValue<String>* nameKey(const Group& group);
    // Installs how versions are made (null: the program's own maker again); the maker it
    // replaced.
    static VersionMaker setVersionMaker(VersionMaker maker);

protected:
    // For a derived class whose most derived part names the identity.
    Group_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "group";
    static constexpr int kLineNotCreated = 200;  // 112133: the version list not created
    static constexpr int kLineNotDestroyed = 220;  // 112140: destroy failed
    static constexpr int kLineRightsNotPassed = 240;  // 112125: the version list refused
    static constexpr int kLineNotSelected = 280;  // 112160: selectedVersion's statement failed
    static constexpr int kLineNoNumber = 320;  // 112144: no free version number
    static constexpr int kLineVersionsUnread = 330;  // 112133: the existing versions not read
    static constexpr int kLineNoVersionNumber = 335;  // 112133 after kLineNoNumber
    static constexpr int kLineNotAdded = 345;  // 112133: the version not created or added

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The system, fetched when not yet fetched.
    System fetchedSystem();
    // The proxy itself, fetched first when not yet fetched.
    Group_proxy* loadedSelf();
    // Raises 112133 at line naming the version "?" of the group; null.
    GroupVersion notCreated(int line);
    // The number of a new version in config derived from base; empty after 112133 (and
    // 112144 when none is free).
    VersionNumber nextVersionNumber(const Config& config, const GroupVersion& base);
    // The steps of destroy inside its level: 0 or -1.
    int destroyInLevel();

    System system_;
    GroupVersionList versionList_;
    SavedGroup savedGroup_;
    KeyedValue<String> name_;
};
