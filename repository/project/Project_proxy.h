// Project_proxy: a project of the corporate (module project). A project owns the tables whose
// names end in its table id, a directory of its own under the repository directory, its
// configuration and phase lists; it is at once a security level below the corporate (with its
// own class records in "controlc" and its table id), a custom level (its custom file list) and
// a custom level version of itself (its selection of custom file versions).
//
// Row "project0" (the table id of the identifier is the corporate's; the columns are described
// in repository/generated/Project.orb): the status is a short, sign-extended on reading, and
// the directory is the directory's name inside the repository directory, a directory text
// (empty reads "."). The project
// directory is the corporate's repository directory joined with that name; a new project takes
// the first free name "project%03d", "project%03d-1", ... of its table id. Names are stored
// without white space and cut to 80 characters; the project list indexes the projects by name
// (nameKey), following every rename.
//
// The status word holds the bits kOperable, kOffline, kKeptOffline and kNeedsCheck (below). A
// project is operable when it is on line and every corporate group version it reuses still
// exists and is operable. Every change goes through setStatus, which writes the row at once.
// Taking a project off line marks every project reusing a corporate group version it defines as
// needing a check; bringing it on line clears that mark again. The defined versions are the
// non-nil "c_crpgrpv" of the project's "svdgrpv" table, the reused ones every "c_crpgrpv" of its
// "syscplink" table.
//
// The project's own rights are those of the record "Project" at the corporate's level.
//
// The freezes of versions ask the project (as ProjectCalls) to let the links of its
// configuration versions follow the new version (checkConfigVersions): the project must be
// operable; a deactivated version is followed by no link.
//
// Creating a project makes its tables ("proj_create"), its directory, the creator's
// "SuperUser" link at its level, its 48 class records, its two lists and custom file parts and
// finally its row; removing it (the ORB's destroy, destroyProject here) asks the destroy
// right, drops its tables ("proj_destroy", its own rights and property values with them), takes
// it out of the corporate's list, deletes its row and removes its directory. The tables go
// first because dropping one commits: a removal that fails leaves the row, list entry and
// directory, and a later removal completes it (a missing saved group version table counts no
// promoted version). A project whose saved group versions were promoted to corporate group
// versions is not removed; nor one whose directory name is not one plain component (a dump may
// give any), which would make the removal reach outside the project's own directory.
//
// Configurations and their versions go through the configuration list and the configurations;
// phases through the phase list and the phases' moves. Items are looked up by name (white space
// removed), type and qualifier, first in the project's item cache, then in its "item" table;
// an item of another project is translated into this project's item of the same chain of names
// and types. Custom file versions are searched here first, then at the corporate.
//
// The items are kept in a class of their own, ProjectItems, which the project holds with its
// item cache and to which it delegates their operations.
//
// Failures are raised with module project at the lines of the kLine constants below; each
// operation says which messages it raises and with what. 118008, 118009 and 118010 have no
// module and line.
#pragma once

#include "base/String.h"
#include "repository/ConfigList.h"
#include "repository/Corporate.h"
#include "repository/CorporateGroupVersion.h"
#include "repository/CustomFileVersion.h"
#include "repository/Item.h"
#include "repository/Phase.h"
#include "repository/PhaseList.h"
#include "repository/Project.h"
#include "repository/Project_operations.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/TableOwner.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/corporate/ProjectStateCalls.h"
#include "repository/files/FSDir.h"
#include "repository/project/ProjectItems.h"
#include "templates/KeyedValue.h"

#include <memory>
#include <typeinfo>

class DatabaseObject;
class PackedObject;
class Phase_proxy;

class Project_proxy : public TableOwner,
                      public virtual SecurityLevel_proxy,
                      public virtual CustomLevel_proxy,
                      public virtual CustomLevelVersion_proxy,
                      public virtual Project_operations,
                      public virtual ProjectStateCalls,
                      public virtual ProjectCalls {
public:
    // The status bits.
    static constexpr int kOperable = 0x1;     // the reused corporate group versions were found usable
    static constexpr int kOffline = 0x2;      // off line
    static constexpr int kKeptOffline = 0x4;  // off line and kept so
    static constexpr int kNeedsCheck = 0x8;   // a reused version became unusable: a check is needed
    // Names are cut to this many characters.
    static constexpr int kMaxNameLength = 80;

    // An existing project, not yet fetched: table id 0, directory name ".", status 1.
    explicit Project_proxy(const OBID& id);
    // The project of a result row; the row is read when read is not 0.
    Project_proxy(const DatabaseObject& row, int read);
    // A new project (present, not yet stored) of corporate with its own table id and name,
    // status 1, in the first free directory of its table id (see directoryKnown).
    Project_proxy(const Corporate& corporate, long tableId, const String& name);
    // A project taken over from the row of another corporate, with the table id the corporate
    // chose: status 2 (off line), the lists, name and directory name of the row.
    Project_proxy(const Corporate& corporate, long tableId, const DatabaseObject& row);
    ~Project_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns: "project": the table engine's base name.
    // fromRow: The project of a fetched row: the proxy the ORB holds for its "c_id", else one made
    // by the class factory; null when none results.
#include "repository/rows/Project_members.inc"

    // ---- attributes (after fetching; "", null or "." when the row cannot be loaded) ----
    String name() override;
    ConfigList configList() override;
    PhaseList phaseList() override;
    // The directory name (project007), never the whole path.
    Location repositoryDirectory() override;
    // The table id as held, without fetching.
    int ownerId() override;
    // The status word as held, without fetching.
    int projectStatus() const { return status_; }
    // The project directory (the unloaded one when the row cannot be loaded).
    const FSDir& directory();
    // Whether the new-project constructor could tell a free directory name; a creation must
    // refuse a project without one.
    bool directoryKnown() const { return !directoryUnknown_; }

    // ---- name and state ----
    // Renames the project to newName without white space, cut to 80 characters: 0 or -1. A name
    // a project has raises 112172; a failure is closed by 112276 with the project and newName.
    int name(const String& newName) override;
    // Takes the project off line (action 0x200): 0 or -1.
    int offline() override;
    // Brings the project back on line, inside a transaction level: 0 or -1.
    int online() override;
    // 1 when the project is operable (setting bit 1 when its reused sources turn out usable).
    int isOperable() override;
    // 1 when the row loads and bit 2 is clear, else 0.
    int isOnline() override;
    // 0 when the project is on line, else -1 after 118009 (kept off line) or 118010.
    int requireOnline();
    // The corporate group versions the project defines (nil skipped) and reuses (nil kept), in
    // fetch order with duplicates; empty after 112159 with the table name (the defined ones) or
    // "SystemCorporateLink" (the reused ones).
    ORB_Sequence<CorporateGroupVersion> definedCorporateGroupVersions() override;
    ORB_Sequence<CorporateGroupVersion> reusedCorporateGroupVersions() override;

    // ---- availability ----
    // Writes a different status: 0 (also when unchanged or unloadable), or the row update's -1.
    int setStatus(int status);
    // Bit 1 cleared and bit 8 set / bit 8 cleared, through setStatus.
    int markNeedsCheck();
    int clearNeedsCheck();
    // Off line (with keep other than 0 also kept so), marking the projects that reuse what this
    // project defines when it was on line: 0 or -1.
    int takeOffline(int keep);
    // takeOffline(1) / bit 4 cleared, each inside a transaction level: 0 or -1.
    int takeOfflineKept();
    int clearKeptOffline();
    // 1 when no check is pending and every reused version exists and is operable; otherwise
    // the project is marked as needing a check and the answer is 0.
    int reusedSourcesOperable();
    // 0 when the reused sources are operable, else -1 after 118008.
    int requireOperableSources();

    // ---- following frozen versions ----
    // 0 when the project is operable and version (not null) is deactivated; otherwise each
    // configuration version's followNewVersion(version, linkStatus) in the order of
    // configVersions(): 0, or -1 at the first failure (the configuration versions unread, an
    // inoperable project, a null version).
    int checkConfigVersions(const Version& version, int linkStatus) override;

    // ---- the project's part of the bases ----
    TableOwner* tableOwner() override { return this; }
    // 112042 with name().
    String fullName() override;
    Corporate corporate() override;
    SecurityLevel securityLevel() override;
    // The corporate's level; null when unloadable.
    SecurityLevel superLevel() override;
    // None.
    ORB_Sequence<SecurityLevel> subLevels() override;
    CustomLevel customLevel() override;
    // The record of "Project" at the corporate's level; null after 112173 with 112013's text.
    ControlledClass controlledClass() override;
    // Controlled_proxy's at the corporate's level, whatever level is passed.
    int access(Controlled::Action action, const SecurityLevel& level, int report) override;
    // The project directory.
    const FSDir& levelDirectory() override { return directory(); }
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // The bases' caches, then status 1, table id 0, directory name ".", null handles, an empty
    // item cache; the name key's indexes are told.
    void clearCache() override;
    // The 48 default class records of a project's level: 0, or -1 at the first failure.
    int createControlledClasses() override;

    // ---- creation and removal ----
    // Everything of a new project, its row last: 0 or -1 (the tables dropped again after a
    // failure from the directory on; what was made before stays). 112133 with the project
    // closes a refused name, a missing class record, its create right or the tables refused,
    // the directory or the creator's link failed, and the lists not made.
    int create() override;
    // The ORB's removal: destroyRow inside a transaction level of its own: 0 or -1.
    int destroyProject() override;
    // The controlled-object and security-level slot of destruction.
    int destroy() override { return destroyRow(); }
    // Removes the project's tables, then takes it from its corporate and removes its row and
    // directory: 0 or -1 (after a failure, what was not removed yet stays). 112140 with the
    // project closes a directory name that is not one plain name (after 112405 with the name),
    // promoted versions that cannot be counted (after 112157 with the project) or are there
    // (after 112250 with the project and the count), tables or a directory that stay, and the
    // list's refusal.
    virtual int destroyRow();
    // Expands and runs "proj_create" / "proj_destroy": 0 or -1. createTables raises 112133 with
    // 112260's text when the template is missing or cannot be expanded, with 112262's text when
    // its script failed (the tables dropped again); dropTables 112140 with 112262's text.
    int createTables();
    int dropTables();
    // The corporate's current user gets "SuperUser" at the project: 0 or -1.
    int grantCreatorSuperUser();
    // The project's row alone. Nothing in the system calls it; it completes the class's
    // interface.
    int insertOwnRow() { return Persistent_proxy::insertRow(); }
    // The rights passed to both lists, then to the custom file parts, the level and the object;
    // 112125 with the project when a list refuses them.
    int copyRights(const RightsIndex& rights) override;

    // ---- configurations ----
    // Listing and finding configurations, creating one in the project's configuration list
    // under its name without white space (cut to 80 characters; a name taken is refused with
    // 112172), every version of every configuration read from the project's configuration
    // version table, finding a version by configuration name and number, creating a working
    // version of a configuration of this project (112186 for another project's), or of the
    // named configuration, made first when missing, and removing a leaf version through its
    // configuration (112209 for a version that is not a leaf). Each operation needs an operable
    // project; the changing ones run in a transaction level of their own. A failed creation is
    // closed by 112133 with 112004's text with the configuration's name.
    ORB_Sequence<Config> configs() override;
    // Every version of every configuration, in the database's order; empty after 112159 with
    // 112006's text with the project when the table cannot be read.
    ORB_Sequence<ConfigVersion> configVersions() override;
    Config findConfig(const String& name) override;
    // 112133 when the look-up raised, after 112172 for a name taken, and when the insert fails.
    Config createConfig(const String& name) override;
    // Null, without a message, when no configuration has that name.
    ConfigVersion findConfigVersion(const String& name, const VersionNumber& nr) override;
    // A new working version without a base of a configuration of this project. 112133 with the
    // configuration closes another project's (after 112186 with it); a null one gets 112173,
    // then 112133 with 112004's text with an empty name.
    ConfigVersion createConfigVersion(const Config& config) override;
    // The same for the named configuration, created first when missing; 112133 with 112004's
    // text with the name as given when the look-up raised.
    ConfigVersion createConfigVersion(const String& name) override;
    // A leaf version removed through its configuration: 0 or -1. 112155 with the version and the
    // project closes a version that is not a leaf (after 112209 with the version) and a removal
    // the configuration refused.
    int remove(const ConfigVersion& configVersion) override;

    // ---- phases ----
    // The chain of phases from the first one, finding a phase by name and type, and creating
    // one, at the head of the chain, before a next phase or behind a previous one. A new phase
    // is made in the project's phase list under its name without white space (cut to 80
    // characters); a name and type already taken is refused with 112172. Each operation needs
    // an operable project; the creating ones run in a transaction level of their own and close
    // a failure with 112133 naming the phase.

    // A new phase of the project (unlinked), in the phase list; null on failure. 112133 closes
    // a look-up that raised (with 112039's text with name and type), a phase that exists (after
    // 112172; with the phase) and a failed insert (with the phase).
    Phase newPhase(const String& name, const PhaseType& type);
    // The chain from the first phase.
    ORB_Sequence<Phase> phases() override;
    Phase findPhase(const String& name, const PhaseType& type) override;
    Phase firstPhase() override;
    Phase lastPhase() override;
    // A new phase at the head of the chain, before next, behind previous; null on failure.
    // 112133 closes a failed move with the phase, and a first phase that cannot be read with
    // 112039's text with name and type.
    Phase createFirstPhase(const String& name, const PhaseType& type) override;
    Phase createPhaseBefore(const String& name, const PhaseType& type, const Phase& next) override;
    Phase createPhaseBehind(const String& name, const PhaseType& type, const Phase& previous) override;

    // ---- items and custom file versions ----
    // The item of that name (white space removed), type and qualifier (its counterpart here);
    // null when there is none or on failure (112143 with the item's text when the item table
    // cannot be read).
    Item findItem(const String& name, const ItemType& type, Item qual) override;
    // The same, the item (and the qualifier's counterpart chain) created when missing, in the
    // caller's transaction.
    Item findCreateItem(const String& name, const ItemType& type, Item qual) override;
    Item findQualifiedItem(const Item& item) override;
    Item findCreateQualifiedItem(const Item& item) override;
    // The version selected here for name and type, else a new one of the project's custom
    // file, selected here; null on failure.
    CustomFileVersion createCustomFileVersion(const String& name, const FileType& type) override;
    int remove(const CustomFileVersion& version) override;
    // The corporate's custom level version, the next level outward (the context unused).
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion& context) override;

    // The name key, the project fetched first when not yet fetched: the project list's index.
    static KeyedValue<String>* nameKey(const Project& project);
    // The text of message 112042 with the name: how messages name a project.
    static String fullName(const String& name);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "project";
    static constexpr int kLineNameRefused = 1100;  // 112133: the name was refused
    static constexpr int kLineCreateRefused = 1105;  // 112133: the class record, create right or tables
    static constexpr int kLineNoDirectory = 1110;  // 112133: the directory or the creator's link
    static constexpr int kLineNoLists = 1115;  // 112133: the lists
    static constexpr int kLineTemplateMissing = 1120;  // 112133: "proj_create" missing or not expandable
    static constexpr int kLineScriptFailed = 1125;  // 112133: "proj_create" failed
    static constexpr int kLineDropFailed = 1150;  // 112140: "proj_destroy" failed
    static constexpr int kLineNotCounted = 1159;  // 112157: the promoted versions not counted
    static constexpr int kLineNotCountedClose = 1160;  // 112140 after kLineNotCounted
    static constexpr int kLinePromoted = 1164;  // 112250: promoted versions
    static constexpr int kLinePromotedClose = 1165;  // 112140 after kLinePromoted
    static constexpr int kLineNotPlainName = 1169;  // 112405: not one plain directory name
    static constexpr int kLineNotPlainNameClose = 1170;  // 112140 after kLineNotPlainName
    static constexpr int kLineListRefused = 1175;  // 112140: the project list refused
    static constexpr int kLineStorageKept = 1180;  // 112140: the tables or the directory stay
    static constexpr int kLineListRights = 1190;  // 112125: a list refused the rights
    static constexpr int kLineNameTaken = 1806;  // 112172: rename to a name a project has
    static constexpr int kLineNoClass = 1912;  // 112173: no record of "Project"
    static constexpr int kLineDefinedNotRead = 1840;  // 112159: the defined versions
    static constexpr int kLineReusedNotRead = 1864;  // 112159: the reused versions
    static constexpr int kLinePhaseLookup = 1130;  // 112133: the phase look-up raised
    static constexpr int kLinePhaseExists = 1135;  // 112172: the phase exists
    static constexpr int kLinePhaseExistsClose = 1136;  // 112133 after kLinePhaseExists
    static constexpr int kLinePhaseInsert = 1140;  // 112133: the phase insert failed
    static constexpr int kLineFirstPhaseRead = 1488;  // 112133: the first phase not read
    static constexpr int kLineFirstPhaseMove = 1496;  // 112133: createFirstPhase's move
    static constexpr int kLinePhaseBeforeMove = 1526;  // 112133: createPhaseBefore's move
    static constexpr int kLinePhaseBehindMove = 1556;  // 112133: createPhaseBehind's move
    static constexpr int kLineConfigLookup = 1241;  // 112133: the configuration look-up raised
    static constexpr int kLineConfigExists = 1244;  // 112172: the configuration exists
    static constexpr int kLineConfigExistsClose = 1245;  // 112133 after kLineConfigExists
    static constexpr int kLineConfigInsert = 1253;  // 112133: the configuration insert failed
    static constexpr int kLineConfigVersionsRead = 1285;  // 112159: the configuration versions
    static constexpr int kLineConfigVersionLookup = 1331;  // 112133: createConfigVersion's look-up raised
    static constexpr int kLineOtherProject = 1361;  // 112186: another project's configuration
    static constexpr int kLineOtherProjectClose = 1362;  // 112133 after kLineOtherProject
    static constexpr int kLineNullConfigClose = 1363;  // 112133 after 112173: a null configuration
    static constexpr int kLineNotLeaf = 1388;  // 112209: not a leaf
    static constexpr int kLineNotLeafClose = 1389;  // 112155 after kLineNotLeaf
    static constexpr int kLineNotRemoved = 1396;  // 112155: the configuration did not remove it

    // 0 when the project is operable, else -1 after 118009, 118010 or 118008. Every operation
    // of the configurations, phases, items and custom file versions asks it first; the item
    // part is given it when it is made (items_).
    int requireOperable();

    // The steps of online inside its transaction level.
    int onlineSteps();
    // The projects that reuse a version this project defines: each gets step (not stopping).
    void eachReusingProject(int (Project_proxy::*step)());
    // The "c_crpgrpv" identifiers of table, nil ones kept or not; empty after 112159 at line.
    ORB_Sequence<CorporateGroupVersion> groupVersionsOf(const char* base, bool keepNil, int line,
                                                        const String& failedText);

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The attributes of a project not yet read.
    void resetAttributes();
    // The corporate's repository directory (the corporate fetched first); "." without one.
    FSDir corporateDirectory();
    // The project directory from the corporate's and the directory name.
    void computeDirectory();
    // The steps of the operations inside their transaction levels.
    int renameSteps(const String& newName);
    // The steps of creation after the tables exist: 0 or -1.
    int createParts();
    int createLists();
    // The steps of destroyRow after the row is loaded: 0 or -1.
    int removalAllowed();
    int removeSteps();
    // A project template run with the eight variables: 0, 1 when it is missing or cannot be
    // expanded, -1 when its script failed.
    int runTableScript(const char* name);

    // The phase list, fetched, of an operable project whose row loads; else null.
    PhaseList operablePhaseList();
    // The steps of createFirstPhase inside its transaction level.
    Phase createFirstPhaseSteps(const String& name, const PhaseType& type);
    // A new phase moved next to other inside a transaction level; 112133 at line when the move
    // fails.
    Phase placedPhase(const String& name, const PhaseType& type, int (Phase_proxy::*move)(const Phase&),
                      const Phase& other, int line);

    // The configuration list, fetched, of an operable project whose row loads; else null.
    ConfigList operableConfigList();
    // The steps of the configuration operations inside their transaction levels.
    Config createConfigSteps(const String& clean);
    ORB_Sequence<ConfigVersion> selectConfigVersions();
    ConfigVersion createConfigVersionSteps(const String& name);

    Corporate corporate_;
    // The lists as identifiers: their handles are made when asked for.
    OBID configListId_;
    OBID phaseListId_;
    String directoryName_;
    FSDir directory_;
    int status_ = kOperable;
    KeyedValue<String> name_;
    bool directoryUnknown_ = false;
    ProjectItems items_{*this, &Project_proxy::requireOperable};
};
