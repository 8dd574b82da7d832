// SystemTables: the tables that a new member of a system (a file, a group) is made in: those
// of the system's project, else those of table id 0.
#pragma once

#include "repository/System.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableOwner.h"
#include "repository/project/System_proxy.h"

// The tables of a new member of system: its project's, else those of table id 0.
inline TableOwner systemTables(const System& system) {
    System_proxy* proxy = loadedProxy(system);
    TableOwner* tables = proxy == nullptr ? nullptr : proxy->tableOwner();
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}
