// SystemVersionReuse: the corporate group versions a system version reuses (module systemv).
// A corporate group version publishes a saved group version: item declarations and file
// versions that many systems share. Reusing one takes its declarations into the version's
// item keeping (each declaration counts the reuses that hold it; a count above 0 gives the
// declaration status 4) and brings each of its file versions in: the version's own reused copy
// of it, a reused copy that another version of the system made (selected), or a new file
// version copying it that becomes a reused copy (status 4). One SystemCorporateLink per reused
// version, in the version's corporate link list, records the reuse; the list admits one
// version of each corporate group. Corporate file versions match file versions of the system
// by their file's qualified name ('/') and type, as exact texts.
//
// reuse runs in a transaction level of its own: a failure after the level began leaves
// nothing of it at the outermost level. unuse joins the caller's transaction and keeps what
// it did before a failure for that transaction to decide. A version that has versioned groups
// of its own reuses nothing.
//
// Progress goes to the messenger, never to the error stack: 118003 (i, n) before a declaration
// once 25 were handled since the last report, 118004 (j, m) before each file version after
// the first; unuse 118005 likewise every 50 declarations and 118006 (r, m) before a file
// version once r were removed; each once more after its loop, when its count is above 1.
//
// Failures are raised with module systemv:
//     112333 (3405 reuse: a group of the system has a version)
//     112253 (3410 reuse: the saved group was saved from this system)
//     112243 (3415 reuse: a version of the same corporate group is reused, naming it; 3430 a
//             declaration another reuse holds differs, naming the version's work item; 3440 a
//             file version of the name and type is no reused copy, naming it)
//     112133 (3425 reuse: the item cannot be found or declared; the text of 112029 with its
//             qualified name and type)
//     112208 (3450 reuse: the saved group version has no work item for the file's item; the
//             item, the saved group version; 3505 unuse: no file version here for a corporate
//             one, naming it and the version, and unuse goes on)
//     112252 (3445 reuse: a file version could not be brought in, naming the corporate one;
//             3460 after each failed step from the checks on, naming the corporate group
//             version, except a level that cannot begin or commit)
//     112246 (3500 unuse: not reused here; the corporate group version, the version)
//     112255 (3510 after each failed step of unuse; the version)
// A null corporate group version gets 112173 with its class name first, then 112252 naming
// "?" (reuse) or 112255 (unuse); a corporate group version without a saved group version
// cannot be reused (112252 naming it).
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/CorporateGroupVersion.h"
#include "repository/FileVersion.h"
#include "repository/RepositoryObject.h"
#include "repository/SavedGroupVersion.h"
#include "repository/WorkItem.h"
#include "templates/ORB_Sequence.h"

class CorporateGroupVersion_proxy;
class FileVersion_proxy;
class SavedGroupVersion_proxy;
class SystemVersion_proxy;

class SystemVersionReuse {
public:
    // The reuse of version, which outlives the object.
    explicit SystemVersionReuse(SystemVersion_proxy& version) : version_(version) {}

    // version's declarations and file versions taken over, new file versions made in context,
    // and the link stored last, in a level of its own: 0 or -1.
    int reuse(const CorporateGroupVersion& version, const ConfigVersion& context);
    // The reuse of version undone: its file versions removed (or deselected where other
    // system versions select them, or kept where another reused version holds their file),
    // the reuse counts lowered, the link destroyed: 0 or -1 after 112255.
    int unuse(const CorporateGroupVersion& version);
    // The corporate group versions of the links, in the list's order; empty when the row
    // cannot be loaded or the list refuses the read.
    ORB_Sequence<CorporateGroupVersion> reused();
    // Those of reused() that hold a file version of version's file name and type.
    ORB_Sequence<CorporateGroupVersion> reusedIn(const FileVersion& version);
    // 0 when candidate is a reused copy (status 4) whose corporate file version, as the
    // system looks it up, is corporateVersion; else -1.
    int checkReusedCopy(const FileVersion& candidate, const FileVersion& corporateVersion);

private:
    // The checks of reuse before its level: 0, or -1 after their messages.
    int checkReusable(CorporateGroupVersion_proxy* version);
    // The steps of reuse inside its level, the saved group's work items loaded: 0 or -1.
    int takeOver(CorporateGroupVersion_proxy* version, SavedGroupVersion_proxy* saved, const ConfigVersion& context,
                 int mark);
    int takeOverDeclarations(const ORB_Sequence<WorkItem>& items);
    int takeOverDeclaration(const WorkItem& item);
    int takeOverFileVersions(const ORB_Sequence<FileVersion>& versions, SavedGroupVersion_proxy* saved,
                             const ConfigVersion& context);
    int takeOverFileVersion(const FileVersion& corporate, SavedGroupVersion_proxy* saved,
                            const ConfigVersion& context);
    // A reused copy of corporate that another version of the system made, selected here: 1
    // when one was selected, 0 when there is none, -1 when the selection failed.
    int selectSiblingCopy(const FileVersion& corporate, const String& name, const String& type);
    // A new file version copying corporate, marked as a reused copy: 0 or -1.
    int makeCopy(const FileVersion& corporate, SavedGroupVersion_proxy* saved, const ConfigVersion& context);
    // The link of this version to version, stored and in the list: 0 or -1.
    int storeLink(const CorporateGroupVersion& version);
    // The steps of unuse after the link was found: 0 or -1 (the closing message left to the
    // caller).
    int giveBack(CorporateGroupVersion_proxy* version);
    int giveBackFileVersions(const ORB_Sequence<FileVersion>& versions);
    int giveBackFileVersion(const FileVersion& corporate, int& removed);
    int giveBackDeclarations(SavedGroupVersion_proxy* saved);
    // Pushes 112252 naming object at line: -1.
    int notReused(int line, const RepositoryObject& object);
    // Pushes 112255 naming the version: -1.
    int notUnused();

    SystemVersion_proxy& version_;
};
