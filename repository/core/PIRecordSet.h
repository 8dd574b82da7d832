// PIRecordSet: what the property records (PIProperty, PIPropItemRef) ask of the property set
// that holds them: its three lists, whether it is being cleared or edited, its property object
// and the look-up of a loaded property. The property set of the file-info storage implements
// it; the records reach it through their propInfo pointer.
//
// The list operations append a record at the end or take out its first entry (removing an
// absent record does nothing); the set owns the properties of its property list and the
// deleted records of its change lists.
#pragma once

#include "repository/PropertyObject.h"
#include "repository/PropertyValue.h"

class PIProperty;
class PIPropItemRef;

class PIRecordSet {
public:
    virtual ~PIRecordSet() = default;

    // The live properties.
    virtual void addProperty(PIProperty* property) = 0;
    virtual void detachProperty(PIProperty* property) = 0;
    // The created, changed and deleted property records.
    virtual void addPropertyChange(PIProperty* property) = 0;
    virtual void removePropertyChange(PIProperty* property) = 0;
    // The created, changed and deleted item-reference records.
    virtual void addItemRefChange(PIPropItemRef* itemRef) = 0;
    virtual void removeItemRefChange(PIPropItemRef* itemRef) = 0;

    // 1 while the set is being cleared (destroyed records then leave no deleted record).
    virtual int clearing() const = 0;
    // 1 while the property object is open for editing through the set.
    virtual int editing() const = 0;
    // The object whose properties the set holds; a null handle while it is detached.
    virtual PropertyObject propertyObject() const = 0;
    // The last property whose id or sourceId is the value's identifier; null for a null
    // handle or when there is none.
    virtual PIProperty* findProperty(const PropertyValue& value) = 0;
};
