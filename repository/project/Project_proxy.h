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
// Status bits: 1 operable (the corporate group versions the project reuses were found usable),
// 2 off line, 4 off line and kept so, 8 a check is needed (a reused version became unusable).
// Every change goes through setStatus, which writes the row at once. Taking a project off line
// marks every project reusing a corporate group version it defines as needing a check; bringing
// it on line clears that mark again. The defined versions are the non-nil "c_crpgrpv" of the
// project's "svdgrpv" table, the reused ones every "c_crpgrpv" of its "syscplink" table.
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
// The state and availability: the status word holds bit 1 (operable), 2 (off line), 4 (kept
// off line) and 8 (a check of the reused sources pending). A project is operable when it is on
// line and every corporate group version it reuses still exists and is operable; taking it off
// line marks the projects that reuse what it defines as needing a check, bringing it back on
// line clears their marks. The corporate group versions it defines and reuses are read from
// its own tables.
//
// The items are kept in a class of their own, ProjectItems, which the project holds with its
// item cache and to which it delegates their operations.
//
// Failures are raised with module project:
//     112133 (creation failed: 1100 the name was refused, 1105 the class record, its create
//             right or the tables, 1110 the directory or the creator's link, 1115 the lists;
//             the project. 1120 "proj_create" missing or not expandable, 1125 it failed;
//             112260's or 112262's text. newPhase: 1130 the look-up raised, 1136 after 112172
//             at 1135 the phase exists, 1140 the insert failed; the phase)
//     112140 (removal failed: 1150 "proj_destroy" failed, 112262's text; 1160 after 112157 at
//             1159 the promoted versions could not be counted, 1165 after 112250 at 1164
//             (the project, the count) promoted versions, 1170 after 112405 at 1169 (the
//             directory name) not one plain directory name, 1175 the list refused, 1180 the
//             directory or the tables; the project)
//     112125 (1190 the configuration or phase list refused the rights; the project)
//     configurations: 112133 (1241 the look-up raised, 1245 after 112172 at 1244, 1253 the
//             insert failed; 112004's text with the name. 1331 createConfigVersion's look-up
//             raised; the name as given. 1362 after 112186 at 1361 (another project's), 1363
//             after 112173 (a null one); the configuration), 112159 (1285 the configuration
//             versions could not be read; 112006's text), 112155 (1389 after 112209 at 1388,
//             1396 the configuration could not remove the version; the version, the project)
//     phases: 112133 (1488 the first phase could not be read, 112039's text with name and
//             type; 1496 createFirstPhase, 1526 createPhaseBefore, 1556 createPhaseBehind the
//             move failed; the phase)
//     112143 (1681 the item table could not be read; the item's text)
//     112172 (1806 rename to a name a project has)    112276 (context of a failed rename)
//     112159 (1840 the defined versions could not be read; the table name.
//             1864 the reused versions could not be read; "SystemCorporateLink")
//     112173 (controlledClass: no record of "Project" at the corporate's level; 112013's text)
// and, without module and line, 118008 (the reused versions are not usable), 118009 (the
// project is kept off line) and 118010 (the project is off line), each with the name.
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
    static constexpr int kOperable = 0x1;
    static constexpr int kOffline = 0x2;
    static constexpr int kKeptOffline = 0x4;
    static constexpr int kNeedsCheck = 0x8;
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
    // "project": the table engine's base name.
    // The project of a fetched row: the proxy the ORB holds for its "c_id", else one made by
    // the class factory; null when none results.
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
    // Renames the project to newName without white space, cut to 80 characters: 0 or -1.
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
    // fetch order with duplicates; empty after 112159.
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
    // The record of "Project" at the corporate's level; null after 112173.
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
    // failure from the directory on; what was made before stays).
    int create() override;
    // The ORB's removal: destroyRow inside a transaction level of its own: 0 or -1.
    int destroyProject() override;
    // The controlled-object and security-level slot of destruction.
    int destroy() override { return destroyRow(); }
    // Removes the project's tables, then takes it from its corporate and removes its row and
    // directory: 0 or -1 (after a failure, what was not removed yet stays).
    virtual int destroyRow();
    // Expands and runs "proj_create" / "proj_destroy": 0 or -1.
    int createTables();
    int dropTables();
    // The corporate's current user gets "SuperUser" at the project: 0 or -1.
    int grantCreatorSuperUser();
    // The project's row alone. Nothing in the system calls it; it completes the class's
    // interface.
    int insertOwnRow() { return Persistent_proxy::insertRow(); }
    // The rights passed to both lists, then to the custom file parts, the level and the object.
    int copyRights(const RightsIndex& rights) override;

    // ---- configurations ----
    // Listing and finding configurations, creating one in the project's configuration list
    // under its name without white space (cut to 80 characters; a name taken is refused with
    // 112172), every version of every configuration read from the project's configuration
    // version table, finding a version by configuration name and number, creating a working
    // version of a configuration of this project (112186 for another project's), or of the
    // named configuration, made first when missing, and removing a leaf version through its
    // configuration (112209 for a version that is not a leaf). Each operation needs an operable
    // project; the changing ones run in a transaction level of their own.
    ORB_Sequence<Config> configs() override;
    // Every version of every configuration, in the database's order.
    ORB_Sequence<ConfigVersion> configVersions() override;
    Config findConfig(const String& name) override;
    Config createConfig(const String& name) override;
    // Null, without a message, when no configuration has that name.
    ConfigVersion findConfigVersion(const String& name, const VersionNumber& nr) override;
    // A new working version without a base of a configuration of this project.
    ConfigVersion createConfigVersion(const Config& config) override;
    // The same for the named configuration, created first when missing.
    ConfigVersion createConfigVersion(const String& name) override;
    // A leaf version removed through its configuration: 0 or -1.
    int remove(const ConfigVersion& configVersion) override;

    // ---- phases ----
    // The chain of phases from the first one, finding a phase by name and type, and creating
    // one, at the head of the chain, before a next phase or behind a previous one. A new phase
    // is made in the project's phase list under its name without white space (cut to 80
    // characters); a name and type already taken is refused with 112172. Each operation needs
    // an operable project; the creating ones run in a transaction level of their own and close
    // a failure with 112133 naming the phase.

    // A new phase of the project (unlinked), in the phase list; null on failure.
    Phase newPhase(const String& name, const PhaseType& type);
    // The chain from the first phase.
    ORB_Sequence<Phase> phases() override;
    Phase findPhase(const String& name, const PhaseType& type) override;
    Phase firstPhase() override;
    Phase lastPhase() override;
    // A new phase at the head of the chain, before next, behind previous; null on failure.
    Phase createFirstPhase(const String& name, const PhaseType& type) override;
    Phase createPhaseBefore(const String& name, const PhaseType& type, const Phase& next) override;
    Phase createPhaseBehind(const String& name, const PhaseType& type, const Phase& previous) override;

    // ---- items and custom file versions ----
    // The item of that name (white space removed), type and qualifier (its counterpart here);
    // null when there is none or on failure.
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
    static constexpr int kLineNameRefused = 1100;
    static constexpr int kLineCreateRefused = 1105;
    static constexpr int kLineNoDirectory = 1110;
    static constexpr int kLineNoLists = 1115;
    static constexpr int kLineTemplateMissing = 1120;
    static constexpr int kLineScriptFailed = 1125;
    static constexpr int kLineDropFailed = 1150;
    static constexpr int kLineNotCounted = 1159;
    static constexpr int kLineNotCountedClose = 1160;
    static constexpr int kLinePromoted = 1164;
    static constexpr int kLinePromotedClose = 1165;
    static constexpr int kLineNotPlainName = 1169;
    static constexpr int kLineNotPlainNameClose = 1170;
    static constexpr int kLineListRefused = 1175;
    static constexpr int kLineStorageKept = 1180;
    static constexpr int kLineListRights = 1190;
    static constexpr int kLineNameTaken = 1806;
    static constexpr int kLineNoClass = 1912;
    static constexpr int kLineDefinedNotRead = 1840;
    static constexpr int kLineReusedNotRead = 1864;
    static constexpr int kLinePhaseLookup = 1130;
    static constexpr int kLinePhaseExists = 1135;
    static constexpr int kLinePhaseExistsClose = 1136;
    static constexpr int kLinePhaseInsert = 1140;
    static constexpr int kLineFirstPhaseRead = 1488;
    static constexpr int kLineFirstPhaseMove = 1496;
    static constexpr int kLinePhaseBeforeMove = 1526;
    static constexpr int kLinePhaseBehindMove = 1556;
    static constexpr int kLineConfigLookup = 1241;
    static constexpr int kLineConfigExists = 1244;
    static constexpr int kLineConfigExistsClose = 1245;
    static constexpr int kLineConfigInsert = 1253;
    static constexpr int kLineConfigVersionsRead = 1285;
    static constexpr int kLineConfigVersionLookup = 1331;
    static constexpr int kLineOtherProject = 1361;
    static constexpr int kLineOtherProjectClose = 1362;
    static constexpr int kLineNullConfigClose = 1363;
    static constexpr int kLineNotLeaf = 1388;
    static constexpr int kLineNotLeafClose = 1389;
    static constexpr int kLineNotRemoved = 1396;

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
