// The columns of a 6.1 table layout (support/SampleLayouts.h) declared on a row object of the
// database layer, in the layout's order and with its types, so that a dump file of the layout
// reads into the row as it is. Header-only: the support library itself stays below the
// database layer, and only a user that links the database layer includes it.
#pragma once

#include "database/DatabaseObject.h"
#include "support/SampleLayouts.h"

namespace sample {

inline void describeLayout(const TableLayout& layout, DatabaseObject& row) {
    for (const Column& column : layout.columns) {
        switch (column.type) {
            case ColumnType::Id: row.addOBIDColumn(column.name); break;
            case ColumnType::Text: row.addStringColumn(column.name); break;
            case ColumnType::LongText: row.addLongTextColumn(column.name); break;
            case ColumnType::Short: row.addShortColumn(column.name); break;
            case ColumnType::Int: row.addIntColumn(column.name); break;
            case ColumnType::Long: row.addLongColumn(column.name); break;
            case ColumnType::Float: row.addFloatColumn(column.name); break;
        }
    }
}

}  // namespace sample
