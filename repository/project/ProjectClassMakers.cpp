// The project classes' makers. See repository/project/ProjectClassMakers.h.
#include "repository/project/ProjectClassMakers.h"

#include "repository/project/ProjectList_proxy.h"
#include "repository/project/Project_proxy.h"

// Gives the corporate side its concrete project objects through the ProjectMakers interface: the
// creating methods wrap a new proxy in a handle, while the index and security level questions are
// passed on to the list concerned.
ProjectList ProjectClassMakers::newProjectList(const Corporate& corporate) {
    return ProjectList(new ProjectList_proxy(corporate));
}

Project ProjectClassMakers::newProject(const Corporate& corporate, long tableId, const String& name) {
    return Project(new Project_proxy(corporate, tableId, name));
}

Project ProjectClassMakers::projectFromRow(const Corporate& corporate, long tableId, const DatabaseObject& row) {
    return Project(new Project_proxy(corporate, tableId, row));
}

// A null list has no index of its own to enter, so the base class decides the answer.
int ProjectClassMakers::addToIndex(const ProjectList& list, const Project& project) {
    return list.isNull() ? ProjectMakers::addToIndex(list, project) : list.get()->enter(project);
}

ORB_Sequence<SecurityLevel> ProjectClassMakers::securityLevels(const ProjectList& list) {
    return list.isNull() ? ORB_Sequence<SecurityLevel>() : list.get()->securityLevels();
}

void ProjectClassMakers::install() {
    // Static because install hands over its address, which must stay valid after the return; a
    // second call installs the same object again.
    static ProjectClassMakers makers;
    ProjectMakers::install(&makers);
}
