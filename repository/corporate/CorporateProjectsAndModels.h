// CorporateProjectsAndModels: the projects and models of a corporate (module corporate):
// listing and finding them through the corporate's project and model lists, creating one
// under the corporate's write lock (the list's insert right and the class record's create
// right checked, a new table id reserved for it) and taking over a row of another
// repository's corporate, which keeps its table id when it is this corporate's and no
// project or model of it uses that id yet (the corporate's counter raised to it), and gets a
// new one otherwise.
//
// Project names lose their white space and are cut to 80 characters; model names and types
// are taken as given. Failures are raised with module corporate and closed by 112133 naming
// the project or model.
#pragma once

#include "base/String.h"
#include "templates/ORB_Sequence.h"
#include "repository/Model.h"
#include "repository/Project.h"

class Corporate_proxy;
class DatabaseObject;

class CorporateProjectsAndModels {
public:
    // The projects and models of corporate, which outlives the object.
    explicit CorporateProjectsAndModels(Corporate_proxy& corporate) : corporate_(corporate) {}

    // The operations of the same names of Corporate_proxy (see there).
    ORB_Sequence<Project> projects();
    Project findProject(const String& name);
    Project createProject(const String& name);
    Project importProject(DatabaseObject& row);
    ORB_Sequence<Model> models();
    Model findModel(const String& name, const String& type);
    Model createModel(const String& name, const String& type);
    Model importModel(DatabaseObject& row);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "corporate";
    static constexpr int kLineProjectLookup = 1844;
    static constexpr int kLineProjectExists = 1847;
    static constexpr int kLineProjectExistsClose = 1848;
    static constexpr int kLineProjectInsertRefused = 1855;
    static constexpr int kLineProjectCreateRefused = 1862;
    static constexpr int kLineProjectNoTableId = 1866;
    static constexpr int kLineProjectInsertFailed = 1880;
    static constexpr int kLineModelLookup = 1969;
    static constexpr int kLineModelExists = 1972;
    static constexpr int kLineModelExistsClose = 1973;
    static constexpr int kLineModelInsertRefused = 1980;
    static constexpr int kLineModelCreateRefused = 1987;
    static constexpr int kLineModelNoTableId = 1991;
    static constexpr int kLineModelInsertFailed = 2005;

    // The steps of the operations inside their levels or locks.
    Project createProjectLocked(const String& name);
    Project refuseProject(int line, const String& name);
    Model createModelLocked(const String& name, const String& type);
    Model refuseModel(int line, const String& name, const String& type);
    Project importProjectLocked(DatabaseObject& row);
    Model importModelLocked(DatabaseObject& row);
    // The table id a taken-over row keeps (0: a new one is needed), maxTableId raised to it.
    long importedTableId(const DatabaseObject& row, bool inUse);
    int givenTableId(DatabaseObject& row, long& tableId);

    Corporate_proxy& corporate_;
};
