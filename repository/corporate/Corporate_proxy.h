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
// corporate holds with their indexes and the guest. Its projects and models are its own.
//
// Failures are raised with module corporate at the lines of their operations (see the .cpp);
// the user, role and corporate-group indexes refuse a duplicate with 112092, then the
// operation's own message. A null handle argument gets 112173 with its class name, then the
// operation's closing message and its failure value.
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
#include "repository/SavedGroup.h"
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
    // stays connected after a failure from the lock manager's binding on.
    static Corporate open(const String& host, const String& server, const String& directory,
                          const String& databaseName, const String& user, const String& password, int trusted);
    // A new, empty repository: the name loses its white space (cut to 80), the server is
    // defined with the name server (RepositoryServerDefinition.h) and its id becomes
    // theImplemId, the database is created (the password given plain, kept plain by the
    // corporate), the corporate made with its tables and storage (runCreateScript, create)
    // in directory, and the definition acknowledged. Null on failure; a failure after the
    // definition cancels it (and erases the database once it exists).
    static Corporate createCorporate(const String& name, const String& host, const String& server,
                                     const String& databaseDirectory, const String& databaseName,
                                     const String& user, const String& password, const String& directory);

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // "corporate": the table engine's base name.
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
    // A new user of the name's key, stored with its own role; null on failure. Nothing in the
    // system calls it (createUser and the initial user go to the delegate); it completes the
    // class's interface.
    User createUserLocal(const String& name, int checkCreator);
    // The user "Guest", looked up once it is found; null after 112173.
    User guestUser() override;
    // The client's user, "SuperUser" and its link (use 2), "Guest": 0 or -1.
    int createInitialUsers();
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
    // The group of that name published by savedGroup, made when missing; null on failure.
    CorporateGroup createCorporateGroup(const SavedGroup& savedGroup, const String& name);
    // A group of another corporate's row made one of this corporate; null on failure. Nothing
    // in the system calls it; it completes the class's interface.
    CorporateGroup adoptCorporateGroup(DatabaseObject& row);
    int removeCorporateGroup(const CorporateGroup& cg) override;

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
    // The fetch (see above).
    int load() override;
    // The thirteen default class records: 0, or -1 at the first failure.
    int createControlledClasses() override;
    // The storage (see above): 0 or -1.
    int create() override;
    int destroy() override;
    // The custom level version, custom level, level and object parts, then the project list.
    int copyRights(const RightsIndex& rights) override;

    // ---- members the other corporate classes use ----
    // "corp_create" run and the row probed: 0 or -1 (the whole error stack cleared).
    int runCreateScript();
    // checkDatabase, then loading: 0 or -1.
    int reachable();
    // The rows of the corporate group version table with the version's identifier; 0 on failure.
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
    static constexpr int kLineNoDatabase = 905;
    static constexpr int kLineDeleted = 921;
    static constexpr int kLineGroupVersionCount = 1595;
    static constexpr int kLineCreateScriptMissing = 606;
    static constexpr int kLineCreateScriptFailed = 610;
    static constexpr int kLineNotPlainName = 632;
    static constexpr int kLineDestroyRefused = 636;
    static constexpr int kLineDestroyScript = 655;
    static constexpr int kLineEraseFailed = 660;
    static constexpr int kLineProjectListRights = 682;
    static constexpr int kLineNotConnected = 1181;
    static constexpr int kLineLockManager = 1187;
    static constexpr int kLineNoCorporateRow = 1200;
    static constexpr int kLineNoCorporateRowClose = 1201;
    static constexpr int kLineOtherRelease = 1206;
    static constexpr int kLineOtherReleaseClose = 1207;
    static constexpr int kLineNoObject = 1213;
    static constexpr int kLineNoObjectClose = 1214;
    static constexpr int kLineNoCorporate = 1220;
    static constexpr int kLineNoCorporateClose = 1221;
    static constexpr int kLineRowMissing = 1239;
    static constexpr int kLineRowNotRead = 1241;
    static constexpr int kLineRowNotReadClose = 1242;
    static constexpr int kLineNotReadable = 1249;
    static constexpr int kLineNotCached = 1259;
    static constexpr int kLineOpenGrowth = 1271;
    static constexpr int kLineBadCorporateName = 1300;
    static constexpr int kLineNoDirectory = 1314;
    static constexpr int kLineNotDefined = 1332;
    static constexpr int kLineNoCorporateObject = 1340;
    static constexpr int kLineCorporateObjectFailed = 1349;
    static constexpr int kLineDatabaseNotCreated = 1356;
    static constexpr int kLineTablesNotCreated = 1391;
    static constexpr int kLineStorageNotCreated = 1399;
    static constexpr int kLineCreationNotCommitted = 1408;
    static constexpr int kLineProjectLookup = 1844;
    static constexpr int kLineProjectExists = 1847;
    static constexpr int kLineProjectExistsClose = 1848;
    static constexpr int kLineProjectInsertRefused = 1855;
    static constexpr int kLineProjectCreateRefused = 1862;
    static constexpr int kLineProjectNoTableId = 1866;
    static constexpr int kLineProjectInsertFailed = 1880;
    static constexpr int kLineModelLookup = 1969;
    static constexpr int kLineModelExists = 1972;
    static constexpr int kLineModelExistsClose = 1973;
    static constexpr int kLineModelInsertRefused = 1980;
    static constexpr int kLineModelCreateRefused = 1987;
    static constexpr int kLineModelNoTableId = 1991;
    static constexpr int kLineModelInsertFailed = 2005;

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
