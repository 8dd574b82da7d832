// SystemVersionSavedGroups: what a system version does with saved group versions (module
// systemv), the snapshots of what a group version held (repository/version/SavedGroupVersion_proxy.h).
//
// restore puts a snapshot of the version's own system back: each saved file version is
// selected again (with status 1) unless the version here of the same qualified name and type
// has the same version number text, and the saved declarations are copied in from the saved
// version's items file. The file versions the snapshot does not name stay selected; no right
// is asked of the saved version.
//
// copy brings a snapshot of any system in: the saved declarations are loaded, the work items
// and file versions go through the group copy (SystemVersion_proxy::copyContents), which
// selects the versions of the own system's files and copies the others, and the loaded
// declarations are dropped again.
//
// Neither opens a repository transaction level. Failures are raised with module systemv:
//     112191 (3110 restore: the saved version belongs to another system)
//     112271 (3111 after 3110; 3115 a file version could not be selected, 3120 the
//             declarations could not be copied; 3105 after 112173 for a null saved version,
//             naming "?"; the saved version)
//     112132 (3130 copy: the declarations could not be loaded, 3135 the contents could not be
//             copied or the declarations dropped, 3125 after 112173 for a null saved version;
//             the saved version, the system version)
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/SavedGroupVersion.h"

class SystemVersion_proxy;

class SystemVersionSavedGroups {
public:
    // The saved groups of version, which outlives the object.
    explicit SystemVersionSavedGroups(SystemVersion_proxy& version) : version_(version) {}

    // After the fetch and the modify check: the saved file versions selected unless the same
    // numbers are selected, then the declarations copied: 0 or -1.
    int restore(const SavedGroupVersion& version);
    // After the fetch, the modify check and the read right on version: its declarations and
    // file versions copied in, file versions of another system in ctx: 0 or -1.
    int copy(const SavedGroupVersion& version, const ConfigVersion& ctx);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    static constexpr int kLineRestoreNull = 3105;
    static constexpr int kLineRestoreOtherSystem = 3110;
    static constexpr int kLineRestoreOtherSystemClosed = 3111;
    static constexpr int kLineNotReselected = 3115;
    static constexpr int kLineItemsNotRestored = 3120;
    static constexpr int kLineCopyNull = 3125;
    static constexpr int kLineItemsNotLoaded = 3130;
    static constexpr int kLineContentsNotCopied = 3135;

    // Pushes the not-restored message naming version at line.
    static void notRestored(int line, const RepositoryObject& version);

    // The steps of restore after the checks: 0 or -1 after 112271.
    int reselect(const SavedGroupVersion& version);

    SystemVersion_proxy& version_;
};
