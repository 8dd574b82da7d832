// PhaseVersionDefinitions: a phase version as the finder of the phase-scope definitions of
// items (module phasev). A phase-scope definition of an item is a work item of scope 1 held
// by a system version the phase version selects; it is found by one query over the project's
// "wrkitem" and "phsyslink" tables. Before a system version is selected in place of another,
// the phase definitions that other selected system versions hold of the unqualified items the
// new one defines at phase scope too move to it (movePhaseDefinitions), so that no item has
// two phase definitions among the selected versions.
//
// Failures are raised with module phasev at the lines of the kLine constants below, the version
// named by its identifier:
//     112159 (movePhaseDefinitions: the rows cannot be read, with the text of 112268)
//     112267 (movePhaseDefinitions: a conflicting definition that cannot be moved; the item, the
//             other system version)
#pragma once

#include "base/String.h"
#include "repository/ConfigVersion.h"
#include "repository/Item.h"
#include "repository/SystemVersion.h"
#include "repository/WorkItem.h"

#include <functional>

class PhaseVersion_proxy;

class PhaseVersionDefinitions {
public:
    // The definitions reached through version, which outlives the object.
    explicit PhaseVersionDefinitions(PhaseVersion_proxy& version) : version_(version) {}

    // The phase-scope definition of item among the selected system versions; the context is
    // not used. Null, without a message, when there is none or the query fails.
    WorkItem findDefinition(const Item& item, const ConfigVersion& context);
    // Before version is selected in place of replaced (null: none): the phase definitions held
    // by other selected system versions of the unqualified items version defines at phase
    // scope too move to version, in a transaction level (the caller's when there is one). 0,
    // or -1 (after 112267 when a definition cannot move; after 112159 when the rows cannot be
    // read).
    int movePhaseDefinitions(const SystemVersion& version, const SystemVersion& replaced);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "phasev";
    static constexpr int kLineDefinitionsNotRead = 230;  // 112159: the rows cannot be read
    static constexpr int kLineConflictWithoutContext = 340;  // 112267: a conflict without context
    static constexpr int kLineConflictAfterFailure = 345;  // 112267: a conflict after a failed move

    // The table of the version's project with that base name ("" without project).
    String projectTable(const char* base);
    // The conflicting rows of movePhaseDefinitions, each handed to step with its item and the
    // other system version: the query's 0, or -1 after 112159.
    int conflicts(const SystemVersion& version, const SystemVersion& replaced,
                  const std::function<void(const Item&, const SystemVersion&)>& step);
    // One conflict of movePhaseDefinitions; result is its running result.
    void moveConflict(const SystemVersion& version, const Item& item, const SystemVersion& other, int& result);

    PhaseVersion_proxy& version_;
};
