// TableDump<X_proxy>: the restorer of one repository class's table whose layout did not
// change between releases 6.1 and 7.1 (convert/CommonTableDumper.h does the work).
//
// X_proxy is the class's implementation class. It supplies
//     static const char* tableBaseName();              // e.g. "role"
//     static void describeColumns(DatabaseObject& row); // its 7.1 column list
// The table is the base name followed by the table id given here (0 for corporate tables,
// the project's table id for project tables); its rows go into the global database.
//
//     TableDump<Role_proxy> roles(0);
//     if (roles.restore(dumpDir) != 0) return -1;
#pragma once

#include "convert/CommonTableDumper.h"
#include "database/Database.h"

template <class X_proxy>
class TableDump : public CommonTableDumper {
public:
    explicit TableDump(int tableId) : CommonTableDumper(X_proxy::tableBaseName(), tableId, &theDatabase()) {}

    void describe(DatabaseObject& row) override { X_proxy::describeColumns(row); }
};
