// QueryList: the owned queries of one Database.
#include "database/QueryList.h"

#include "database/Database.h"
#include "database/DatabaseHandler.h"
#include "database/Query.h"

QueryList::~QueryList() {
    clearAndDestroy();
}

Query* QueryList::newQuery(int kind) {
    DatabaseHandler* handler = database_->handler();
    Query* query = handler != nullptr ? handler->newQuery(kind) : nullptr;
    if (query != nullptr) append(query);
    return query;
}

bool QueryList::removeQuery(Query* query) {
    int index = indexOf(query);
    if (index < 0) return false;
    destroyAt(index);
    return true;
}

void QueryList::removeAll() {
    clearAndDestroy();
}
