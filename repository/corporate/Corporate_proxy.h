// Corporate_proxy: the root object of a repository (module corporate), the one row of
// "corporate0". It is the table owner of the corporate tables (table id 0), the top security
// level, a custom level with its custom files and a custom level version selecting custom file
// versions. It holds the connection parameters of the repository database (copied from the
// process-wide Database whenever its row is read, never stored), the release tag, the directory
// in which the repository directory lies, the project and model lists and the counter from
// which new projects and models draw their table ids.
//
// Row "corporate0": its columns are those of its description, repository/generated/Corporate.orb.
// The repository directory is the directory joined with the name, its
// "tmp" the temporary directory. With ZQ_network_repository_drive_unc_path set, both paths are
// rewritten to the setting followed by what follows the path's first ':'; a path without ':'
// (every POSIX path) is kept.
//
// Three indexes by name, built on first use and dropped whenever the row is read or the cache
// cleared: the users, the roles and the corporate groups. A user name is a key without white
// space, cut to 80 characters and lower-cased unless it is exactly "Guest"; role, group and
// project names lose their white space and are cut to 80; model names and types are taken as
// given. The "Guest" user, once found, survives the row reader and clearCache.
//
// A corporate is fetched in state 1 only while a database is connected; a missing or unreadable
// row then ends the process (FATAL 112173 when the row is missing, FATAL 112159, the stack
// printed, exit status 1). Without a database nothing is selected and the corporate counts as
// present, which the creation of a new corporate relies on.
//
// The storage: runCreateScript runs "corp_create" (the corporate tables) and probes the row;
// create builds the directory with "BACKUP" and "tmp", the first users and roles, the thirteen
// default class records, the project and model lists, the custom file structures and the row,
// and sets the property "fileSystemPath" (the directory joined with "USER"); destroy removes
// the row, the tables ("corp_destroy"), the database file and the directory tree (at commit
// inside a transaction), refusing a name that is not one plain path component (112405).
// The ORB method "destroy()" is destroyCorporate; destroy() is the core's destroy step.
//
// Opening and creating a repository: open connects the process-wide Database to an existing
// repository database and answers its corporate when "corporate0" holds this release's tag;
// createCorporate defines the repository's server with the name server, creates the database
// and builds a new corporate's tables and storage. Both set the Database's connection values
// (releasing its connection first) and run in a repository transaction level of their own.
//
// Projects are reached through their generated interfaces and ProjectMakers
// (repository/corporate/ProjectMakers.h).
//
// Two parts are kept in classes of their own, to which the corporate delegates: the users
// (CorporateUsers) and the roles and corporate groups (CorporateRolesAndGroups), which the
// corporate holds with their indexes and the guest. The corporate's operations that an
// interface declares forward to them; the work only the library asks for is the parts' alone
// (the first users of a new corporate, a corporate group published or taken over). Its
// projects and models are its own.
//
// Failures are raised with module corporate at the lines of the kLine constants below; the
// operations say which messages they raise. The user, role and corporate-group indexes refuse
// a duplicate with 112092, then the operation's own message. A null handle argument gets
// 112173 with its class name, then the operation's closing message and its failure value.
#pragma once

#include "base/String.h"
#include "orb/OBID.h"
#include "repository/Corporate.h"
#include "repository/Corporate_operations.h"
#include "repository/CorporateGroup.h"
#include "repository/CorporateGroupVersion.h"
#include "repository/CustomFileVersion.h"
#include "repository/Model.h"
#include "repository/ModelList.h"
#include "repository/Project.h"
#include "repository/ProjectList.h"
#include "repository/Role.h"
#include "repository/User.h"
#include "repository/core/RoleCreator.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/TableOwner.h"
#include "repository/corporate/CorporateDirectoryCalls.h"
#include "repository/corporate/CorporateRolesAndGroups.h"
#include "repository/corporate/CorporateUsers.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/files/FSDir.h"

#include <memory>
#include <typeinfo>

class DatabaseObject;
class PackedObject;
class RepositoryServerDefinition;

// The image getter name() of the corporate's interface answers corporateName(), so that the
// repository object's name (what messages insert: the full name) stays apart from it.
class CorporateNames : public virtual Corporate_operations {
public:
    // "c_name", unchecked and unfetched.
    virtual String corporateName() = 0;
    String name() override { return corporateName(); }
};

class Corporate_proxy : public TableOwner,
                        public virtual SecurityLevel_proxy,
                        public virtual CustomLevel_proxy,
                        public virtual CustomLevelVersion_proxy,
                        public virtual CorporateNames,
                        public virtual RoleCreator,
                        public virtual CorporateDirectoryCalls {
public:
    // The release tag of a 7.1 repository.
    static constexpr const char* kRelease = "QZ-7.1.1";

    // An existing corporate, not yet fetched; every text empty, the directories ".".
    explicit Corporate_proxy(const OBID& id);
    // The corporate of a result row; the row is read when read is not 0.
    Corporate_proxy(const DatabaseObject& row, int read);
    // A new corporate (present, not yet stored) named name in directory, with the release tag
    // of this system and the connection parameters of the process-wide Database.
    Corporate_proxy(const String& name, const String& directory);
    ~Corporate_proxy() override;

    // ---- opening and creating a repository ----
    // The corporate of the repository database that the six connection values name (the
    // password in scrambled form), with the database connected, the lock manager bound, the
    // file-system action log in the repository directory and an interrupted earlier
    // transaction replayed; the row just read, state 2. With trusted 0 the client must hold
    // the read right on the corporate, otherwise the corporate must join the object cache.
    // Null on failure: 112152 closes every failure that raised a message of its own (a
    // failed transaction begin, recovery or commit leaves only their messages); the database
    // stays connected after a failure from the lock manager's binding on. Before it: 112159
    // with 112086's text when "corporate0" cannot be read or names no corporate, 112119 for
    // another release, 112173 (when missing) and 112159 with the identifier when the
    // corporate's row cannot be read.
    static Corporate open(const String& host, const String& server, const String& directory,
                          const String& databaseName, const String& user, const String& password, int trusted);
    // A new, empty repository: the name loses its white space (cut to 80), the server is
    // defined with the name server (RepositoryServerDefinition.h) and its id becomes
    // theImplemId, the database is created (the password given plain, kept plain by the
    // corporate), the corporate made with its tables and storage (runCreateScript, create)
    // in directory, and the definition acknowledged. Null on failure; a failure after the
    // definition cancels it (and erases the database once it exists). 112133 with "corporate "
    // and the name for a refused name, 118007 with a directory that is missing, 112116 when the
    // server cannot be defined, 112117 when the corporate object cannot be made, 112115 with
    // the database name, and 112133 with the identifier when the tables, the storage or the
    // commit failed.
    static Corporate createCorporate(const String& name, const String& host, const String& server,
                                     const String& databaseDirectory, const String& databaseName,
                                     const String& user, const String& password, const String& directory);

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns, fromRow: "corporate": the table engine's base name.
#include "repository/rows/Corporate_members.inc"

    // ---- attribute readers ----
    using CorporateNames::name;
    String corporateName() override { return name_; }
    String databaseHost() override { return databaseHost_; }
    String databaseServer() override { return databaseServer_; }
    Location databaseDirectory() override { return Location(databaseDirectory_); }
    String databaseName() override { return databaseName_; }
    String databaseUser() override { return databaseUser_; }
    String databasePassword() const { return databasePassword_; }
    // ZQ_dbms, or the empty text; the corporate's own data is not used.
    String dbms() override;
    // After checkDatabase and loading; "." on failure.
    Location directory() override;
    // After checkDatabase and loading; empty on failure.
    String release() override;
    // After checkDatabase and loading; null on failure.
    ProjectList projectList() override;
    // After checkDatabase (unloaded); null on failure.
    ModelList modelList() override;
    FSDir repositoryDirectory() override { return repositoryDirectory_; }
    const FSDir& tmpDirectory() const { return tmpDirectory_; }
    long maxTableId() const { return maxTableId_; }

    // ---- users ----
    // The users in name order; empty when the corporate cannot be reached.
    ORB_Sequence<User> users() override;
    // The user of exactly the name's key, or null.
    User findUser(const String& name) override;
    // createUserLocal with the creator check, in its own transaction level.
    User createUser(const String& name) override;
    // The current client's user of this corporate (else the guest); null when unreachable.
    User currentUser() override;
    // The user "Guest", looked up once it is found; null after 112173.
    User guestUser() override;
    // The user of that name, created when missing, holding "SuperUser" at this level; null
    // on failure. The conversion calls it with the login name of the process's user.
    User ensureSuperUser(const String& name);
    // 112280 for the current user, 112109 for the guest; else destroyed and out of the index.
    int removeUser(const User& user) override;

    // ---- roles and corporate groups ----
    ORB_Sequence<Role> roles() override;
    Role findRole(const String& name) override;
    Role createRole(const String& name) override;
    Role createRole(const String& name, int check) override;
    int removeRole(const Role& role) override;
    ORB_Sequence<CorporateGroup> corporateGroups() override;
    CorporateGroup findCorporateGroup(const String& name) override;
    int removeCorporateGroup(const CorporateGroup& cg) override;
    // The part that holds the roles and groups, for what no ORB operation does: a saved group
    // publishing itself (createCorporateGroup) and a group taken over (adoptCorporateGroup).
    CorporateRolesAndGroups& rolesAndGroups() { return rolesAndGroups_; }

    // ---- projects and models ----
    // Listed and found through the project and model lists. A new one is created under the
    // corporate's write lock, the list's insert right and the class record's create right
    // checked and a new table id reserved for it. A row of another repository's corporate is
    // taken over keeping its table id when it is this corporate's and no project or model of
    // it uses that id yet (the counter raised to it, keepTableId), and with a new one
    // otherwise. Failures are raised with module corporate and closed by 112133 naming the
    // project or model.
    ORB_Sequence<Project> projects() override;
    Project findProject(const String& name) override;
    Project createProject(const String& name) override;
    Project importProject(DatabaseObject& row);
    ORB_Sequence<Model> models() override;
    Model findModel(const String& name, const String& type) override;
    Model createModel(const String& name, const String& type) override;
    Model importModel(DatabaseObject& row);
    // The next table id, which a new project or model takes, stored; 0 on failure.
    long reserveTableId();

    // ---- small services ----
    // checkDatabase, then findOrCreateCustomFileVersion.
    CustomFileVersion createCustomFileVersion(const String& name, const FileType& type) override;
    // The current client's chosen level; null stores "none chosen". Nothing is checked.
    void clientSecurityLevel(const SecurityLevel& newLevel) override;
    // A copy of theSMFactoryId (nil).
    OBID getSMFactoryId() override;
    // The ORB method "destroy()": checkDatabase, loading, then destroy(): 0 or -1.
    int destroyCorporate() override;

    // ---- overrides of the bases ----
    TableOwner* tableOwner() override { return this; }
    // 112011 with name().
    String fullName() override;
    Corporate corporate() override;
    SecurityLevel securityLevel() override;
    CustomLevel customLevel() override;
    // The projects as security levels; empty without a database or project list.
    ORB_Sequence<SecurityLevel> subLevels() override;
    // The repository directory.
    const FSDir& levelDirectory() override { return repositoryDirectory_; }
    // None: the corporate is the outermost custom level version.
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion& context) override;
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // Every attribute reset, the indexes dropped; the guest stays.
    void clearCache() override;
    // The fetch (see above); 112174 with the identifier for a deleted corporate.
    int load() override;
    // The thirteen default class records: 0, or -1 at the first failure.
    int createControlledClasses() override;
    // The storage (see above): 0 or -1. destroy raises 112140 with the identifier when the name
    // is not one plain component (after 112405 with the repository directory), the destroy
    // right is refused, "corp_destroy" fails or the database or the directory is not erased.
    int create() override;
    int destroy() override;
    // The custom level version, custom level, level and object parts, then the project list
    // (112125 with the identifier when the list refuses).
    int copyRights(const RightsIndex& rights) override;

    // ---- members the other corporate classes use ----
    // "corp_create" run and the row probed: 0 or -1 (the whole error stack cleared; 112134 when
    // the template is missing or its script failed).
    int runCreateScript();
    // checkDatabase, then loading: 0 or -1.
    int reachable();
    // The rows of the corporate group version table with the version's identifier; 0 on failure
    // (112159 with the table).
    int corporateGroupVersionCount(const CorporateGroupVersion& version);

    // 0 when the process-wide Database is the connected one, else -1 after 112118.
    static int checkDatabase();
    // 0 when name holds neither '/' nor '\', else -1 after 112300.
    static int checkName(const String& kind, const String& name);
    // 112011 with the name.
    static String fullName(const String& name);
    // The user key of a name (see above).
    static String userKey(const String& name);

protected:
    // For a derived class that builds the shared bases itself.
    Corporate_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "corporate";
    static constexpr int kLineNoDatabase = 905;  // 112118: no connected database
    static constexpr int kLineDeleted = 921;  // 112174: a deleted corporate
    static constexpr int kLineGroupVersionCount = 1595;  // 112159: the group versions not counted
    static constexpr int kLineCreateScriptMissing = 606;  // 112134: "corp_create" missing
    static constexpr int kLineCreateScriptFailed = 610;  // 112134: "corp_create" failed
    static constexpr int kLineNotPlainName = 632;  // 112405: not one plain name
    static constexpr int kLineDestroyRefused = 636;  // 112140: not a plain name, or no destroy right
    static constexpr int kLineDestroyScript = 655;  // 112140: "corp_destroy" failed
    static constexpr int kLineEraseFailed = 660;  // 112140: the database or directory kept
    static constexpr int kLineProjectListRights = 682;  // 112125: the project list refused
    static constexpr int kLineNotConnected = 1181;  // 112152: no connection
    static constexpr int kLineLockManager = 1187;  // 112152: the lock manager
    static constexpr int kLineNoCorporateRow = 1200;  // 112159: "corporate0" not read
    static constexpr int kLineNoCorporateRowClose = 1201;  // 112152 after kLineNoCorporateRow
    static constexpr int kLineOtherRelease = 1206;  // 112119: another release
    static constexpr int kLineOtherReleaseClose = 1207;  // 112152 after kLineOtherRelease
    static constexpr int kLineNoObject = 1213;  // 112159: no object for the identifier
    static constexpr int kLineNoObjectClose = 1214;  // 112152 after kLineNoObject
    static constexpr int kLineNoCorporate = 1220;  // 112159: the object is no corporate
    static constexpr int kLineNoCorporateClose = 1221;  // 112152 after kLineNoCorporate
    static constexpr int kLineRowMissing = 1239;  // 112173: the corporate's row is missing
    static constexpr int kLineRowNotRead = 1241;  // 112159: the corporate's row not read
    static constexpr int kLineRowNotReadClose = 1242;  // 112152 after kLineRowNotRead
    static constexpr int kLineNotReadable = 1249;  // 112152: no read right
    static constexpr int kLineNotCached = 1259;  // 112152: not in the object cache
    static constexpr int kLineOpenGrowth = 1271;  // 112152: the opening raised
    static constexpr int kLineBadCorporateName = 1300;  // 112133: the name refused
    static constexpr int kLineNoDirectory = 1314;  // 118007: the directory is missing
    static constexpr int kLineNotDefined = 1332;  // 112116: the server not defined
    static constexpr int kLineNoCorporateObject = 1340;  // 112117: no corporate object
    static constexpr int kLineCorporateObjectFailed = 1349;  // 112117: its fetch raised
    static constexpr int kLineDatabaseNotCreated = 1356;  // 112115: the database not created
    static constexpr int kLineTablesNotCreated = 1391;  // 112133: the tables
    static constexpr int kLineStorageNotCreated = 1399;  // 112133: the storage
    static constexpr int kLineCreationNotCommitted = 1408;  // 112133: the commit
    static constexpr int kLineProjectLookup = 1844;  // 112133: the project look-up raised
    static constexpr int kLineProjectExists = 1847;  // 112172: the project exists
    static constexpr int kLineProjectExistsClose = 1848;  // 112133 after kLineProjectExists
    static constexpr int kLineProjectInsertRefused = 1855;  // 112133: the list's insert right
    static constexpr int kLineProjectCreateRefused = 1862;  // 112133: the create right
    static constexpr int kLineProjectNoTableId = 1866;  // 112133: no table id
    static constexpr int kLineProjectInsertFailed = 1880;  // 112133: the insert failed
    static constexpr int kLineModelLookup = 1969;  // 112133: the model look-up raised
    static constexpr int kLineModelExists = 1972;  // 112172: the model exists
    static constexpr int kLineModelExistsClose = 1973;  // 112133 after kLineModelExists
    static constexpr int kLineModelInsertRefused = 1980;  // 112133: the list's insert right
    static constexpr int kLineModelCreateRefused = 1987;  // 112133: the create right
    static constexpr int kLineModelNoTableId = 1991;  // 112133: no table id
    static constexpr int kLineModelInsertFailed = 2005;  // 112133: the insert failed

    // 112152 at line: null.
    static Corporate notOpened(int line);
    // 112159 at line naming the corporate table, then 112152 at closeLine: null.
    static Corporate unreadable(int line, int closeLine);
    // The corporate whose identifier "corporate0" holds, when its release is this system's; null
    // after the messages of the step that failed.
    static Corporate namedCorporate();
    // The closing message number of a failed creation at line, then the definition withdrawn: null.
    static Corporate withdrawn(RepositoryServerDefinition& definition, int number, int line);
    // The server defined under the name and the new corporate made and fetched; null after the
    // closing message, with the definition withdrawn.
    static Corporate definedCorporate(RepositoryServerDefinition& definition, const String& name);

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The attributes of a new or cleared corporate.
    void resetAttributes();
    // The six connection texts from the process-wide Database.
    void copyConnection();
    // The repository and tmp directories from the directory and name.
    void computeDirectories();
    // The template with the seven variables, run as a script: 0, 1 when it was not found or
    // did not expand, -1 when a statement failed.
    int runTemplate(const char* name, int continueOnFailure);
    // The steps of create after the directory exists: 0 or -1.
    int createParts();
    int createProjectList();
    int createModelList();
    // The steps of destroy after the name check: 0 or -1.
    int destroyStorage();
    // The user, role and corporate-group indexes dropped.
    void dropIndexes();
    // The steps of open after its transaction level began, on the corporate that
    // "corporate0" names: 0 or -1.
    int openSteps(int trusted);
    // The attributes of a new repository: cleared, then name, connection (the password as
    // given), directory made absolute, the repository directory under directory as given.
    void takeNewRepository(const String& name, const String& directory, const String& password);
    // The tables, storage and commit of a new repository in a level of their own: 0, or -1
    // with the work undone, the database erased and the definition cancelled.
    int buildNewRepository(RepositoryServerDefinition& definition);
    int abandonNewRepository(RepositoryServerDefinition& definition, int line);

    // ---- projects and models ----
    // The steps of the operations inside their levels or locks.
    Project createProjectLocked(const String& name);
    Project refuseProject(int line, const String& name);
    Model createModelLocked(const String& name, const String& type);
    Model refuseModel(int line, const String& name, const String& type);
    Project importProjectLocked(DatabaseObject& row);
    Model importModelLocked(DatabaseObject& row);
    // The table id a taken-over row keeps (0: a new one is needed), maxTableId raised to it.
    long importedTableId(const DatabaseObject& row, bool inUse);
    int givenTableId(DatabaseObject& row, long& tableId);
    // The counter raised to tableId, a table id that a project or model of another corporate
    // brings, and stored; nothing when the counter is there already.
    void keepTableId(long tableId);

    String name_;
    String databaseHost_;
    String databaseServer_;
    String databaseDirectory_;
    String databaseName_;
    String databaseUser_;
    String databasePassword_;
    String directory_;
    String release_;
    ProjectList projectList_;
    ModelList modelList_;
    long maxTableId_ = 0;
    FSDir repositoryDirectory_;
    FSDir tmpDirectory_;
    CorporateUsers users_{*this};
    CorporateRolesAndGroups rolesAndGroups_{*this};
};
