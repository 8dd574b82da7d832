// ProjectClassMakers: the project classes' answers to what the corporate asks beside their ORB
// interfaces (repository/corporate/ProjectMakers.h): a new project list is a ProjectList_proxy,
// entering a project in the list's name index and the projects as security levels are the
// list's. A project itself is made by nobody yet: the project class is abstract until its
// creation is written, so the new-project entries keep the default refusal (112133).
// The program's start-up installs one (install); tests derive from it.
#pragma once

#include "repository/corporate/ProjectMakers.h"

class ProjectClassMakers : public ProjectMakers {
public:
    ProjectList newProjectList(const Corporate& corporate) override;
    int addToIndex(const ProjectList& list, const Project& project) override;
    ORB_Sequence<SecurityLevel> securityLevels(const ProjectList& list) override;

    // Installs the process's makers of this class.
    static void install();
};
