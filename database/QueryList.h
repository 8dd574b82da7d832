// QueryList: the queries of one Database that are started and not yet finished.
//
// The list owns its queries: removing a query deletes it, emptying the list deletes all.
// New queries are made by the engine binding through the database's active handler.
#pragma once

#include "base/QZList.h"

class Database;
class Query;

class QueryList : public QZList<Query> {
public:
    explicit QueryList(Database& database) : database_(&database) {}
    QueryList(const QueryList&) = delete;
    QueryList& operator=(const QueryList&) = delete;
    ~QueryList();

    // Has the database's active handler make a query of the kind (QueryKind), appends it
    // and answers it; null (nothing appended) when the database has no handler. The query
    // removed last is taken up again instead when the handler reuses it
    // (DatabaseHandler::reusesQuery).
    Query* newQuery(int kind);
    // Removes query from the list and deletes it; a query not in the list is left alone.
    // Answers whether it was in the list. One removed query that the handler reuses is kept
    // recycled (Query::recycle: what it held is released as by its deletion) for the next
    // newQuery.
    bool removeQuery(Query* query);
    // Deletes every query.
    void removeAll();

    Database& database() const { return *database_; }

private:
    Database* database_;
    // A recycled query for the next newQuery, or null; owned.
    Query* spare_ = nullptr;
};
