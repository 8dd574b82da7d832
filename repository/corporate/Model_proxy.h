// Model_proxy: a named and typed unit of work of a corporate with database tables of its own
// (named with the model's own table id) and a directory of its own under the repository
// directory (module model). Its row lives in "model" followed by the table id of its
// identifier (the corporate's, so "model0"); its columns are those of its description,
// repository/generated/Model.orb. The directory column holds the directory's name relative to
// the repository directory.
//
// Opening takes a lock on the model's open token (an identifier of class "ModelToken" made
// at creation) through the lock manager: type 3 exclusive, 2 shared. An exclusive open of an
// unreserved model reserves it for the current user and its close undoes that reservation.
// Whether this proxy holds the model open lives only in the process. A reservation is stored
// in the row: the reserving user's name, comments and time.
//
// Creation (create, the row insertion of the controlled-object base) runs the SQL template
// "model_create" before the row is written and "model_destroy" when a later step fails;
// destruction (destroy, the row deletion) holds an exclusive open while the row, the rights
// and the tables go. The ORB method "destroy()" is destroyModel. Neither makes nor removes the
// model directory on disk.
//
// The getter name() is also the text that Persistent_proxy's message insertion prints, so
// messages name a model by fullName() (message 112044 with the name and type) explicitly.
// Failures are raised with module model at the lines of the kLine constants below; each
// operation says which messages it raises.
#pragma once

#include "base/Date.h"
#include "base/String.h"
#include "repository/Corporate.h"
#include "repository/Model.h"
#include "repository/Model_operations.h"
#include "repository/User.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/TableOwner.h"
#include "repository/files/FSDir.h"
#include "services/Types.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class DatabaseObject;

class Model_proxy : public TableOwner, public virtual ControlledObject_proxy, public virtual Model_operations {
public:
    // The lock types of an exclusive and a shared open.
    static constexpr LockType kExclusiveOpen = 3;
    static constexpr LockType kSharedOpen = 2;

    // An existing model, not yet fetched; its directory name is ".".
    explicit Model_proxy(const OBID& id);
    // The model of a result row; the row is read when read is not 0.
    Model_proxy(const DatabaseObject& row, int read);
    // A new model (present, not yet stored) of corporate with its own table id, named by the
    // first free directory name "model%03d", "model%03d-1", ... under the repository directory.
    Model_proxy(const Corporate& corporate, long tableId, const String& name, const String& type);
    // A model restored from a row of another source, with its own table id: the named columns.
    Model_proxy(const Corporate& corporate, long tableId, const DatabaseObject& row);
    ~Model_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "model" followed by the table id of the identifier.
    // tableBaseName: "model": the table engine's base name.
    // describeColumns: The controlled-object columns, then columns 3 to 14.
    // fromRow: The model of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/Model_members.inc"

    // The stored attributes, after fetching; empty texts, a Date of 0 and 0 when that fails.
    String name() override;
    String type() override;
    String creator() override;
    Date createTime() override;
    int reserved() override;
    Date reserveTime() override;
    String reserveUser() override;
    String reserveComments() override;

    // The users holding an open lock, each once, in the order of their first lock.
    ORB_Sequence<User> currentUsers() override;
    // Renames the model under an exclusive open: 0 or -1 (112172 for a name and type the
    // corporate has; a failure is closed by 112276 with the model and the new name).
    int name(const String& newName) override;
    // Reserves the model for the current user: 0 or -1 (0 at once when it already is). 112321
    // with the reserving user and the model when another user holds it; a failure is closed by
    // 112320 with the model.
    int reserve(const String& comments) override;
    // Takes the reservation back (the reserving user or a "SuperUser"): 0 or -1. 112325
    // without module for an unreserved model, 112322 with the model and the user when another
    // process holds it open, 112324 with the model for another user's reservation; a failure
    // is closed by 112323 with the model.
    int unreserve() override;
    // The ORB method "destroy()": destroy() inside a transaction level: 0 or -1.
    int destroyModel() override;
    // The directory's name relative to the repository directory; "." when unloadable.
    Location repositoryDirectory() override;
    // The table id as held, without fetching (0 before the row was read).
    int ownerId() override;

    // The corporate, fetched first when not yet fetched; null without one.
    TableOwner* tableOwner() override;
    // modelFullName of the name and type; empty when unloadable.
    String fullName() override;
    // The corporate; null when unloadable.
    Corporate corporate() override;
    // The corporate's security level; null when unloadable.
    SecurityLevel securityLevel() override;
    // The record of "Model" at the corporate's level; null after 112173 with 112013's text.
    ControlledClass controlledClass() override;
    // Controlled_proxy's at the corporate's level, whatever level is passed.
    int access(Controlled::Action action, const SecurityLevel& level, int report) override;
    // The model directory, after trying to fetch the row.
    FSDir directory();

    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // Drops the fetched attributes; the directory and the open state stay.
    void clearCache() override;
    // The creation: class record and right 2, the tables, the open token and creator, then
    // the controlled-object creation: 0 or -1 (the tables dropped again on a later failure).
    // 112133 with the model when there is no class record, the creation or the tables are
    // refused, or there is no current user.
    int create() override;
    // The removal under an exclusive open: out of the corporate's list, the row and rights,
    // the tables: 0 or -1 (a failure is closed by 112140).
    int destroy() override;

    // Takes the open lock (readOnly 0 also asks the modify right; exclusive reserves an
    // unreserved model): 0 or -1. 112316 with the model when this proxy holds it open
    // already, 112321 with the reserving user and the model when another user reserved it,
    // 112317 (see below) when the lock is refused; a failure is closed by 112314 (exclusive)
    // or 112315 with the model.
    int open(int readOnly, int exclusive, const String& comments);
    // Releases the open lock (and the reservation open made): 0, or -1 (112319 with the model
    // when it is not open; a failure is closed by 112318 with the model).
    int close();
    // Runs "model_create" / "model_destroy": 0 or -1. createTables raises 112133 with 112261's
    // text without template, with 112263's when the script failed; destroyTables 112140 with
    // 112263's text.
    int createTables();
    int destroyTables();
    // Inserts the row of a restored model alone: no tables, no permission check: 0 or -1.
    int storeRow();

    // Whether this proxy holds the model open, the reservation is open's and the lock.
    int isOpened() const { return opened_; }
    int isReservedByOpen() const { return reservedByOpen_; }
    LockId openLock() const { return openLock_; }

    // The name and type keys, fetched first when not yet fetched: the model list's index.
    static KeyedValue<String>* nameKey(const Model& model);
    static KeyedValue<String>* typeKey(const Model& model);
    // The text of message 112044 with the name and type: how messages name a model.
    static String modelFullName(const String& name, const String& type);
    // The first free directory name under repository for table id tableId into name: 0, or
    // -1 when a candidate's existence cannot be told (the system error stays on the stack).
    static int freeDirectoryName(const FSDir& repository, long tableId, String& name);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "model";
    static constexpr int kLineNoClass = 312;  // 112173: no record of "Model"
    static constexpr int kLineCreateRefused = 331;  // 112133: the class record, creation or tables
    static constexpr int kLineNoCurrentUser = 338;  // 112133: no current user
    static constexpr int kLineScriptFailed = 372;  // 112133: createTables' script failed
    static constexpr int kLineNoTemplate = 378;  // 112133: createTables without template
    static constexpr int kLineDropFailed = 391;  // 112140: destroyTables failed
    static constexpr int kLineOpenTwice = 457;  // 112316: open while open here
    static constexpr int kLineReservedByOther = 470;  // 112321: reserved by another user
    static constexpr int kLineInUse = 501;  // 112317: the open lock refused
    static constexpr int kLineNotOpened = 531;  // 112319: close when not open
    static constexpr int kLineLockedElsewhere = 602;  // 112322: unreserve while open elsewhere
    static constexpr int kLineNotYours = 591;  // 112324: unreserve of another user's reservation
    static constexpr int kLineNameTaken = 640;  // 112172: rename to a name and type the corporate has

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The corporate's repository directory (the corporate fetched first); "." without one.
    FSDir corporateDirectory();
    // The model directory from the corporate's and the directory name.
    void computeDirectory();
    // Runs the template with the five variables: 0, 1 when the template was not found or did
    // not expand, -1 when the script failed.
    int runTemplate(const char* name);
    // The current user's name into userName: 0, or -1 without a user or row.
    int requireCurrentUser(String& userName);
    // The locks on the open token of either open kind; an empty sequence when none.
    ORB_Sequence<LockId> openTokenLocks();
    // The steps of open after its guard and level.
    int openSteps(int readOnly, int exclusive, const String& comments);
    int closeSteps();
    int unreserveSteps();
    int renameSteps(const String& newName);
    // Writes the reservation into the row: 0 or -1.
    int storeReservation(short flag, const String& user, const String& comments, const Date& time);
    // After a refused open lock: 112317 with the current users when the lock manager's
    // newest message is 116009, then the reservation open made is undone.
    void refuseOpen();
    // Releases the open lock and resets the open state, so that the model can be opened again.
    void releaseOpenLock();

    Corporate corporate_;
    OBID openToken_;
    String creator_;
    Date createTime_;
    short reserved_ = 0;
    String reserveUser_;
    String reserveComments_;
    Date reserveTime_;
    String directoryName_;
    FSDir directory_;
    KeyedValue<String> name_;
    KeyedValue<String> type_;
    int opened_ = 0;
    int reservedByOpen_ = 0;
    LockId openLock_ = 0;
    // The directory search of the creation constructor could not tell whether a name is free:
    // create refuses the model.
    bool directoryUnknown_ = false;
};
