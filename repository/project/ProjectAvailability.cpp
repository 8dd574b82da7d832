// The state and availability of a project (module project). See
// repository/project/ProjectAvailability.h.
#include "repository/project/ProjectAvailability.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/TableName.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {

// Keeps a project's status word and answers from it whether the project can be used. The operable
// bit is a remembered result: isOperable sets it once the reused group versions have passed their
// check, and takeOffline and markNeedsCheck drop it. Changes of the word go through setStatus,
// which also writes the row. Going off line or coming back reaches further, through
// eachReusingProject, to the projects that reuse this one's group versions. The asking methods
// answer 1 or 0 without a state message; the require methods raise the one that gives the reason.
constexpr char kModule[] = "project";
constexpr char kDefinedBase[] = "svdgrpv";
constexpr char kReusedBase[] = "syscplink";
constexpr char kReusedText[] = "SystemCorporateLink";

constexpr int kMessageNotRead = 112159;
constexpr int kMessageSourcesUnusable = 118008;
constexpr int kMessageKeptOffline = 118009;
constexpr int kMessageOffline = 118010;

// The lines of the raising sites.
constexpr int kLineDefinedNotRead = 1840;
constexpr int kLineReusedNotRead = 1864;

// Pushed without module and line: the project's state, not a failing statement.
void raiseStateError(int number, const String& name) {
    ExceptionHandler::instance().add(ERROR, number) << name;
}

}  // namespace

// A status equal to the present one costs no row update, so callers may repeat a change freely.
int ProjectAvailability::setStatus(int status) {
    if (project_.ensureLoaded() != 0 || status == project_.status_) return 0;
    project_.status_ = status;
    return project_.updateRow();
}

// Operable has to go when the check bit comes, because isOperable trusts the operable bit before
// it looks at anything else. With the header's bit values, status 1 becomes 8.
int ProjectAvailability::markNeedsCheck() {
    return setStatus((project_.status_ & ~Project_proxy::kOperable) | Project_proxy::kNeedsCheck);
}

// Does not give the operable bit back: status 8 becomes 0, and the next isOperable reads the
// reused versions again before it sets the bit.
int ProjectAvailability::clearNeedsCheck() {
    return setStatus(project_.status_ & ~Project_proxy::kNeedsCheck);
}

int ProjectAvailability::isOnline() {
    return project_.ensureLoaded() == 0 && (project_.status_ & Project_proxy::kOffline) == 0 ? 1 : 0;
}

int ProjectAvailability::offline() {
    if (project_.checkPermission(Controlled::Reserve) != 0) return -1;
    return takeOffline(0);
}

// The permission test, the other projects' marks and this project's own status all fall between
// begin and commit; an early return leaves the level uncommitted.
int ProjectAvailability::online() {
    TransactionOnLevel level;
    if (level.begin() != 0 || project_.ensureLoaded() != 0 || project_.checkPermission(Controlled::Reserve) != 0) return -1;
    if (onlineSteps() != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int ProjectAvailability::onlineSteps() {
    if (isOperable() == 1) return 0;
    if (project_.status_ == Project_proxy::kKeptOffline) {
        raiseStateError(kMessageKeptOffline, project_.name_.value());
        return -1;
    }
    // Status 2 (off line) becomes 0, or 1 when the reused versions prove usable. Only a project
    // that really was off line clears the marks of its users.
    const int before = project_.status_;
    int next = before & ~Project_proxy::kOffline;
    if (reusedSourcesOperable() == 1) next |= Project_proxy::kOperable;
    if ((before & Project_proxy::kOffline) != 0) eachReusingProject(&Project_proxy::clearNeedsCheck);
    return setStatus(next) == 0 ? 0 : -1;
}

// The order matters: a set operable bit answers at once, an off line project is never checked, and
// only then are the reused versions read. A good result is stored in the status to spare the next
// caller that work; the answer stays 1 whatever the row update returns.
int ProjectAvailability::isOperable() {
    if (project_.ensureLoaded() != 0) return 0;
    if ((project_.status_ & Project_proxy::kOperable) != 0) return 1;
    if ((project_.status_ & Project_proxy::kOffline) != 0) return 0;
    if (reusedSourcesOperable() != 1) return 0;
    setStatus(project_.status_ | Project_proxy::kOperable);
    return 1;
}

int ProjectAvailability::requireOperable() {
    // The usual case ends here without a message. The two calls below run only to find and raise
    // the reason, off line before unusable sources.
    if (isOperable() == 1) return 0;
    if (requireOnline() != 0 || requireOperableSources() != 0) return -1;
    return 0;
}

int ProjectAvailability::requireOnline() {
    if (project_.ensureLoaded() != 0) return -1;
    // Tested before the plain off line bit because takeOffline with keep sets both: status 6 must
    // report 118009, not 118010.
    if ((project_.status_ & Project_proxy::kKeptOffline) != 0) {
        raiseStateError(kMessageKeptOffline, project_.name_.value());
        return -1;
    }
    if ((project_.status_ & Project_proxy::kOffline) != 0) {
        raiseStateError(kMessageOffline, project_.name_.value());
        return -1;
    }
    return 0;
}

int ProjectAvailability::takeOffline(int keep) {
    if (project_.checkPermission(Controlled::Reserve) != 0) return -1;
    // A project already off line (or unloadable) marks nobody.
    if (isOnline() == 1) eachReusingProject(&Project_proxy::markNeedsCheck);
    // The users were marked above while the off line bit was still clear; setting it first would
    // make isOnline answer 0 and mark nobody. Status 1 becomes 2, or 6 with keep. A kept bit that
    // is already set survives a call with keep 0.
    int next = (project_.status_ & ~Project_proxy::kOperable) | Project_proxy::kOffline;
    if (keep != 0) next |= Project_proxy::kKeptOffline;
    return setStatus(next);
}

// A reusing project whose mark cannot be written does not stop the others; its row update
// has left its message.
void ProjectAvailability::eachReusingProject(int (Project_proxy::*step)()) {
    // A project that reuses two of the defined versions gets the step twice, so a step must bear
    // repetition, as setting or clearing a bit does.
    const ORB_Sequence<CorporateGroupVersion> defined = definedCorporateGroupVersions();
    for (int32_t i = 0; i < defined.length; ++i) {
        if (defined[i].isNull()) continue;
        const ORB_Sequence<SystemVersion> users = defined[i].get()->reusedIn();
        for (int32_t j = 0; j < users.length; ++j) {
            const Project user = users[j].isNull() ? Project() : users[j]->project();
            if (!user.isNull()) (user.get()->*step)();
        }
    }
}

int ProjectAvailability::takeOfflineKept() {
    TransactionOnLevel level;
    if (level.begin() != 0 || takeOffline(1) != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int ProjectAvailability::clearKeptOffline() {
    TransactionOnLevel level;
    // The row is loaded before the new status is worked out, since the other bits are carried over
    // from status_. Only the kept bit goes: status 6 becomes 2, and the project stays off line.
    if (level.begin() != 0 || project_.ensureLoaded() != 0 || setStatus(project_.status_ & ~Project_proxy::kKeptOffline) != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int ProjectAvailability::reusedSourcesOperable() {
    // A pending check answers 0 without reading a table, and goes on doing so until
    // clearNeedsCheck takes the bit away.
    if (project_.ensureLoaded() != 0 || (project_.status_ & Project_proxy::kNeedsCheck) != 0) return 0;
    Corporate_proxy* corp = project_.corporate_.get();
    const ORB_Sequence<CorporateGroupVersion> reused = reusedCorporateGroupVersions();
    for (int32_t i = 0; i < reused.length; ++i) {
        // A failed count answers 0 too: the version counts as gone.
        const bool exists = corp != nullptr && corp->corporateGroupVersionCount(reused[i]) > 0;
        // The version is asked only after the corporate has counted it as existing. The first
        // unusable one ends the loop and marks the project, so that later calls stop at the check
        // bit.
        if (!exists || reused[i].get()->isOperable() == 0) {
            markNeedsCheck();
            return 0;
        }
    }
    return 1;
}

int ProjectAvailability::requireOperableSources() {
    if (reusedSourcesOperable() == 1) return 0;
    raiseStateError(kMessageSourcesUnusable, project_.name_.value());
    return -1;
}

ORB_Sequence<CorporateGroupVersion> ProjectAvailability::definedCorporateGroupVersions() {
    const String table = ::tableName(kDefinedBase, project_.TableOwner::tableId());
    return groupVersionsOf(kDefinedBase, false, kLineDefinedNotRead, table);
}

// Nil identifiers are kept here, unlike among the defined versions, so that a row without a
// version still comes before the check in reusedSourcesOperable.
ORB_Sequence<CorporateGroupVersion> ProjectAvailability::reusedCorporateGroupVersions() {
    return groupVersionsOf(kReusedBase, true, kLineReusedNotRead, String(kReusedText));
}

ORB_Sequence<CorporateGroupVersion> ProjectAvailability::groupVersionsOf(const char* base, bool keepNil, int line,
                                                                         const String& failedText) {
    const String table = ::tableName(base, project_.TableOwner::tableId());
    ORB_Sequence<CorporateGroupVersion> found;
    OBID version;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select("c_crpgrpv", &version);
    db.from(table.chars());
    while (db.fetch(query) == 0) {
        if (keepNil || !version.isNil()) *found.at(found.length, 1) = CorporateGroupVersion(version);
    }
    // Fetching ends both at the last row and on an error; a negative status tells the error, and
    // the rows read until then are dropped.
    if (db.status() >= 0) return found;
    raiseServerError(kMessageNotRead, kModule, line) << failedText;
    return ORB_Sequence<CorporateGroupVersion>();
}
