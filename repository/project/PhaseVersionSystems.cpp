// The selection of system versions by a phase version (module phasev). See
// repository/project/PhaseVersionSystems.h.
#include "repository/project/PhaseVersionSystems.h"

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "orb/BOA.h"
#include "orb/ReplyContext.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/PhaseSystemLinkList_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/PhaseVersionDefinitions.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/SelectionSteps.h"
#include "repository/project/System_proxy.h"
#include "repository/project/VersionHandle.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <cstdint>

namespace {

// The status of the links made for the versions created, derived or copied here.
constexpr LinkObject::LinkStatus kPhaseVersionSystemsFixedLink = static_cast<LinkObject::LinkStatus>(1);
// A copy across phases defines the item of the system it makes.
constexpr int kDefineItem = 1;
// Compared with the initial scope of a version in selectionRefusal; other scopes skip the check
// for a definition held elsewhere.
constexpr int kPhaseVersionSystemsPhaseScope = 1;

// Two null pointers do not count as the same. A version without a phase is therefore refused as
// one of another phase, even if this version has no phase either.
bool same(const ORB_proxy* a, const ORB_proxy* b) {
    return a != nullptr && a == b;
}

}  // namespace

// ---- helpers ----

SelectionSteps PhaseVersionSystems::steps() const {
    // The lines of the steps shared with the other selecting versions.
    const SelectionSteps::Lines lines = {
        kLineLinkNotDropped, kLineNotDeactivated, kLineNotLeaf, kLineNotLeafClosing,
        kLineNotCounted, kLineOwnLinkNotRemoved, kLineUsedBy, kLineUsedByClosing,
        kLineNotRemovedFromSystem,
    };
    return SelectionSteps(kModule, lines, version_);
}

// Can be null when the link list cannot be loaded; select and deselectSteps test for that before
// using it.
PhaseSystemLinkList_proxy* PhaseVersionSystems::list() {
    return loadedProxy(version_.systemVersionLinkList());
}

// Raises the closing message, naming the object and this phase version, and returns -1 so that
// callers can write it as their return value. The specific reason, where there is one, has to be
// raised before.
int PhaseVersionSystems::refuse(int message, int line, const RepositoryObject& object) {
    raiseServerError(message, kModule, line) << object << persistentObjectText(&version_);
    return -1;
}

// Sends the message text to the client as information through the reply context; it is not raised
// as an error.
void PhaseVersionSystems::announce(const SystemVersion& version) {
    FullName notice(kMessageNewFileVersion);
    notice << objectHandle(version.get());
    String line = notice.text();
    line += String("\n");
    BOA::currentContext()->info(line);
}

// ---- creating ----

SystemVersion PhaseVersionSystems::createSystemVersion(const Item& item, const SystemType& type,
                                                       const ConfigVersion& configVersion, int itemDef) {
    // The steps run in a level of their own and the new version is returned only after the commit
    // has worked. A failure on the way returns null without a commit, so callers need test just
    // the handle.
    TransactionOnLevel level;
    if (level.begin() != 0) return SystemVersion();
    const SystemVersion made = createSteps(item, type, configVersion, itemDef);
    if (made.isNull() || level.commit() != 0) return SystemVersion();
    return made;
}

// Looks first for a selected version with this name and type, then for the system in the phase,
// and makes the system if there is none. The new version is then made in that system and selected.
SystemVersion PhaseVersionSystems::createSteps(const Item& item, const SystemType& type,
                                               const ConfigVersion& configVersion, int itemDef) {
    // Read ahead of the null check because the error text needs the system's full name; a null
    // item gives an empty name.
    const String name = item.isNull() ? String() : item.get()->name();
    const String systemText = System_proxy::fullName(name, type).text();
    const auto notCreated = [&systemText](int line) {
        raiseServerError(kMessageNotCreated, kModule, line) << systemText;
        return SystemVersion();
    };
    if (refusedNull(item) || refusedNull(configVersion)) return notCreated(kLineNullItem);
    // A null answer can mean "none selected" or "look-up failed". The count of raised errors tells
    // them apart: if it was 2 before the call and is 3 after it, the look-up failed.
    int before = ExceptionHandler::instance().count();
    const SystemVersion held = version_.findSystemVersion(name, type);
    if (ExceptionHandler::instance().count() > before) return notCreated(kLineSystemLookUp);
    if (!held.isNull()) {
        // Two messages are raised: the reason first, then the closing one from notCreated.
        raiseServerError(kMessageExists, kModule, kLineExists);
        return notCreated(kLineExistsClosing);
    }
    Phase_proxy* phase = loadedProxy(version_.phase());
    // The mark is taken again so that it covers the look-up of the system alone.
    before = ExceptionHandler::instance().count();
    System system = phase == nullptr ? System() : phase->findSystem(name, type);
    if (phase == nullptr || ExceptionHandler::instance().count() > before) return notCreated(kLineSystemNotFound);
    // A system that the phase has already is reused, for example when this phase version has
    // merely not selected a version of it. itemDef matters just for a system made here.
    if (system.isNull()) system = phase->createSystem(item, type, itemDef);
    if (system.isNull()) return notCreated(kLineNoSystem);
    const SystemVersion made = loadedProxy(system)->createVersion(configVersion, SystemVersion());
    // A version that cannot be selected counts as not created: the null result keeps
    // createSystemVersion from committing the level.
    if (made.isNull() || select(made, kPhaseVersionSystemsFixedLink) != 0) return notCreated(kLineNoVersion);
    return made;
}

// The item is found or made before the Item form's level begins.
SystemVersion PhaseVersionSystems::createSystemVersion(const String& name, const ItemType& itemType,
                                                       const SystemType& type, const ConfigVersion& configVersion,
                                                       int itemDef) {
    if (version_.ensureLoaded() != 0) return SystemVersion();
    Project_proxy* project = loadedProxy(version_.project());
    // Without a project the item stays null and takes the same error path as an item that could
    // not be found or made.
    const Item item = project == nullptr ? Item() : project->findCreateItem(name, itemType, Item());
    if (item.isNull()) {
        raiseServerError(kMessageNotCreated, kModule, kLineNoItem) << System_proxy::fullName(name, type).text();
        return SystemVersion();
    }
    // From here the Item form does the work, including the level and the check for a version
    // selected already.
    return createSystemVersion(item, type, configVersion, itemDef);
}

// ---- deriving and copying a system version ----

SystemVersion PhaseVersionSystems::derive(const SystemVersion& version, const ConfigVersion& configVersion) {
    if (version_.ensureLoaded() != 0) return SystemVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return SystemVersion();
    // deriveSteps raises the messages; this method adds the level around it and returns the
    // version once the commit has succeeded.
    const SystemVersion made = deriveSteps(version, configVersion);
    if (made.isNull() || level.commit() != 0) return SystemVersion();
    return made;
}

SystemVersion PhaseVersionSystems::deriveSteps(const SystemVersion& version, const ConfigVersion& configVersion) {
    // Taken before the null check, as the closing message names the version on the refusal paths
    // too.
    const RepositoryObject named = objectHandle(version.get());
    const auto notDerived = [this, &named](int line) {
        refuse(kMessageNoVersionDerived, line, named);
        return SystemVersion();
    };
    if (refusedNull(version) || refusedNull(configVersion)) return notDerived(kLineNullDerived);
    SystemVersion_proxy* base = loadedProxy(version);
    // select compares project and phase as well, but testing here refuses a foreign version before
    // deriveVersion has made anything.
    if (!same(base->project().get(), version_.project().get())) {
        raiseServerError(kMessageVersionOfOtherProject, kModule, kLineDeriveOtherProject);
        return notDerived(kLineDeriveOtherProjectClosing);
    }
    if (!same(base->phase().get(), version_.phase().get())) {
        raiseServerError(kMessageOtherPhase, kModule, kLineDeriveOtherPhase);
        return notDerived(kLineDeriveOtherPhaseClosing);
    }
    // Selecting the derived version also replaces its predecessor. If version 3 of a system is
    // selected and version 4 is derived from it, select finds the link to 3 by the system,
    // deselects 3 and links 4.
    const SystemVersion made = base->deriveVersion(configVersion);
    if (made.isNull() || select(made, kPhaseVersionSystemsFixedLink) != 0) return notDerived(kLineNotDerived);
    return made;
}

SystemVersion PhaseVersionSystems::copy(const SystemVersion& version, const ConfigVersion& configVersion) {
    if (version_.ensureLoaded() != 0) return SystemVersion();
    // A null version passes this line so that copySteps can refuse it with its messages.
    if (!version.isNull() && version.get()->ensureLoaded() != 0) return SystemVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return SystemVersion();
    const SystemVersion selected = copySteps(version, configVersion);
    if (selected.isNull() || level.commit() != 0) return SystemVersion();
    return selected;
}

SystemVersion PhaseVersionSystems::copySteps(const SystemVersion& version, const ConfigVersion& configVersion) {
    const RepositoryObject named = objectHandle(version.get());
    if (refusedNull(version) || refusedNull(configVersion)) {
        refuse(kMessageNotCopied, kLineNullCopied, named);
        return SystemVersion();
    }
    SystemVersion_proxy* source = loadedProxy(version);
    // Within the same project and phase nothing is copied: the given version itself is selected
    // and returned, and configVersion is not used beyond its null check. Otherwise copyAcross
    // makes a new version here.
    if (same(source->project().get(), version_.project().get()) && same(source->phase().get(), version_.phase().get())) {
        if (select(version, kPhaseVersionSystemsFixedLink) == 0) return version;
        refuse(kMessageNotCopied, kLineNotSelectedHere, named);
        return SystemVersion();
    }
    return copyAcross(source, configVersion);
}

// What was made before the contents are copied is committed: a failed content copy leaves the
// new version and its selection.
SystemVersion PhaseVersionSystems::copyAcross(SystemVersion_proxy* source, const ConfigVersion& configVersion) {
    const RepositoryObject named = objectHandle(source);
    const auto notCopied = [this, &named](int line) {
        refuse(kMessageNotCopied, line, named);
        return SystemVersion();
    };
    // The mark is set before the source's system is loaded, so the test below covers errors from
    // that and from the look-up of the namesake.
    const int before = ExceptionHandler::instance().count();
    System_proxy* system = loadedProxy(source->system());
    const SystemVersion namesake =
        system == nullptr ? SystemVersion() : version_.findSystemVersion(system->name(), system->type());
    if (system == nullptr || ExceptionHandler::instance().count() > before) return notCopied(kLineCopyLookUp);
    // createSteps refuses a name and type that is selected here already, so the namesake has to go
    // before the copy is made.
    if (!namesake.isNull() && deselect(namesake) != 0) return notCopied(kLineNamesakeNotDeselected);
    ProjectCalls* project = callsOf<ProjectCalls>(version_.project());
    // The copy needs an item of this version's own project, which is found or made from the source
    // system's item. A null item leads to a null copy and the refusal below.
    const Item item = project == nullptr ? Item() : project->findCreateQualifiedItem(system->item());
    const SystemVersion made =
        item.isNull() ? SystemVersion() : createSystemVersion(item, system->type(), configVersion, kDefineItem);
    if (made.isNull()) return notCopied(kLineNoCopy);
    // The new transaction is begun at once because the content copy needs one, and copy still
    // commits its level after this method returns.
    if (Transaction::commit() != 0 || Transaction::begin() != 0) return notCopied(kLineNotPermanent);
    // Comes after the commit, so the client is told of a version that is already permanent.
    announce(made);
    // The caller gets a null handle here, although the version exists and is selected by now.
    if (loadedProxy(made)->copy(SystemVersion(source), configVersion) != 0) return notCopied(kLineContentsNotCopied);
    return made;
}

// ---- select ----

int PhaseVersionSystems::select(const SystemVersion& version, LinkObject::LinkStatus status) {
    const RepositoryObject named = objectHandle(version.get());
    // Returns -1 without a closing message of its own, unlike the refusals after it.
    if (version_.ensureLoaded() != 0) return -1;
    if (refusedNull(version)) return refuse(kMessageNotSelected, kLineNullSelected, named);
    if (version_.checkModify() != 0) return refuse(kMessageNotSelected, kLineSelectRefused, named);
    SystemVersion_proxy* selected = loadedProxy(version);
    PhaseSystemLinkList_proxy* links = list();
    if (links == nullptr) return refuse(kMessageNotSelected, kLineLookUpFailed, named);
    // One number carries three outcomes: negative for already selected, 0 for go on, and a
    // positive value that is the line at which the closing message is raised.
    const int line = selectionRefusal(selected, links);
    if (line < 0) return 0;
    if (line > 0) return refuse(kMessageNotSelected, line, named);
    // The link is made last, after an earlier version of the same system has been deselected, so
    // the list does not hold two links for one system.
    if (links->createLink(asVersionHandle(&version_), asVersionHandle(selected), status).isNull()) {
        return refuse(kMessageNotSelected, kLineNoLink, named);
    }
    return 0;
}

// -1 when the version is selected here already (nothing to do), 0 when the link is to be made.
int PhaseVersionSystems::selectionRefusal(SystemVersion_proxy* version, PhaseSystemLinkList_proxy* links) {
    const SystemVersion handle(version);
    // Project and phase are tested before anything is changed, so a foreign version is neither
    // activated nor given definitions.
    if (!same(version->project().get(), version_.project().get())) {
        raiseServerError(kMessageVersionOfOtherProject, kModule, kLineSelectOtherProject);
        return kLineSelectOtherProjectClosing;
    }
    if (!same(version->phase().get(), version_.phase().get())) {
        raiseServerError(kMessageOtherPhase, kModule, kLineSelectOtherPhase);
        return kLineSelectOtherPhaseClosing;
    }
    // Selecting a version twice is no error. The answer comes before activation and replacement,
    // and the existing link keeps its status whatever status was asked for.
    if (!links->find(handle).isNull()) return -1;
    if (version->status() == Version_proxy::kWorking) {
        // A working version that something already refers to cannot be selected here; the message
        // names what refers to it.
        const RepositoryObject other = version->referrer();
        if (!other.isNull()) {
            raiseServerError(kMessageSelectedElsewhere, kModule, kLineSelectedElsewhere) << objectHandle(version) << other;
            return kLineSelectedElsewhereClosing;
        }
    } else if (version->status() == Version_proxy::kDeactivated && version->activate() != 0) {
        return kLineNotActivated;
    }
    const int mark = ExceptionHandler::instance().count();
    // Searches by system, not by version: the aim is the link to another version of the same
    // system, which the new one takes the place of.
    const PhaseSystemLink earlier = links->find(version->system());
    if (ExceptionHandler::instance().count() > mark) return kLineLookUpFailed;
    const SystemVersion replaced = earlier.isNull() ? SystemVersion() : earlier.get()->systemVersion();
    // Definitions move first, while the replaced version is excluded by name from the conflicts.
    // Deselecting follows only if the moves worked, and is skipped when there was no earlier
    // version.
    if (PhaseVersionDefinitions(version_).movePhaseDefinitions(handle, replaced) != 0 ||
        (!replaced.isNull() && deselect(replaced) != 0)) {
        return kLineNotReplaced;
    }
    // Versions with another initial scope need no check of phase definitions.
    if (version->initialScope() != kPhaseVersionSystemsPhaseScope) return 0;
    System_proxy* system = loadedProxy(version->system());
    const Item item = system == nullptr ? Item() : system->item();
    // Runs after the moves and the deselection, so a definition found now belongs to a version
    // that stays selected or to the new version itself.
    WorkItem_proxy* definition = loadedProxy(version_.findDefinition(item, ConfigVersion()));
    const ItemKeeper owner = definition == nullptr ? ItemKeeper() : definition->owner();
    // No definition, or one owned by this very version, lets the selection go on; a definition of
    // another owner is refused with the item and that owner.
    if (definition == nullptr || handleId(owner).compare(version->id()) == 0) return 0;
    raiseServerError(kMessageDeclared, kModule, kLineDefinedElsewhere) << objectHandle(item.get()) << owner;
    return kLineDefinedElsewhereClosing;
}

// ---- deselect ----

int PhaseVersionSystems::deselect(const SystemVersion& version) {
    const RepositoryObject named = objectHandle(version.get());
    if (version_.ensureLoaded() != 0) return -1;
    if (refusedNull(version)) return refuse(kMessageNotDeselected, kLineNullDeselected, named);
    // Permission is checked before the level begins, so a refusal has no level to end.
    if (version_.checkModify() != 0) return refuse(kMessageNotDeselected, kLineDeselectRefused, named);
    TransactionOnLevel level;
    if (level.begin() != 0 || deselectSteps(version) != 0) return -1;
    return level.commit();
}

int PhaseVersionSystems::deselectSteps(const SystemVersion& version) {
    const RepositoryObject named = objectHandle(version.get());
    // The mark separates a failed look-up from a version that is simply not linked, since both
    // give a null link.
    const int before = ExceptionHandler::instance().count();
    PhaseSystemLinkList_proxy* links = list();
    const PhaseSystemLink link = links == nullptr ? PhaseSystemLink() : links->find(version);
    if (links == nullptr || ExceptionHandler::instance().count() > before) return refuse(kMessageNotDeselected, kLineDeselectLookUp, named);
    // Reached when the look-up worked but found nothing. The message names the link that was
    // expected, and the closing one names the version.
    if (link.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNotLinked)
            << PhaseSystemLink_proxy::linkFullName(PhaseVersion(&version_), version).text();
        return refuse(kMessageNotDeselected, kLineNotLinkedClosing, named);
    }
    // Dropping the link is shared with the other selecting versions through SelectionSteps, which
    // raises its errors at the lines given in steps.
    return steps().dropSelection(*links, LinkObject(link.get()), asVersionHandle(loadedProxy(version)));
}

// ---- remove ----

int PhaseVersionSystems::remove(const SystemVersion& version) {
    if (refusedNull(version)) {
        // Raised directly instead of through refuse, so the text does not name this phase version.
        raiseServerError(kMessageNotDeleted, kModule, kLineNullRemoved) << objectHandle(version.get());
        return -1;
    }
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    // The link is not tested here: it goes to the shared step even when null, together with the
    // error count from before the look-up.
    const int before = ExceptionHandler::instance().count();
    PhaseSystemLinkList_proxy* links = list();
    const PhaseSystemLink link = links == nullptr ? PhaseSystemLink() : links->find(version);
    return steps().remove(links, LinkObject(link.get()), before, asVersionHandle(loadedProxy(version)));
}

// ---- copying another version of the phase ----

int PhaseVersionSystems::copy(const PhaseVersion& other) {
    if (version_.ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    // The whole copy is one level: if one selection fails, the commit is not reached for those
    // made before it.
    if (level.begin() != 0 || copyVersionSteps(other) != 0) return -1;
    return level.commit();
}

int PhaseVersionSystems::copyVersionSteps(const PhaseVersion& other) {
    const RepositoryObject named = objectHandle(other.get());
    if (refusedNull(other)) return refuse(kMessageNotCopied, kLineNullVersionCopied, named);
    PhaseVersion_proxy* source = loadedProxy(other);
    // Comparing the phases is enough; select tests the project again for the versions it is given.
    if (!same(source->phase().get(), version_.phase().get())) {
        raiseServerError(kMessageCopyOtherPhase, kModule, kLineCopyOtherPhase);
        return refuse(kMessageNotCopied, kLineCopyOtherPhaseClosing, named);
    }
    // The check comes first, then the custom file versions and the properties, and the links last.
    // A failure in these three returns -1 with no closing message added here.
    if (version_.checkCopy(asVersionHandle(source)) != 0 ||
        version_.copyCustomFileVersionsFrom(CustomLevelVersion(static_cast<CustomLevelVersion_proxy*>(source))) != 0 ||
        version_.copyProperties(PropertyObject(static_cast<PropertyObject_proxy*>(source))) != 0) {
        return -1;
    }
    // An empty sequence can be a real answer, so the error count decides whether the links could
    // be listed.
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<PhaseSystemLink> links = source->systemVersionLinks();
    if (ExceptionHandler::instance().count() > before) return refuse(kMessageNotCopied, kLineLinksNotListed, named);
    for (int32_t i = 0; i < links.length; ++i) {
        PhaseSystemLink_proxy* link = loadedProxy(links[i]);
        // Goes through the full selection, with the status of the source's link. If the source
        // selects A2 and B1 and this version has A1 and C1, then A2 replaces A1, B1 is added and
        // C1 stays, as nothing here deselects systems the source lacks.
        if (select(link->systemVersion(), static_cast<LinkObject::LinkStatus>(link->status())) != 0) {
            // Stops at the first version that cannot be selected and names the phase version being
            // copied; the reason was raised by select.
            return refuse(kMessageNotCopied, kLineVersionNotCopied, named);
        }
    }
    return 0;
}
