// The check before the project passes that no project is left out: the driver converts the
// projects the corporate's project list yields, and a project row that the list does not
// yield (the list refused or unreadable, or a row naming another corporate, which a 6.1
// repository of one corporate never holds) would keep its tables unconverted in a run that
// ends as a success.
#pragma once

#include "templates/ORB_Sequence.h"
#include "repository/Project.h"

// Compares the rows of the corporate's project table ("project0" of the process-wide
// database) with projects: 0 when every row's identifier is among them; -1 after ERROR
// 195042 with the row's name and identifier for every row that is not (in table-id order),
// or when the table cannot be read (the database layer's messages).
int checkProjectList(const ORB_Sequence<Project>& projects);

// The check after the corporate tables are restored that no two projects share a name: 7.1
// holds one project of a name (the corporate's project list refuses the second with 112092),
// and two 6.1 names can become one once each '/' is replaced by '_' ("Alpha/Main" and
// "Alpha_Main"). 0 when the rows of "project0" have names of their own; -1 after ERROR 195112
// with both 6.1 names and the 7.1 name for each row whose name an earlier row (in table-id
// order) has, or when the table cannot be read (the database layer's messages).
int checkProjectNames();
