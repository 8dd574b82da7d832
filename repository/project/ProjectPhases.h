// ProjectPhases: the phases of a project (module project): the chain of phases from the first
// one, finding a phase by name and type, and creating one, at the head of the chain, before
// a next phase or behind a previous one. A new phase is made in the project's phase list
// under its name without white space (cut to 80 characters); a name and type already taken
// is refused with 112172. Each operation needs an operable project; the creating ones run
// in a transaction level of their own and close a failure with 112133 naming the phase.
#pragma once

#include "base/String.h"
#include "repository/Phase.h"
#include "repository/PhaseList.h"
#include "repository/Types.h"
#include "templates/ORB_Sequence.h"

class Phase_proxy;
class Project_proxy;

class ProjectPhases {
public:
    // The phases of project, which outlives the object.
    explicit ProjectPhases(Project_proxy& project) : project_(project) {}

    // The operations of the same names of Project_proxy (see there).
    Phase newPhase(const String& name, const PhaseType& type);
    ORB_Sequence<Phase> phases();
    Phase findPhase(const String& name, const PhaseType& type);
    Phase firstPhase();
    Phase lastPhase();
    Phase createFirstPhase(const String& name, const PhaseType& type);
    Phase createPhaseBefore(const String& name, const PhaseType& type, const Phase& next);
    Phase createPhaseBehind(const String& name, const PhaseType& type, const Phase& previous);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "project";
    static constexpr int kLinePhaseLookup = 1130;
    static constexpr int kLinePhaseExists = 1135;
    static constexpr int kLinePhaseExistsClose = 1136;
    static constexpr int kLinePhaseInsert = 1140;
    static constexpr int kLineFirstPhaseRead = 1488;
    static constexpr int kLineFirstPhaseMove = 1496;
    static constexpr int kLinePhaseBeforeMove = 1526;
    static constexpr int kLinePhaseBehindMove = 1556;

    // The list, fetched, of an operable project whose row loads; else null.
    PhaseList operablePhaseList();
    // The steps of createFirstPhase inside its transaction level.
    Phase createFirstPhaseSteps(const String& name, const PhaseType& type);
    // A new phase moved next to other inside a transaction level; 112133 at line when the move
    // fails.
    Phase placedPhase(const String& name, const PhaseType& type, int (Phase_proxy::*move)(const Phase&),
                      const Phase& other, int line);

    Project_proxy& project_;
};
