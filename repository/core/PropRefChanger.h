// PropRefChanger: the name-change target of one property item reference (NameChangeTarget):
// when the referenced item is renamed, the span of the property text that the reference
// covers is rewritten to the new name (PropertyValue_proxy::replaceText); when the item is
// replaced by another, only the reference's item changes.
//
// The changer keeps the reference's identifier only; every operation makes a fresh handle of
// it, so the reference is fetched when first used and nothing is held between calls. Source
// and target are both the reference itself; the object locked before the change is the
// property object that holds it.
#pragma once

#include "orb/OBID.h"
#include "repository/core/NameChangeTarget.h"

class PropRefChanger : public NameChangeTarget {
public:
    explicit PropRefChanger(const OBID& reference);
    ~PropRefChanger() override;

    RepositoryObject source() override;
    // The reference's full name, " referring ", and the full name of its item.
    String description() override;
    RepositoryObject lockTarget() override;
    Item referencedItem() override;
    RepositoryObject target() override;
    // setItem with newItem and the reference's own name begin and length: 0 or -1.
    int retarget(const Item& newItem) override;
    // replaceText of the reference's value over the reference's span: 0 or -1 (-1 without a
    // message of its own when the reference or its value is gone). useOld is not used.
    int rename(const Item& newItem, const String& newSpacedName, int useOld) override;

private:
    OBID reference_;
};
