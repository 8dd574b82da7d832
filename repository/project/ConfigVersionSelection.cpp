// The selection of phase versions by a configuration version (module configv). See
// repository/project/ConfigVersionSelection.h.
#include "repository/project/ConfigVersionSelection.h"

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "orb/ORB_object.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/project/ConfigPhaseLinkList_proxy.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/SelectionSteps.h"
#include "repository/project/VersionHandle.h"

#include <cstdint>

namespace {

// The status of the links made for the versions created, derived or copied here.
constexpr LinkObject::LinkStatus kConfigVersionSelectionFixedLink = static_cast<LinkObject::LinkStatus>(1);

}  // namespace

// ---- helpers ----

SelectionSteps ConfigVersionSelection::steps() const {
    // The lines of the steps shared with the other selecting versions.
    const SelectionSteps::Lines lines = {
        kLineLinkNotDropped, kLineNotDeactivated, kLineNotLeaf, kLineNotLeafClosing,
        kLineNotCounted, kLineOwnLinkNotRemoved, kLineUsedBy, kLineUsedByClosing,
        kLineNotRemovedFromPhase,
    };
    return SelectionSteps(kModule, lines, version_);
}

ConfigPhaseLinkList_proxy* ConfigVersionSelection::list() {
    return loadedProxy(version_.phaseVersionLinkList());
}

// Compares proxies, not identifiers: two projects match when both handles hold the same proxy. A
// null project is refused even if the version has none either.
bool ConfigVersionSelection::ofThisProject(const Project& project) {
    return !project.isNull() && project.get() == version_.project().get();
}

void ConfigVersionSelection::raiseNamingVersion(int message, int line) {
    raiseServerError(message, kModule, line) << persistentObjectText(&version_);
}

int ConfigVersionSelection::refuse(int message, int line, const RepositoryObject& object) {
    raiseServerError(message, kModule, line) << object << persistentObjectText(&version_);
    return -1;
}

PhaseVersion ConfigVersionSelection::notCreated(int line, const String& phaseText) {
    raiseServerError(kMessageNotCreated, kModule, line) << phaseText;
    return PhaseVersion();
}

// ---- select ----

int ConfigVersionSelection::select(const PhaseVersion& version, LinkObject::LinkStatus status) {
    // find answers null both when there is no link and when the look-up fails; a rise of this
    // count tells the two apart. It is taken at the start, so messages added on the way, for
    // instance by referrer, stop the selection too.
    const int before = ExceptionHandler::instance().count();
    const RepositoryObject named = objectHandle(version.get());
    const auto notSelected = [this, &named](int line) { return refuse(kMessageNotSelected, line, named); };
    // The null test stands first because the steps after it dereference version. The modify check
    // covers this configuration version, not the phase version.
    if (refusedNull(version) || version_.ensureLoaded() != 0 || version_.checkModify() != 0) {
        return notSelected(kLineSelectRefused);
    }
    PhaseVersion_proxy* selected = loadedProxy(version);
    if (!ofThisProject(selected->project())) {
        raiseServerError(kMessageVersionOfOtherProject, kModule, kLineSelectOtherProject);
        return notSelected(kLineSelectOtherProjectClosing);
    }
    ConfigPhaseLinkList_proxy* links = list();
    if (links == nullptr) return notSelected(kLineLookUpFailed);
    // Has to come before the working check: a working version already selected here has this
    // configuration version as its referrer and would be refused as selected elsewhere. The status
    // asked for is ignored in this case.
    if (!links->find(version).isNull()) return 0;
    if (selected->status() == Version_proxy::kWorking) {
        const RepositoryObject other = selected->referrer();
        if (!other.isNull()) {
            raiseServerError(kMessageSelectedElsewhere, kModule, kLineSelectedElsewhere) << named << other;
            return notSelected(kLineSelectedElsewhereClosing);
        }
    } else if (selected->status() == Version_proxy::kDeactivated && selected->activate() != 0) {
        return notSelected(kLineNotActivated);
    }
    // The version itself is not linked here, so a link found by its phase belongs to a sibling.
    // With version 3 of a phase selected and 4 given, the look-up by version is null, this one
    // yields the link of 3, 3 is deselected and 4 linked.
    const ConfigPhaseLink earlier = links->find(selected->phase());
    // Tested before earlier is used: a failed look-up taken for "none" would leave two versions of
    // one phase selected.
    if (ExceptionHandler::instance().count() > before) return notSelected(kLineLookUpFailed);
    if (!earlier.isNull() && deselect(earlier.get()->phaseVersion()) != 0) return notSelected(kLineEarlierNotDeselected);
    // The earlier selection is already gone here. When no link is made, select does not restore
    // it; that is left to the rollback of the caller's level.
    if (links->createLink(asVersionHandle(&version_), asVersionHandle(selected), status).isNull()) return notSelected(kLineNoLink);
    return 0;
}

// ---- deselect ----

int ConfigVersionSelection::deselect(const PhaseVersion& version) {
    const RepositoryObject named = objectHandle(version.get());
    // Checked before the level is opened, so a refusal starts no transaction.
    if (refusedNull(version) || version_.ensureLoaded() != 0 || version_.checkModify() != 0) {
        return refuse(kMessageNotDeselected, kLineDeselectRefused, named);
    }
    TransactionOnLevel level;
    // The commit is reached only when all steps succeeded; an early return leaves the level
    // uncommitted. Called from select, this level is nested in the one select runs in.
    if (level.begin() != 0 || deselectSteps(version) != 0) return -1;
    return level.commit();
}

int ConfigVersionSelection::deselectSteps(const PhaseVersion& version) {
    const RepositoryObject named = objectHandle(version.get());
    const int before = ExceptionHandler::instance().count();
    ConfigPhaseLinkList_proxy* links = list();
    // A missing list gives a null link instead of a call through a null pointer; the next line
    // then reports it as a failed look-up.
    const ConfigPhaseLink link = links == nullptr ? ConfigPhaseLink() : links->find(version);
    // Comes before the test for a null link, otherwise a failed look-up would be reported as a
    // version that is not selected.
    if (links == nullptr || ExceptionHandler::instance().count() > before) return refuse(kMessageNotDeselected, kLineDeselectLookUpFailed, named);
    if (link.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNotSelectedHere)
            << ConfigPhaseLink_proxy::linkFullName(ConfigVersion(&version_), version).text();
        return refuse(kMessageNotDeselected, kLineNotSelectedHereClosing, named);
    }
    // The shared steps take out the link and then see to the deactivation, raising at the lines
    // handed over by steps().
    return steps().dropSelection(*links, LinkObject(link.get()), asVersionHandle(loadedProxy(version)));
}

// ---- remove ----

int ConfigVersionSelection::remove(const PhaseVersion& version) {
    if (refusedNull(version)) {
        raiseServerError(kMessageNotDeleted, kModule, kLineNullRemoved) << objectHandle(version.get());
        return -1;
    }
    // This refusal adds no closing message here, unlike the ones in select and deselect.
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    const int before = ExceptionHandler::instance().count();
    ConfigPhaseLinkList_proxy* links = list();
    const ConfigPhaseLink link = links == nullptr ? ConfigPhaseLink() : links->find(version);
    // A version not selected here is no error: the link is then null. Neither that, a missing list
    // nor a raised look-up is judged here; before goes along so that the shared steps can compare
    // the count.
    return steps().remove(links, LinkObject(link.get()), before, asVersionHandle(loadedProxy(version)));
}

// ---- creating phase versions ----

PhaseVersion ConfigVersionSelection::createPhaseVersion(const String& name, const PhaseType& type) {
    // The null neighbour matters only when the phase has to be made: it is then created before no
    // phase. The place of an existing phase is not compared.
    return create(name, type, Place::Anywhere, Phase());
}

PhaseVersion ConfigVersionSelection::createPhaseVersionBefore(const String& name, const PhaseType& type,
                                                              const Phase& next) {
    return create(name, type, Place::Before, next);
}

PhaseVersion ConfigVersionSelection::createPhaseVersionBehind(const String& name, const PhaseType& type,
                                                              const Phase& previous) {
    return create(name, type, Place::Behind, previous);
}

PhaseVersion ConfigVersionSelection::create(const String& name, const PhaseType& type, Place place,
                                            const Phase& neighbour) {
    if (version_.ensureLoaded() != 0) return PhaseVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return PhaseVersion();
    const PhaseVersion made = createSteps(name, type, place, neighbour);
    // The handle is given out only after the commit, so a caller does not receive a version whose
    // level failed to close.
    if (made.isNull() || level.commit() != 0) return PhaseVersion();
    return made;
}

PhaseVersion ConfigVersionSelection::createSteps(const String& name, const PhaseType& type, Place place,
                                                 const Phase& neighbour) {
    const String phaseText = Phase_proxy::phaseFullName(name, type).text();
    const int before = ExceptionHandler::instance().count();
    const PhaseVersion held = version_.findPhaseVersion(name, type);
    // Both look-ups, this one and the one in placedPhase, check the count before trusting a null
    // answer; otherwise a failed read would lead to creating a duplicate.
    if (ExceptionHandler::instance().count() > before) return notCreated(kLinePhaseVersionLookUp, phaseText);
    if (!held.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineExists);
        return notCreated(kLineExistsClosing, phaseText);
    }
    Phase_proxy* phase = loadedProxy(placedPhase(name, type, place, neighbour, phaseText));
    // placedPhase has already raised the closing message, so none is added here.
    if (phase == nullptr) return PhaseVersion();
    const PhaseVersion made = phase->createPhaseVersion(version_.config());
    // The modify check of this configuration version comes with select, after the phase and its
    // version have been made; when it refuses, the uncommitted level takes both back.
    if (made.isNull() || select(made, kConfigVersionSelectionFixedLink) != 0) return notCreated(kLineNoPhaseVersion, phaseText);
    return made;
}

Phase ConfigVersionSelection::placedPhase(const String& name, const PhaseType& type, Place place,
                                          const Phase& neighbour, const String& phaseText) {
    Project_proxy* project = loadedProxy(version_.project());
    const int before = ExceptionHandler::instance().count();
    const Phase found = project == nullptr ? Phase() : project->findPhase(name, type);
    if (project == nullptr || ExceptionHandler::instance().count() > before) {
        notCreated(kLinePhaseLookUp, phaseText);
        return Phase();
    }
    if (found.isNull()) {
        // Anywhere shares the branch of Before, with a null neighbour.
        const Phase made = place == Place::Behind ? project->createPhaseBehind(name, type, neighbour)
                                                  : project->createPhaseBefore(name, type, neighbour);
        if (made.isNull()) notCreated(kLineNoPhase, phaseText);
        return made;
    }
    Phase_proxy* existing = loadedProxy(found);
    // Only the direct neighbour counts. In a chain A, B, C, asking for B before C passes, while A
    // before C is misplaced because the next of A is B. A null neighbour demands the end of the
    // chain for Before and its start for Behind.
    const bool misplaced = (place == Place::Before && existing->next().get() != neighbour.get()) ||
                           (place == Place::Behind && existing->previous().get() != neighbour.get());
    // An existing phase is used where it stands or refused; it is not moved to fit.
    if (!misplaced) return found;
    // Anywhere cannot be misplaced, so whatever is not Before from here on is Behind.
    const bool ahead = place == Place::Before;
    raiseServerError(ahead ? kMessageNotBefore : kMessageNotBehind, kModule, ahead ? kLineNotBefore : kLineNotBehind)
        << objectHandle(existing) << objectHandle(neighbour.get());
    notCreated(ahead ? kLineNotBeforeClosing : kLineNotBehindClosing, phaseText);
    return Phase();
}

// ---- derive a phase version ----

PhaseVersion ConfigVersionSelection::derive(const PhaseVersion& version) {
    if (version_.ensureLoaded() != 0) return PhaseVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return PhaseVersion();
    const PhaseVersion made = deriveSteps(version);
    if (made.isNull() || level.commit() != 0) return PhaseVersion();
    return made;
}

PhaseVersion ConfigVersionSelection::deriveSteps(const PhaseVersion& version) {
    const RepositoryObject named = objectHandle(version.get());
    if (refusedNull(version)) {
        refuse(kMessageNoVersionDerived, kLineNullDerived, named);
        return PhaseVersion();
    }
    PhaseVersion_proxy* base = loadedProxy(version);
    // Tested before anything is derived, although select tests the project again for the new
    // version. Whether version is selected here is not asked: an unselected version of this
    // project can serve as the base.
    if (!ofThisProject(base->project())) {
        raiseServerError(kMessageVersionOfOtherProject, kModule, kLineDeriveOtherProject);
        refuse(kMessageNoVersionDerived, kLineDeriveOtherProjectClosing, named);
        return PhaseVersion();
    }
    const PhaseVersion made = base->derive(ConfigVersion(&version_));
    // select finds the phase's earlier link and replaces it. If 3 was selected and 4 is derived
    // from it, 3 is deselected; if 5 was selected instead, 5 goes.
    if (made.isNull() || select(made, kConfigVersionSelectionFixedLink) != 0) {
        refuse(kMessageNoVersionDerived, kLineNotDerived, named);
        return PhaseVersion();
    }
    return made;
}

// ---- derive and copy the configuration version ----

ConfigVersion ConfigVersionSelection::derive() {
    if (version_.ensureLoaded() != 0) return ConfigVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return ConfigVersion();
    const ConfigVersion made = deriveVersionSteps();
    if (made.isNull() || level.commit() != 0) return ConfigVersion();
    return made;
}

ConfigVersion ConfigVersionSelection::deriveVersionSteps() {
    const auto notDerived = [this](int line) {
        raiseNamingVersion(kMessageNotDerived, line);
        return ConfigVersion();
    };
    if (version_.checkPermission(Controlled::Read) != 0) return notDerived(kLineNoReadRight);
    // A working version is frozen before it becomes a base, with a message text as the comment.
    // This happens inside the level, so a later failure undoes the freeze as well.
    if (version_.status() == Version_proxy::kWorking &&
        version_.freeze(FullName(kMessageDeriveComment).text()) != 0) {
        return notDerived(kLineNotFrozen);
    }
    const ConfigVersion self(&version_);
    Config_proxy* configuration = loadedProxy(version_.config());
    // The configuration makes the version, with this one as its base; a null answer covers both a
    // missing configuration and a refused creation.
    const ConfigVersion made = configuration == nullptr ? ConfigVersion() : configuration->createVersion(self);
    if (made.isNull()) return notDerived(kLineNoNewVersion);
    // Called on the new version with this one as the source; the other way round, the new
    // version's state would be copied over this one.
    if (made.get()->copy(self) != 0) return notDerived(kLineNewVersionNotCopied);
    return made;
}

int ConfigVersionSelection::copy(const ConfigVersion& other) {
    if (version_.ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0 || copySteps(other) != 0) return -1;
    return level.commit();
}

// Where both select a version of one phase, other's replaces this one's; where both select
// the same version, its link keeps this version's status.
int ConfigVersionSelection::copySteps(const ConfigVersion& other) {
    const RepositoryObject named = objectHandle(other.get());
    if (refusedNull(other)) return refuse(kMessageNotCopied, kLineNullCopied, named);
    ConfigVersion_proxy* source = loadedProxy(other);
    if (!ofThisProject(source->project())) {
        raiseServerError(kMessageCopyOtherProject, kModule, kLineCopyOtherProject);
        return refuse(kMessageNotCopied, kLineCopyOtherProjectClosing, named);
    }
    // The check goes first so that nothing is taken over before it passes, and each part runs only
    // after the one before returned 0. The casts pick the base class that each handle type holds.
    if (version_.checkCopy(asVersionHandle(source)) != 0 ||
        version_.copyCustomFileVersionsFrom(CustomLevelVersion(static_cast<CustomLevelVersion_proxy*>(source))) != 0 ||
        version_.copyProperties(PropertyObject(static_cast<PropertyObject_proxy*>(source))) != 0) {
        return -1;
    }
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<ConfigPhaseLink> links = source->phaseVersionLinks();
    // An empty list is a valid selection, so only the count shows that reading the links failed.
    if (ExceptionHandler::instance().count() > before) return refuse(kMessageNotCopied, kLineLinksNotListed, named);
    // The result is a union: with A1, B2 and D4 selected here and A1, B3 and C1 there, A1 and D4
    // stay, B3 replaces B2 and C1 is added. Phases missing from the source are not deselected.
    for (int32_t i = 0; i < links.length; ++i) {
        ConfigPhaseLink_proxy* link = loadedProxy(links[i]);
        // The source's link status is carried over, not the fixed one used for versions made here.
        // A working phase version held by the source is refused by select as selected elsewhere,
        // which ends the copy.
        if (select(link->phaseVersion(), static_cast<LinkObject::LinkStatus>(link->status())) != 0) {
            return refuse(kMessageNotCopied, kLineNotCopied, named);
        }
    }
    return 0;
}
