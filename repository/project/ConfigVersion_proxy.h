// ConfigVersion_proxy: one version of a configuration (module configv): the phase versions a
// project works in together, at most one of each phase, selected through configuration-phase
// links in its ConfigPhaseLinkList, and, as a level version, the custom file versions of its
// level (the configuration). Its version and level version parts are virtual bases, as those
// of its generated interface are.
//
// The row lives in "configv" followed by the table id of the configuration's project, which
// the version's identifier carries; its columns are those of its description,
// repository/generated/ConfigVersion.orb (a nil link list is fatal on reading, 110028). The
// conversion converts that table
// through this column list; queries of other classes read whole rows through the row kind
// "ConfigVersion".
//
// A new version writes nothing until create: the link list is made and stored first, then the
// version's, the level version's and the controlled object's parts (the row). destroy takes
// the link list (and its links) first, then the parts (a leaf only).
//
// No version selects a configuration version: it has no referrers (their count is 1, itself),
// it is its own context, and it may go while no version is derived from it. The phase
// versions it selects are found through the link list; the first and the last of them follow
// the project's phase chain, skipping the phases it holds no version of, and stop after
// 112404 when the chain comes back to a phase it passed.
//
// freeze, activate and deactivate run in transaction levels of their own and take the phase
// versions and custom file versions along: freeze the working phase versions, deactivate those
// no active configuration version selects any more, activate the deactivated ones. A working
// configuration version lets its links follow a newly frozen version (followNewVersion): a
// phase version through its own list, any other through each phase version it selects.
//
// The selection of phase versions, and deriving and copying a whole configuration version, are
// ConfigVersionSelection's (repository/project/ConfigVersionSelection.h).
//
// Failures are raised with module configv at the lines of the kLine constants below, the
// version named by its identifier; each operation says which messages it raises.
#pragma once

#include "base/String.h"
#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ConfigPhaseLink.h"
#include "repository/ConfigPhaseLinkList.h"
#include "repository/ConfigVersion.h"
#include "repository/ConfigVersion_operations.h"
#include "repository/Corporate.h"
#include "repository/CustomFileVersion.h"
#include "repository/CustomLevel.h"
#include "repository/CustomLevelVersion.h"
#include "repository/LinkObject.h"
#include "repository/Phase.h"
#include "repository/PhaseVersion.h"
#include "repository/Project.h"
#include "repository/RepositoryObject.h"
#include "repository/SecurityLevel.h"
#include "repository/Types.h"
#include "repository/Version.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/version/Version_proxy.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

class ConfigVersion_proxy : public virtual Version_proxy,
                            public virtual CustomLevelVersion_proxy,
                            public virtual ConfigVersion_operations {
public:
    // An existing version, not yet fetched: no link list.
    explicit ConfigVersion_proxy(const OBID& id);
    // The version of a result row; the row is read when read is not 0.
    ConfigVersion_proxy(const DatabaseObject& row, int read);
    // A new version of config numbered number, derived from base (null for a first version),
    // in the tables of the configuration's project; present but not yet stored.
    ConfigVersion_proxy(const Config& config, const ConfigVersion& base, const VersionNumber& number);
    ~ConfigVersion_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName: "configv": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The version of a fetched row: the proxy the ORB holds for its "c_id", else the one
    // the factory makes, read from the row when it is not yet fetched or stale.
#include "repository/rows/ConfigVersion_members.inc"

    // The dispatch reaches these through the interface, not a like-named member of a
    // hand-written base.
    using ConfigVersion_operations::baseConfigVersion;
    using ConfigVersion_operations::config;
    using ConfigVersion_operations::copy;
    using ConfigVersion_operations::derive;
    using ConfigVersion_operations::deselect;
    using ConfigVersion_operations::project;
    using ConfigVersion_operations::remove;
    using ConfigVersion_operations::select;
    using Version_operations::freeze;

    // ---- the row ----
    // "configv" followed by the table id of the version's identifier, without loading.
    // The project, as the table owner; null without one.
    TableOwner* tableOwner() override;
    // The controlled object's, the level version's and the version's parts, then the link list
    // (the nil identifier for a null handle).
    void writeRow(DatabaseObject& row) override;
    // The same order; the link list from its identifier, not yet fetched.
    void readRow(const DatabaseObject& row) override;
    // The parts' caches cleared, no link list.
    void clearCache() override;
    // A new link list owned by the version, stored (112133), then the version's, the level
    // version's and the controlled object's parts: 0 or -1.
    int create() override;
    // The link list destroyed (112140), then the version's (a leaf only), the level version's
    // and the controlled object's parts: 0 or -1.
    int destroy() override;
    // The link list takes the rights (112125), then the level version's and the version's own:
    // 0 or -1.
    int copyRights(const RightsIndex& rights) override;

    // ---- accessors: the row loaded first; null, empty or 0 when it cannot be ----
    Config config() override;
    ConfigPhaseLinkList phaseVersionLinkList() override;
    // The base version as a configuration version; null for a first version.
    ConfigVersion baseConfigVersion() override;
    // The configuration's project, corporate and security level; the configuration as the
    // custom level, and the project as the level version enclosing it.
    Project project() override;
    Corporate corporate() override;
    SecurityLevel securityLevel() override;
    CustomLevel customLevel() override;
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion& context) override;
    String fullName() override;
    int status() override;
    // 1 while the version is working: only a working version changes its selections.
    int isChangeable() override;

    // ---- the selected phase versions, through the link list ----
    // The phase versions and links, in the list's order and in the phase chain's order.
    ORB_Sequence<PhaseVersion> phaseVersions() override;
    ORB_Sequence<ConfigPhaseLink> phaseVersionLinks() override;
    // The selected version of the phase of that name and type, or of phase; null when none.
    PhaseVersion findPhaseVersion(const String& name, const PhaseType& type) override;
    PhaseVersion findPhaseVersion(const Phase& phase) override;
    // The link of the phase version, of the phase, of the phase of that name and type.
    ConfigPhaseLink findPhaseVersionLink(const PhaseVersion& version) override;
    ConfigPhaseLink findPhaseVersionLink(const Phase& phase) override;
    ConfigPhaseLink findPhaseVersionLink(const String& name, const PhaseType& type) override;
    // The version of the first (last) phase of the project's chain that the version holds one
    // of; null when none, or after 112404 with the phase list and the phase.
    PhaseVersion firstPhaseVersion() override;
    PhaseVersion lastPhaseVersion() override;

    // ---- lineage ----
    // The versions based on this one: a walk of the configuration's version list when the ORB
    // holds it, else a query of their rows; empty on failure (112159 with the text of 112068
    // with the configuration when the rows cannot be read).
    ORB_Sequence<ConfigVersion> derivedConfigVersions() override;
    ORB_Sequence<Version> derivedVersions() override;

    // ---- the version machinery ----
    // No configuration version selects one: null referrers, a count of 1, the version itself
    // as its context.
    RepositoryObject referrer() override;
    RepositoryObject frozenReferrer() override;
    int referrerCount(int notDeactivatedOnly) override;
    ConfigVersion findContext() override;
    // The version itself while it is working, else null; it is not cached, since a version
    // holding a handle of itself would never be released.
    ConfigVersion currentContext() override;
    // 1 when no version is derived from this one.
    int isRemovable() override;

    // ---- status ----
    // The working phase versions, the custom file versions, then the version, in a transaction
    // level of its own: 0 or -1 (112145 when a working phase version could not be frozen or
    // the phase versions could not be listed).
    int freeze(const String& comments) override;
    // From frozen: the version, its custom file versions, then the phase versions no active
    // configuration version selects any more, in a level of its own: 0 or -1. 112136 closes a
    // version deactivated already (after 112177), one neither frozen nor deactivated (after
    // 112176), a refused status-change right and a phase version not deactivated.
    int deactivate() override;
    // From deactivated: the version, its custom file versions, then its deactivated phase
    // versions, in a level of its own: 0 or -1. 112121 closes a version not deactivated (after
    // 112178), a refused status-change right and a phase version not activated.
    int activate() override;
    // A working version's links follow newVersion with status: a phase version through the
    // link list, any other through each selected phase version. 0 for a version that is not
    // working; -1 at the first failure.
    int followNewVersion(const Version& newVersion, LinkObject::LinkStatus status);

    // ---- custom file versions ----
    // createAndSelectCustomFileVersion in a transaction level of its own, committed whatever it
    // gave: its result, or null when the level cannot begin or commit.
    CustomFileVersion createCustomFileVersion(const String& name, const FileType& type) override;

    // ---- phase version selection (ConfigVersionSelection) ----
    PhaseVersion createPhaseVersion(const String& name, const PhaseType& type) override;
    PhaseVersion createPhaseVersionBefore(const String& name, const PhaseType& type, const Phase& next) override;
    PhaseVersion createPhaseVersionBehind(const String& name, const PhaseType& type, const Phase& previous) override;
    PhaseVersion derive(const PhaseVersion& version) override;
    int select(const PhaseVersion& version, LinkObject::LinkStatus status) override;
    int deselect(const PhaseVersion& version) override;
    int remove(const PhaseVersion& version) override;
    ConfigVersion derive() override;
    int copy(const ConfigVersion& other) override;

    // proxy read from row when it is not yet fetched or stale (joining the cache), as a
    // handle; null for a null proxy. Nothing in the system calls it; it completes the class's
    // interface.
    static ConfigVersion handleFromRow(ConfigVersion_proxy* proxy, const DatabaseObject& row);
    // The key of the configuration version lists' index, the version fetched first when not
    // yet fetched. Null for a null handle.
    static KeyedValue<VersionNumber>* versionNumberKey(const ConfigVersion& version);

protected:
    // For a derived double whose constructor names the identity.
    ConfigVersion_proxy() = default;

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "configv";
    static constexpr int kLineListNotCreated = 100;  // 112133: the link list not stored
    static constexpr int kLineListNotDestroyed = 110;  // 112140: the link list not destroyed
    static constexpr int kLineListRightsNotCopied = 120;  // 112125: the link list refused the rights
    static constexpr int kLineDerivedNotRead = 200;  // 112159: derivedConfigVersions
    static constexpr int kLineFirstCycle = 210;  // 112404: firstPhaseVersion comes back to a phase
    static constexpr int kLineLastCycle = 211;  // 112404: lastPhaseVersion comes back to a phase
    static constexpr int kLinePhaseVersionNotFrozen = 300;  // 112145: a phase version not frozen or listed
    static constexpr int kLineAlreadyDeactivated = 310;  // 112177: deactivate: already deactivated
    static constexpr int kLineAlreadyDeactivatedClosing = 311;  // 112136 after kLineAlreadyDeactivated
    static constexpr int kLineNotFrozen = 312;  // 112176: deactivate: neither frozen nor deactivated
    static constexpr int kLineNotFrozenClosing = 313;  // 112136 after kLineNotFrozen
    static constexpr int kLineDeactivationRefused = 314;  // 112136: no status-change right
    static constexpr int kLinePhaseVersionNotDeactivated = 315;  // 112136: a phase version not deactivated
    static constexpr int kLineNotDeactivated = 320;  // 112178: activate: not deactivated
    static constexpr int kLineNotDeactivatedClosing = 321;  // 112121 after kLineNotDeactivated
    static constexpr int kLineActivationRefused = 322;  // 112121: no status-change right
    static constexpr int kLinePhaseVersionNotActivated = 323;  // 112121: a phase version not activated

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The link list, fetched when it is not yet; null without one.
    ConfigPhaseLinkList_proxy* loadedList();
    // The table of the project with that base name ("" without project).
    String projectTable(const char* base);
    // The derived versions by query appended to derived, in the caller's transaction level: 0,
    // or -1 after 112159.
    int queryDerivedVersions(ORB_Sequence<ConfigVersion>& derived);
    // The walk of firstPhaseVersion (forward) and lastPhaseVersion.
    PhaseVersion endPhaseVersion(bool forward, int line);
    // The steps of the status changes inside their levels.
    int freezeInLevel(const String& comments);
    int deactivateInLevel();
    int activateInLevel();
    // The identifier's message at line: -1.
    int failed(int message, int line);

    ConfigPhaseLinkList linkList_;
};
