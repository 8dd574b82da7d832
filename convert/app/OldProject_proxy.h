// OldProject_proxy: the reader of the 6.1 project table "project"
// (repository/project/Project_proxy.h).
//
// The 6.1 row is "c_id", "c_hasacl", "c_customfl", "c_customfvlinkl", "c_corporate",
// "c_tableid" (long), "c_name", "c_configl", "c_phasel". Release 7.1 adds the status (1,
// operable) and the project's directory, which for a converted project is the on-disk name
// (FSName) of its identifier; every '/' of the name becomes '_' (its 6.1 name is kept for the
// messages of the run); the custom-file list and the
// custom-file link list move into the project's own tables, so their identifiers get the
// project's table id as extra word. Every project read is recorded once in convertedProjects
// (convert/app/ReaderTables.h), which tells the custom-file readers the projects the
// conversion knows.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

#include "base/String.h"

class DatabaseObject;
class OBID;

class OldProject_proxy {
public:
    OldProject_proxy() = delete;

    // The status of every converted project: operable.
    static constexpr short kConvertedStatus = 1;

    // The 6.1 columns.
    static void describe(DatabaseObject& row);
    // Records the project and its 6.1 name, and fills newRow: 0.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
    // The 6.1 name of a project read, or the empty text.
    static String oldName(const OBID& project);
};
