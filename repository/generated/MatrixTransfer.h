// The records a matrix diagram hands its row data over in, with their ORB stream forms, and the
// translation between the reference kinds of the file-info records and of the repository.
#pragma once

#include "base/String.h"
#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_stream.h"
#include "repository/Cell.h"
#include "repository/Item.h"
#include "repository/PropertyValue.h"
#include "repository/Row.h"

// What a client asks the row data of: the parts whose item references carry the label type
// and name items of the item type (any for an empty one); the third field is carried unread.
struct RowItemSelection {
    String labelType;
    String itemType;
    int scope = 0;
};

// One cell of a row with its property values and the items they refer to.
struct CellData {
    Cell cell;
    ORB_Sequence<PropertyValue> properties;
    ORB_Sequence<Item> items;
};

// One row with its property values, the items they refer to, and its cells.
struct RowData {
    Row row;
    ORB_Sequence<PropertyValue> properties;
    ORB_Sequence<Item> items;
    ORB_Sequence<CellData> cells;
};

inline ORB_ostream& operator<<(ORB_ostream& s, const RowItemSelection& r) {
    return s << r.labelType << r.itemType << r.scope;
}

inline ORB_istream& operator>>(ORB_istream& s, RowItemSelection& r) {
    return s >> r.labelType >> r.itemType >> r.scope;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const CellData& r) {
    return s << r.cell << r.properties << r.items;
}

inline ORB_istream& operator>>(ORB_istream& s, CellData& r) {
    return s >> r.cell >> r.properties >> r.items;
}

inline ORB_ostream& operator<<(ORB_ostream& s, const RowData& r) {
    return s << r.row << r.properties << r.items << r.cells;
}

inline ORB_istream& operator>>(ORB_istream& s, RowData& r) {
    return s >> r.row >> r.properties >> r.items >> r.cells;
}

// The repository's reference kind of a file-info reference kind: 0, 1 and 2 become 2, 3 and 4;
// anything else 0.
inline int toRepositoryRefKind(int kind) {
    return kind >= 0 && kind <= 2 ? kind + 2 : 0;
}

// The file-info reference kind of a repository reference kind: 3 and 4 become 1 and 2, and 1 and
// 2 become 0; anything else 1.
inline int fromRepositoryRefKind(int kind) {
    switch (kind) {
    case 1:
    case 2: return 0;
    case 3: return 1;
    case 4: return 2;
    default: return 1;
    }
}
