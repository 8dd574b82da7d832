// PIProperty: one property of an editor's in-memory property information, and at the same
// time the change record that "saveProperties" receives for it: the identifier of the
// property value it stands for, the identifier of the value it was copied from (nil when it
// is no copy), its change kind, its name and its value text.
//
// Here it is a plain value with its wire form; the property set that owns such records and
// their state transitions live with the file-info storage.
//
// Wire form: id, sourceId (OBIDs), state (int), name, value (strings), in this order. The
// operators push no message; a failure lives in the stream's state, and a record read from a
// failing stream keeps its earlier values for the fields not read.
#pragma once

#include "base/String.h"
#include "orb/OBID.h"
#include "orb/ORB_stream.h"

struct PIProperty {
    // Change kinds of the property records.
    static constexpr int kUnchanged = 0;
    static constexpr int kCreated = 1;
    static constexpr int kRemoved = 2;
    static constexpr int kChanged = 3;

    OBID id;
    OBID sourceId;
    int state = kUnchanged;
    String name;
    String value;
};

// The reader does nothing when the stream is not readable, the writer nothing when it is not
// writable. Both answer the stream. (Inline, so that the generated classes of the tests'
// implementations, which do not link the core, have them too.)
inline ORB_istream& operator>>(ORB_istream& s, PIProperty& record) {
    if (!s.readable()) return s;
    return s >> record.id >> record.sourceId >> record.state >> record.name >> record.value;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const PIProperty& record) {
    if (!s.writable()) return s;
    return s << record.id << record.sourceId << record.state << record.name << record.value;
}
