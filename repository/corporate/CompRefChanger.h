// CompRefChanger: the name-change target of one component item reference of a diagram
// (NameChangeTarget): a reference whose name is a piece of its component label's text, at its
// name start with its name length. When the referenced item is renamed, the label's text takes
// the new name and the reference follows (CompLabelCalls::replaceText); when the reference
// only has to point at another item, its text stays (CompItemRefCalls::rebind).
//
// The target keeps the reference's identifier only and makes the reference's handle anew in
// every operation (fetched first when not yet fetched), so that it never holds the object
// while the rename drives other targets. It raises no message of its own: a missing
// reference or label answers -1, and every other failure is the reference's or the label's.
#pragma once

#include "orb/OBID.h"
#include "repository/CompItemRef.h"
#include "repository/core/NameChangeTarget.h"

class CompRefChanger : public NameChangeTarget {
public:
    explicit CompRefChanger(const OBID& compItemRef);
    ~CompRefChanger() override;

    // The reference, before and after the change alike.
    RepositoryObject source() override;
    // The reference's full name, " referring " and the full name of its item.
    String description() override;
    // The diagram that holds the reference.
    RepositoryObject lockTarget() override;
    // The item the reference names now.
    Item referencedItem() override;
    RepositoryObject target() override;
    // The reference names newItem at its name start and length, unchanged: 0 or -1.
    int retarget(const Item& newItem) override;
    // The label's name at the reference becomes newSpacedName and the reference names
    // newItem: 0 or -1. useOld is not used.
    int rename(const Item& newItem, const String& newSpacedName, int useOld) override;

private:
    // The reference's handle, fetched when not yet fetched; null when it is gone.
    CompItemRef reference() const;

    OBID compItemRef_;
};
