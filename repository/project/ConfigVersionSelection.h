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
// Failures are raised with module configv; "version" is the phase version given (its full
// name, "?" for null), "this" the configuration version's identifier:
//     select: 112163 (version, this; 400 the fetch or the modify check failed, 406 after 112189
//             at 405 another project, 411 after 112184 at 410 (version, the configuration
//             version selecting it) a working version selected elsewhere, 415 the activation
//             failed, 420 a look-up raised a message, 425 the earlier selection could not be
//             deselected, 430 no link was made)
//     deselect: 112139 (version, this; 440 the fetch or the modify check, 445 the look-up
//             raised a message, 451 after 112173 at 450 (the text of 112009 with this and the
//             version) not selected here, 455 the link could not be taken out or destroyed,
//             460 the deactivation failed)
//     remove: 112157 (version; 471 after 112209 at 470 not a leaf, 475 counting the
//             selections raised a message, 486 after 112182 at 485 (version, the count) others
//             select it, 490 the phase could not remove it, 491 a null version), 112155 (480;
//             version, this: this link could not be removed)
//     createPhaseVersion, -Before, -Behind: 112133 (the text of 112039 with the name and type;
//             500 the look-up raised a message, 506 after 112172 at 505 a version of the phase
//             is selected here, 510 finding the phase raised a message, 515 no phase was made,
//             521 after 112179 at 520 (the phase, next) the phase is not directly before next,
//             526 after 112180 at 525 (the phase, previous) not directly behind previous, 530
//             no version was made or selected)
//     derive(PhaseVersion): 112137 (version, this; 541 after 112189 at 540 another project,
//             545 no version was derived or selected, 546 a null version)
//     derive(): 112138 (this; 550 no read right, 555 the freeze failed, 560 no new version,
//             565 the copy failed)
//     copy: 112132 (the other configuration version, this; 571 after 112187 at 570 another
//             project, 575 its links could not be listed, 580 a selection failed, 581 a null
//             configuration version)
// A null version or configuration version gets 112173 with its class name first, then the
// operation's closing message (112157 for remove) and its failure value.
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
    // existing phase must stand directly before next (behind previous). Null on failure.
    PhaseVersion createPhaseVersion(const String& name, const PhaseType& type);
    PhaseVersion createPhaseVersionBefore(const String& name, const PhaseType& type, const Phase& next);
    PhaseVersion createPhaseVersionBehind(const String& name, const PhaseType& type, const Phase& previous);
    // A new version derived from version for this configuration version, selected with status
    // 1 in place of the phase's earlier selection; null on failure.
    PhaseVersion derive(const PhaseVersion& version);
    // version selected with status (the earlier version of its phase deselected first): 0 or
    // -1.
    int select(const PhaseVersion& version, LinkObject::LinkStatus status);
    // version no longer selected here, deactivated when no active configuration version
    // selects it any more: 0 or -1.
    int deselect(const PhaseVersion& version);
    // version removed from its phase, with this selection when it is the only one: 0 or -1.
    int remove(const PhaseVersion& version);
    // A new configuration version derived from this one (frozen first when working), with its
    // custom file versions, properties and selection; null on failure.
    ConfigVersion derive();
    // other's custom file versions, properties and selection taken over: 0 or -1.
    int copy(const ConfigVersion& other);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "configv";
    static constexpr int kLineSelectRefused = 400;
    static constexpr int kLineSelectOtherProject = 405;
    static constexpr int kLineSelectOtherProjectClosing = 406;
    static constexpr int kLineSelectedElsewhere = 410;
    static constexpr int kLineSelectedElsewhereClosing = 411;
    static constexpr int kLineNotActivated = 415;
    static constexpr int kLineLookUpFailed = 420;
    static constexpr int kLineEarlierNotDeselected = 425;
    static constexpr int kLineNoLink = 430;
    static constexpr int kLineDeselectRefused = 440;
    static constexpr int kLineDeselectLookUpFailed = 445;
    static constexpr int kLineNotSelectedHere = 450;
    static constexpr int kLineNotSelectedHereClosing = 451;
    static constexpr int kLineLinkNotDropped = 455;
    static constexpr int kLineNotDeactivated = 460;
    static constexpr int kLineNotLeaf = 470;
    static constexpr int kLineNotLeafClosing = 471;
    static constexpr int kLineNotCounted = 475;
    static constexpr int kLineOwnLinkNotRemoved = 480;
    static constexpr int kLineUsedBy = 485;
    static constexpr int kLineUsedByClosing = 486;
    static constexpr int kLineNotRemovedFromPhase = 490;
    static constexpr int kLineNullRemoved = 491;
    static constexpr int kLinePhaseVersionLookUp = 500;
    static constexpr int kLineExists = 505;
    static constexpr int kLineExistsClosing = 506;
    static constexpr int kLinePhaseLookUp = 510;
    static constexpr int kLineNoPhase = 515;
    static constexpr int kLineNotBefore = 520;
    static constexpr int kLineNotBeforeClosing = 521;
    static constexpr int kLineNotBehind = 525;
    static constexpr int kLineNotBehindClosing = 526;
    static constexpr int kLineNoPhaseVersion = 530;
    static constexpr int kLineDeriveOtherProject = 540;
    static constexpr int kLineDeriveOtherProjectClosing = 541;
    static constexpr int kLineNotDerived = 545;
    static constexpr int kLineNullDerived = 546;
    static constexpr int kLineNoReadRight = 550;
    static constexpr int kLineNotFrozen = 555;
    static constexpr int kLineNoNewVersion = 560;
    static constexpr int kLineNewVersionNotCopied = 565;
    static constexpr int kLineCopyOtherProject = 570;
    static constexpr int kLineCopyOtherProjectClosing = 571;
    static constexpr int kLineLinksNotListed = 575;
    static constexpr int kLineNotCopied = 580;
    static constexpr int kLineNullCopied = 581;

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
