// NameChangeTarget: one reference that must follow when the name of an item changes.
//
// The renaming of items collects one target per reference to the item (a property text, a
// system name, a component reference, a file name) and then drives every target in the same
// order:
//   1. it locks lockTarget() for write with the reason "name change", through the
//      transaction, unless that object is already among the objects it locked;
//   2. it looks up the new item of referencedItem(); no new item fails the rename;
//   3. it calls rename(new item, new spaced name, useOld) when the referenced item is the item
//      whose name changes, else retarget(new item); -1 stops the rename;
//   4. it reports the pair source(), target() as a file change; when the two differ, target()
//      is locked for write, or the lock of source() passes to it.
// The implementations live with the references they change.
#pragma once

class Item;
class RepositoryObject;
class String;

class NameChangeTarget {
public:
    NameChangeTarget() = default;
    virtual ~NameChangeTarget();

    // The object that holds the reference before the change.
    virtual RepositoryObject source() = 0;
    // A text naming the reference.
    virtual String description() = 0;
    // The object to lock for write before the reference changes.
    virtual RepositoryObject lockTarget() = 0;
    // The item the reference points to.
    virtual Item referencedItem() = 0;
    // The object in which the change is made: source() unless the change goes into another
    // object (a new version, for example).
    virtual RepositoryObject target() = 0;
    // The reference now points to newItem; its text stays: 0 or -1.
    virtual int retarget(const Item& newItem) = 0;
    // The referenced item itself was renamed: the reference's text becomes newSpacedName and
    // it points to newItem: 0 or -1.
    virtual int rename(const Item& newItem, const String& newSpacedName, int useOld) = 0;
};
