// Persistent_proxy: the virtual base of every repository implementation class. It ties an
// ORB object (identifier and state word, orb/ORB_proxy.h) to one row of its class's table,
// keyed by the identifier column "c_id".
//
// It fetches the row when the object is first used (load, the ORB's fetch slot) and again
// after invalidation (reload, the ORB's refetch slot), inserts, updates and deletes the row,
// reports changes and deletion to the repository transaction (repository/core/Transaction.h),
// joins the object cache (repository/core/CacheControl.h) and takes lock-manager locks on the
// object for the current caller (repository/core/LockClient.h). Every statement runs on the
// process-wide Database (theDatabase()).
//
// State words here: 0 no identity yet, 1 not yet fetched (also after unload, the ORB's
// invalidate slot), 2 present, 3 stale (reload treats it as 1), 4 deleted (a fetch found no
// row, or the deletion was carried out).
//
// Failures are raised with module "persistprx" at the fixed lines of the kLine constants below
// (repository/core/ServerMessages.h), each naming the object by persistentObjectText; each
// operation says which messages it raises. Two FATALs come without module or line, each
// followed by the object adapter's fatal exit (process status 1): 112118 when the process-wide
// Database is not the connected one at a fetch, 112159 for another SQL failure of a load.
//
// The row pattern of every class X_proxy derived from it: a class-wide
//     static void describeColumns(DatabaseObject& row);  // the base's columns, then X's
//     void describeRow(DatabaseObject& row) override { describeColumns(row); }
// the list that the table engine restores with (convert/TableDump.h) and that the object's
// SELECT binds; the virtual has a name of its own because C++ allows no static member beside
// a virtual one of the same signature. proxyFromRow / fromRow below give the object of a row
// read elsewhere.
//
// One thread; exclusion between processes is by the lock manager and the database.
#pragma once

#include "base/String.h"
#include "orb/ORB_proxy.h"
#include "services/LockDescription.h"

#include <cstdint>

class CacheControl;
class DatabaseObject;
class Message;
class TableOwner;
struct ORB_ClassInfo;

class Persistent_proxy : public virtual RTTI, public virtual RefCounted, public virtual ORB_proxy {
public:
    // The WHERE texts of the statements, to which the identifier's quoted text is joined.
    static constexpr const char* kSelectCondition = "c_id =";
    static constexpr const char* kChangeCondition = "c_id = ";

    // The ORB_proxy base is a virtual one, which the most derived class builds. When that
    // class left it without identity (state 0), each of the first three constructors assigns
    // it through setId; otherwise they leave it as it is.
    // An existing object in the given state.
    Persistent_proxy(const OBID& id, int state);
    // The object of a row: the mandatory "c_id" (a nil one is fatal), state 2.
    explicit Persistent_proxy(const DatabaseObject& row);
    // A new object of class cls: a fresh identifier with the process's implementation id
    // (theImplemId) and the owner's table id as extra word, state 2.
    Persistent_proxy(const ORB_ClassInfo& cls, uint32_t tableId);
    Persistent_proxy(const ORB_ClassInfo& cls, const TableOwner& owner);
    // Nil identifier, state 0 (a derived constructor assigns both through setId).
    Persistent_proxy();
    // Leaves the object's cache entry; the ORB_proxy part takes it out of the dictionary.
    ~Persistent_proxy() override;

    const std::type_info& typeId() const override;
    // This for Persistent_proxy, else ORB_proxy's answer.
    void* castTo(const std::type_info& type) override;

    // The ORB's fetch, refetch and cache-reset slots.
    int state() override;
    int state2() override;
    void dropCachedState() override;

    // The table of the object's row: the class's base name followed by the table id.
    virtual String tableName() = 0;
    // The corporate, project or model whose table id the table carries.
    virtual TableOwner* tableOwner() = 0;
    // The text naming the object in messages: persistentObjectText here.
    virtual String name();
    // Joins the cache under the object's own identifier, or refreshes its entry's cache lock.
    virtual void touchCache();
    // Fetch: the new state word (see the .cpp for each state). 112174 when the object is
    // deleted, 112173 when there is no row (SQLCODE 100).
    virtual int load();
    // Fetch again: the new state word. 112174 when the object is deleted, 112173 when there is
    // no row, 112159 for another SQL failure.
    virtual int reload();
    // The deferred write of the commit: 0 here (negative: failure).
    virtual int store();
    // The object's attributes into row / from row / the column layout of the object's class
    // (names and types, no values) into row: its class-wide describeColumns.
    virtual void writeRow(DatabaseObject& row) = 0;
    virtual void readRow(const DatabaseObject& row) = 0;
    virtual void describeRow(DatabaseObject& row) = 0;
    // Drops the fetched attributes: state 1 (derived classes also reset their attributes).
    virtual void unload();
    // Writes the row with messages, cache and transaction bookkeeping: 0 or -1. updateRow
    // raises 112173 when there is no row, then 112165; insertRow 112165, then 112133;
    // deleteRow 112173 when there is no row, then 112157 and 112140.
    virtual int updateRow();
    virtual int insertRow();
    virtual int deleteRow();
    // The plain statements: 0 or -1 (the Database's status tells why).
    virtual int selectById();
    virtual int insertStatement();
    virtual int updateStatement();
    virtual int deleteStatement();

    // 0 when the object is present (refreshed through the ORB first when it is not), else -1.
    int ensureLoaded();
    // A lock of type (2 read, 3 write) on this object for the current caller; 0 when refused.
    LockId lock(int type, const String& reason);
    // Releases the current caller's locks on this object: 0 or -1.
    int unlock();
    // Reads row into the object when its state is 1 or 3 (a present object keeps its image).
    void takeRow(const DatabaseObject& row);

    // A fresh identifier for a new object of class cls with the process's implementation id
    // and the owner's table id as extra word.
    static OBID newObjectId(const ORB_ClassInfo& cls, uint32_t tableId);

    // The object's cache entry (not owned), null while it has none.
    CacheControl* cacheEntry() const { return cacheEntry_; }

protected:
    // The entry field itself, for a class whose objects join the entry of their owner
    // (CacheControl::join with the owner's identifier) in their touchCache.
    CacheControl*& cacheEntryField() { return cacheEntry_; }

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "persistprx";
    static constexpr int kLineLoadDeleted = 219;  // 112174: load of a deleted object
    static constexpr int kLineLoadNoRow = 236;  // 112173: load without row
    static constexpr int kLineReloadDeleted = 265;  // 112174: reload of a deleted object
    static constexpr int kLineReloadNoRow = 284;  // 112173: reload without row
    static constexpr int kLineReloadNotRead = 289;  // 112159: another SQL failure of a reload
    static constexpr int kLineInsertNotWritten = 420;  // 112165: insertRow
    static constexpr int kLineInsertNotCreated = 421;  // 112133: insertRow
    static constexpr int kLineDeleteNoRow = 446;  // 112173: deleteRow without row
    static constexpr int kLineDeleteNotDeleted = 447;  // 112157: deleteRow
    static constexpr int kLineDeleteNotDestroyed = 448;  // 112140: deleteRow
    static constexpr int kLineUpdateNoRow = 471;  // 112173: updateRow without row
    static constexpr int kLineUpdateNotWritten = 472;  // 112165: updateRow

    // The cache keeps the entry field of its members.
    friend class CacheControl;

    // The select step shared by load and reload, for a state of 1.
    int fetch(int notFoundLine, bool otherFailureFatal);

    CacheControl* cacheEntry_ = nullptr;
};

// "Persistent object " followed by the identifier's text form.
String persistentObjectText(const Persistent_proxy* object);
// Inserts "?" for null, else the object's name().
Message& operator<<(Message& message, const Persistent_proxy* object);

// The mandatory "c_id" of row (a nil identifier is fatal in the database layer).
OBID rowIdentifier(const DatabaseObject& row);

// The object whose "c_id" is in row, as Proxy (the class registered for descriptor, looked up
// typed as orb/ORB_Handle.h does): the proxy the ORB holds, else one made by the class's
// factory; the row is read into it when its state is 1 or 3. Null when no proxy of that class
// results (with the ORB's messages).
template <class Proxy>
Proxy* proxyFromRow(const ORB_ClassInfo& descriptor, const DatabaseObject& row) {
    Proxy* proxy = ORB_typedProxy<Proxy>(descriptor, rowIdentifier(row));
    if (proxy != nullptr) proxy->takeRow(row);
    return proxy;
}

// The same as a handle, whose proxy class is Handle::Proxy.
template <class Handle>
Handle fromRow(const ORB_ClassInfo& descriptor, const DatabaseObject& row) {
    return Handle(proxyFromRow<typename Handle::Proxy>(descriptor, row));
}
