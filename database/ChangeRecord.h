// ChangeRecord: the pairs of object identifiers that remote operations hand back as the
// elements of their answer sequences, and their ORB stream operators.
//
//   ItemChange  an item and the item that replaces it        (answers of renameRefs)
//   FileChange  a repository object and its replacement      (answers of renameRefs)
//   ItemDelta   the item (first) and the part or item reference that now points at it
//               (second)                                     (answers of the save operations)
//
// The receiver of an ItemDelta finds its own part or reference whose identifier equals the
// second identifier and sets that part's item to the first.
//
// Wire form of one record: the first identifier's binary form directly followed by the
// second's (orb/OBID.h), with no count, tag or padding of its own. Two nil identifiers take
// 48 zero bytes. The operators push no message: a failure lives in the stream's state, and
// after it nothing more is read or written. A reader that fails inside a record leaves the
// fields read before the failure with their new values and the others as they were.
#pragma once

#include "orb/OBID.h"

class ORB_istream;
class ORB_ostream;

// A pair of identifiers; default construction gives two nil identifiers.
struct ItemChange {
    OBID first;
    OBID second;
};

struct FileChange {
    OBID first;
    OBID second;
};

struct ItemDelta {
    OBID first;
    OBID second;
};

// Each reader does nothing when the stream is not readable (ORB_istream::readable); each
// writer nothing when it is not writable (ORB_ostream::writable). All answer the stream.
ORB_istream& operator>>(ORB_istream& s, ItemChange& record);
ORB_ostream& operator<<(ORB_ostream& s, const ItemChange& record);
ORB_istream& operator>>(ORB_istream& s, FileChange& record);
ORB_ostream& operator<<(ORB_ostream& s, const FileChange& record);
ORB_istream& operator>>(ORB_istream& s, ItemDelta& record);
ORB_ostream& operator<<(ORB_ostream& s, const ItemDelta& record);
