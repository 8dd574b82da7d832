// PIPropItemRef: one item reference of an editor's in-memory property information, and the
// change record that "saveProperties" receives for it: where in its property's value text an
// item's name stands, which item it names and how the name is scoped.
//
// Fields: the identifiers of the reference and of the reference it was copied from, the
// change kind (PIProperty's kinds), the identifier of the property value whose text holds
// the name, the item type, the scope kind (0 phase reference, 1 system, 2 file, 3 qualified
// by qualifierItem), the qualifying item, the name's begin and length in the value text
// (-1: from the start / to the end), the name as it stands in the text, the name with every
// white-space character removed, and the item the name resolves to (null until resolved).
//
// Here it is a plain value with its wire form; the property set that owns such records, the
// name extraction and the item resolution live with the file-info storage.
//
// Wire form, in this order: id, sourceId (OBIDs), state (int), propertyId (OBID), itemType
// (string), scope (int), qualifierItem (object reference), nameBegin, nameLength (ints), name,
// trimmedName (strings), item (object reference). The operators push no message; a failure
// lives in the stream's state, and a record read from a failing stream keeps its earlier
// values for the fields not read.
#pragma once

#include "base/String.h"
#include "orb/OBID.h"
#include "orb/ORB_stream.h"
#include "repository/Item.h"

struct PIPropItemRef {
    // The scope kind of a name qualified by another item (the default form's kind).
    static constexpr int kQualifiedScope = 3;

    OBID id;
    OBID sourceId;
    int state = 0;
    OBID propertyId;
    String itemType;
    int scope = kQualifiedScope;
    Item qualifierItem;
    int nameBegin = 0;
    int nameLength = 0;
    String name;
    String trimmedName;
    Item item;
};

// The reader does nothing when the stream is not readable, the writer nothing when it is not
// writable. Both answer the stream. (Inline, so that the generated classes of the tests'
// implementations, which do not link the core, have them too.)
inline ORB_istream& operator>>(ORB_istream& s, PIPropItemRef& record) {
    if (!s.readable()) return s;
    s >> record.id >> record.sourceId >> record.state >> record.propertyId >> record.itemType >> record.scope;
    s >> record.qualifierItem >> record.nameBegin >> record.nameLength >> record.name >> record.trimmedName;
    return s >> record.item;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const PIPropItemRef& record) {
    if (!s.writable()) return s;
    s << record.id << record.sourceId << record.state << record.propertyId << record.itemType << record.scope;
    s << record.qualifierItem << record.nameBegin << record.nameLength << record.name << record.trimmedName;
    return s << record.item;
}
