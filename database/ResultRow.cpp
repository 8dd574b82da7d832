// ResultRow and ResultRowList: the rows of a SELECT kept until the caller fetches them.
#include "database/ResultRow.h"

#include "base/FlexibleArray.h"
#include "database/Query.h"

ResultRow::ResultRow(int fieldCount)
    : fieldCount_(fieldCount > 0 ? fieldCount : 0),
      fields_(fieldCount_ > 0 ? new ResultField[fieldCount_] : nullptr) {}

void ResultRow::checkIndex(int i) const {
    if (i < 0 || i >= fieldCount_) FlexibleArray::indexError();
}

ResultField& ResultRow::field(int i) {
    checkIndex(i);
    return fields_[i];
}

const ResultField& ResultRow::field(int i) const {
    checkIndex(i);
    return fields_[i];
}

ResultRowList::ResultRowList(Query& query) : query_(&query) {}

ResultRowList::~ResultRowList() {
    clearAndDestroy();
}

ResultRow* ResultRowList::newRow() {
    ResultRow* row = new ResultRow(query_->outputCount());
    append(row);
    return row;
}

ResultRow* ResultRowList::currentRow() const {
    if (cursor_ < 0 || cursor_ >= count()) return nullptr;
    return at(cursor_);
}

int ResultRowList::next() {
    ++cursor_;
    if (cursor_ >= count()) {
        cursor_ = count();
        return -1;
    }
    const ResultRow& row = *at(cursor_);
    VariableList& variables = query_->variables();
    // A row always has a field per variable; the bound guards against a binding that made
    // shorter rows.
    int bound = variables.count() < row.fieldCount() ? variables.count() : row.fieldCount();
    for (int i = 0; i < bound; ++i) variables[i]->deliver(row.field(i));
    return 0;
}
