// Stand-ins of the property-info records PIProperty and PIPropItemRef, which the file-info
// storage supplies: the fields the property rows of the repository classes carry, in their
// wire order, with the ORB stream operators. Only the tests build them; the program's
// "saveProperties" row waits for the real records.
#pragma once

#include "base/String.h"
#include "orb/OBID.h"
#include "orb/ORB_stream.h"

// One property of an editor's property information: its identifiers, its change kind
// (0 unchanged, 1 new, 2 removed, 3 changed), its name and its value.
struct PIProperty {
    OBID id;
    OBID sourceId;
    int state = 0;
    String name;
    String value;
};

// One item reference of the property information, tied to its property by propertyId.
struct PIPropItemRef {
    OBID id;
    OBID sourceId;
    int state = 0;
    OBID propertyId;
    String itemType;
    int nameBegin = 0;
    int nameLength = 0;
    String name;
};

inline ORB_ostream& operator<<(ORB_ostream& s, const PIProperty& record) {
    return s << record.id << record.sourceId << record.state << record.name << record.value;
}

inline ORB_istream& operator>>(ORB_istream& s, PIProperty& record) {
    return s >> record.id >> record.sourceId >> record.state >> record.name >> record.value;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const PIPropItemRef& record) {
    return s << record.id << record.sourceId << record.state << record.propertyId << record.itemType
             << record.nameBegin << record.nameLength << record.name;
}

inline ORB_istream& operator>>(ORB_istream& s, PIPropItemRef& record) {
    return s >> record.id >> record.sourceId >> record.state >> record.propertyId >> record.itemType >>
           record.nameBegin >> record.nameLength >> record.name;
}
