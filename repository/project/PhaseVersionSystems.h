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
// Failures are raised with module phasev at the lines of the kLine constants below; each
// operation says which messages it raises. "version" is the system version given (its full
// name, "?" for null), "this" the phase version's identifier. A null argument gets 112173 with
// its class name first, then the closing message.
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
    // status 1; null on failure. Each failure is closed by 112133 with the text of 112063 with
    // the type and the name: the look-up raised, a version of the system is selected here
    // (after 112172), finding the system raised, no system or no version was made or selected,
    // no item could be found or made, a null item or configuration version.
    SystemVersion createSystemVersion(const Item& item, const SystemType& type, const ConfigVersion& configVersion,
                                      int itemDef);
    SystemVersion createSystemVersion(const String& name, const ItemType& itemType, const SystemType& type,
                                      const ConfigVersion& configVersion, int itemDef);
    // A new version derived from version for configVersion's configuration, selected with
    // status 1 in place of the system's earlier selection; null on failure. Each failure is
    // closed by 112137 with version and this: another project's (after 112189), another
    // phase's (after 112190), no version derived or selected, a null version or configuration
    // version.
    SystemVersion derive(const SystemVersion& version, const ConfigVersion& configVersion);
    // version itself selected when it is of this phase and project; else a new version of the
    // same-named system here filled from version, in place of that system's selection. The
    // selected version, or null on failure. Each failure is closed by 112132 with version and
    // this: the selection here failed, the look-up raised, the same system's version could not
    // be deselected, no new version, the transaction could not commit or begin again, the
    // contents could not be copied, a null version or configuration version.
    SystemVersion copy(const SystemVersion& version, const ConfigVersion& configVersion);
    // version selected with status (the earlier version of its system deselected first): 0
    // or -1. Each failure is closed by 112163 with version and this: the modify check, another
    // project's (after 112189), another phase's (after 112190), a working version selected
    // elsewhere (after 112184 with version and the phase version selecting it), the
    // activation, the look-up raised, the definitions could not move or the earlier version
    // not be deselected, a definition held elsewhere (after 112216 with the item and the
    // system version holding it), no link made, a null version.
    int select(const SystemVersion& version, LinkObject::LinkStatus status);
    // version no longer selected here, deactivated when no active phase version selects it
    // any more: 0 or -1. Each failure is closed by 112139 with version and this: the modify
    // check, the look-up raised, not selected here (after 112173 with the text of 112009 with
    // this and the version), the link could not be taken out or destroyed, the deactivation
    // failed, a null version.
    int deselect(const SystemVersion& version);
    // version removed from its system, with this selection when it is the only one: 0 or -1.
    // 112157 with version closes a version that is not a leaf (after 112209), counting the
    // selections raised, others select it (after 112182 with version and the count), the
    // system could not remove it, a null version; 112155 with version and this when this
    // selection's link could not be removed.
    int remove(const SystemVersion& version);
    // other's custom file versions, properties and selections, with their statuses, taken
    // over: 0 or -1. Each failure is closed by 112132 with other and this: another phase's
    // (after 112188), its links could not be listed, a selection failed, a null phase version.
    int copy(const PhaseVersion& other);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "phasev";
    static constexpr int kLineSystemLookUp = 400;  // 112133: the look-up raised
    static constexpr int kLineExists = 404;  // 112172: a version of the system is selected here
    static constexpr int kLineExistsClosing = 405;  // 112133 after kLineExists
    static constexpr int kLineSystemNotFound = 410;  // 112133: finding the system raised
    static constexpr int kLineNoSystem = 415;  // 112133: no system made
    static constexpr int kLineNoVersion = 420;  // 112133: no version made or selected
    static constexpr int kLineNoItem = 425;  // 112133: no item found or made
    static constexpr int kLineNullItem = 426;  // 112133: a null item or configuration version
    static constexpr int kLineDeriveOtherProject = 430;  // 112189: another project's version
    static constexpr int kLineDeriveOtherProjectClosing = 431;  // 112137 after kLineDeriveOtherProject
    static constexpr int kLineDeriveOtherPhase = 435;  // 112190: another phase's version
    static constexpr int kLineDeriveOtherPhaseClosing = 436;  // 112137 after kLineDeriveOtherPhase
    static constexpr int kLineNotDerived = 440;  // 112137: no version derived or selected
    static constexpr int kLineNullDerived = 441;  // 112137: a null version or configuration version
    static constexpr int kLineNotSelectedHere = 450;  // 112132: the selection here failed
    static constexpr int kLineCopyLookUp = 455;  // 112132: the look-up raised
    static constexpr int kLineNamesakeNotDeselected = 460;  // 112132: the same system's version kept
    static constexpr int kLineNoCopy = 465;  // 112132: no new version
    static constexpr int kLineNotPermanent = 470;  // 112132: no commit or no new begin
    static constexpr int kLineContentsNotCopied = 475;  // 112132: the contents not copied
    static constexpr int kLineNullCopied = 476;  // 112132: a null version or configuration version
    static constexpr int kLineSelectRefused = 500;  // 112163: the modify check
    static constexpr int kLineSelectOtherProject = 504;  // 112189: another project's version
    static constexpr int kLineSelectOtherProjectClosing = 505;  // 112163 after kLineSelectOtherProject
    static constexpr int kLineSelectOtherPhase = 509;  // 112190: another phase's version
    static constexpr int kLineSelectOtherPhaseClosing = 510;  // 112163 after kLineSelectOtherPhase
    static constexpr int kLineSelectedElsewhere = 514;  // 112184: working and selected elsewhere
    static constexpr int kLineSelectedElsewhereClosing = 515;  // 112163 after kLineSelectedElsewhere
    static constexpr int kLineNotActivated = 520;  // 112163: the activation failed
    static constexpr int kLineLookUpFailed = 525;  // 112163: the look-up raised
    static constexpr int kLineNotReplaced = 530;  // 112163: the definitions or the earlier version
    static constexpr int kLineDefinedElsewhere = 534;  // 112216: the definition held elsewhere
    static constexpr int kLineDefinedElsewhereClosing = 535;  // 112163 after kLineDefinedElsewhere
    static constexpr int kLineNoLink = 540;  // 112163: no link made
    static constexpr int kLineNullSelected = 541;  // 112163: a null version
    static constexpr int kLineDeselectRefused = 550;  // 112139: the modify check
    static constexpr int kLineDeselectLookUp = 555;  // 112139: the look-up raised
    static constexpr int kLineNotLinked = 559;  // 112173: not selected here
    static constexpr int kLineNotLinkedClosing = 560;  // 112139 after kLineNotLinked
    static constexpr int kLineLinkNotDropped = 565;  // 112139: the link not taken out or destroyed
    static constexpr int kLineNotDeactivated = 570;  // 112139: the deactivation failed
    static constexpr int kLineNullDeselected = 571;  // 112139: a null version
    static constexpr int kLineNotLeaf = 580;  // 112209: not a leaf
    static constexpr int kLineNotLeafClosing = 581;  // 112157 after kLineNotLeaf
    static constexpr int kLineNotCounted = 585;  // 112157: counting the selections raised
    static constexpr int kLineOwnLinkNotRemoved = 590;  // 112155: this selection's link not removed
    static constexpr int kLineUsedBy = 595;  // 112182: others select it
    static constexpr int kLineUsedByClosing = 596;  // 112157 after kLineUsedBy
    static constexpr int kLineNotRemovedFromSystem = 600;  // 112157: the system did not remove it
    static constexpr int kLineNullRemoved = 601;  // 112157: a null version
    static constexpr int kLineCopyOtherPhase = 610;  // 112188: another phase's version
    static constexpr int kLineCopyOtherPhaseClosing = 611;  // 112132 after kLineCopyOtherPhase
    static constexpr int kLineLinksNotListed = 615;  // 112132: its links not listed
    static constexpr int kLineVersionNotCopied = 620;  // 112132: a selection failed
    static constexpr int kLineNullVersionCopied = 621;  // 112132: a null phase version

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
