// AliasedTable: a table of a SELECT, by the base name of its table and the alias the statement
// gives it, as the file and the group (repository/files/File_proxy.h,
// repository/files/Group_proxy.h) list the tables of a context's selection.
#pragma once

struct AliasedTable {
    const char* base;
    const char* alias;
};
