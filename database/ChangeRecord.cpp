// ChangeRecord: the stream operators of the three identifier-pair records. The records share
// one wire form, so one reader and one writer template serve all three.
#include "database/ChangeRecord.h"

#include "orb/ORB_stream.h"

namespace {

template <class Record>
ORB_istream& readPair(ORB_istream& s, Record& record) {
    if (!s.readable()) return s;
    // The OBID reader checks the stream again, so a failure inside the first identifier
    // leaves the second untouched.
    s >> record.first >> record.second;
    return s;
}

template <class Record>
ORB_ostream& writePair(ORB_ostream& s, const Record& record) {
    if (!s.writable()) return s;
    s << record.first << record.second;
    return s;
}

}  // namespace

ORB_istream& operator>>(ORB_istream& s, ItemChange& record) {
    return readPair(s, record);
}

ORB_ostream& operator<<(ORB_ostream& s, const ItemChange& record) {
    return writePair(s, record);
}

ORB_istream& operator>>(ORB_istream& s, FileChange& record) {
    return readPair(s, record);
}

ORB_ostream& operator<<(ORB_ostream& s, const FileChange& record) {
    return writePair(s, record);
}

ORB_istream& operator>>(ORB_istream& s, ItemDelta& record) {
    return readPair(s, record);
}

ORB_ostream& operator<<(ORB_ostream& s, const ItemDelta& record) {
    return writePair(s, record);
}
