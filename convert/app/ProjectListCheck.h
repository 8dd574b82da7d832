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
