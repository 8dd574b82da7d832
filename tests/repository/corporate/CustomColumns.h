// Test support for the custom file classes: the column layout a class describes, "name type"
// for each column in order.
#pragma once

#include "database/DatabaseObject.h"

#include <string>
#include <vector>

namespace customtest {

inline std::vector<std::string> layout(void (*describe)(DatabaseObject&)) {
    DatabaseObject row;
    describe(row);
    std::vector<std::string> columns;
    for (int i = 0; i < row.count(); ++i) {
        columns.push_back(std::string(row.field(i).name()) + " " + std::to_string(row.field(i).type()));
    }
    return columns;
}

}  // namespace customtest
