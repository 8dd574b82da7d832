// RowKinds: the row kinds of the repository library, one table for the whole library. Per
// class name an entry holds how the rows of that class are read: its column list and the
// object of a fetched row.
//
// A query that reads the rows of a class it cannot name directly (one whose implementation
// class lives elsewhere or is not written yet) describes and turns its rows through the
// class's entry. Each class sets its own entry when it joins the program, for example from a
// static object of its source file (the table is made on first use, so the order of static
// initialisation does not matter):
//
//     RowKinds::set("WorkItem", {&WorkItem_proxy::describeColumns, &objectFromRow<WorkItem_proxy>});
//
// and a reader takes it:
//
//     const RowKinds::Kind kind = RowKinds::find("WorkItem");
//     if (!kind.isSet()) ... the query fails, it is not run ...
//     DatabaseObject row;
//     kind.describeColumns(row);
//     ... select the row, fetch ...
//     const WorkItem item = handleFromRow<WorkItem>(kind, row);
//
// A reader that can name the class itself needs no other object file's initialiser: it takes
// the entry through findOrSet with the class's own kind, which is set when the class has no
// entry yet (a table emptied by a test, or a program that links the reader without the class's
// static object), while an entry set unset stays unset.
//
// A query whose entry is unset is never run and never answers an empty success: its
// operation fails as a failed statement does. One thread.
#pragma once

#include "orb/ORB_object.h"
#include "repository/RepositoryObject.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/RepositoryObject_proxy.h"

#include <map>
#include <string>

class DatabaseObject;

class RowKinds {
public:
    // How the rows of one class are read: the class-wide column list, and the object of a
    // fetched row (a null handle when there is none).
    struct Kind {
        void (*describeColumns)(DatabaseObject& row) = nullptr;
        RepositoryObject (*fromRow)(const DatabaseObject& row) = nullptr;

        bool isSet() const { return describeColumns != nullptr && fromRow != nullptr; }
    };

    RowKinds() = delete;

    // The entry of className; an unset one when nothing was set for it.
    static Kind find(const char* className);
    // Replaces the entry of className (an unset kind empties it again).
    static void set(const char* className, const Kind& kind);
    // The entry of className, own set first when className has none; an entry set unset stays
    // unset.
    static Kind findOrSet(const char* className, const Kind& own);

    // Every entry by class name, and the replacement of the whole table: for tests, which
    // put back the table they found.
    using Table = std::map<std::string, Kind>;
    static Table table();
    static void setTable(const Table& table);
};

// The row loader Proxy::fromRow as a kind's fromRow: its handle as a RepositoryObject.
template <class Proxy>
RepositoryObject objectFromRow(const DatabaseObject& row) {
    return widened<RepositoryObject>(Proxy::fromRow(row));
}

// The object of a fetched row through a set kind, as Handle: null when the kind gives none or
// an object of another class.
template <class Handle>
Handle handleFromRow(const RowKinds::Kind& kind, const DatabaseObject& row) {
    const RepositoryObject object = kind.fromRow(row);
    return handleAs<Handle>(object);
}
