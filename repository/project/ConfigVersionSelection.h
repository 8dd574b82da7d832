// ConfigVersionSelection: how a configuration version changes its selection of phase versions
// (module configv): creating a phase version (and its phase where the project has none of that
// name and type) and selecting it, deriving a new version of a selected phase version in its
// place, selecting, deselecting and removing phase versions, and, on top of these, deriving a
// new configuration version with the same selection and copying another's selection.
//
// The rules: a configuration version selects at most one version of a phase (selecting another
// deselects the one before), and only phase versions of its own project; a working phase
// version is selected by one configuration version only; selecting a deactivated phase version
// activates it, and a phase version left without a selecting configuration version outside
// status 3 is deactivated (a working one frozen first). Every change needs the modify check of
// a working configuration version (112185 otherwise). Versions made here are selected with link
// status 1; selecting a phase version already selected keeps its link and the link's status.
//
// select and remove run in their caller's transaction level; the others open one of their own,
// so that at the outermost level a failure leaves nothing behind (the phases made on the way
// included). A phase keeps its place in the chain when its last version is removed.
//
// Failures are raised with module configv at the lines of the kLine constants below; each
// operation says which messages it raises. "version" is the phase version given (its full
// name, "?" for null), "this" the configuration version's identifier. A null version or
// configuration version gets 112173 with its class name first, then the operation's closing
// message (112157 for remove) and its failure value.
#pragma once

#include "base/String.h"
#include "repository/ConfigVersion.h"
#include "repository/LinkObject.h"
#include "repository/Phase.h"
#include "repository/PhaseVersion.h"
#include "repository/Project.h"
#include "repository/RepositoryObject.h"
#include "repository/Types.h"

class ConfigVersion_proxy;
class ConfigPhaseLinkList_proxy;
class SelectionSteps;

class ConfigVersionSelection {
public:
    // The selection of version, which outlives the object.
    explicit ConfigVersionSelection(ConfigVersion_proxy& version) : version_(version) {}

    // A new version of the phase of that name and type (the phase created when the project
    // has none: before no phase, before next, behind previous), selected with status 1; an
    // existing phase must stand directly before next (behind previous). Null on failure; each
    // failure is closed by 112133 with the text of 112039 with the name and type: the look-up
    // raised, a version of the phase is selected here (after 112172), finding the phase
    // raised, no phase made, the phase not directly before next (after 112179 with the phase
    // and next) or behind previous (after 112180 with the phase and previous), no version made
    // or selected.
    PhaseVersion createPhaseVersion(const String& name, const PhaseType& type);
    PhaseVersion createPhaseVersionBefore(const String& name, const PhaseType& type, const Phase& next);
    PhaseVersion createPhaseVersionBehind(const String& name, const PhaseType& type, const Phase& previous);
    // A new version derived from version for this configuration version, selected with status
    // 1 in place of the phase's earlier selection; null on failure. Each failure is closed by
    // 112137 with version and this: another project's (after 112189), no version derived or
    // selected, a null version.
    PhaseVersion derive(const PhaseVersion& version);
    // version selected with status (the earlier version of its phase deselected first): 0 or
    // -1. Each failure is closed by 112163 with version and this: a null version, the fetch or
    // the modify check, another project's (after 112189), a working version selected elsewhere
    // (after 112184 with version and the configuration version selecting it), the activation,
    // a look-up raised or no list, the earlier selection not deselected, no link made.
    int select(const PhaseVersion& version, LinkObject::LinkStatus status);
    // version no longer selected here, deactivated when no active configuration version
    // selects it any more: 0 or -1. Each failure is closed by 112139 with version and this: a
    // null version, the fetch or the modify check, the look-up raised, not selected here (after
    // 112173 with the text of 112009 with this and the version), the link could not be taken
    // out or destroyed, the deactivation failed.
    int deselect(const PhaseVersion& version);
    // version removed from its phase, with this selection when it is the only one: 0 or -1.
    // 112157 with version closes a version that is not a leaf (after 112209), counting the
    // selections raised, others select it (after 112182 with version and the count), the
    // phase could not remove it, a null version; 112155 with version and this when this
    // selection's link could not be removed.
    int remove(const PhaseVersion& version);
    // A new configuration version derived from this one (frozen first when working), with its
    // custom file versions, properties and selection; null on failure. Each failure is closed
    // by 112138 with this: no read right, the freeze, no new version, the copy.
    ConfigVersion derive();
    // other's custom file versions, properties and selection taken over: 0 or -1. Each failure
    // is closed by 112132 with other and this: another project's (after 112187), its links
    // could not be listed, a selection failed, a null configuration version.
    int copy(const ConfigVersion& other);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "configv";
    static constexpr int kLineSelectRefused = 400;  // 112163: a null version, the fetch or the modify check
    static constexpr int kLineSelectOtherProject = 405;  // 112189: another project's version
    static constexpr int kLineSelectOtherProjectClosing = 406;  // 112163 after kLineSelectOtherProject
    static constexpr int kLineSelectedElsewhere = 410;  // 112184: working and selected elsewhere
    static constexpr int kLineSelectedElsewhereClosing = 411;  // 112163 after kLineSelectedElsewhere
    static constexpr int kLineNotActivated = 415;  // 112163: the activation failed
    static constexpr int kLineLookUpFailed = 420;  // 112163: no list, or a look-up raised
    static constexpr int kLineEarlierNotDeselected = 425;  // 112163: the earlier selection kept
    static constexpr int kLineNoLink = 430;  // 112163: no link made
    static constexpr int kLineDeselectRefused = 440;  // 112139: a null version, the fetch or the modify check
    static constexpr int kLineDeselectLookUpFailed = 445;  // 112139: the look-up raised
    static constexpr int kLineNotSelectedHere = 450;  // 112173: not selected here
    static constexpr int kLineNotSelectedHereClosing = 451;  // 112139 after kLineNotSelectedHere
    static constexpr int kLineLinkNotDropped = 455;  // 112139: the link not taken out or destroyed
    static constexpr int kLineNotDeactivated = 460;  // 112139: the deactivation failed
    static constexpr int kLineNotLeaf = 470;  // 112209: not a leaf
    static constexpr int kLineNotLeafClosing = 471;  // 112157 after kLineNotLeaf
    static constexpr int kLineNotCounted = 475;  // 112157: counting the selections raised
    static constexpr int kLineOwnLinkNotRemoved = 480;  // 112155: this selection's link not removed
    static constexpr int kLineUsedBy = 485;  // 112182: others select it
    static constexpr int kLineUsedByClosing = 486;  // 112157 after kLineUsedBy
    static constexpr int kLineNotRemovedFromPhase = 490;  // 112157: the phase did not remove it
    static constexpr int kLineNullRemoved = 491;  // 112157: a null version
    static constexpr int kLinePhaseVersionLookUp = 500;  // 112133: the look-up raised
    static constexpr int kLineExists = 505;  // 112172: a version of the phase is selected here
    static constexpr int kLineExistsClosing = 506;  // 112133 after kLineExists
    static constexpr int kLinePhaseLookUp = 510;  // 112133: finding the phase raised
    static constexpr int kLineNoPhase = 515;  // 112133: no phase made
    static constexpr int kLineNotBefore = 520;  // 112179: not directly before next
    static constexpr int kLineNotBeforeClosing = 521;  // 112133 after kLineNotBefore
    static constexpr int kLineNotBehind = 525;  // 112180: not directly behind previous
    static constexpr int kLineNotBehindClosing = 526;  // 112133 after kLineNotBehind
    static constexpr int kLineNoPhaseVersion = 530;  // 112133: no version made or selected
    static constexpr int kLineDeriveOtherProject = 540;  // 112189: another project's version
    static constexpr int kLineDeriveOtherProjectClosing = 541;  // 112137 after kLineDeriveOtherProject
    static constexpr int kLineNotDerived = 545;  // 112137: no version derived or selected
    static constexpr int kLineNullDerived = 546;  // 112137: a null version
    static constexpr int kLineNoReadRight = 550;  // 112138: no read right
    static constexpr int kLineNotFrozen = 555;  // 112138: the freeze failed
    static constexpr int kLineNoNewVersion = 560;  // 112138: no new version
    static constexpr int kLineNewVersionNotCopied = 565;  // 112138: the copy failed
    static constexpr int kLineCopyOtherProject = 570;  // 112187: another project's version
    static constexpr int kLineCopyOtherProjectClosing = 571;  // 112132 after kLineCopyOtherProject
    static constexpr int kLineLinksNotListed = 575;  // 112132: its links not listed
    static constexpr int kLineNotCopied = 580;  // 112132: a selection failed
    static constexpr int kLineNullCopied = 581;  // 112132: a null configuration version

    // Where a missing phase goes and where an existing one must stand.
    enum class Place { Anywhere, Before, Behind };

    // The creating operations inside their level; null after their messages.
    PhaseVersion create(const String& name, const PhaseType& type, Place place, const Phase& neighbour);
    PhaseVersion createSteps(const String& name, const PhaseType& type, Place place, const Phase& neighbour);
    // The phase of that name and type, made where place says when the project has none; null
    // after the messages.
    Phase placedPhase(const String& name, const PhaseType& type, Place place, const Phase& neighbour,
                      const String& phaseText);
    // The steps of the operations with a level of their own, inside it.
    int deselectSteps(const PhaseVersion& version);
    PhaseVersion deriveSteps(const PhaseVersion& version);
    ConfigVersion deriveVersionSteps();
    int copySteps(const ConfigVersion& other);
    // The link list of the version, fetched when it is not yet; null without one.
    ConfigPhaseLinkList_proxy* list();
    // The steps shared with the other selecting versions, raising in this module.
    SelectionSteps steps() const;
    // Whether project is the version's.
    bool ofThisProject(const Project& project);
    // message at line with the object's full name and the version's identifier: -1.
    int refuse(int message, int line, const RepositoryObject& object);
    // message at line with the text: null.
    PhaseVersion notCreated(int line, const String& phaseText);
    // message at line with the version's identifier.
    void raiseNamingVersion(int message, int line);

    ConfigVersion_proxy& version_;
};
