// The row kinds of the repository library. See repository/files/RowKinds.h.
#include "repository/files/RowKinds.h"

namespace {

// The entries by class name, made on first use and living until the process ends.
RowKinds::Table& entries() {
    static RowKinds::Table table;
    return table;
}

}  // namespace

RowKinds::Kind RowKinds::find(const char* className) {
    const auto found = entries().find(className);
    return found == entries().end() ? Kind() : found->second;
}

void RowKinds::set(const char* className, const Kind& kind) {
    entries()[className] = kind;
}

RowKinds::Kind RowKinds::findOrSet(const char* className, const Kind& own) {
    return entries().emplace(className, own).first->second;
}

RowKinds::Table RowKinds::table() {
    return entries();
}

void RowKinds::setTable(const Table& table) {
    entries() = table;
}
