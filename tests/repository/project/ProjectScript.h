// runProjectScript: runs a project script of the installation ("proj_create",
// "proj_droptables", "proj_destroy") for a table id on the process-wide database, with the two
// variables the conversion sets: 0 or -1.
#pragma once

#include "base/String.h"
#include "database/Database.h"
#include "database/DatabaseTemplate.h"

namespace projecttest {

inline int runProjectScript(const char* name, int tableId, const char* databaseName) {
    DatabaseTemplate script{String(name), String(DatabaseTemplate::kExtension)};
    script.setVariable("databaseName", String(databaseName));
    script.setVariable("tableSuffix", tableId);
    if (script.loaded() == 0 || script.expand() != 0) return -1;
    return theDatabase().runScript(script.text(), 0) == 0 ? 0 : -1;
}

}  // namespace projecttest
