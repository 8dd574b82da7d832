// ObjectLog: the objects that the running repository transaction changed or deleted (module
// objectlog).
//
// While a transaction is open the transaction reports every changed object (logChanged) and
// every deleted one (logDeleted) here instead of announcing them at once. Its commit stores
// every logged object and queues their cache locks (storeAll), and once the database committed
// tells their observers and marks the deleted ones deleted (committed); its failure or abort
// unloads them all, so that they are fetched again from the database (unloadAll). Every commit
// and abort ends with clear.
//
// Two identity sets, changed and deleted, hold the objects. While an object is a member of a
// set the log holds one reference on it, so a logged object stays alive until clear. An object
// logged as deleted leaves the changed set; one logged as changed after its deletion is a
// member of both, with one reference for each.
//
// The walks over a set run over a copy of its members taken when the walk starts: a store,
// an unload or an observer may log further objects, and a set never changes under its walk.
//
// Process-wide, no instances; one thread.
#pragma once

class Persistent_proxy;

class ObjectLog {
public:
    ObjectLog() = delete;

    // Adds the object to the changed set (once): 0.
    static int logChanged(Persistent_proxy* object);
    // Moves the object from the changed set to the deleted set, or adds it there: 0.
    static int logDeleted(Persistent_proxy* object);
    // store() of every changed object, then of every deleted one; each stored object with a
    // cache entry queues that entry's cache lock as changed. -1 at the first negative store
    // (the objects after it are not stored), else 0.
    static int storeAll();
    // unload() of every changed object, then of every deleted one: 0.
    static int unloadAll();
    // Tells the observers of every changed object, then marks every deleted object deleted
    // (state 4, observers told).
    static void committed();
    // Empties both sets and gives up the log's references; an object whose last reference
    // that was is deleted.
    static void clear();
};
