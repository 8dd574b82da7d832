// ProjectMakers: what the corporate asks of the project classes beside their generated
// interfaces: making a new project list, a new project from a name or from a row, and the two
// list operations no ORB interface carries (the name index alone, the projects as security
// levels). The project classes install their makers once (install); until then the default
// makers make nothing: each raises 112133 (module corporate) with the full-name text of the
// list or project it was asked for and answers a null handle, -1 or an empty sequence.
#pragma once

#include "base/String.h"
#include "repository/Corporate.h"
#include "repository/Project.h"
#include "repository/ProjectList.h"
#include "repository/SecurityLevel.h"
#include "templates/ORB_Sequence.h"

class DatabaseObject;

class ProjectMakers {
public:
    virtual ~ProjectMakers() = default;

    // A new project list of the corporate (present, not yet stored).
    virtual ProjectList newProjectList(const Corporate& corporate);
    // A new project of the corporate with its own table id (present, not yet stored).
    virtual Project newProject(const Corporate& corporate, long tableId, const String& name);
    // The project of a row taken over from elsewhere, with the table id the corporate chose.
    virtual Project projectFromRow(const Corporate& corporate, long tableId, const DatabaseObject& row);
    // The project entered in the list's name index only: 0 or -1.
    virtual int addToIndex(const ProjectList& list, const Project& project);
    // The list's projects as security levels in name order; empty on failure.
    virtual ORB_Sequence<SecurityLevel> securityLevels(const ProjectList& list);

    // The makers installed, else the default ones.
    static ProjectMakers& current();
    // Installs makers (not owned; null: the default ones again).
    static void install(ProjectMakers* makers);

    // The text naming the corporate's project list in messages (112041 with the corporate).
    static String listFullName(const Corporate& corporate);
    // The text naming a project of that name in messages (112042 with the name).
    static String projectFullName(const String& name);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "corporate";
    static constexpr int kLineNoListMaker = 2400;  // 112133: no project list maker
    static constexpr int kLineNoProjectMaker = 2401;  // 112133: no project maker
    static constexpr int kLineNoIndexMaker = 2402;  // 112133: no index maker
};
