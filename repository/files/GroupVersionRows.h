// GroupVersionRows: the statements and row loops that the group version's classes share
// (repository/files/GroupVersion_proxy.h and the classes it delegates to): the conditions
// naming a version in its member and link tables, a loop over the rows of a SELECT, the rows
// of one table naming a version, and the handle of an identifier fetched first. Each answers
// the database's failure as -1 and pushes nothing of its own.
#pragma once

#include "base/String.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "repository/core/HandleAccess.h"
#include "templates/ORB_Sequence.h"

#include <initializer_list>

namespace groupVersionRows {

// The conditions of the member and link tables naming the version, and the link tables' alias.
constexpr char kGroupLinkAlias[] = "link";
constexpr char kLinkedToGroupVersion[] = "link.c_groupv = ";
constexpr char kOfGroupVersion[] = "c_groupv = ";

// A table of a query and its alias (none: nullptr).
struct TableRef {
    String name;
    const char* alias;
};

// Selects row (qualified by rowAlias unless it is null) from the tables where condition is the
// version (and join holds, unless it is null), and hands each fetched row to each: 0, or -1
// when the database failed.
template <class Each>
int forEachRow(DatabaseObject& row, const char* rowAlias, std::initializer_list<TableRef> tables,
               const char* condition, const OBID& version, const char* join, Each each) {
    Database& db = theDatabase();
    Query* select = db.newSelect();
    db.selectRow(row, rowAlias);
    for (const TableRef& table : tables) db.from(table.name.chars(), table.alias);
    db.where(condition, version);
    if (join != nullptr) db.where(join);
    while (db.fetch(select) == 0) {
        row.rewind();
        each(row);
    }
    return db.status() < 0 ? -1 : 0;
}

// The rows of table naming version, each through fromRow, in the database's order: 0, or -1
// when the database failed.
template <class Handle>
int selectVersionRows(ORB_Sequence<Handle>& result, const String& table, const OBID& version,
               void (*describe)(DatabaseObject&), Handle (*fromRow)(const DatabaseObject&)) {
    DatabaseObject row;
    describe(row);
    return forEachRow(row, nullptr, {{table, nullptr}}, kOfGroupVersion, version, nullptr, [&](const DatabaseObject& read) {
        const Handle element = fromRow(read);
        if (!element.isNull()) *result.at(result.length, 1) = element;
    });
}

// The handle of an identifier of a set, fetched first when not yet fetched.
template <class Handle>
Handle fetchedSetMember(const OBID& id) {
    const Handle handle(id);
    loadedProxy(handle);
    return handle;
}

}  // namespace groupVersionRows
