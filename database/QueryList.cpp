// QueryList: the owned queries of one Database.
#include "database/QueryList.h"

#include "database/Database.h"
#include "database/DatabaseHandler.h"
#include "database/Query.h"

QueryList::~QueryList() {
    clearAndDestroy();
    // The spare is not in the list, so emptying the list does not reach it.
    delete spare_;
}

Query* QueryList::newQuery(int kind) {
    DatabaseHandler* handler = database_->handler();
    if (handler == nullptr) return nullptr;
    Query* query = nullptr;
    // A spare that the present handler does not reuse stays owned here, and the handler makes a
    // new query instead.
    if (spare_ != nullptr && handler->reusesQuery(*spare_)) {
        query = spare_;
        spare_ = nullptr;
        query->restart(kind);
    } else {
        query = handler->newQuery(kind);
    }
    if (query != nullptr) append(query);
    return query;
}

bool QueryList::removeQuery(Query* query) {
    int index = indexOf(query);
    if (index < 0) return false;
    DatabaseHandler* handler = database_->handler();
    if (spare_ == nullptr && handler != nullptr && handler->reusesQuery(*query)) {
        // Taken out without deletion, because the query lives on as the spare; while a spare
        // exists, further removed queries are deleted.
        removeAt(index);
        query->recycle();
        spare_ = query;
        return true;
    }
    destroyAt(index);
    return true;
}

void QueryList::removeAll() {
    clearAndDestroy();
}
