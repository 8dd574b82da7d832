// SelectionSteps: the steps shared by the versions that select versions of other objects
// through a link list, a configuration version its phase versions (ConfigVersionSelection) and
// a phase version its system versions (PhaseVersionSystems): dropping one selection, and
// removing a selected version from its object. Both run in the caller's transaction level,
// after the caller has fetched its list and looked the selected version's link up; they raise
// in the caller's module at the caller's lines. "version" is the selected version's full name,
// "selecting" the selecting version's identifier:
//     dropSelection: 112139 (version, selecting; linkNotDropped the link could not be taken
//             out or destroyed, notDeactivated the deactivation failed)
//     remove: 112157 (version; notLeafClosing after 112209 at notLeaf not a leaf, notCounted
//             the look-up or counting the selections raised a message or there is no list,
//             usedByClosing after 112182 at usedBy (version, the count) others select it,
//             notRemoved its object could not remove it), 112155 (ownLinkNotRemoved; version,
//             selecting: the selecting version's own link could not be removed)
#pragma once

#include "repository/LinkObject.h"
#include "repository/Version.h"

class LinkList_proxy;
class Persistent_proxy;

class SelectionSteps {
public:
    // The lines of the raising sites in the caller's module.
    struct Lines {
        int linkNotDropped;
        int notDeactivated;
        int notLeaf;
        int notLeafClosing;
        int notCounted;
        int ownLinkNotRemoved;
        int usedBy;
        int usedByClosing;
        int notRemoved;
    };

    // The steps of selecting, raising in module at lines; module and selecting outlive these.
    SelectionSteps(const char* module, const Lines& lines, const Persistent_proxy& selecting)
        : module_(module), lines_(lines), selecting_(selecting) {}

    // link, selected's link in links, taken out and destroyed; selected deactivated when no
    // active version selects it any more: 0, or -1 after the messages.
    int dropSelection(LinkList_proxy& links, const LinkObject& link, const Version& selected) const;
    // selected (a leaf) removed from its object, frozen instead when it may not go, after
    // taking out link (null when not selected here) when it is selected here only. links is the
    // caller's list (null without one) and mark the error count before its look-up: 0 or -1.
    int remove(LinkList_proxy* links, const LinkObject& link, int mark, const Version& selected) const;

private:
    // message at line with selected's full name and the selecting version's identifier: -1.
    int refuse(int message, int line, const Version& selected) const;
    // 112157 at line with selected's full name: -1.
    int notDeleted(int line, const Version& selected) const;

    const char* module_;
    Lines lines_;
    const Persistent_proxy& selecting_;
};
