// Table names from a base name and a table id. See database/TableName.h.
#include "database/TableName.h"

#include <string>

String tableSuffix(int tableId) {
    const std::string digits = std::to_string(tableId);
    return String(digits.c_str(), static_cast<unsigned>(digits.size()));
}

String tableName(const char* base, int tableId) {
    return String(base) + tableSuffix(tableId);
}
