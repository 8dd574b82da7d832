// PhaseVersion_proxy: one version of a phase made for one configuration (module phasev). A
// configuration version selects it through a configuration-phase link; it selects system
// versions through its PhaseSystemLinkList and custom file versions through its level version
// part; it is the outermost item finder of its phase.
//
// The row lives in "phasev" followed by the table id of the phase's project, which the
// version's identifier carries; its columns are those of its description,
// repository/generated/PhaseVersion.orb (a nil mandatory reference is fatal, 110028). The conversion
// converts that table through this column list. The configuration is a key: with the version
// number it files the version in its phase's version list (configKey, versionNumberKey).
//
// A new version writes nothing until create: the link list is made and stored first, then the
// version's, the level version's and the controlled object's parts (the row). destroy takes
// the link list first, then the parts (a leaf only).
//
// Queries run over the project's tables: the configuration versions selecting the version
// ("cnfphlink" joined with "configv", read through the row kind "ConfigVersion"), the versions
// derived from it ("phasev", or the phase's version list when the ORB holds it), the referrers
// and the context. The context is the one configuration version selecting the version; a
// second one makes it null. previous and next walk the phase chain from the version's phase
// and stop at a phase they passed already.
//
// freeze runs in a transaction level of its own: the working system versions, the custom file
// versions, the version itself, then the project's configuration versions follow it. activate
// and deactivate take the custom file versions and the system versions along (deactivate only
// those no active phase version selects); derive makes the next version of the phase for the
// configuration of a configuration version, freezing a working source first, and copies the
// source into it.
//
// As item finder: a phase-scope definition of an item is a work item of scope 1 held by a
// system version this version selects; no finder encloses a phase version. Before a system
// version is selected, the selection hands it the phase definitions of the items it defines at
// phase scope too (movePhaseDefinitions). Both are PhaseVersionDefinitions'
// (repository/project/PhaseVersionDefinitions.h).
//
// The selection of system versions and the copy of a whole phase version are
// PhaseVersionSystems' (repository/project/PhaseVersionSystems.h). The level version enclosing a
// phase version in a search is the configuration version of the context; a phase version never
// refuses a new item for a system of its phase.
//
// Failures are raised with module phasev at the lines of the kLine constants below, the
// version named by its identifier; each operation says which messages it raises, the moves of
// the phase definitions in PhaseVersionDefinitions.h.
// A null configuration version given to previous, next or derive gets 112173 ("ConfigVersion")
// first, and the operation's failure value.
#pragma once

#include "base/String.h"
#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ConfigPhaseLink.h"
#include "repository/ConfigVersion.h"
#include "repository/Corporate.h"
#include "repository/CustomFileVersion.h"
#include "repository/CustomLevel.h"
#include "repository/CustomLevelVersion.h"
#include "repository/Item.h"
#include "repository/ItemFinder.h"
#include "repository/ItemKeeper.h"
#include "repository/Phase.h"
#include "repository/PhaseSystemLink.h"
#include "repository/PhaseSystemLinkList.h"
#include "repository/PhaseVersion.h"
#include "repository/PhaseVersion_operations.h"
#include "repository/Project.h"
#include "repository/RepositoryObject.h"
#include "repository/SecurityLevel.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/Types.h"
#include "repository/WorkItem.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/files/ItemFinder_proxy.h"
#include "repository/project/PhaseMakers.h"
#include "repository/version/Version_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <functional>
#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

class PhaseVersion_proxy : public ItemFinder_proxy,
                           public Version_proxy,
                           public CustomLevelVersion_proxy,
                           public virtual PhaseVersion_operations,
                           public PhaseVersionCalls {
public:
    // An existing version, not yet fetched: no phase, link list or configuration.
    explicit PhaseVersion_proxy(const OBID& id);
    // The version of a result row; the row is read when read is not 0.
    PhaseVersion_proxy(const DatabaseObject& row, int read);
    // A new version of phase for config numbered number, derived from base (null for a first
    // version), in the tables of the phase's project; present but not yet stored.
    PhaseVersion_proxy(const Phase& phase, const PhaseVersion& base, const Config& config,
                       const VersionNumber& number);
    // The configuration key leaves its indexes, then the link list and the phase are released.
    ~PhaseVersion_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName: "phasev": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/PhaseVersion_members.inc"

    // The dispatch reaches these through the interface, not a like-named member of a
    // hand-written base.
    using PhaseVersion_operations::basePhaseVersion;
    using PhaseVersion_operations::config;
    using PhaseVersion_operations::configVersionLinks;
    using PhaseVersion_operations::configVersions;
    using PhaseVersion_operations::copy;
    using CustomLevelVersion_operations::createCustomFileVersion;
    using PhaseVersion_operations::createSystemVersion;
    using PhaseVersion_operations::derive;
    using PhaseVersion_operations::derivedPhaseVersions;
    using PhaseVersion_operations::deselect;
    using PhaseVersion_operations::findSystemVersion;
    using PhaseVersion_operations::findSystemVersionLink;
    using Version_operations::freeze;
    using PhaseVersion_operations::next;
    using PhaseVersion_operations::phase;
    using PhaseVersion_operations::previous;
    using PhaseVersion_operations::project;
    using PhaseVersion_operations::remove;
    using PhaseVersion_operations::select;
    using PhaseVersion_operations::systemVersionLinkList;
    using PhaseVersion_operations::systemVersionLinks;
    using PhaseVersion_operations::systemVersions;
    using ItemFinder_proxy::findDefinition;

    // ---- the row ----
    // "phasev" followed by the table id of the version's identifier, without loading.
    // The project, as the table owner; null without one.
    TableOwner* tableOwner() override;
    // The controlled object's, the level version's and the version's parts, then the
    // configuration and the link list (nil identifiers for null handles).
    void writeRow(DatabaseObject& row) override;
    // The same order; the configuration through its key; then the phase is the version's
    // object as a Phase.
    void readRow(const DatabaseObject& row) override;
    // The parts' caches cleared, no phase or link list; the configuration keeps its value, its
    // index entries re-file.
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

    // ---- accessors: the row loaded first; null, empty, "" or 0 when it cannot be ----
    Phase phase() override;
    Config config() override;
    PhaseSystemLinkList systemVersionLinkList() override;
    // The base version as a phase version; null for a first version.
    PhaseVersion basePhaseVersion() override;
    // The phase's corporate, project and security level; the phase as the custom level.
    Corporate corporate() override;
    Project project() override;
    SecurityLevel securityLevel() override;
    CustomLevel customLevel() override;
    // The configuration's name, ":", the version number; "" without a configuration.
    String versionName() override;
    String fullName() override;
    int status() override;
    // 1 while the version is working: only a working version changes its selections.
    int isChangeable() override;

    // ---- queries ----
    // The configuration versions selecting the version and their links, in a transaction
    // level of their own; empty after 112159 with 112034's text.
    ORB_Sequence<ConfigVersion> configVersions() override;
    ORB_Sequence<ConfigPhaseLink> configVersionLinks() override;
    // The selected system versions and their links, in the link list's order.
    ORB_Sequence<SystemVersion> systemVersions() override;
    ORB_Sequence<PhaseSystemLink> systemVersionLinks() override;
    // The versions based on this one: a walk of the phase's version list when the ORB holds
    // it, else a query of their rows; empty on failure (112159 with 112068's text for the
    // phase when the rows cannot be read).
    ORB_Sequence<PhaseVersion> derivedPhaseVersions() override;
    ORB_Sequence<Version> derivedVersions() override;
    // The version configV holds of the nearest earlier (later) phase that it holds a version
    // of; null at the chain's end, on failure, or after 112404 when the chain comes back.
    PhaseVersion previous(const ConfigVersion& configV) override;
    PhaseVersion next(const ConfigVersion& configV) override;

    // ---- referrers and context ----
    // A configuration version selecting the version, one that is not working, their number
    // (notDeactivatedOnly: of those not deactivated); null or -1 after 112127.
    RepositoryObject referrer() override;
    RepositoryObject frozenReferrer() override;
    int referrerCount(int notDeactivatedOnly) override;
    // The one configuration version selecting the version; null when none, after 112211 when
    // more than one, after 112159 when the rows cannot be read.
    ConfigVersion findContext() override;

    // ---- status ----
    // The working system versions, the custom file versions, the version, then the
    // configuration versions follow it, in a transaction level of its own: 0 or -1 (112145
    // when a working system version could not be frozen or the configuration versions could
    // not follow).
    int freeze(const String& comments) override;
    // The version, its custom file versions and its deactivated system versions: 0 or -1
    // (112121 when a system version could not be activated).
    int activate() override;
    // The version, its custom file versions and the system versions no active phase version
    // selects any more: 0 or -1 (112136 when a system version could not be deactivated).
    int deactivate() override;
    // The steps of those on the system versions: 0, or -1 at the first failure.
    int freezeSystemVersions(const String& comments);
    int activateSystemVersions();
    int deactivateSystemVersions();
    // A working version's links follow newVersion with status: a system version through the
    // link list, any other through each selected system version. 0 for a version that is not
    // working; -1 at the first failure.
    int followNewVersion(const Version& newVersion, LinkObject::LinkStatus status);
    // The next version of the phase for the configuration of configVersion, based on this one,
    // this one frozen first when working, then copied into it; null after 112138.
    PhaseVersion derive(const ConfigVersion& configVersion);

    // ---- system versions: the look-ups through the link list (null when there is none),
    // the rest PhaseVersionSystems' ----
    SystemVersion findSystemVersion(const System& system) override;
    SystemVersion findSystemVersion(const String& name, const SystemType& type) override;
    SystemVersion findSystemVersion(const Item& item, const SystemType& type) override;
    PhaseSystemLink findSystemVersionLink(const SystemVersion& version) override;
    PhaseSystemLink findSystemVersionLink(const System& system) override;
    PhaseSystemLink findSystemVersionLink(const String& name, const SystemType& type) override;
    PhaseSystemLink findSystemVersionLink(const Item& item, const SystemType& type) override;
    SystemVersion createSystemVersion(const String& name, const ItemType& itemType, const SystemType& type,
                                      const ConfigVersion& configVersion, int itemDef) override;
    SystemVersion createSystemVersion(const Item& item, const SystemType& type, const ConfigVersion& configVersion,
                                      int itemDef) override;
    SystemVersion derive(const SystemVersion& version, const ConfigVersion& configVersion) override;
    SystemVersion copy(const SystemVersion& version, const ConfigVersion& configVersion) override;
    int select(const SystemVersion& version, LinkObject::LinkStatus status) override;
    int deselect(const SystemVersion& version) override;
    int remove(const SystemVersion& version) override;
    int copy(const PhaseVersion& other) override;
    // 0: a phase version lets a system of its phase take any item.
    int checkSystemRename(const System& system, const Item& newItem) override;

    // ---- the level version ----
    // The configuration version of the context; without one null after the text
    // "ConfigVersion not supplied for %1." with the version.
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion& context) override;
    // createAndSelectCustomFileVersion in a transaction level of its own: its result, or null
    // when the level cannot begin or commit.
    CustomFileVersion createCustomFileVersion(const String& name, const FileType& type) override;

    // ---- item finder ----
    // The selected system versions as item keepers.
    ORB_Sequence<ItemKeeper> keeperList() override;
    // The phase-scope definition of item among the selected system versions; the context is
    // not used. Null, without a message, when there is none or the query fails.
    WorkItem findDefinition(const Item& item, const ConfigVersion& context) override;
    // Null: a phase version is the outermost item scope.
    ItemFinder enclosingScope(const ConfigVersion& context) override;

    // The configuration key, which the phase version list indexes.
    KeyedValue<Config>* configKey() override { return &configuration_; }

    // The version of a fetched row: the proxy the ORB holds for its "c_id", else the one the
    // factory makes (none while the class is abstract), read from the row when it is not yet
    // fetched or stale.
    static PhaseVersion handleFromRow(PhaseVersion_proxy* proxy, const DatabaseObject& row);
    // The keys of the phase version lists' index, the version fetched first when not yet
    // fetched. Null for a null handle.
    static KeyedValue<Config>* configKey(const PhaseVersion& version);
    static KeyedValue<VersionNumber>* versionNumberKey(const PhaseVersion& version);

protected:
    // For a derived double whose constructor names the identity.
    PhaseVersion_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "phasev";
    static constexpr int kLineListNotCreated = 100;  // 112133: the link list not stored
    static constexpr int kLineListNotDestroyed = 110;  // 112140: the link list not destroyed
    static constexpr int kLineListRightsNotCopied = 120;  // 112125: the link list refused the rights
    static constexpr int kLineConfigVersionsNotRead = 200;  // 112159: configVersions
    static constexpr int kLineConfigLinksNotRead = 205;  // 112159: configVersionLinks
    static constexpr int kLineContextNotRead = 210;  // 112159: findContext
    static constexpr int kLineDerivedNotRead = 220;  // 112159: derivedPhaseVersions
    static constexpr int kLineReferrerUnread = 240;  // 112127: referrer
    static constexpr int kLineFrozenReferrerUnread = 245;  // 112127: frozenReferrer
    static constexpr int kLineCountUnread = 250;  // 112127: referrerCount
    static constexpr int kLineSeveralContexts = 255;  // 112211: more than one configuration version
    static constexpr int kLinePreviousCycle = 260;  // 112404: previous comes back to a phase
    static constexpr int kLineNextCycle = 261;  // 112404: next comes back to a phase
    static constexpr int kLineSystemVersionNotFrozen = 300;  // 112145: a working system version not frozen
    static constexpr int kLineNotFollowed = 305;  // 112145: the configuration versions did not follow
    static constexpr int kLineNotActivated = 310;  // 112121: a system version not activated
    static constexpr int kLineNotDeactivated = 320;  // 112136: a system version not deactivated
    static constexpr int kLineNotDerived = 330;  // 112138: no new version, the freeze or the copy
    static constexpr int kLineNoConfigVersion = 630;  // "ConfigVersion not supplied for %1."

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The table of the project with that base name ("" without project).
    String projectTable(const char* base);
    // The configuration version rows selecting this version (with the link rows when links is
    // not null), appended in fetch order: 0, or -1 after 112159 raised at line.
    int selectingRows(ORB_Sequence<ConfigVersion>* versions, ORB_Sequence<ConfigPhaseLink>* links, int line);
    // The derived versions by query appended to derived, in the caller's transaction level: 0,
    // or -1 after 112159 (phaseText names the phase).
    int queryDerivedVersions(const String& phaseText, ORB_Sequence<PhaseVersion>& derived);
    // The walk of previous (forward false) and next.
    PhaseVersion neighbour(const ConfigVersion& configV, bool forward, int line);
    // The steps of freeze inside its level.
    int freezeInLevel(const String& comments);
    // The steps of derive; null on failure (the closing message is the caller's).
    PhaseVersion deriveSteps(const ConfigVersion& configVersion);

    Phase phase_;
    PhaseSystemLinkList linkList_;
    KeyedValue<Config> configuration_;
};
