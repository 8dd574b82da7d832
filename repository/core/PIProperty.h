// PIProperty: one property of a property set (the named value text of a stored property
// value), and at the same time the change record that "saveProperties" receives for it. It
// owns the item references (PIPropItemRef) found in its value, in itemRefs.
//
// State transitions, setState(new) of a property or an item reference in a set:
//   1. a property only: for new = kChanged every item reference, in list order, is first
//      marked changed and has its name cut anew, whatever the property's own state;
//   2. new equal to the state: nothing more;
//   3. from kUnchanged the record enters its set's change list for its kind, then takes new;
//   4. from kCreated to anything but kUnchanged nothing happens: a created record stays so;
//   5. otherwise the record takes new.
// A record leaves its change list only when the set has saved its changes or when it is
// destroyed.
//
// Destroying a property first destroys its item references, the first remaining one each
// time; then, in a set, it leaves the change list when it stands there, leaves a deleted
// record in it unless it was created or the set is being cleared, and leaves the set's
// properties. Deleted records belong to no set and leave nothing.
//
// Wire form: the PIObject head, then name and value (strings). The references are not part of
// it: they travel as their own sequence, tied to their property by propertyId. The operators
// push no message; a failure lives in the stream's state, and a record read from a failing
// stream keeps its earlier values for the fields not read.
#pragma once

#include "base/QZList.h"
#include "repository/PropertyValue.h"
#include "repository/core/PIObject.h"
#include "repository/core/PIPropItemRef.h"
#include "repository/core/PIRecordSet.h"

class PIProperty : public PIObject {
public:
    PIProperty() = default;
    // A detached copy: the PIObject part, the name and the value; no item references.
    PIProperty(const PIProperty& other) : RTTI(other), PIObject(other), name(other.name), value(other.value) {}
    // The stored value as a property of set (see PIObject for copy): appended to the set's
    // properties, and to its change list when created.
    PIProperty(PIRecordSet* set, const PropertyValue& stored, int copy);
    // A new property of set: created, appended to the set's properties and change list.
    PIProperty(PIRecordSet* set, const String& name, const String& value);
    // The PIObject part, the name and the value; itemRefs stay as they are.
    PIProperty& operator=(const PIProperty& other) {
        PIObject::operator=(other);
        name = other.name;
        value = other.value;
        return *this;
    }
    ~PIProperty() override;

    const std::type_info& typeId() const override { return typeid(PIProperty); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(PIProperty)) return this;
        return PIObject::castTo(type);
    }
    // The transitions above.
    void setState(int newState) override;
    // A text that differs from value (character by character) becomes the value and marks
    // the property changed; an equal text changes nothing.
    virtual void setValue(const String& text);

    // Append an item reference to itemRefs / take it out (an absent one: nothing).
    void addItemRef(PIPropItemRef* itemRef) { itemRefs.append(itemRef); }
    void removeItemRef(PIPropItemRef* itemRef) { itemRefs.remove(itemRef); }
    // Destroys every item reference, the first remaining one each time (each leaves what its
    // destruction leaves).
    void destroyItemRefs();

    String name;
    String value;
    // Owned.
    QZList<PIPropItemRef> itemRefs;

protected:
    // The deleted record of live, appended to live's set's change list.
    PIProperty(Deleted, const PIProperty& live)
        : RTTI(live), PIObject(Deleted{}, live), name(live.name), value(live.value) {
        live.propInfo->addPropertyChange(this);
    }
};

// The reader does nothing when the stream is not readable, the writer nothing when it is not
// writable. Both answer the stream.
inline ORB_istream& operator>>(ORB_istream& s, PIProperty& record) {
    if (!s.readable()) return s;
    return s >> static_cast<PIObject&>(record) >> record.name >> record.value;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const PIProperty& record) {
    if (!s.writable()) return s;
    return s << static_cast<const PIObject&>(record) << record.name << record.value;
}

// ---- the transitions and destruction of both record classes

inline void PIProperty::destroyItemRefs() {
    while (itemRefs.count() > 0) {
        PIPropItemRef* first = itemRefs.at(0);
        itemRefs.removeAt(0);
        delete first;
    }
}

inline PIProperty::~PIProperty() {
    destroyItemRefs();
    if (propInfo == nullptr) return;
    if (state != kUnchanged) propInfo->removePropertyChange(this);
    if (!propInfo->clearing() && state != kCreated) new PIProperty(Deleted{}, *this);
    propInfo->detachProperty(this);
}

inline void PIProperty::setState(int newState) {
    if (newState == kChanged) {
        for (int i = 0; i < itemRefs.count(); ++i) {
            itemRefs.at(i)->setState(kChanged);
            itemRefs.at(i)->updateName();
        }
    }
    if (!takesState(newState)) return;
    if (state == kUnchanged && propInfo != nullptr) propInfo->addPropertyChange(this);
    state = newState;
}

inline void PIProperty::setValue(const String& text) {
    if (text == value) return;
    value = text;
    setState(kChanged);
}

inline PIPropItemRef::PIPropItemRef(Deleted, const PIPropItemRef& live) : RTTI(live), PIObject(Deleted{}, live) {
    copyValues(live);
    live.propInfo->addItemRefChange(this);
}

inline PIPropItemRef::~PIPropItemRef() {
    if (property != nullptr) property->removeItemRef(this);
    if (propInfo == nullptr) return;
    if (state != kUnchanged) propInfo->removeItemRefChange(this);
    if (!propInfo->clearing() && state != kCreated) new PIPropItemRef(Deleted{}, *this);
}

inline void PIPropItemRef::setState(int newState) {
    if (!takesState(newState)) return;
    if (state == kUnchanged && propInfo != nullptr) propInfo->addItemRefChange(this);
    state = newState;
}

inline void PIPropItemRef::setNameBegin(int begin) {
    if (begin == nameBegin) return;
    nameBegin = begin;
    setState(kChanged);
    updateName();
}

inline void PIPropItemRef::setNameLength(int length) {
    if (length == nameLength) return;
    nameLength = length;
    setState(kChanged);
    updateName();
}

inline void PIPropItemRef::setScope(int newScope) {
    if (newScope == scope) return;
    scope = newScope;
    setState(kChanged);
}

inline void PIPropItemRef::updateName() {
    item = Item();
    cutItemName(property != nullptr ? property->value : String(), nameBegin, nameLength, name, trimmedName);
}
