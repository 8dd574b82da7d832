// ProjectTableOwner: the table owner of a project (the tables its objects' rows are in), as the
// sources of repository/files look it up for a project handle.
#pragma once

#include "repository/Project.h"
#include "repository/core/TableOwner.h"
#include "repository/project/Project_proxy.h"

// The project's table owner; null for a null project.
inline TableOwner* projectTableOwner(const Project& project) {
    return project.isNull() ? nullptr : project.get()->tableOwner();
}
