// ProjectAvailability: the state of a project and its availability (module project). The
// status word holds bit 1 (operable), 2 (off line), 4 (kept off line) and 8 (a check of the
// reused sources pending). A project is operable when it is on line and every corporate group
// version it reuses still exists and is operable; taking it off line marks the projects that
// reuse what it defines as needing a check, bringing it back on line clears their marks. The
// corporate group versions it defines and reuses are read from its own tables.
//
// A project's state is pushed without module and line: 118008 (the reused versions are not
// usable), 118009 (kept off line), 118010 (off line), each with the name; a table that cannot
// be read gets 112159 with module project.
#pragma once

#include "repository/CorporateGroupVersion.h"
#include "templates/ORB_Sequence.h"

class Project_proxy;

class ProjectAvailability {
public:
    // The state of project, which outlives the object.
    explicit ProjectAvailability(Project_proxy& project) : project_(project) {}

    // The operations of the same names of Project_proxy (see there).
    int setStatus(int status);
    int markNeedsCheck();
    int clearNeedsCheck();
    int isOnline();
    int offline();
    int online();
    int isOperable();
    int requireOperable();
    int requireOnline();
    int takeOffline(int keep);
    int takeOfflineKept();
    int clearKeptOffline();
    int reusedSourcesOperable();
    int requireOperableSources();
    ORB_Sequence<CorporateGroupVersion> definedCorporateGroupVersions();
    ORB_Sequence<CorporateGroupVersion> reusedCorporateGroupVersions();

private:
    // The steps of online inside its transaction level.
    int onlineSteps();
    // The projects that reuse a version this project defines: each gets step (not stopping).
    void eachReusingProject(int (Project_proxy::*step)());
    // The "c_crpgrpv" identifiers of table, nil ones kept or not; empty after 112159 at line.
    ORB_Sequence<CorporateGroupVersion> groupVersionsOf(const char* base, bool keepNil, int line,
                                                        const String& failedText);

    Project_proxy& project_;
};
