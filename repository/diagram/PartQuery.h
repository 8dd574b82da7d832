// PartQuery: the list queries of the diagram parts (a component's labels, a label's item
// references, a diagram's parts of each kind): the rows of one content table whose reference
// column names one object, each turned into its part, inside a repository transaction level. No
// ordering is asked: the parts come in the database's fetch order. A diagram's components are
// its parts of the component kinds, appended one kind after the other.
#pragma once

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "orb/OBID.h"
#include "repository/Component.h"
#include "repository/RepositoryObject.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "templates/ORB_Sequence.h"

// The part of proxy (null: a null handle) for a fetched row: one not yet fetched or stale reads
// the row and joins the cache; a present one keeps its fields.
template <class Handle>
Handle partHandle(typename Handle::Proxy* proxy, const DatabaseObject& row) {
    if (proxy == nullptr) return Handle();
    if (proxy->stateWord() == ORB_proxy::kNotFetched || proxy->stateWord() == ORB_proxy::kStale) {
        proxy->readRow(row);
        proxy->joinCache();
    }
    return Handle(proxy);
}

// The condition naming the diagram in the tables of its parts.
constexpr char kDiagramCondition[] = "c_diagram = ";

// Where a failed fetch is raised: message number, module and line, and the asking object.
struct PartQueryFailure {
    int number;
    const char* module;
    int line;
    RepositoryObject asking;
};

// Appends to found the parts of the table base followed by tableId whose column (condition,
// e.g. "c_label = ") holds id, described with describe and turned by fromRow: 0 when the level
// committed, else -1 with found holding what was fetched. A level that cannot begin, a commit
// that fails, or a fetch that ends with a negative status (raised as failure, the level then
// rolls back) gives -1.
template <class Handle>
int selectPartsInto(ORB_Sequence<Handle>& found, void (*describe)(DatabaseObject&),
                    Handle (*fromRow)(const DatabaseObject&), const char* base, int tableId, const char* condition,
                    const OBID& id, const PartQueryFailure& failure) {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    DatabaseObject row;
    describe(row);
    const String table = tableName(base, tableId);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(condition, id);
    while (db.fetch(query) == 0) {
        row.rewind();
        *found.at(found.length, 1) = fromRow(row);
    }
    if (db.status() < 0) {
        raiseServerError(failure.number, failure.module, failure.line) << failure.asking;
        return -1;
    }
    return level.commit() == 0 ? 0 : -1;
}

// As selectPartsInto, the parts alone; empty on any failure.
template <class Handle>
ORB_Sequence<Handle> selectParts(void (*describe)(DatabaseObject&), Handle (*fromRow)(const DatabaseObject&),
                                 const char* base, int tableId, const char* condition, const OBID& id,
                                 const PartQueryFailure& failure) {
    ORB_Sequence<Handle> found;
    if (selectPartsInto(found, describe, fromRow, base, tableId, condition, id, failure) != 0) {
        return ORB_Sequence<Handle>();
    }
    return found;
}

// Appends the parts to all, each as a component.
template <class Handle>
void appendComponents(ORB_Sequence<Component>& all, const ORB_Sequence<Handle>& parts) {
    for (int32_t i = 0; i < parts.length; ++i) {
        *all.at(all.length, 1) = widened<Component>(parts[i]);
    }
}
