// PIObject: the root of the property records (PIProperty, PIPropItemRef). A record stands for
// one stored repository object (a property value or a property item reference) and is, at
// the same time, the change record that "saveProperties" receives for it.
//
// Fields: id, the identifier of the object the record stands for (a fresh one for a created
// record; nil for a record made while its set has no property object); sourceId, the
// identifier of the object the record was copied from (nil when it is no copy); state, the
// change state (kUnchanged as loaded, kCreated not yet stored, kRemoved a deleted record that
// stands only in a change list, kChanged stored and modified since); propInfo, the property
// set that holds the record (not owned; null for a detached record: a copy, an assigned
// value, a deleted record).
//
// Copies and assignments are detached values: they take the identifiers and the state, never
// the set. What a detached value needs (construction, copies, the virtual operations, the
// wire form) is inline in the record headers, so that the generated classes of the tests'
// implementations, which do not link the core, have the records too; the forms a set makes
// (with their fresh identifiers) and the item resolution are in the core.
#pragma once

#include "base/RTTI.h"
#include "base/String.h"
#include "orb/OBID.h"
#include "orb/ORB_stream.h"

#include <typeinfo>

class PIRecordSet;

class PIObject : public virtual RTTI {
public:
    // The change states.
    static constexpr int kUnchanged = 0;
    static constexpr int kCreated = 1;
    static constexpr int kRemoved = 2;
    static constexpr int kChanged = 3;

    PIObject() = default;
    PIObject(const PIObject& other) : RTTI(other), id(other.id), sourceId(other.sourceId), state(other.state) {}
    PIObject& operator=(const PIObject& other) {
        id = other.id;
        sourceId = other.sourceId;
        state = other.state;
        propInfo = nullptr;
        return *this;
    }
    ~PIObject() override = default;

    const std::type_info& typeId() const override { return typeid(PIObject); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(PIObject)) return this;
        return RTTI::castTo(type);
    }
    // Stores the state only; the records replace it with their transitions.
    virtual void setState(int newState) { state = newState; }
    // Sets the owning set only.
    void setPropInfo(PIRecordSet* set) { propInfo = set; }

    OBID id;
    OBID sourceId;
    int state = kUnchanged;
    PIRecordSet* propInfo = nullptr;

protected:
    // A record that stands for a stored object of set: with copy 0 the object's own
    // identifier, unchanged; otherwise a copy of it (sourceId) under a fresh identifier of the
    // object's class, created.
    PIObject(PIRecordSet* set, const OBID& stored, int copy);
    // A new record of set: a fresh identifier of className, created.
    PIObject(PIRecordSet* set, const char* className);
    // Marks a deleted record made from live: live's identifiers, state kRemoved, no set.
    struct Deleted {};
    PIObject(Deleted, const PIObject& live) : RTTI(live), id(live.id), sourceId(live.sourceId), state(kRemoved) {}

    // Whether setState(newState) changes the state: not for the state it has, nor for a
    // created record that would take anything but kUnchanged.
    bool takesState(int newState) const { return newState != state && (state != kCreated || newState == kUnchanged); }
    // A fresh identifier of className from set's property object: that object's
    // implementation id and its owner's table id; nil when the set has no property object.
    static OBID freshId(PIRecordSet* set, const String& className);
};

// The head of every record's wire form: id, sourceId (OBIDs), state (int). The reader does
// nothing when the stream is not readable, the writer nothing when it is not writable.
inline ORB_istream& operator>>(ORB_istream& s, PIObject& record) {
    if (!s.readable()) return s;
    return s >> record.id >> record.sourceId >> record.state;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const PIObject& record) {
    if (!s.writable()) return s;
    return s << record.id << record.sourceId << record.state;
}
