// RepositoryObject_proxy: the base of every repository class, over Persistent_proxy. It
// defines the operations every implementation class starts with, in this order: typeId,
// castTo, packObject, fullName, corporate, the five locking ORB methods lockForWrite,
// lockForRead, unlock, edit and quit, the destructor, name, isChangeable, checkPermission,
// writeRow, readRow and touch; and the root column "c_id" of every table.
//
// An object names itself in messages by fullName() ("Object with id " and the identifier
// here; classes answer the text of a FullName); operator<< below inserts that text for a
// handle, and the same text names an object that is a duplicate key of an index.
//
// Locks are taken at the lock manager for the current caller (Persistent_proxy::lock) and
// released by object and caller. Failures are raised with module "repositobj" at the lines
// of the kLine constants below, each naming the object by its name(); each operation says
// which messages it raises.
//
// The class's vtable and packObject come with its generated class file (the image: the
// ORB_proxy part once, then fullName and corporate); everything else here is inline or in
// repository/core, so that the core never needs the generated library's code.
#pragma once

#include "repository/RepositoryObject_operations.h"
#include "repository/core/Persistent_proxy.h"
#include "repository/core/TableOwner.h"

#include <typeinfo>

class DatabaseObject;
class Message;
class PackedObject;

class RepositoryObject_proxy : public virtual Persistent_proxy, public virtual RepositoryObject_operations {
public:
    // Action bits of the access check used here.
    static constexpr int kReadAction = 0x8;
    static constexpr int kModifyAction = 0x10;

    // The image of the object (generated with the class's handle code).
    void packObject(PackedObject& image) override;
    const std::type_info& typeId() const override { return typeid(RepositoryObject_proxy); }
    // This for RepositoryObject_proxy, else Persistent_proxy's answer.
    void* castTo(const std::type_info& type) override {
        if (type == typeid(RepositoryObject_proxy)) return static_cast<RepositoryObject_proxy*>(this);
        return Persistent_proxy::castTo(type);
    }
    // "Object with id " and the identifier's text form.
    String fullName() override;
    // The corporate the object belongs to: a null handle here.
    Corporate corporate() override;
    // A write lock (type 3) for the current caller after the modify check: 0 or -1 (112170
    // when the check failed or the lock was refused).
    int lockForWrite(const String& reason) override;
    // A read lock (type 2) for the current caller after the read check: 0 or -1 (112170 when
    // the read permission or the lock was refused).
    int lockForRead(const String& reason) override;
    // Releases the current caller's locks on the object: 0 or -1 (112171).
    int unlock() override;
    // A write lock with the reason of catalogue message 112084: 0 or -1 (112141).
    int edit() override;
    // unlock(), with ERROR 112154 when it fails: 0 or -1.
    int quit() override;
    ~RepositoryObject_proxy() override = default;
    // fullName().
    String name() override;
    // 1 here.
    virtual int isChangeable();
    // 0 when the action bits are allowed, -1 after the refusal was pushed; 0 here.
    virtual int checkPermission(int action);
    // Appends "c_id" with the identifier.
    void writeRow(DatabaseObject& row) override;
    // Reads the mandatory "c_id" and makes the object present.
    void readRow(const DatabaseObject& row) override;
    // Records that the object was modified: 0 here (-1: failure).
    virtual int touch();

    // The bases' columns, then the class's own (generated from the description).
    static void describeColumns(DatabaseObject& row);

    // Called before every attribute change: the modify permission, then isChangeable (else
    // ERROR 112185): 0 or -1.
    int checkModify();
    // 0 when the current caller holds a read lock on the object, else ERROR 112169 and -1.
    int checkReadLocked();
    // 0 when the object's row is in its table, else ERROR 112173 and -1 (a failed query
    // leaves its own message before it).
    int checkExists();

protected:
    // The ORB_proxy and Persistent_proxy bases are virtual ones, which the most derived class
    // builds; when it left them without identity (state 0), each constructor assigns it.
    // An existing object in the given state.
    RepositoryObject_proxy(const OBID& id, int state) : Persistent_proxy(id, state) {
        if (stateWord() == kNoId) setId(id, state);
        useObjectKeyRenderer();
    }
    // The object of a row: identifier from "c_id", state 2.
    explicit RepositoryObject_proxy(const DatabaseObject& row) : Persistent_proxy(row) {
        if (stateWord() == kNoId) setId(rowIdentifier(row), kPresent);
        useObjectKeyRenderer();
    }
    // A new object of class cls of the owner with table id tableId: a fresh identifier with
    // the process's implementation id, state 2.
    RepositoryObject_proxy(const ORB_ClassInfo& cls, uint32_t tableId) : Persistent_proxy(cls, tableId) {
        if (stateWord() == kNoId) setId(newObjectId(cls, tableId), kPresent);
        useObjectKeyRenderer();
    }
    // The same in the owner's tables.
    RepositoryObject_proxy(const ORB_ClassInfo& cls, const TableOwner& owner)
        : RepositoryObject_proxy(cls, static_cast<uint32_t>(owner.tableId())) {}
    // For intermediate classes, whose constructors name the identity.
    RepositoryObject_proxy() { useObjectKeyRenderer(); }

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "repositobj";
    static constexpr int kLineNotReadLocked = 247;  // 112169: checkReadLocked
    static constexpr int kLineNotChangeable = 275;  // 112185: checkModify
    static constexpr int kLineNotExisting = 290;  // 112173: checkExists
    static constexpr int kLineWriteRefused = 342;  // 112170: lockForWrite's modify check
    static constexpr int kLineWriteLockRefused = 349;  // 112170: lockForWrite's lock refused
    static constexpr int kLineReadRefused = 366;  // 112170: lockForRead's read permission
    static constexpr int kLineReadLockRefused = 373;  // 112170: lockForRead's lock refused
    static constexpr int kLineNotUnlocked = 390;  // 112171: unlock
    static constexpr int kLineNotEdited = 407;  // 112141: edit
    static constexpr int kLineNotQuit = 424;  // 112154: quit

    // Installs the object-naming key renderer of the indexes, once per process.
    static void useObjectKeyRenderer();
};

// The number of read locks the current caller holds on object (a null handle asks for the
// nil identifier).
int readLockCount(const RepositoryObject& object);

// Inserts "?" for a null handle; otherwise fetches an unfetched object and inserts its
// fullName(), or, for a deleted object, "disposed object " and the identifier after taking
// the failed fetch's messages off the stack again.
Message& operator<<(Message& message, const RepositoryObject& object);

// The text of an object as a duplicate key of an index: what operator<< inserts for it (the
// plain text for an object that is not persistent).
String objectKeyText(ORB_proxy* proxy);
