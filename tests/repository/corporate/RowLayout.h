// The column names and types of a row layout, "name type" each: what the golden column lists of
// the corporate's classes are compared with.
#pragma once

#include "database/DatabaseObject.h"

#include <string>
#include <vector>

namespace corporatetest {

inline std::vector<std::string> layout(void (*describe)(DatabaseObject&)) {
    DatabaseObject row;
    describe(row);
    std::vector<std::string> columns;
    for (int i = 0; i < row.count(); ++i) {
        columns.push_back(std::string(row.field(i).name()) + " " + std::to_string(row.field(i).type()));
    }
    return columns;
}

}  // namespace corporatetest
