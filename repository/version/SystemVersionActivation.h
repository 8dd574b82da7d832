// SystemVersionActivation: the activation and deactivation of a system version and the
// queries of what links it (module systemv). Activating sets status 5, restores the declarations from the items file,
// prepares the selection of every file version (local and referred) and activates the
// deactivated group versions, then sets status 2 and activates the custom file versions; the
// cache is cleared on failure. Deactivating sets status 3 (a working version is frozen first)
// and deactivates the custom file versions, then puts away the file and group versions no
// active version uses any more and writes the declarations to the items file. A deactivated
// version is left as it is: its declarations are in the items file already. The phase
// versions linking the version and its context are read by queries of their own levels
// (repository/version/SystemVersionQueries.h).
//
// Failures are raised with module systemv naming the version:
//     112121 (910 activate: the status, the declarations, the file or group versions)
//     112136 (920 deactivate: a file version could not be put away, naming it; 925 the file
//             versions, the group versions or the declarations, naming the version)
//     112175 (950 findContext: the version is not working)
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/RepositoryObject.h"

class SystemVersion_proxy;

class SystemVersionActivation {
public:
    // The activation of version, which outlives the object.
    explicit SystemVersionActivation(SystemVersion_proxy& version) : version_(version) {}

    // The whole activation and deactivation: 0 or -1.
    int activate();
    int deactivate();
    // Their steps on the file and group versions: 0, or -1 at the first failure.
    int activateFileVersions();
    int activateGroupVersions();
    int deactivateFileVersions();
    int deactivateGroupVersions();

    // The phase versions linking the version ("phsyslink"): the first, the first not working,
    // their number (with notDeactivatedOnly 1 those not deactivated), -1 after 112127.
    RepositoryObject referrer();
    RepositoryObject frozenReferrer();
    int referrerCount(int notDeactivatedOnly);
    // The one configuration version holding a working version; null when none, after 112175
    // when not working, after 112211 when more than one holds it.
    ConfigVersion findContext();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    static constexpr int kLineNotActivated = 910;
    static constexpr int kLineFileVersionNotDeactivated = 920;
    static constexpr int kLineNotDeactivated = 925;
    static constexpr int kLineContextNotWorking = 950;

    // Pushes message naming the version at line: -1.
    int refused(int message, int line);

    SystemVersion_proxy& version_;
};
