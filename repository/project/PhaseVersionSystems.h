// PhaseVersionSystems: how a phase version changes its selection of system versions (module
// phasev): creating a system version (and its system where the phase has none of that name
// and type) and selecting it, deriving a new version of a system version in its place,
// copying a system version in, selecting, deselecting and removing system versions, and
// copying the whole selection of another version of the phase.
//
// The rules: a phase version selects at most one version of a system (selecting another
// deselects the one before, and the new one takes over the phase definitions the two share),
// and only versions of systems of its own phase and project; a working system version is
// selected by one phase version only; selecting a deactivated system version activates it, and
// a system version left without a selecting phase version outside status 3 is deactivated (a
// working one frozen first). A system version whose item is defined at phase scope is refused
// while another system version selected here holds that definition. Every change needs the
// modify check of a working phase version (112185 otherwise). Versions made here are selected
// with link status 1; selecting a version already selected keeps its link and the link's
// status.
//
// select and remove run in their caller's transaction level, the String form of
// createSystemVersion before the Item form's level (the item is made first); the others open a
// level of their own. A copy from another phase or project commits the repository transaction
// once the new system version and its selection exist, and begins the next one; the client of
// the current request hears of the new version (notice 112089, standard output without a
// client), and a content copy that fails then leaves it.
//
// Failures are raised with module phasev; "version" is the system version given (its full
// name, "?" for null), "this" the phase version's identifier:
//     createSystemVersion: 112133 (the text of 112063 with the type and the name; 400 the
//             look-up raised a message, 405 after 112172 at 404 a version of the system is
//             selected here, 410 finding the system raised a message, 415 no system was made,
//             420 no version was made or selected, 425 no item could be found or made, 426 a
//             null item or configuration version)
//     derive: 112137 (version, this; 431 after 112189 at 430 another project, 436 after 112190
//             at 435 another phase, 440 no version was derived or selected, 441 a null version
//             or configuration version)
//     copy(SystemVersion): 112132 (version, this; 450 the selection here failed, 455 the
//             look-up raised a message, 460 the same system's version could not be
//             deselected, 465 no new version, 470 the transaction could not commit or begin
//             again, 475 the contents could not be copied, 476 a null version or
//             configuration version)
//     select: 112163 (version, this; 500 the modify check, 505 after 112189 at 504 another
//             project, 510 after 112190 at 509 another phase, 515 after 112184 at 514
//             (version, the phase version selecting it) a working version selected elsewhere,
//             520 the activation failed, 525 the look-up raised a message, 530 the definitions
//             could not move or the earlier version not be deselected, 535 after 112216 at 534
//             (the item, the system version holding its definition), 540 no link was made, 541
//             a null version)
//     deselect: 112139 (version, this; 550 the modify check, 555 the look-up raised a message,
//             560 after 112173 at 559 (the text of 112009 with this and the version) not
//             selected here, 565 the link could not be taken out or destroyed, 570 the
//             deactivation failed, 571 a null version)
//     remove: 112157 (version; 581 after 112209 at 580 not a leaf, 585 counting the
//             selections raised a message, 596 after 112182 at 595 (version, the count) others
//             select it, 600 the system could not remove it, 601 a null version), 112155 (590;
//             version, this: this link could not be removed)
//     copy(PhaseVersion): 112132 (the other phase version, this; 611 after 112188 at 610
//             another phase, 615 its links could not be listed, 620 a selection failed, 621 a
//             null phase version)
// A null argument gets 112173 with its class name first, then the closing message.
#pragma once

#include "base/String.h"
#include "repository/ConfigVersion.h"
#include "repository/Item.h"
#include "repository/LinkObject.h"
#include "repository/PhaseVersion.h"
#include "repository/RepositoryObject.h"
#include "repository/SystemVersion.h"
#include "repository/Types.h"

class PhaseSystemLinkList_proxy;
class PhaseVersion_proxy;
class SelectionSteps;
class SystemVersion_proxy;

class PhaseVersionSystems {
public:
    // The selection of version, which outlives the object.
    explicit PhaseVersionSystems(PhaseVersion_proxy& version) : version_(version) {}

    // A new version of the system of item (or of the project's unqualified item of that name
    // and item type, found or made) and type for configVersion's configuration, the system
    // made when the phase has none (defining the item unless itemDef is 0), selected with
    // status 1; null on failure.
    SystemVersion createSystemVersion(const Item& item, const SystemType& type, const ConfigVersion& configVersion,
                                      int itemDef);
    SystemVersion createSystemVersion(const String& name, const ItemType& itemType, const SystemType& type,
                                      const ConfigVersion& configVersion, int itemDef);
    // A new version derived from version for configVersion's configuration, selected with
    // status 1 in place of the system's earlier selection; null on failure.
    SystemVersion derive(const SystemVersion& version, const ConfigVersion& configVersion);
    // version itself selected when it is of this phase and project; else a new version of the
    // same-named system here filled from version, in place of that system's selection. The
    // selected version, or null on failure.
    SystemVersion copy(const SystemVersion& version, const ConfigVersion& configVersion);
    // version selected with status (the earlier version of its system deselected first): 0
    // or -1.
    int select(const SystemVersion& version, LinkObject::LinkStatus status);
    // version no longer selected here, deactivated when no active phase version selects it
    // any more: 0 or -1.
    int deselect(const SystemVersion& version);
    // version removed from its system, with this selection when it is the only one: 0 or -1.
    int remove(const SystemVersion& version);
    // other's custom file versions, properties and selections, with their statuses, taken
    // over: 0 or -1.
    int copy(const PhaseVersion& other);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "phasev";
    static constexpr int kLineSystemLookUp = 400;
    static constexpr int kLineExists = 404;
    static constexpr int kLineExistsClosing = 405;
    static constexpr int kLineSystemNotFound = 410;
    static constexpr int kLineNoSystem = 415;
    static constexpr int kLineNoVersion = 420;
    static constexpr int kLineNoItem = 425;
    static constexpr int kLineNullItem = 426;
    static constexpr int kLineDeriveOtherProject = 430;
    static constexpr int kLineDeriveOtherProjectClosing = 431;
    static constexpr int kLineDeriveOtherPhase = 435;
    static constexpr int kLineDeriveOtherPhaseClosing = 436;
    static constexpr int kLineNotDerived = 440;
    static constexpr int kLineNullDerived = 441;
    static constexpr int kLineNotSelectedHere = 450;
    static constexpr int kLineCopyLookUp = 455;
    static constexpr int kLineNamesakeNotDeselected = 460;
    static constexpr int kLineNoCopy = 465;
    static constexpr int kLineNotPermanent = 470;
    static constexpr int kLineContentsNotCopied = 475;
    static constexpr int kLineNullCopied = 476;
    static constexpr int kLineSelectRefused = 500;
    static constexpr int kLineSelectOtherProject = 504;
    static constexpr int kLineSelectOtherProjectClosing = 505;
    static constexpr int kLineSelectOtherPhase = 509;
    static constexpr int kLineSelectOtherPhaseClosing = 510;
    static constexpr int kLineSelectedElsewhere = 514;
    static constexpr int kLineSelectedElsewhereClosing = 515;
    static constexpr int kLineNotActivated = 520;
    static constexpr int kLineLookUpFailed = 525;
    static constexpr int kLineNotReplaced = 530;
    static constexpr int kLineDefinedElsewhere = 534;
    static constexpr int kLineDefinedElsewhereClosing = 535;
    static constexpr int kLineNoLink = 540;
    static constexpr int kLineNullSelected = 541;
    static constexpr int kLineDeselectRefused = 550;
    static constexpr int kLineDeselectLookUp = 555;
    static constexpr int kLineNotLinked = 559;
    static constexpr int kLineNotLinkedClosing = 560;
    static constexpr int kLineLinkNotDropped = 565;
    static constexpr int kLineNotDeactivated = 570;
    static constexpr int kLineNullDeselected = 571;
    static constexpr int kLineNotLeaf = 580;
    static constexpr int kLineNotLeafClosing = 581;
    static constexpr int kLineNotCounted = 585;
    static constexpr int kLineOwnLinkNotRemoved = 590;
    static constexpr int kLineUsedBy = 595;
    static constexpr int kLineUsedByClosing = 596;
    static constexpr int kLineNotRemovedFromSystem = 600;
    static constexpr int kLineNullRemoved = 601;
    static constexpr int kLineCopyOtherPhase = 610;
    static constexpr int kLineCopyOtherPhaseClosing = 611;
    static constexpr int kLineLinksNotListed = 615;
    static constexpr int kLineVersionNotCopied = 620;
    static constexpr int kLineNullVersionCopied = 621;

    // The steps of the operations with a level of their own, inside it.
    SystemVersion createSteps(const Item& item, const SystemType& type, const ConfigVersion& configVersion,
                              int itemDef);
    SystemVersion deriveSteps(const SystemVersion& version, const ConfigVersion& configVersion);
    SystemVersion copySteps(const SystemVersion& version, const ConfigVersion& configVersion);
    SystemVersion copyAcross(SystemVersion_proxy* source, const ConfigVersion& configVersion);
    int deselectSteps(const SystemVersion& version);
    int copyVersionSteps(const PhaseVersion& other);
    // The checks and the replacement of select before the link is made: 0 when the link is to
    // be made, -1 when version is selected here already, else the line of the closing 112163
    // after the cause's message.
    int selectionRefusal(SystemVersion_proxy* version, PhaseSystemLinkList_proxy* links);
    // The link list of the version, fetched when it is not yet; null without one.
    PhaseSystemLinkList_proxy* list();
    // The steps shared with the other selecting versions, raising in this module.
    SelectionSteps steps() const;
    // message at line with the object's full name and the version's identifier: -1.
    int refuse(int message, int line, const RepositoryObject& object);
    // Tells the client of the current request that version was made.
    static void announce(const SystemVersion& version);

    PhaseVersion_proxy& version_;
};
