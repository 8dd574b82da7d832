// ItemPropRefChanger: the name-change target of one item property reference
// (NameChangeTarget). The reference is a property of a system version that names an item;
// when that item gets a new name, the reference names the item that carries it. The
// reference stays the same object, so source, lock target and target are all the reference
// itself, and renaming is the same as retargeting: an item property reference shows no name
// of its own.
//
// The changer holds the reference's handle, made by identifier and not fetched; the reading
// operations (description, referencedItem, retarget, rename) fetch it when first used.
#pragma once

#include "repository/ItemPropertyReference.h"
#include "repository/core/NameChangeTarget.h"

class OBID;

class ItemPropRefChanger : public NameChangeTarget {
public:
    explicit ItemPropRefChanger(const OBID& reference);
    ~ItemPropRefChanger() override;

    RepositoryObject source() override;
    // The reference's full name, " referring ", and the full name of its referred item.
    String description() override;
    RepositoryObject lockTarget() override;
    // The reference's "c_refitem".
    Item referencedItem() override;
    RepositoryObject target() override;
    // setReferredItem with newItem, which writes the row at once: 0 or -1.
    int retarget(const Item& newItem) override;
    // retarget(newItem); the new spaced name and useOld play no part.
    int rename(const Item& newItem, const String& newSpacedName, int useOld) override;

private:
    ItemPropertyReference reference_;
};
