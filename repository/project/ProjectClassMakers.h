// ProjectClassMakers: the project classes' answers to what the corporate asks beside their ORB
// interfaces (repository/corporate/ProjectMakers.h): a new project list is a ProjectList_proxy,
// a new project (from a name or from a row taken over) a Project_proxy; entering a project in
// the list's name index and the projects as security levels are the list's.
// The program's start-up installs one (install); tests derive from it.
#pragma once

#include "repository/corporate/ProjectMakers.h"

class ProjectClassMakers : public ProjectMakers {
public:
    ProjectList newProjectList(const Corporate& corporate) override;
    Project newProject(const Corporate& corporate, long tableId, const String& name) override;
    Project projectFromRow(const Corporate& corporate, long tableId, const DatabaseObject& row) override;
    int addToIndex(const ProjectList& list, const Project& project) override;
    ORB_Sequence<SecurityLevel> securityLevels(const ProjectList& list) override;

    // Installs the process's makers of this class.
    static void install();
};
