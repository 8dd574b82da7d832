// OldCorporateGroup_proxy: the reader of the 6.1 corporate group table "crpgrp"
// (repository/corporate/CorporateGroup_proxy.h).
//
// The 6.1 row is "c_id", "c_hasacl", "c_corporate", "c_svdgrp", "c_name". Release 7.1 keeps
// the group's project in "c_project" (between "c_corporate" and "c_svdgrp"): the project
// whose "c_tableid" in "project0" is the extra word of the saved group's identifier (the
// project tables that hold the saved group). The project table is converted before this one.
// No project of that table id leaves "c_project" nil; the row is inserted all the same.
//
// The look-up runs in a database transaction scope, which joins the table conversion's. A
// failing query pushes ERROR 112163 naming the group and "project0" and fails the row (-1).
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldCorporateGroup_proxy {
public:
    OldCorporateGroup_proxy() = delete;

    // The 6.1 columns.
    static void describe(DatabaseObject& row);
    // Finds the project and fills newRow: 0, or -1 when the scope cannot begin or the query
    // fails.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
