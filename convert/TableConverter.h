// TableConverter<OldX_proxy, X_proxy>: the converter of one repository class's table whose
// layout changed between releases 6.1 and 7.1 (convert/CommonTableConverter.h does the
// work).
//
// OldX_proxy is the reader of the 6.1 table; it supplies, at class level (no reader object
// is made):
//     static void describe(DatabaseObject& row);                              // 6.1 columns
//     static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow); // 0, -1, -2
// X_proxy is the 7.1 implementation class, with tableBaseName() and describeColumns as for
// TableDump (convert/TableDump.h). The dump file is the base name followed by the table id
// given here; each row goes to the base name followed by the table id in its "c_id".
//
//     TableConverter<OldUser_proxy, User_proxy> users(0);
//     if (users.convert(dumpDir) != 0) return -1;
#pragma once

#include "convert/CommonTableConverter.h"
#include "database/Database.h"

template <class OldX_proxy, class X_proxy>
class TableConverter : public CommonTableConverter {
public:
    explicit TableConverter(int tableId)
        : CommonTableConverter(X_proxy::tableBaseName(), tableId, &theDatabase()) {}

    // The table step, convert(dumpDir), stays visible beside the row conversion below.
    using CommonTableConverter::convert;

    void describeOld(DatabaseObject& row) override { OldX_proxy::describe(row); }
    void describeNew(DatabaseObject& row) override { X_proxy::describeColumns(row); }
    int convert(const DatabaseObject& oldRow, DatabaseObject& newRow) override {
        return OldX_proxy::convert(oldRow, newRow);
    }
};
