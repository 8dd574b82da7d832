// The phases of a project (module project). See repository/project/ProjectPhases.h.
#include "repository/project/ProjectPhases.h"

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/project/HeldLoaded.h"
#include "repository/project/PhaseList_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"

// Finds and creates the phases of one project by way of its phase list, each operation only after
// the project has answered that it is operable. newPhase checks the name and type, stores the
// phase and adds it to the list, but opens no transaction level. The three placing operations open
// one, call newPhase, move the result next to a neighbour and commit last, so a null return before
// that leaves the level uncommitted. A failed read shows as a grown count of errors, which the
// creating code compares before and after.
Phase ProjectPhases::newPhase(const String& name, const PhaseType& type) {
    if (project_.requireOperable() != 0) return Phase();
    const String key = removeWhiteSpace(name, Project_proxy::kMaxNameLength);
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const PhaseList list = heldLoaded(project_.phaseList());
    const Phase found = list.isNull() ? Phase() : list.get()->find(key, type);
    // find gives null for a free name and for a failed read alike: with 2 messages before and 3
    // after, the null means the read failed and nothing may be created.
    if (errors.count() > before || list.isNull()) {
        raiseServerError(kMessageNotCreated, kModule, kLinePhaseLookup) << Phase_proxy::phaseFullName(key, type).text();
        return Phase();
    }
    if (!found.isNull()) {
        raiseServerError(kMessageExists, kModule, kLinePhaseExists);
        raiseServerError(kMessageNotCreated, kModule, kLinePhaseExistsClose) << found.get()->fullName();
        return Phase();
    }
    const Phase made(new Phase_proxy(Project(&project_), key, type));
    if (made.get()->create() != 0) return Phase();
    // By now the phase has been created; a refusal by the list is undone only by a caller that
    // leaves its transaction level uncommitted.
    if (list.get()->add(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLinePhaseInsert) << made.get()->fullName();
        return Phase();
    }
    return made;
}

PhaseList ProjectPhases::operablePhaseList() {
    if (project_.requireOperable() != 0 || project_.ensureLoaded() != 0) return PhaseList();
    return heldLoaded(project_.phaseList());
}

ORB_Sequence<Phase> ProjectPhases::phases() {
    const PhaseList list = operablePhaseList();
    return list.isNull() ? ORB_Sequence<Phase>() : list.get()->phases();
}

Phase ProjectPhases::findPhase(const String& name, const PhaseType& type) {
    const PhaseList list = operablePhaseList();
    return list.isNull() ? Phase() : list.get()->find(name, type);
}

Phase ProjectPhases::firstPhase() {
    const PhaseList list = operablePhaseList();
    return list.isNull() ? Phase() : list.get()->first();
}

Phase ProjectPhases::lastPhase() {
    const PhaseList list = operablePhaseList();
    return list.isNull() ? Phase() : list.get()->last();
}

Phase ProjectPhases::createFirstPhase(const String& name, const PhaseType& type) {
    if (project_.requireOperable() != 0) return Phase();
    TransactionOnLevel level;
    if (level.begin() != 0) return Phase();
    const Phase made = createFirstPhaseSteps(name, type);
    if (made.isNull() || level.commit() != 0) return Phase();
    return made;
}

Phase ProjectPhases::createFirstPhaseSteps(const String& name, const PhaseType& type) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    // Read before newPhase adds to the list: in an empty project a later read could answer the new
    // phase itself, which would then be moved before itself.
    const Phase first = firstPhase();
    if (errors.count() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineFirstPhaseRead) << Phase_proxy::phaseFullName(name, type).text();
        return Phase();
    }
    const Phase made = newPhase(name, type);
    // Without an earlier first phase there is nothing to move ahead of, and made is the answer in
    // both cases, null or not.
    if (made.isNull() || first.isNull()) return made;
    if (made.get()->moveBefore(first) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineFirstPhaseMove) << made.get()->fullName();
        return Phase();
    }
    return made;
}

Phase ProjectPhases::createPhaseBefore(const String& name, const PhaseType& type, const Phase& next) {
    return placedPhase(name, type, &Phase_proxy::moveBefore, next, kLinePhaseBeforeMove);
}

Phase ProjectPhases::createPhaseBehind(const String& name, const PhaseType& type, const Phase& previous) {
    return placedPhase(name, type, &Phase_proxy::moveBehind, previous, kLinePhaseBehindMove);
}

// A null neighbour goes to the move as given: the phase decides where that places it.
Phase ProjectPhases::placedPhase(const String& name, const PhaseType& type, int (Phase_proxy::*move)(const Phase&),
                                 const Phase& other, int line) {
    if (project_.requireOperable() != 0) return Phase();
    TransactionOnLevel level;
    if (level.begin() != 0) return Phase();
    const Phase made = newPhase(name, type);
    if (made.isNull()) return Phase();
    // The member pointer is called on the new phase and other is the fixed neighbour, so existing
    // phases are not the ones told to move.
    if ((made.get()->*move)(other) != 0) {
        raiseServerError(kMessageNotCreated, kModule, line) << made.get()->fullName();
        return Phase();
    }
    return level.commit() == 0 ? made : Phase();
}
