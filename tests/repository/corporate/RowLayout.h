// The column names and types of a row layout, "name type" each: what the golden column lists of
// the corporate's classes are compared with; and the column names a table script gives a layout.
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

// The column names of a class's list as the table scripts write them: a long text as its state
// and text columns.
inline std::vector<std::string> columnNames(void (*describe)(DatabaseObject&)) {
    DatabaseObject row;
    describe(row);
    std::vector<std::string> names;
    for (int i = 0; i < row.count(); ++i) {
        const std::string name = row.field(i).name();
        if (row.field(i).type() == dbLongString) {
            names.push_back(name + "_t");
            names.push_back(name + "_s");
        } else {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace corporatetest
