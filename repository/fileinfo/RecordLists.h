// RecordLists: what the graph and matrix file infos (FIGraph.h, FIMatrix.h) and their stored
// forms do alike with their record lists: the look-up by identifier, emptying a change list,
// the detached copies a save sends, and dropping a record made from the repository that found
// no owner in the file info.
#pragma once

#include "base/QZList.h"
#include "orb/OBID.h"
#include "repository/fileinfo/FIPart.h"
#include "templates/ORB_Sequence.h"

namespace recordlists {

// From the last record of list, the first whose id or sourceId is id (so that the copies of an
// import, made after the records they copy, are found by their sources' identifiers); null
// for nil.
template <class Record>
Record* standingFor(const QZList<Record>& list, const OBID& id) {
    if (id.isNil()) return nullptr;
    for (int i = list.count() - 1; i >= 0; --i) {
        if (list.at(i)->id == id || list.at(i)->sourceId == id) return list.at(i);
    }
    return nullptr;
}

// Takes out every entry of changes from the last: deleted records are destroyed; with settle
// the others go back to state 0.
template <class Record, class Owner>
void emptyChanges(const QZList<Record>& changes, void (Owner::*remove)(Record*), Owner& owner, bool settle) {
    for (int i = changes.count() - 1; i >= 0; --i) {
        Record* record = changes.at(i);
        (owner.*remove)(record);
        if (record->state == FIObject::kRemoved) {
            delete record;
        } else if (settle) {
            record->setState(FIObject::kUnchanged);
        }
    }
}

// Detached copies of the records of changes, from the last entry to the first.
template <class Record>
ORB_Sequence<Record> newestFirst(const QZList<Record>& changes) {
    ORB_Sequence<Record> copies(static_cast<unsigned>(changes.count()));
    for (int i = changes.count() - 1; i >= 0; --i) *copies.at(copies.length, 1) = *changes.at(i);
    return copies;
}

// record, or null when it found no owner of its own (owned false): nothing would own it, so it
// leaves owner's change list and is destroyed without leaving a deleted record.
template <class Record>
Record* kept(Record* record, bool owned, void (FIFileInfo::*remove)(Record*), FIFileInfo& owner) {
    if (owned) return record;
    if (record->state != FIObject::kUnchanged) (owner.*remove)(record);
    record->setFileInfo(nullptr);
    delete record;
    return nullptr;
}

}  // namespace recordlists
