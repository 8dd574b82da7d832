// The project classes' makers as the corporate reaches them. See repository/corporate/ProjectMakers.h.
#include "repository/corporate/ProjectMakers.h"

#include "base/Message.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/project/Project_proxy.h"

namespace {

// The one process-wide slot that install writes and current reads, returned by reference so that
// install can assign through it. Being a static inside a function, it is already initialized to
// null when the first caller arrives, even during the start-up of another file.
ProjectMakers*& installedMakers() {
    static ProjectMakers* makers = nullptr;
    return makers;
}

// A null project has no object to ask for its name, so the text is then built without inserting
// one.
String projectMessageText(const Project& project) {
    if (project.isNull()) return FullName(kMessageFullName).text();
    return project.get()->fullName();
}

}  // namespace

ProjectList ProjectMakers::newProjectList(const Corporate& corporate) {
    raiseServerError(kMessageNotCreated, kModule, kLineNoListMaker) << listFullName(corporate);
    return ProjectList();
}

Project ProjectMakers::newProject(const Corporate&, long, const String& name) {
    raiseServerError(kMessageNotCreated, kModule, kLineNoProjectMaker) << projectFullName(name);
    return Project();
}

// The row serves only to name the project in the message, through its "c_name" column.
Project ProjectMakers::projectFromRow(const Corporate&, long, const DatabaseObject& row) {
    raiseServerError(kMessageNotCreated, kModule, kLineNoProjectMaker) << projectFullName(row.getString("c_name"));
    return Project();
}

int ProjectMakers::addToIndex(const ProjectList&, const Project& project) {
    raiseServerError(kMessageNotCreated, kModule, kLineNoIndexMaker) << projectMessageText(project);
    return -1;
}

// No message is raised here: the empty sequence is the whole answer.
ORB_Sequence<SecurityLevel> ProjectMakers::securityLevels(const ProjectList&) {
    return ORB_Sequence<SecurityLevel>();
}

// The slot is read anew on each call, so an install takes effect at the next call. The slot holds
// a bare pointer: installed makers must outlive their use, or be replaced by install(nullptr)
// first.
ProjectMakers& ProjectMakers::current() {
    static ProjectMakers defaults;
    ProjectMakers* makers = installedMakers();
    return makers != nullptr ? *makers : defaults;
}

void ProjectMakers::install(ProjectMakers* makers) {
    installedMakers() = makers;
}

String ProjectMakers::listFullName(const Corporate& corporate) {
    FullName text(kMessageListText);
    text << objectHandle(corporate.get());
    return text.text();
}

String ProjectMakers::projectFullName(const String& name) {
    FullName text(kMessageFullName);
    text << name;
    return text.text();
}
